// The single-precision turns that every 64-bit form shares: the AVX2 form
// where this processor runs it (asked once per process), else the
// reference form; both give the same bits.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/float_form.h"

#include <cstddef>

#include "kernels/avx2/avx2_forms.h"

namespace float_form {

void rot2d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                float cy) {
  // The band covers rows 0 to ny - 1. ny goes through unchecked, since the reference band returns
  // before writing when ny is below 1.
  rot2d_turn_band(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy, 0, ny);
}

void rot3d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                float cx, float cy, float cz) {
  // The sizes are tested before multiplying because two negative ones would give a positive row
  // count: nz = -2 and ny = -3 would make 6 rows.
  rot3d_turn_band(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz, 0,
                  nz < 1 || ny < 1 || nx < 1 ? 0 : nz * ny);
}

// output_image points to the whole image, not to the band: with nx = 100 and row_begin = 3 the
// reference form starts writing at sample 300.
void rot2d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                     float cy, std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  // After the first answer is stored, this costs one atomic load per band, so callers may cut an
  // image into many bands.
  if (cpu_has_avx2()) {
    rot2d_turn_band_avx2(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                         row_begin, row_end);
    return;
  }
#endif
  rot2d_turn_band_reference(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                            row_begin, row_end);
}

// Rows run on through the slices: with ny = 4, row 9 is z = 2, y = 1.
void rot3d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                     float cx, float cy, float cz, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rot3d_turn_band_avx2(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz,
                         row_begin, row_end);
    return;
  }
#endif
  // Reached when the AVX2 form is not built or the processor lacks it; an interp other than 'l'
  // leaves the output untouched here.
  rot3d_turn_band_reference(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz,
                            row_begin, row_end);
}

}  // namespace float_form
