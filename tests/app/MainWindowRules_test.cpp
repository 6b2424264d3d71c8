#include "app/MainWindowRules.h"

#include <gtest/gtest.h>

struct TClampCase {
  const char* Name;
  int Stored, Size, Screen, Expected;
};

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
                         [](const auto& info) { return std::string(info.param.Name); });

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
