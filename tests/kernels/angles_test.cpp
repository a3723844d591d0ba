// The angle operations: the exact-angle table, bit for bit, and the
// trigonometric path with its fixed radian value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "oracle.h"
#include "kernels/rotation.h"
#include "support.h"

namespace {

using support::bits;

constexpr std::uint32_t neg = 0x80000000u;
constexpr std::uint32_t zero = 0x00000000u;
constexpr std::uint32_t one = 0x3F800000u;
constexpr std::uint32_t half = 0x3F000000u;
constexpr std::uint32_t half_sqrt3 = 0x3F5DB3D7u;  // 0.866025388240814208984375
constexpr std::uint32_t half_sqrt2 = 0x3F3504F3u;  // 0.707106769084930419921875

struct Row {
  float angle;
  std::uint32_t sine, cosine;
};

const Row table_rows[] = {
    {0, zero, one},
    {30, half, half_sqrt3},
    {45, half_sqrt2, half_sqrt2},
    {60, half_sqrt3, half},
    {90, one, zero},
    {120, half_sqrt3, neg | half},
    {135, half_sqrt2, neg | half_sqrt2},
    {150, half, neg | half_sqrt3},
    {180, zero, neg | one},
    {210, neg | half, neg | half_sqrt3},
    {225, neg | half_sqrt2, neg | half_sqrt2},
    {240, neg | half_sqrt3, neg | half},
    {270, neg | one, zero},
    {300, neg | half_sqrt3, half},
    {315, neg | half_sqrt2, half_sqrt2},
    {330, neg | half, half_sqrt3},
};

TEST(AngleSincos, TableRowsBitForBit) {
  for (const Row &row : table_rows) {
    SCOPED_TRACE(row.angle);
    float s = 1, c = 1;
    angle_sincos(row.angle, &s, &c);
    EXPECT_EQ(bits(s), row.sine);
    EXPECT_EQ(bits(c), row.cosine);
    // The oracle's table, used by the 3-D comparisons, holds the same bits.
    oracle::angle_sincos(row.angle, &s, &c);
    EXPECT_EQ(bits(s), row.sine);
    EXPECT_EQ(bits(c), row.cosine);
  }
}

TEST(AngleSincos, MinusZeroMatchesRowZero) {
  float s = 1, c = 0;
  angle_sincos(-0.0f, &s, &c);
  EXPECT_EQ(bits(s), zero);  // +0, with the sign bit clear
  EXPECT_EQ(bits(c), one);
  // The trigonometric path would have kept the sign.
  trig_sincos(-0.0f, &s, &c);
  EXPECT_EQ(bits(s), neg | zero);
}

TEST(AngleSincos, NonFiniteAnglesGiveNaN) {
  for (float angle : {support::nan, support::inf, -support::inf}) {
    SCOPED_TRACE(angle);
    float s = 0, c = 0;
    angle_sincos(angle, &s, &c);
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(c));
    s = c = 0;
    trig_sincos(angle, &s, &c);
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(c));
  }
}

// Nothing is reduced modulo 360 and there is no tolerance: these take the
// trigonometric path.
TEST(AngleSincos, AnglesOffTheTableTakeTheTrigonometricPath) {
  const float just_above_30 = std::nextafter(30.0f, 100.0f);
  ASSERT_EQ(bits(just_above_30), bits(30.0f) + 1);
  for (float angle : {360.0f, 390.0f, -30.0f, -90.0f, 450.0f, just_above_30, 1e30f, 12.5f}) {
    SCOPED_TRACE(angle);
    float s, c, ts, tc;
    angle_sincos(angle, &s, &c);
    trig_sincos(angle, &ts, &tc);
    EXPECT_EQ(bits(s), bits(ts));
    EXPECT_EQ(bits(c), bits(tc));
  }
  float s, c;
  angle_sincos(-90.0f, &s, &c);
  EXPECT_EQ(s, -1.0f);
  EXPECT_FLOAT_EQ(c, -4.37113883e-8f);  // not the exact 0 of row 12
  angle_sincos(360.0f, &s, &c);
  EXPECT_FLOAT_EQ(s, 1.74845553e-7f);
  EXPECT_EQ(c, 1.0f);
  angle_sincos(450.0f, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_NEAR(c, 1.39e-7f, 0.01e-7f);
}

TEST(TrigSincos, MultiplesOfNinetyAreNotExact) {
  float s, c;
  trig_sincos(90.0f, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(c, -4.37113883e-8f);
  trig_sincos(60.0f, &s, &c);
  EXPECT_EQ(bits(c), bits(0.5f) - 1);  // one unit in the last place below 0.5
  trig_sincos(180.0f, &s, &c);
  EXPECT_FLOAT_EQ(s, -8.74227766e-8f);
  EXPECT_EQ(c, -1.0f);
}

// The radian value is (float)(((double)angle * pi) / 180). A scan of every
// finite float found no angle at which angle * (pi / 180) rounds to a
// different float, so what can be told apart is the double form from one
// computed in single precision throughout: at 37 and 75 degrees the two give
// different sines and cosines.
TEST(TrigSincos, RadianValueIsFormedInDouble) {
  for (float angle : {37.0f, 75.0f, 150.0f, 210.0f, 330.0f, 7.0f, -1234.5f, 0.001f}) {
    SCOPED_TRACE(angle);
    float s, c, os, oc;
    trig_sincos(angle, &s, &c);
    oracle::trig_sincos(angle, &os, &oc);
    EXPECT_EQ(bits(s), bits(os));
    EXPECT_EQ(bits(c), bits(oc));
  }
  for (float angle : {37.0f, 75.0f}) {
    SCOPED_TRACE(angle);
    float s, c, single_s, single_c;
    trig_sincos(angle, &s, &c);
    sincosf((angle * 3.14159265f) / 180.0f, &single_s, &single_c);
    EXPECT_NE(bits(s), bits(single_s));
    EXPECT_NE(bits(c), bits(single_c));
  }
}

}  // namespace
