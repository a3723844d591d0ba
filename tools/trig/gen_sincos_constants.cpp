// Prints the constants of src/kernels/sincos_correctly_rounded.cpp, computed with
// MPFR: the bits of 2/pi, pi/2 as a double-double, and the Taylor
// coefficients of sine and cosine (1/n! with sign) as doubles and as
// double-doubles, each rounded to nearest. Run by scripts/gen-sincos-constants.sh.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWords = 11;     // 32-bit words of 2/pi after the binary point
constexpr int kFastSin = 8;    // terms t^3 .. t^17
constexpr int kFastCos = 9;    // terms t^2 .. t^18
constexpr int kExactSin = 14;  // terms t^3 .. t^29
constexpr int kExactCos = 14;  // terms t^2 .. t^28

// value -> hi = RN(value), lo = RN(value - hi).
void split(const mpfr_t value, double *hi, double *lo) {
  mpfr_t rest;
  mpfr_init2(rest, 1000);
  *hi = mpfr_get_d(value, MPFR_RNDN);
  mpfr_sub_d(rest, value, *hi, MPFR_RNDN);
  *lo = mpfr_get_d(rest, MPFR_RNDN);
  mpfr_clear(rest);
}

// (-1)^k / n!
void taylor(mpfr_t out, int n) {
  mpfr_fac_ui(out, static_cast<unsigned long>(n), MPFR_RNDN);  // exact at 1000 bits for n <= 30
  mpfr_ui_div(out, 1, out, MPFR_RNDN);
  if ((n / 2) % 2 == 1) mpfr_neg(out, out, MPFR_RNDN);
}

}  // namespace

int main() {
  mpfr_t x, w;
  mpfr_init2(x, 1000);
  mpfr_init2(w, 1000);

  std::printf("// 2/pi = sum of kTwoOverPi[j] * 2^(-32 (j + 1)), truncated.\n");
  std::printf("constexpr std::uint32_t kTwoOverPi[%d] = {\n", kWords);
  mpfr_const_pi(x, MPFR_RNDN);
  mpfr_ui_div(x, 2, x, MPFR_RNDN);
  for (int j = 0; j < kWords; ++j) {
    mpfr_mul_2ui(x, x, 32, MPFR_RNDN);     // exact
    mpfr_floor(w, x);
    const std::uint32_t word = static_cast<std::uint32_t>(mpfr_get_ui(w, MPFR_RNDN));
    mpfr_sub(x, x, w, MPFR_RNDN);          // exact
    std::printf("    0x%08xu,%s", word, (j % 4 == 3 || j == kWords - 1) ? "\n" : "");
  }
  std::printf("};\n\n");

  double hi, lo;
  mpfr_const_pi(x, MPFR_RNDN);
  mpfr_div_2ui(x, x, 1, MPFR_RNDN);
  split(x, &hi, &lo);
  std::printf("// pi/2 = kHalfPiHi + kHalfPiLo + O(2^-107).\n");
  std::printf("constexpr double kHalfPiHi = %a;\nconstexpr double kHalfPiLo = %a;\n\n", hi, lo);

  std::printf("// Taylor coefficients rounded to double: kSin[k] of t^(2k+3), kCos[k] of t^(2k+2).\n");
  std::printf("constexpr double kSin[%d] = {\n", kFastSin);
  for (int k = 0; k < kFastSin; ++k) { taylor(x, 2 * k + 3); std::printf("    %a,\n", mpfr_get_d(x, MPFR_RNDN)); }
  std::printf("};\nconstexpr double kCos[%d] = {\n", kFastCos);
  for (int k = 0; k < kFastCos; ++k) { taylor(x, 2 * k + 2); std::printf("    %a,\n", mpfr_get_d(x, MPFR_RNDN)); }
  std::printf("};\n\n");

  std::printf("// The same as double-doubles {hi, lo}, for the accurate path.\n");
  std::printf("constexpr DoubleDouble kSinDD[%d] = {\n", kExactSin);
  for (int k = 0; k < kExactSin; ++k) { taylor(x, 2 * k + 3); split(x, &hi, &lo); std::printf("    {%a, %a},\n", hi, lo); }
  std::printf("};\nconstexpr DoubleDouble kCosDD[%d] = {\n", kExactCos);
  for (int k = 0; k < kExactCos; ++k) { taylor(x, 2 * k + 2); split(x, &hi, &lo); std::printf("    {%a, %a},\n", hi, lo); }
  std::printf("};\n");

  mpfr_clear(x);
  mpfr_clear(w);
  return 0;
}
