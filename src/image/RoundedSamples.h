#pragma once
#include <FreeImage.h>

// A FreeImage bitmap of 16-bit samples brought to 8 bits, each sample v rounded to the nearest
// v * 255 / 65535 (FreeImage's own conversions keep the high byte, which darkens the picture by
// up to one level and makes 0x00FF black): FIT_UINT16 becomes 8-bit grey, FIT_RGB16 24-bit and
// FIT_RGBA16 32-bit colour (blue, green, red, alpha in FreeImage's order), rows as they were. A new
// bitmap the caller owns; none for another type or when FreeImage cannot allocate.
FIBITMAP* RoundedTo8Bits(FIBITMAP* dib);
