/*
 * Draws the part of a striped background that a clip rectangle touches, by turning the clip into
 * inclusive ranges of tile rows and columns.
 */
#include "paint/CanvasStripes.h"

#include <algorithm>

void FillCanvasStripes(TBitmap32& buffer, const TRect& viewport, int tileWidth, const TRect& clip) {
  if (tileWidth <= 0) return;
  const int columns = viewport.Width() / tileWidth;
  const int rows = viewport.Height();
  // clip.Bottom is exclusive but lastRow is inclusive, hence the - 1: a clip from 10 to 20 paints
  // rows 10 to 19.
  const int firstRow = std::max(0, clip.Top), lastRow = std::min(rows, clip.Bottom - 1);
  const int firstColumn = std::max(0, clip.Left / tileWidth);
  const int lastColumn = std::min(columns, (clip.Right - 1) / tileWidth);
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const int x = column * tileWidth;
      buffer.FillRectS(std::max(x, clip.Left), row, std::min(x + tileWidth, clip.Right), row + 1,
                       (column & 1) == (row & 1) ? kStripeGrey : kStripeWhite);
    }
}
