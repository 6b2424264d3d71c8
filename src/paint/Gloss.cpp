#include "paint/Gloss.h"

#include <algorithm>
#include <cmath>

#include "paint/BoxBlur.h"
#include "paint/TargetClones.h"

namespace {

int ChannelSum(TColor32 c) { return RedComponent(c) + GreenComponent(c) + BlueComponent(c); }

// Dark visits a ring of total visits needs: more than total * ratio, i.e. floor(total * ratio) + 1.
int64_t DarkNeeded(int64_t total, double ratio) {
  return int64_t(std::floor(total * (long double)ratio)) + 1;
}

// The ring test of IsGlossCandidate at (X, Y), brightness lc, over a W x H picture.
// countRow(y, x1, x2) and countColumn(x, y1, y2) count the pixels of a row or column stretch
// (ends included) that are darker than lc; need(total) is DarkNeeded(total, ratio). The walk's
// order does not change the counts, so the edges are counted one after the other (corners on both
// of their edges), and a ring is decided as soon as the visits left cannot change the outcome.
template <class CountRow, class CountColumn, class Need>
bool RingTest(int X, int Y, int W, int H, int step, int rings, const CountRow& countRow,
              const CountColumn& countColumn, const Need& need) {
  for (int k = 1; k <= rings; ++k) {
    const int64_t reach = int64_t(step) * k;
    const int x1 = int(std::max<int64_t>(X - reach, 0)), x2 = int(std::min<int64_t>(X + reach, W - 1));
    const int y1 = int(std::max<int64_t>(Y - reach, 0)), y2 = int(std::min<int64_t>(Y + reach, H - 1));
    const int64_t across = std::max(x2 - x1 + 1, 0), down = std::max(y2 - y1 + 1, 0);
    const int64_t total = 2 * across + 2 * down;
    const int64_t needed = need(total);
    if (needed <= 0) return true;
    if (needed > total) continue;
    int64_t dark = 0, visited = 0;
    auto decided = [&] { return dark >= needed || visited - dark > total - needed; };
    dark += countRow(y1, x1, x2);
    visited += across;
    if (!decided()) dark += countColumn(x2, y1, y2), visited += down;
    if (!decided()) dark += countRow(y2, x1, x2), visited += across;
    if (!decided()) dark += countColumn(x1, y1, y2);
    if (dark >= needed) return true;
  }
  return false;
}

// Counts the bytes p[0], p[stride], ... p[(n - 1) * stride] below lc.
inline int CountBelow(const uint8_t* p, ptrdiff_t stride, int n, int lc) {
  int c = 0;
  for (int i = 0; i < n; ++i) c += p[i * stride] < lc;
  return c;
}

// Dark visits of the rings at distance kGlossRingStep * k, k = 1 .. kGlossRingCount, of n pixels
// in a row of a brightness plane (stride bytes from row to row) whose rings need no clamping:
// counts[(k - 1) * n + x] for the pixel at centre[x]. Each ring's four edges include its corners,
// so corners count twice, as in the walk.
KOSMARA_VECTOR_CLONES void InteriorRingCounts(const uint8_t* centre, ptrdiff_t stride, int n,
                                              uint8_t* counts) {
  for (int k = 1; k <= kGlossRingCount; ++k) {
    uint8_t* __restrict c = counts + size_t(k - 1) * n;
    const int reach = kGlossRingStep * k;
    for (int x = 0; x < n; ++x) c[x] = 0;
    for (int i = -reach; i <= reach; ++i) {
      const uint8_t* top = centre - reach * stride + i;
      const uint8_t* bottom = centre + reach * stride + i;
      const uint8_t* left = centre + i * stride - reach;
      const uint8_t* right = centre + i * stride + reach;
      for (int x = 0; x < n; ++x)
        c[x] += uint8_t((top[x] < centre[x]) + (bottom[x] < centre[x]) + (left[x] < centre[x]) +
                        (right[x] < centre[x]));
    }
  }
}

}  // namespace

void TGlossMatrix::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) width = height = 0;
  FWidth = width;
  FHeight = height;
  FCells.assign(size_t(width) * height, 0);
}

void TGlossMatrix::Clear() { std::fill(FCells.begin(), FCells.end(), 0); }

