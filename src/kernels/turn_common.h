// Pieces of the 64-bit arithmetic that several forms share (the reference,
// the AVX2 forms, and the macOS, 64-bit Windows and Apple Silicon forms built
// on their turns), so that each is defined in one place.
#ifndef ZELROT_ROTATION_COMMON_H
#define ZELROT_ROTATION_COMMON_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// The radian value of the 64-bit builds: the angle widened to double,
// (angle * pi) / 180 in double, rounded to single.
inline float radian_value(float angle) {
  return static_cast<float>((static_cast<double>(angle) * 3.141592653589793) / 180.0);
}

// The sines and cosines of rot3d's three angles, formed at the start of a
// call.
struct Rot3dSines {
  float sin_phi, cos_phi, sin_psi, cos_psi, sin_theta, cos_theta;
};

// The first step of rot3d: the sines and cosines of phi, then psi, then
// theta, from the given form's angle_sincos.
inline Rot3dSines rot3d_sines(float phi, float psi, float theta,
                              void (*angle_sincos)(float, float *, float *)) {
  Rot3dSines s;
  angle_sincos(phi, &s.sin_phi, &s.cos_phi);
  angle_sincos(psi, &s.sin_psi, &s.cos_psi);
  angle_sincos(theta, &s.sin_theta, &s.cos_theta);
  return s;
}

// A form's whole kernels: its first step, then a turn. rot2d takes the sine
// and cosine of phi from the form's own routine (form_sincos), rot3d those of
// its three angles (rot3d_sines); then comes the given turn, over the whole
// array or, with the band's first and end row appended to the call, over
// that band of rows.
template <void (*form_sincos)(float, float *, float *), auto turn, typename... BandRows>
inline void rot2d_sines_then_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                                  std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                                  BandRows... band_rows) {
  float sin_phi;
  float cos_phi;
  form_sincos(phi, &sin_phi, &cos_phi);
  turn(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy, band_rows...);
}

template <void (*form_sincos)(float, float *, float *), auto turn, typename... BandRows>
inline void rot3d_sines_then_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                                  std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi,
                                  float theta, char interp, float cx, float cy, float cz,
                                  BandRows... band_rows) {
  const Rot3dSines sines = rot3d_sines(phi, psi, theta, form_sincos);
  turn(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz, band_rows...);
}

