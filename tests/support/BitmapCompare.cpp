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

std::string BitmapDifference(const TBitmap32& expected, const TBitmap32& actual) {
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height())
    return "size " + std::to_string(actual.Width()) + " x " + std::to_string(actual.Height()) +
           ", expected " + std::to_string(expected.Width()) + " x " + std::to_string(expected.Height());
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected.Pixel(x, y) != actual.Pixel(x, y))
        return "first differing pixel at (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
               Hex(expected.Pixel(x, y)) + ", got " + Hex(actual.Pixel(x, y));
  return {};
}

void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual) {
  const std::string difference = BitmapDifference(expected, actual);
  if (!difference.empty()) ADD_FAILURE() << difference;
}
