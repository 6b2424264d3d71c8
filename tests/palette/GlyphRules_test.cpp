#include "palette/GlyphRules.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct TTextColorCase {
  TColor Color;
  bool Black;
};

TEST(GlyphRules, TextColourFollowsMeanOfTheThreeBytes) {
  const TTextColorCase cases[] = {
      {0x00FFFFFF, true},          // mean 255
      {0x00808080, true},          // mean exactly 128
      {0x007F7F7F, false},         // mean 127
      {0x000000FF, false},         // pure red: mean 85
      {0x0000FFFF, true},          // yellow: mean 170
      {0x00FF8000, false},         // g 0x80 + b 0xFF = 383: mean 127.67
      {0x00FF8100, true},          // 384: mean 128
      {TColor(0x8000000F), true},  // button face, resolved to $F0F0F0 like every colour shown
  };
  for (const auto& c : cases) EXPECT_EQ(UseBlackText(c.Color), c.Black) << std::hex << c.Color;
}

TEST(GlyphRules, TextLeftRoundsHalfToEven) {
  const std::pair<int, int> cases[] = {{20, 6}, {21, 6}, {23, 4}, {19, 6}, {0, 16}, {32, 0}, {41, -4}};
  for (const auto& [width, left] : cases) EXPECT_EQ(GlyphTextLeft(width), left) << "width " << width;
}

}  // namespace
