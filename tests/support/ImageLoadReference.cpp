/*
 * Loads a picture with plain FreeImage calls, one whole-picture step after another, and copies the
 * result into a TLoadedImage. The size and scale are recorded before any reduction; a null handle
 * from a step becomes an exception naming the path.
 */
#include "support/ImageLoadReference.h"

#include <cstring>
#include <stdexcept>

#include "image/FreeImageBitmap.h"

TLoadedImage LoadImageFileReference(const std::string& path) {
  const auto fif = FREE_IMAGE_FORMAT(DetectImageFormat(path));
  TFreeImageBitmap decoded(
      FreeImage_Load(fif, path.c_str(), fif == FIF_JPEG ? JPEG_EXIFROTATE | JPEG_ACCURATE : 0));
  if (!decoded) throw std::runtime_error("cannot decode " + path);
  TFreeImageBitmap dib(FreeImage_ConvertTo32Bits(decoded.get()));
  // Releases the decoded picture before the rescale, so that it and the converted one aren't both
  // held during it.
  decoded.reset();
  if (!dib) throw std::runtime_error("cannot convert " + path);

  TLoadedImage image;
  image.WidthOrig = FreeImage_GetWidth(dib.get());
  image.HeightOrig = FreeImage_GetHeight(dib.get());
  image.SpotScale = WorkingScale(image.WidthOrig, image.HeightOrig);
  if (image.SpotScale <= 1.0) {
    int w, h;
    WorkingSize(image.WidthOrig, image.HeightOrig, image.SpotScale, w, h);
    dib.reset(FreeImage_Rescale(dib.get(), w, h, FILTER_BOX));
    if (!dib) throw std::runtime_error("cannot rescale " + path);
  }
  const int w = int(FreeImage_GetWidth(dib.get())), h = int(FreeImage_GetHeight(dib.get()));
  image.Bitmap.SetSize(w, h);
  // FreeImage keeps the bottom row first, so row 0 of the bitmap comes from scan line h - 1.
  for (int y = 0; y < h; ++y)
    std::memcpy(image.Bitmap.ScanLine(y), FreeImage_GetScanLine(dib.get(), h - 1 - y), size_t(w) * 4);
  return image;
}
