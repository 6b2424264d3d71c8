/*
 * Helpers for tests that compare pictures: builders make a bitmap of one colour or of repeatable
 * noise, and comparers walk two bitmaps or two gloss matrices and describe the first place where
 * they differ. The comparers return an AssertionResult, so that EXPECT_TRUE prints the place and
 * both values.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

#include "paint/Gloss.h"
#include "platform/core/Bitmap32.h"

inline std::string Hex(uint32_t v) {
  std::ostringstream s;
  // The width holds for the next output only, so it has to follow the '$'; 100 becomes $00000064.
  s << '$' << std::uppercase << std::hex << std::setw(8) << std::setfill('0') << v;
  return s.str();
}

// Succeeds when both bitmaps hold the same pixels; otherwise names the first differing pixel.
inline ::testing::AssertionResult SameBitmap(const TBitmap32& expected, const TBitmap32& actual) {
  // Sizes come first because the loops read both bitmaps within the bounds of the expected one.
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height())
    return ::testing::AssertionFailure() << "size " << actual.Width() << " x " << actual.Height()
                                         << ", expected " << expected.Width() << " x " << expected.Height();
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected.Pixel(x, y) != actual.Pixel(x, y))
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): expected " << Hex(expected.Pixel(x, y))
               << ", got " << Hex(actual.Pixel(x, y));
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameMarks(const TGlossMatrix& expected, const TGlossMatrix& actual) {
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height())
    return ::testing::AssertionFailure() << "gloss matrix size differs";
  // Goes row by row, so the mark reported is the topmost and, in its row, the leftmost.
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected(x, y) != actual(x, y))
        return ::testing::AssertionFailure()
               << "first differing mark at (" << x << ", " << y << "): expected " << int(expected(x, y))
               << ", got " << int(actual(x, y));
  return ::testing::AssertionSuccess();
}

inline TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b;
  b.SetSize(w, h);
  b.Clear(c);
  return b;
}

// Pseudo-random pixels (every channel and alpha) from a fixed seed.
inline TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b;
  b.SetSize(w, h);
  for (int i = 0; i < w * h; ++i) {
    // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same pixels
    // everywhere, and 0 is a usable seed.
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a sequence repeat quickly; mixing in higher bits hides that.
    b.Bits()[i] = seed ^ (seed >> 13);
  }
  return b;
}
