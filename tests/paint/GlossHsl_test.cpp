// The lightening pass goes through the platform's RGB -> HSL -> RGB in single precision. These
// colours pin that precision: a double-precision conversion gives another result for each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

#include "paint/Gloss.h"
#include "support/Hex.h"
#include "support/TestBitmaps.h"

namespace {

// ----- the same conversions and lightening in double precision (for comparison only) --------------

uint8_t ChannelD(double v) {
  const double r = std::nearbyint(255.0 * v);
  return !(r >= 0) ? 0 : r > 255 ? 255 : uint8_t(r);
}

double HueValueD(double m1, double m2, double h) {
  h -= std::floor(h);
  if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

void RGBtoHSLDouble(TColor32 c, double& H, double& S, double& L) {
  const double r = RedComponent(c) / 255.0, g = GreenComponent(c) / 255.0, b = BlueComponent(c) / 255.0;
  const double M = std::max({r, g, b}), m = std::min({r, g, b});
  L = (M + m) / 2;
  if (M == m) {
    H = S = 0;
    return;
  }
  const double d = M - m;
  S = L < 0.5 ? d / (M + m) : d / (2 - M - m);
  H = r == M ? (g - b) / d : g == M ? 2 + (b - r) / d : 4 + (r - g) / d;
  H /= 6;
  if (H < 0) H += 1;
}

TColor32 HSLtoRGBDouble(double H, double S, double L) {
  if (S == 0) return Color32(ChannelD(L), ChannelD(L), ChannelD(L));
  const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S, m1 = 2 * L - m2;
  return Color32(ChannelD(HueValueD(m1, m2, H + 1.0 / 3)), ChannelD(HueValueD(m1, m2, H)),
                 ChannelD(HueValueD(m1, m2, H - 1.0 / 3)));
}

// One lightening step of a mark with n unmarked neighbours, in double precision.
TColor32 LightenDouble(TColor32 c, int gloss, int n) {
  const int m = n + 1;
  double H, S, L;
  RGBtoHSLDouble(c, H, S, L);
  const double L0 = L;
  L = std::clamp((10 - m) * (gloss / 512.0) + L, L0, std::max(L0, 1 - m * 0.09765625));
  return HSLtoRGBDouble(H, S, L);
}

// One lightening step through LightenGloss: the centre of a 3 x 3 layer, marked, with its first n
// neighbours unmarked.
TColor32 Lighten(TColor32 c, int gloss, int n) {
  TBitmap32 layer = Filled(3, 3, c);
  TGlossMatrix marks(3, 3);
  int unmarked = 0;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) marks(x, y) = (x == 1 && y == 1) || unmarked++ >= n ? 1 : 0;
  LightenGloss(TRect{1, 1, 2, 2}, {1, 1}, 1, gloss, layer, marks);
  return layer.Pixel(1, 1);
}

// ----- pinned colours ---------------------------------------------------------------------------

struct TLightenPin {
  TColor32 Colour;
  int Gloss, Unmarked;
  TColor32 Expected;  // single precision; the double-precision result differs
};

const TLightenPin kLightenPins[] = {
    {Color32(82, 80, 23), 8, 2, Color32(126, 123, 35)},       // double: (126, 122, 35)
    {Color32(211, 127, 95), 55, 1, Color32(234, 192, 177)},   // double: (234, 193, 177)
    {Color32(44, 35, 160), 28, 0, Color32(205, 202, 244)},    // double: (205, 203, 244)
    {Color32(59, 6, 96), 67, 3, Color32(171, 68, 243)},       // double: (171, 67, 243)
    {Color32(192, 102, 12), 61, 3, Color32(243, 155, 68)},    // double: (243, 155, 67)
    {Color32(251, 4, 15), 25, 3, Color32(252, 59, 67)},       // double: (252, 59, 68)
    {Color32(123, 137, 127), 90, 4, Color32(124, 137, 127)},  // double: (124, 137, 128)
    {Color32(91, 11, 28), 32, 1, Color32(238, 118, 144)},     // double: (239, 118, 144)
    {Color32(176, 64, 28), 1, 1, Color32(183, 66, 29)},       // double: (183, 67, 29)
    {Color32(244, 11, 119), 2, 1, Color32(245, 26, 128)},     // double: (245, 26, 127)
};

TEST(GlossHsl, LighteningIsSinglePrecision) {
  for (const TLightenPin& p : kLightenPins) {
    EXPECT_EQ(Hex(Lighten(p.Colour, p.Gloss, p.Unmarked)), Hex(p.Expected))
        << Hex(p.Colour) << " gloss " << p.Gloss << " n " << p.Unmarked;
    EXPECT_NE(Hex(LightenDouble(p.Colour, p.Gloss, p.Unmarked)), Hex(p.Expected)) << Hex(p.Colour);
  }
}

struct THslPin {
  TColor32 Colour;
  float H, S, L;  // single precision; each differs from the double value rounded to single
};

const THslPin kHslPins[] = {
    {Color32(118, 142, 72), 0x1.ca5ca8p-3f, 0x1.4ef408p-2f, 0x1.adadb0p-2f},
    {Color32(64, 56, 58), 0x1.eaaaacp-1f, 0x1.111118p-4f, 0x1.e1e1e4p-3f},
    {Color32(109, 174, 68), 0x1.13521ep-2f, 0x1.c08766p-2f, 0x1.e5e5e8p-2f},
    {Color32(133, 220, 160), 0x1.8a4c80p-2f, 0x1.1bb840p-1f, 0x1.626264p-1f},
    {Color32(149, 244, 191), 0x1.a0c936p-2f, 0x1.9fb9f8p-1f, 0x1.8a8a8cp-1f},
    {Color32(94, 154, 152), 0x1.fa4fa6p-2f, 0x1.ef7be0p-3f, 0x1.f1f1f4p-2f},
};

TEST(GlossHsl, ComponentsAreSinglePrecisionToTheLastBit) {
  for (const THslPin& p : kHslPins) {
    float H, S, L;
    RGBtoHSL(p.Colour, H, S, L);
    EXPECT_EQ(std::bit_cast<uint32_t>(H), std::bit_cast<uint32_t>(p.H)) << Hex(p.Colour);
    EXPECT_EQ(std::bit_cast<uint32_t>(S), std::bit_cast<uint32_t>(p.S)) << Hex(p.Colour);
    EXPECT_EQ(std::bit_cast<uint32_t>(L), std::bit_cast<uint32_t>(p.L)) << Hex(p.Colour);
    double h, s, l;
    RGBtoHSLDouble(p.Colour, h, s, l);
    EXPECT_NE(float(h), p.H);
    EXPECT_NE(float(s), p.S);
    EXPECT_NE(float(l), p.L);
    EXPECT_EQ(HSLtoRGB(H, S, L), p.Colour);  // the round trip itself gives the colour back
  }
}

// LightenGloss leaves a pixel whose lightness does not change as it is: that relies on the round
// trip giving every colour back.
TEST(GlossHsl, RoundTripGivesEveryColourBack) {
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    float H, S, L;
    RGBtoHSL(0xFF000000u | c, H, S, L);
    if (HSLtoRGB(H, S, L) != (0xFF000000u | c))
      FAIL() << Hex(0xFF000000u | c) << " comes back as " << Hex(HSLtoRGB(H, S, L));
  }
}

// The search that found the colours above: a random sample of colours, gloss strengths and
// neighbour counts where the two precisions part. Run with --gtest_also_run_disabled_tests.
TEST(GlossHsl, DISABLED_FindColoursWhereDoublePrecisionDiffers) {
  std::mt19937 rng(4);
  int found = 0;
  const int samples = 1000000;
  for (int i = 0; i < samples; ++i) {
    const TColor32 c = Color32(rng() & 255, rng() & 255, rng() & 255);
    const int gloss = 1 + int(rng() % 100), n = int(rng() % 9);
    const TColor32 single = Lighten(c, gloss, n), twice = LightenDouble(c, gloss, n);
    if (single != twice && found++ < 20)
      std::printf("%s gloss %d n %d: %s, double %s\n", Hex(c).c_str(), gloss, n, Hex(single).c_str(),
                  Hex(twice).c_str());
  }
  std::printf("%d of %d differ\n", found, samples);
}

}  // namespace
