/*
 * Checks the rules for a product's 32 x 16 glyph, first as plain numbers and then on the drawn
 * image. UseBlackText picks the caption colour and GlyphTextLeft its left edge; MakeProductGlyph
 * is then inspected pixel by pixel for fill, caption colour and position. Tests that draw must
 * call EnsureGuiApp first.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>

#include "palette/GlyphRules.h"
#include "palette/ui/ProductGlyph.h"

namespace {

struct TTextColorCase {
  TColor Color;
  bool Black;
};

// Black needs a byte sum of at least 384, that is a mean of 128 without rounding up: 383 still
// gives white.
TEST(GlyphRules, TextColourFollowsMeanOfTheThreeBytes) {
  const TTextColorCase cases[] = {
      {0x00FFFFFF, true},   // mean 255
      {0x00808080, true},   // mean exactly 128
      {0x007F7F7F, false},  // mean 127
      {0x000000FF, false},  // pure red: mean 85
      {0x0000FFFF, true},   // yellow: mean 170
      {0x00FF8000, false},  // g 0x80 + b 0xFF = 383: mean 127.67
      {0x00FF8100, true},   // 384: mean 128
  };
  for (const auto& c : cases) EXPECT_EQ(UseBlackText(c.Color), c.Black) << std::hex << c.Color;
}

// The left edge is (32 - width) / 2 with halves going to the even number: width 21 gives 5.5 and
// so 6, width 23 gives 4.5 and so 4. A caption wider than the glyph starts at a negative position.
TEST(GlyphRules, TextLeftRoundsHalfToEven) {
  const std::pair<int, int> cases[] = {{20, 6}, {21, 6}, {23, 4}, {19, 6}, {0, 16}, {32, 0}, {41, -4}};
  for (const auto& [width, left] : cases) EXPECT_EQ(GlyphTextLeft(width), left) << "width " << width;
}

// Fonts need a GUI application; tests of this program share one.
void EnsureGuiApp() {
  // QGuiApplication keeps references to argc and argv, so they must live as long as the
  // application.
  static int argc = 1;
  static char name[] = "glyph_rules_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  // Has to be set before the application is constructed; a platform chosen in the environment is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
}

TEST(ProductGlyph, ColourFillAndTwoColourCaption) {
  EnsureGuiApp();
  struct TCase {
    TColor Color;
    const char* Caption;
    QRgb Text;
  };
  const TCase cases[] = {{0x00FFFFFF, "Rose", qRgb(0, 0, 0)},
                         {0x007F7F7F, "L12", qRgb(255, 255, 255)},
                         {0x000000FF, "Red", qRgb(255, 255, 255)},
                         {0x0080FFFF, "Gold", qRgb(0, 0, 0)},
                         {0x00402010, "WWWWWW", qRgb(255, 255, 255)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    const QImage glyph = MakeProductGlyph(c.Color, c.Caption);
    ASSERT_EQ(glyph.size(), QSize(32, 16));
    // TColor has red in its lowest byte, while qRgb takes red first: 0x00402010 is red 0x10, green
    // 0x20, blue 0x40.
    const QRgb fill = qRgb(c.Color & 0xFF, (c.Color >> 8) & 0xFF, (c.Color >> 16) & 0xFF);
    EXPECT_EQ(glyph.pixel(0, 0), fill);
    EXPECT_EQ(glyph.pixel(1, 1), fill);
    // Start values outside the glyph, so that inkRight stays -1 when nothing was drawn.
    int inkLeft = 32, inkRight = -1, inkTop = 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb p = glyph.pixel(x, y);
        if (p == fill) continue;
        // Each pixel is either fill or exactly the caption colour; smoothed glyph edges would fail
        // here.
        ASSERT_EQ(p, c.Text) << "pixel (" << x << ", " << y << ")";
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y);
      }
    ASSERT_GE(inkRight, 0) << "no caption drawn";
    EXPECT_GE(inkTop, 1);
    // Centred on the glyph: the margins differ by side bearings only.
    EXPECT_NEAR(inkLeft, 31 - inkRight, 3);
  }
}

TEST(ProductGlyph, RowZeroStaysProductColourUnderTallMarks) {
  EnsureGuiApp();
  // Accents and the bar reach high, and black on white would show any of their pixels in row 0.
  const QImage glyph = MakeProductGlyph(0x00FFFFFF, QString::fromUtf8("ÅÉÎ|"));
  for (int x = 0; x < 32; ++x) EXPECT_EQ(glyph.pixel(x, 0), qRgb(255, 255, 255)) << "x " << x;
}

}  // namespace
