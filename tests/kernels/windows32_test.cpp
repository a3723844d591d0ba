// The 32-bit Windows form (windows32::): its sines and cosines against its
// oracle, bit for bit, at both register-precision settings a host may run it
// at (the x87 control word is set around each call), and its worked points.
// Its turns on random cases, in guarded memory and at the early returns are
// rows of the kernel properties (properties_test.cpp, rows_windows32.cpp).
// The same file runs in the 64-bit test binary and, built by MinGW-w64, under
// Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_windows32.h"
#include "platforms/platform_forms.h"
#include "support.h"
#include "x87_control.h"
#include "x87_wanted.h"

namespace {

using oracle_windows32::Precision;
using support::bits;
using support::inf;
using support::nan;
using support::same_samples;

struct Setting {
  const char *name;
  Precision precision;
  std::uint16_t control_word;
  friend void PrintTo(const Setting &s, std::ostream *os) { *os << s.name; }
};

const Setting settings[] = {{"Bits53", Precision::bits53, x87::control_53_bits},
                            {"Bits64", Precision::bits64, x87::control_64_bits}};

class Windows32 : public ::testing::TestWithParam<Setting> {
 protected:
  Precision precision() const { return GetParam().precision; }

  // Runs a windows32 call with the x87 unit at this setting, and checks that
  // the call left the control word as it found it.
  template <typename Call>
  void at_setting(Call call) const {
    const x87::Setting setting(GetParam().control_word);
    call();
    EXPECT_EQ(x87::control_word(), GetParam().control_word);
  }

