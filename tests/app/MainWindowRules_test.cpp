#include "app/MainWindowRules.h"

#include <gtest/gtest.h>

#include <array>

#include "support/TableCases.h"

struct TClampCase {
  const char* Name;
  int Stored, Size, Screen, Expected;
};
void PrintTo(const TClampCase& c, std::ostream* os) { *os << c.Name; }

class ClampWindowEdgeTest : public ::testing::TestWithParam<TClampCase> {};

TEST_P(ClampWindowEdgeTest, KeepsHalfTheWindowReachable) {
  const TClampCase& c = GetParam();
  EXPECT_EQ(ClampWindowEdge(c.Stored, c.Size, c.Screen), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampWindowEdgeTest,
                         ::testing::Values(TClampCase{"FarAbove", -10000, 768, 1024, -384},
                                           TClampCase{"FarBelow", 5000, 768, 1024, 640},
                                           TClampCase{"OddHeightRoundsUpToEven", -10000, 767, 1024, -384},
                                           TClampCase{"OddHeightRoundsDownToEven", -10000, 769, 1024, -384},
                                           TClampCase{"Inside", 100, 768, 1024, 100},
                                           TClampCase{"ExactlyAtLowerBound", -384, 768, 1024, -384}),
                         CaseName);

TEST(ClampWindowSize, OneToTheAvailableSize) {
  const struct {
    int Stored, Available, Expected;
  } cases[] = {
      {100000, 1040, 1040},  // a damaged settings file: no 40 GB view buffer
      {1024, 1040, 1024},   {1040, 1040, 1040}, {0, 1040, 1},
      {-5, 1040, 1},        {800, 0, 1},  // no screen reported
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Expected, ClampWindowSize(c.Stored, c.Available)) << c.Stored << " on " << c.Available;
}

TEST(DiskSpace, WarnsBelowFiftyUnitsOf3145782Bytes) {
  EXPECT_FALSE(IsDiskSpaceLow(155716209));  // 49.5 rounds to the even 50
  EXPECT_TRUE(IsDiskSpaceLow(155716208));
  EXPECT_TRUE(IsDiskSpaceLow(0));
  EXPECT_FALSE(IsDiskSpaceLow(uint64_t(1) << 40));
}

TEST(CategoryListHeight, RowsPerCategoryAndPanelLimit) {
  EXPECT_EQ(CategoryListHeight({{false, 5}}, 233, 1000), 50);  // 1.89 -> one row
  EXPECT_EQ(CategoryListHeight({{false, 6}}, 233, 1000), 75);  // 2.06 -> two rows
  EXPECT_EQ(CategoryListHeight({{true, 6}}, 233, 1000), 25);   // collapsed
  EXPECT_EQ(CategoryListHeight({{false, 0}}, 233, 1000), 50);  // an empty category keeps one row
  EXPECT_EQ(CategoryListHeight({{false, 5}, {false, 6}, {true, 9}}, 233, 1000), 150);
  EXPECT_EQ(CategoryListHeight({{false, 5}, {false, 6}, {true, 9}}, 233, 120), 118);  // cut to the panel
}

// The table's scales are those of the view, which keeps the scale as a float (10^0.8 is
// 6.3095734 as a double and 6.3095737 as a float).
TEST(ZoomScale, PowersOfTenByHundredths) {
  const struct {
    int Position;
    double Scale;
  } cases[] = {{-80, 0.158489}, {-10, 0.794328}, {0, 1}, {10, 1.258925}, {30, 1.995262}, {80, 6.309574}};
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<float>(ZoomScale(c.Position)), c.Scale, 5e-7) << "position " << c.Position;
  EXPECT_EQ(ZoomScale(0), 1.0);
  EXPECT_EQ(static_cast<float>(ZoomScale(30)), 1.9952623149688795f);
}

