#include <gtest/gtest.h>

#include <cmath>

#include "core/engine/Utils.h"

TEST(UtilsTest, MapValueCases) {
  struct Case {
    float value, minA, maxA, minB, maxB, expected;
  };
  const Case cases[] = {
      {5, 0, 10, 100, 200, 150},   // inside the range
      {0, 0, 10, 100, 200, 100},   // at minA
      {10, 0, 10, 100, 200, 200},  // at maxA
      {15, 0, 10, 100, 200, 250},  // beyond maxA: extrapolates
      {-5, 0, 10, 100, 200, 50},   // below minA: extrapolates
      {2, 2, 2, 7, 9, 7},          // value == minA wins over equal bounds
      {3, 10, 0, 0, 1, 0.7f},      // reversed source range
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Utils::mapValue(c.value, c.minA, c.maxA, c.minB, c.maxB), c.expected)
        << c.value << " in [" << c.minA << "," << c.maxA << "]";
  }
}

TEST(UtilsTest, MapValueBetweenEqualBoundsFollowsFloatDivision) {
  EXPECT_EQ(Utils::mapValue(3, 2, 2, 0, 1), INFINITY);
  EXPECT_EQ(Utils::mapValue(1, 2, 2, 0, 1), -INFINITY);
  EXPECT_TRUE(std::isnan(Utils::mapValue(3, 2, 2, 5, 5)));
}
