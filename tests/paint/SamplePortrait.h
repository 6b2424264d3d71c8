#pragma once
#include <FreeImage.h>

#include <stdexcept>
#include <string>

#include "document/FreeImageBitmap.h"
#include "platform/core/Bitmap32.h"

// The sample portrait (path to data/portrait.png) resampled to 1024 x 768, the working size of a
// landscape picture, as a top-down TBitmap32 with alpha 255.
inline TBitmap32 SamplePortrait(const std::string& path) {
  TFreeImageBitmap png(FreeImage_Load(FIF_PNG, path.c_str(), 0));
  if (!png) throw std::runtime_error("cannot load " + path);
  TFreeImageBitmap rgba(FreeImage_ConvertTo32Bits(png.get()));
  TFreeImageBitmap scaled(rgba ? FreeImage_Rescale(rgba.get(), 1024, 768, FILTER_BILINEAR) : nullptr);
  if (!scaled) throw std::runtime_error("cannot scale " + path);
  TBitmap32 b;
  b.SetSize(1024, 768);
  for (int y = 0; y < 768; ++y) {
    const BYTE* row = FreeImage_GetScanLine(scaled.get(), 767 - y);
    for (int x = 0; x < 1024; ++x)
      b.SetPixel(x, y,
                 Color32(row[4 * x + FI_RGBA_RED], row[4 * x + FI_RGBA_GREEN], row[4 * x + FI_RGBA_BLUE]));
  }
  return b;
}
