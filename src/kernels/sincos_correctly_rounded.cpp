// The correctly rounded single-precision sine and cosine.
//
// 1. Reduction: |r| = (n + f) * pi/2 with n an integer and |f| <= 1/2, found
//    exactly from the float's integer significand m and 256 bits of 2/pi
//    (Payne-Hanek): bits of 2/pi that would only add multiples of 4 to
//    m * 2^e * 2/pi are skipped, so the work is the same for every exponent.
//    f is kept to 106 bits; t = f * pi/2 = th + tl as a double-double, with a
//    relative error below 2^-100. For |r| <= pi/4, t = r exactly.
// 2. Evaluation in double: Taylor polynomials of sin t and cos t on
//    |t| <= pi/4 (error bound below), rounded once to single when the double
//    result is provably on one side of every point halfway between two
//    singles; otherwise (about one float in 10^7) the same polynomials again,
//    longer, in double-double arithmetic.
//
// Requires binary64 arithmetic with every operation rounded to double, as on
// every 64-bit target (SSE2, arm64). The error bounds and the double-double
// steps do not hold for x87 arithmetic with excess precision: there this file
// compiles to nothing (kernels/sincos_correctly_rounded.h). They do not hold either
// if a product and a sum are fused into one multiply-add (Dekker's product
// then loses its exact error term): fixed_arithmetic.h keeps every compiler
// from contracting here, whatever its flags. No operation here sees a
// subnormal double or float, so flush-to-zero modes of the caller's thread
// change nothing.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/sincos_correctly_rounded.h"

#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED

#include <cstdint>
#include <cstring>

namespace {

struct DoubleDouble {
  double hi, lo;
};

// The constants, from tools/trig/gen_sincos_constants.cpp (MPFR, each rounded
// to nearest); scripts/gen-sincos-constants.sh prints this block.
// BEGIN GENERATED
// 2/pi = sum of kTwoOverPi[j] * 2^(-32 (j + 1)), truncated.
constexpr std::uint32_t kTwoOverPi[11] = {
    0xa2f9836eu,    0x4e441529u,    0xfc2757d1u,    0xf534ddc0u,
    0xdb629599u,    0x3c439041u,    0xfe5163abu,    0xdebbc561u,
    0xb7246e3au,    0x424dd2e0u,    0x06492eeau,
};

// pi/2 = kHalfPiHi + kHalfPiLo + O(2^-107).
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;

// Taylor coefficients rounded to double: kSin[k] of t^(2k+3), kCos[k] of t^(2k+2).
constexpr double kSin[8] = {
    -0x1.5555555555555p-3,
    0x1.1111111111111p-7,
    -0x1.a01a01a01a01ap-13,
    0x1.71de3a556c734p-19,
    -0x1.ae64567f544e4p-26,
    0x1.6124613a86d09p-33,
    -0x1.ae7f3e733b81fp-41,
    0x1.952c77030ad4ap-49,
};
constexpr double kCos[9] = {
    -0x1p-1,
    0x1.5555555555555p-5,
    -0x1.6c16c16c16c17p-10,
    0x1.a01a01a01a01ap-16,
    -0x1.27e4fb7789f5cp-22,
    0x1.1eed8eff8d898p-29,
    -0x1.93974a8c07c9dp-37,
    0x1.ae7f3e733b81fp-45,
    -0x1.6827863b97d97p-53,
};

// The same as double-doubles {hi, lo}, for the accurate path.
constexpr DoubleDouble kSinDD[14] = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6cp-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
};
constexpr DoubleDouble kCosDD[14] = {
    {-0x1p-1, 0x0p+0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd1654p-143},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
};
// END GENERATED

