// The 64-bit Linux form: the radian value in single precision, the C
// library's sincosf, then the single-precision turns (AVX2 or reference,
// chosen once per process). The reference arithmetic of every 64-bit form.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>

#include "kernels/angle_table.h"
#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"

namespace linux64 {

void trig_sincos(float angle, float *sine, float *cosine) {
  const float radians = radian_value(angle);
#if defined(__GLIBC__) || defined(__MINGW32__)
  sincosf(radians, sine, cosine);
#else
  // sincosf is an extension of glibc (the 64-bit Linux form's routine) and
  // MinGW, not standard C++. The modules built elsewhere never call this form
  // (macOS and Windows have their own sines and cosines); the standard
  // single-precision pair keeps it compiling with any C++17 library.
  *sine = std::sin(radians);
  *cosine = std::cos(radians);
#endif
}

void angle_sincos(float angle, float *sine, float *cosine) {
  if (!angle_table::lookup(angle, sine, cosine)) trig_sincos(angle, sine, cosine);
}

void rot2d_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_reference>(input_image, output_image, nx, ny, phi,
                                                           interp, cx, cy);
}

void rot3d_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                     char interp, float cx, float cy, float cz) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_reference>(input_image, output_image, nx, ny, nz,
                                                            phi, psi, theta, interp, cx, cy, cz);
}

#if ZELROT_HAVE_AVX2_FORM
void rot2d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_avx2>(input_image, output_image, nx,
                                                                  ny, phi, interp, cx, cy);
}

void rot3d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_avx2>(
      input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}
#endif

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn>(input_image, output_image, nx, ny, phi, interp, cx,
                                                 cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn>(input_image, output_image, nx, ny, nz, phi, psi,
                                                  theta, interp, cx, cy, cz);
}

void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  rot2d_sines_then_turn<trig_sincos, float_form::rot2d_turn_band>(input_image, output_image, nx, ny, phi,
                                                      interp, cx, cy, row_begin, row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  rot3d_sines_then_turn<angle_sincos, float_form::rot3d_turn_band>(input_image, output_image, nx, ny, nz, phi,
                                                       psi, theta, interp, cx, cy, cz, row_begin,
                                                       row_end);
}

}  // namespace linux64