// The output-to-input mapping: the transpose of Rz(psi) * Rx(theta) * Rz(phi).
// m11..m33: the first digit is the row (source coordinate), the second the
// column (dx, dy, dz).
struct Rot3dCoefficients {
  float m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// Each entry in single precision; a product of three factors is the bracketed
// pair first, then the third factor.
inline Rot3dCoefficients rot3d_coefficients(const Rot3dSines &s) {
  const float sin_phi = s.sin_phi, cos_phi = s.cos_phi, sin_psi = s.sin_psi;
  const float cos_psi = s.cos_psi, sin_theta = s.sin_theta, cos_theta = s.cos_theta;
  Rot3dCoefficients m;
  m.m11 = cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi;
  m.m12 = (cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi;
  m.m13 = sin_theta * sin_phi;
  m.m21 = -(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi;
  m.m22 = (cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi;
  m.m23 = sin_theta * cos_phi;
  m.m31 = sin_theta * sin_psi;
  m.m32 = -(sin_theta * cos_psi);
  m.m33 = cos_theta;
  return m;
}

// The whole relative coordinate: x - c truncated toward zero, as a float.
// Float-to-integer conversions only ever see values strictly inside the
// 64-bit range. A difference outside it is handled without any conversion: a
// finite one is already a whole number and stays as it is; a non-finite one
// (infinite or NaN centre) becomes 0.
inline float whole_difference(std::ptrdiff_t x, float c) {
  static_assert(sizeof(std::ptrdiff_t) == 8 || sizeof(std::ptrdiff_t) == 4, "index width");
  constexpr float index_limit = sizeof(std::ptrdiff_t) == 8 ? 0x1p63f : 0x1p31f;
  const float d = static_cast<float>(x) - c;
  if (d > -index_limit && d < index_limit) {
    return static_cast<float>(static_cast<std::ptrdiff_t>(d));
  }
  return std::isfinite(d) ? d : 0.0f;
}

// A band of output rows [*row_begin, *row_end) held to [0, rows): a band
// past either end covers only the rows that exist, and one that ends before
// it begins covers none.
inline void clip_band(std::ptrdiff_t rows, std::ptrdiff_t *row_begin, std::ptrdiff_t *row_end) {
  if (*row_begin < 0) *row_begin = 0;
  if (*row_end > rows) *row_end = rows;
  if (*row_end < *row_begin) *row_end = *row_begin;
}

// The bilinear cell of the 2-D turn at a source position that has passed
// its range tests (NaN passes them): NaN for a NaN position, `outside` past
// the last index (only on an axis longer than 2^24 samples, where the last
// index is no longer exact as a float), else the cell interpolated in the
// difference form, x first. A neighbour is read only when it exists.
inline float bilinear_cell(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float sx,
                           float sy, float outside) {
  if (std::isnan(sx) || std::isnan(sy)) return std::numeric_limits<float>::quiet_NaN();
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
  if (ix > nx - 1 || iy > ny - 1) return outside;
  const float fx = sx - static_cast<float>(ix);
  const float fy = sy - static_cast<float>(iy);
  // Up to 2^24 samples an axis, ix < nx - 1 holds exactly when sx < nx - 1
  // (and likewise for y).
  const bool has_right = ix < nx - 1;
  const bool has_next_row = iy < ny - 1;
  const std::ptrdiff_t k = ix + nx * iy;
  const float c00 = in[k];
  float r0 = c00;
  if (has_right) {
    const float c10 = in[k + 1];
    r0 = c00 + fx * (c10 - c00);
  }
  float r1 = 0.0f;
  if (has_next_row) {
    const float c01 = in[k + nx];
    r1 = c01;
    if (has_right) {
      const float c11 = in[k + nx + 1];
      r1 = c01 + fx * (c11 - c01);
    }
  }
  return r0 + fy * (r1 - r0);
}

// The trilinear cell of the 3-D turn, likewise: the base line in the
// difference form, the other lines and the planes weighted, a missing
// neighbour 0 (it only ever meets a weight of 0).
inline float trilinear_cell(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                            std::ptrdiff_t nz, float sx, float sy, float sz, float outside) {
  if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
  const std::ptrdiff_t iz = static_cast<std::ptrdiff_t>(sz);
  if (ix > nx - 1 || iy > ny - 1 || iz > nz - 1) return outside;
  const float fx = sx - static_cast<float>(ix);
  const float fy = sy - static_cast<float>(iy);
  const float fz = sz - static_cast<float>(iz);
  const float gx = 1.0f - fx;
  const float gy = 1.0f - fy;
  const float gz = 1.0f - fz;

  const bool hx = ix != nx - 1;
  const bool hy = iy != ny - 1;
  const bool hz = iz != nz - 1;
  const std::ptrdiff_t nxy = nx * ny;
  const std::ptrdiff_t k = ix + nx * iy + nxy * iz;
  const float c000 = in[k];
  const float c100 = hx ? in[k + 1] : 0.0f;
  const float c010 = hy ? in[k + nx] : 0.0f;
  const float c110 = (hx && hy) ? in[k + nx + 1] : 0.0f;
  const float c001 = hz ? in[k + nxy] : 0.0f;
  const float c101 = (hz && hx) ? in[k + nxy + 1] : 0.0f;
  const float c011 = (hz && hy) ? in[k + nxy + nx] : 0.0f;
  const float c111 = (hx && hy && hz) ? in[k + nxy + nx + 1] : 0.0f;

  const float l00 = (c100 - c000) * fx + c000;
  const float l10 = c010 * gx + c110 * fx;
  const float l01 = c001 * gx + c101 * fx;
  const float l11 = c011 * gx + c111 * fx;
  const float p0 = l00 * gy + l10 * fy;
  const float p1 = l01 * gy + l11 * fy;
  return p0 * gz + p1 * fz;
}

#endif
