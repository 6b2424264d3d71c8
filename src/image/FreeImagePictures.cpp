/*
 * Makes FreeImage bitmaps from the program's own and enlarges 24-bit pictures as the box filter
 * would. RescaleBox gets one table of source indexes per axis from BoxCopyIndexes and copies
 * pixels through both; when a table cannot be made, FreeImage_Rescale does the work.
 */
#include "image/FreeImagePictures.h"

#include <cstring>

#include "image/BoxReducer.h"

bool BoxCopyIndexes(unsigned srcSize, unsigned dstSize, std::vector<unsigned>& index) {
  if (dstSize < srcSize) return false;
  const TBoxReducer::TWeights weights(dstSize, srcSize);
  index.resize(dstSize);
  for (unsigned u = 0; u < dstSize; ++u) {
    int taken = -1, count = 0;
    // Right[u] is exclusive, and a source inside the range with weight 0 does not count as taken.
    for (unsigned i = weights.Left[u]; i < weights.Right[u]; ++i)
      if (weights.Weight(u, i - weights.Left[u]) != 0) {
        taken = int(i);
        ++count;
      }
    // No source, or two that would be blended, cannot be expressed as one index, so the whole axis
    // is refused.
    if (count != 1) return false;
    index[u] = unsigned(taken);
  }
  return true;
}

TFreeImageBitmap Bitmap32ToFreeImage(const TBitmap32& bitmap) {
  if (bitmap.Empty()) return nullptr;
  TFreeImageBitmap dib(FreeImage_Allocate(bitmap.Width(), bitmap.Height(), 32, 0, 0, 0));
  if (!dib) return nullptr;
  // FreeImage's 32-bit rows are contiguous, bottom row first: copy, then turn the right way up.
  std::memcpy(FreeImage_GetBits(dib.get()), bitmap.Bits(), size_t(bitmap.Width()) * bitmap.Height() * 4);
  FreeImage_FlipVertical(dib.get());
  return dib;
}

TFreeImageBitmap RescaleBox(FIBITMAP* dib, unsigned width, unsigned height) {
  const unsigned srcW = FreeImage_GetWidth(dib), srcH = FreeImage_GetHeight(dib);
  std::vector<unsigned> xs, ys;
  if (FreeImage_GetBPP(dib) != 24 || FreeImage_GetImageType(dib) != FIT_BITMAP ||
      !BoxCopyIndexes(srcW, width, xs) || !BoxCopyIndexes(srcH, height, ys))
    return TFreeImageBitmap(FreeImage_Rescale(dib, int(width), int(height), FILTER_BOX));
  TFreeImageBitmap out(FreeImage_Allocate(int(width), int(height), 24));
  if (!out) return nullptr;
  // Each target row is a copy of one source row widened by xs; equal neighbours share it.
  const BYTE* previousSource = nullptr;
  const BYTE* previousTarget = nullptr;
  const size_t rowBytes = size_t(width) * 3;
  for (unsigned y = 0; y < height; ++y) {
    // Both bitmaps count scan lines from the bottom, so ys applies without a flip.
    const BYTE* src = FreeImage_GetScanLine(dib, ys[y]);
    BYTE* dst = FreeImage_GetScanLine(out.get(), y);
    // With ys of 0, 0, 1, 1, rows 0 and 2 are built pixel by pixel and rows 1 and 3 are copied
    // whole from the row before.
    if (src == previousSource) {
      std::memcpy(dst, previousTarget, rowBytes);
    } else {
      for (unsigned x = 0; x < width; ++x) std::memcpy(dst + 3 * size_t(x), src + 3 * size_t(xs[x]), 3);
      previousSource = src;
    }
    previousTarget = dst;
  }
  return out;
}
