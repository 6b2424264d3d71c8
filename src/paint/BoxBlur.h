#pragma once
#include <optional>

#include "platform/core/Bitmap32.h"

// Separable box blur of red, green and blue with running sums: a horizontal pass over every row,
// then a vertical pass over every column, each averaging the 2 * radius + 1 samples around a pixel
// that lie inside the bitmap (outside samples are left out, not repeated). A channel becomes
// Round(sum / n + 0.5) with ties to even, lowered to 255: the next integer above a fractional mean;
// an integer mean m stays m when even and becomes m + 1 when odd. Output alpha is 255.
// Returns a new bitmap of source's size, or nothing when radius <= 0 (a negative radius has no
// window). source is overwritten with the result of the horizontal pass.
std::optional<TBitmap32> BoxBlur(TBitmap32& source, int radius);
