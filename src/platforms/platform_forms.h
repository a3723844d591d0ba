// Every platform's form of the kernels, each in its own namespace, so that
// the tests and the benchmarks can run any of them on this machine. The
// module itself only calls the entry points of kernels/rotation.h, which
// are the forms of the platform it is built for (platforms/entry.cpp). Every
// 64-bit form turns with the single-precision turns of kernels/float_form.h.
//
//   linux64    64-bit Linux: every operation in single precision (the
//              reference arithmetic), the C library's sincosf.
//   macos64    64-bit macOS: the 64-bit Linux arithmetic with the sines and
//              cosines of the double-precision routines.
//   linux32    32-bit Linux: the x87 arithmetic at register precision.
//   windows32  32-bit Windows: the x87 arithmetic of that build.
//   windows64  64-bit Windows: the 64-bit Linux arithmetic with zelrot's own
//              correctly rounded sines and cosines.
//   macos_arm64  Apple Silicon macOS: the macOS sines and cosines, then the
//              reference turns.
//   linux_arm64  ARM Linux: the 64-bit Linux arithmetic, reference turns.
//
// The x87 forms (linux32, windows32) are compiled only for x86 with GCC or
// Clang; every other form builds with any C++17 compiler, windows64 only
// where doubles are rounded as SSE2 rounds them (not in x87 builds).
#ifndef ZELROT_PLATFORMS_PLATFORM_FORMS_H
#define ZELROT_PLATFORMS_PLATFORM_FORMS_H

#include <cstddef>
#include <cstdint>

#include "kernels/avx2/avx2_forms.h"
#include "kernels/float_form.h"
#include "kernels/sincos_correctly_rounded.h"
#include "kernels/turn_common.h"

namespace linux64 {

// Radian value (float)(((double)angle * pi) / 180), then sincosf.
void trig_sincos(float angle, float *sine, float *cosine);
// The exact-angle table, otherwise trig_sincos.
void angle_sincos(float angle, float *sine, float *cosine);

// The reference forms: the sines and cosines, then the reference turns
// (kernels/float_form.h), the plain per-sample loops that define every
// result bit for bit.
void rot2d_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float phi, char interp, float cx, float cy);
void rot3d_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                     char interp, float cx, float cy, float cz);

#if ZELROT_HAVE_AVX2_FORM
// The same with the AVX2 turns (kernels/avx2/avx2_forms.h). Only call them
// when cpu_has_avx2() is true.
void rot2d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy);
void rot3d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz);
#endif

// The whole kernels of this platform: sines and cosines, then the turn.
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
// The same over a band of rows (see rot2d_turn_band_reference).
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);

}  // namespace linux64

// 64-bit macOS: the radian value of 64-bit Linux, widened to double, its
// double-precision sine and cosine, each rounded to single; then the 64-bit
// Linux turns (reference or AVX2, chosen once per process).
namespace macos64 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);
}  // namespace macos64

// 32-bit Linux: the x87 arithmetic at register precision (64-bit
// significand), every such value a long double; 32-bit signed sizes and
// indices in every build.
namespace linux32 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           std::int32_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
}  // namespace linux32

// 32-bit Windows: the x87 arithmetic of that build, at the register
// precision the host process has set; 32-bit signed sizes and indices.
namespace windows32 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           std::int32_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
}  // namespace windows32

// 64-bit Windows: the 64-bit Linux radian value, its correctly rounded sine
// and cosine (kernels/sincos_correctly_rounded.h), then the 64-bit Linux turns
// (reference or AVX2, chosen once per process). Not in the x87 builds, where
// the correctly rounded pair does not exist.
#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED
namespace windows64 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);
}  // namespace windows64
#endif

// Apple Silicon macOS: the sines and cosines of macos64, then the reference
// turns.
namespace macos_arm64 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);
}  // namespace macos_arm64

// ARM Linux: the sines and cosines of linux64, then the reference turns.
namespace linux_arm64 {
void trig_sincos(float angle, float *sine, float *cosine);
void angle_sincos(float angle, float *sine, float *cosine);
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);
}  // namespace linux_arm64

#endif
