// flags_results: prints, one line each, the results whose bits must not
// depend on the compiler's flags: the correctly rounded sine and cosine of
// every input of its double-double path, of the hardest rounding cases and of
// the floats around them; and the samples of every form of the kernels, and
// of the batch threads, on the fixed table of 2-D and 3-D cases and on a few
// larger ones, each case as a digest of its samples' bits (every NaN counts
// as the default NaN).
//
// check-hostile-flags.sh runs it linked with the kernels as the project
// builds them and with the kernels built again under hostile flags (FMA
// contraction allowed, -march=native), by GCC and by Clang, and compares the
// outputs line for line. This file itself is always built with the project's
// flags; only the code under test changes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "../kernels/sample_bits.h"
#include "../samples/sample_cases.h"
#include "../trig/accurate_path_inputs.h"
#include "batch/batch.h"
#include "kernels/avx2/avx2_forms.h"
#include "platforms/platform_forms.h"
#include "kernels/sincos_correctly_rounded.h"

namespace {

using sample_cases::Case;

std::uint32_t canonical(float v) { return std::isnan(v) ? 0x7fc00000u : support::bits(v); }

// FNV-1a over the samples' bits.
std::uint64_t digest(const std::vector<float> &samples) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (float v : samples) {
    const std::uint32_t b = canonical(v);
    for (int k = 0; k < 4; ++k) {
      h ^= (b >> (8 * k)) & 0xffu;
      h *= 0x100000001b3u;
    }
  }
  return h;
}

void print_sincos(const char *list, std::uint32_t bits) {
  float s, c;
  sincos_correctly_rounded(support::from_bits(bits), &s, &c);
  std::printf("sincos %s %08x: %08x %08x\n", list, bits, canonical(s), canonical(c));
}

// The inputs the exhaustive check found nearest a point halfway between two
// singles (tests/trig/sincos_test.cpp), and the float nearest a multiple of
// pi/2 relative to its size.
const std::uint32_t kHardest[] = {0x73243f06u, 0x46199998u, 0x55cafb2au, 0x4371ade3u, 0x6115cb11u,
                                  0x59443c0au, 0x5f18b878u, 0x50a3e87fu, 0x7a4b1a27u};

void print_trig() {
  for (std::uint32_t b : kAccuratePathInputs) print_sincos("double-double path", b);
  for (std::uint32_t b : kHardest) {
    print_sincos("hardest", b);
    print_sincos("hardest", b | 0x80000000u);
    // The 2 * 4096 floats around it, as one digest.
    std::vector<float> around;
    for (std::uint32_t i = b - 4096; i <= b + 4096; ++i) {
      float s, c;
      sincos_correctly_rounded(support::from_bits(i), &s, &c);
      around.push_back(s);
      around.push_back(c);
    }
    std::printf("sincos around %08x: %016llx\n", b, static_cast<unsigned long long>(digest(around)));
  }
  for (std::uint32_t b : {0x7f800000u, 0xff800000u, 0x7fc00000u, 0x00000001u, 0x80000000u,
                          0x7f7fffffu, 0x3f490fdau, 0x3f490fdbu})
    print_sincos("edge", b);
}

// Every form of the kernels, called as the tests call them.
struct Form {
  const char *name;
  void (*rot2d)(const Case &, float *);
  void (*rot3d)(const Case &, float *);
};

template <auto kernel>
void call2d(const Case &c, float *out) {
  kernel(c.input.data(), out, c.dims[0], c.dims[1], c.angles[0], 'l', c.centre[0], c.centre[1]);
}

template <auto kernel>
void call3d(const Case &c, float *out) {
  kernel(c.input.data(), out, c.dims[0], c.dims[1], c.dims[2], c.angles[0], c.angles[1],
         c.angles[2], 'l', c.centre[0], c.centre[1], c.centre[2]);
}

