/*
 * Rotates 2-D and 3-D float arrays by walking the output, mapping each sample back to a position
 * in the input and interpolating linearly between the neighbours there. Intermediate values stay
 * in long double, and single() marks where a value is rounded to float. rot2d takes its sine and
 * cosine straight from trig_sincos, while rot3d asks angle_sincos, which tries an exact table
 * before falling back to trig_sincos. Input is still being read while output is written, so the
 * two arrays must not overlap.
 */
#include "oracle_linux32.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace oracle_linux32 {

namespace {

using std::int32_t;
typedef long double x87;  // register precision: the 64-bit significand

const float nan_sample = std::numeric_limits<float>::quiet_NaN();

// Rounded to single by a store. In x87 code g++ may otherwise keep a float
// unrounded in a register, even after an explicit conversion (an integer
// converted to float, a product of two floats formed in long double).
float single(x87 v) {
  volatile float stored = (float)v;
  return stored;
}

// Rows as the table is written, every zero +0, every negative entry the
// negation of the positive one.
const float row_angle[16] = {0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330};
const float row_sine[16] = {0.0f,         0.5f,        0.70710677f,  0.8660254f,
                            1.0f,         0.8660254f,  0.70710677f,  0.5f,
                            0.0f,         -0.5f,       -0.70710677f, -0.8660254f,
                            -1.0f,        -0.8660254f, -0.70710677f, -0.5f};
const float row_cosine[16] = {1.0f,         0.8660254f,  0.70710677f,  0.5f,
                              0.0f,         -0.5f,       -0.70710677f, -0.8660254f,
                              -1.0f,        -0.8660254f, -0.70710677f, -0.5f,
                              0.0f,         0.5f,        0.70710677f,  0.8660254f};

// x - c at register precision, truncated toward zero to 32 bits, as a float.
// A difference whose truncation has no 32-bit value: its truncation when
// finite, 0 when not.
float relative_coordinate(int32_t i, float c) {
  const x87 d = (x87)i - (x87)c;
  if (std::isnan(d) || std::isinf(d)) return 0.0f;
  const x87 t = std::trunc(d);
  // Passing through int32_t also removes a negative zero: 0 - 0.5 truncates to -0 and comes back
  // as +0.
  if (t >= -2147483648.0L && t <= 2147483647.0L) return single((x87)(int32_t)t);
  return single(t);
}

}  // namespace

void trig_sincos(float angle, float *sine, float *cosine) {
  const x87 pi = (x87)3.141592653589793;
  // Multiplying before dividing fixes where the roundings fall. For 90 the quotient rounds to the
  // single 1.5707964, slightly above pi/2, so the cosine comes out near -4.4e-8 and not 0.
  const x87 product = pi * (x87)angle;
  const x87 quotient = product / (x87)180.0;
  const float radians = single(quotient);
  *sine = single(std::sin((double)radians));
  *cosine = single(std::cos((double)radians));
}

void angle_sincos(float angle, float *sine, float *cosine) {
  int found = -1;
  for (int row = 0; row < 16; ++row) {
    // -0 equals the row for 0 and so gets sine +0; 360, -90 and NaN match no row and go to
    // trig_sincos.
    if (angle == row_angle[row]) found = row;
  }
  if (found >= 0) {
    *sine = row_sine[found];
    *cosine = row_cosine[found];
  } else {
    trig_sincos(angle, sine, cosine);
  }
}

void rot2d(const float *in, float *out, int32_t nx, int32_t ny, float phi, char interp, float cx,
           float cy) {
  float sine, cosine;
  trig_sincos(phi, &sine, &cosine);
  if (interp != 'l') return;
  if (ny < 1) return;

  const x87 last_x = (x87)nx - 1;
  const x87 last_y = (x87)ny - 1;
  // Offsets start at minus the centre and grow by 1 at register precision: a centre of 2.5 gives
  // -2.5, -1.5, -0.5 and so on, with the fraction kept.
  x87 dy = -(x87)cy;
  for (int32_t y = 0; y < ny; ++y) {
    x87 dx = -(x87)cx;
    for (int32_t x = 0; x < nx; ++x) {
      float result;
      // The order of the additions is part of the result. In a 4 by 4 array turned by 90 about
      // (1.5, 1.5), output (3, 0) has dx 1.5 and dy -1.5, so sx is 1.5 - 6.6e-8 - 1.5, just below
      // 0, and the sample becomes 0.
      const x87 sx = ((x87)cx + (x87)cosine * dx) + (x87)sine * dy;
      const x87 sy = ((x87)cy - (x87)sine * dx) + (x87)cosine * dy;
      if (sx < 0 || sx > last_x) {
        result = 0.0f;
      } else if (sy < 0 || sy > last_y) {
        result = 0.0f;
      } else if (std::isnan(sx)) {
        // Testing sx alone is enough: whatever makes sy NaN is a non-finite sine, cosine or offset
        // that also enters sx, which is then NaN too or was already rejected as infinite.
        result = nan_sample;
      } else {
        const int32_t ix = (int32_t)sx;
        const int32_t iy = (int32_t)sy;
        const float fx = single(sx - (x87)ix);
        const float fy = single(sy - (x87)iy);
        const int32_t k = ix + nx * iy;
        x87 r0, r1;
        // On the last column k + 1 would be the first sample of the next row, or past the end of
        // the array, so it is read only when sx is strictly below last_x.
        if (sx < last_x) {
          r0 = (x87)in[k] + (x87)fx * ((x87)in[k + 1] - (x87)in[k]);
        } else {
          r0 = (x87)in[k];
        }
        if (sy < last_y) {
          if (sx < last_x) {
            r1 = (x87)in[k + nx] + (x87)fx * ((x87)in[k + nx + 1] - (x87)in[k + nx]);
          } else {
            r1 = (x87)in[k + nx];
          }
        } else {
          // Here fy is 0, so a finite r0 comes through unchanged, while an infinite one becomes
          // NaN because the 0 still multiplies it.
          r1 = 0;
        }
        result = single(r0 + (x87)fy * (r1 - r0));
      }
      out[x + nx * y] = result;
      dx = dx + 1;
    }
    dy = dy + 1;
  }
}

