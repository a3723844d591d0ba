// Pieces of the 64-bit arithmetic that several forms share (the reference,
// the AVX2 forms, and the macOS, 64-bit Windows and Apple Silicon forms built
// on their turns), so that each is defined in one place.
#ifndef ZELROT_ROTATION_COMMON_H
#define ZELROT_ROTATION_COMMON_H

#include <cmath>
#include <cstddef>
#include <cstdint>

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

#endif
