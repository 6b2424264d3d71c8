#pragma once
#include <string>

#include "image/ImageSaver.h"

// The JPEG options of Extras > Save options, kept in Kosmara.ini: [Save] JpegQuality (1 to 100,
// 100 when missing or not a number; clamped) and JpegSampling ("4:4:4", "4:2:2" or "4:2:0"; the
// opened photograph's sampling for anything else, also when missing).
TJpegSaveOptions ReadJpegSaveOptions(const std::string& iniFile);
// Throws EFileError when the settings file cannot be written.
void WriteJpegSaveOptions(const std::string& iniFile, const TJpegSaveOptions& options);
