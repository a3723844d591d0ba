// The 32-bit Linux form of the kernels: the formulas of the reference form
// evaluated in the x87 unit at its register precision (the 64-bit
// significand Linux sets), rounded to single only where this build stores a
// float. Every value held at register precision is a long double object and
// every rounding to single is a call of x87::to_single, so the form gives the
// same bits in the 64-bit tests as in zelrot.mexglx. Sizes,
// counters, integer parts and indices are 32-bit signed.
//
// What differs from the reference form:
//   trig_sincos  (pi * angle) / 180 at register precision, rounded to single;
//                then the double-precision sin and cos, each rounded to single.
//   angle_sincos the table is filled on every call, its irrational entries as
//                sqrt(3) * 0.5 and sqrt(2) * 0.5 rounded to single.
//   rot2d        dx, dy, sx, sy never rounded; the range tests and the tests
//                for the last column and row see the unrounded coordinates;
//                fx, fy are the unrounded fractions rounded to single (which
//                can give exactly 1); the interpolation is rounded once, when
//                the sample is stored.
//   rot3d        x - cx not rounded before its truncation; the coefficients
//                rounded to single except m12; sx, sy, sz never rounded and
//                tested against the exact last indices; fx and 1 - fx (and so
//                on) from the unrounded fraction, each rounded to single; the
//                interpolation rounded once, when the sample is stored.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>
#include <cstdint>
#include <limits>

#include "platforms/platform_forms.h"
#include "kernels/angle_table.h"
#include "kernels/x87/x87_arithmetic.h"