const Form kForms[] = {
    {"linux64 reference", call2d<linux64::rot2d_reference>, call3d<linux64::rot3d_reference>},
#if ZELROT_HAVE_AVX2_FORM
    {"linux64 avx2", call2d<linux64::rot2d_avx2>, call3d<linux64::rot3d_avx2>},
#endif
    {"macos64", call2d<macos64::rot2d>, call3d<macos64::rot3d>},
    {"windows64", call2d<windows64::rot2d>, call3d<windows64::rot3d>},
    {"macos_arm64", call2d<macos_arm64::rot2d>, call3d<macos_arm64::rot3d>},
    {"linux_arm64", call2d<linux_arm64::rot2d>, call3d<linux_arm64::rot3d>},
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)  // as CMake's ZELROT_X87_FORMS
    {"linux32", call2d<linux32::rot2d>, call3d<linux32::rot3d>},
    {"windows32", call2d<windows32::rot2d>, call3d<windows32::rot3d>},
#endif
};

// Larger cases than the fixed table's, so that the vector forms' whole
// steps, tiles and blocks are taken: a few sizes, angles and centres.
std::vector<Case> larger_cases() {
  sample_cases::Cases random(7);
  struct Shape {
    std::vector<std::int32_t> dims;
    float angles[3];
    float centre[3];
  };
  const Shape shapes[] = {
      {{97, 61}, {30.0f, 0, 0}, {48.0f, 30.0f, 0}},
      {{128, 72}, {-17.25f, 0, 0}, {63.5f, 35.5f, 0}},
      {{80, 80}, {1e-3f, 0, 0}, {40.125f, 39.0f, 0}},
      {{64, 96}, {200.5f, 0, 0}, {-3.0f, 100.0f, 0}},
      {{33, 29, 17}, {30.0f, 20.0f, 10.0f}, {16.0f, 14.0f, 8.0f}},
      {{40, 24, 20}, {-75.5f, 12.0f, 141.0f}, {19.5f, 11.25f, 9.0f}},
      {{24, 40, 16}, {90.0f, 45.0f, 0.0f}, {12.0f, 20.0f, 8.0f}},
  };
  std::vector<Case> cases;
  for (const Shape &shape : shapes) {
    Case c;
    c.dims = shape.dims;
    for (int a = 0; a < 3; ++a) {
      c.angles[a] = shape.angles[a];
      c.centre[a] = shape.centre[a];
    }
    std::size_t n = 1;
    for (std::int32_t d : c.dims) n *= static_cast<std::size_t>(d);
    c.input.resize(n);
    for (float &s : c.input) s = random.sample();
    cases.push_back(c);
  }
  return cases;
}

void print_kernels(const char *set, const std::vector<Case> &cases) {
  std::vector<float> out;
  for (const Form &form : kForms) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case &c = cases[i];
      out.assign(c.input.size(), 0.0f);
      (c.dims.size() == 2 ? form.rot2d : form.rot3d)(c, out.data());
      std::printf("%s %s %zu: %016llx\n", form.name, set, i,
                  static_cast<unsigned long long>(digest(out)));
    }
  }
}

// The batch threads: three orientations of each larger case on three threads.
void print_batch(const std::vector<Case> &cases) {
  std::vector<float> out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    out.assign(3 * c.input.size(), 0.0f);
    if (c.dims.size() == 2) {
      const float phi[] = {c.angles[0], 45.0f, -123.75f};
      rotate_batch_2d(c.input.data(), out.data(), c.dims[0], c.dims[1], phi, 3, c.centre[0],
                      c.centre[1], 3);
    } else {
      const float angles[] = {c.angles[0], 45.0f, -123.75f, c.angles[1], 0.0f, 33.0f,
                              c.angles[2], 270.0f, 7.5f};
      rotate_batch_3d(c.input.data(), out.data(), c.dims[0], c.dims[1], c.dims[2], angles, 3,
                      c.centre[0], c.centre[1], c.centre[2], 3);
    }
    std::printf("batch larger %zu: %016llx\n", i, static_cast<unsigned long long>(digest(out)));
  }
}

}  // namespace

int main() {
  print_trig();
  print_kernels("fixed", sample_cases::fixed_cases());
  const std::vector<Case> larger = larger_cases();
  print_kernels("larger", larger);
  print_batch(larger);
  return std::fclose(stdout) == 0 ? 0 : 1;
}
