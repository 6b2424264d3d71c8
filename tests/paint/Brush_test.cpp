// The brush's spot: the product's values and the current category's intensity when painting, the
// slider's intensity when restoring, the pen's pressure on top; no spot to paint without a
// category.
#include "paint/Brush.h"

#include <gtest/gtest.h>

namespace {

TBrush LipstickBrush() {
  TBrush b;
  b.SpotSizeSettings = {60, 80};
  b.SpotSizes = {120, 160};
  b.Intensities = {70, 40};
  b.Category = 1;
  b.Color = 0x003A1EC4;  // $00BBGGRR
  b.Alpha = 0x1AA;       // only the low 8 bits reach the spot
  b.Weight = 3;
  b.Gloss = 20;
  return b;
}

TEST(Brush, PaintsTheProductAtTheCategorysIntensity) {
  const std::optional<TSpotParams> spot = LipstickBrush().Spot(TPoint{5, 7}, 9, true, 25);
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->Center.X, 5);
  EXPECT_EQ(spot->Center.Y, 7);
  EXPECT_EQ(spot->Radius, 9);
  EXPECT_TRUE(spot->Paint);
  EXPECT_EQ(spot->Color, 0xFFC41E3Au);
  EXPECT_EQ(spot->SpotAlpha, 0xAA);
  EXPECT_EQ(spot->Weight, 3);
  EXPECT_EQ(spot->Intensity, 0.4);
  EXPECT_EQ(spot->Gloss, 20);
  EXPECT_FALSE(spot->WhiteProduct);
}

TEST(Brush, RestoresAtTheSlidersIntensityAndTakesThePensPressure) {
  TBrush brush = LipstickBrush();
  EXPECT_EQ(brush.Spot(TPoint{0, 0}, 9, false, 25)->Intensity, 0.25);
  brush.Pressure = 0.5;
  EXPECT_EQ(brush.Spot(TPoint{0, 0}, 9, true, 25)->Intensity, 0.2);  // 40 at half pressure
  brush.PressureMode = TPenPressure::Size;
  const std::optional<TSpotParams> sized = brush.Spot(TPoint{0, 0}, 9, true, 25);
  EXPECT_EQ(sized->Radius, 4);  // 4.5 rounded half to even
  EXPECT_EQ(sized->Intensity, 0.4);
}

TEST(Brush, WithoutACategoryOnlyRestores) {
  TBrush brush = LipstickBrush();
  brush.Category = 2;  // beyond the palette's categories
  EXPECT_FALSE(brush.CurrentCategory());
  EXPECT_FALSE(brush.Spot(TPoint{0, 0}, 9, true, 25));
  EXPECT_TRUE(brush.Spot(TPoint{0, 0}, 9, false, 25));
  brush.Category = 0;
  brush.Color = 0x00FFFFFF;
  EXPECT_EQ(brush.CurrentCategory(), size_t(0));
  EXPECT_TRUE(brush.Spot(TPoint{0, 0}, 9, true, 25)->WhiteProduct);
}

}  // namespace