TEST(WheelZoomStep, TwelfthOfTheDeltaRoundedHalfToEven) {
  const struct {
    int Delta, Step;
  } cases[] = {{120, 10}, {-120, -10}, {6, 0}, {18, 2}, {30, 2}, {-18, -2}, {-30, -2}, {42, 4}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(WheelZoomStep(c.Delta), c.Step) << "delta " << c.Delta;
}

struct TRadiusCase {
  const char* Name;
  int SpotSize;
  float ViewScale;
  double SpotScale;
  int Radius;
};
void PrintTo(const TRadiusCase& c, std::ostream* os) { *os << c.Name; }

class OutlineRadiusTest : public ::testing::TestWithParam<TRadiusCase> {};

TEST_P(OutlineRadiusTest, HalfTheSpotInViewPixels) {
  const TRadiusCase& c = GetParam();
  EXPECT_EQ(OutlineRadius(c.SpotSize, c.ViewScale, c.SpotScale), c.Radius);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineRadiusTest,
                         ::testing::Values(TRadiusCase{"Size75AtScale1", 75, 1.0f, 1.0, 37},
                                           TRadiusCase{"Size75AtZoom30", 75, float(ZoomScale(30)), 1.0, 73},
                                           TRadiusCase{"Size5AtSmallestZoomCollapses", 5,
                                                       float(ZoomScale(-80)), 1.0, 0},
                                           TRadiusCase{"SmallPictureHalvesTheOutline", 80, 1.0f, 2.0, 20},
                                           TRadiusCase{"ReducedPictureIgnoresItsScale", 80, 1.0f, 0.5, 40},
                                           TRadiusCase{"SpotScaleOneIsNotDivided", 81, 1.0f, 1.0, 40},
                                           TRadiusCase{"SmallPictureTruncates", 75, 1.0f, 1.28, 28}),
                         CaseName);

TEST(SpotSize, SliderAndStoredSizeRoundHalfToEven) {
  const struct {
    int Slider;
    double SpotScale;
    int Stored;
  } toStored[] = {{80, 2.0, 160}, {5, 1.0, 5}, {50, 0.5, 25}, {25, 0.5, 12}, {27, 0.5, 14}, {75, 1.28, 96}};
  for (const auto& c : toStored)
    EXPECT_EQ(StoredSpotSize(c.Slider, c.SpotScale), c.Stored) << c.Slider << " at " << c.SpotScale;

  const struct {
    int Stored;
    double SpotScale;
    int Slider;
  } toSlider[] = {{200, 2.0, 100}, {4, 1.0, 4},   {400, 2.0, 200},
                  {25, 2.0, 12},   {27, 2.0, 14}, {96, 1.28, 75}};
  for (const auto& c : toSlider)
    EXPECT_EQ(SpotSliderValue(c.Stored, c.SpotScale), c.Slider) << c.Stored << " at " << c.SpotScale;
}

// The tool window opens to the right of the main window, else to its left, else in the screen's
// bottom left corner; always wholly on the screen.
TEST(PlaceBeside, RightThenLeftThenTheCorner) {
  const TScreenRect screen{0, 0, 1920, 1040};
  const struct {
    TScreenRect Main;
    std::pair<int, int> Expected;
  } cases[] = {
      {{100, 50, 1200, 800}, {1308, 50}},    // room on the right
      {{600, 50, 1200, 800}, {372, 50}},     // only on the left
      {{0, 0, 1920, 1040}, {8, 912}},        // maximised
      {{100, 990, 1200, 800}, {1308, 920}},  // a main window reaching below the screen
      {{100, -30, 1200, 800}, {1308, 0}},    // and above it
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceBeside(c.Main, 220, 120, screen), c.Expected) << c.Main.Left;
  // A second screen to the right of the first.
  EXPECT_EQ(PlaceBeside({2000, 100, 1000, 700}, 220, 120, {1920, 0, 1920, 1080}),
            (std::pair<int, int>{3008, 100}));
}

// The save dialog offers the opened name for a JPEG, a JPEG of that name otherwise.
TEST(ProposedSaveName, SameNameOrAJpegOfIt) {
  const struct {
    const char* Opened;
    const char* Name;
  } cases[] = {{"photo.jpg", "photo.jpg"},  {"photo.JPEG", "photo.JPEG"}, {"scan.tiff", "scan.jpg"},
               {"IMG_1.HEIC", "IMG_1.jpg"}, {"a.b.webp", "a.b.jpg"},      {"noextension", "noextension.jpg"},
               {".hidden", ".hidden.jpg"}};
  for (const auto& c : cases) EXPECT_EQ(ProposedSaveName(c.Opened), c.Name) << c.Opened;
}

// A frame larger than the screen area takes the area's extent along that axis; one that fits is
// left where the stored placement put it, partly off the screen included.
TEST(FitFrame, OnlyAnAxisLargerThanTheAreaChanges) {
  const TScreenRect area{0, 0, 960, 540};
  const struct {
    TScreenRect Frame, Expected;
  } cases[] = {
      {{0, 0, 962, 580}, {0, 0, 960, 540}},          // client sized for the area, frame added
      {{-300, 100, 800, 600}, {-300, 0, 800, 540}},  // only too high
      {{500, 300, 800, 400}, {500, 300, 800, 400}},  // fits, half off the screen: stays
  };
  for (const auto& c : cases) {
    const TScreenRect fitted = FitFrame(c.Frame, area);
    EXPECT_EQ((std::array<int, 4>{fitted.Left, fitted.Top, fitted.Width, fitted.Height}),
              (std::array<int, 4>{c.Expected.Left, c.Expected.Top, c.Expected.Width, c.Expected.Height}));
  }
  EXPECT_EQ(FitFrame({0, 0, 2000, 900}, {1920, 40, 1920, 1040}).Left, 1920);  // the second screen's area
}
