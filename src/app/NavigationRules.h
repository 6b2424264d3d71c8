#pragma once
#include <cmath>

// Rules of moving around the picture, kept apart from the widgets.

// The zoom position that fits the whole picture into the view: the largest of -80 .. 80 at which
// fits(position) holds, so a small picture is enlarged as far as it fits; -80 when none fits.
template <class Fits>
int FitZoomPosition(Fits fits) {
  for (int position = 80; position > -80; --position)
    if (fits(position)) return position;
  return -80;
}

// The zoom position a picture opens at: 1:1 (0) when it does not fit the view there, otherwise
// the largest at which it fits (FitZoomPosition), so a small picture opens enlarged.
template <class Fits>
int OpeningZoomPosition(Fits fits) {
  return fits(0) ? FitZoomPosition(fits) : 0;
}

// Zooming about a point, along one axis: the picture's left (or top) edge in view pixels at
// newScale that keeps the picture point under view position anchor where it is, the edge lying at
// origin at oldScale. The point lies (anchor - origin) / oldScale picture pixels from the edge,
// each 1 / scale held as a float as the view holds it; the edge is rounded to the nearest pixel.
inline int AnchoredEdge(int anchor, int origin, float oldScale, float newScale) {
  const long double point = (anchor - origin) * static_cast<long double>(1.0f / oldScale);
  return anchor - static_cast<int>(std::lround(point / static_cast<long double>(1.0f / newScale)));
}
