#pragma once

// Rules of moving around the picture, kept apart from the widgets.

// The zoom position that fits the whole picture into the view: the largest of -80 .. 80 at which
// fits(position) holds, so a small picture is enlarged as far as it fits; -80 when none fits.
template <class Fits>
int FitZoomPosition(Fits fits) {
  for (int position = 80; position > -80; --position)
    if (fits(position)) return position;
  return -80;
}
