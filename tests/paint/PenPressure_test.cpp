// The pen's pressure in a spot: the intensity in hundredths or the radius scaled and rounded half
// to even, nothing in the off mode; the setting's names.
#include "paint/PenPressure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TPressureCase {
  const char* Name;
  TPenPressure Mode;
  double Intensity;
  int Radius;
  double Pressure;
  // Intensity mode may change only the intensity and Size mode only the radius, so each row also
  // states the value that has to stay.
  double ExpectedIntensity;
  int ExpectedRadius;
};

class PenPressureTest : public testing::TestWithParam<TPressureCase> {};

TEST_P(PenPressureTest, ScalesOneSideOfTheSpot) {
  const TPressureCase& c = GetParam();
  TSpotParams spot;
  spot.Intensity = c.Intensity;
  spot.Radius = c.Radius;
  PressSpot(spot, c.Mode, c.Pressure);
  // An exact comparison of doubles: the result has to be the very double that the literal in the
  // table gives, with no tolerance.
  EXPECT_EQ(spot.Intensity, c.ExpectedIntensity);
  EXPECT_EQ(spot.Radius, c.ExpectedRadius);
}

// Every ordered comparison with NaN is false, so it can slip through a limit to 0..1 built from
// comparisons; the case demands 0.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ties show the rounding: 0.05 at half pressure is 2.5 hundredths and becomes 0.02, while 0.07 is
// 3.5 and becomes 0.04. Radii 5 and 7 go to 2 and 4 alike. Pressure is limited to 0..1 first, so
// 1.4 leaves 0.7 as it is.
INSTANTIATE_TEST_SUITE_P(
    Spots, PenPressureTest,
    testing::Values(
        TPressureCase{"HalfPressureHalvesTheIntensity", TPenPressure::Intensity, 0.7, 30, 0.5, 0.35, 30},
        TPressureCase{"IntensityTieRoundsToEven", TPenPressure::Intensity, 0.05, 30, 0.5, 0.02, 30},
        TPressureCase{"IntensityTieRoundsUpToEven", TPenPressure::Intensity, 0.07, 30, 0.5, 0.04, 30},
        TPressureCase{"FullPressureKeepsTheIntensity", TPenPressure::Intensity, 0.7, 30, 1.0, 0.7, 30},
        TPressureCase{"NoPressureNoIntensity", TPenPressure::Intensity, 0.7, 30, 0.0, 0.0, 30},
        TPressureCase{"PressureAboveOneCountsAsOne", TPenPressure::Intensity, 0.7, 30, 1.4, 0.7, 30},
        TPressureCase{"NegativePressureCountsAsZero", TPenPressure::Size, 0.7, 30, -0.2, 0.7, 0},
        TPressureCase{"NotANumberCountsAsZero", TPenPressure::Intensity, 0.7, 30, kNaN, 0.0, 30},
        TPressureCase{"SizeScalesTheRadius", TPenPressure::Size, 0.7, 30, 0.3, 0.7, 9},
        TPressureCase{"RadiusTieRoundsToEven", TPenPressure::Size, 0.7, 5, 0.5, 0.7, 2},
        TPressureCase{"RadiusTieRoundsUpToEven", TPenPressure::Size, 0.7, 7, 0.5, 0.7, 4},
        TPressureCase{"OffKeepsTheSpot", TPenPressure::Off, 0.7, 30, 0.2, 0.7, 30}),
    [](const testing::TestParamInfo<TPressureCase>& info) { return std::string(info.param.Name); });

// Reading ignores case but wants the whole name: "Sizes" is not taken for Size and falls back to
// Intensity, as the empty name does.
TEST(PenPressureNames, ReadBackWhatIsWrittenAndDefaultToIntensity) {
  for (const TPenPressure mode : {TPenPressure::Intensity, TPenPressure::Size, TPenPressure::Off})
    EXPECT_EQ(PenPressureNamed(PenPressureName(mode)), mode);
  EXPECT_EQ(PenPressureNamed("SIZE"), TPenPressure::Size);
  EXPECT_EQ(PenPressureNamed("off"), TPenPressure::Off);
  EXPECT_EQ(PenPressureNamed(""), TPenPressure::Intensity);
  EXPECT_EQ(PenPressureNamed("Sizes"), TPenPressure::Intensity);
}

}  // namespace
