// The ARM Linux form: the 64-bit Linux form (radian value, the C library's
// sincosf) with the reference turns.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"

namespace linux_arm64 {

// Forwards to linux64 so that both forms share one radian value and one sincosf call; it also
// serves as the template argument of rot2d_band below.
void trig_sincos(float angle, float *sine, float *cosine) {
  linux64::trig_sincos(angle, sine, cosine);
}

// The exact-angle table is tried first; on a miss linux64's own trig_sincos runs, not the one
// above.
void angle_sincos(float angle, float *sine, float *cosine) {
  linux64::angle_sincos(angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  // Not linux64::rot2d, whose turn is float_form::rot2d_turn rather than the reference one.
  linux64::rot2d_reference(input_image, output_image, nx, ny, phi, interp, cx, cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  linux64::rot3d_reference(input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy,
                           cz);
}

void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  // linux64 has no band function with the reference turn, so the pair is put together here. It
  // must take trig_sincos, as rot2d_reference does, for bands to use the same sines as the whole
  // image.
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_band_reference>(
      input_image, output_image, nx, ny, phi, interp, cx, cy, row_begin, row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  // Takes angle_sincos, not trig_sincos as in 2-D, to match rot3d_reference: at an angle found in
  // the table the two could differ, and bands would then disagree with the whole volume.
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_band_reference>(
      input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz, row_begin,
      row_end);
}

}  // namespace linux_arm64
