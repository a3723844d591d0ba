// Axes longer than 2^24 samples, where positions and last indices are no
// longer exact as floats. Along such an axis, with no rotation, output i takes
// its source at fl(i) (i rounded to a float): the input there when fl(i) is an
// index of the axis, and 0 when fl(i) lies past the last index. Nothing is
// ever read outside the input; the sanitizer build checks that.
//
// With 2^24 + 3 samples the last index 2^24 + 2 is still a float, and no
// position gets past it. With 2^24 + 4 samples the last index 2^24 + 3 rounds
// up to 2^24 + 4, so the range test lets through the position 2^24 + 4, one
// past the end: only the kernels' own guard keeps that read out.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/avx2/avx2_forms.h"
#include "kernels/rotation.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::bits;

constexpr std::ptrdiff_t exact_last = (std::ptrdiff_t{1} << 24) + 3;
constexpr std::ptrdiff_t rounded_last = (std::ptrdiff_t{1} << 24) + 4;

std::vector<float> long_input(std::ptrdiff_t n) {
  std::vector<float> in(static_cast<std::size_t>(n));
  for (std::ptrdiff_t i = 0; i < n; ++i) in[i] = static_cast<float>(i % 1000 + 1);
  return in;
}

::testing::AssertionResult takes_rounded_positions(const std::vector<float> &in,
                                                   const std::vector<float> &out) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in.size());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const auto source = static_cast<std::ptrdiff_t>(static_cast<float>(i));
    const float expected = source <= n - 1 ? in[source] : 0.0f;
    if (bits(out[i]) != bits(expected)) {
      return ::testing::AssertionFailure()
             << "axis of " << n << ": sample " << i << " is " << support::describe(out[i])
             << ", expected " << support::describe(expected);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(LongAxis, LastIndexRoundsUpPastTheAxis) {
  const auto as_float = [](std::ptrdiff_t i) {
    return static_cast<std::ptrdiff_t>(static_cast<float>(i));
  };
  EXPECT_EQ(as_float(exact_last - 1), exact_last - 1);
  EXPECT_EQ(as_float(rounded_last - 1), rounded_last);
  // The 2-D case below: phi 0, cx 4. The running dx is exact all along the
  // axis, and at the last sample sx = fl(4 + (2^24 - 1)) = 2^24 + 4.
  float dx = -4.0f;
  for (std::ptrdiff_t x = 0; x < rounded_last - 1; ++x) dx = dx + 1.0f;
  EXPECT_EQ(static_cast<std::ptrdiff_t>(dx), rounded_last - 1 - 4);
  const float sx = 4.0f + dx;
  EXPECT_LE(sx, static_cast<float>(rounded_last - 1));       // passes the range test
  EXPECT_EQ(static_cast<std::ptrdiff_t>(sx), rounded_last);  // one past the last index
}

// The rows: each form, each axis and both lengths, every one its own test
// (ctest runs them side by side). The entry points are a form of their own
// only where they may take another path (the AVX2 forms, which hand such
// axes to the reference); elsewhere they are the reference turns.
struct Row {
  const char *form;
  bool entry;  // rot2d / rot3d of rotation.h, else the reference form
  std::ptrdiff_t n;
  int axis;  // 0 x, 1 y, 2 z
  friend void PrintTo(const Row &r, std::ostream *os) {
    *os << r.form << ", " << r.n << " samples along " << "xyz"[r.axis];
  }
};

std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  const Row &r = info.param;
  return std::string(r.form) + (r.n == exact_last ? "_exact_last_" : "_rounded_last_") +
         "xyz"[r.axis];
}

std::vector<Row> rows(int axes) {
  std::vector<Row> all;
  for (bool entry : {false, true}) {
#if ZELROT_HAVE_AVX2_FORM
    if (entry && !cpu_has_avx2()) continue;
#else
    if (entry) continue;
#endif
    for (std::ptrdiff_t n : {exact_last, rounded_last}) {
      for (int axis = 0; axis < axes; ++axis) {
        all.push_back({entry ? "entry" : "reference", entry, n, axis});
      }
    }
  }
  return all;
}

class LongAxis2d : public ::testing::TestWithParam<Row> {};
class LongAxis3d : public ::testing::TestWithParam<Row> {};

TEST_P(LongAxis2d, TakesRoundedPositions) {
  const Row &r = GetParam();
  const std::vector<float> in = long_input(r.n);
  std::vector<float> out(in.size(), support::untouched);
  const auto turn = r.entry ? rot2d : linux64::rot2d_reference;
  // The relative coordinate starts at -4, so the running sum stays exact.
  if (r.axis == 0) {
    turn(in.data(), out.data(), r.n, 1, 0.0f, 'l', 4, 0);
  } else {
    turn(in.data(), out.data(), 1, r.n, 0.0f, 'l', 0, 4);
  }
  EXPECT_TRUE(takes_rounded_positions(in, out));
}

TEST_P(LongAxis3d, TakesRoundedPositions) {
  const Row &r = GetParam();
  const std::vector<float> in = long_input(r.n);
  std::vector<float> out(in.size(), support::untouched);
  const auto turn = r.entry ? rot3d : linux64::rot3d_reference;
  // dx = fl(x) - 0 and sx = dx: at x = 2^24 + 3, both are 2^24 + 4.
  std::ptrdiff_t size[3] = {1, 1, 1};
  size[r.axis] = r.n;
  turn(in.data(), out.data(), size[0], size[1], size[2], 0, 0, 0, 'l', 0, 0, 0);
  EXPECT_TRUE(takes_rounded_positions(in, out));
}

INSTANTIATE_TEST_SUITE_P(Rows, LongAxis2d, ::testing::ValuesIn(rows(2)), row_name);
INSTANTIATE_TEST_SUITE_P(Rows, LongAxis3d, ::testing::ValuesIn(rows(3)), row_name);

}  // namespace
