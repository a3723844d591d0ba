// The correctly rounded single-precision sine and cosine as MPFR computes
// them: the exact value rounded once to 24 bits in single precision's
// exponent range, subnormals included (mpfr_subnormalize undoes the double
// rounding at the subnormal boundary). Shared by the tests, the sampled check
// and the exhaustive checker.
#ifndef ZELROT_TESTS_TRIG_MPFR_REFERENCE_H
#define ZELROT_TESTS_TRIG_MPFR_REFERENCE_H

#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <limits>

// One per thread: MPFR's exponent range is per thread (a thread-safe MPFR
// build is required; mpfr_buildopt_tls_p() tells).
class MpfrSinCos {
 public:
  MpfrSinCos() {
    mpfr_set_emin(-148);  // 2^-149 = 0.5 * 2^-148, MPFR's significands are in [1/2, 1)
    mpfr_set_emax(128);
    mpfr_init2(x_, 24);
    mpfr_init2(y_, 24);
  }
  ~MpfrSinCos() {
    mpfr_clear(x_);
    mpfr_clear(y_);
    mpfr_free_cache();  // this thread's cached constants (pi), or they leak at thread exit
  }
  MpfrSinCos(const MpfrSinCos &) = delete;
  MpfrSinCos &operator=(const MpfrSinCos &) = delete;

  float sin(float r) { return eval(r, mpfr_sin); }
  float cos(float r) { return eval(r, mpfr_cos); }

 private:
  float eval(float r, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    if (r != r || r - r != 0.0f) return std::numeric_limits<float>::quiet_NaN();
    mpfr_set_flt(x_, r, MPFR_RNDN);  // exact
    int inexact = f(y_, x_, MPFR_RNDN);
    inexact = mpfr_subnormalize(y_, inexact, MPFR_RNDN);
    return mpfr_get_flt(y_, MPFR_RNDN);  // exact
  }
  mpfr_t x_, y_;
};

inline std::uint32_t trig_float_bits(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline float trig_bits_float(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Equal bits, or both NaN.
inline bool trig_same(float a, float b) {
  return (a != a && b != b) || trig_float_bits(a) == trig_float_bits(b);
}

#endif
