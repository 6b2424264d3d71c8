#include "paint/Gloss.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "paint/BoxBlur.h"
#include "support/BitmapCompare.h"
#include "support/Hex.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/SpotReference.h"
#include "support/TableCases.h"
#include "support/TestBitmaps.h"

namespace {

TColor32 Grey(int v, int a = 255) { return Color32(v, v, v, a); }

// ----- the gloss matrix ---------------------------------------------------------------------------

TEST(GlossMatrix, IndexedByColumnThenRowAllZeroAfterSetSizeAndClear) {
  TGlossMatrix m(3, 4);
  ASSERT_EQ(m.Width(), 3);
  ASSERT_EQ(m.Height(), 4);
  m(2, 1) = 1;
  EXPECT_EQ(&m(2, 1) - &m(0, 0), 2 * 4 + 1);  // [x][y]: a column's cells lie together
  EXPECT_EQ(&m(1, 3) + 1, &m(2, 0));
  m.Clear();
  EXPECT_EQ(m(2, 1), 0);
  m(1, 1) = 1;
  m.SetSize(5, 2);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(m(x, y), 0);
  m.SetSize(0, 7);
  EXPECT_EQ(m.Width(), 0);
  EXPECT_EQ(m.Height(), 0);
}

// ----- box blur -----------------------------------------------------------------------------------

struct TBlurCase {
  const char* Name;
  int Width, Height, Radius;
  std::function<TColor32(int x, int y)> Pixel;
  std::function<TColor32(int x, int y)> Expected;
};

void PrintTo(const TBlurCase& c, std::ostream* os) { *os << c.Name; }

class BoxBlurTest : public ::testing::TestWithParam<TBlurCase> {};

TEST_P(BoxBlurTest, GivesTheRoundedMeans) {
  const TBlurCase& c = GetParam();
  TBitmap32 source, expected;
  source.SetSize(c.Width, c.Height);
  expected.SetSize(c.Width, c.Height);
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) {
      source.SetPixel(x, y, c.Pixel(x, y));
      expected.SetPixel(x, y, c.Expected(x, y));
    }
  const std::optional<TBitmap32> blurred = BoxBlur(source, c.Radius);
  ASSERT_TRUE(blurred.has_value());
  EXPECT_TRUE(SameBitmap(expected, *blurred));
}

INSTANTIATE_TEST_SUITE_P(
    RoundedMeans, BoxBlurTest,
    ::testing::Values(
        // 11.5 rounds to 12 in the first pass and 12.5 to 12 in the second; alpha becomes 255.
        TBlurCase{"Uniform11Gives12", 7, 5, 2, [](int, int) { return Grey(11, 0); },
                  [](int, int) { return Grey(12); }},
        TBlurCase{"Uniform10Stays10", 7, 5, 2, [](int, int) { return Grey(10, 30); },
                  [](int, int) { return Grey(10); }},
        TBlurCase{"Uniform255Stays255", 7, 5, 3, [](int, int) { return Grey(255); },
                  [](int, int) { return Grey(255); }},
        // Rows (10, 20, 31) and (40, 50, 60): whole rows give 61/3 -> 21 and 150/3 = 50 (even, kept);
        // whole columns (21, 50) then give 35.5 -> 36.
        TBlurCase{"RadiusLargerThanBitmap", 3, 2, 100,
                  [](int x, int y) { return Grey(y == 0 ? (x == 2 ? 31 : 10 + 10 * x) : 40 + 10 * x); },
                  [](int, int) { return Grey(36); }},
        // Edge pixels average fewer samples: on the row 0 0 0 9 with radius 1, x = 2 sees 0 0 9 (mean 3,
        // odd -> 4) and x = 3 sees 0 9 (4.5 -> 5); the vertical pass of a single row then keeps 4 and
        // lifts the odd 5 to 6.
        TBlurCase{"WindowCutAtEdges", 4, 1, 1, [](int x, int) { return Grey(x == 3 ? 9 : 0); },
                  [](int x, int) { return Grey(x < 2 ? 0 : (x == 2 ? 4 : 6)); }}),
    CaseName);

TEST(BoxBlur, RadiusZeroOrBelowGivesNoBitmap) {
  TBitmap32 b = Filled(4, 4, Grey(9));
  EXPECT_FALSE(BoxBlur(b, 0).has_value());
  EXPECT_FALSE(BoxBlur(b, -3).has_value());
  EXPECT_TRUE(SameBitmap(Filled(4, 4, Grey(9)), b));
}

