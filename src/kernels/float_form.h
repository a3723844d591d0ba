// The single-precision turns that every 64-bit form shares: 64-bit Linux,
// 64-bit Windows, both macOS forms and ARM Linux all form their sines and
// cosines their own way, then turn with these. Every product, sum and
// difference is one single-precision operation rounded on its own.
#ifndef ZELROT_KERNELS_FLOAT_FORM_H
#define ZELROT_KERNELS_FLOAT_FORM_H

#include <cstddef>

#include "kernels/turn_common.h"

namespace float_form {

// The same turns given the sines and cosines already formed: everything the
// kernels do after their first step. Every 64-bit form
// shares them.
void rot2d_turn_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                          float cy);
void rot3d_turn_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                          char interp, float cx, float cy, float cz);

// Bands: the same turns over a band of whole output rows, rows row_begin to
// row_end - 1, writing exactly the samples the whole turn writes there and
// nothing else. In 2-D a row is one y; in 3-D the rows are counted through
// the whole volume, row z * ny + y, so that a band is any run of whole rows
// and whole slices. A band past either end is cut to the rows that exist.
// The whole turn is the band of every row (ny in 2-D, nz * ny in 3-D).
// Every 64-bit form built on these turns gets its bands from them.
void rot2d_turn_band_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                               std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp,
                               float cx, float cy, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end);
void rot3d_turn_band_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                               std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                               char interp, float cx, float cy, float cz,
                               std::ptrdiff_t row_begin, std::ptrdiff_t row_end);

// The fastest form this processor runs (AVX2 or the reference), chosen once
// per process; bit-identical to the reference.
void rot2d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx, float cy);
void rot3d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                float cx, float cy, float cz);

void rot2d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                     float cy, std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                     float cx, float cy, float cz, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end);

}  // namespace float_form

#endif