  std::vector<float> turn2d(const std::vector<float> &in, std::int32_t nx, std::int32_t ny,
                            float phi, float cx, float cy) const {
    std::vector<float> out(in.size(), support::untouched);
    at_setting([&] { windows32::rot2d(in.data(), out.data(), nx, ny, phi, 'l', cx, cy); });
    return out;
  }
  std::vector<float> oracle2d(const std::vector<float> &in, std::int32_t nx, std::int32_t ny,
                              float phi, float cx, float cy) const {
    std::vector<float> out(in.size(), support::untouched);
    oracle_windows32::rot2d(precision(), in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
    return out;
  }
  std::vector<float> turn3d(const std::vector<float> &in, std::int32_t nx, std::int32_t ny,
                            std::int32_t nz, const float (&angles)[3],
                            const float (&centre)[3]) const {
    std::vector<float> out(in.size(), support::untouched);
    at_setting([&] {
      windows32::rot3d(in.data(), out.data(), nx, ny, nz, angles[0], angles[1], angles[2], 'l',
                       centre[0], centre[1], centre[2]);
    });
    return out;
  }
  std::vector<float> oracle3d(const std::vector<float> &in, std::int32_t nx, std::int32_t ny,
                              std::int32_t nz, const float (&angles)[3],
                              const float (&centre)[3]) const {
    std::vector<float> out(in.size(), support::untouched);
    oracle_windows32::rot3d(precision(), in.data(), out.data(), nx, ny, nz, angles[0], angles[1],
                            angles[2], 'l', centre[0], centre[1], centre[2]);
    return out;
  }
  void sincos(float angle, float *s, float *c, bool table) const {
    at_setting([&] {
      if (table)
        windows32::angle_sincos(angle, s, c);
      else
        windows32::trig_sincos(angle, s, c);
    });
  }
};

std::string describe(std::int32_t nx, std::int32_t ny, std::int32_t nz, const float *angles,
                     int n_angles, const float *centre) {
  std::ostringstream text;
  text.precision(9);
  text << "sizes " << nx << " " << ny << " " << nz << " angles";
  for (int i = 0; i < n_angles; ++i) text << " " << angles[i];
  text << " centre";
  for (int i = 0; i < (n_angles == 1 ? 2 : 3); ++i) text << " " << centre[i];
  return text.str();
}

TEST_P(Windows32, SinesAndCosinesMatchOracle) {
  const float angles[] = {0,      -0.0f,   1,      30,     37,          45,    60,
                          75,     90,      -90,    180,    270,         360,   450,
                          -1234.5f, 0.001f, 1e-30f, 12345.678f, 0x1.e00002p4f, 1e20f, 5.3e20f,
                          1e30f,  -1e30f,  3e38f,  nan,    inf,         -inf};
  for (float angle : angles) {
    SCOPED_TRACE(angle);
    for (bool table : {false, true}) {
      float s, c, os, oc;
      sincos(angle, &s, &c, table);
      if (table)
        oracle_windows32::angle_sincos(precision(), angle, &os, &oc);
      else
        oracle_windows32::trig_sincos(precision(), angle, &os, &oc);
      EXPECT_TRUE(support::same_sample(os, s)) << support::describe(s);
      EXPECT_TRUE(support::same_sample(oc, c)) << support::describe(c);
    }
  }
}

// The unrounded radian value lies closer to the exact one than the single-
// precision value of the other builds: the cosine of 90 degrees is of the
// order of 1e-17 (not -4.37e-8) and that of 60 degrees exactly 0.5.
TEST_P(Windows32, WorkedPointsOfTheTrigonometricPath) {
  float s, c;
  sincos(90, &s, &c, false);
  EXPECT_EQ(s, 1.0f);
  EXPECT_GT(c, 0.0f);
  EXPECT_LT(c, 1e-16f);
  sincos(60, &s, &c, false);
  EXPECT_EQ(bits(c), bits(0.5f));
  EXPECT_EQ(bits(s), 0x3F5DB3D7u);
  // The table still gives its exact pairs.
  sincos(90, &s, &c, true);
  EXPECT_EQ(bits(s), bits(1.0f));
  EXPECT_EQ(bits(c), 0u);
  sincos(-0.0f, &s, &c, true);
  EXPECT_EQ(bits(s), 0u);
  EXPECT_EQ(bits(c), bits(1.0f));
}

// fsin and fcos leave an operand of 2^63 or more unchanged; the form reduces
// it by 2*pi first, so every finite angle has a sine and a cosine in [-1, 1]
// and the turn never scales the samples up.
TEST_P(Windows32, HugeAnglesAreReducedBeforeTheInstructions) {
  for (float angle : {1e30f, -1e30f, 3e38f, 5.3e20f}) {
    SCOPED_TRACE(angle);
    for (bool table : {false, true}) {
      float s = 9, c = 9;
      sincos(angle, &s, &c, table);
      EXPECT_TRUE(s >= -1.0f && s <= 1.0f) << s;
      EXPECT_TRUE(c >= -1.0f && c <= 1.0f) << c;
    }
  }
  ASSERT_GE(std::fabs(static_cast<long double>(1e30f) * 0.017453292519943295), 0x1p63L);

  support::Random random(0x1e30);
  const std::int32_t nx = 9, ny = 8, nz = 7;
  const std::vector<float> in = support::random_samples(random, nx * ny * nz);  // in [-8, 8)
  const float angles[3] = {1e30f, -1e30f, 1e30f};
  const float centre[3] = {4, 3.5f, 3};
  const std::vector<float> out2d = turn2d(in, nx, ny * nz, 1e30f, centre[0], centre[1] * nz);
  const std::vector<float> out3d = turn3d(in, nx, ny, nz, angles, centre);
  EXPECT_TRUE(same_samples(oracle2d(in, nx, ny * nz, 1e30f, centre[0], centre[1] * nz), out2d));
  EXPECT_TRUE(same_samples(oracle3d(in, nx, ny, nz, angles, centre), out3d));
  int nonzero = 0;
  for (const std::vector<float> *out : {&out2d, &out3d}) {
    for (float v : *out) {
      EXPECT_TRUE(v >= -8.0f && v <= 8.0f) << v;
      nonzero += v != 0.0f;
    }
  }
  EXPECT_GT(nonzero, 0);
}

// A NaN source coordinate fails the test against 0, so that NaN angles and
// centres give +0.0 everywhere, where the other builds give NaN.
TEST_P(Windows32, NonFiniteAnglesAndCentresGivePositiveZeros) {
  const float cases2d[][3] = {{nan, 1, 1}, {inf, 1, 1}, {-inf, 1, 1},
                              {0, nan, 1}, {0, 1, nan}, {30, nan, nan}};
  for (const auto &c : cases2d) {
    SCOPED_TRACE(describe(4, 3, 1, &c[0], 1, &c[1]));
    EXPECT_TRUE(same_samples(std::vector<float>(12, 0.0f),
                             turn2d(support::ramp(12), 4, 3, c[0], c[1], c[2])));
  }
  struct Case3d {
    float angles[3], centre[3];
  };
  const Case3d cases3d[] = {{{0, 0, nan}, {1, 1, 1}},
                            {{30, 45, inf}, {1, 1, 1}},
                            {{nan, 0, 0}, {1, 1, 1}},
                            {{0, 0, 0}, {nan, 1, 1}},
                            {{0, 0, 0}, {1, 1, nan}}};
  for (const Case3d &c : cases3d) {
    SCOPED_TRACE(describe(4, 3, 2, c.angles, 3, c.centre));
    EXPECT_TRUE(same_samples(std::vector<float>(24, 0.0f),
                             turn3d(support::ramp(24), 4, 3, 2, c.angles, c.centre)));
  }
}

// Exact cases give the same samples as the reference form: zero angles with
// whole or half centres, and table quarter turns with whole centres, also
// with non-finite samples.
TEST_P(Windows32, ExactCasesEqualTheReferenceForm) {
  support::Random random(0xe1ac7);
  const float centres2d[][2] = {{2, 1}, {2.5f, 1.5f}, {0, 0}, {-3, 7}, {1000, -250.5f}};
  for (const auto &c : centres2d) {
    const std::vector<float> in = support::random_samples(random, 5 * 4, 0.1);
    std::vector<float> expected(in.size());
    linux64::rot2d_reference(in.data(), expected.data(), 5, 4, 0, 'l', c[0], c[1]);
    EXPECT_TRUE(same_samples(expected, turn2d(in, 5, 4, 0, c[0], c[1])))
        << describe(5, 4, 1, c, 1, c);
  }
  struct Case3d {
    float angles[3], centre[3];
  };
  const Case3d cases3d[] = {{{0, 0, 0}, {2, 1, 1}},         {{-0.0f, 0, 0}, {-1, 9, 0}},
                            {{90, 0, 0}, {2, 2, 1}},        {{0, 90, 0}, {3, 1, 2}},
                            {{0, 0, 90}, {2, 2, 1}},        {{180, 270, 90}, {2, 1, 1}},
                            {{270, 180, 180}, {3, 3, 2}}};
  for (const Case3d &c : cases3d) {
    SCOPED_TRACE(describe(5, 4, 3, c.angles, 3, c.centre));
    const std::vector<float> in = support::random_samples(random, 5 * 4 * 3, 0.1);
    std::vector<float> expected(in.size());
    linux64::rot3d_reference(in.data(), expected.data(), 5, 4, 3, c.angles[0], c.angles[1],
                             c.angles[2], 'l', c.centre[0], c.centre[1], c.centre[2]);
    EXPECT_TRUE(same_samples(expected, turn3d(in, 5, 4, 3, c.angles, c.centre)));
  }
}

// x - cx just below a whole number is truncated at register precision: with
// cx = 1 + 2^-23 and x = 6, dx is 4 (the 64-bit form lifts it to 5 first).
// All angles 0, so output sample 6 of a row takes input sample 5.
TEST_P(Windows32, RelativeCoordinateTruncatedAtRegisterPrecision) {
  const std::vector<float> in = support::ramp(8);
  const float angles[3] = {0, 0, 0};
  const float centre[3] = {0x1.000002p0f, 0, 0};
  const std::vector<float> out = turn3d(in, 8, 1, 1, angles, centre);
  EXPECT_EQ(bits(out[6]), bits(in[5]));
  std::vector<float> reference(8);
  linux64::rot3d_reference(in.data(), reference.data(), 8, 1, 1, 0, 0, 0, 'l', centre[0], 0, 0);
  EXPECT_EQ(bits(reference[6]), bits(in[6]));
}

// dx, dy and dz are rounded to single: where x - c is a whole number past 2^24
// that no float holds, the output sample moves to the one the rounded
// coordinate gives, as on every platform.
TEST_P(Windows32, WholeRelativeCoordinatesAreRoundedToSingle) {
  const float angles[3] = {0, 0, 0};
  for (const x87_wanted::Volume &v : x87_wanted::far_centre_volumes()) {
    SCOPED_TRACE(v.name);
    EXPECT_TRUE(same_samples(v.output, turn3d(v.input, v.nx, v.ny, v.nz, angles, v.centre)));
    EXPECT_TRUE(same_samples(v.output, oracle3d(v.input, v.nx, v.ny, v.nz, angles, v.centre)));
  }
}

// Past 2^63 radians the operand is reduced by the same 2*pi at both settings,
// twice the unit's 64-bit pi; the results still differ by the setting, through
// the radian value itself.
TEST_P(Windows32, HugeRadianValueReducedByTwiceTheUnitsPi) {
  const std::vector<float> &in = x87_wanted::huge_angle_input();
  const float *c = x87_wanted::huge_angle_centre;
  const std::vector<float> wanted =
      x87_wanted::huge_angle_output(precision() == Precision::bits53);
  EXPECT_TRUE(same_samples(wanted, turn2d(in, 2, 2, x87_wanted::huge_angle, c[0], c[1])));
  EXPECT_TRUE(same_samples(wanted, oracle2d(in, 2, 2, x87_wanted::huge_angle, c[0], c[1])));
}

INSTANTIATE_TEST_SUITE_P(Settings, Windows32, ::testing::ValuesIn(settings),
                         [](const auto &info) { return std::string(info.param.name); });

// The setting is the host's, and it shows wherever a value lies within a
// rounding error of a boundary. Near a quarter turn the cosine of -90 degrees
// is about 6e-17 at 53 bits: added to the half-sample centre it vanishes, and
// the 4 x 4 image is turned exactly. At 64 bits it survives, and four border
// samples land just outside. Far out, the last bits of the radian value
// differ, and so does its sine.
TEST(Windows32Settings, RegisterPrecisionDecidesCloseCases) {
  const std::vector<float> in = support::ramp(16);  // in(x, y) = 1 + x + 4y
  std::vector<float> out53(16), out64(16);
  float sine53, cosine53, sine64, cosine64;
  {
    const x87::Setting setting(x87::control_53_bits);
    windows32::rot2d(in.data(), out53.data(), 4, 4, -90, 'l', 1.5f, 1.5f);
    windows32::trig_sincos(1e20f, &sine53, &cosine53);
  }
  {
    const x87::Setting setting(x87::control_64_bits);
    windows32::rot2d(in.data(), out64.data(), 4, 4, -90, 'l', 1.5f, 1.5f);
    windows32::trig_sincos(1e20f, &sine64, &cosine64);
  }
  std::vector<float> turned(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) turned[x + 4 * y] = in[(3 - y) + 4 * x];
  EXPECT_TRUE(same_samples(turned, out53));
  std::vector<float> with_zeros = turned;
  for (int i : {0, 4, 12, 13}) with_zeros[i] = 0.0f;
  EXPECT_TRUE(same_samples(with_zeros, out64));
  EXPECT_NE(bits(sine53), bits(sine64));
  EXPECT_NE(bits(cosine53), bits(cosine64));
}

}  // namespace
