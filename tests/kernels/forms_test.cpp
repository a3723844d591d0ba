// The sines and cosines of the forms of 64-bit Windows, Apple Silicon macOS
// and ARM Linux, run here bit for bit against the oracle's: its radian value
// and sine and cosine routine. Their turns are rows of the kernel properties
// (properties_test.cpp, rows_float.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oracle.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::same_sample;

using Sincos = void (*)(float, float *, float *);

struct Form {
  const char *name;
  Sincos trig, angle;
  Sincos oracle_trig, oracle_angle;
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
  // failure would show the struct as raw bytes.
  friend void PrintTo(const Form &form, std::ostream *os) { *os << form.name; }
};

const Form forms[] = {
    {"windows64", windows64::trig_sincos, windows64::angle_sincos, oracle::windows64_trig_sincos,
     oracle::windows64_angle_sincos},
    {"macos_arm64", macos_arm64::trig_sincos, macos_arm64::angle_sincos, oracle::macos_trig_sincos,
     oracle::macos_angle_sincos},
    {"linux_arm64", linux_arm64::trig_sincos, linux_arm64::angle_sincos, oracle::trig_sincos,
     oracle::angle_sincos},
};

// Holds no state of its own: every TEST_P below runs once per row of forms and gets that row from
// GetParam().
class PlatformForm : public ::testing::TestWithParam<Form> {};

// Every tenth of a degree over two turns either way, every table angle, -0,
// then random bit patterns (huge, subnormal, infinite and NaN among them).
TEST_P(PlatformForm, SinesAndCosinesMatchTheOracle) {
  std::vector<float> angles;
  // Counting in whole tenths and dividing lands exactly on the whole degrees: 300 / 10 is 30.0f, a
  // table angle, where adding 0.1f repeatedly would drift off it. Tenth 0 gives +0 only, hence the
  // separate -0 after the loop.
  for (int tenth = -7200; tenth <= 7200; ++tenth) angles.push_back(static_cast<float>(tenth) / 10);
  angles.push_back(-0.0f);
  support::Random random(0xf0a5);
  for (int i = 0; i < 20000; ++i) {
    // Drawing bits rather than values spreads the angles over all exponents. One pattern in 256
    // has the exponent bits all set, so about 78 of the 20000 should be infinite or NaN.
    angles.push_back(support::from_bits(static_cast<std::uint32_t>(random.integer(0, 0xFFFFFFFF))));
  }
  const Form &form = GetParam();
  for (float angle : angles) {
    float s, c, os, oc;
    form.trig(angle, &s, &c);
    form.oracle_trig(angle, &os, &oc);
    // NaN angles are in the list, and NaN compares unequal to itself, so a plain == could not be
    // used here. ASSERT leaves the test at the first mismatch instead of reporting up to 34402
    // angles.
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

// The last argument names each instance after its form, as in
// Forms/PlatformForm.Rot2dMatchesTheOracle/windows64, in place of an index. GoogleTest requires
// these names to be unique and made of letters, digits and underscores, which binds the name of
// any row added to forms.
INSTANTIATE_TEST_SUITE_P(Forms, PlatformForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
