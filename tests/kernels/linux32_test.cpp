// The 32-bit Linux form (linux32::): its sines and cosines against its own
// oracle, bit for bit, and the worked points where its x87 arithmetic parts
// from the reference form, or must not. Its turns on random cases, in
// guarded memory, at the early returns and at the edges are rows of the
// kernel properties (properties_test.cpp, rows_linux32.cpp). The same file
// runs in the 64-bit test binary, where linux32:: is an emulation, and in the
// i386 tree, where it is what zelrot.mexglx runs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_linux32.h"
#include "platforms/platform_forms.h"
#include "kernels/x87/x87_arithmetic.h"
#include "support.h"
#include "x87_wanted.h"

namespace {

using std::int32_t;
using support::bits;
using support::inf;
using support::nan;
using support::same_samples;

// The reference form is the single-precision arithmetic only where float
// expressions are evaluated in single precision (SSE). In the i386 tree it is
// compiled for the x87 unit, and only its exact cases still hold.
constexpr bool reference_is_single_precision = FLT_EVAL_METHOD == 0;

struct Size3 {
  int32_t nx, ny, nz;
  std::size_t size() const { return static_cast<std::size_t>(nx) * ny * nz; }
};

struct Turn3 {
  float phi, psi, theta, cx, cy, cz;
};

std::string describe(int32_t nx, int32_t ny, float phi, float cx, float cy) {
  std::ostringstream text;
  text.precision(9);
  text << "nx " << nx << " ny " << ny << " phi " << phi << " centre (" << cx << ", " << cy << ")";
  return text.str();
}

std::string describe(const Size3 &v, const Turn3 &t) {
  std::ostringstream text;
  text.precision(9);
  text << "size " << v.nx << "x" << v.ny << "x" << v.nz << " angles (" << t.phi << ", " << t.psi
       << ", " << t.theta << ") centre (" << t.cx << ", " << t.cy << ", " << t.cz << ")";
  return text.str();
}

std::vector<float> turn2(const std::vector<float> &in, int32_t nx, int32_t ny, float phi, float cx,
                         float cy) {
  std::vector<float> out(in.size(), support::untouched);
  linux32::rot2d(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
  return out;
}

std::vector<float> oracle2(const std::vector<float> &in, int32_t nx, int32_t ny, float phi,
                           float cx, float cy) {
  std::vector<float> out(in.size(), support::untouched);
  oracle_linux32::rot2d(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
  return out;
}

std::vector<float> reference2(const std::vector<float> &in, int32_t nx, int32_t ny, float phi,
                              float cx, float cy) {
  std::vector<float> out(in.size(), support::untouched);
  linux64::rot2d_reference(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
  return out;
}

std::vector<float> turn3(const std::vector<float> &in, const Size3 &v, const Turn3 &t) {
  std::vector<float> out(in.size(), support::untouched);
  linux32::rot3d(in.data(), out.data(), v.nx, v.ny, v.nz, t.phi, t.psi, t.theta, 'l', t.cx, t.cy,
                 t.cz);
  return out;
}

std::vector<float> oracle3(const std::vector<float> &in, const Size3 &v, const Turn3 &t) {
  std::vector<float> out(in.size(), support::untouched);
  oracle_linux32::rot3d(in.data(), out.data(), v.nx, v.ny, v.nz, t.phi, t.psi, t.theta, 'l', t.cx,
                        t.cy, t.cz);
  return out;
}

std::vector<float> reference3(const std::vector<float> &in, const Size3 &v, const Turn3 &t) {
  std::vector<float> out(in.size(), support::untouched);
  linux64::rot3d_reference(in.data(), out.data(), v.nx, v.ny, v.nz, t.phi, t.psi, t.theta, 'l',
                           t.cx, t.cy, t.cz);
  return out;
}

// ---------------------------------------------------------------------------
// Against the oracle.

TEST(Linux32Angles, MatchOracle) {
  support::Random random(0x32a);
  std::vector<float> angles = {0,    -0.0f, 30,   45,   60,    90,   180,  270,  330,   360,
                               -90,  450,   37,   75,   1e30f, -1e30f, 1e-30f, 0x1.e00002p4f,
                               nan,  inf,   -inf, 12.5f};
  for (int i = 0; i < 2000; ++i) angles.push_back(static_cast<float>(random.uniform(-1e4, 1e4)));
  for (float angle : angles) {
    SCOPED_TRACE(angle);
    float s, c, os, oc;
    linux32::trig_sincos(angle, &s, &c);
    oracle_linux32::trig_sincos(angle, &os, &oc);
    ASSERT_TRUE(support::same_sample(os, s) && support::same_sample(oc, c));
    linux32::angle_sincos(angle, &s, &c);
    oracle_linux32::angle_sincos(angle, &os, &oc);
    ASSERT_TRUE(support::same_sample(os, s) && support::same_sample(oc, c));
  }
}

// The table this form fills at run time from sqrt holds the written values,
// bit for bit: sqrt(3)/2 and sqrt(2)/2 as the floats 0x3f5db3d7 and
// 0x3f3504f3.
TEST(Linux32Angles, TableFilledAtRunTimeIsTheWrittenTable) {
  const float angles[] = {0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330};
  for (float angle : angles) {
    SCOPED_TRACE(angle);
    float s = 7, c = 7, os = 8, oc = 8;
    linux32::angle_sincos(angle, &s, &c);
    oracle_linux32::angle_sincos(angle, &os, &oc);
    EXPECT_EQ(bits(s), bits(os));
    EXPECT_EQ(bits(c), bits(oc));
  }
  float s, c;
  linux32::angle_sincos(30, &s, &c);
  EXPECT_EQ(bits(c), 0x3f5db3d7u);
  linux32::angle_sincos(45, &s, &c);
  EXPECT_EQ(bits(s), 0x3f3504f3u);
}

// 90 degrees: the trigonometric path gives the cosine of pi/2 rounded to
// single, about -4.37e-8, the same bits as the reference form; the table
// gives exactly (1, +0).
TEST(Linux32Angles, NinetyDegrees) {
  float s, c, rs, rc;
  linux32::trig_sincos(90.0f, &s, &c);
  linux64::trig_sincos(90.0f, &rs, &rc);
  EXPECT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(c, -4.37113883e-8f);
  EXPECT_EQ(bits(s), bits(rs));
  EXPECT_EQ(bits(c), bits(rc));
  float os, oc;
  oracle_linux32::trig_sincos(90.0f, &os, &oc);
  EXPECT_EQ(bits(c), bits(oc));
  linux32::angle_sincos(90.0f, &s, &c);
  EXPECT_EQ(bits(s), bits(1.0f));
  EXPECT_EQ(bits(c), 0u);
}

// ---------------------------------------------------------------------------
// Where the x87 arithmetic parts from the reference form.

// x - cx is truncated unrounded: with cx = 1 + 2^-23, 6 - cx lies just below
// 5 and gives dx = 4 (the reference form rounds it up to 5 first). Output 6
// then takes its source at 5 + 2^-23: input 5 with a trace of input 6 that
// the stored float cannot hold, where the reference form takes input 6.
TEST(Linux32Rot3d, RelativeCoordinateIsTruncatedUnrounded) {
  const Size3 v{8, 1, 1};
  const std::vector<float> in = support::ramp(v.size());  // in[x] = x + 1
  const Turn3 t{0, 0, 0, 0x1.000002p0f, 0, 0};
  const std::vector<float> out = turn3(in, v, t);
  EXPECT_EQ(bits(out[6]), bits(in[5]));
  if (reference_is_single_precision) {
    EXPECT_EQ(bits(reference3(in, v, t)[6]), bits(in[6]));
  }
  EXPECT_TRUE(same_samples(oracle3(in, v, t), out));
}

// The whole relative coordinate that both 32-bit forms share: truncated
// unrounded, a whole number without sign, and the stand-ins for differences
// that have no 32-bit value.
TEST(X87, WholeDifference) {
  struct Case {
    std::int32_t x;
    float c, dx;
  };
  const Case cases[] = {
      {6, 0x1.000002p0f, 4},  // 6 - (1 + 2^-23) lies just below 5
      {6, 1, 5},
      {0, 0.5f, 0.0f},  // -0.5 truncates to +0, not -0
      {0, -0.0f, 0.0f},
      {3, 3.75f, 0.0f},
      {0, 2.5f, -2},
      {16777217, 0, 16777216},  // 2^24 + 1 as a float
      {0, -3e9f, 3e9f},         // no 32-bit value: its truncation
      {2147483647, -1.5f, 2147483648.0f},
      {0, 1e30f, -1e30f},
      {0, nan, 0.0f},
      {5, inf, 0.0f},
      {5, -inf, 0.0f},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(bits(x87::whole_difference(c.x, c.c)), bits(c.dx)) << c.x << " - " << c.c;
  }
}

// The whole number that truncation gives is rounded to single: past 2^24 the
// output sample moves to the one the rounded coordinate gives.
TEST(Linux32Rot3d, WholeRelativeCoordinatesAreRoundedToSingle) {
  for (const x87_wanted::Volume &v : x87_wanted::far_centre_volumes()) {
    SCOPED_TRACE(v.name);
    const Size3 size{v.nx, v.ny, v.nz};
    const Turn3 t{0, 0, 0, v.centre[0], v.centre[1], v.centre[2]};
    EXPECT_TRUE(same_samples(v.output, turn3(v.input, size, t)));
    EXPECT_TRUE(same_samples(v.output, oracle3(v.input, size, t)));
  }
}

// A 2-D source coordinate just below a whole number, whose fraction rounds
// to exactly 1: phi = 6e-8 degrees has a cosine of exactly 1 and a sine near
// 1e-9, so output (3, 1) with centre (0, 2) has its source at
// (3 - sin, 1 - 3 sin). This form reads the cell at (2, 0) with weights of 1,
// and the infinite sample at x = 2 makes the result NaN; the reference form
// rounds the position to (3, 1), exactly on the last column and row, and
// copies the 4 there.
TEST(Linux32Rot2d, FractionThatRoundsToOne) {
  const float phi = 6e-8f;
  float s, c;
  linux32::trig_sincos(phi, &s, &c);
  ASSERT_EQ(c, 1.0f);
  ASSERT_GT(s, 5e-10f);
  ASSERT_LT(s, 2e-9f);
  const std::vector<float> in = {1, 2, inf, 4, 1, 2, inf, 4};
  const std::vector<float> out = turn2(in, 4, 2, phi, 0, 2);
  EXPECT_TRUE(std::isnan(out[3 + 4 * 1]));
  if (reference_is_single_precision) {
    EXPECT_EQ(reference2(in, 4, 2, phi, 0, 2)[3 + 4 * 1], 4.0f);
  }
  EXPECT_TRUE(same_samples(oracle2(in, 4, 2, phi, 0, 2), out));
  // With finite samples the weights of 1 give the same 4.
  const std::vector<float> finite = {1, 2, 3, 4, 1, 2, 3, 4};
  EXPECT_EQ(turn2(finite, 4, 2, phi, 0, 2)[3 + 4 * 1], 4.0f);
}

// Along an axis longer than 2^24 samples the 2-D positions are running sums
// at register precision, exact, tested against the exact last index: with no
// rotation every sample is copied, the last one included (the reference form
// takes rounded positions there). The 3-D relative coordinates are whole
// numbers held as floats, so output i takes its source at fl(i), i rounded
// to a float, and is 0 where fl(i) lies past the last index. Nothing past the
// end is read.
TEST(Linux32, LongAxis) {
  const int32_t n = (1 << 24) + 4;
  std::vector<float> in(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) in[i] = static_cast<float>(i % 1000 + 1);
  std::vector<float> out(in.size(), support::untouched);
  linux32::rot2d(in.data(), out.data(), n, 1, 0.0f, 'l', 4, 0);
  EXPECT_TRUE(same_samples(in, out)) << "rot2d";

  std::vector<float> rounded(in.size());
  for (int32_t i = 0; i < n; ++i) {
    volatile float position = i;  // rounded by the store, in the x87 unit too
    const auto source = static_cast<int32_t>(position);
    rounded[i] = source <= n - 1 ? in[source] : 0.0f;
  }
  ASSERT_EQ(bits(rounded[n - 1]), 0u);
  out.assign(in.size(), support::untouched);
  linux32::rot3d(in.data(), out.data(), 1, 1, n, 0, 0, 0, 'l', 0, 0, 0);
  EXPECT_TRUE(same_samples(rounded, out)) << "rot3d";
}

// ---------------------------------------------------------------------------
// Where it must not: the exact cases give the reference form's values.

TEST(Linux32, ExactCasesEqualTheReferenceForm) {
  support::Random random(0x32e);
  // 2-D: phi 0 or -0 with whole or half centres, inside or far outside.
  const float centres2[][2] = {{2, 1}, {2.5f, 0.5f}, {0, 0}, {-3, 7}, {1000, -250.5f}, {4, 2}};
  for (float phi : {0.0f, -0.0f}) {
    for (const auto &c : centres2) {
      const int32_t nx = 5, ny = 3;
      const std::vector<float> in = support::random_samples(random, nx * ny);
      const std::vector<float> out = turn2(in, nx, ny, phi, c[0], c[1]);
      EXPECT_TRUE(same_samples(reference2(in, nx, ny, phi, c[0], c[1]), out))
          << describe(nx, ny, phi, c[0], c[1]);
      EXPECT_TRUE(same_samples(in, out)) << describe(nx, ny, phi, c[0], c[1]);
    }
  }
  // 3-D: all angles 0 and table angles (quarter and half turns) with whole
  // centres.
  const float angles[][3] = {{0, 0, 0},   {90, 0, 0},   {0, 90, 0},    {0, 0, 90}, {90, 90, 0},
                             {270, 0, 0}, {180, 0, 90}, {90, 270, 180}, {-0.0f, 0, 0}};
  const float centres3[][3] = {{2, 1, 1}, {0, 0, 0}, {4, 3, 2}, {-3, 5, 9}, {1000, -1000, 2}};
  const Size3 v{5, 4, 3};
  for (const auto &a : angles) {
    for (const auto &c : centres3) {
      const Turn3 t{a[0], a[1], a[2], c[0], c[1], c[2]};
      const std::vector<float> in = support::random_samples(random, v.size(), 0.05);
      EXPECT_TRUE(same_samples(reference3(in, v, t), turn3(in, v, t))) << describe(v, t);
    }
  }
}

// NaN angle or centre: NaN at every sample, as in the reference form. In 3-D
// an infinite centre coordinate puts every position outside, and a NaN one
// stands in as 0 in the relative coordinate (theta 90: sy = cy + dz stays on
// the last row, so every sample is NaN through sz).
TEST(Linux32, NonFiniteAnglesAndCentres) {
  const std::vector<float> image = support::ramp(12);
  const float cases2[][3] = {{nan, 1, 1}, {inf, 1, 1}, {0, nan, 1}, {0, 1, nan}, {30, nan, nan}};
  for (const auto &c : cases2) {
    EXPECT_TRUE(same_samples(std::vector<float>(12, nan), turn2(image, 4, 3, c[0], c[1], c[2])))
        << describe(4, 3, c[0], c[1], c[2]);
  }
  const Size3 v{3, 4, 2};
  const std::vector<float> volume = support::ramp(v.size());
  const Turn3 all_nan[] = {{0, 0, 90, 1, 3, nan}, {0, 0, nan, 1, 1, 0}, {30, 17.5f, inf, 1, 1, 0}};
  for (const Turn3 &t : all_nan) {
    EXPECT_TRUE(same_samples(std::vector<float>(v.size(), nan), turn3(volume, v, t)))
        << describe(v, t);
  }
  for (const Turn3 &t : {Turn3{0, 0, 0, inf, 1, 1}, Turn3{0, 0, 0, 1, 1, -inf}}) {
    EXPECT_TRUE(same_samples(std::vector<float>(v.size(), 0.0f), turn3(volume, v, t)))
        << describe(v, t);
  }
}

}  // namespace
