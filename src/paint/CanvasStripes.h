#pragma once
#include "platform/core/Bitmap32.h"
#include "platform/core/Geometry.h"

// Background stripe colours of the image view: light grey where (column AND 1) = (row AND 1),
// white elsewhere.
constexpr TColor32 kStripeGrey = 0xFFB0B0B0;
constexpr TColor32 kStripeWhite = 0xFFFFFFFF;

// Paints the image view's background into buffer (view pixels): tiles tileWidth wide and one
// pixel high, starting at (0, 0); columns 0 to viewport.Width() div tileWidth and rows 0 to
// viewport.Height(), both inclusive; tile (column, row) covers x from column * tileWidth, right
// edge exclusive. With the tile as wide as the view every row is one full-width line, even rows
// grey. Only pixels inside clip (and the buffer) are set, so a repaint of a small rectangle
// costs only that rectangle. A tileWidth of 0 or less paints nothing.
void FillCanvasStripes(TBitmap32& buffer, const TRect& viewport, int tileWidth, const TRect& clip);
