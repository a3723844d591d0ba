// rot2d and linux64::rot2d_reference against the oracle at named angles and
// against the worked examples of bilinear rotation (the properties every
// form has are in properties_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <sstream>
#include <vector>

#include "oracle.h"
#include "kernels/rotation.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::bits;
using support::inf;
using support::nan;
using support::same_samples;

using Rot2dFunction = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                               float, float);

struct Form2d {
  const char *name;
  Rot2dFunction run;
  friend void PrintTo(const Form2d &form, std::ostream *os) { *os << form.name; }
};

class Rot2d : public ::testing::TestWithParam<Form2d> {
 protected:
  // The kernel under test, on an output of exactly nx*ny samples that starts
  // out as support::untouched.
  std::vector<float> turn(const std::vector<float> &in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                          float phi, float cx, float cy) const {
    std::vector<float> out(in.size(), support::untouched);
    GetParam().run(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
    return out;
  }
};

std::vector<float> oracle_turn(const std::vector<float> &in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                               float phi, float cx, float cy) {
  std::vector<float> out(in.size(), support::untouched);
  oracle::rot2d(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
  return out;
}

std::string describe_case(std::ptrdiff_t nx, std::ptrdiff_t ny, float phi, float cx, float cy) {
  std::ostringstream text;
  text.precision(9);
  text << "nx " << nx << " ny " << ny << " phi " << phi << " centre (" << cx << ", " << cy << ")";
  return text.str();
}

TEST_P(Rot2d, MatchesOracleAtNamedAngles) {
  support::Random random(60);
  const std::ptrdiff_t nx = 7, ny = 6;
  const std::vector<float> in = support::random_samples(random, nx * ny);
  const float centres[][2] = {{3, 2}, {2.5f, 2.5f}, {2.3f, 3.1f}, {0, 0}, {6, 5}};
  for (float phi : {60.0f, 90.0f, 180.0f, -0.0f, 0x1.e00002p4f, 30.0f, -90.0f, 270.0f, 360.0f}) {
    for (const auto &c : centres) {
      EXPECT_TRUE(
          same_samples(oracle_turn(in, nx, ny, phi, c[0], c[1]), turn(in, nx, ny, phi, c[0], c[1])))
          << describe_case(nx, ny, phi, c[0], c[1]);
    }
  }
}

// The cosine of 90 degrees comes out near -4.4e-8, not 0: the quarter turn
// is not exact, and a border sample falls a rounding error outside.
TEST_P(Rot2d, QuarterTurnOfFourByFourIsNotExact) {
  const std::vector<float> in = support::ramp(16);  // in(x, y) = 1 + x + 4y
  const std::vector<float> out = turn(in, 4, 4, 90.0f, 1.5f, 1.5f);
  EXPECT_EQ(bits(out[3 + 4 * 0]), 0u);           // exact turn would bring in(0, 0)
  EXPECT_EQ(bits(out[3 + 4 * 1]), bits(in[1]));  // in(1, 0) exactly
  EXPECT_NE(bits(out[2 + 4 * 0]), bits(in[4]));  // in(0, 1), with a trace of a neighbour
  EXPECT_NEAR(out[2 + 4 * 0], in[4], 1e-5);
}

TEST_P(Rot2d, WholeTurnsLeaveBorderSamplesAtZero) {
  struct Case {
    float phi;
    int border_zeros;  // -1: some, but not a fixed count
  };
  const Case cases[] = {{360, 6}, {180, -1}, {270, -1}, {-90, -1}};
  const std::vector<float> in = support::ramp(16);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phi);
    const std::vector<float> out = turn(in, 4, 4, c.phi, 1.5f, 1.5f);
    int zeros = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const bool border = x == 0 || y == 0 || x == 3 || y == 3;
        const float v = out[x + 4 * y];
        if (border) {
          zeros += bits(v) == 0;
        } else {
          EXPECT_GT(v, 0.5f) << "interior sample (" << x << ", " << y << ")";
        }
      }
    }
    if (c.border_zeros < 0) {
      EXPECT_GT(zeros, 0);
    } else {
      EXPECT_EQ(zeros, c.border_zeros);
    }
  }
}

// phi 0 (or -0) with whole or half centres, inside or far outside: a copy,
// the last column and row included.
TEST_P(Rot2d, ZeroAngleCopies) {
  struct Case {
    std::ptrdiff_t nx, ny;
    float phi, cx, cy;
  };
  const Case cases[] = {
      {5, 3, 0, 2.5f, 1},
      {5, 3, 0, 2.5f, 0.5f},
      {4, 4, 0, 0, 0},
      {4, 4, -0.0f, 1.5f, 2},
      {1, 6, 0, -3, 7},
      {6, 1, 0, 1000, -250.5f},
      {3, 4, -0.0f, -1e4f, 10000.5f},
      {1, 1, 0, 0.5f, 0.5f},
      {7, 5, 0, -0.0f, -0.0f},
  };
  support::Random random(5);
  for (const Case &c : cases) {
    const std::vector<float> in = support::random_samples(random, c.nx * c.ny);
    EXPECT_TRUE(same_samples(in, turn(in, c.nx, c.ny, c.phi, c.cx, c.cy)))
        << describe_case(c.nx, c.ny, c.phi, c.cx, c.cy);
  }
}

TEST_P(Rot2d, OneByOneImage) {
  const std::vector<float> in = {7.25f};
  for (float phi : {0.0f, 30.0f, 90.0f, 180.0f, -90.0f, 123.4f, 1e30f}) {
    EXPECT_TRUE(same_samples(in, turn(in, 1, 1, phi, 0, 0))) << phi;
  }
  // The source position is (0, 1): outside.
  EXPECT_EQ(bits(turn(in, 1, 1, 90.0f, 0.5f, 0.5f)[0]), 0u);
}

TEST_P(Rot2d, FarCentreGivesPositiveZeros) {
  const std::vector<float> out = turn(support::ramp(12), 4, 3, 30.0f, 100, 100);
  EXPECT_TRUE(same_samples(std::vector<float>(12, 0.0f), out));
}

// A weight of 0 still multiplies: a non-finite sample reaches every output
// whose cell holds it.
TEST_P(Rot2d, NonFiniteSampleSpreadsToItsCell) {
  for (float v : {inf, -inf, nan}) {
    SCOPED_TRACE(v);
    std::vector<float> in = support::ramp(9);
    in[1 + 3 * 1] = v;
    std::vector<float> expected = in;
    for (int i : {0, 1, 3, 4}) expected[i] = nan;
    EXPECT_TRUE(same_samples(expected, turn(in, 3, 3, 0.0f, 0, 0)));
  }
}

TEST_P(Rot2d, NonFiniteAngleOrCentreGivesNaNEverywhere) {
  const float cases[][3] = {{nan, 1, 1}, {inf, 1, 1}, {-inf, 1, 1},
                            {0, nan, 1}, {0, 1, nan}, {30, nan, nan}};
  for (const auto &c : cases) {
    const std::vector<float> out = turn(support::ramp(12), 4, 3, c[0], c[1], c[2]);
    EXPECT_TRUE(same_samples(std::vector<float>(12, nan), out))
        << describe_case(4, 3, c[0], c[1], c[2]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Rot2d, ::testing::Values(Form2d{"reference", linux64::rot2d_reference},
                                    Form2d{"entry", rot2d}),
    [](const ::testing::TestParamInfo<Form2d> &info) { return std::string(info.param.name); });

}  // namespace
