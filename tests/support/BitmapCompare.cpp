/*
 * Compares two pictures or two gloss matrices and words the first mismatch for a test log.
 * BitmapDifference does the work for bitmaps and returns text; SameBitmap turns that text into a
 * GoogleTest result, and ExpectSameBitmap raises the result as a non-fatal failure. SameMarks
 * makes the same size check and row-by-row scan itself and streams its message straight into the
 * assertion result.
 */
#include "support/BitmapCompare.h"

#include "support/Hex.h"

std::string BitmapDifference(const TBitmap32& expected, const TBitmap32& actual) {
  // The sizes must agree before the scan, since the loops take their bounds from expected and read
  // actual at the same places.
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height())
    return "size " + std::to_string(actual.Width()) + " x " + std::to_string(actual.Height()) +
           ", expected " + std::to_string(expected.Width()) + " x " + std::to_string(expected.Height());
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected.Pixel(x, y) != actual.Pixel(x, y))
        return "first differing pixel at (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
               Hex(expected.Pixel(x, y)) + ", got " + Hex(actual.Pixel(x, y));
  // Empty text means equal, which is what SameBitmap tests for.
  return {};
}

::testing::AssertionResult SameBitmap(const TBitmap32& expected, const TBitmap32& actual) {
  const std::string difference = BitmapDifference(expected, actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}

void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual) {
  EXPECT_TRUE(SameBitmap(expected, actual));
}

::testing::AssertionResult SameMarks(const TGlossMatrix& expected, const TGlossMatrix& actual) {
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height())
    return ::testing::AssertionFailure() << "gloss matrix size " << actual.Width() << " x " << actual.Height()
                                         << ", expected " << expected.Width() << " x " << expected.Height();
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (expected(x, y) != actual(x, y))
        return ::testing::AssertionFailure()
               << "first differing mark at (" << x << ", " << y << "): expected " << int(expected(x, y))
               << ", got " << int(actual(x, y));
  return ::testing::AssertionSuccess();
}
