// rot3d and linux64::rot3d_reference against the oracle at named angles and
// against the worked examples of trilinear rotation (the properties every
// form has are in properties_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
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

using Rot3dFunction = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t,
                               std::ptrdiff_t, float, float, float, char, float, float, float);

struct Form3d {
  const char *name;
  Rot3dFunction run;
  friend void PrintTo(const Form3d &form, std::ostream *os) { *os << form.name; }
};

struct Volume {
  std::ptrdiff_t nx, ny, nz;
  std::size_t size() const { return static_cast<std::size_t>(nx * ny * nz); }
  std::ptrdiff_t index(std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z) const {
    return x + nx * y + nx * ny * z;
  }
  bool contains(std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z) const {
    return x >= 0 && x < nx && y >= 0 && y < ny && z >= 0 && z < nz;
  }
};

struct Angles {
  float phi, psi, theta;
};

struct Centre {
  float x, y, z;
};

std::string describe_case(const Volume &v, const Angles &a, const Centre &c) {
  std::ostringstream text;
  text.precision(9);
  text << "size " << v.nx << "x" << v.ny << "x" << v.nz << " phi " << a.phi << " psi " << a.psi
       << " theta " << a.theta << " centre (" << c.x << ", " << c.y << ", " << c.z << ")";
  return text.str();
}

std::vector<float> oracle_turn(const std::vector<float> &in, const Volume &v, const Angles &a,
                               const Centre &c) {
  std::vector<float> out(in.size(), support::untouched);
  oracle::rot3d(in.data(), out.data(), v.nx, v.ny, v.nz, a.phi, a.psi, a.theta, 'l', c.x, c.y, c.z);
  return out;
}

class Rot3d : public ::testing::TestWithParam<Form3d> {
 protected:
  // The kernel under test, on an output of exactly the volume's size that
  // starts out as support::untouched.
  std::vector<float> turn(const std::vector<float> &in, const Volume &v, const Angles &a,
                          const Centre &c) const {
    std::vector<float> out(in.size(), support::untouched);
    GetParam().run(in.data(), out.data(), v.nx, v.ny, v.nz, a.phi, a.psi, a.theta, 'l', c.x, c.y,
                   c.z);
    return out;
  }
};

TEST_P(Rot3d, MatchesOracleAtNamedAngles) {
  support::Random random(33);
  const Volume v{6, 5, 4};
  const std::vector<float> in = support::random_samples(random, v.size());
  const Angles angles[] = {{60, 0, 0},     {90, 0, 0},      {0, 90, 0},     {0, 0, 90},
                           {30, 60, 0},    {180, 0, 45},    {-0.0f, 0, 0},  {0x1.e00002p4f, 0, 0},
                           {45, 135, 225}, {330, 300, 270}, {-90, 360, 30}, {12.5f, -7.25f, 100}};
  const Centre centres[] = {{2, 2, 1}, {2.5f, 2, 1.5f}, {2.3f, 1.9f, 0.7f}, {0x1.000002p0f, 0, 3}};
  for (const Angles &a : angles) {
    for (const Centre &c : centres) {
      EXPECT_TRUE(same_samples(oracle_turn(in, v, a, c), turn(in, v, a, c)))
          << describe_case(v, a, c);
    }
  }
}

// All angles 0 and a whole centre, inside or outside: an exact copy, the last
// column, row and slice included.
TEST_P(Rot3d, ZeroAnglesWithWholeCentreCopy) {
  const Volume volumes[] = {{4, 3, 5}, {1, 1, 1}, {1, 4, 1}, {5, 1, 3}, {3, 2, 1}};
  const Centre centres[] = {{1, 2, 0}, {-3, 5, 9}, {1000, -1000, 2}, {0, 0, 0}};
  support::Random random(7);
  for (const Volume &v : volumes) {
    for (const Centre &c : centres) {
      const std::vector<float> in = support::random_samples(random, v.size());
      EXPECT_TRUE(same_samples(in, turn(in, v, {0, 0, 0}, c))) << describe_case(v, {0, 0, 0}, c);
    }
  }
}

