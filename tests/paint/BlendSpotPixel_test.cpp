#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "paint/Spot.h"
#include "paint/SpotKernel.h"
#include "support/Hex.h"
#include "support/SpotReference.h"
#include "support/TableCases.h"

namespace {

struct TPixelCase {
  const char* Name;
  TColor32 Source, Current;
  double Distance, Intensity;
  uint8_t Weight;
  bool Paint;
  uint8_t SpotAlpha;
  TColor32 Expected;
};

void PrintTo(const TPixelCase& c, std::ostream* os) { *os << c.Name; }

class BlendSpotPixelTest : public ::testing::TestWithParam<TPixelCase> {};

TEST_P(BlendSpotPixelTest, GivesTheExactPixel) {
  const TPixelCase& c = GetParam();
  EXPECT_EQ(Hex(BlendSpotPixel(c.Source, c.Current, c.Distance, c.Intensity, c.Weight, c.Paint, c.SpotAlpha)),
            Hex(c.Expected));
  EXPECT_EQ(Hex(ReferenceBlendSpotPixel(c.Source, c.Current, c.Distance, c.Intensity, c.Weight, c.Paint,
                                        c.SpotAlpha)),
            Hex(c.Expected));
}

const TColor32 kRed = Color32(255, 0, 0);
const TColor32 kGrey = Color32(100, 100, 100);

INSTANTIATE_TEST_SUITE_P(
    ExactPixels, BlendSpotPixelTest,
    ::testing::Values(
        // t = 0.5, m = (177.5 -> 178, 50, 50), then (139, 75, 75) at alpha 128.
        TPixelCase{"PaintHalfWayHalfIntensity", kRed, kGrey, 0.5, 0.5, 1, true, 128, 0x808B4B4Bu},
        // t = 0.75: m = (216.25, 25, 25) -> (216, 25, 25).
        TPixelCase{"PaintWeight2FullIntensity", kRed, kGrey, 0.5, 1.0, 2, true, 128,
                   Color32(216, 25, 25, 128)},
        // d = 0: m = S, then halfway back to P; alpha of P.
        TPixelCase{"RestoreKeepsAlpha", Color32(10, 20, 30), Color32(200, 100, 50, 128), 0.0, 0.5, 1, false,
                   99, Color32(105, 60, 40, 128)},
        TPixelCase{"RimKeepsColour", kRed, kGrey, 1.0, 1.0, 3, true, 128, Color32(100, 100, 100, 128)},
        // 0^0 = 1: weight 0 gives t = 0 even at the centre.
        TPixelCase{"WeightZeroAtCentre", kRed, kGrey, 0.0, 1.0, 0, true, 200, Color32(100, 100, 100, 200)},
        TPixelCase{"IntensityZero", kRed, kGrey, 0.0, 0.0, 1, true, 7, Color32(100, 100, 100, 7)},
        TPixelCase{"LargeWeightCoreFullyColoured", kRed, kGrey, 0.5, 1.0, 200, true, 255, Color32(255, 0, 0)},
        // m = S = (5, 7, 0); halfway back to black the second rounding meets ties: 2.5 -> 2, 3.5 -> 4.
        TPixelCase{"TiesToEven", Color32(5, 7, 0), Color32(0, 0, 0), 0.0, 0.5, 1, true, 255,
                   Color32(2, 4, 0)}),
    CaseName);

// A large random sample: colours, distances as the spot makes them (sqrt(n) / r) and arbitrary,
// intensities as the sliders make them (k / 100) and arbitrary, weights mostly small.
TEST(BlendSpotPixel, MatchesReferenceOnARandomSample) {
  std::mt19937_64 rng(42);
  for (int i = 0; i < 400000; ++i) {
    const TColor32 S = TColor32(rng()), P = TColor32(rng());
    double d;
    if (rng() % 4 == 0) {
      d = std::uniform_real_distribution<double>(0, 1)(rng);
    } else {
      const int r = 1 + int(rng() % 300);
      d = std::sqrt(double(rng() % (uint64_t(r) * r + 1))) / r;
    }
    const double I =
        rng() % 4 == 0 ? std::uniform_real_distribution<double>(0, 1)(rng) : (rng() % 101) / 100.0;
    const uint8_t w = uint8_t(rng() % 8 == 0 ? rng() : rng() % 9);
    const bool paint = rng() & 1;
    const uint8_t alpha = uint8_t(rng());
    const TColor32 expected = ReferenceBlendSpotPixel(S, P, d, I, w, paint, alpha);
    const TColor32 actual = BlendSpotPixel(S, P, d, I, w, paint, alpha);
    ASSERT_EQ(Hex(actual), Hex(expected))
        << "S " << Hex(S) << " P " << Hex(P) << " d " << d << " I " << I << " w " << int(w)
        << (paint ? " paint" : " restore") << " alpha " << int(alpha);
  }
}

// The colour kernel takes the second rounding in float for hundredths and multiples of 2^-12
// without checking for ties (SpotKernel.h). That must hold for every (mixed, current) pair, with
// and without a fused multiply-add in the estimate.
TEST(SpotKernel, IntensityEstimatesNeedNoTieCheckForHundredthsButOneAndTwo) {
  int checked = 0;
  for (int k = 0; k <= 100; ++k) {
    const double I = k / 100.0;
    const TIntensityEstimate e = IntensityEstimateFor(I);
    if (k == 1 || k == 2) {
      EXPECT_EQ(e.Rule, TIntensityRule::TieChecked) << k;
      continue;
    }
    ASSERT_NE(e.Rule, TIntensityRule::TieChecked) << k;
    ++checked;
    for (int m = 0; m < 256; ++m)
      for (int P = 0; P < 256; ++P) {
        const long double exact = nearbyintl(m * (long double)I + (1.0L - (long double)I) * P);
        ASSERT_EQ(RoundFloatToEven(BlendEstimate(float(P), float(m), e.Factor)), float(exact))
            << "I " << k << "/100, m " << m << ", P " << P;
        ASSERT_EQ(RoundFloatToEven(std::fma(float(m) - float(P), e.Factor, float(P))), float(exact))
            << "fused, I " << k << "/100, m " << m << ", P " << P;
      }
  }
  EXPECT_EQ(checked, 99);
  EXPECT_EQ(IntensityEstimateFor(0.123456789).Rule, TIntensityRule::TieChecked);
  EXPECT_EQ(IntensityEstimateFor(std::nextafter(0.3, 1.0)).Rule, TIntensityRule::TieChecked);
  EXPECT_EQ(IntensityEstimateFor(1.5).Rule, TIntensityRule::TieChecked);
}

}  // namespace
