// The 32-bit Windows form of the kernels: the x87 arithmetic of that build.
//
// Every value held at register precision is a long double object, and each
// rounding to single is an explicit one (to_single), placed where that build
// rounds; no arithmetic is done on float values at all, so nothing depends on
// where a compiler keeps or spills them. The register precision is
// the x87 precision-control setting of the process (53 or 64 significant
// bits), which belongs to the host: this code neither reads nor changes the
// control word, and its float-to-integer truncations are done on the bits so
// that the compiler does not switch the rounding mode for them either. Sizes,
// integer parts, indices and loop counters are 32-bit signed, in every build.
//
// The sines and cosines come from the processor's own fsin and fcos. The
// same code runs in the 64-bit test binary, where long double is the same x87
// type, and in the 32-bit Windows module.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "platforms/platform_forms.h"
#include "kernels/angle_table.h"
#include "kernels/x87/x87_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// GCC or Clang on x86 (MinGW-w64 on Windows): the x87 80-bit long double and
// the inline assembly below. Microsoft's compiler has neither.
#if !defined(__i386__) && !defined(__x86_64__)
#error "the 32-bit Windows form needs GCC or Clang on x86 (MinGW-w64 on Windows)"
#endif

namespace windows32 {

namespace {

static_assert(sizeof(long double) >= 10, "long double must be the x87 80-bit type");

// pi/180 as the one double factor, widened: not a long double literal.
constexpr double degrees_to_radians = 0.017453292519943295;

// Every rounding to single goes through memory (see kernels/x87/x87_arithmetic.h).
using x87::to_single;

// angle*(pi/180) in the x87 unit, left unrounded.
long double radian_value(float angle) {
  return static_cast<long double>(angle) * static_cast<long double>(degrees_to_radians);
}

// 2*pi as exactly twice the x87 unit's own pi (the fldpi constant, a 64-bit
// significand). It is loaded from memory as an 80-bit value, which the
// precision control never rounds, so it is the same at 53 and at 64 bits;
// doubling fldpi with fadd would round to 53 bits at that setting.
const long double two_pi = 0xc.90fdaa22168c235p-1L;

// fsin and fcos take operands below 2^63 in magnitude; a larger one comes
// back unchanged with C2 set. Then the operand is first reduced by two_pi
// with FPREM1 (exact at any precision setting), repeated until C2 clears,
// and the instruction is taken again. NaN and infinities give NaN (C2 clear).
long double x87_sine(long double r) {
  long double s;
  __asm__(
      "fsin\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jz 2f\n\t"
      "fldt %2\n\t"
      "fxch %%st(1)\n"
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)\n\t"
      "fsin\n"
      "2:"
      : "=t"(s)
      : "0"(r), "m"(two_pi)
      : "ax", "st(1)", "cc");
  return s;
}

long double x87_cosine(long double r) {
  long double c;
  __asm__(
      "fcos\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jz 2f\n\t"
      "fldt %2\n\t"
      "fxch %%st(1)\n"
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testb $4, %%ah\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)\n\t"
      "fcos\n"
      "2:"
      : "=t"(c)
      : "0"(r), "m"(two_pi)
      : "ax", "st(1)", "cc");
  return c;
}

// Truncation toward zero of a value whose magnitude is below 2^31, read off
// its bits: no float-to-integer instruction, so no change of the rounding
// mode, and nothing outside the 32-bit range can reach it.
std::int32_t truncate(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  const int exponent = static_cast<int>((b >> 23) & 0xff) - 127;
  if (exponent < 0) return 0;
  const std::uint32_t significand = (b & 0x7fffff) | 0x800000;
  const std::uint32_t magnitude =
      exponent >= 23 ? significand << (exponent - 23) : significand >> (23 - exponent);
  return (b >> 31) != 0 ? -static_cast<std::int32_t>(magnitude)
                        : static_cast<std::int32_t>(magnitude);
}

// The x87 80-bit format: 64-bit significand with its leading bit, then the
// sign and the 15-bit exponent.
std::int32_t truncate(long double v) {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&sign_exponent, reinterpret_cast<const char *>(&v) + 8, sizeof sign_exponent);
  const int exponent = static_cast<int>(sign_exponent & 0x7fff) - 16383;
  if (exponent < 0) return 0;
  const std::uint32_t magnitude = static_cast<std::uint32_t>(significand >> (63 - exponent));
  return (sign_exponent & 0x8000) != 0 ? -static_cast<std::int32_t>(magnitude)
                                       : static_cast<std::int32_t>(magnitude);
}

