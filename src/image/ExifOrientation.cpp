/*
 * Finds the orientation stored in a picture's Exif data and turns a FreeImage bitmap upright by
 * such a value. The reader walks one directory of the TIFF data and answers 1, meaning no change,
 * for anything it cannot use.
 */
#include "image/ExifOrientation.h"

#include <FreeImage.h>

#include <cstdint>

namespace {

// The bytes 01 12 give 0x0112 in big-endian order and 0x1201 otherwise. The caller must check that
// they lie within b.
uint32_t Number(std::string_view b, size_t at, int bytes, bool bigEndian) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= uint32_t(static_cast<unsigned char>(b[at + size_t(bigEndian ? bytes - 1 - i : i)])) << (8 * i);
  return value;
}

}  // namespace

int ExifOrientation(std::string_view exif) {
  // The length is given because the literal contains zero bytes.
  constexpr std::string_view kPrefix("Exif\0\0", 6);
  if (exif.substr(0, kPrefix.size()) != kPrefix) return 1;
  const std::string_view tiff = exif.substr(kPrefix.size());
  if (tiff.size() < 8 || (tiff.substr(0, 2) != "II" && tiff.substr(0, 2) != "MM")) return 1;
  const bool big = tiff[0] == 'M';
  // Kept in 64 bits so that adding to a large offset cannot wrap past the size checks.
  const uint64_t directory = Number(tiff, 4, 4, big);
  if (directory + 2 > tiff.size()) return 1;
  const uint64_t count = Number(tiff, size_t(directory), 2, big);
  constexpr uint32_t kOrientationTag = 0x0112, kTypeShort = 3;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = directory + 2 + 12 * i;
    if (entry + 12 > tiff.size()) return 1;
    if (Number(tiff, size_t(entry), 2, big) != kOrientationTag) continue;
    if (Number(tiff, size_t(entry) + 2, 2, big) != kTypeShort || Number(tiff, size_t(entry) + 4, 4, big) != 1)
      return 1;
    // A short value fills the first two bytes of the entry's four-byte value field.
    const uint32_t value = Number(tiff, size_t(entry) + 8, 2, big);
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

// Takes over dib: the caller goes on with the result alone, which is null when a rotation fails.
FIBITMAP* TurnedUpright(FIBITMAP* dib, int orientation) {
  if (!dib) return nullptr;
  const auto turned = [&](double degrees) {
    FIBITMAP* result = FreeImage_Rotate(dib, degrees);
    FreeImage_Unload(dib);
    return result;
  };
  FIBITMAP* result = dib;
  switch (orientation) {
    case 2:
      FreeImage_FlipHorizontal(dib);
      break;
    case 3:
      result = turned(180);
      break;
    case 4:
      FreeImage_FlipVertical(dib);
      break;
    case 5:
      // The left turn moves pixel x,y to y,W-1-x, and the flip then makes it y,x.
      result = turned(90);
      if (result) FreeImage_FlipVertical(result);
      break;
    case 6:
      result = turned(-90);
      break;
    case 7:
      result = turned(-90);
      if (result) FreeImage_FlipVertical(result);
      break;
    case 8:
      result = turned(90);
      break;
    default:
      break;
  }
  return result;
}
