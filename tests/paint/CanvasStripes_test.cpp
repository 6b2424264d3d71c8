/*
 * Checks which pixels FillCanvasStripes paints, and in which of two colours, by comparing small
 * pictures made of text. Each case clears a buffer to a marker colour, fills it once, and has
 * Picture turn the pixels into one string per row for comparison with the expected rows. The
 * marker thus shows both gaps in the fill and paint outside the clip.
 */
#include "paint/CanvasStripes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableCases.h"

namespace {

// Must differ from both stripe colours, since Picture tests those first and would report an
// unpainted pixel as a stripe.
constexpr TColor32 kUntouched = 0x12345678;

// One string per buffer row: 'G' grey stripe, 'W' white stripe, '.' untouched.
std::vector<std::string> Picture(const TBitmap32& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      // '?' occurs in no expected picture, so a stray colour fails the case.
      row += c == kStripeGrey ? 'G' : c == kStripeWhite ? 'W' : c == kUntouched ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

struct TStripesCase {
  const char* Name;
  int Width, Height;  // buffer
  TRect Viewport;
  int TileWidth;
  TRect Clip;
  std::vector<std::string> Expected;
};
void PrintTo(const TStripesCase& c, std::ostream* os) { *os << c.Name; }

class CanvasStripesTest : public ::testing::TestWithParam<TStripesCase> {};

TEST_P(CanvasStripesTest, Fills) {
  const TStripesCase& c = GetParam();
  TBitmap32 buffer;
  buffer.SetSize(c.Width, c.Height);
  buffer.Clear(kUntouched);
  FillCanvasStripes(buffer, c.Viewport, c.TileWidth, c.Clip);
  EXPECT_EQ(Picture(buffer), c.Expected);
}

// Colour follows tile index plus row, even being grey. In OnlyTheClipIsPainted, tiles count from x
// = 0, not from the clip's left edge: (1, 1) gives 0 + 1, white, and (2, 1) gives 1 + 1, grey.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasStripesTest,
    ::testing::Values(
        TStripesCase{"TileAsWideAsTheViewGivesGreyEvenRows",
                     5,
                     4,
                     {0, 0, 5, 4},
                     5,
                     {0, 0, 5, 4},
                     {"GGGGG", "WWWWW", "GGGGG", "WWWWW"}},
        // A view 7 wide whose scroll bar leaves a viewport of 5: no second column.
        TStripesCase{
            "ViewportNarrowerThanTheTile", 5, 3, {0, 0, 5, 3}, 7, {0, 0, 5, 3}, {"GGGGG", "WWWWW", "GGGGG"}},
        TStripesCase{
            "NarrowTilesAlternateAlongARow", 6, 2, {0, 0, 6, 2}, 2, {0, 0, 6, 2}, {"GGWWGG", "WWGGWW"}},
        TStripesCase{"OnlyTheClipIsPainted",
                     6,
                     4,
                     {0, 0, 6, 4},
                     2,
                     {1, 1, 4, 3},
                     {"......", ".WGG..", ".GWW..", "......"}},
        TStripesCase{"ClipOutsideTheBufferIsCut", 3, 2, {0, 0, 3, 2}, 3, {-5, -5, 50, 50}, {"GGG", "WWW"}},
        TStripesCase{"ZeroTileWidthPaintsNothing", 3, 2, {0, 0, 3, 2}, 0, {0, 0, 3, 2}, {"...", "..."}}),
    CaseName);

}  // namespace