// The whole relative coordinate of rot3d: i - c at register precision,
// truncated toward zero, held as a float. A difference with no 32-bit value
// stands as it is when finite (it is then already whole) and as 0 when not
// (an infinite or NaN centre). The whole number is rounded to single like
// every other value held as a float: g++ would keep a conversion of the
// integer to float at register precision (an fild, never rounded).
float whole_difference(std::int32_t i, float c) {
  const long double d = static_cast<long double>(i) - static_cast<long double>(c);
  if (d > -0x1p31L && d < 0x1p31L) return to_single(truncate(d));
  return std::isfinite(d) ? to_single(d) : 0.0f;
}

}  // namespace

void trig_sincos(float angle, float *sine, float *cosine) {
  const long double r = radian_value(angle);
  *sine = to_single(x87_sine(r));
  *cosine = to_single(x87_cosine(r));
}

void angle_sincos(float angle, float *sine, float *cosine) {
  if (!angle_table::lookup(angle, sine, cosine)) trig_sincos(angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           float phi, char interp, float cx, float cy) {
  // The cosine of the unrounded radian value; the sine of it rounded to
  // single.
  const long double r = radian_value(phi);
  const long double sin_phi = to_single(x87_sine(to_single(r)));
  const long double cos_phi = to_single(x87_cosine(r));
  if (interp != 'l') return;
  if (ny < 1) return;

  // Exact last indices: then a coordinate that passes its range test also
  // truncates to an index inside the axis, at any size.
  const long double lastx = static_cast<long double>(nx) - 1;
  const long double lasty = static_cast<long double>(ny) - 1;
  const long double centre_x = cx, centre_y = cy;
  float *out = output_image;
  // Running sums at register precision, never rounded to single.
  long double dy = -centre_y;
  for (std::int32_t y = 0; y < ny; ++y) {
    long double dx = -centre_x;
    for (std::int32_t x = 0; x < nx; ++x, dx = dx + 1.0L, ++out) {
      // Each coordinate is rounded to single when formed. The test against 0
      // takes the unrounded one and is "not at or above 0", so that NaN fails
      // it; every later test takes the rounded one.
      const long double sx_exact = centre_x + (cos_phi * dx + sin_phi * dy);
      const float sx = to_single(sx_exact);
      if (!(sx_exact >= 0.0L) || sx > lastx) {
        *out = 0.0f;
        continue;
      }
      const long double sy_exact = centre_y + (cos_phi * dy - sin_phi * dx);
      const float sy = to_single(sy_exact);
      if (!(sy_exact >= 0.0L) || sy > lasty) {
        *out = 0.0f;
        continue;
      }

      const std::int32_t ix = truncate(sx);
      const std::int32_t iy = truncate(sy);
      const long double fx = static_cast<long double>(sx) - ix;
      const long double fy = static_cast<long double>(sy) - iy;
      const bool has_right = sx < lastx;
      const bool has_next_row = sy < lasty;
      const std::int32_t k = ix + nx * iy;

      const long double c00 = input_image[k];
      long double r0 = c00;
      if (has_right) {
        const long double c10 = input_image[k + 1];
        r0 = c00 + fx * (c10 - c00);
      }
      long double r1 = 0.0L;
      if (has_next_row) {
        const long double c01 = input_image[k + nx];
        r1 = c01;
        if (has_right) {
          const long double c11 = input_image[k + nx + 1];
          r1 = c01 + fx * (c11 - c01);
        }
      }
      *out = to_single(r0 + fy * (r1 - r0));
    }
    dy = dy + 1.0L;
  }
}

void rot3d(const float *input_image, float *output_image, std::int32_t nx, std::int32_t ny,
           std::int32_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  float sin_phi_f, cos_phi_f, sin_psi_f, cos_psi_f, sin_theta_f, cos_theta_f;
  angle_sincos(phi, &sin_phi_f, &cos_phi_f);
  angle_sincos(psi, &sin_psi_f, &cos_psi_f);
  angle_sincos(theta, &sin_theta_f, &cos_theta_f);
  if (interp != 'l') return;
  if (nz < 1) return;

  // Each coefficient formed at register precision, then rounded to single.
  const long double sin_phi = sin_phi_f, cos_phi = cos_phi_f, sin_psi = sin_psi_f;
  const long double cos_psi = cos_psi_f, sin_theta = sin_theta_f, cos_theta = cos_theta_f;
  const long double m11 = to_single(cos_psi * cos_phi - (cos_theta * sin_psi) * sin_phi);
  const long double m12 = to_single((cos_theta * cos_psi) * sin_phi + sin_psi * cos_phi);
  const long double m13 = to_single(sin_theta * sin_phi);
  const long double m21 =
      to_single(-(cos_psi * sin_phi) - (cos_theta * sin_psi) * cos_phi);
  const long double m22 = to_single((cos_theta * cos_psi) * cos_phi - sin_psi * sin_phi);
  const long double m23 = to_single(sin_theta * cos_phi);
  const long double m31 = to_single(sin_theta * sin_psi);
  const long double m32 = to_single(-(sin_theta * cos_psi));
  const long double m33 = cos_theta_f;

  const long double lastx = static_cast<long double>(nx) - 1;
  const long double lasty = static_cast<long double>(ny) - 1;
  const long double lastz = static_cast<long double>(nz) - 1;
  const long double centre_x = cx, centre_y = cy, centre_z = cz;
  float *out = output_image;
  for (std::int32_t z = 0; z < nz; ++z) {
    const long double dz = whole_difference(z, cz);
    for (std::int32_t y = 0; y < ny; ++y) {
      const long double dy = whole_difference(y, cy);
      // The row term of sx, formed once per row and rounded to single.
      const long double row_x = to_single(m12 * dy + m13 * dz);
      for (std::int32_t x = 0; x < nx; ++x, ++out) {
        const long double dx = whole_difference(x, cx);
        // The centre is added last; each coordinate is rounded to single when
        // formed. The test against 0 takes the unrounded coordinate and fails
        // for NaN; the test against the last index takes the rounded one.
        const long double sx_exact = (m11 * dx + row_x) + centre_x;
        const float sx = to_single(sx_exact);
        if (!(sx_exact >= 0.0L) || sx > lastx) {
          *out = 0.0f;
          continue;
        }
        const long double sy_exact = ((m21 * dx + m22 * dy) + m23 * dz) + centre_y;
        const float sy = to_single(sy_exact);
        if (!(sy_exact >= 0.0L) || sy > lasty) {
          *out = 0.0f;
          continue;
        }
        const long double sz_exact = ((m33 * dz + m31 * dx) + m32 * dy) + centre_z;
        const float sz = to_single(sz_exact);
        if (!(sz_exact >= 0.0L) || sz > lastz) {
          *out = 0.0f;
          continue;
        }

        const std::int32_t ix = truncate(sx);
        const std::int32_t iy = truncate(sy);
        const std::int32_t iz = truncate(sz);
        // fx, fy and their complements at register precision; fz and its
        // complement rounded to single.
        const long double fx = static_cast<long double>(sx) - ix;
        const long double fy = static_cast<long double>(sy) - iy;
        const long double fz = to_single(static_cast<long double>(sz) - iz);
        const long double gx = 1.0L - fx;
        const long double gy = 1.0L - fy;
        const long double gz = to_single(1.0L - fz);

        const bool hx = ix != nx - 1;
        const bool hy = iy != ny - 1;
        const bool hz = iz != nz - 1;
        const std::int32_t nxy = nx * ny;
        const std::int32_t k = ix + nx * iy + nxy * iz;
        const long double c000 = input_image[k];
        const long double c100 = hx ? input_image[k + 1] : 0.0f;
        const long double c010 = hy ? input_image[k + nx] : 0.0f;
        const long double c110 = (hx && hy) ? input_image[k + nx + 1] : 0.0f;
        const long double c001 = hz ? input_image[k + nxy] : 0.0f;
        const long double c101 = (hz && hx) ? input_image[k + nxy + 1] : 0.0f;
        const long double c011 = (hz && hy) ? input_image[k + nxy + nx] : 0.0f;
        const long double c111 = (hx && hy && hz) ? input_image[k + nxy + nx + 1] : 0.0f;

        // At register precision; the sample is rounded once, when stored.
        const long double l00 = (c100 - c000) * fx + c000;
        const long double l10 = c010 * gx + c110 * fx;
        const long double l01 = c001 * gx + c101 * fx;
        const long double l11 = c011 * gx + c111 * fx;
        const long double p0 = l00 * gy + l10 * fy;
        const long double p1 = l01 * gy + l11 * fy;
        *out = to_single(p0 * gz + p1 * fz);
      }
    }
  }
}

}  // namespace windows32
