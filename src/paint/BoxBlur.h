#pragma once
#include <cstddef>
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

// The same blur of a w x h picture whose rows start stride pixels apart in source (a square cut
// out of a larger picture, say): the horizontal pass goes to mid (w * h pixels, row after row; it may
// be source itself when stride is w), the result to dest (w * h). Nothing happens for radius <= 0.
void BoxBlurInto(const TColor32* source, ptrdiff_t stride, int w, int h, int radius, TColor32* mid,
                 TColor32* dest);
