/*
 * Compares IntersectRect and UnionRect with tabulated results, calling each with both argument
 * orders so that neither may depend on which rectangle comes first.
 */
#include "platform/core/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest calls this to print a rectangle when a comparison fails. It finds it through the
// namespace of the type, so the function stays outside the anonymous namespace below.
void PrintTo(const TRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

TEST(Geometry, IntersectionAndUnion) {
  const struct {
    const char* name;
    TRect a, b, intersection, united;
  } cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 2, 15, 8}, {5, 2, 10, 8}, {0, 0, 15, 10}},
      {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
      {"touching edges share nothing", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},
      {"apart", {0, 0, 2, 2}, {5, 5, 7, 7}, {}, {0, 0, 7, 7}},
      {"negative coordinates", {-8, -6, -2, 4}, {-4, -10, 3, 0}, {-4, -6, -2, 0}, {-8, -10, 3, 4}},
      {"empty adds nothing to a union", {3, 3, 3, 9}, {1, 1, 2, 2}, {}, {1, 1, 2, 2}},
      {"both empty", {5, 5, 5, 5}, {0, 0, 0, 4}, {}, {}},
  };
  // Zero width or height counts as empty: {3, 3, 3, 9} does not stretch a union, and two empty
  // rectangles unite to {}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IntersectRect(c.a, c.b), c.intersection);
    EXPECT_EQ(IntersectRect(c.b, c.a), c.intersection);
    EXPECT_EQ(UnionRect(c.a, c.b), c.united);
    EXPECT_EQ(UnionRect(c.b, c.a), c.united);
  }
}

}  // namespace
