// The reference form of the rotation kernels: the arithmetic that defines
// every result. Every product, sum and difference is a single-precision
// operation rounded on its own, in the grouping written here; the build keeps
// the compiler from fusing or regrouping them (-ffp-contract=off, no
// fast-math).
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/float_form.h"

#include "kernels/turn_common.h"

#include <cmath>
#include <cstdint>

namespace float_form {

namespace {

// One output sample of rot2d: the source position, its range tests and the
// bilinear interpolation. Range tests are written so that NaN passes them.
inline float rot2d_sample(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float lastx,
                          float lasty, float cos_phi, float sin_phi, float cx, float cy, float dx,
                          float dy) {
  const float sx = (cx + cos_phi * dx) + sin_phi * dy;
  if (sx < 0.0f || sx > lastx) return 0.0f;
  const float sy = (cy - sin_phi * dx) + cos_phi * dy;
  if (sy < 0.0f || sy > lasty) return 0.0f;
  return bilinear_cell(in, nx, ny, sx, sy, 0.0f);
}

// One output sample of rot3d, given its whole-number relative coordinates.
inline float rot3d_sample(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                          std::ptrdiff_t nz, float lastx, float lasty, float lastz,
                          const Rot3dCoefficients &m, float cx, float cy, float cz, float dx,
                          float dy, float dz) {
  const float sx = ((m.m11 * dx + cx) + m.m12 * dy) + m.m13 * dz;
  if (sx < 0.0f || sx > lastx) return 0.0f;
  const float sy = ((m.m21 * dx + cy) + m.m22 * dy) + m.m23 * dz;
  if (sy < 0.0f || sy > lasty) return 0.0f;
  const float sz = ((m.m31 * dx + cz) + m.m32 * dy) + m.m33 * dz;
  if (sz < 0.0f || sz > lastz) return 0.0f;
  return trilinear_cell(in, nx, ny, nz, sx, sy, sz, 0.0f);
}

}  // namespace

void rot2d_turn_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                          float cy) {
  rot2d_turn_band_reference(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                            0, ny);
}

void rot2d_turn_band_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                               std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp,
                               float cx, float cy, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end) {
  if (interp != 'l') return;
  if (ny < 1) return;
  clip_band(ny, &row_begin, &row_end);

  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  // The relative coordinates are running sums, one addition of 1 per step;
  // a band starts from the sum the whole call has reached at its first row.
  float dy = -cy;
  for (std::ptrdiff_t y = 0; y < row_begin; ++y) dy = dy + 1.0f;
  float *out = output_image + nx * row_begin;
  for (std::ptrdiff_t y = row_begin; y < row_end; ++y) {
    float dx = -cx;
    for (std::ptrdiff_t x = 0; x < nx; ++x) {
      *out++ = rot2d_sample(input_image, nx, ny, lastx, lasty, cos_phi, sin_phi, cx, cy, dx, dy);
      dx = dx + 1.0f;
    }
    dy = dy + 1.0f;
  }
}

void rot3d_turn_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                          std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                          char interp, float cx, float cy, float cz) {
  rot3d_turn_band_reference(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz, 0,
                            nz < 1 || ny < 1 || nx < 1 ? 0 : nz * ny);
}

void rot3d_turn_band_reference(const float *input_image, float *output_image, std::ptrdiff_t nx,
                               std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines,
                               char interp, float cx, float cy, float cz,
                               std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  if (interp != 'l') return;
  // Without samples along x there is nothing to write (and ny * nz need not
  // be a count of anything).
  if (nz < 1 || ny < 1 || nx < 1) return;
  clip_band(nz * ny, &row_begin, &row_end);

  const Rot3dCoefficients m = rot3d_coefficients(sines);

  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  const float lastz = static_cast<float>(nz - 1);
  float *out = output_image + nx * row_begin;
  for (std::ptrdiff_t row = row_begin; row < row_end; ++row) {
    const std::ptrdiff_t z = row / ny;
    const std::ptrdiff_t y = row % ny;
    const float dz = whole_difference(z, cz);
    const float dy = whole_difference(y, cy);
    for (std::ptrdiff_t x = 0; x < nx; ++x) {
      const float dx = whole_difference(x, cx);
      *out++ = rot3d_sample(input_image, nx, ny, nz, lastx, lasty, lastz, m, cx, cy, cz, dx, dy,
                            dz);
    }
  }
}

}  // namespace float_form
