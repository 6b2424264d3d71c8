#include "paint/SpotKernel.h"

#include <cmath>

#include "paint/TargetClones.h"
#include "platform/core/Rounding.h"

// Error of the float estimates. First rounding m = Round(S * t + P * (1 - t)), estimated as
// BlendEstimate(P, S, tf) with tf the float nearest a double estimate of t: |tf - t| <= 2^-25 +
// 2^-44, so |(S - P)(tf - t)| < 2^-17 + 2^-36; the product rounds by at most 2^-17 and the sum (below
// 256) by 2^-17; (1 - t) held as a double and the extended sum add less than 2^-44. In all the
// estimate lies within 2^-15 + 2^-35 of the extended-precision value. The same bound holds for the
// second rounding estimated as BlendEstimate(P, m, float(I)). An estimate farther than 2^-13 from
// a .5 therefore rounds like the exact value.

namespace {

constexpr float kHalfMinusBand = 0.5f - 1.0f / 8192;

// An estimate v, rounded, lies near a tie.
inline bool NearTie(float v, float rounded) { return std::fabs(v - rounded) > kHalfMinusBand; }

template <bool Restore, bool CheckIntensity>
[[gnu::always_inline]] inline int BlendRunBody(TColor32* px, const TColor32* src, const float* t, int count,
                                               const TBlendConsts& k, uint32_t* flags) {
  const float csr = k.Sr, csg = k.Sg, csb = k.Sb, factor = k.Intensity.Factor;
  const uint32_t alpha = k.Alpha;
  uint32_t flagged = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t P = px[i];
    const float pr = float((P >> 16) & 0xFF), pg = float((P >> 8) & 0xFF), pb = float(P & 0xFF);
    float sr = csr, sg = csg, sb = csb;
    if constexpr (Restore) {
      const uint32_t S = src[i];
      sr = float((S >> 16) & 0xFF), sg = float((S >> 8) & 0xFF), sb = float(S & 0xFF);
    }
    const float ti = t[i];
    const float vr = BlendEstimate(pr, sr, ti), vg = BlendEstimate(pg, sg, ti),
                vb = BlendEstimate(pb, sb, ti);
    const float mr = RoundFloatToEven(vr), mg = RoundFloatToEven(vg), mb = RoundFloatToEven(vb);
    uint32_t f =
        uint32_t(NearTie(vr, mr)) | uint32_t(NearTie(vg, mg)) | uint32_t(NearTie(vb, mb));  // kMixTie
    const float wr = BlendEstimate(pr, mr, factor), wg = BlendEstimate(pg, mg, factor),
                wb = BlendEstimate(pb, mb, factor);
    const float fr = RoundFloatToEven(wr), fg = RoundFloatToEven(wg), fb = RoundFloatToEven(wb);
    if constexpr (CheckIntensity)
      f |= (uint32_t(NearTie(wr, fr)) | uint32_t(NearTie(wg, fg)) | uint32_t(NearTie(wb, fb)))
           << 1;  // kIntensityTie
    const uint32_t a = Restore ? (P & 0xFF000000u) : alpha;
    const uint32_t out = a | uint32_t(int(fr)) << 16 | uint32_t(int(fg)) << 8 | uint32_t(int(fb));
    const uint32_t keep = 0u - ((f | f >> 1) & 1);  // all ones for a flagged pixel
    flags[i] = f;
    px[i] = (P & keep) | (out & ~keep);
    flagged |= f;
  }
  return int(flagged);
}

template <bool Restore>
[[gnu::always_inline]] inline int BlendRun(TColor32* px, const TColor32* src, const float* t, int count,
                                           const TBlendConsts& k, uint32_t* flags) {
  return k.Intensity.Rule == TIntensityRule::TieChecked
             ? BlendRunBody<Restore, true>(px, src, t, count, k, flags)
             : BlendRunBody<Restore, false>(px, src, t, count, k, flags);
}

}  // namespace

TIntensityEstimate IntensityEstimateFor(double intensity) {
  const double scaled = intensity * 4096;  // exact
  if (intensity >= 0 && intensity <= 1 && scaled == std::floor(scaled))
    return {TIntensityRule::Exact, float(intensity)};
  const int64_t k = RoundHalfEven((long double)intensity * 100);
  if (k >= 3 && k <= 99 && intensity == double(k) / 100) {
    const long double side = (long double)intensity * 100 - k;  // exact: 53 + 7 bits
    const float nudge = side > 0 ? 1.0f / 65536 : -1.0f / 65536;
    return {TIntensityRule::Biased, float(intensity) + nudge};
  }
  return {TIntensityRule::TieChecked, float(intensity)};
}

KOSMARA_VECTOR_CLONES int BlendRunPaint(TColor32* px, const float* t, int count, const TBlendConsts& k,
                                        uint32_t* flags) {
  return BlendRun<false>(px, nullptr, t, count, k, flags);
}

KOSMARA_VECTOR_CLONES int BlendRunRestore(TColor32* px, const TColor32* src, const float* t, int count,
                                          const TBlendConsts& k, uint32_t* flags) {
  return BlendRun<true>(px, src, t, count, k, flags);
}
