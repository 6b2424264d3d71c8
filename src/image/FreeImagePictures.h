#pragma once
#include <vector>

#include "image/FreeImageBitmap.h"
#include "platform/core/Bitmap32.h"

// Kosmara's bitmaps as FreeImage's, and FreeImage's box filter where it only copies pixels.

// A new 32-bit FreeImage bitmap with bitmap's pixels (blue, green, red, alpha), the right way up;
// none when bitmap is empty or FreeImage cannot allocate one.
TFreeImageBitmap Bitmap32ToFreeImage(const TBitmap32& bitmap);

// The same bytes as FreeImage_Rescale(dib, width, height, FILTER_BOX) for a 24-bit dib. When
// neither side shrinks, the box filter takes exactly one source pixel per target pixel, so the
// rows and columns are copied by the filter's own index tables instead of weighted; any other
// case goes to FreeImage. None when a bitmap cannot be allocated.
TFreeImageBitmap RescaleBox(FIBITMAP* dib, unsigned width, unsigned height);

// Source index of every target pixel of one axis for FreeImage's box filter when the axis does
// not shrink, from the filter's own contributions (TBoxReducer::TWeights): each target pixel
// takes the sources whose centres lie within half a pixel of its own, weighted 1. False when some
// target pixel would not be a plain copy of exactly one source pixel.
bool BoxCopyIndexes(unsigned srcSize, unsigned dstSize, std::vector<unsigned>& index);