// The relative coordinates are whole: with cx = 2.5 the five samples of a row
// take the input at 0.5, 1.5, 2.5, 2.5 and 3.5.
TEST_P(Rot3d, HalfCentreKeepsItsFractionOnlyThroughTheCentre) {
  const Volume v{5, 2, 2};
  std::vector<float> in(v.size());
  for (std::ptrdiff_t z = 0; z < 2; ++z)
    for (std::ptrdiff_t y = 0; y < 2; ++y)
      for (std::ptrdiff_t x = 0; x < 5; ++x) in[v.index(x, y, z)] = x + 10.0f * y + 100.0f * z;
  std::vector<float> expected(v.size());
  const float row[] = {0.5f, 1.5f, 2.5f, 2.5f, 3.5f};
  for (std::ptrdiff_t z = 0; z < 2; ++z)
    for (std::ptrdiff_t y = 0; y < 2; ++y)
      for (std::ptrdiff_t x = 0; x < 5; ++x)
        expected[v.index(x, y, z)] = row[x] + 10.0f * y + 100.0f * z;
  EXPECT_TRUE(same_samples(expected, turn(in, v, {0, 0, 0}, {2.5f, 0, 1})));
}

// Table angles with a whole centre move samples without blending them.
TEST_P(Rot3d, QuarterTurnsAreExactPermutations) {
  struct Src {
    std::ptrdiff_t x, y, z;
  };
  using Rule = std::function<Src(std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t, const Centre &)>;
  const auto about_z_by_90 = [](std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z,
                                const Centre &c) {
    const auto cx = static_cast<std::ptrdiff_t>(c.x), cy = static_cast<std::ptrdiff_t>(c.y);
    return Src{cx + (y - cy), cy - (x - cx), z};
  };
  struct Case {
    Angles angles;
    Rule source;
  };
  const Case cases[] = {
      {{90, 0, 0}, about_z_by_90},
      {{0, 90, 0}, about_z_by_90},
      {{0, 0, 90},
       [](std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z, const Centre &c) {
         const auto cy = static_cast<std::ptrdiff_t>(c.y), cz = static_cast<std::ptrdiff_t>(c.z);
         return Src{x, cy + (z - cz), cz - (y - cy)};
       }},
      {{90, 90, 0},
       [](std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z, const Centre &c) {
         const auto cx = static_cast<std::ptrdiff_t>(c.x), cy = static_cast<std::ptrdiff_t>(c.y);
         return Src{2 * cx - x, 2 * cy - y, z};
       }},
      {{270, 0, 0},
       [](std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z, const Centre &c) {
         const auto cx = static_cast<std::ptrdiff_t>(c.x), cy = static_cast<std::ptrdiff_t>(c.y);
         return Src{cx - (y - cy), cy + (x - cx), z};
       }},
  };
  const Volume v{5, 4, 3};
  const Centre centres[] = {{2, 1, 1}, {1, 2, 0}, {0, 0, 0}, {4, 3, 2}};
  support::Random random(90);
  const std::vector<float> in = support::random_samples(random, v.size());
  for (const Case &k : cases) {
    for (const Centre &c : centres) {
      std::vector<float> expected(v.size());
      for (std::ptrdiff_t z = 0; z < v.nz; ++z)
        for (std::ptrdiff_t y = 0; y < v.ny; ++y)
          for (std::ptrdiff_t x = 0; x < v.nx; ++x) {
            const Src s = k.source(x, y, z, c);
            expected[v.index(x, y, z)] = v.contains(s.x, s.y, s.z) ? in[v.index(s.x, s.y, s.z)] : 0;
          }
      EXPECT_TRUE(same_samples(expected, turn(in, v, k.angles, c)))
          << describe_case(v, k.angles, c);
    }
  }
}