bool ExceedsBrightnessMargin(int sumOrig, int sumBlur) {
  const int diff = sumOrig - sumBlur;
  if (diff != 3 * kGlossBrightnessMargin) return diff > 3 * kGlossBrightnessMargin;
  return (long double)sumOrig / 3 - (long double)sumBlur / 3 > kGlossBrightnessMargin;
}

bool IsGlossCandidate(int x, int y, const TBitmap32& bitmap, int step, int rings, double ratio) {
  const int lc = ChannelMean(bitmap.Pixel(x, y));
  auto countRow = [&](int py, int x1, int x2) {
    int c = 0;
    for (int px = x1; px <= x2; ++px) c += ChannelMean(bitmap.Pixel(px, py)) < lc;
    return c;
  };
  auto countColumn = [&](int px, int y1, int y2) {
    int c = 0;
    for (int py = y1; py <= y2; ++py) c += ChannelMean(bitmap.Pixel(px, py)) < lc;
    return c;
  };
  return RingTest(x, y, bitmap.Width(), bitmap.Height(), step, rings, countRow, countColumn,
                  [&](int64_t total) { return DarkNeeded(total, ratio); });
}

KOSMARA_VECTOR_CLONES void MarkGloss(const TBitmap32& orig, const TRect& square, TGlossMatrix& gloss) {
  const int w = square.Width(), h = square.Height();
  if (w <= 0 || h <= 0) return;
  // The square of orig, blurred on its own (windows cut at the square's edges).
  thread_local std::vector<TColor32> mid, blurred;
  mid.resize(size_t(w) * h);
  blurred.resize(size_t(w) * h);
  BoxBlurInto(orig.ScanLine(square.Top) + square.Left, orig.Width(), w, h, kGlossBlurRadius, mid.data(),
              blurred.data());

  // Brightness of orig wherever the rings of the square's pixels can reach.
  const int W = orig.Width(), H = orig.Height();
  constexpr int reach = kGlossRingStep * kGlossRingCount;
  const int lx0 = std::max(square.Left - reach, 0), lx1 = std::min(square.Right + reach, W);
  const int ly0 = std::max(square.Top - reach, 0), ly1 = std::min(square.Bottom + reach, H);
  const int lw = lx1 - lx0, lh = ly1 - ly0;
  thread_local std::vector<uint8_t> rows;
  rows.resize(size_t(lw) * lh);
  for (int y = 0; y < lh; ++y) {
    const TColor32* in = orig.ScanLine(ly0 + y) + lx0;
    uint8_t* out = rows.data() + size_t(y) * lw;
    for (int x = 0; x < lw; ++x) out[x] = uint8_t(ChannelMean(in[x]));
  }
  int lc = 0;
  auto countRow = [&](int y, int x1, int x2) {
    return CountBelow(rows.data() + size_t(y - ly0) * lw + (x1 - lx0), 1, x2 - x1 + 1, lc);
  };
  auto countColumn = [&](int x, int y1, int y2) {
    return CountBelow(rows.data() + size_t(y1 - ly0) * lw + (x - lx0), lw, y2 - y1 + 1, lc);
  };
  constexpr int kRingVisits = 4 * (2 * reach + 1);  // of the outer ring, unclamped
  static_assert(kRingVisits < 256, "ring counts are bytes");
  int64_t needs[kRingVisits + 1];
  for (int64_t total = 0; total <= kRingVisits; ++total) needs[total] = DarkNeeded(total, kGlossDarkShare);
  auto need = [&](int64_t total) { return needs[total]; };

  // Pixels whose rings lie wholly inside the picture take their counts from InteriorRingCounts, a
  // row at a time; those nearer the picture's edge walk their clamped rings.
  const int xa = std::max(square.Left, reach), xb = std::min(square.Right, W - reach);
  thread_local std::vector<uint8_t> counts;
  counts.resize(size_t(std::max(xb - xa, 0)) * kGlossRingCount);
  auto interiorCandidate = [&](int x) {
    for (int k = 1; k <= kGlossRingCount; ++k)
      if (counts[size_t(k - 1) * (xb - xa) + (x - xa)] >= needs[4 * (2 * kGlossRingStep * k + 1)])
        return true;
    return false;
  };

  // The brightness test, a row at a time: ExceedsBrightnessMargin is a difference of channel sums
  // above 15, or exactly 15 with the extended-precision check.
  thread_local std::vector<int> diff;
  diff.resize(size_t(w));
  for (int y = square.Top; y < square.Bottom; ++y) {
    const TColor32* o = orig.ScanLine(y) + square.Left;
    const TColor32* b = blurred.data() + size_t(y - square.Top) * w;
    for (int i = 0; i < w; ++i) diff[i] = ChannelSum(o[i]) - ChannelSum(b[i]);
    const bool interiorRow = y >= reach && y < H - reach && xa < xb;
    bool counted = false;
    for (int i = 0; i < w; ++i) {
      if (diff[i] < 3 * kGlossBrightnessMargin) continue;
      if (diff[i] == 3 * kGlossBrightnessMargin &&
          !ExceedsBrightnessMargin(ChannelSum(o[i]), ChannelSum(b[i])))
        continue;
      const int x = square.Left + i;
      if (gloss(x, y) != 0) continue;  // marks are only ever set
      bool candidate;
      if (interiorRow && x >= xa && x < xb) {
        if (!counted) {
          InteriorRingCounts(rows.data() + size_t(y - ly0) * lw + (xa - lx0), lw, xb - xa, counts.data());
          counted = true;
        }
        candidate = interiorCandidate(x);
      } else {
        lc = rows[size_t(y - ly0) * lw + (x - lx0)];
        candidate = RingTest(x, y, W, H, kGlossRingStep, kGlossRingCount, countRow, countColumn, need);
      }
      if (candidate) gloss(x, y) = 1;
    }
  }
}

