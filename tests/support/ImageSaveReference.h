#pragma once
#include <string>

#include "image/FreeImagePictures.h"
#include "image/ImageSaver.h"

// The plain FreeImage path whose bytes SaveImageFile must match for a picture without metadata
// and without fully transparent pixels, in the formats written at 24 bits (all but PGM and PBM):
// ComposeForSaving, Bitmap32ToFreeImage, FreeImage_ConvertTo24Bits, FreeImage_Rescale with the
// box filter when the size differs, FreeImage_Save in the format of SaveFormatFor, a JPEG with the
// JPEG_SUBSAMPLING_ flag of the metadata's chroma sampling. Kept for tests and benchmarks; returns
// FreeImage_Save's result (false for a sampling FreeImage has no flag for).
bool SaveImageFileReference(const std::string& fileName, const TSaveRequest& request);
