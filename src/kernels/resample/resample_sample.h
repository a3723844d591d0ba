// One output sample of each method, given its source position: the
// formulas of kernels/resample/resample.h, written once for the reference loops and
// for the lanes the AVX2 forms leave to them (on the borders), so that both
// give the same bits.
#ifndef ZELROT_ROTATION_RESAMPLE_SAMPLE_H
#define ZELROT_ROTATION_RESAMPLE_SAMPLE_H

#include <cmath>
#include <cstddef>
#include <limits>

#include "kernels/resample/resample.h"

namespace resample {
namespace sample {

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// Floats below this convert to the index width without overflow.
constexpr float index_limit = sizeof(std::ptrdiff_t) == 8 ? 0x1p63f : 0x1p31f;

// One nearest-sample coordinate: the index of the sample nearest p, ties
// toward +infinity, or -1 when that index lies outside [0, n - 1] (or p is
// NaN). The rounded p - floor(p) is on the same side of 0.5 as the exact
// one: it is exact for p >= -0.5 down to the last tie below 0, and for p in
// [-1, -0.5) it is 1 + p, a multiple of 2^-24 below 0.5, exact too; only a
// value above 0.5 can round (up, to 1 at most).
//
// floor(p) is formed by truncation, stepped down where that rounded up
// (the same value as std::floor, without a call of the C library, whose
// floorf not every platform's module links): only for p in [-1, n), which
// holds every p whose index can be inside, so the conversion always fits.
inline std::ptrdiff_t nearest_index(float p, std::ptrdiff_t n, float last) {
  if (!(p >= -1.0f && p < last + 1.0f && p < index_limit)) return -1;
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(p);
  if (static_cast<float>(i) > p) --i;
  const float f = static_cast<float>(i);
  if (p - f >= 0.5f) ++i;
  return (i < 0 || i > n - 1) ? -1 : i;
}

inline std::ptrdiff_t held(std::ptrdiff_t i, std::ptrdiff_t n) {
  return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

// Linear: the raw call's bilinear cell (bilinear_cell, kernels/turn_common.h),
// the fill value outside.
inline float linear2d(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float lastx,
                      float lasty, float sx, float sy, float fill) {
  if (sx < 0.0f || sx > lastx) return fill;
  if (sy < 0.0f || sy > lasty) return fill;
  return bilinear_cell(in, nx, ny, sx, sy, fill);
}

inline float linear3d(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                      float lastx, float lasty, float lastz, float sx, float sy, float sz,
                      float fill) {
  if (sx < 0.0f || sx > lastx) return fill;
  if (sy < 0.0f || sy > lasty) return fill;
  if (sz < 0.0f || sz > lastz) return fill;
  return trilinear_cell(in, nx, ny, nz, sx, sy, sz, fill);
}

inline float keys_sum(const float w[4], float s0, float s1, float s2, float s3) {
  return ((w[0] * s0 + w[1] * s1) + w[2] * s2) + w[3] * s3;
}

inline float cubic2d(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float lastx,
                     float lasty, float sx, float sy, float fill) {
  if (sx < 0.0f || sx > lastx) return fill;
  if (sy < 0.0f || sy > lasty) return fill;
  if (std::isnan(sx) || std::isnan(sy)) return not_a_number;
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
  if (ix > nx - 1 || iy > ny - 1) return fill;
  float wx[4];
  float wy[4];
  keys_weights(sx - static_cast<float>(ix), wx);
  keys_weights(sy - static_cast<float>(iy), wy);
  std::ptrdiff_t xs[4];
  for (int j = 0; j < 4; ++j) xs[j] = held(ix - 1 + j, nx);
  float r[4];
  for (int j = 0; j < 4; ++j) {
    const float *row = in + nx * held(iy - 1 + j, ny);
    r[j] = keys_sum(wx, row[xs[0]], row[xs[1]], row[xs[2]], row[xs[3]]);
  }
  return keys_sum(wy, r[0], r[1], r[2], r[3]);
}

inline float cubic3d(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     float lastx, float lasty, float lastz, float sx, float sy, float sz,
                     float fill) {
  if (sx < 0.0f || sx > lastx) return fill;
  if (sy < 0.0f || sy > lasty) return fill;
  if (sz < 0.0f || sz > lastz) return fill;
  if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) return not_a_number;
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(sx);
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(sy);
  const std::ptrdiff_t iz = static_cast<std::ptrdiff_t>(sz);
  if (ix > nx - 1 || iy > ny - 1 || iz > nz - 1) return fill;
  float wx[4];
  float wy[4];
  float wz[4];
  keys_weights(sx - static_cast<float>(ix), wx);
  keys_weights(sy - static_cast<float>(iy), wy);
  keys_weights(sz - static_cast<float>(iz), wz);
  std::ptrdiff_t xs[4];
  for (int j = 0; j < 4; ++j) xs[j] = held(ix - 1 + j, nx);
  float p[4];
  for (int c = 0; c < 4; ++c) {
    const float *plane = in + (nx * ny) * held(iz - 1 + c, nz);
    float r[4];
    for (int b = 0; b < 4; ++b) {
      const float *row = plane + nx * held(iy - 1 + b, ny);
      r[b] = keys_sum(wx, row[xs[0]], row[xs[1]], row[xs[2]], row[xs[3]]);
    }
    p[c] = keys_sum(wy, r[0], r[1], r[2], r[3]);
  }
  return keys_sum(wz, p[0], p[1], p[2], p[3]);
}

}  // namespace sample
}  // namespace resample

#endif