void LightenGloss(const TRect& square, TPoint center, int r, int glossStrength, TBitmap32& layer,
                  const TGlossMatrix& gloss) {
  const int W = layer.Width(), H = layer.Height();
  const int64_t r2 = int64_t(r) * r;
  const float k = float(glossStrength / 512.0);
  constexpr double kCapStep = 0.09765625;  // 25/256
  // Column by column, as the marks lie; each pixel depends only on itself and the marks.
  for (int x = square.Left; x < square.Right; ++x) {
    const int64_t dx = int64_t(x) - center.X;
    if (dx * dx >= r2) continue;
    // D < r: dy^2 <= r^2 - dx^2 - 1.
    const int64_t reach = int64_t(std::sqrt(double(r2 - dx * dx - 1)));
    int64_t dyMax = reach;
    while (dyMax * dyMax > r2 - dx * dx - 1) --dyMax;
    while ((dyMax + 1) * (dyMax + 1) <= r2 - dx * dx - 1) ++dyMax;
    const int y0 = int(std::max<int64_t>(square.Top, center.Y - dyMax));
    const int y1 = int(std::min<int64_t>(square.Bottom, center.Y + dyMax + 1));
    const uint8_t* marks = gloss.Column(x);
    const bool inner = x > 0 && x < W - 1;
    for (int y = y0; y < y1; ++y) {
      if (marks[y] == 0) continue;
      int n = 0;
      if (inner && y > 0 && y < H - 1) {
        for (const uint8_t* column : {marks - H, marks, marks + H})
          n += (column[y - 1] == 0) + (column[y] == 0) + (column[y + 1] == 0);
      } else {
        for (int i = -1; i <= 1; ++i) {
          const int cx = std::clamp(x + i, 0, W - 1);
          for (int j = -1; j <= 1; ++j) n += gloss(cx, std::clamp(y + j, 0, H - 1)) == 0;
        }
      }
      const int m = n + 1;
      TColor32& pixel = layer.ScanLine(y)[x];
      float hue, saturation, L;
      RGBtoHSL(pixel, hue, saturation, L);
      const float L0 = L;
      // Below a gain of 1 the sum is exact in double, so it rounds once to single as in extended
      // precision; a gain of 1 or more is capped whatever its rounding.
      L = float(double(10 - m) * k + L);
      if (L > 1 - m * kCapStep) L = float(1 - m * kCapStep);
      if (L < L0) L = L0;
      // The single-precision round trip gives every colour back, so an unchanged lightness
      // leaves the pixel as it is.
      if (L == L0) continue;
      pixel = (HSLtoRGB(hue, saturation, L) & 0x00FFFFFFu) | (pixel & 0xFF000000u);
    }
  }
}
