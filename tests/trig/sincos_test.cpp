// sincos_correctly_rounded against MPFR's correctly rounded single: the
// radian values the module forms for its table angles, the edge values, and
// the inputs the exhaustive check found nearest a point halfway between two
// singles; and where the host's sincosf gives other bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "accurate_path_inputs.h"
#include "mpfr_reference.h"
#include "kernels/turn_common.h"
#include "kernels/sincos_correctly_rounded.h"

namespace {

// Ours against MPFR at x, with the bits in the message.
void expect_correctly_rounded(MpfrSinCos &mpfr, float x) {
  float s, c;
  sincos_correctly_rounded(x, &s, &c);
  const float es = mpfr.sin(x), ec = mpfr.cos(x);
  EXPECT_TRUE(trig_same(s, es)) << "sin " << std::hexfloat << x << " = " << s << ", correctly rounded "
                                << es;
  EXPECT_TRUE(trig_same(c, ec)) << "cos " << std::hexfloat << x << " = " << c << ", correctly rounded "
                                << ec;
}

TEST(SinCosCorrectlyRounded, TableAnglesRadianValues) {
  MpfrSinCos mpfr;
  for (int a : {0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330}) {
    SCOPED_TRACE(a);
    expect_correctly_rounded(mpfr, radian_value(static_cast<float>(a)));
    expect_correctly_rounded(mpfr, radian_value(static_cast<float>(-a)));
  }
}

TEST(SinCosCorrectlyRounded, EdgeValues) {
  struct Case {
    const char *name;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {"+0", 0x00000000u},
      {"-0", 0x80000000u},
      {"smallest subnormal", 0x00000001u},
      {"-smallest subnormal", 0x80000001u},
      {"largest subnormal", 0x007fffffu},
      {"smallest normal", 0x00800000u},
      {"2^-12, where the polynomials take over", 0x39800000u},
      {"below 2^-12, its own sine", 0x397fffffu},
      {"the float below pi/4, the last unreduced", 0x3f490fdau},
      {"pi/4 rounded up", 0x3f490fdbu},
      {"largest float", 0x7f7fffffu},
      {"-largest float", 0xff7fffffu},
      {"2^127", 0x7f000000u},
      {"2^24", 0x4b800000u},
  };
  MpfrSinCos mpfr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expect_correctly_rounded(mpfr, trig_bits_float(c.bits));
  }
  float s, co;
  sincos_correctly_rounded(-0.0f, &s, &co);
  EXPECT_EQ(trig_float_bits(s), 0x80000000u);  // sin(-0) = -0
  EXPECT_EQ(co, 1.0f);
}

TEST(SinCosCorrectlyRounded, MultiplesOfHalfPiAsSingles) {
  MpfrSinCos mpfr;
  for (double k : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 100.0, 1e4, 1e6, 1e7, 1e10, 1e20, 1e38}) {
    SCOPED_TRACE(k);
    const float x = static_cast<float>(k * 1.5707963267948966);
    expect_correctly_rounded(mpfr, x);
    expect_correctly_rounded(mpfr, -x);
  }
}

TEST(SinCosCorrectlyRounded, NaNAndInfinitiesGiveNaN) {
  for (std::uint32_t bits : {0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fffffffu}) {
    float s = 0.0f, c = 0.0f;
    sincos_correctly_rounded(trig_bits_float(bits), &s, &c);
    EXPECT_TRUE(std::isnan(s)) << std::hex << bits;
    EXPECT_TRUE(std::isnan(c)) << std::hex << bits;
  }
}

// The inputs whose exact sine or cosine lies nearest a point halfway between
// two singles, from scripts/check-trig.sh (distance in units of the last
// place): there a double evaluation cannot decide the rounding.
TEST(SinCosCorrectlyRounded, HardestCasesOfTheExhaustiveCheck) {
  const std::uint32_t hardest[] = {
      0x73243f06u,  // sine, 4.7e-10 ulp from halfway
      0x46199998u,  // sine, 6.6e-10 ulp
      0x55cafb2au,  // sine, 1.3e-9 ulp
      0x4371ade3u,  // sine, 2.1e-9 ulp (241.68...)
      0x6115cb11u,  // cosine, 2.4e-10 ulp
      0x59443c0au,  // cosine, 2.5e-10 ulp
      0x5f18b878u,  // cosine, 3.1e-10 ulp
  };
  MpfrSinCos mpfr;
  for (std::uint32_t bits : hardest) {
    SCOPED_TRACE(bits);
    expect_correctly_rounded(mpfr, trig_bits_float(bits));
    expect_correctly_rounded(mpfr, -trig_bits_float(bits));
  }
}

// Every input whose rounding the double evaluation cannot decide: each is
// correctly rounded by the double-double path, which decides it. An input of
// the list that no longer takes that path means the code changed and the list
// (scripts/check-trig.sh --accurate-path) must be printed again.
TEST(SinCosCorrectlyRounded, EveryInputOfTheDoubleDoublePath) {
  MpfrSinCos mpfr;
  for (std::uint32_t bits : kAccuratePathInputs) {
    SCOPED_TRACE(bits);
    float s, c;
    EXPECT_EQ(sincos_correctly_rounded_path(trig_bits_float(bits), &s, &c), SinCosPath::accurate);
    expect_correctly_rounded(mpfr, trig_bits_float(bits));
  }
}

// The definition is the correctly rounded value, not the host library's:
// over the radian values of the whole degrees -360 .. 360, ours is MPFR's
// everywhere, and the output lists where the host's sincosf differs (with
// glibc 2.36: 10 of the 721, at +-13, 19, 22, 103 and 188 degrees).
TEST(SinCosCorrectlyRounded, WhereTheHostSincosfDiffers) {
  MpfrSinCos mpfr;
  int differ = 0;
  for (int a = -360; a <= 360; ++a) {
    const float x = radian_value(static_cast<float>(a));
    SCOPED_TRACE(a);
    expect_correctly_rounded(mpfr, x);
    float s, c, hs, hc;
    sincos_correctly_rounded(x, &s, &c);
    sincosf(x, &hs, &hc);
    if (trig_same(s, hs) && trig_same(c, hc)) continue;
    ++differ;
    std::printf("  %4d degrees, radians %a: host sin %a cos %a; correctly rounded sin %a cos %a\n", a,
                static_cast<double>(x), static_cast<double>(hs), static_cast<double>(hc),
                static_cast<double>(s), static_cast<double>(c));
  }
  std::printf("  the host's sincosf differs at %d of 721 whole degrees\n", differ);
  RecordProperty("host_sincosf_differences", differ);
}

}  // namespace
