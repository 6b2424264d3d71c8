/*
 * Reduces a FreeImage bitmap of 16-bit samples to a newly allocated one of 8-bit samples, walking
 * both row by row and sending each sample through the same rounding helper.
 */
#include "image/RoundedSamples.h"

#include <cstdint>

namespace {

// v * 255 / 65535 = v / 257 rounded to the nearest; 257 is odd, so there are no ties.
BYTE Rounded(uint16_t v) { return BYTE((unsigned(v) + 128) / 257); }

}  // namespace

FIBITMAP* RoundedTo8Bits(FIBITMAP* dib) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  // A depth of 0 stands for a type not handled here, so nothing is allocated for it.
  const int bpp = type == FIT_UINT16 ? 8 : type == FIT_RGB16 ? 24 : type == FIT_RGBA16 ? 32 : 0;
  if (bpp == 0) return nullptr;
  const unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
  FIBITMAP* out = FreeImage_Allocate(int(width), int(height), bpp);
  if (!out) return nullptr;
  if (bpp == 8) {
    RGBQUAD* palette = FreeImage_GetPalette(out);
    // The 8-bit pixels written below are palette indexes, so entry i must be grey i.
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* src = FreeImage_GetScanLine(dib, int(y));
    BYTE* dst = FreeImage_GetScanLine(out, int(y));
    for (unsigned x = 0; x < width; ++x) {
      if (type == FIT_UINT16) {
        // 65535 gives (65535 + 128) / 257 = 255 and 0x00FF gives 383 / 257 = 1, so the result fits
        // a byte.
        dst[x] = Rounded(reinterpret_cast<const uint16_t*>(src)[x]);
      } else if (type == FIT_RGB16) {
        const FIRGB16& p = reinterpret_cast<const FIRGB16*>(src)[x];
        BYTE* q = dst + 3 * x;
        q[FI_RGBA_RED] = Rounded(p.red);
        q[FI_RGBA_GREEN] = Rounded(p.green);
        q[FI_RGBA_BLUE] = Rounded(p.blue);
      } else {
        const FIRGBA16& p = reinterpret_cast<const FIRGBA16*>(src)[x];
        BYTE* q = dst + 4 * x;
        q[FI_RGBA_RED] = Rounded(p.red);
        q[FI_RGBA_GREEN] = Rounded(p.green);
        q[FI_RGBA_BLUE] = Rounded(p.blue);
        q[FI_RGBA_ALPHA] = Rounded(p.alpha);
      }
    }
  }
  return out;
}