namespace linux32 {

namespace {

using std::int32_t;
using real = long double;  // a value at x87 register precision

const float not_a_number = std::numeric_limits<float>::quiet_NaN();

// pi as the double 3.141592653589793, widened: not a long double literal.
const real pi = static_cast<real>(3.141592653589793);

x87::Table exact_angle_table() {
  const float h3 = x87::to_single(std::sqrt(3.0) * 0.5);
  const float h2 = x87::to_single(std::sqrt(2.0) * 0.5);
  return x87::fill_table(h3, h2);
}

void table_sincos(const x87::Table &table, float angle, float *sine, float *cosine) {
  if (!angle_table::lookup(angle, table.sine, table.cosine, sine, cosine)) {
    trig_sincos(angle, sine, cosine);
  }
}

// One output sample of rot2d. Range tests are written so that NaN passes them.
inline float rot2d_sample(const float *in, int32_t nx, int32_t ny, real lastx, real lasty,
                          real cos_phi, real sin_phi, real cx, real cy, real dx, real dy) {
  const real sx = (cx + cos_phi * dx) + sin_phi * dy;
  if (sx < 0 || sx > lastx) return 0.0f;
  const real sy = (cy - sin_phi * dx) + cos_phi * dy;
  if (sy < 0 || sy > lasty) return 0.0f;
  if (std::isnan(sx) || std::isnan(sy)) return not_a_number;

  const int32_t ix = x87::integer_part(sx);
  const int32_t iy = x87::integer_part(sy);
  // Never taken: the unrounded coordinate was tested against the exact last
  // index, so on an axis of any 32-bit length the integer part lies inside.
  // Kept so that no read rests on that alone.
  if (ix > nx - 1 || iy > ny - 1) return 0.0f;
  const real fx = x87::to_single(sx - static_cast<real>(ix));
  const real fy = x87::to_single(sy - static_cast<real>(iy));

  const bool has_right = sx < lastx;
  const bool has_next_row = sy < lasty;
  const int32_t k = ix + nx * iy;
  const real c00 = in[k];
  real r0 = c00;
  if (has_right) {
    const real c10 = in[k + 1];
    r0 = c00 + fx * (c10 - c00);
  }
  real r1 = 0;
  if (has_next_row) {
    const real c01 = in[k + nx];
    r1 = c01;
    if (has_right) {
      const real c11 = in[k + nx + 1];
      r1 = c01 + fx * (c11 - c01);
    }
  }
  return x87::to_single(r0 + fy * (r1 - r0));
}

// rot3d's coefficients: each evaluated at register precision and rounded to
// single once, except m12, which is not rounded.
struct Coefficients {
  real m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

Coefficients coefficients(const Rot3dSines &s) {
  const real sin_phi = s.sin_phi, cos_phi = s.cos_phi, sin_psi = s.sin_psi;
  const real cos_psi = s.cos_psi, sin_theta = s.sin_theta, cos_theta = s.cos_theta;
  Coefficients m;
  m.m11 = x87::to_single(cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi);
  m.m12 = (cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi;
  m.m13 = x87::to_single(sin_theta * sin_phi);
  m.m21 = x87::to_single(-(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi);
  m.m22 = x87::to_single((cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi);
  m.m23 = x87::to_single(sin_theta * cos_phi);
  m.m31 = x87::to_single(sin_theta * sin_psi);
  m.m32 = x87::to_single(-(sin_theta * cos_psi));
  m.m33 = cos_theta;
  return m;
}

// One output sample of rot3d, given its whole relative coordinates.
inline float rot3d_sample(const float *in, int32_t nx, int32_t ny, int32_t nz, int32_t nxy,
                          real lastx, real lasty, real lastz, const Coefficients &m, real cx,
                          real cy, real cz, real dx, real dy, real dz) {
  const real sx = ((m.m11 * dx + cx) + m.m12 * dy) + m.m13 * dz;
  if (sx < 0 || sx > lastx) return 0.0f;
  const real sy = ((m.m21 * dx + cy) + m.m22 * dy) + m.m23 * dz;
  if (sy < 0 || sy > lasty) return 0.0f;
  const real sz = ((m.m31 * dx + cz) + m.m32 * dy) + m.m33 * dz;
  if (sz < 0 || sz > lastz) return 0.0f;
  if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) return not_a_number;

  const int32_t ix = x87::integer_part(sx);
  const int32_t iy = x87::integer_part(sy);
  const int32_t iz = x87::integer_part(sz);
  // Never taken (see rot2d_sample).
  if (ix > nx - 1 || iy > ny - 1 || iz > nz - 1) return 0.0f;
  const real ux = sx - static_cast<real>(ix);  // the unrounded fractions
  const real uy = sy - static_cast<real>(iy);
  const real uz = sz - static_cast<real>(iz);
  const real fx = x87::to_single(ux), gx = x87::to_single(1 - ux);
  const real fy = x87::to_single(uy), gy = x87::to_single(1 - uy);
  const real fz = x87::to_single(uz), gz = x87::to_single(1 - uz);

  const bool hx = ix != nx - 1;
  const bool hy = iy != ny - 1;
  const bool hz = iz != nz - 1;
  const int32_t k = ix + nx * iy + nxy * iz;
  const real c000 = in[k];
  const real c100 = hx ? in[k + 1] : 0.0f;
  const real c010 = hy ? in[k + nx] : 0.0f;
  const real c110 = (hx && hy) ? in[k + nx + 1] : 0.0f;
  const real c001 = hz ? in[k + nxy] : 0.0f;
  const real c101 = (hz && hx) ? in[k + nxy + 1] : 0.0f;
  const real c011 = (hz && hy) ? in[k + nxy + nx] : 0.0f;
  const real c111 = (hx && hy && hz) ? in[k + nxy + nx + 1] : 0.0f;

  const real l00 = (c100 - c000) * fx + c000;
  const real l10 = c010 * gx + c110 * fx;
  const real l01 = c001 * gx + c101 * fx;
  const real l11 = c011 * gx + c111 * fx;
  const real p0 = l00 * gy + l10 * fy;
  const real p1 = l01 * gy + l11 * fy;
  return x87::to_single(p0 * gz + p1 * fz);
}

}  // namespace

void trig_sincos(float angle, float *sine, float *cosine) {
  const real radians_unrounded = (pi * static_cast<real>(angle)) / static_cast<real>(180.0);
  const double radians = x87::to_single(radians_unrounded);
  *sine = x87::to_single(std::sin(radians));
  *cosine = x87::to_single(std::cos(radians));
}

void angle_sincos(float angle, float *sine, float *cosine) {
  table_sincos(exact_angle_table(), angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, int32_t nx, int32_t ny, float phi,
           char interp, float cx, float cy) {
  float sin_phi;
  float cos_phi;
  trig_sincos(phi, &sin_phi, &cos_phi);
  if (interp != 'l') return;
  if (ny < 1) return;

  const real lastx = x87::last_index(nx);
  const real lasty = x87::last_index(ny);
  float *out = output_image;
  // The relative coordinates are running sums at register precision.
  real dy = -static_cast<real>(cy);
  for (int32_t y = 0; y < ny; ++y) {
    real dx = -static_cast<real>(cx);
    for (int32_t x = 0; x < nx; ++x) {
      *out++ = rot2d_sample(input_image, nx, ny, lastx, lasty, cos_phi, sin_phi, cx, cy, dx, dy);
      dx = dx + 1;
    }
    dy = dy + 1;
  }
}

void rot3d(const float *input_image, float *output_image, int32_t nx, int32_t ny, int32_t nz,
           float phi, float psi, float theta, char interp, float cx, float cy, float cz) {
  // The table is filled at the start of every call, as this build does.
  const x87::Table table = exact_angle_table();
  Rot3dSines sines;
  table_sincos(table, phi, &sines.sin_phi, &sines.cos_phi);
  table_sincos(table, psi, &sines.sin_psi, &sines.cos_psi);
  table_sincos(table, theta, &sines.sin_theta, &sines.cos_theta);
  if (interp != 'l') return;
  if (nz < 1) return;
  // Nothing to write; this also keeps nx * ny from being formed for sizes
  // whose product no array has.
  if (nx < 1 || ny < 1) return;

  const Coefficients m = coefficients(sines);
  const real lastx = x87::last_index(nx);
  const real lasty = x87::last_index(ny);
  const real lastz = x87::last_index(nz);
  const int32_t nxy = nx * ny;
  float *out = output_image;
  for (int32_t z = 0; z < nz; ++z) {
    const real dz = x87::whole_difference(z, cz);
    for (int32_t y = 0; y < ny; ++y) {
      const real dy = x87::whole_difference(y, cy);
      for (int32_t x = 0; x < nx; ++x) {
        const real dx = x87::whole_difference(x, cx);
        *out++ = rot3d_sample(input_image, nx, ny, nz, nxy, lastx, lasty, lastz, m, cx, cy, cz, dx,
                              dy, dz);
      }
    }
  }
}

}  // namespace linux32
