// The Apple Silicon form: the sines and cosines of the 64-bit macOS form (the
// radian value widened to double, the platform's combined double sine and
// cosine, each rounded to single), then the reference turns, so that an
// M-series Mac gives the samples the Intel Mac module gives on the same macOS.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"

namespace macos_arm64 {

void trig_sincos(float angle, float *sine, float *cosine) {
  macos64::trig_sincos(angle, sine, cosine);
}

void angle_sincos(float angle, float *sine, float *cosine) {
  macos64::angle_sincos(angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_reference>(input_image, output_image, nx,
                                                                    ny, phi, interp, cx, cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_reference>(
      input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}

void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_band_reference>(
      input_image, output_image, nx, ny, phi, interp, cx, cy, row_begin, row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_band_reference>(
      input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz, row_begin,
      row_end);
}

}  // namespace macos_arm64
