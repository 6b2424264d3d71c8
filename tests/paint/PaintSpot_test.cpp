/*
 * Checks PaintSpot, which blends one round spot into a layer or brings the photograph back there,
 * in two ways: against pixel values worked out by hand on small uniform pictures, and against
 * ReferencePaintSpot, a plain second implementation, on a portrait and on noise. Where the two
 * painters are compared, each starts from an equal layer and writes to a gloss matrix of its own;
 * on the portrait and the noise the marks must agree as well as the pixels. In the stroke and
 * random tests layer and matrix carry over from spot to spot, so a deviation in one spot feeds
 * into the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

#include "paint/Gloss.h"
#include "paint/Spot.h"
#include "support/BitmapCompare.h"
#include "support/Hex.h"
#include "support/PictureFiles.h"
#include "support/Sandbox.h"
#include "support/SpotReference.h"
#include "support/TableCases.h"
#include "support/TestBitmaps.h"

namespace {

const TColor32 kGrey = Color32(100, 100, 100);
const TColor32 kRed = Color32(255, 0, 0);

// Weight 1 and intensity 1 let the blend fall evenly from full at the centre to nothing at the
// rim, so expected values can be worked out by hand. Paint, Gloss and WhiteProduct keep the
// defaults of TSpotParams; the cases rely on these meaning painting, no gloss and an ordinary
// product.
TSpotParams Spot(int x, int y, int r) {
  TSpotParams p;
  p.Center = {x, y};
  p.Radius = r;
  p.Color = kRed;
  p.SpotAlpha = 128;
  p.Weight = 1;
  p.Intensity = 1;
  return p;
}

// ----- spots on small uniform pictures ------------------------------------------------------------

struct TSmallCase {
  const char* Name;
  TSpotParams Params;
  // Stays true when the spot touches the picture but covers no pixel, as with radius 0; of the
  // cases here only the spots wholly outside expect false.
  bool Repaint;
  // The spot's square clipped to the picture, with right and bottom exclusive: centre 10 and
  // radius 5 give 5 to 15, that is columns 5 to 14. It is the square and not the disc, so it also
  // holds pixels that keep their value.
  TRect Changed;
  // Expected pixel of the 20 x 20 grey layer after the spot.
  std::function<TColor32(int x, int y)> Expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const TSmallCase& c, std::ostream* os) { *os << c.Name; }

// Compares squares in whole numbers, so no rounding decides about the rim, which counts as inside:
// for radius 5 the offset (3, 4) gives 25 <= 25.
bool InDisc(int x, int y, TPoint c, int r) { return (x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y) <= r * r; }

// Takes the parameters by value and returns the changed copy, so a table row can alter a field or
// two inside one expression.
TSpotParams With(TSpotParams p, const std::function<void(TSpotParams&)>& change) {
  change(p);
  return p;
}

class SmallSpotTest : public ::testing::TestWithParam<TSmallCase> {};

TEST_P(SmallSpotTest, ChangesExactlyTheExpectedPixels) {
  const TSmallCase& c = GetParam();
  TBitmap32 layer = Filled(20, 20, kGrey);
  const TBitmap32 orig = Filled(20, 20, kGrey);
  TGlossMatrix gloss(20, 20);
  const TSpotResult result = PaintSpot(c.Params, layer, orig, gloss);
  // These two checks let the test go on after a failure, while the pixel loop below stops at the
  // first wrong pixel instead of reporting up to 400.
  EXPECT_EQ(result.Repaint, c.Repaint);
  EXPECT_EQ(result.Changed, c.Changed);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(Hex(layer.Pixel(x, y)), Hex(c.Expected(x, y))) << "pixel (" << x << ", " << y << ")";
  // The plain reference agrees.
  TBitmap32 expected = Filled(20, 20, kGrey);
  // The reference gets a fresh matrix, because marks left by PaintSpot could otherwise influence
  // its result.
  TGlossMatrix expectedGloss(20, 20);
  ReferencePaintSpot(c.Params, expected, orig, expectedGloss);
  EXPECT_TRUE(SameBitmap(expected, layer));
}

// Centre (10, 10), radius 5, red over grey at weight 1, full intensity, alpha 128: the centre takes
// the product colour, the rim keeps its colour but takes the spot's alpha.
TColor32 RedDisc(int x, int y) {
  // The square is half-open, so the disc is lopsided: (5, 10) is painted, but (15, 10), equally
  // far from the centre, is not. The distance test alone would let column 15 and row 15 in.
  if (x >= 15 || y >= 15 || !InDisc(x, y, {10, 10}, 5)) return kGrey;
  // Distance as a share of the radius, 0 at the centre and 1 on the rim: (12, 10) gives 2 / 5 =
  // 0.4.
  const double d = std::sqrt(double((x - 10) * (x - 10) + (y - 10) * (y - 10))) / 5;
  return BlendSpotPixel(kRed, kGrey, d, 1, 1, true, 128);
}

// With intensity or weight 0 no colour is blended, yet the alpha is still written over the whole
// disc. The mask clears the top byte, which holds the alpha, and 0x80 puts the spot's 128 there.
TColor32 AlphaOnlyDisc(int x, int y) {
  return x < 15 && y < 15 && InDisc(x, y, {10, 10}, 5) ? (kGrey & 0x00FFFFFFu) | 0x80000000u : kGrey;
}

// The rows differ mainly in where the square meets the picture. At centre -6 with radius 5 it ends
// at -1 and counts as outside; at centre 25 it begins at 20, exactly the picture's width, so the
// spot is accepted with a rectangle of zero width.
INSTANTIATE_TEST_SUITE_P(
    UniformPictures, SmallSpotTest,
    ::testing::Values(
        TSmallCase{"Disc", Spot(10, 10, 5), true, {5, 5, 15, 15}, RedDisc},
        TSmallCase{"RimKeepsColourTakesAlpha",
                   Spot(10, 10, 5),
                   true,
                   {5, 5, 15, 15},
                   [](int x, int y) {
                     // Rim and centre are given as literal values, so these two pixels are checked
                     // without the help of BlendSpotPixel.
                     if (x == 5 && y == 10) return (kGrey & 0x00FFFFFFu) | 0x80000000u;  // D = r
                     if (x == 10 && y == 10) return Color32(255, 0, 0, 128);             // centre
                     return RedDisc(x, y);
                   }},
        TSmallCase{"IntensityZeroOnlyAlpha",
                   With(Spot(10, 10, 5), [](TSpotParams& p) { p.Intensity = 0; }),
                   true,
                   {5, 5, 15, 15},
                   AlphaOnlyDisc},
        TSmallCase{"WeightZeroOnlyAlpha",
                   With(Spot(10, 10, 5), [](TSpotParams& p) { p.Weight = 0; }),
                   true,
                   {5, 5, 15, 15},
                   AlphaOnlyDisc},
        TSmallCase{"QuarterDiscAtCorner",
                   Spot(0, 0, 5),
                   true,
                   {0, 0, 5, 5},
                   [](int x, int y) {
                     // The square runs from -5 to 5 and is clipped to 0 to 5. Distances are still
                     // measured from the true centre (0, 0), so the falloff does not shift with
                     // the clipping.
                     if (x >= 5 || y >= 5 || !InDisc(x, y, {0, 0}, 5)) return kGrey;
                     return BlendSpotPixel(kRed, kGrey, std::sqrt(double(x * x + y * y)) / 5, 1, 1, true,
                                           128);
                   }},
        TSmallCase{"WhollyOutsideLeft", Spot(-6, 10, 5), false, {}, [](int, int) { return kGrey; }},
        TSmallCase{"WhollyOutsideBelow", Spot(10, 26, 5), false, {}, [](int, int) { return kGrey; }},
        // The square's left edge lies on the picture's right edge: not outside, but nothing to visit.
        TSmallCase{
            "TouchingRightEdge", Spot(25, 10, 5), true, {20, 5, 20, 15}, [](int, int) { return kGrey; }},
        TSmallCase{"RadiusZero", Spot(10, 10, 0), true, {10, 10, 10, 10}, [](int, int) { return kGrey; }},
        TSmallCase{"WhiteWithoutGlossPaintsWhite",
                   With(Spot(10, 10, 5),
                        [](TSpotParams& p) {
                          // Gloss stays 0 here, and that is what lets the white be laid; the same
                          // product with a gloss other than 0 leaves the colour off in the cases
                          // below.
                          p.Color = Color32(255, 255, 255);
                          p.WhiteProduct = true;
                        }),
                   true,
                   {5, 5, 15, 15},
                   [](int x, int y) {
                     if (x >= 15 || y >= 15 || !InDisc(x, y, {10, 10}, 5)) return kGrey;
                     const double d = std::sqrt(double((x - 10) * (x - 10) + (y - 10) * (y - 10))) / 5;
                     return BlendSpotPixel(Color32(255, 255, 255), kGrey, d, 1, 1, true, 128);
                   }},
        // A gloss-only product lays no colour; a uniform picture has no highlights to lift.
        TSmallCase{"GlossOnlyWhiteLaysNoColour",
                   With(Spot(10, 10, 5),
                        [](TSpotParams& p) {
                          // The expected layer is plain grey with its old alpha, so the spot's
                          // alpha is left off together with the colour. Repaint and Changed are
                          // nevertheless reported as for an ordinary spot.
                          p.Color = Color32(255, 255, 255);
                          p.WhiteProduct = true;
                          p.Gloss = 40;
                        }),
                   true,
                   {5, 5, 15, 15},
                   [](int, int) { return kGrey; }},
        // Negative gloss runs no gloss pass, yet still keeps the white product's colour off.
        TSmallCase{"NegativeGlossWhiteLaysNoColour",
                   With(Spot(10, 10, 5),
                        [](TSpotParams& p) {
                          p.Color = Color32(255, 255, 255);
                          p.WhiteProduct = true;
                          p.Gloss = -5;
                        }),
                   true,
                   {5, 5, 15, 15},
                   [](int, int) { return kGrey; }}),
    CaseName);

// Restore mode blends back toward the photograph and keeps the layer's alpha.
TEST(PaintSpot, RestoreBringsThePhotographBackKeepingAlpha) {
  const TColor32 painted = Color32(255, 0, 0, 128);
  TBitmap32 layer = Filled(20, 20, painted);
  TGlossMatrix gloss(20, 20);
  TSpotParams p = Spot(10, 10, 5);
  p.Paint = false;
  EXPECT_TRUE(PaintSpot(p, layer, Filled(20, 20, kGrey), gloss).Repaint);
  EXPECT_EQ(Hex(layer.Pixel(10, 10)), Hex(Color32(100, 100, 100, 128)));  // centre: t = 1
  EXPECT_EQ(Hex(layer.Pixel(5, 10)), Hex(painted));                       // rim: t = 0
  // Distance 2 of radius 5 leaves t = 1 - 0.4 = 0.6. Red goes from 255 to 255 + 0.6 * (100 - 255)
  // = 162, green and blue from 0 to 0.6 * 100 = 60, and the alpha stays 128.
  EXPECT_EQ(Hex(layer.Pixel(12, 10)), Hex(Color32(162, 60, 60, 128)));    // t = 0.6
  EXPECT_EQ(Hex(layer.Pixel(15, 10)), Hex(painted));                      // column c.x + r
}

// A gloss-only product lays no colour: of a bright 3 x 3 patch on grey, all nine pixels are marked,
// and only the middle one, with no unmarked neighbour, may rise above its lightness (0.784 + 9 *
// 40 / 512, capped at 0.90234375: 230); the others' ceilings lie below their lightness.
TEST(PaintSpot, GlossOnlyProductLiftsOnlyHighlights) {
  TBitmap32 orig = Filled(40, 40, kGrey);
  for (int y = 19; y <= 21; ++y)
    for (int x = 19; x <= 21; ++x) orig.SetPixel(x, y, Color32(200, 200, 200));
  TBitmap32 layer, expected;
  layer.Assign(orig);
  expected.Assign(orig);
  // The sum 0.784 + 0.703 = 1.487 exceeds the cap, so the cap decides: 0.90234375 * 255 = 230.1,
  // hence 230 in each channel.
  expected.SetPixel(20, 20, Color32(230, 230, 230));
  TGlossMatrix gloss(40, 40);
  TSpotParams p = Spot(20, 20, 10);
  p.Color = Color32(255, 255, 255);
  p.WhiteProduct = true;
  p.Gloss = 40;
  PaintSpot(p, layer, orig, gloss);
  EXPECT_TRUE(SameBitmap(expected, layer));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(gloss(x, y), x >= 19 && x <= 21 && y >= 19 && y <= 21 ? 1 : 0) << x << ", " << y;
}

// The photograph must have the layer's size, and with gloss set the matrix must have it too. One
// row less or a matrix of half the width makes PaintSpot return without touching the layer, which
// is checked once after both calls.
TEST(PaintSpot, SizesThatDoNotMatchPaintNothing) {
  TBitmap32 layer = Filled(20, 20, kGrey);
  TGlossMatrix gloss(20, 20), smallGloss(10, 20);
  EXPECT_FALSE(PaintSpot(Spot(10, 10, 5), layer, Filled(20, 19, kGrey), gloss).Repaint);
  TSpotParams glossy = Spot(10, 10, 5);
  glossy.Gloss = 40;
  EXPECT_FALSE(PaintSpot(glossy, layer, Filled(20, 20, kGrey), smallGloss).Repaint);
  EXPECT_TRUE(SameBitmap(Filled(20, 20, kGrey), layer));
}

// The outline is divided by the scale, so a scale below 1 enlarges the radius. Ordinary values go
// to the nearest whole number, 73 / 1.995262 = 36.59 to 37; a tie goes to the even neighbour,
// where rounding half up would turn 2.5 into 3.
TEST(SpotRadius, RoundsOutlineOverScaleHalfToEven) {
  struct {
    int Outline;
    float Scale;
    int Expected;
  } const cases[] = {
      {37, 1.0f, 37},    {73, 1.995262f, 37}, {5, 2.0f, 2},  // 2.5 -> 2
      {7, 2.0f, 4},                                          // 3.5 -> 4
      {0, 0.158489f, 0}, {2, 0.158489f, 13},                 // 12.62 -> 13
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpotRadius(c.Outline, c.Scale), c.Expected) << c.Outline << " / " << c.Scale;
}

// ----- against the plain reference on the sample portrait ----------------------------------------

const TBitmap32& Portrait() {
  // Built on the first call and kept until the program ends, so all cases share one picture. It is
  // handed out const; a test that paints copies it with Assign first.
  static const TBitmap32 b = SampleWorkingPortrait();
  return b;
}

// A layer that differs from the photograph, so that restore mode has something to bring back.
const TBitmap32& PaintedPortrait() {
  static const TBitmap32 b = [] {
    TBitmap32 layer;
    layer.Assign(Portrait());
    // The XOR value is never 0, so every pixel changes. Adding 0 to 6 only moves the lowest byte
    // between 0x10 and 0x16 without a carry, while the top byte flips one bit of the alpha,
    // turning 255 into 191.
    for (int i = 0; i < layer.Width() * layer.Height(); ++i) layer.Bits()[i] ^= 0x40305010u + uint32_t(i % 7);
    return layer;
  }();
  return b;
}

struct TPortraitCase {
  const char* Name;
  TSpotParams Params;
};

void PrintTo(const TPortraitCase& c, std::ostream* os) { *os << c.Name; }

TSpotParams Product(int x, int y, int r, uint8_t weight, double intensity, int gloss = 0) {
  TSpotParams p;
  p.Center = {x, y};
  p.Radius = r;
  p.Color = Color32(196, 30, 58);
  p.SpotAlpha = 170;
  p.Weight = weight;
  p.Intensity = intensity;
  p.Gloss = gloss;
  return p;
}

// Only the mode changes; weight, intensity and gloss stay, so a restoring spot can carry a gloss
// value and show that it has no effect.
TSpotParams Restore(TSpotParams p) {
  p.Paint = false;
  return p;
}

// Needs a spot whose Gloss is not 0, since a white product without gloss lays its colour.
TSpotParams GlossOnly(TSpotParams p) {
  p.Color = Color32(255, 255, 255);
  p.WhiteProduct = true;
  return p;
}

class PortraitSpotTest : public ::testing::TestWithParam<TPortraitCase> {};

TEST_P(PortraitSpotTest, MatchesReference) {
  const TSpotParams& p = GetParam().Params;
  TBitmap32 actual, expected;
  actual.Assign(p.Paint ? Portrait() : PaintedPortrait());
  expected.Assign(actual);
  // The matrices must have the portrait's size, or the spots with gloss would paint nothing.
  TGlossMatrix actualGloss(1024, 768), expectedGloss(1024, 768);
  const TSpotResult a = PaintSpot(p, actual, Portrait(), actualGloss);
  const TSpotResult e = ReferencePaintSpot(p, expected, Portrait(), expectedGloss);
  EXPECT_EQ(a.Repaint, e.Repaint);
  EXPECT_EQ(a.Changed, e.Changed);
  EXPECT_TRUE(SameBitmap(expected, actual));
  EXPECT_TRUE(SameMarks(expectedGloss, actualGloss));
}

// Each edge case clips the square differently. The centre at (500, 800) lies below the picture's
// 768 rows, but with radius 60 the square starts at row 740, so its top is still visible. Weight
// 255 is the largest a uint8_t holds.
INSTANTIATE_TEST_SUITE_P(
    Spots, PortraitSpotTest,
    ::testing::Values(TPortraitCase{"Radius150Weight3", Product(512, 384, 150, 3, 0.5)},
                      TPortraitCase{"Radius37Weight1Intensity30", Product(400, 300, 37, 1, 0.3)},
                      TPortraitCase{"Radius75Weight2Intensity37", Product(600, 250, 75, 2, 0.37)},
                      TPortraitCase{"Radius1", Product(300, 300, 1, 3, 0.7)},
                      TPortraitCase{"Radius2Intensity10", Product(301, 302, 2, 3, 0.1)},
                      TPortraitCase{"Weight0", Product(512, 384, 40, 0, 0.9)},
                      TPortraitCase{"Weight8Intensity100", Product(512, 384, 60, 8, 1.0)},
                      TPortraitCase{"Weight255Intensity1", Product(512, 384, 60, 255, 0.01)},
                      TPortraitCase{"IntensityOddDouble", Product(512, 384, 60, 4, 0.123456789)},
                      TPortraitCase{"LeftEdge", Product(10, 400, 90, 3, 0.5)},
                      TPortraitCase{"RightEdge", Product(1020, 400, 90, 2, 0.3)},
                      TPortraitCase{"TopLeftCorner", Product(0, 0, 120, 3, 0.7)},
                      TPortraitCase{"BottomRightCorner", Product(1023, 767, 120, 1, 0.45)},
                      TPortraitCase{"CentreOutsideBelow", Product(500, 800, 60, 2, 0.5)},
                      TPortraitCase{"RestoreRadius150", Restore(Product(512, 384, 150, 3, 0.5))},
                      TPortraitCase{"RestoreIntensity30Corner", Restore(Product(1023, 0, 80, 2, 0.3))},
                      TPortraitCase{"RestoreWeight0", Restore(Product(200, 200, 50, 0, 1))},
                      TPortraitCase{"Gloss40", Product(512, 300, 100, 3, 0.5, 40)},
                      TPortraitCase{"Gloss80Weight1", Product(450, 350, 60, 1, 0.25, 80)},
                      TPortraitCase{"Gloss20BottomLeftCorner", Product(0, 767, 70, 2, 0.5, 20)},
                      TPortraitCase{"Gloss500", Product(512, 384, 50, 3, 0.6, 500)},
                      TPortraitCase{"GlossOnlyWhite", GlossOnly(Product(512, 300, 100, 3, 0.5, 55))},
                      TPortraitCase{"GlossRestoreRunsNoGlossPass",
                                    Restore(Product(512, 300, 100, 3, 0.5, 40))}),
    CaseName);

// A stroke: many overlapping spots blend on top of each other and gloss marks accumulate.
struct TStrokeCase {
  const char* Name;
  // Supplies everything but the place: the loop sets Center anew for each spot, so the (0, 0) in
  // the table is never painted.
  TSpotParams First;
};

void PrintTo(const TStrokeCase& c, std::ostream* os) { *os << c.Name; }

class StrokeTest : public ::testing::TestWithParam<TStrokeCase> {};

TEST_P(StrokeTest, MatchesReferenceSpotAfterSpot) {
  TSpotParams p = GetParam().First;
  TBitmap32 actual, expected;
  actual.Assign(p.Paint ? Portrait() : PaintedPortrait());
  expected.Assign(actual);
  TGlossMatrix actualGloss(1024, 768), expectedGloss(1024, 768);
  for (int i = 0; i < 40; ++i) {
    // Steps of 9 against a radius of 45 make neighbouring spots overlap widely, and the remainder
    // makes the row jump: i = 7 gives (363, 250 + 49 % 37) = (363, 262). Rows stay within 250 to
    // 286, so no spot reaches an edge.
    p.Center = {300 + 9 * i, 250 + (i * i) % 37};
    PaintSpot(p, actual, Portrait(), actualGloss);
    ReferencePaintSpot(p, expected, Portrait(), expectedGloss);
  }
  // Compared once after all 40 spots, so a failure names a pixel but not the spot that caused it.
  EXPECT_TRUE(SameBitmap(expected, actual));
  EXPECT_TRUE(SameMarks(expectedGloss, actualGloss));
}

INSTANTIATE_TEST_SUITE_P(Strokes, StrokeTest,
                         ::testing::Values(TStrokeCase{"Paint", Product(0, 0, 45, 3, 0.5)},
                                           TStrokeCase{"PaintIntensity30", Product(0, 0, 45, 2, 0.3)},
                                           TStrokeCase{"Restore", Restore(Product(0, 0, 45, 3, 0.7))},
                                           TStrokeCase{"Gloss40", Product(0, 0, 45, 3, 0.5, 40)},
                                           TStrokeCase{"GlossOnly",
                                                       GlossOnly(Product(0, 0, 45, 3, 0.5, 70))}),
                         CaseName);

// ----- a random sample of colours, distances, intensities, weights and alphas ----------------------

// Every pixel of a noise layer is another (source, current) pair; every spot another radius,
// weight, intensity, alpha, mode and gloss. Intensities include the slider's hundredths, whose second
// rounding often falls on or next to a tie.
TEST(PaintSpot, RandomSpotsOnNoiseMatchReference) {
  // The fixed seed repeats the sequence on every run with the same build. Each spot draws a
  // varying number of values, so adding or moving a draw changes all the spots after it.
  std::mt19937 rng(8);
  const TBitmap32 orig = Noise(97, 61, 1);
  TBitmap32 actual = Noise(97, 61, 2), expected;
  expected.Assign(actual);
  TGlossMatrix gloss(97, 61), expectedGloss(97, 61);
  for (int i = 0; i < 600; ++i) {
    TSpotParams p;
    // Centres run from -10 to 109 and from -10 to 69 on a picture of 97 x 61, so some fall outside
    // on every side.
    p.Center = {int(rng() % 120) - 10, int(rng() % 80) - 10};
    p.Radius = int(rng() % 40);
    p.Paint = rng() % 3 != 0;
    p.Color = Color32(rng() & 255, rng() & 255, rng() & 255);
    p.SpotAlpha = uint8_t(rng());
    // Seven of eight spots get a weight of 0 to 8, the rest any byte value.
    p.Weight = uint8_t(rng() % 8 == 0 ? rng() : rng() % 9);
    // One spot in four takes an arbitrary double; the others take whole hundredths from 0 to 1.
    p.Intensity = rng() % 4 == 0 ? std::uniform_real_distribution<double>(0, 1)(rng) : (rng() % 101) / 100.0;
    p.Gloss = rng() % 3 == 0 ? int(rng() % 120) - 10 : 0;
    p.WhiteProduct = rng() % 5 == 0;
    // Both matrices are cleared at the same spot, as marks left in only one would make the results
    // part. The layers are not reset and go on collecting paint.
    if (i % 50 == 0) gloss.Clear(), expectedGloss.Clear();  // a button release
    PaintSpot(p, actual, orig, gloss);
    ReferencePaintSpot(p, expected, orig, expectedGloss);
    // Stops at the first difference: all earlier spots matched, so the one printed is where the
    // painters part.
    ASSERT_TRUE(SameBitmap(expected, actual) && SameMarks(expectedGloss, gloss))
        << "spot " << i << " at (" << p.Center.X << ", " << p.Center.Y << ") r " << p.Radius << " w "
        << int(p.Weight) << " I " << p.Intensity << " gloss " << p.Gloss << (p.Paint ? " paint" : " restore");
  }
}

// Falloff rows are kept for radii up to 512; larger spots make theirs for the visible part only.
TEST(PaintSpot, VeryLargeRadiiMatchReference) {
  const TBitmap32 orig = Noise(97, 61, 3);
  // The first spot covers the whole picture, the farthest corner being about 58 from its centre.
  // The second reaches in from the left up to -590 + 640 = 50. The third shows only its lowest
  // rows, 0 to 9, and its squared radius of 400,000,000 still fits a 32-bit int.
  for (const auto& [x, y, r] :
       {std::tuple{50, 30, 600}, std::tuple{-590, 20, 640}, std::tuple{48, -19990, 20000}}) {
    TBitmap32 actual = Noise(97, 61, 4), expected;
    expected.Assign(actual);
    TGlossMatrix gloss(97, 61), expectedGloss(97, 61);
    TSpotParams p = Product(x, y, r, 2, 0.3, 30);
    // Both calls paint as well as return the rectangle. Each has its own layer and matrix, so the
    // order in which the compiler evaluates them does not matter.
    EXPECT_EQ(PaintSpot(p, actual, orig, gloss).Changed,
              ReferencePaintSpot(p, expected, orig, expectedGloss).Changed);
    EXPECT_TRUE(SameBitmap(expected, actual)) << "radius " << r;
    EXPECT_TRUE(SameMarks(expectedGloss, gloss)) << "radius " << r;
  }
}

}  // namespace
