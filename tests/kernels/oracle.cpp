/*
 * Turns images and volumes by walking the output, computing for each sample the source position it
 * comes from, and interpolating the input there. Two shared kernels, one per dimension, take the
 * sine routine as a function pointer, and the public functions pair them with the routine of each
 * platform. The 2-D kernel calls that routine directly, while the 3-D one looks in the exact-angle
 * table first. Results are compared bit for bit, so the grouping and order of the float operations
 * are part of the result and must not be rearranged.
 */
#include "oracle.h"

#include "kernels/sincos_correctly_rounded.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace oracle {

namespace {

const float nan_sample = std::numeric_limits<float>::quiet_NaN();

// Angles are in degrees and are matched with ==, so 360 or -90 finds no row.
struct TableRow {
  float angle, sine, cosine;
};

// As the table is written: sqrt(3)/2 and sqrt(2)/2 as their nearest floats,
// every zero +0, every negative entry the negation of the positive one.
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

// The value for one output sample, given its offset (dx, dy) from the centre: 0 outside the image,
// NaN for a NaN position, otherwise a bilinear mix of up to four neighbours.
float sample_2d(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float cosine, float sine,
                float cx, float cy, float dx, float dy, bool fused) {
  const float last_x = static_cast<float>(nx - 1);
  const float last_y = static_cast<float>(ny - 1);

  // The fused form rounds cosine * dx + cx once instead of twice; the second product is rounded on
  // its own in both forms.
  const float sx = fused ? std::fma(cosine, dx, cx) + sine * dy : (cx + cosine * dx) + sine * dy;
  // Both comparisons are false for NaN, so a NaN sx goes on to the y test, and a sy out of range
  // still gives 0.
  if (sx < 0 || sx > last_x) return 0.0f;
  const float sy = fused ? std::fma(-sine, dx, cy) + cosine * dy : (cy - sine * dx) + cosine * dy;
  if (sy < 0 || sy > last_y) return 0.0f;
  // Testing sx is enough: an angle or centre that makes sy NaN makes sx NaN too, or infinite and
  // so already rejected. It must come before the casts, as converting NaN to an integer is
  // undefined.
  if (std::isnan(sx)) return nan_sample;

  // The position is not below 0 here, so truncation is floor: sx = 2.25 gives ix = 2 and fx =
  // 0.25.
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
  const float fx = sx - static_cast<float>(ix);
  const float fy = sy - static_cast<float>(iy);
  const std::ptrdiff_t k = ix + nx * iy;

  const float c00 = in[k];
  float r0;
  if (sx < last_x) {
    const float c10 = in[k + 1];
    r0 = c00 + fx * (c10 - c00);
  } else {
    // On the last column fx is 0 and in[k + 1] would be the next row's first sample or past the
    // end, so the sample is taken unchanged.
    r0 = c00;
  }
  float r1;
  if (sy < last_y) {
    const float c01 = in[k + nx];
    if (sx < last_x) {
      const float c11 = in[k + nx + 1];
      r1 = c01 + fx * (c11 - c01);
    } else {
      r1 = c01;
    }
  } else {
    r1 = 0.0f;
  }
  // On the last row fy and r1 are 0, so a finite r0 keeps its value, but an infinite one becomes
  // NaN (0 times infinity) and -0 becomes +0.
  return r0 + fy * (r1 - r0);
}

// i - c in single precision, truncated toward zero. A difference that has no
// int64 value is kept when finite (it is then already whole) and becomes 0
// when not.
float relative_coordinate(std::ptrdiff_t i, float c) {
  // For i = 2 and c = 3.5, d is -1.5 and the result is -1.
  const float d = static_cast<float>(i) - c;
  if (std::fabs(d) < 0x1p63f) return static_cast<float>(static_cast<std::int64_t>(d));
  if (std::isfinite(d)) return d;
  return 0.0f;
}

// Multiplies before dividing and narrows once at the end; a single factor of pi/180 could round
// differently. 90 degrees becomes a float slightly above pi/2, which is why its cosine is about
// -4.37e-8 and not 0.
float radian_value(float angle) {
  const double widened = angle;
  const double product = widened * 3.141592653589793;
  const double quotient = product / 180.0;
  return static_cast<float>(quotient);
}

using TrigSincos = void (*)(float angle, float *sine, float *cosine);

// Under == an angle of -0 matches the row for 0, and NaN matches none and goes to trig.
void table_or_trig(TrigSincos trig, float angle, float *sine, float *cosine) {
  bool found = false;
  float s = 0.0f, c = 0.0f;
  for (const TableRow &row : exact_angles) {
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
    trig(angle, sine, cosine);
  }
}

void rot2d_with(TrigSincos trig, const float *in, float *out, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                bool fuse_first_product) {
  float sine, cosine;
  trig(phi, &sine, &cosine);
  if (interp != 'l') return;
  if (ny < 1) return;

  // The offsets grow by repeated addition of 1, rounding at each step, which can differ from y -
  // cy computed afresh. The 3-D kernel computes its offsets from the index instead.
  float dy = -cy;
  for (std::ptrdiff_t y = 0; y < ny; ++y) {
    float dx = -cx;
    for (std::ptrdiff_t x = 0; x < nx; ++x) {
      out[x + nx * y] = sample_2d(in, nx, ny, cosine, sine, cx, cy, dx, dy, fuse_first_product);
      dx = dx + 1.0f;
    }
    dy = dy + 1.0f;
  }
}

void rot3d_with(TrigSincos trig, const float *in, float *out, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, bool fuse_first_product) {
  float sin_phi, cos_phi, sin_psi, cos_psi, sin_theta, cos_theta;
  table_or_trig(trig, phi, &sin_phi, &cos_phi);
  table_or_trig(trig, psi, &sin_psi, &cos_psi);
  table_or_trig(trig, theta, &sin_theta, &cos_theta);
  if (interp != 'l') return;
  if (nz < 1) return;

  // The matrix takes output offsets to source offsets. With phi 90 and the others 0, m12 is 1, m21
  // is -1 and m11 and m22 are 0, so the source is (cx + dy, cy - dx), as in 2-D.
  const float m11 = cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi;
  const float m12 = (cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi;
  const float m13 = sin_theta * sin_phi;
  const float m21 = -(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi;
  const float m22 = (cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi;
  const float m23 = sin_theta * cos_phi;
  const float m31 = sin_theta * sin_psi;
  const float m32 = -(sin_theta * cos_psi);
  const float m33 = cos_theta;

  const float last_x = static_cast<float>(nx - 1);
  const float last_y = static_cast<float>(ny - 1);
  const float last_z = static_cast<float>(nz - 1);
  const auto first_term = [fuse_first_product](float m, float d, float c) {
    return fuse_first_product ? std::fma(m, d, c) : m * d + c;
  };

  std::ptrdiff_t write = 0;
  for (std::ptrdiff_t z = 0; z < nz; ++z) {
    for (std::ptrdiff_t y = 0; y < ny; ++y) {
      for (std::ptrdiff_t x = 0; x < nx; ++x, ++write) {
        // Offsets are whole numbers here, unlike in 2-D: the fraction of a centre is dropped from
        // the offset but kept in the centre added back below.
        const float dx = relative_coordinate(x, cx);
        const float dy = relative_coordinate(y, cy);
        const float dz = relative_coordinate(z, cz);

        const float sx = (first_term(m11, dx, cx) + m12 * dy) + m13 * dz;
        if (sx < 0 || sx > last_x) {
          out[write] = 0.0f;
          // The loop header still advances write, so skipped samples keep the output in step.
          continue;
        }
        const float sy = (first_term(m21, dx, cy) + m22 * dy) + m23 * dz;
        if (sy < 0 || sy > last_y) {
          out[write] = 0.0f;
          continue;
        }
        const float sz = (first_term(m31, dx, cz) + m32 * dy) + m33 * dz;
        if (sz < 0 || sz > last_z) {
          out[write] = 0.0f;
          continue;
        }
        // All three need the test: a NaN cx gives dx = 0 and so spoils sx alone.
        if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) {
          out[write] = nan_sample;
          continue;
        }

        const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
        const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
        const std::ptrdiff_t iz = static_cast<std::ptrdiff_t>(sz);
        const float fx = sx - static_cast<float>(ix);
        const float fy = sy - static_cast<float>(iy);
        const float fz = sz - static_cast<float>(iz);
        const float gx = 1 - fx, gy = 1 - fy, gz = 1 - fz;
        const std::ptrdiff_t base = ix + nx * iy + (nx * ny) * iz;

        // A missing neighbour is read as 0 and never fetched. Its weight is 0 as well, since a
        // position on the last index has no fraction.
        const bool x_next = ix != nx - 1;
        const bool y_next = iy != ny - 1;
        const bool z_next = iz != nz - 1;
        const float c000 = in[base];
        const float c100 = x_next ? in[base + 1] : 0.0f;
        const float c010 = y_next ? in[base + nx] : 0.0f;
        const float c110 = x_next && y_next ? in[base + nx + 1] : 0.0f;
        const float c001 = z_next ? in[base + nx * ny] : 0.0f;
        const float c101 = z_next && x_next ? in[base + nx * ny + 1] : 0.0f;
        const float c011 = z_next && y_next ? in[base + nx * ny + nx] : 0.0f;
        const float c111 = x_next && y_next && z_next ? in[base + nx * ny + nx + 1] : 0.0f;

        // This edge is written as a difference and the other three as weighted sums; the two forms
        // round differently, so they are not interchangeable.
        const float l00 = (c100 - c000) * fx + c000;
        const float l10 = c010 * gx + c110 * fx;
        const float l01 = c001 * gx + c101 * fx;
        const float l11 = c011 * gx + c111 * fx;
        const float p0 = l00 * gy + l10 * fy;
        const float p1 = l01 * gy + l11 * fy;
        out[write] = p0 * gz + p1 * fz;
      }
    }
  }
}

}  // namespace

// sincosf is a GNU extension, so these bits depend on the C library the test is linked with.
void trig_sincos(float angle, float *sine, float *cosine) {
  sincosf(radian_value(angle), sine, cosine);
}

void angle_sincos(float angle, float *sine, float *cosine) {
  table_or_trig(trig_sincos, angle, sine, cosine);
}

void rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
           char interp, float cx, float cy, bool fuse_first_product) {
  rot2d_with(trig_sincos, in, out, nx, ny, phi, interp, cx, cy, fuse_first_product);
}

void rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
           float phi, float psi, float theta, char interp, float cx, float cy, float cz,
           bool fuse_first_product) {
  rot3d_with(trig_sincos, in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz,
             fuse_first_product);
}