std::uint32_t float_bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float bits_float(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// 2^k for -1022 <= k <= 1023.
double power_of_two(int k) {
  const std::uint64_t b = static_cast<std::uint64_t>(1023 + k) << 52;
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// |x|, without a branch.
double magnitude(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  b &= 0x7fffffffffffffffu;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

int leading_zeros(std::uint64_t v) {  // v != 0; without branches
  int n = 0;
  for (int step = 32; step > 0; step /= 2) {
    const bool top_clear = (v >> (64 - step)) == 0;
    n += top_clear ? step : 0;
    v = top_clear ? v << step : v;
  }
  return n;
}

// Error-free transformations (Knuth's two-sum, Dekker's product with
// Veltkamp's split), valid only when every product and sum is rounded on its
// own: a fused x.hi * y.hi - p, for one, is no longer the exact error of p.
DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble fast_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

DoubleDouble split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a);
  const DoubleDouble y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DoubleDouble dd_mul(DoubleDouble x, DoubleDouble y) {
  DoubleDouble p = two_product(x.hi, y.hi);
  p.lo = p.lo + (x.hi * y.lo + x.lo * y.hi);
  return fast_two_sum(p.hi, p.lo);
}

// Used only where the sum does not cancel.
DoubleDouble dd_add(DoubleDouble x, DoubleDouble y) {
  DoubleDouble s = two_sum(x.hi, y.hi);
  s.lo = s.lo + (x.lo + y.lo);
  return fast_two_sum(s.hi, s.lo);
}

// Reduction of a float a > pi/4 (bits ab): a = (n + f) * pi/2 with
// |f| <= 1/2; returns t = f * pi/2 and n mod 4.
struct Reduced {
  DoubleDouble t;
  unsigned quadrant;
};

Reduced reduce(std::uint32_t ab) {
  const std::uint32_t m = (ab & 0x7fffffu) | 0x800000u;
  const int e = static_cast<int>(ab >> 23) - 150;  // a = m * 2^e, -24 <= e <= 104
  // Bits 1 .. 32*j0 of 2/pi add multiples of 4 to m * 2^e * 2/pi.
  const int j0 = e >= 2 ? (e - 2) / 32 : 0;
  const int d = e - 32 * j0;  // -24 <= d <= 33

  // product = m * (the 256 bits j0*32+1 .. j0*32+256 of 2/pi), in 32-bit
  // limbs, least significant first; a * 2/pi = product * 2^(d - 256) modulo
  // 4, short by less than 2^(24 + d - 256) <= 2^-199.
  std::uint32_t product[12] = {};
  std::uint64_t carry = 0;
  for (int l = 0; l < 8; ++l) {
    carry += static_cast<std::uint64_t>(m) * kTwoOverPi[j0 + 7 - l];
    product[l] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  product[8] = static_cast<std::uint32_t>(carry);

  // Bits [pos, pos + 64) of the product, 0 <= pos <= 280.
  auto bits_at = [&product](int pos) {
    const int w = pos / 32, sh = pos % 32;
    const std::uint64_t low = product[w] | static_cast<std::uint64_t>(product[w + 1]) << 32;
    const std::uint64_t high = product[w + 2];
    return sh == 0 ? low : (low >> sh) | (high << (64 - sh));
  };
  const int s = 256 - d;  // bits after the binary point: 223 .. 280
  unsigned quadrant = static_cast<unsigned>(bits_at(s) & 3u);
  // The first 192 bits of the fraction.
  std::uint64_t f0 = bits_at(s - 64), f1 = bits_at(s - 128), f2 = bits_at(s - 192);
  // f >= 1/2: take f - 1, whose magnitude is 2^192 minus the fraction
  // (complement and add one, without a branch).
  const bool negative = (f0 >> 63) != 0;
  const std::uint64_t flip = 0 - static_cast<std::uint64_t>(negative);
  quadrant += negative ? 1u : 0u;
  f0 ^= flip;
  f1 ^= flip;
  f2 ^= flip;
  f2 += negative ? 1u : 0u;
  const std::uint64_t carry1 = (negative && f2 == 0) ? 1u : 0u;
  f1 += carry1;
  f0 += (carry1 != 0 && f1 == 0) ? 1u : 0u;
  // Normalize. f is at least 2^-30 for every float (the exhaustive check
  // finds at most 29 leading zero bits), so 162 of the 192 bits are left.
  int lz = 0;
  if (f0 == 0) {
    f0 = f1;
    f1 = f2;
    f2 = 0;
    lz = 64;
  }
  const int z = leading_zeros(f0);
  if (z != 0) {
    f0 = (f0 << z) | (f1 >> (64 - z));
    f1 = (f1 << z) | (f2 >> (64 - z));
  }
  lz += z;
  // f = fh + fl with 106 bits (relative error below 2^-105).
  // (53-bit integers: the signed conversion is exact and one instruction)
  const double fh = static_cast<double>(static_cast<std::int64_t>(f0 >> 11)) * power_of_two(-53 - lz);
  const double fl =
      static_cast<double>(static_cast<std::int64_t>(((f0 & 0x7ffu) << 42) | (f1 >> 22))) *
      power_of_two(-106 - lz);
  const double sign = negative ? -1.0 : 1.0;
  const DoubleDouble t = dd_mul({sign * fh, sign * fl}, {kHalfPiHi, kHalfPiLo});
  return {t, quadrant & 3u};
}

// sin t and cos t for |t| <= pi/4, t = th + tl with |tl| <= 2^-53 |th|, in
// double. With u = 2^-53, the rounding errors of the Horner steps, of the
// products and of the final sums, the dropped tl terms and the Taylor
// remainders (below 2^-62 relative) add up to at most 2.1 u |result| for the
// sine (the t^3 part is at most 0.103 |t| and carries 6.6 u) and 2.9 u
// |result| for the cosine (the t^2 part is at most 0.293 and carries 3.3 u,
// the result is at least 0.707). kFastError is above both with a margin.
constexpr double kFastError = 0x1p-50;

// Both Horner chains in one loop, so that they overlap.
void sincos_fast(double th, double tl, double *sine, double *cosine) {
  const double z = th * th;
  double ps = kSin[7];
  double pc = kCos[8] * z + kCos[7];
  for (int k = 6; k >= 0; --k) {
    ps = ps * z + kSin[k];
    pc = pc * z + kCos[k];
  }
  *sine = th + ((th * z) * ps + tl);
  *cosine = 1.0 + (z * pc - th * tl);
}

// The same in double-double, to 28th and 29th degree; the error is below
// 2^-98 relative (each double-double step about 2^-104, the reduction
// 2^-103, the remainder 2^-118).
constexpr double kAccurateError = 0x1p-92;

DoubleDouble sin_accurate(DoubleDouble t) {
  const DoubleDouble z = dd_mul(t, t);
  DoubleDouble p = kSinDD[13];
  for (int k = 12; k >= 0; --k) p = dd_add(dd_mul(p, z), kSinDD[k]);
  return dd_mul(t, dd_add({1.0, 0.0}, dd_mul(p, z)));
}

DoubleDouble cos_accurate(DoubleDouble t) {
  const DoubleDouble z = dd_mul(t, t);
  DoubleDouble p = kCosDD[13];
  for (int k = 12; k >= 0; --k) p = dd_add(dd_mul(p, z), kCosDD[k]);
  return dd_add({1.0, 0.0}, dd_mul(p, z));
}

// Rounds y = hi + lo (|lo| <= 2^-52 |hi|, 2^-31 < |y| < 2) to the nearest
// single and returns true if every value within relative distance
// relative_error of y rounds to the same single. The rounding is decided
// against the point halfway to the neighbouring single on y's side. When it
// is not decided, *out is the single nearer to y and the result is unproven;
// scripts/check-trig.sh counts the inputs that end so, and finds none among
// all 2^32.
bool round_checked(double hi, double lo, double relative_error, float *out) {
  const float f = static_cast<float>(hi);
  const double fd = f;
  const double r = (hi - fd) + lo;  // hi - fd is exact (Sterbenz)
  const std::uint32_t b = float_bits(f);
  // The neighbour on r's side, or toward zero when r is 0 (the nearer point
  // halfway when f is a power of two).
  const bool away_from_zero = r != 0 && ((r > 0) == (fd > 0));
  const float g = bits_float(away_from_zero ? b + 1 : b - 1);
  const double gd = g;
  const double half = magnitude(gd - fd) * 0.5;  // exact
  const double distance = magnitude(r);
  // Error of y, plus the rounding of r, plus a margin for |y| vs |hi|.
  const double margin = relative_error * magnitude(hi) * 2.0 + distance * 0x1p-52;
  *out = distance > half ? g : f;
  return distance + margin < half || distance - margin > half;
}

// The same test for a double y (2^-31 < |y| < 2) with error at most
// kFastError |y|, cheaper: y rounds to f = (float)y, so |y - f| is at most
// h = half the spacing of the singles just above |f|, or h/2 below |f| when
// |f| is a power of two. It is decided unless |y - f| is within the error of
// h or of h/2 (the second also rules out a few decided cases: harmless).
bool round_fast(double y, float *out) {
  const float f = static_cast<float>(y);
  const double r = y - static_cast<double>(f);  // exact (Sterbenz)
  const double distance = magnitude(r);
  const double h = bits_float((float_bits(f) & 0x7f800000u) - (24u << 23));  // 2^(k-24), |f| in [2^k, 2^(k+1))
  const double margin = magnitude(y) * kFastError;
  *out = f;
  return (h - distance > margin) & (magnitude(distance - h * 0.5) > margin);
}

// Both results, and which path decided them (kernels/sincos_correctly_rounded.h).
inline SinCosPath sincos_with_path(float r, float *s, float *c) {
  const std::uint32_t b = float_bits(r);
  const std::uint32_t ab = b & 0x7fffffffu;
  if (ab >= 0x7f800000u) {  // NaN or +-infinity
    *s = *c = r - r;
    return SinCosPath::fast;
  }
  if (ab < 0x39800000u) {
    // |r| < 2^-12 (zeros and subnormals included): sin r lies between r and
    // r (1 - 2^-25), cos r between 1 - 2^-25 and 1, so they round to r and 1.
    *s = r;
    *c = 1.0f;
    return SinCosPath::fast;
  }

  DoubleDouble t;
  unsigned quadrant;
  if (ab <= 0x3f490fdau) {  // |r| <= the float below pi/4
    t = {static_cast<double>(bits_float(ab)), 0.0};
    quadrant = 0;
  } else {
    const Reduced reduced = reduce(ab);
    t = reduced.t;
    quadrant = reduced.quadrant;
  }

  // sin|r| and cos|r| from sin t and cos t: the quadrant swaps and negates.
  const bool swap = (quadrant & 1u) != 0;
  const bool negate_sine = ((quadrant & 2u) != 0) != ((b >> 31) != 0);
  const bool negate_cosine = ((quadrant + 1u) & 2u) != 0;

  double sin_double, cos_double;
  sincos_fast(t.hi, t.lo, &sin_double, &cos_double);
  float sin_t, cos_t;
  bool accurate = false, decided = true;
  if (!round_fast(sin_double, &sin_t)) {
    const DoubleDouble y = sin_accurate(t);
    accurate = true;
    decided = round_checked(y.hi, y.lo, kAccurateError, &sin_t);
  }
  if (!round_fast(cos_double, &cos_t)) {
    const DoubleDouble y = cos_accurate(t);
    accurate = true;
    decided = round_checked(y.hi, y.lo, kAccurateError, &cos_t) && decided;
  }
  const float sine = swap ? cos_t : sin_t;
  const float cosine = swap ? sin_t : cos_t;
  *s = negate_sine ? -sine : sine;
  *c = negate_cosine ? -cosine : cosine;
  return !decided ? SinCosPath::undecided : accurate ? SinCosPath::accurate : SinCosPath::fast;
}

}  // namespace

void sincos_correctly_rounded(float r, float *s, float *c) { sincos_with_path(r, s, c); }

SinCosPath sincos_correctly_rounded_path(float r, float *s, float *c) {
  return sincos_with_path(r, s, c);
}

#endif
