#pragma once
#include "platform/core/Bitmap32.h"

// Adds a test failure unless both bitmaps have the same size and the same pixels; the message
// names the first differing pixel (rows from the top, then columns) with both colours as AARRGGBB.
void ExpectSameBitmap(const TBitmap32& expected, const TBitmap32& actual);
