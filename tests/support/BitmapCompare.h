#pragma once
#include <gtest/gtest.h>

#include <string>

#include "paint/Gloss.h"
#include "platform/core/Bitmap32.h"

// The one comparison of pictures in the tests: it names the size that differs or the first
// differing pixel (rows from the top, then columns) with both colours as AARRGGBB.

// Empty when both bitmaps have the same size and the same pixels; otherwise the difference.
std::string BitmapDifference(const TBitmap32& expected, const TBitmap32& actual);

// For GoogleTest: EXPECT_TRUE(SameBitmap(expected, actual)) fails with the difference.
::testing::AssertionResult SameBitmap(const TBitmap32& expected, const TBitmap32& actual);

// Adds a GoogleTest failure with the difference unless there is none.
void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual);

// The same for gloss marks: the size that differs or the first differing mark.
::testing::AssertionResult SameMarks(const TGlossMatrix& expected, const TGlossMatrix& actual);

// For Qt tests: fails the test function with the difference.
#define VERIFY_SAME_BITMAP(expected, actual)                           \
  do {                                                                 \
    const std::string difference = BitmapDifference(expected, actual); \
    QVERIFY2(difference.empty(), difference.c_str());                  \
  } while (false)
