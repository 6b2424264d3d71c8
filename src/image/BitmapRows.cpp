/*
 * Passes size and row requests straight on to the bitmap, without copying pixels.
 */
#include "image/BitmapRows.h"

uint32_t TBitmapRows::Width() const { return uint32_t(FBitmap.Width()); }

uint32_t TBitmapRows::Height() const { return uint32_t(FBitmap.Height()); }

const TColor32* TBitmapRows::Row(uint32_t y) { return FBitmap.ScanLine(int(y)); }
