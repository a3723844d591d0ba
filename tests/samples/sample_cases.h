// The cases of the samples programs (tests/samples, tests/linux32), shared so
// that every build of either makes the same ones: a small random generator
// made with integer and exact float operations only, the fixed set of 1000
// random cases in the comfortable middle, and, with ZELROT_MODULE_PATH, the
// call of a built module through the stand-in host that turns one case.
#ifndef ZELROT_TESTS_SAMPLE_CASES_H
#define ZELROT_TESTS_SAMPLE_CASES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "../kernels/sample_bits.h"
#ifdef ZELROT_MODULE_PATH
#include "mexhost.h"
#endif

namespace sample_cases {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

using support::bits;
using support::from_bits;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

class Cases {
 public:
  explicit Cases(uint64_t seed = 0x9e3779b97f4a7c15ull) : state_(seed) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int32_t integer(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool one_in(int n) { return next() % static_cast<uint64_t>(n) == 0; }
  template <typename T, std::size_t N>
  T pick(const T (&choices)[N]) {
    return choices[next() % N];
  }
  // Uniform in [0, 1) with 23 random bits: exact.
  float unit() { return from_bits(0x3f800000u | static_cast<uint32_t>(next() >> 41)) - 1.0f; }
  // [-8, 8), exact.
  float sample() {
    if (next() % 50 == 0) {
      const float specials[] = {nan, inf, -inf, 0.0f, -0.0f};
      return specials[next() % 5];
    }
    return unit() * 16.0f - 8.0f;
  }
  // k / 1024 for k in [0, 1024): exact.
  float fraction() { return static_cast<float>(integer(0, 1023)) * 0x1p-10f; }
  float angle() {
    const float specials[] = {0.0f,  -0.0f, 30,  45,  60,    90,     120,    180,
                              270,   330,   360, -90, 450,   37,     75,     1e30f,
                              -1e30f, 1e-30f, 6e-8f, 0x1.e00002p4f, nan, inf, -inf};
    if (next() % 5 < 3) return unit() * 1024.0f - 512.0f;  // exact
    return specials[next() % (sizeof specials / sizeof specials[0])];
  }
  float centre(int32_t n) {
    const float whole = static_cast<float>(integer(-1, n));
    switch (integer(0, 9)) {
      case 0:
      case 1:
      case 2:
        return whole;
      case 3:
        return whole + 0.5f;
      case 4:
      case 5:
      case 6:
        return whole + fraction();  // exact
      case 7:
        return std::nextafter(whole, next() % 2 == 0 ? inf : -inf);  // just off a whole number
      case 8:
        return 0x1.000002p0f;  // 1 + 2^-23
      default: {
        const float far[] = {1000.25f, -1000.0f, 1e5f, -3e7f, 1e30f, -1e30f, 3e38f,
                             nan,      inf,      -inf};
        return far[next() % 10];
      }
    }
  }

 private:
  uint64_t state_;
};

struct Case {
  std::vector<int32_t> dims;  // 2 or 3 sizes
  float angles[3];
  float centre[3];
  std::vector<float> input;
};

inline std::vector<Case> fixed_cases() {
  std::vector<Case> cases;
  Cases random;
  for (int k = 0; k < 1000; ++k) {
    Case c;
    const bool volume = k % 2 == 1;
    const int32_t max_size = volume ? 12 : 20;
    for (int d = 0; d < (volume ? 3 : 2); ++d) {
      // MATLAB drops a trailing size of 1 beyond the second: keep it above 1.
      c.dims.push_back(random.integer(d == 2 ? 2 : 1, max_size));
    }
    for (int a = 0; a < 3; ++a) c.angles[a] = random.angle();
    if (volume && k % 3 == 0) c.angles[2] = 0.0f;
    for (int a = 0; a < 3; ++a) c.centre[a] = random.centre(c.dims[a < 2 ? a : (volume ? 2 : 0)]);
    std::size_t n = 1;
    for (int32_t d : c.dims) n *= static_cast<std::size_t>(d);
    c.input.resize(n);
    for (float &s : c.input) s = random.sample();
    cases.push_back(c);
  }
  return cases;
}

// The start of a case's line: its sizes, then its angles and centre as
// their bits.
inline void write_case_head(FILE *file, const Case &c) {
  for (int32_t d : c.dims) std::fprintf(file, "%d ", d);
  for (int a = 0; a < 3; ++a) std::fprintf(file, "%08x ", bits(c.angles[a]));
  for (int a = 0; a < 3; ++a) std::fprintf(file, "%08x ", bits(c.centre[a]));
  std::fputc(':', file);
}

#ifdef ZELROT_MODULE_PATH

// Each case turned by the built module, called through the stand-in host.
inline mexhost::Array singles(const float *values, int n) {
  mexhost::Array a(mexhost::ClassId::Single, {1, n});
  for (int i = 0; i < n; ++i) a.data<float>()[i] = values[i];
  return a;
}

inline bool turn(const Case &c, std::vector<float> &out) {
  static const mexhost::Module module(ZELROT_MODULE_PATH);
  const std::vector<int> dims(c.dims.begin(), c.dims.end());
  mexhost::Array in(mexhost::ClassId::Single, dims), result(mexhost::ClassId::Single, dims);
  for (std::size_t i = 0; i < c.input.size(); ++i) in.data<float>()[i] = c.input[i];
  const mexhost::Array angles = singles(c.angles, 3), centre = singles(c.centre, 3);
  const mexhost::Array interp("linear");
  const mxArray *prhs[] = {in.get(), result.get(), angles.get(), interp.get(), centre.get()};
  mxArray *plhs[1] = {nullptr};
  const mexhost::CallResult r = module.call(0, plhs, 5, prhs);
  if (r.error) {
    std::fprintf(stderr, "samples: the module raised: %s\n", r.message.c_str());
    return false;
  }
  out.assign(result.data<float>(), result.data<float>() + c.input.size());
  return true;
}

#endif

}  // namespace sample_cases

#endif
