#include <gtest/gtest.h>

#include <vector>

#include "rotation.h"

TEST(Rot2d, ZeroAngleCopies) {
  std::vector<float> in = {1, 2, 3, 4, 5, 6}, out(6, -1.0f);
  rot2d(in.data(), out.data(), 3, 2, 0.0f, 'l', 1.0f, 0.0f);
  EXPECT_EQ(in, out);
}
