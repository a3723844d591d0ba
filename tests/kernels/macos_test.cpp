// The 64-bit macOS form: its sines and cosines (the double-precision routine
// of the radian value, rounded to single) bit for bit against the oracle,
// and the kernels fed with them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "oracle.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::bits;
using support::same_sample;
using support::same_samples;

// Every tenth of a degree over two turns either way, then random bit
// patterns (huge, tiny, subnormal, infinite and NaN angles among them).
std::vector<float> scanned_angles() {
  std::vector<float> angles;
  for (int tenth = -7200; tenth <= 7200; ++tenth) angles.push_back(static_cast<float>(tenth) / 10);
  support::Random random(0x3ac05);
  for (int i = 0; i < 20000; ++i) {
    angles.push_back(support::from_bits(static_cast<std::uint32_t>(random.integer(0, 0xFFFFFFFF))));
  }
  return angles;
}

// Angles at which the single-precision routine of this machine's C library
// and the double one rounded to single give different sines or cosines.
std::vector<float> angles_where_forms_differ() {
  std::vector<float> found;
  for (float angle : scanned_angles()) {
    float s, c, ms, mc;
    linux64::trig_sincos(angle, &s, &c);
    macos64::trig_sincos(angle, &ms, &mc);
    if (!same_sample(s, ms) || !same_sample(c, mc)) found.push_back(angle);
  }
  return found;
}

TEST(MacosAngles, TrigSincosMatchesOracleBitForBit) {
  for (float angle : scanned_angles()) {
    float s, c, os, oc;
    macos64::trig_sincos(angle, &s, &c);
    oracle::macos_trig_sincos(angle, &os, &oc);
    ASSERT_TRUE(same_sample(s, os) && same_sample(c, oc))
        << "angle " << support::describe(angle) << ": sine " << support::describe(s) << " cosine "
        << support::describe(c) << ", oracle " << support::describe(os) << " "
        << support::describe(oc);
  }
}

TEST(MacosAngles, AngleSincosMatchesOracleBitForBit) {
  std::vector<float> angles = scanned_angles();
  for (float row = 0; row < 360; row += 15) angles.push_back(row);  // every table angle
  angles.push_back(-0.0f);
  for (float angle : angles) {
    float s, c, os, oc;
    macos64::angle_sincos(angle, &s, &c);
    oracle::macos_angle_sincos(angle, &os, &oc);
    ASSERT_TRUE(same_sample(s, os) && same_sample(c, oc)) << "angle " << support::describe(angle);
  }
}

// The named values hold on macOS as on 64-bit Linux: the table is exact and
// the trigonometric path is that of the single-precision radian value.
TEST(MacosAngles, NamedValues) {
  float s, c;
  macos64::angle_sincos(90.0f, &s, &c);
  EXPECT_EQ(bits(s), bits(1.0f));
  EXPECT_EQ(bits(c), 0u);
  macos64::angle_sincos(-0.0f, &s, &c);
  EXPECT_EQ(bits(s), 0u);
  EXPECT_EQ(bits(c), bits(1.0f));
  macos64::trig_sincos(90.0f, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(c, -4.37113883e-8f);
  macos64::trig_sincos(60.0f, &s, &c);
  EXPECT_EQ(bits(c), bits(0.5f) - 1);
  macos64::angle_sincos(-90.0f, &s, &c);
  EXPECT_EQ(s, -1.0f);
  EXPECT_FLOAT_EQ(c, -4.37113883e-8f);
  for (float angle : {support::nan, support::inf, -support::inf}) {
    macos64::angle_sincos(angle, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << angle;
  }
}

// The two routines agree but for the last bit, and with this C library they
// do differ at some angles, so the comparisons above tell them apart.
TEST(MacosAngles, DiffersFromTheSinglePrecisionRoutineAtMostInTheLastBit) {
  int differing = 0;
  for (float angle : scanned_angles()) {
    float s, c, ms, mc;
    linux64::trig_sincos(angle, &s, &c);
    macos64::trig_sincos(angle, &ms, &mc);
    if (std::isnan(s) || std::isnan(c)) {
      EXPECT_TRUE(std::isnan(ms) && std::isnan(mc)) << support::describe(angle);
      continue;
    }
    const auto ulps = [](float a, float b) {
      return std::abs(static_cast<std::int64_t>(bits(a)) - static_cast<std::int64_t>(bits(b)));
    };
    // Signed zeros aside, both results of an angle share the sign.
    if (s == 0.0f || c == 0.0f) continue;
    EXPECT_LE(ulps(s, ms), 1) << support::describe(angle);
    EXPECT_LE(ulps(c, mc), 1) << support::describe(angle);
    if (bits(s) != bits(ms) || bits(c) != bits(mc)) ++differing;
  }
  EXPECT_GT(differing, 0);
}

// The kernels with the macOS sines: the form the module calls (AVX2 or the
// reference, chosen per call), and the reference turn fed with the same
// sines, against the oracle's kernels fed with the oracle's macOS sines.
using Rot2dFunction = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                               float, float);
using Rot3dFunction = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t,
                               std::ptrdiff_t, float, float, float, char, float, float, float);

