#include "support/BitmapCompare.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Hex(TColor32 c) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", unsigned(c));
  return text;
}

}  // namespace

void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual) {
  ASSERT_EQ(expected.Width(), actual.Width()) << "width";
  ASSERT_EQ(expected.Height(), actual.Height()) << "height";
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected.Pixel(x, y) != actual.Pixel(x, y)) {
        ADD_FAILURE() << "first differing pixel at (" << x << ", " << y << "): expected "
                      << Hex(expected.Pixel(x, y)) << ", got " << Hex(actual.Pixel(x, y));
        return;
      }
}