void macos_trig_sincos(float angle, float *sine, float *cosine) {
  // The radian value is already rounded to single before it is widened, so the double routines do
  // not recover the exact angle.
  const double radians = static_cast<double>(radian_value(angle));
  const double s = std::sin(radians);
  const double c = std::cos(radians);
  *sine = static_cast<float>(s);
  *cosine = static_cast<float>(c);
}

void macos_angle_sincos(float angle, float *sine, float *cosine) {
  table_or_trig(macos_trig_sincos, angle, sine, cosine);
}

void macos_rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
                 char interp, float cx, float cy) {
  rot2d_with(macos_trig_sincos, in, out, nx, ny, phi, interp, cx, cy, false);
}

void macos_rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                 std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                 float cy, float cz) {
  rot3d_with(macos_trig_sincos, in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz, false);
}

// The sines come from the kernels' own header, so agreement here checks the radian value and the
// arithmetic around them, not the sine routine.
void windows64_trig_sincos(float angle, float *sine, float *cosine) {
  sincos_correctly_rounded(radian_value(angle), sine, cosine);
}

void windows64_angle_sincos(float angle, float *sine, float *cosine) {
  table_or_trig(windows64_trig_sincos, angle, sine, cosine);
}

void windows64_rot2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     float phi, char interp, float cx, float cy) {
  rot2d_with(windows64_trig_sincos, in, out, nx, ny, phi, interp, cx, cy, false);
}

void windows64_rot3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                     float cy, float cz) {
  // The table is tried for each of the three angles before the Windows routine, and fusing is off.
  rot3d_with(windows64_trig_sincos, in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz,
             false);
}

}  // namespace oracle
