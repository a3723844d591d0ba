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
// reference turns. The cases are the fixed set of sample_cases.h, which every
// build makes alike.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sample_cases.h"
#ifndef ZELROT_MODULE_PATH
#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"
#include "kernels/angle_table.h"
#include "kernels/sincos_correctly_rounded.h"
#endif

namespace {

using namespace sample_cases;

// With ZELROT_MODULE_PATH each case is turned by the module (turn in
// sample_cases.h); without it, by the composition that defines the platform.
#ifndef ZELROT_MODULE_PATH

#if defined(ZELROT_SAMPLES_CORRECTLY_ROUNDED)
void trig(float angle, float *s, float *c) {
  sincos_correctly_rounded(radian_value(angle), s, c);
}
#else
void trig(float angle, float *s, float *c) { linux64::trig_sincos(angle, s, c); }
#endif

void table_or_trig(float angle, float *s, float *c) {
  if (!angle_table::lookup(angle, s, c)) trig(angle, s, c);
}

bool turn(const Case &c, std::vector<float> &out) {
  out.assign(c.input.size(), 0.0f);
  if (c.dims.size() == 2) {
    rot2d_sines_then_turn<trig, float_form::rot2d_turn_reference>(
        c.input.data(), out.data(), c.dims[0], c.dims[1], c.angles[0], 'l', c.centre[0],
        c.centre[1]);
  } else {
    rot3d_sines_then_turn<table_or_trig, float_form::rot3d_turn_reference>(
        c.input.data(), out.data(), c.dims[0], c.dims[1], c.dims[2], c.angles[0], c.angles[1],
        c.angles[2], 'l', c.centre[0], c.centre[1], c.centre[2]);
  }
  return true;
}

#endif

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
    write_case_head(file, c);
    for (float v : out) std::fprintf(file, " %08x", std::isnan(v) ? 0x7fc00000u : bits(v));
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