TEST(BoxBlur, SourceKeepsTheHorizontalPass) {
  TBitmap32 source = Filled(3, 2, Grey(0));
  source.SetPixel(0, 0, Grey(30));
  BoxBlur(source, 5);
  EXPECT_TRUE(SameBitmap(
      [] {
        TBitmap32 b = Filled(3, 2, Grey(0));
        for (int x = 0; x < 3; ++x) b.SetPixel(x, 0, Grey(10));  // 30 / 3 = 10, even
        return b;
      }(),
      source));
}

TEST(BoxBlur, MatchesReferenceOnNoise) {
  struct {
    int W, H;
  } const sizes[] = {{1, 1}, {1, 9}, {9, 1}, {31, 17}, {300, 300}};
  for (const auto& s : sizes)
    for (const int radius : {1, 2, 10, 40, 1000}) {
      TBitmap32 a = Noise(s.W, s.H, uint32_t(s.W * 31 + radius)), b;
      b.Assign(a);
      const std::optional<TBitmap32> fast = BoxBlur(a, radius);
      const std::optional<TBitmap32> plain = ReferenceBoxBlur(b, radius);
      EXPECT_TRUE(SameBitmap(*plain, *fast)) << s.W << " x " << s.H << " radius " << radius;
      EXPECT_TRUE(SameBitmap(b, a)) << "horizontal pass, " << s.W << " x " << s.H << " radius " << radius;
    }
}

// The marking pass blurs a square straight out of the photograph.
TEST(BoxBlur, SquareOfALargerPictureAsACopy) {
  const TBitmap32 picture = Noise(50, 40, 9);
  const TRect square{7, 5, 38, 29};
  TBitmap32 copy;
  copy.SetSize(square.Width(), square.Height());
  for (int y = 0; y < copy.Height(); ++y)
    for (int x = 0; x < copy.Width(); ++x)
      copy.SetPixel(x, y, picture.Pixel(square.Left + x, square.Top + y));
  const std::optional<TBitmap32> expected = ReferenceBoxBlur(copy, 10);
  TBitmap32 mid, actual;
  mid.SetSize(square.Width(), square.Height());
  actual.SetSize(square.Width(), square.Height());
  BoxBlurInto(picture.ScanLine(square.Top) + square.Left, picture.Width(), square.Width(), square.Height(),
              10, mid.Bits(), actual.Bits());
  EXPECT_TRUE(SameBitmap(*expected, actual));
  EXPECT_TRUE(SameBitmap(copy, mid));  // the reference left its horizontal pass in copy
}

// ----- the brightness test and the rings ----------------------------------------------------------

// In extended precision 29 / 3 - 14 / 3 lies just above 5: the thirds are rounded.
TEST(ExceedsBrightnessMargin, FollowsTheExtendedPrecisionDifferenceForEverySumPair) {
  int aboveFive = 0;
  for (int o = 0; o <= 765; ++o)
    for (int b = 0; b <= 765; ++b) {
      const bool expected = (long double)o / 3 - (long double)b / 3 > 5;
      ASSERT_EQ(ExceedsBrightnessMargin(o, b), expected) << o << ", " << b;
      aboveFive += expected && o - b == 15;
    }
  EXPECT_EQ(aboveFive, 24);
  EXPECT_TRUE(ExceedsBrightnessMargin(29, 14));
  EXPECT_FALSE(ExceedsBrightnessMargin(30, 15));
}

struct TRingCase {
  const char* Name;
  int X, Y;
  std::function<TColor32(int x, int y)> Pixel;  // of a 13 x 13 picture
  int Rings;
  bool Expected;
};

void PrintTo(const TRingCase& c, std::ostream* os) { *os << c.Name; }

int Chebyshev(int x, int y, int cx, int cy) { return std::max(std::abs(x - cx), std::abs(y - cy)); }

class GlossCandidateTest : public ::testing::TestWithParam<TRingCase> {};

