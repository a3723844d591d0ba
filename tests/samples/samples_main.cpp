// samples OUT: writes to OUT, one line per case, every output sample (as its
// bits, every NaN written as the default NaN 7fc00000) of a fixed set of 2-D
// and 3-D cases in the 64-bit arithmetic.
//
// Built twice for each 64-bit platform that cannot run here natively. With
// ZELROT_MODULE_PATH (the platform's own build: aarch64 under qemu, 64-bit
// Windows under Wine): each case is a call of that platform's built module
// through its stand-in host. Without it (x86-64, this machine): each case is
// the composition that defines the platform: the 64-bit Linux radian value and
// glibc's sincosf (ARM Linux), or with ZELROT_SAMPLES_CORRECTLY_ROUNDED
// zelrot's correctly rounded pair in its place (64-bit Windows); then the
// reference turns. The cases are made with integer
// and exact float operations only, so every build makes the same ones.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef ZELROT_MODULE_PATH
#include "mexhost.h"
#else
#include "rotation_common.h"
#include "rotation_forms.h"
#include "rotation_table.h"
#include "sincos_correctly_rounded.h"
#endif

namespace {

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

float from_bits(uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

class Cases {
 public:
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int32_t integer(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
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
  uint64_t state_ = 0x9e3779b97f4a7c15ull;
};

struct Case {
  std::vector<int32_t> dims;  // 2 or 3 sizes
  float angles[3];
  float centre[3];
  std::vector<float> input;
};

#ifdef ZELROT_MODULE_PATH

mexhost::Array singles(const float *values, int n) {
  mexhost::Array a(mexhost::ClassId::Single, {1, n});
  for (int i = 0; i < n; ++i) a.data<float>()[i] = values[i];
  return a;
}

bool turn(const Case &c, std::vector<float> &out) {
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

#else

#if defined(ZELROT_SAMPLES_CORRECTLY_ROUNDED)
void trig(float angle, float *s, float *c) {
  sincos_correctly_rounded(radian_value(angle), s, c);
}
#else
void trig(float angle, float *s, float *c) { linux64::trig_sincos(angle, s, c); }
#endif

void table_or_trig(float angle, float *s, float *c) {
  if (!rotation_table::lookup(angle, s, c)) trig(angle, s, c);
}

bool turn(const Case &c, std::vector<float> &out) {
  out.assign(c.input.size(), 0.0f);
  if (c.dims.size() == 2) {
    float s, co;
    trig(c.angles[0], &s, &co);
    linux64::rot2d_turn_reference(c.input.data(), out.data(), c.dims[0], c.dims[1], s, co, 'l',
                                  c.centre[0], c.centre[1]);
  } else {
    const Rot3dSines sines = rot3d_sines(c.angles[0], c.angles[1], c.angles[2], table_or_trig);
    linux64::rot3d_turn_reference(c.input.data(), out.data(), c.dims[0], c.dims[1], c.dims[2],
                                  sines, 'l', c.centre[0], c.centre[1], c.centre[2]);
  }
  return true;
}

#endif

std::vector<Case> fixed_cases() {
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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: samples OUT\n");
    return 2;
  }
  FILE *file = std::fopen(argv[1], "wb");  // the same bytes on Windows
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<float> out;
  for (const Case &c : fixed_cases()) {
    if (!turn(c, out)) return 1;
    for (int32_t d : c.dims) std::fprintf(file, "%d ", d);
    for (int a = 0; a < 3; ++a) std::fprintf(file, "%08x ", bits(c.angles[a]));
    for (int a = 0; a < 3; ++a) std::fprintf(file, "%08x ", bits(c.centre[a]));
    std::fputc(':', file);
    for (float v : out) std::fprintf(file, " %08x", std::isnan(v) ? 0x7fc00000u : bits(v));
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
