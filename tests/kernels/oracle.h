// An independent, deliberately plain transcription of the kernels' arithmetic
// (64-bit Linux form), used only to check the kernels bit for bit. It shares
// no code with src/: every formula is written out again, step by step, with
// the range tests and neighbour conditions in their literal form. It has no
// guard for axes longer than 2^24 samples, so it is only ever called on
// smaller arrays.
#ifndef ZELROT_TESTS_ORACLE_H
#define ZELROT_TESTS_ORACLE_H

#include <cstddef>

namespace oracle {

// Radian value (float)(((double)angle * pi) / 180), then sincosf.
void trig_sincos(float angle, float *sine, float *cosine);

// The 16-row exact-angle table under IEEE equality, every row visited;
// otherwise trig_sincos.
void angle_sincos(float angle, float *sine, float *cosine);

// fuse_first_product: evaluate the first product and sum of each source
// coordinate (cx + cos*dx in 2-D, m11*dx + cx in 3-D, and likewise for the
// other coordinates) as one fused multiply-add. Only the numerics test sets
// it, to show what a contracting build would produce.
void rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
           char interp, float cx, float cy, bool fuse_first_product = false);

void rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
           float phi, float psi, float theta, char interp, float cx, float cy, float cz,
           bool fuse_first_product = false);

// 64-bit macOS: the same radian value, widened to double, then the C
// library's double sin and cos, each rounded to single.
void macos_trig_sincos(float angle, float *sine, float *cosine);
// The table, otherwise macos_trig_sincos.
void macos_angle_sincos(float angle, float *sine, float *cosine);

// The kernels above with the sines and cosines of the 64-bit macOS form
// (2-D: macos_trig_sincos; 3-D: macos_angle_sincos). The rest of the
// arithmetic is the same on both platforms.
void macos_rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
                 char interp, float cx, float cy);
void macos_rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                 std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                 float cy, float cz);

// 64-bit Windows: the same radian value, then zelrot's correctly rounded
// single-precision sine and cosine (taken as given: it has tests of its own).
void windows64_trig_sincos(float angle, float *sine, float *cosine);
void windows64_angle_sincos(float angle, float *sine, float *cosine);
void windows64_rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     float phi, char interp, float cx, float cy);
void windows64_rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                     float cy, float cz);

}  // namespace oracle

#endif
