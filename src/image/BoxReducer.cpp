/*
 * Shrinks a picture while its rows arrive. The constructor works out the weights for both
 * directions; AddRow then filters each source row across into a ring of rows, and EmitReadyRows
 * combines the ring's rows down into every destination row whose sources are complete. AddRow
 * emits after each row because the ring reuses its slots, so a destination row must be written
 * before its sources are replaced.
 */
#include "image/BoxReducer.h"

#include <algorithm>
#include <cmath>

// Every sum below is formed as FreeImage forms it, term by term in the same order and in double
// precision; this file is built without contracting products and sums (see src/CMakeLists.txt),
// so that the bytes are FreeImage's on every machine.

namespace {

constexpr double kBoxWidth = 0.5;  // FreeImage's CBoxFilter support

// The edge counts as inside: a distance of exactly 0.5 has full weight.
double Box(double x) { return std::fabs(x) <= kBoxWidth ? 1.0 : 0.0; }

// Adding 0.5 and cutting off the fraction rounds halves up; the clamp then keeps the result within
// a byte.
uint8_t RoundedByte(double v) { return uint8_t(std::clamp(int(v + 0.5), 0, 0xFF)); }

}  // namespace

TBoxReducer::TWeights::TWeights(unsigned dstSize, unsigned srcSize) {
  const double scale = double(dstSize) / double(srcSize);
  double width, filterScale;
  if (scale < 1.0) {
    // For a reduction the box is widened to cover 1 / scale source pixels. From 4 pixels to 2 the
    // scale is 0.5, width is 1 and WindowSize is 3.
    width = kBoxWidth / scale;
    filterScale = scale;
  } else {
    width = kBoxWidth;
    filterScale = 1.0;
  }
  WindowSize = 2 * unsigned(int(std::ceil(width))) + 1;
  Left.resize(dstSize);
  Right.resize(dstSize);
  Weights.assign(size_t(dstSize) * WindowSize, 0.0);
  const double offset = 0.5 / scale;
  for (unsigned u = 0; u < dstSize; ++u) {
    // The middle of destination pixel u in source coordinates. From 4 pixels to 2, pixel 0 has its
    // centre at 1 and takes source pixels 0 and 1 with weight 0.5 each; pixel 1 has its centre at
    // 3 and takes 2 and 3.
    const double center = double(u) / scale + offset;
    const int left = std::max(0, int(center - width + 0.5));
    const int right = std::min(int(center + width + 0.5), int(srcSize));
    Left[u] = unsigned(left);
    Right[u] = unsigned(right);
    double* weights = &Weights[size_t(u) * WindowSize];
    double total = 0;
    for (int src = left; src < right; ++src) {
      const double weight = filterScale * Box(filterScale * (double(src) + 0.5 - center));
      weights[src - left] = weight;
      total += weight;
    }
    // Weights that add up to 1 keep the value of an evenly coloured area.
    if (total > 0 && total != 1)
      for (int src = left; src < right; ++src) weights[src - left] /= total;
    // Zero weights at the right end are dropped.
    for (int trailing = right - left - 1; trailing >= 0 && weights[trailing] == 0; --trailing)
      if (--Right[u] == Left[u]) break;
  }
}

TBoxReducer::TBoxReducer(int srcWidth, int srcHeight, TBitmap32& out)
    : FSrcWidth(srcWidth),
      FSrcHeight(srcHeight),
      FDstWidth(out.Width()),
      FDstHeight(out.Height()),
      FOut(out),
      FAcross(unsigned(FDstWidth), unsigned(srcWidth)),
      FDown(unsigned(FDstHeight), unsigned(srcHeight)),
      FRing(size_t(FDown.WindowSize) * FDstWidth * 3),
      FSums(size_t(FDstWidth) * 3) {}

void TBoxReducer::FilterAcross(const uint8_t* bgr, uint8_t* out) const {
  for (int x = 0; x < FDstWidth; ++x) {
    const unsigned left = FAcross.Left[unsigned(x)];
    const unsigned limit = FAcross.Right[unsigned(x)] - left;
    const uint8_t* pixel = bgr + size_t(left) * 3;
    double b = 0, g = 0, r = 0;
    for (unsigned i = 0; i < limit; ++i) {
      const double weight = FAcross.Weight(unsigned(x), i);
      r += weight * double(pixel[2]);
      g += weight * double(pixel[1]);
      b += weight * double(pixel[0]);
      pixel += 3;
    }
    out[0] = RoundedByte(b);
    out[1] = RoundedByte(g);
    out[2] = RoundedByte(r);
    out += 3;
  }
}

void TBoxReducer::AddRow(const uint8_t* bgr) {
  // Rows beyond the source height are ignored.
  if (FRowsIn >= FSrcHeight) return;
  const size_t rowBytes = size_t(FDstWidth) * 3;
  // With a window of 3, row 3 goes into slot 0 and replaces row 0.
  FilterAcross(bgr, &FRing[size_t(FRowsIn % int(FDown.WindowSize)) * rowBytes]);
  ++FRowsIn;
  EmitReadyRows();
}

void TBoxReducer::EmitReadyRows() {
  const size_t rowBytes = size_t(FDstWidth) * 3;
  const int ring = int(FDown.WindowSize);
  while (FRowsOut < FDstHeight) {
    // FreeImage numbers rows from the bottom: destination row y takes source rows Left .. Right - 1
    // counted from the bottom, the last of which (top-down) is FSrcHeight - 1 - Left.
    const unsigned y = unsigned(FDstHeight - 1 - FRowsOut);
    const unsigned left = FDown.Left[y];
    // Waits for the last source row needed. From 4 rows to 2, the top destination row has y = 1
    // and Left = 2, so it needs source row 4 - 1 - 2 = 1 and is written once two rows are in.
    // Later destination rows need no earlier source row, so looking further is pointless.
    if (FSrcHeight - 1 - int(left) >= FRowsIn) return;
    const unsigned limit = FDown.Right[y] - left;
    std::fill(FSums.begin(), FSums.end(), 0.0);
    for (unsigned i = 0; i < limit; ++i) {
      const double weight = FDown.Weight(y, i);
      // The sum runs upwards through the picture: in the same example i = 0 takes source row 1 and
      // i = 1 takes row 0. Another order could change the last bits of the sum.
      const uint8_t* src = &FRing[size_t((FSrcHeight - 1 - int(left + i)) % ring) * rowBytes];
      double* sums = FSums.data();
      for (size_t k = 0; k < rowBytes; ++k) sums[k] += weight * double(src[k]);
    }
    TColor32* dst = FOut.ScanLine(FRowsOut);
    for (int x = 0; x < FDstWidth; ++x) {
      const double* s = &FSums[size_t(x) * 3];
      dst[x] = 0xFF000000u | TColor32(RoundedByte(s[2])) << 16 | TColor32(RoundedByte(s[1])) << 8 |
               RoundedByte(s[0]);
    }
    ++FRowsOut;
  }
}
