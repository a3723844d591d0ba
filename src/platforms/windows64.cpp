// The 64-bit Windows form: the 64-bit Linux form in every step but one. The
// radian value is the 64-bit Linux one; its sine and cosine are zelrot's own
// correctly rounded pair, never the C runtime's (MinGW's sincosf misses hard
// rounding cases and fails for most radian values from 2^24 on). After them
// come the 64-bit Linux turns, AVX2 or the reference, chosen once per process.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"
#include "kernels/angle_table.h"
#include "kernels/sincos_correctly_rounded.h"

// Only where the correctly rounded pair exists: not in the x87 builds.
#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED

namespace windows64 {

void trig_sincos(float angle, float *sine, float *cosine) {
  sincos_correctly_rounded(radian_value(angle), sine, cosine);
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
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_band>(
      input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz, row_begin,
      row_end);
}

}  // namespace windows64

#endif
