#pragma once
#include <string>

#include "platform/core/Bitmap32.h"

// Empty when both bitmaps have the same size and the same pixels; otherwise names the size that
// differs or the first differing pixel (rows from the top, then columns) with both colours as
// AARRGGBB. For Qt tests: QVERIFY2(d.empty(), d.c_str()).
std::string BitmapDifference(const TBitmap32& expected, const TBitmap32& actual);

// Adds a GoogleTest failure with the text of BitmapDifference unless it is empty.
void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual);