// A weight of 0 still multiplies: a non-finite sample at (x, y, z) reaches
// every output (x - a, y - b, z - c), a, b, c in {0, 1}, that lies inside.
TEST_P(Rot3d, NonFiniteSampleSpreadsToItsCells) {
  const Volume v{4, 3, 3};
  const std::ptrdiff_t positions[][3] = {{1, 1, 1}, {0, 0, 0}, {3, 2, 2}, {3, 0, 1}, {2, 2, 0}};
  for (float value : {inf, -inf, nan}) {
    for (const auto &p : positions) {
      SCOPED_TRACE(::testing::Message()
                   << value << " at (" << p[0] << ", " << p[1] << ", " << p[2] << ")");
      std::vector<float> in = support::ramp(v.size());
      in[v.index(p[0], p[1], p[2])] = value;
      std::vector<float> expected = in;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
          for (int c = 0; c < 2; ++c)
            if (v.contains(p[0] - a, p[1] - b, p[2] - c))
              expected[v.index(p[0] - a, p[1] - b, p[2] - c)] = nan;
      EXPECT_TRUE(same_samples(expected, turn(in, v, {0, 0, 0}, {1, 1, 1})));
    }
  }
}

TEST_P(Rot3d, NonFiniteThetaGivesNaNEverywhere) {
  const Volume v{4, 3, 2};
  for (float theta : {nan, inf, -inf}) {
    for (const Angles &a : {Angles{0, 0, theta}, Angles{30, 17.5f, theta}}) {
      EXPECT_TRUE(same_samples(std::vector<float>(v.size(), nan),
                               turn(support::ramp(v.size()), v, a, {1, 1, 0})))
          << describe_case(v, a, {1, 1, 0});
    }
  }
}

// With phi NaN, psi 0 and theta 90, sz = cz - dy stays finite: the output is
// NaN where sz is in range and 0 elsewhere.
TEST_P(Rot3d, NaNPhiGivesNaNOnlyWhereSzIsInRange) {
  const Volume v{3, 6, 3};
  const Centre c{1, 2, 1};  // sz = 3 - y: in range for y = 1, 2, 3
  std::vector<float> expected(v.size());
  for (std::ptrdiff_t z = 0; z < v.nz; ++z)
    for (std::ptrdiff_t y = 0; y < v.ny; ++y)
      for (std::ptrdiff_t x = 0; x < v.nx; ++x)
        expected[v.index(x, y, z)] = (y >= 1 && y <= 3) ? nan : 0.0f;
  EXPECT_TRUE(same_samples(expected, turn(support::ramp(v.size()), v, {nan, 0, 90}, c)));
}

// A relative coordinate with no integer value stands in as 0 when it is not
// finite: with theta 90 and cz NaN, sy = cy + dz = cy, here the last row,
// stays in range and every sample is NaN through sz. An infinite centre
// coordinate puts every source position outside.
TEST_P(Rot3d, NonFiniteCentre) {
  const Volume v{3, 4, 2};
  const std::vector<float> in = support::ramp(v.size());
  EXPECT_TRUE(
      same_samples(std::vector<float>(v.size(), nan), turn(in, v, {0, 0, 90}, {1, 3, nan})));
  EXPECT_TRUE(
      same_samples(std::vector<float>(v.size(), 0.0f), turn(in, v, {0, 0, 0}, {inf, 1, 1})));
  EXPECT_TRUE(
      same_samples(std::vector<float>(v.size(), 0.0f), turn(in, v, {0, 0, 0}, {1, 1, -inf})));
}

// x - cx is rounded to single precision before it is truncated: with
// cx = 1 + 2^-23, 6 - cx rounds up to 5, so output 6 takes input 6 (a
// truncation of the exact difference would give 4 and input 5).
TEST_P(Rot3d, RelativeCoordinateIsRoundedBeforeTruncation) {
  const Volume v{8, 1, 1};
  const std::vector<float> in = support::ramp(v.size());
  const Centre c{0x1.000002p0f, 0, 0};
  const std::vector<float> out = turn(in, v, {0, 0, 0}, c);
  EXPECT_EQ(bits(out[6]), bits(in[6]));
  EXPECT_TRUE(same_samples(oracle_turn(in, v, {0, 0, 0}, c), out));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Rot3d, ::testing::Values(Form3d{"reference", linux64::rot3d_reference},
                                    Form3d{"entry", rot3d}),
    [](const ::testing::TestParamInfo<Form3d> &info) { return std::string(info.param.name); });

}  // namespace
