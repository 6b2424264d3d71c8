#pragma once
#include "platform/core/Color32.h"
#include "platform/core/Rounding.h"

// Text on a product colour is black when the mean of its red, green and blue bytes, in
// floating point, is 128 or more, and white otherwise.
inline bool UseBlackText(TColor c) {
  const TColor32 rgb = Color32FromWinColor(c);
  return (RedComponent(rgb) + GreenComponent(rgb) + BlueComponent(rgb)) / 3.0 >= 128.0;
}

// The colour (Windows colour value) of text on background by that rule: black or white.
inline TColor TextColorOn(TColor background) { return UseBlackText(background) ? 0x00000000 : 0x00FFFFFF; }

// Left edge, in glyph pixels, of a caption textWidth pixels wide on a 32-pixel product glyph:
// 16 - textWidth / 2 rounded half to even (negative for captions wider than 32).
inline int GlyphTextLeft(int textWidth) { return static_cast<int>(RoundHalfEven(16.0L - textWidth / 2.0L)); }
