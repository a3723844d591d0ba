// The reference form of the resampling kernels (kernels/resample/resample.h): the
// plain per-sample loops that define every result bit for bit. Every
// product, sum and difference is a single-precision operation rounded on its
// own, in the grouping written here (-ffp-contract=off, no fast-math).
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/resample/resample.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kernels/resample/resample_sample.h"

namespace resample {

namespace {

using namespace sample;

// The rows of a 2-D band: for every output sample its source position, in
// the raw call's running sums, handed to `sample` with its output index.
template <typename Sample>
void rows2d(std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &t, std::ptrdiff_t row_begin,
            std::ptrdiff_t row_end, Sample sample) {
  // Each size is tested on its own before the band is cut, so an empty output ends here with
  // nothing written.
  if (my < 1 || mx < 1) return;
  clip_band(my, &row_begin, &row_end);
  // A band starting at a later row repeats the additions from row 0 instead of computing row_begin
  // - oy. Each sum is rounded, so the shortcut could differ in the last bit from what the whole
  // turn has at that row.
  float dy = -t.oy;
  for (std::ptrdiff_t y = 0; y < row_begin; ++y) dy = dy + 1.0f;
  for (std::ptrdiff_t y = row_begin; y < row_end; ++y) {
    // Starting afresh on each row gives all rows the same sequence of dx, whatever band they fall
    // in.
    float dx = -t.ox;
    for (std::ptrdiff_t x = 0; x < mx; ++x) {
      // With sine 1 and cosine 0, c = o = (1, 1) and output sample (0, 0), dx = dy = -1 gives sx =
      // (1 + 0) - 1 = 0 and sy = (1 + 1) + 0 = 2, so the sample comes from input (0, 2).
      const float sx = (t.cx + t.a11 * dx) + t.a12 * dy;
      const float sy = (t.cy + t.a21 * dx) + t.a22 * dy;
      // The index counts from the start of the whole output, so `out` must point there and not at
      // the band's first row.
      sample(x + mx * y, sx, sy);
      dx = dx + 1.0f;
    }
    dy = dy + 1.0f;
  }
}

// Unlike rows2d, each relative coordinate comes straight from its index, so a band can start at
// any row without repeating earlier steps.
template <typename Sample>
void rows3d(std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz, const Turn3d &t,
            std::ptrdiff_t row_begin, std::ptrdiff_t row_end, Sample sample) {
  // Testing mz * my alone would not do: two negative sizes have a positive product. The test on my
  // also keeps the division by my below from dividing by zero.
  if (mz < 1 || my < 1 || mx < 1) return;
  clip_band(mz * my, &row_begin, &row_end);
  const Rot3dCoefficients &m = t.m;
  for (std::ptrdiff_t row = row_begin; row < row_end; ++row) {
    // With my = 4, row 9 is z = 2, y = 1.
    const float dz = static_cast<float>(row / my) - t.oz;
    const float dy = static_cast<float>(row % my) - t.oy;
    for (std::ptrdiff_t x = 0; x < mx; ++x) {
      const float dx = static_cast<float>(x) - t.ox;
      // The y and z terms are constant along a row, but adding them together beforehand would
      // change the rounding and so the bits.
      const float sx = ((m.m11 * dx + t.cx) + m.m12 * dy) + m.m13 * dz;
      const float sy = ((m.m21 * dx + t.cy) + m.m22 * dy) + m.m23 * dz;
      const float sz = ((m.m31 * dx + t.cz) + m.m32 * dy) + m.m33 * dz;
      sample(x + mx * row, sx, sy, sz);
    }
  }
}

// T is an unsigned integer as wide as the sample, so the bits move unconverted and a float NaN
// keeps its payload. Both arrays must be aligned for T.
template <typename T>
void nearest2d_typed(const void *input, std::ptrdiff_t nx, std::ptrdiff_t ny, void *output,
                     std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &t, const void *fill_bytes,
                     std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  const T *in = static_cast<const T *>(input);
  T *out = static_cast<T *>(output);
  T fill;
  // Copying the bytes lets fill_bytes have any alignment.
  std::memcpy(&fill, fill_bytes, sizeof fill);
  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  rows2d(mx, my, t, row_begin, row_end, [&](std::ptrdiff_t k, float sx, float sy) {
    // On an axis of 3 samples, -0.5 rounds up to sample 0, while 2.5 rounds up to 3 and is
    // outside.
    const std::ptrdiff_t ix = nearest_index(sx, nx, lastx);
    const std::ptrdiff_t iy = nearest_index(sy, ny, lasty);
    // The -1 must be caught before the index is formed: with nx = 5, ix = -1 and iy = 1 would give
    // 4, the last sample of the row before.
    out[k] = (ix < 0 || iy < 0) ? fill : in[ix + nx * iy];
  });
}

template <typename T>
void nearest3d_typed(const void *input, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     void *output, std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz,
                     const Turn3d &t, const void *fill_bytes, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end) {
  const T *in = static_cast<const T *>(input);
  T *out = static_cast<T *>(output);
  T fill;
  std::memcpy(&fill, fill_bytes, sizeof fill);
  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  const float lastz = static_cast<float>(nz - 1);
  rows3d(mx, my, mz, t, row_begin, row_end, [&](std::ptrdiff_t k, float sx, float sy, float sz) {
    const std::ptrdiff_t ix = nearest_index(sx, nx, lastx);
    const std::ptrdiff_t iy = nearest_index(sy, ny, lasty);
    const std::ptrdiff_t iz = nearest_index(sz, nz, lastz);
    // With nx = 4 and ny = 3, source sample (1, 2, 1) is at 1 + 8 + 12 = 21.
    out[k] = (ix < 0 || iy < 0 || iz < 0) ? fill : in[ix + nx * iy + (nx * ny) * iz];
  });
}

}  // namespace

void nearest2d_band_reference(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                              void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                              const Turn2d &turn, const void *fill, std::ptrdiff_t row_begin,
                              std::ptrdiff_t row_end) {
  // Size alone picks the loop, once per call.
  switch (width) {
    case 1:
      nearest2d_typed<std::uint8_t>(in, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
      break;
    case 2:
      nearest2d_typed<std::uint16_t>(in, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
      break;
    case 4:
      nearest2d_typed<std::uint32_t>(in, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
      break;
    case 8:
      nearest2d_typed<std::uint64_t>(in, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
      break;
    // The caller gets no sign that nothing was written.
    default:
      break;
  }
}

void nearest3d_band_reference(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                              std::ptrdiff_t nz, void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                              std::ptrdiff_t mz, const Turn3d &turn, const void *fill,
                              std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  switch (width) {
    case 1:
      nearest3d_typed<std::uint8_t>(in, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                                    row_end);
      break;
    case 2:
      nearest3d_typed<std::uint16_t>(in, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                                     row_end);
      break;
    case 4:
      nearest3d_typed<std::uint32_t>(in, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                                     row_end);
      break;
    case 8:
      nearest3d_typed<std::uint64_t>(in, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                                     row_end);
      break;
    default:
      break;
  }
}

void resample2d_band_reference(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float *out,
                               std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn,
                               Method method, float fill, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end) {
  if (method == Method::nearest) {
    // `fill` is this call's own copy; its address is good because the typed loop reads it before
    // returning.
    nearest2d_band_reference(in, 4, nx, ny, out, mx, my, turn, &fill, row_begin, row_end);
    return;
  }
  // Above 2^24 this can round up: nx = 16777220 gives 16777220, not 16777219. cubic2d therefore
  // compares the integer index with nx - 1 as well.
  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  if (method == Method::linear) {
    rows2d(mx, my, turn, row_begin, row_end, [&](std::ptrdiff_t k, float sx, float sy) {
      out[k] = linear2d(in, nx, ny, lastx, lasty, sx, sy, fill);
    });
  } else {
    // Any method other than nearest and linear lands here, so a new enumerator would run as cubic
    // until it has its own branch.
    rows2d(mx, my, turn, row_begin, row_end, [&](std::ptrdiff_t k, float sx, float sy) {
      // At sx = 0.5 the x indices -1, 0, 1, 2 are held to 0, 0, 1, 2 and the weights are -0.0625,
      // 0.5625, 0.5625, -0.0625. A row 0, 10, 20 gives 5.625 - 1.25 = 4.375. Negative weights can
      // also take results beyond the input's range.
      out[k] = cubic2d(in, nx, ny, lastx, lasty, sx, sy, fill);
    });
  }
}

void resample3d_band_reference(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                               std::ptrdiff_t nz, float *out, std::ptrdiff_t mx,
                               std::ptrdiff_t my, std::ptrdiff_t mz, const Turn3d &turn,
                               Method method, float fill, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end) {
  // This branch also settles NaN coordinates differently: nearest_index turns them into the fill
  // value, while cubic3d returns NaN.
  if (method == Method::nearest) {
    nearest3d_band_reference(in, 4, nx, ny, nz, out, mx, my, mz, turn, &fill, row_begin,
                             row_end);
    return;
  }
  const float lastx = static_cast<float>(nx - 1);
  const float lasty = static_cast<float>(ny - 1);
  const float lastz = static_cast<float>(nz - 1);
  if (method == Method::linear) {
    rows3d(mx, my, mz, turn, row_begin, row_end,
           [&](std::ptrdiff_t k, float sx, float sy, float sz) {
             out[k] = linear3d(in, nx, ny, nz, lastx, lasty, lastz, sx, sy, sz, fill);
           });
  } else {
    rows3d(mx, my, mz, turn, row_begin, row_end,
           [&](std::ptrdiff_t k, float sx, float sy, float sz) {
             // Each inside sample reads 4 planes of 4 rows of 4 samples, 64 in all, some of them
             // repeated near a border.
             out[k] = cubic3d(in, nx, ny, nz, lastx, lasty, lastz, sx, sy, sz, fill);
           });
  }
}

}  // namespace resample
