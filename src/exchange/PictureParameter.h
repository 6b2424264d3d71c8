#pragma once
#include <optional>
#include <string>
#include <vector>

// A desktop starts the program with the file the user opened with it ("kosmara %f"). Such a
// file is a picture, not a host program's exchange file: when the only parameter is a file whose
// content (or extension) names a picture format, it is returned, to be opened as the picture.
// Anything else (no parameter, several, an exchange or record file) gives nothing and goes to
// the receive step.
std::optional<std::string> PictureParameter(const std::vector<std::string>& parameters);
