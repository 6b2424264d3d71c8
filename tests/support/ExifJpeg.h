#pragma once
#include <cstdint>
#include <string>

// The bytes of a JPEG file with an EXIF APP1 segment holding only the orientation tag
// (1-8; 6 is "turn 90 degrees clockwise to view", 8 counter-clockwise), spliced in after SOI.
std::string WithOrientation(const std::string& jpeg, uint16_t orientation);
