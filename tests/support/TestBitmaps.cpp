/*
 * Makes bitmaps in memory, either of one colour or of noise that repeats for the same seed.
 */
#include "support/TestBitmaps.h"

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b;
  b.SetSize(w, h);
  b.Clear(c);
  return b;
}

TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b;
  b.SetSize(w, h);
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a sequence repeat in short cycles, so higher bits are mixed into them.
    b.Bits()[i] = seed ^ (seed >> 13);
  }
  return b;
}
