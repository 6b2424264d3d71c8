/*
 * Runs a table of single animation steps through NextAnimationStep with the range 1 to 255 and
 * compares the position and direction sign that come back. The cases fix a step width of 10,
 * clamping at both ends, and a sign that turns in the same step that reaches an end, so 11 going
 * down gives 1 with sign 1.
 */
#include "document/OpacityAnimation.h"

#include <gtest/gtest.h>

#include "support/TableCases.h"

namespace {

struct TStepCase {
  const char* Name;
  int Position, Sign;
  int NextPosition, NextSign;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name where it
// would otherwise dump the struct's bytes.
void PrintTo(const TStepCase& c, std::ostream* os) { *os << c.Name; }

class AnimationStepTest : public ::testing::TestWithParam<TStepCase> {};

TEST_P(AnimationStepTest, MovesAndTurns) {
  const TStepCase& c = GetParam();
  const TAnimationStep step = NextAnimationStep(c.Position, c.Sign, 1, 255);
  EXPECT_EQ(c.NextPosition, step.Position);
  EXPECT_EQ(c.NextSign, step.DirectionSign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationStepTest,
    ::testing::Values(TStepCase{"DownFromTheTop", 255, -1, 245, -1}, TStepCase{"DownToFive", 15, -1, 5, -1},
                      TStepCase{"FiveClampsToOneAndTurns", 5, -1, 1, 1},
                      TStepCase{"ElevenReachesOneExactlyAndTurns", 11, -1, 1, 1},
                      TStepCase{"UpFromTheBottom", 1, 1, 11, 1},
                      TStepCase{"UpFromAUserPosition", 100, 1, 110, 1},
                      TStepCase{"TwoFiftyOneClampsAndTurns", 251, 1, 255, -1},
                      TStepCase{"TwoFortyFiveReachesTheTopExactlyAndTurns", 245, 1, 255, -1},
                      // A direction that points out of the range turns at once.
                      TStepCase{"UpAtTheTop", 255, 1, 255, -1}, TStepCase{"DownAtTheBottom", 1, -1, 1, 1}),
    CaseName);

}  // namespace
