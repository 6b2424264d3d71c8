#pragma once
#include <string_view>

struct FIBITMAP;

// The orientation (1 to 8) that the first image directory (IFD0) of exif ("Exif", two zero bytes,
// a TIFF structure) gives as a SHORT; 1 (upright) when the block, the tag or a valid value is
// missing.
int ExifOrientation(std::string_view exif);

// dib turned and mirrored so that a picture stored with the EXIF orientation stands upright, as
// FreeImage turns JPEGs: 2 mirrors left to right, 3 turns by 180 degrees, 4 mirrors top to bottom,
// 5 turns a quarter counter-clockwise and mirrors top to bottom, 6 turns a quarter clockwise, 7
// turns a quarter clockwise and mirrors top to bottom, 8 turns a quarter counter-clockwise.
// Takes dib over: returns it (1, 2, 4 and unknown values) or a new bitmap after unloading it; null
// when the new bitmap cannot be made.
FIBITMAP* TurnedUpright(FIBITMAP* dib, int orientation);
