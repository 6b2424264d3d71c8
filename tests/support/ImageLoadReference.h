#pragma once
#include <string>

#include "image/ImageLoader.h"

// The plain FreeImage path that LoadImageFile must match pixel for pixel for pictures of 8-bit
// samples: load (JPEGs with JPEG_EXIFROTATE and JPEG_ACCURATE, others with flags 0),
// FreeImage_ConvertTo32Bits, FreeImage_Rescale with the box filter to WorkingSize when WorkingScale
// <= 1, rows reversed into the bitmap. Kept as the reference for tests and benchmarks; throws
// std::runtime_error when any step delivers nothing.
TLoadedImage LoadImageFileReference(const std::string& path);
