// The AVX2 forms of the single-precision turns, for the dispatch in
// kernels/float_turns.cpp and for the tests and benchmarks that need to run
// this form in particular. The modules call the turns of kernels/float_form.h,
// which run the fastest form this processor has (asked once per process).
#ifndef ZELROT_KERNELS_AVX2_FORMS_H
#define ZELROT_KERNELS_AVX2_FORMS_H

#include <cstddef>

#include "kernels/turn_common.h"

// The AVX2 forms exist in the 64-bit x86 builds made with GCC or Clang.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZELROT_HAVE_AVX2_FORM 1
#else
#define ZELROT_HAVE_AVX2_FORM 0
#endif

// True when the running processor and operating system support AVX2 (CPUID
// and the saved register state in XCR0). Asked once per process; every later
// call returns the answer kept then.
bool cpu_has_avx2();

#if ZELROT_HAVE_AVX2_FORM
namespace float_form {
// Bit-identical to the _turn_reference forms (kernels/float_form.h). Only
// call them when cpu_has_avx2() is true. Sizes the vector form does not take
// (an axis longer than 2^24 samples, more samples than int32 gather offsets
// reach) are handed to the reference form.
void rot2d_turn_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                     float cy);
void rot3d_turn_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                     char interp, float cx, float cy, float cz);
// Bands of rows, as rot2d_turn_band_reference / rot3d_turn_band_reference.
// The tiles and blocks stay where the whole turn puts them; a band takes the
// part of each that lies within it, in the same order.
void rot2d_turn_band_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                          float cy, std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_turn_band_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                          char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                          std::ptrdiff_t row_end);
}  // namespace float_form
#endif

#endif