TEST_P(GlossCandidateTest, Rings) {
  const TRingCase& c = GetParam();
  TBitmap32 b;
  b.SetSize(13, 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) b.SetPixel(x, y, c.Pixel(x, y));
  EXPECT_EQ(IsGlossCandidate(c.X, c.Y, b, 3, c.Rings, 0.8), c.Expected);
  EXPECT_EQ(ReferenceIsGlossCandidate(c.X, c.Y, b, 3, c.Rings, 0.8), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    BrightAgainstItsRings, GlossCandidateTest,
    ::testing::Values(
        TRingCase{"SingleBrightPixel", 6, 6, [](int x, int y) { return Grey(x == 6 && y == 6 ? 200 : 100); },
                  2, true},
        TRingCase{"UniformArea", 6, 6, [](int, int) { return Grey(100); }, 2, false},
        // Eight bright cells on the first ring leave at most 20 of 28 visits dark (22.4 needed);
        // the second ring is all dark.
        TRingCase{"SecondRingDecides", 6, 6,
                  [](int x, int y) {
                    return Grey((x == 6 && y == 6) || (Chebyshev(x, y, 6, 6) == 3 &&
                                                       (x == 6 || y == 6 || x == y || x + y == 12))
                                    ? 200
                                    : 100);
                  },
                  2, true},
        TRingCase{"FirstRingOnly", 6, 6,
                  [](int x, int y) {
                    return Grey((x == 6 && y == 6) || (Chebyshev(x, y, 6, 6) == 3 &&
                                                       (x == 6 || y == 6 || x == y || x + y == 12))
                                    ? 200
                                    : 100);
                  },
                  1, false},
        TRingCase{"NoRings", 6, 6, [](int x, int y) { return Grey(x == 6 && y == 6 ? 200 : 100); }, 0, false},
        // At the corner the first ring is clamped to 0 .. 3: 16 visits, two of them the pixel itself
        // (as corner of row 0 and of column 0): 14 dark > 12.8.
        TRingCase{"CornerRingClamped", 0, 0, [](int x, int y) { return Grey(x == 0 && y == 0 ? 200 : 100); },
                  1, true},
        // One more bright visit on the clamped ring leaves 13 dark; a bright corner counts twice: 12.
        TRingCase{"CornerRingOneBrightCell", 0, 0,
                  [](int x, int y) { return Grey((x == 0 && y == 0) || (x == 1 && y == 3) ? 200 : 100); }, 1,
                  true},
        TRingCase{"CornerRingBrightCorner", 0, 0,
                  [](int x, int y) { return Grey((x == 0 && y == 0) || (x == 3 && y == 3) ? 200 : 100); }, 1,
                  false},
        // Brightness is Round(mean): 101 101 100 has mean 100.67 -> 101, not darker than 101.
        TRingCase{"RoundedMeanNotDarker", 6, 6,
                  [](int x, int y) { return x == 6 && y == 6 ? Grey(101) : Color32(101, 101, 100); }, 2,
                  false}),
    CaseName);

TEST(IsGlossCandidate, MatchesReferenceOnPortraitAndNoise) {
  const TBitmap32 portrait = SampleWorkingPortrait();
  const TBitmap32 noise = Noise(40, 30, 5);
  std::mt19937 rng(3);
  for (const TBitmap32* b : {&portrait, &noise})
    for (int i = 0; i < 20000; ++i) {
      const int x = int(rng() % b->Width()), y = int(rng() % b->Height());
      const int step = 1 + int(rng() % 4), rings = int(rng() % 4);
      const double ratio = (rng() % 11) / 10.0;
      ASSERT_EQ(IsGlossCandidate(x, y, *b, step, rings, ratio),
                ReferenceIsGlossCandidate(x, y, *b, step, rings, ratio))
          << "(" << x << ", " << y << ") step " << step << " rings " << rings << " ratio " << ratio;
    }
}

// ----- the marking pass ---------------------------------------------------------------------------

TEST(MarkGloss, MarksASingleBrightPixelOnly) {
  TBitmap32 orig = Filled(40, 40, Grey(100));
  orig.SetPixel(20, 20, Grey(200));
  TGlossMatrix gloss(40, 40);
  MarkGloss(orig, TRect{5, 5, 35, 35}, gloss);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(gloss(x, y), x == 20 && y == 20 ? 1 : 0) << x << ", " << y;
}

TEST(MarkGloss, UniformAreaGetsNoMarksAndOldMarksStay) {
  const TBitmap32 orig = Filled(40, 40, Grey(77));
  TGlossMatrix gloss(40, 40);
  gloss(1, 1) = 1;
  MarkGloss(orig, TRect{0, 0, 40, 40}, gloss);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(gloss(x, y), x == 1 && y == 1 ? 1 : 0) << x << ", " << y;
}

// ----- the lightening pass ------------------------------------------------------------------------

struct TLightenCase {
  const char* Name;
  int Gloss;
  TColor32 Pixel;  // of every pixel of the 5 x 5 layer
  std::function<bool(int x, int y)> Marked;
  TPoint Target;  // the pixel looked at
  int Radius;     // of the spot around Target
  TColor32 Expected;
};

void PrintTo(const TLightenCase& c, std::ostream* os) { *os << c.Name; }

class LightenGlossTest : public ::testing::TestWithParam<TLightenCase> {};

TEST_P(LightenGlossTest, LiftsLightness) {
  const TLightenCase& c = GetParam();
  TBitmap32 layer = Filled(5, 5, c.Pixel);
  TGlossMatrix gloss(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) gloss(x, y) = c.Marked(x, y) ? 1 : 0;
  const TRect square{c.Target.X, c.Target.Y, c.Target.X + 1, c.Target.Y + 1};
  LightenGloss(square, c.Target, c.Radius, c.Gloss, layer, gloss);
  EXPECT_EQ(Hex(layer.Pixel(c.Target.X, c.Target.Y)), Hex(c.Expected));
}

bool Lone(int x, int y) { return x == 2 && y == 2; }
bool All(int, int) { return true; }

// Grey pixels keep saturation 0, so the result is Round(255 * L) in every channel.
INSTANTIATE_TEST_SUITE_P(
    LightnessLifts, LightenGlossTest,
    ::testing::Values(
        // 8 unmarked neighbours: the ceiling is 0.12109375 (255 * 0.12109375 = 30.88).
        TLightenCase{"LoneMarkCapped", 512, Grey(10), Lone, {2, 2}, 3, Grey(31)},
        // A pixel lighter than the ceiling keeps its lightness: the pass never darkens.
        TLightenCase{"LoneMarkAboveCeilingKept", 512, Grey(40), Lone, {2, 2}, 3, Grey(40)},
        // 1 * 40 / 512 per spot.
        TLightenCase{"LoneMarkGainsK", 40, Grey(10), Lone, {2, 2}, 3, Grey(30)},
        // A solid patch: 9 * 40 / 512 = 0.703125 per spot, 0.0392 + 0.7031 = 0.7423 -> 189.3.
        TLightenCase{"PatchMarkGainsNineK", 40, Grey(10), All, {2, 2}, 3, Grey(189)},
        // ... up to 0.90234375 (230.1).
        TLightenCase{"PatchMarkCapped", 512, Grey(10), All, {2, 2}, 3, Grey(230)},
        // At the corner the 3 x 3 cells are clamped: (0, 0) counts 4 times, (1, 0) and (0, 1) twice:
        // n = 5 unmarked, ceiling 1 - 6 * 25 / 256 = 0.4140625 (105.6).
        TLightenCase{"CornerMarkCountsClampedCells",
                     512,
                     Grey(10),
                     [](int x, int y) { return x == 0 && y == 0; },
                     {0, 0},
                     3,
                     Grey(106)},
        TLightenCase{"AlphaKept", 512, Grey(10, 77), All, {2, 2}, 3, Grey(230, 77)},
        TLightenCase{"UnmarkedPixelUntouched",
                     512,
                     Grey(10),
                     [](int x, int y) { return !Lone(x, y); },
                     {2, 2},
                     3,
                     Grey(10)},
        // The pass takes D < r strictly: the rim (D = r = 0 here is the centre itself) is left.
        TLightenCase{"RimUntouched", 512, Grey(10), All, {2, 2}, 0, Grey(10)}),
    CaseName);

TEST(LightenGloss, RimOfALargerSpotUntouched) {
  TBitmap32 layer = Filled(9, 9, Grey(10));
  TGlossMatrix gloss(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) gloss(x, y) = 1;
  LightenGloss(TRect{0, 0, 9, 9}, {4, 4}, 3, 512, layer, gloss);
  EXPECT_EQ(layer.Pixel(7, 4), Grey(10));   // D = 3 = r
  EXPECT_EQ(layer.Pixel(6, 6), Grey(230));  // D = 2.83
  EXPECT_EQ(layer.Pixel(4, 4), Grey(230));
}

}  // namespace
