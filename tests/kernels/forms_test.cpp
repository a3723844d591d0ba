// The forms of 64-bit Windows, Apple Silicon macOS and ARM Linux, run here
// bit for bit against the oracle's composition of each: its radian value and
// sine and cosine routine, then the plain turns of the oracle.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "oracle.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::same_sample;
using support::same_samples;

using Sincos = void (*)(float, float *, float *);
using Rot2d = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char, float,
                       float);
using Rot3d = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                       float, float, float, char, float, float, float);

void oracle_rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
                  char interp, float cx, float cy) {
  oracle::rot2d(in, out, nx, ny, phi, interp, cx, cy);
}
void oracle_rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                  std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                  float cy, float cz) {
  oracle::rot3d(in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}

struct Form {
  const char *name;
  Sincos trig, angle;
  Rot2d rot2d;
  Rot3d rot3d;
  Sincos oracle_trig, oracle_angle;
  Rot2d oracle_rot2d;
  Rot3d oracle_rot3d;
  friend void PrintTo(const Form &form, std::ostream *os) { *os << form.name; }
};

const Form forms[] = {
    {"windows64", windows64::trig_sincos, windows64::angle_sincos, windows64::rot2d,
     windows64::rot3d, oracle::windows64_trig_sincos, oracle::windows64_angle_sincos,
     oracle::windows64_rot2d, oracle::windows64_rot3d},
    {"macos_arm64", macos_arm64::trig_sincos, macos_arm64::angle_sincos, macos_arm64::rot2d,
     macos_arm64::rot3d, oracle::macos_trig_sincos, oracle::macos_angle_sincos,
     oracle::macos_rot2d, oracle::macos_rot3d},
    {"linux_arm64", linux_arm64::trig_sincos, linux_arm64::angle_sincos, linux_arm64::rot2d,
     linux_arm64::rot3d, oracle::trig_sincos, oracle::angle_sincos, oracle_rot2d, oracle_rot3d},
};

class PlatformForm : public ::testing::TestWithParam<Form> {};

// Every tenth of a degree over two turns either way, every table angle, -0,
// then random bit patterns (huge, subnormal, infinite and NaN among them).
TEST_P(PlatformForm, SinesAndCosinesMatchTheOracle) {
  std::vector<float> angles;
  for (int tenth = -7200; tenth <= 7200; ++tenth) angles.push_back(static_cast<float>(tenth) / 10);
  angles.push_back(-0.0f);
  support::Random random(0xf0a5);
  for (int i = 0; i < 20000; ++i) {
    angles.push_back(support::from_bits(static_cast<std::uint32_t>(random.integer(0, 0xFFFFFFFF))));
  }
  const Form &form = GetParam();
  for (float angle : angles) {
    float s, c, os, oc;
    form.trig(angle, &s, &c);
    form.oracle_trig(angle, &os, &oc);
    ASSERT_TRUE(same_sample(s, os) && same_sample(c, oc))
        << "trig_sincos at " << support::describe(angle) << ": " << support::describe(s) << " "
        << support::describe(c) << ", oracle " << support::describe(os) << " "
        << support::describe(oc);
    form.angle(angle, &s, &c);
    form.oracle_angle(angle, &os, &oc);
    ASSERT_TRUE(same_sample(s, os) && same_sample(c, oc))
        << "angle_sincos at " << support::describe(angle);
  }
}

TEST_P(PlatformForm, Rot2dMatchesTheOracle) {
  support::Random random(0xf0a2d);
  const Form &form = GetParam();
  for (int trial = 0; trial < 400; ++trial) {
    const std::ptrdiff_t nx = support::random_size(random, 40);
    const std::ptrdiff_t ny = support::random_size(random, 24);
    const float phi = support::random_angle(random);
    const float cx = support::random_centre(random, nx);
    const float cy = support::random_centre(random, ny);
    const std::vector<float> in =
        support::random_samples(random, static_cast<std::size_t>(nx * ny), 0.02);
    std::vector<float> expected(in.size(), support::untouched);
    std::vector<float> actual(in.size(), support::untouched);
    form.oracle_rot2d(in.data(), expected.data(), nx, ny, phi, 'l', cx, cy);
    form.rot2d(in.data(), actual.data(), nx, ny, phi, 'l', cx, cy);
    ASSERT_TRUE(same_samples(expected, actual))
        << "trial " << trial << ": " << nx << "x" << ny << " phi " << support::describe(phi)
        << " centre " << support::describe(cx) << ", " << support::describe(cy);
  }
}

TEST_P(PlatformForm, Rot3dMatchesTheOracle) {
  support::Random random(0xf0a3d);
  const Form &form = GetParam();
  for (int trial = 0; trial < 200; ++trial) {
    const std::ptrdiff_t nx = support::random_size(random, 20);
    const std::ptrdiff_t ny = support::random_size(random, 12);
    const std::ptrdiff_t nz = support::random_size(random, 12);
    const float phi = support::random_angle(random), psi = support::random_angle(random),
                theta = support::random_angle(random);
    const float cx = support::random_centre(random, nx);
    const float cy = support::random_centre(random, ny);
    const float cz = support::random_centre(random, nz);
    const std::vector<float> in =
        support::random_samples(random, static_cast<std::size_t>(nx * ny * nz), 0.02);
    std::vector<float> expected(in.size(), support::untouched);
    std::vector<float> actual(in.size(), support::untouched);
    form.oracle_rot3d(in.data(), expected.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz);
    form.rot3d(in.data(), actual.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz);
    ASSERT_TRUE(same_samples(expected, actual))
        << "trial " << trial << ": " << nx << "x" << ny << "x" << nz << " angles "
        << support::describe(phi) << ", " << support::describe(psi) << ", "
        << support::describe(theta);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PlatformForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
