#include "paint/BoxBlur.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "paint/TargetClones.h"

namespace {

// Windows up to kFloatWindow samples take the float path of UpMean; wider ones divide.
constexpr int kFloatWindow = 16384;

// Round(sum / n + 0.5) with ties to even, lowered to 255, for 0 <= sum <= 255 * n: the value is
// (sum + n) / n rounded down, except that an integer mean q stays q when even (the tie). With
// inv = float(1 / n) and n < kFloatWindow, (sum + 0.5) * inv is within 2^-15 of (sum + 0.5) / n,
// whose fraction lies between 0.5 / n and 1 - 0.5 / n: truncation gives floor(sum / n) exactly.
[[gnu::always_inline]] inline int UpMean(int sum, int n, float inv) {
  const int q = int((float(sum) + 0.5f) * inv);
  const int v = q + 1 - ((q * n == sum) & ~q & 1);
  return std::min(v, 255);
}

inline int UpMeanDivided(int sum, int n) {
  const int q = sum / n;
  return std::min(q + 1 - ((q * n == sum) & ~q & 1), 255);
}

inline TColor32 Pack(int r, int g, int b) {
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// One row of the horizontal pass: the window x - R .. x + R cut to the row, sums from prefix sums.
[[gnu::always_inline]] inline void BlurRow(const TColor32* in, TColor32* out, int w, int R,
                                           std::vector<int>& prefix) {
  prefix.resize(size_t(w + 1) * 3);
  int* pr = prefix.data();
  int* pg = pr + w + 1;
  int* pb = pg + w + 1;
  pr[0] = pg[0] = pb[0] = 0;
  for (int x = 0; x < w; ++x) {
    pr[x + 1] = pr[x] + RedComponent(in[x]);
    pg[x + 1] = pg[x] + GreenComponent(in[x]);
    pb[x + 1] = pb[x] + BlueComponent(in[x]);
  }
  auto edge = [&](int x) {
    const int lo = std::max(x - R, 0), hi = std::min(x + R, w - 1), n = hi - lo + 1;
    if (n >= kFloatWindow) {
      out[x] = Pack(UpMeanDivided(pr[hi + 1] - pr[lo], n), UpMeanDivided(pg[hi + 1] - pg[lo], n),
                    UpMeanDivided(pb[hi + 1] - pb[lo], n));
      return;
    }
    const float inv = 1.0f / float(n);
    out[x] = Pack(UpMean(pr[hi + 1] - pr[lo], n, inv), UpMean(pg[hi + 1] - pg[lo], n, inv),
                  UpMean(pb[hi + 1] - pb[lo], n, inv));
  };
  // Full windows lie at R .. w - 1 - R; the others are cut at one or both ends.
  const int fullFrom = std::min(R, w), fullTo = w - 1 - R;
  for (int x = 0; x < fullFrom; ++x) edge(x);
  if (fullTo >= fullFrom) {
    const int n = 2 * R + 1;
    if (n >= kFloatWindow) {
      for (int x = fullFrom; x <= fullTo; ++x) edge(x);
    } else {
      const float inv = 1.0f / float(n);
      const int* rHi = pr + R + 1;
      const int* gHi = pg + R + 1;
      const int* bHi = pb + R + 1;
      const int* rLo = pr - R;
      const int* gLo = pg - R;
      const int* bLo = pb - R;
      for (int x = fullFrom; x <= fullTo; ++x)
        out[x] = Pack(UpMean(rHi[x] - rLo[x], n, inv), UpMean(gHi[x] - gLo[x], n, inv),
                      UpMean(bHi[x] - bLo[x], n, inv));
    }
  }
  for (int x = std::max(fullTo + 1, fullFrom); x < w; ++x) edge(x);
}

}  // namespace

KOSMARA_VECTOR_CLONES void BoxBlurInto(const TColor32* source, ptrdiff_t stride, int w, int h, int radius,
                                       TColor32* mid, TColor32* dest) {
  if (radius <= 0 || w <= 0 || h <= 0) return;
  // A window reaching past the bitmap holds the same samples as one reaching just to its edge.
  const int R = std::min(radius, std::max(w, h));

  thread_local std::vector<int> prefix;
  for (int y = 0; y < h; ++y) BlurRow(source + y * stride, mid + ptrdiff_t(y) * w, w, R, prefix);

  // Vertical pass: the same per column, as running column sums updated a row at a time; the window
  // y - R .. y + R cut to the bitmap has the same count n for the whole row.
  thread_local std::vector<int> sums;
  sums.assign(size_t(w) * 3, 0);
  int* sr = sums.data();
  int* sg = sr + w;
  int* sb = sg + w;
  auto addRow = [&](int y, int sign) {
    const TColor32* in = mid + ptrdiff_t(y) * w;
    for (int x = 0; x < w; ++x) {
      sr[x] += sign * int(RedComponent(in[x]));
      sg[x] += sign * int(GreenComponent(in[x]));
      sb[x] += sign * int(BlueComponent(in[x]));
    }
  };
  for (int i = 0; i <= std::min(R, h - 1); ++i) addRow(i, 1);
  for (int y = 0; y < h; ++y) {
    if (y > 0) {
      if (y - R - 1 >= 0) addRow(y - R - 1, -1);
      if (y + R < h) addRow(y + R, 1);
    }
    const int n = std::min(y + R, h - 1) - std::max(y - R, 0) + 1;
    TColor32* out = dest + ptrdiff_t(y) * w;
    if (n >= kFloatWindow) {
      for (int x = 0; x < w; ++x)
        out[x] = Pack(UpMeanDivided(sr[x], n), UpMeanDivided(sg[x], n), UpMeanDivided(sb[x], n));
    } else {
      const float inv = 1.0f / float(n);
      for (int x = 0; x < w; ++x)
        out[x] = Pack(UpMean(sr[x], n, inv), UpMean(sg[x], n, inv), UpMean(sb[x], n, inv));
    }
  }
}

std::optional<TBitmap32> BoxBlur(TBitmap32& source, int radius) {
  if (radius <= 0) return std::nullopt;
  TBitmap32 dest;
  dest.SetSize(source.Width(), source.Height());
  BoxBlurInto(source.Bits(), source.Width(), source.Width(), source.Height(), radius, source.Bits(),
              dest.Bits());
  return dest;
}
