/*
 * Rotates 2-D and 3-D float arrays by mapping each output sample back into the input and
 * interpolating linearly, in templates whose parameter R is the register width: double or long
 * double. The public functions only choose the instance. Angles become radians in radians_of and
 * go through fsin and fcos; rot3d_at consults an exact-angle table first, rot2d_at does not. Each
 * source coordinate is formed in R and also rounded to float, and both forms take part in the
 * range tests, with NaN treated as outside. Input is read while output is written, so the arrays
 * must not overlap.
 */
#include "oracle_windows32.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace oracle_windows32 {

namespace {

// Returned as the sine or cosine of a non-finite angle. It makes the source positions NaN, which
// the range tests then turn into samples of 0.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// The processor's own instructions, on an operand within their range.
long double fsin_of(long double v) {
  // The constraints place v on top of the x87 stack and take the result from the same register, as
  // the instruction replaces its operand.
  long double r;
  __asm__("fsin" : "=t"(r) : "0"(v));
  return r;
}

long double fcos_of(long double v) {
  long double r;
  __asm__("fcos" : "=t"(r) : "0"(v));
  return r;
}

// 2*pi as the build forms it: exactly twice the x87 constant pi (64 bits),
// at both settings; the precision setting does not round it.
const long double two_pi = 0xc.90fdaa22168c235p-1L;

// fsin and fcos take operands of magnitude below 2^63; a larger finite one is
// first reduced by 2*pi (its remainder is exact).
long double operand(long double v) {
  // Reached from angles of about 5.3e20 degrees upward. The remainder is at most pi in magnitude,
  // well within what the instructions accept; smaller operands go to them unreduced.
  if (std::isfinite(v) && std::fabs(v) >= 0x1p63L) v = std::remainder(v, two_pi);
  return v;
}

template <typename R>
float sine_of(R value) {
  if (!std::isfinite(value)) return nan_value;
  return static_cast<float>(fsin_of(operand(value)));
}

template <typename R>
float cosine_of(R value) {
  if (!std::isfinite(value)) return nan_value;
  return static_cast<float>(fcos_of(operand(value)));
}

// angle*(pi/180), with the double factor, at register precision.
template <typename R>
R radians_of(float angle) {
  // The product is rounded to R only. For 90 it lies within 1e-16 of pi/2, so its cosine is far
  // smaller than the -4.4e-8 that a radian value rounded to single would give.
  return static_cast<R>(angle) * static_cast<R>(0.017453292519943295);
}

struct TableRow {
  float angle, sine, cosine;
};

const TableRow exact_angles[16] = {
    {0.0f, 0.0f, 1.0f},
    {30.0f, 0.5f, 0.8660254f},
    {45.0f, 0.70710677f, 0.70710677f},
    {60.0f, 0.8660254f, 0.5f},
    {90.0f, 1.0f, 0.0f},
    {120.0f, 0.8660254f, -0.5f},
    {135.0f, 0.70710677f, -0.70710677f},
    {150.0f, 0.5f, -0.8660254f},
    {180.0f, 0.0f, -1.0f},
    {210.0f, -0.5f, -0.8660254f},
    {225.0f, -0.70710677f, -0.70710677f},
    {240.0f, -0.8660254f, -0.5f},
    {270.0f, -1.0f, 0.0f},
    {300.0f, -0.8660254f, 0.5f},
    {315.0f, -0.70710677f, 0.70710677f},
    {330.0f, -0.5f, 0.8660254f},
};

template <typename R>
void trig_sincos_at(float angle, float *sine, float *cosine) {
  const R radians = radians_of<R>(angle);
  *sine = sine_of<R>(radians);
  *cosine = cosine_of<R>(radians);
}

template <typename R>
void angle_sincos_at(float angle, float *sine, float *cosine) {
  bool found = false;
  float s = 0.0f, c = 0.0f;
  for (const TableRow &row : exact_angles) {
    // Equality is exact, so -0 takes the first row, while 360, -30 and NaN find none and are
    // computed.
    if (angle == row.angle) {
      found = true;
      s = row.sine;
      c = row.cosine;
    }
  }
  if (found) {
    *sine = s;
    *cosine = c;
  } else {
    trig_sincos_at<R>(angle, sine, cosine);
  }
}

template <typename R>
float sample_2d(const float *in, std::int32_t nx, std::int32_t ny, R cosine, R sine, float cx,
                float cy, R dx, R dy) {
  const R last_x = static_cast<R>(nx) - 1;
  const R last_y = static_cast<R>(ny) - 1;

  // Formed at register precision, then rounded to single. The test against
  // 0 sees the unrounded value, and a NaN counts as below 0; the test
  // against the last index sees the rounded one.
  const R sx_wide = static_cast<R>(cx) + (cosine * dx + sine * dy);
  const float sx = static_cast<float>(sx_wide);
  // With last_x 3, a wide value of 3 + 1e-12 rounds to 3 and is accepted, while -1e-12 is rejected
  // at the other end.
  if (std::isnan(sx_wide) || sx_wide < 0 || sx > last_x) return 0.0f;
  const R sy_wide = static_cast<R>(cy) + (cosine * dy - sine * dx);
  const float sy = static_cast<float>(sy_wide);
  if (std::isnan(sy_wide) || sy_wide < 0 || sy > last_y) return 0.0f;

  // Taken from the rounded coordinate: 2.99999999 has become 3, so ix is 3 with fraction 0. The
  // upper test used the same rounded value, so ix stays within the row.
  const std::int32_t ix = static_cast<std::int32_t>(sx);
  const std::int32_t iy = static_cast<std::int32_t>(sy);
  const R fx = static_cast<R>(sx) - static_cast<R>(ix);
  const R fy = static_cast<R>(sy) - static_cast<R>(iy);
  const std::int32_t k = ix + nx * iy;

  const R c00 = in[k];
  R r0;
  // At last_x the fraction is 0 and in[k + 1] would belong to the next row or lie past the array,
  // so it is not read.
  if (sx < last_x) {
    const R c10 = in[k + 1];
    r0 = c00 + fx * (c10 - c00);
  } else {
    r0 = c00;
  }
  R r1;
  if (sy < last_y) {
    const R c01 = in[k + nx];
    if (sx < last_x) {
      const R c11 = in[k + nx + 1];
      r1 = c01 + fx * (c11 - c01);
    } else {
      r1 = c01;
    }
  } else {
    r1 = 0;
  }
  return static_cast<float>(r0 + fy * (r1 - r0));
}

template <typename R>
void rot2d_at(const float *in, float *out, std::int32_t nx, std::int32_t ny, float phi,
              char interp, float cx, float cy) {
  // The cosine of the unrounded radian value, the sine of it rounded to
  // single.
  const R radians = radians_of<R>(phi);
  // The float is widened back to R in the call. trig_sincos_at differs in that it gives both
  // functions the unrounded value.
  const R sine = sine_of<R>(static_cast<float>(radians));
  const R cosine = cosine_of<R>(radians);
  if (interp != 'l') return;
  if (ny < 1) return;

  R dy = -static_cast<R>(cy);
  for (std::int32_t y = 0; y < ny; ++y) {
    // Offsets accumulate in steps of 1 at width R; with a centre of 1e20 the step is lost to
    // rounding and every column has the same dx.
    R dx = -static_cast<R>(cx);
    for (std::int32_t x = 0; x < nx; ++x) {
      out[x + nx * y] = sample_2d<R>(in, nx, ny, cosine, sine, cx, cy, dx, dy);
      dx = dx + 1;
    }
    dy = dy + 1;
  }
}

// i - c at register precision, truncated toward zero, as a float. Without a
// 32-bit value: kept when finite, 0 when not.
template <typename R>
float relative_coordinate(std::int32_t i, float c) {
  // The subtraction rounds to R before the truncation, so the width can shift the result by a
  // whole sample: for i 1 and c 1e-18, double rounds to 1 and gives 1, while long double keeps a
  // value just under 1 and gives 0.
  const R d = static_cast<R>(i) - static_cast<R>(c);
  // NaN fails this test and the next and ends as 0. Going through int32_t also turns a difference
  // of -0.5 into +0.
  if (std::fabs(d) < 0x1p31) return static_cast<float>(static_cast<std::int32_t>(d));
  if (std::isfinite(d)) return static_cast<float>(d);
  return 0.0f;
}

template <typename R>
void rot3d_at(const float *in, float *out, std::int32_t nx, std::int32_t ny, std::int32_t nz,
              float phi, float psi, float theta, char interp, float cx, float cy, float cz) {
  float sin_phi_f, cos_phi_f, sin_psi_f, cos_psi_f, sin_theta_f, cos_theta_f;
  angle_sincos_at<R>(phi, &sin_phi_f, &cos_phi_f);
  angle_sincos_at<R>(psi, &sin_psi_f, &cos_psi_f);
  angle_sincos_at<R>(theta, &sin_theta_f, &cos_theta_f);
  if (interp != 'l') return;
  if (nz < 1) return;

  const R sin_phi = sin_phi_f, cos_phi = cos_phi_f, sin_psi = sin_psi_f;
  const R cos_psi = cos_psi_f, sin_theta = sin_theta_f, cos_theta = cos_theta_f;
  const float m11 = static_cast<float>(cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi);
  const float m12 = static_cast<float>((cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi);
  const float m13 = static_cast<float>(sin_theta * sin_phi);
  const float m21 = static_cast<float>(-(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi);
  const float m22 = static_cast<float>((cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi);
  const float m23 = static_cast<float>(sin_theta * cos_phi);
  const float m31 = static_cast<float>(sin_theta * sin_psi);
  const float m32 = static_cast<float>(-(sin_theta * cos_psi));
  const float m33 = static_cast<float>(cos_theta);

  const R last_x = static_cast<R>(nx) - 1;
  const R last_y = static_cast<R>(ny) - 1;
  const R last_z = static_cast<R>(nz) - 1;

  for (std::int32_t z = 0; z < nz; ++z) {
    for (std::int32_t y = 0; y < ny; ++y) {
      for (std::int32_t x = 0; x < nx; ++x) {
        float &o = out[x + nx * y + nx * ny * z];
        const R dx = relative_coordinate<R>(x, cx);
        const R dy = relative_coordinate<R>(y, cy);
        const R dz = relative_coordinate<R>(z, cz);

        // The part of sx that only depends on the row, rounded to single.
        const float row_term = static_cast<float>(R(m12) * dy + R(m13) * dz);
        // The centre is added last. sy and sz add their terms one by one in R without a rounded
        // partial sum, and sz begins with its dz term; reordering any of them can change the last
        // bit.
        const R sx_wide = (R(m11) * dx + R(row_term)) + R(cx);
        const float sx = static_cast<float>(sx_wide);
        if (std::isnan(sx_wide) || sx_wide < 0 || sx > last_x) {
          o = 0.0f;
          continue;
        }
        const R sy_wide = ((R(m21) * dx + R(m22) * dy) + R(m23) * dz) + R(cy);
        const float sy = static_cast<float>(sy_wide);
        if (std::isnan(sy_wide) || sy_wide < 0 || sy > last_y) {
          o = 0.0f;
          continue;
        }
        const R sz_wide = ((R(m33) * dz + R(m31) * dx) + R(m32) * dy) + R(cz);
        const float sz = static_cast<float>(sz_wide);
        if (std::isnan(sz_wide) || sz_wide < 0 || sz > last_z) {
          o = 0.0f;
          continue;
        }

        const std::int32_t ix = static_cast<std::int32_t>(sx);
        const std::int32_t iy = static_cast<std::int32_t>(sy);
        const std::int32_t iz = static_cast<std::int32_t>(sz);
        const R fx = R(sx) - R(ix);
        const R fy = R(sy) - R(iy);
        const float fz = static_cast<float>(R(sz) - R(iz));
        const R gx = 1 - fx;
        const R gy = 1 - fy;
        // For an fz of 2^-30, gz rounds to 1, while a gx formed from the same fraction keeps 1 -
        // 2^-30 at either width.
        const float gz = static_cast<float>(1 - R(fz));
        const std::int32_t base = ix + nx * iy + (nx * ny) * iz;

        // A position on the last index has fraction 0, so the 0 used for an absent neighbour has
        // no weight and no read leaves the array.
        const bool x_next = ix != nx - 1;
        const bool y_next = iy != ny - 1;
        const bool z_next = iz != nz - 1;
        const R c000 = in[base];
        const R c100 = x_next ? in[base + 1] : 0.0f;
        const R c010 = y_next ? in[base + nx] : 0.0f;
        const R c110 = x_next && y_next ? in[base + nx + 1] : 0.0f;
        const R c001 = z_next ? in[base + nx * ny] : 0.0f;
        const R c101 = z_next && x_next ? in[base + nx * ny + 1] : 0.0f;
        const R c011 = z_next && y_next ? in[base + nx * ny + nx] : 0.0f;
        const R c111 = x_next && y_next && z_next ? in[base + nx * ny + nx + 1] : 0.0f;

        // Only this edge is written as a difference; the other three weigh both ends. With samples
        // 2 and 6 and fx 0.25 both forms give 3, but inexact values can round differently.
        const R l00 = (c100 - c000) * fx + c000;
        const R l10 = c010 * gx + c110 * fx;
        const R l01 = c001 * gx + c101 * fx;
        const R l11 = c011 * gx + c111 * fx;
        const R p0 = l00 * gy + l10 * fy;
        const R p1 = l01 * gy + l11 * fy;
        o = static_cast<float>(p0 * R(gz) + p1 * R(fz));
      }
    }
  }
}

}  // namespace

void trig_sincos(Precision p, float angle, float *sine, float *cosine) {
  // Double and long double are the only widths instantiated; any value other than bits53 takes the
  // long double path.
  if (p == Precision::bits53)
    trig_sincos_at<double>(angle, sine, cosine);
  else
    trig_sincos_at<long double>(angle, sine, cosine);
}

void angle_sincos(Precision p, float angle, float *sine, float *cosine) {
  if (p == Precision::bits53)
    angle_sincos_at<double>(angle, sine, cosine);
  else
    angle_sincos_at<long double>(angle, sine, cosine);
}

void rot2d(Precision p, const float *in, float *out, std::int32_t nx, std::int32_t ny, float phi,
           char interp, float cx, float cy) {
  if (p == Precision::bits53)
    rot2d_at<double>(in, out, nx, ny, phi, interp, cx, cy);
  else
    rot2d_at<long double>(in, out, nx, ny, phi, interp, cx, cy);
}

void rot3d(Precision p, const float *in, float *out, std::int32_t nx, std::int32_t ny,
           std::int32_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  if (p == Precision::bits53)
    rot3d_at<double>(in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
  else
    rot3d_at<long double>(in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}

}  // namespace oracle_windows32
