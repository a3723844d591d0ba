// The 64-bit macOS form: the radian value of the 64-bit Linux form, widened
// to double, its double-precision sine and cosine (which the compiler turns
// into the platform's combined routine, __sincos_stret), each rounded to
// single. Everything after the sines and cosines is the 64-bit Linux
// arithmetic, reference or AVX2, chosen once per process.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"
#include "kernels/angle_table.h"

namespace macos64 {

void trig_sincos(float angle, float *sine, float *cosine) {
  const double radians = radian_value(angle);
  *sine = static_cast<float>(std::sin(radians));
  *cosine = static_cast<float>(std::cos(radians));
}

void angle_sincos(float angle, float *sine, float *cosine) {
  if (!angle_table::lookup(angle, sine, cosine)) trig_sincos(angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn>(input_image, output_image, nx, ny, phi,
                                                          interp, cx, cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn>(input_image, output_image, nx, ny, nz,
                                                           phi, psi, theta, interp, cx, cy, cz);
}

void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_band>(
      input_image, output_image, nx, ny, phi, interp, cx, cy, row_begin, row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_band>(input_image, output_image, nx, ny,
                                                                nz, phi, psi, theta, interp, cx, cy,
                                                                cz, row_begin, row_end);
}

}  // namespace macos64
