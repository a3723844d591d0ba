#include <gtest/gtest.h>

#include "rotation.h"

TEST(AngleSincos, QuarterTurnIsExact) {
  float s, c;
  angle_sincos(90.0f, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(c, 0.0f);
}