void rot3d(const float *in, float *out, int32_t nx, int32_t ny, int32_t nz, float phi, float psi,
           float theta, char interp, float cx, float cy, float cz) {
  float sf, cf, ss, cs, st, ct;  // phi, psi, theta
  angle_sincos(phi, &sf, &cf);
  angle_sincos(psi, &ss, &cs);
  angle_sincos(theta, &st, &ct);
  if (interp != 'l') return;
  if (nz < 1) return;

  // Each entry formed at register precision and rounded once; m12 not rounded.
  const x87 sin_phi = sf, cos_phi = cf, sin_psi = ss, cos_psi = cs, sin_theta = st, cos_theta = ct;
  const float m11 = single(cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi);
  const x87 m12 = (cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi;
  const float m13 = single(sin_theta * sin_phi);
  const float m21 = single(-(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi);
  const float m22 = single((cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi);
  const float m23 = single(sin_theta * cos_phi);
  const float m31 = single(sin_theta * sin_psi);
  const float m32 = single(-(sin_theta * cos_psi));
  const float m33 = ct;

  const x87 last_x = (x87)nx - 1;
  const x87 last_y = (x87)ny - 1;
  const x87 last_z = (x87)nz - 1;

  for (int32_t z = 0; z < nz; ++z) {
    for (int32_t y = 0; y < ny; ++y) {
      for (int32_t x = 0; x < nx; ++x) {
        const int32_t write = x + nx * y + nx * ny * z;
        // Truncation drops the centre's fraction from the offset: for cx 2.5 and x from 0 to 5 the
        // offsets are -2, -1, 0, 0, 1, 2, so two neighbouring columns share one offset.
        const x87 dx = relative_coordinate(x, cx);
        const x87 dy = relative_coordinate(y, cy);
        const x87 dz = relative_coordinate(z, cz);

        const x87 sx = (((x87)m11 * dx + (x87)cx) + m12 * dy) + (x87)m13 * dz;
        if (sx < 0 || sx > last_x) {
          out[write] = 0.0f;
          continue;
        }
        const x87 sy = (((x87)m21 * dx + (x87)cy) + (x87)m22 * dy) + (x87)m23 * dz;
        if (sy < 0 || sy > last_y) {
          out[write] = 0.0f;
          continue;
        }
        const x87 sz = (((x87)m31 * dx + (x87)cz) + (x87)m32 * dy) + (x87)m33 * dz;
        if (sz < 0 || sz > last_z) {
          out[write] = 0.0f;
          continue;
        }
        // A NaN counts only when no other coordinate is out of range. The check must come before
        // the integer conversions below, which have no defined result for NaN.
        if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) {
          out[write] = nan_sample;
          continue;
        }

        const int32_t ix = (int32_t)sx;
        const int32_t iy = (int32_t)sy;
        const int32_t iz = (int32_t)sz;
        const x87 fx_unrounded = sx - (x87)ix;
        const x87 fy_unrounded = sy - (x87)iy;
        const x87 fz_unrounded = sz - (x87)iz;
        // Both weights come from the unrounded fraction and are rounded separately, so gx need not
        // equal 1 - fx formed from the rounded fx.
        const float fx = single(fx_unrounded), gx = single(1 - fx_unrounded);
        const float fy = single(fy_unrounded), gy = single(1 - fy_unrounded);
        const float fz = single(fz_unrounded), gz = single(1 - fz_unrounded);
        const int32_t base = ix + nx * iy + (nx * ny) * iz;

        // On the last index the fraction is 0, so the 0 used for an absent neighbour carries no
        // weight, and no read leaves the row, plane or array.
        const bool x_next = ix != nx - 1;
        const bool y_next = iy != ny - 1;
        const bool z_next = iz != nz - 1;
        const x87 c000 = in[base];
        const x87 c100 = x_next ? in[base + 1] : 0.0f;
        const x87 c010 = y_next ? in[base + nx] : 0.0f;
        const x87 c110 = x_next && y_next ? in[base + nx + 1] : 0.0f;
        const x87 c001 = z_next ? in[base + nx * ny] : 0.0f;
        const x87 c101 = z_next && x_next ? in[base + nx * ny + 1] : 0.0f;
        const x87 c011 = z_next && y_next ? in[base + nx * ny + nx] : 0.0f;
        const x87 c111 = x_next && y_next && z_next ? in[base + nx * ny + nx + 1] : 0.0f;

        const x87 l00 = (c100 - c000) * (x87)fx + c000;
        const x87 l10 = c010 * (x87)gx + c110 * (x87)fx;
        const x87 l01 = c001 * (x87)gx + c101 * (x87)fx;
        const x87 l11 = c011 * (x87)gx + c111 * (x87)fx;
        const x87 p0 = l00 * (x87)gy + l10 * (x87)fy;
        const x87 p1 = l01 * (x87)gy + l11 * (x87)fy;
        out[write] = single(p0 * (x87)gz + p1 * (x87)fz);
      }
    }
  }
}

}  // namespace oracle_linux32