struct MacosForm {
  const char *name;
  Rot2dFunction rot2d;
  Rot3dFunction rot3d;
  friend void PrintTo(const MacosForm &form, std::ostream *os) { *os << form.name; }
};

void rot2d_reference_turn(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                          float phi, char interp, float cx, float cy) {
  float s, c;
  macos64::trig_sincos(phi, &s, &c);
  float_form::rot2d_turn_reference(in, out, nx, ny, s, c, interp, cx, cy);
}

void rot3d_reference_turn(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                          std::ptrdiff_t nz, float phi, float psi, float theta, char interp,
                          float cx, float cy, float cz) {
  Rot3dSines sines;
  macos64::angle_sincos(phi, &sines.sin_phi, &sines.cos_phi);
  macos64::angle_sincos(psi, &sines.sin_psi, &sines.cos_psi);
  macos64::angle_sincos(theta, &sines.sin_theta, &sines.cos_theta);
  float_form::rot3d_turn_reference(in, out, nx, ny, nz, sines, interp, cx, cy, cz);
}

class MacosKernels : public ::testing::TestWithParam<MacosForm> {
 protected:
  static void SetUpTestSuite() { differing_ = new std::vector<float>(angles_where_forms_differ()); }
  static void TearDownTestSuite() {
    delete differing_;
    differing_ = nullptr;
  }
  // Half the time an angle at which the macOS sines differ from the 64-bit
  // Linux ones, otherwise the usual mix (table angles, non-finite ones).
  static float angle(support::Random &random) {
    if (!differing_->empty() && random.chance(0.5)) {
      return (*differing_)[static_cast<std::size_t>(
          random.integer(0, static_cast<std::ptrdiff_t>(differing_->size()) - 1))];
    }
    return support::random_angle(random);
  }
  static std::vector<float> *differing_;
};

std::vector<float> *MacosKernels::differing_ = nullptr;

TEST_P(MacosKernels, Rot2dMatchesOracle) {
  support::Random random(0x3ac2d);
  int unlike_linux = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const std::ptrdiff_t nx = support::random_size(random, 24);
    const std::ptrdiff_t ny = support::random_size(random, 24);
    const float phi = angle(random);
    const float cx = support::random_centre(random, nx);
    const float cy = support::random_centre(random, ny);
    const std::vector<float> in =
        support::random_samples(random, static_cast<std::size_t>(nx * ny), 0.02);
    std::vector<float> expected(in.size(), support::untouched);
    std::vector<float> actual(in.size(), support::untouched);
    std::vector<float> linux(in.size(), support::untouched);
    oracle::macos_rot2d(in.data(), expected.data(), nx, ny, phi, 'l', cx, cy);
    GetParam().rot2d(in.data(), actual.data(), nx, ny, phi, 'l', cx, cy);
    ASSERT_TRUE(same_samples(expected, actual))
        << "trial " << trial << ": nx " << nx << " ny " << ny << " phi "
        << support::describe(phi) << " centre " << support::describe(cx) << ", "
        << support::describe(cy);
    linux64::rot2d_reference(in.data(), linux.data(), nx, ny, phi, 'l', cx, cy);
    if (!same_samples(linux, actual)) ++unlike_linux;
  }
  // The macOS sines reach the samples: some turns differ from 64-bit Linux.
  EXPECT_GT(unlike_linux, 0);
}

TEST_P(MacosKernels, Rot3dMatchesOracle) {
  support::Random random(0x3ac3d);
  int unlike_linux = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::ptrdiff_t nx = support::random_size(random, 12);
    const std::ptrdiff_t ny = support::random_size(random, 12);
    const std::ptrdiff_t nz = support::random_size(random, 12);
    const float phi = angle(random), psi = angle(random), theta = angle(random);
    const float cx = support::random_centre(random, nx);
    const float cy = support::random_centre(random, ny);
    const float cz = support::random_centre(random, nz);
    const std::vector<float> in =
        support::random_samples(random, static_cast<std::size_t>(nx * ny * nz), 0.02);
    std::vector<float> expected(in.size(), support::untouched);
    std::vector<float> actual(in.size(), support::untouched);
    std::vector<float> linux(in.size(), support::untouched);
    oracle::macos_rot3d(in.data(), expected.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz);
    GetParam().rot3d(in.data(), actual.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz);
    ASSERT_TRUE(same_samples(expected, actual))
        << "trial " << trial << ": " << nx << "x" << ny << "x" << nz << " angles "
        << support::describe(phi) << ", " << support::describe(psi) << ", "
        << support::describe(theta) << " centre " << support::describe(cx) << ", "
        << support::describe(cy) << ", " << support::describe(cz);
    linux64::rot3d_reference(in.data(), linux.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy,
                             cz);
    if (!same_samples(linux, actual)) ++unlike_linux;
  }
  EXPECT_GT(unlike_linux, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MacosKernels,
    ::testing::Values(MacosForm{"module", macos64::rot2d, macos64::rot3d},
                      MacosForm{"reference", rot2d_reference_turn, rot3d_reference_turn}),
    [](const ::testing::TestParamInfo<MacosForm> &info) { return std::string(info.param.name); });

}  // namespace
