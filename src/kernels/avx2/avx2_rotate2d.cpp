// The AVX2 form of the 2-D turn: bit for bit the reference turn of
// kernels/reference_turns.cpp, eight output samples of a row per step.
//
// Each step does the reference's arithmetic lane by lane: the same
// operations in the same grouping, separate multiplies and adds (never
// fused), and the same range tests. A step whose eight positions all lie
// strictly inside the last indices reads every lane's whole cell, as pairs
// of neighbours with 8-byte loads (on the processors we measured far cheaper
// than gathers). Every other step uses masked gathers whose lanes are on
// only where the reference reads, so nothing outside the input, and no
// neighbour beyond a last index, is ever loaded. The output is visited in
// tiles rather than row after row, so that the input cells a tile needs stay
// in the caches; their shape is chosen from the turn (rot2d_tiles_for), and
// each output sample is still written exactly once. The instruction set is
// chosen per function: the file needs no compiler flags.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/avx2/avx2_forms.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernels/avx2/avx2_lanes.h"
#include "kernels/float_form.h"
#include "kernels/turn_common.h"

#if ZELROT_HAVE_AVX2_FORM

namespace float_form {

namespace {

using namespace avx2;

// Output tiles of rot2d, square or narrow (see rot2d_tiles_for); widths are
// multiples of 8.
constexpr std::ptrdiff_t wide_tile = 64;
constexpr std::ptrdiff_t narrow_tile = 8;
constexpr std::ptrdiff_t narrow_tile_rows = 256;
constexpr std::ptrdiff_t max_tile_width = wide_tile;
constexpr std::ptrdiff_t max_tile_rows = narrow_tile_rows;
// rot2d prefetches the cells this many output rows on when |sin| is below
// prefetch_below_sin.
constexpr std::ptrdiff_t prefetch_rows = 2;
constexpr float prefetch_below_sin = 0.1f;

// Constants of one rot2d call, broadcast.
struct Rot2dLanes {
  __m256 cos_phi, sin_phi, cx, cy, lastx, lasty;
  __m256i nx, lastxi, lastyi;
  std::ptrdiff_t nx_scalar;
  std::ptrdiff_t ahead;    // index step to the cells prefetch_rows output rows on
  std::ptrdiff_t samples;  // nx * ny
};

// Eight output samples of rot2d, given per lane the first partial sums
// cx + cos*dx and cy - sin*dx (bx, by: they depend on x alone) and the row's
// sin*dy and cos*dy; `active` marks the lanes that hold output samples.
template <bool Prefetch>
inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot2d_step(const float *in, const Rot2dLanes &c, __m256 bx,
                                     __m256 by, __m256 sin_dy, __m256 cos_dy, __m256 active) {
  const __m256 sx = _mm256_add_ps(bx, sin_dy);
  const __m256 sy = _mm256_add_ps(by, cos_dy);

  // The common case first: every lane strictly inside the last column and
  // row (so not NaN), where every cell has all four samples. As in
  // rot3d_step, a lane passes when neither coordinate has its sign bit set
  // and each is below its last index, and the lanes beyond a short step
  // count too (their cells, when whole, lie inside the input).
  const __m256 below =
      _mm256_and_ps(_mm256_cmp_ps(sx, c.lastx, _CMP_LT_OQ), _mm256_cmp_ps(sy, c.lasty, _CMP_LT_OQ));
  const int inside = _mm256_movemask_ps(_mm256_andnot_ps(_mm256_or_ps(sx, sy), below));
  if (inside == 0xff) {
    const __m256i ix = _mm256_cvttps_epi32(sx);
    const __m256i iy = _mm256_cvttps_epi32(sy);
    const __m256 fx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix));
    const __m256 fy = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(iy));
    __m256 c00, c10, c01, c11;
    std::ptrdiff_t index[8];
    lane_indices(_mm256_add_epi32(ix, _mm256_mullo_epi32(iy, c.nx)), index);
    if (Prefetch) {
      // The cells of this step's first and last lane a few rows on, on the
      // row of each cell that is new there (only addresses inside the input).
      const auto inside_in = [&c](std::ptrdiff_t i) {
        return static_cast<std::size_t>(i) < static_cast<std::size_t>(c.samples);
      };
      const std::ptrdiff_t a0 = index[0] + c.ahead, a7 = index[7] + c.ahead + c.nx_scalar;
      if (inside_in(a0)) _mm_prefetch(reinterpret_cast<const char *>(in + a0), _MM_HINT_T0);
      if (inside_in(a7)) _mm_prefetch(reinterpret_cast<const char *>(in + a7), _MM_HINT_T0);
    }
    load_pairs(in, index, &c00, &c10);
    load_pairs(in + c.nx_scalar, index, &c01, &c11);
    return bilinear8(c00, c10, c01, c11, fx, fy);
  }

  const __m256 live =
      _mm256_and_ps(active, _mm256_and_ps(in_range(sx, c.lastx), in_range(sy, c.lasty)));
  if (_mm256_movemask_ps(live) == 0) return _mm256_setzero_ps();
  const __m256 nan_lanes = _mm256_and_ps(live, _mm256_cmp_ps(sx, sy, _CMP_UNORD_Q));
  const __m256 read = _mm256_andnot_ps(nan_lanes, live);
  const __m256 nan_out = _mm256_and_ps(nan_lanes, quiet_nan8());
  if (_mm256_movemask_ps(read) == 0) return nan_out;

  // Lanes not read convert 0, so every conversion sees a value in [0, 2^24].
  const __m256 sxr = _mm256_and_ps(sx, read);
  const __m256 syr = _mm256_and_ps(sy, read);
  const __m256i ix = _mm256_cvttps_epi32(sxr);
  const __m256i iy = _mm256_cvttps_epi32(syr);
  const __m256 fx = _mm256_sub_ps(sxr, _mm256_cvtepi32_ps(ix));
  const __m256 fy = _mm256_sub_ps(syr, _mm256_cvtepi32_ps(iy));

  const __m256i has_right = _mm256_cmpgt_epi32(c.lastxi, ix);
  const __m256i has_next_row = _mm256_cmpgt_epi32(c.lastyi, iy);
  const __m256i m00 = _mm256_castps_si256(read);
  const __m256i m10 = _mm256_and_si256(m00, has_right);
  const __m256i m01 = _mm256_and_si256(m00, has_next_row);
  const __m256i m11 = _mm256_and_si256(m01, has_right);
  const __m256i k = _mm256_add_epi32(ix, _mm256_mullo_epi32(iy, c.nx));

  const int read_lanes = _mm256_movemask_ps(read);
  if ((read_lanes & ~inside) == 0) {
    // Near the border of the turned image: as in rot3d_step, lanes not read
    // borrow the whole cell of the first lane read.
    const __m256i donor =
        _mm256_permutevar8x32_epi32(k, _mm256_set1_epi32(__builtin_ctz(read_lanes)));
    std::ptrdiff_t index[8];
    lane_indices(_mm256_blendv_epi8(donor, k, m00), index);
    __m256 c00, c10, c01, c11;
    load_pairs(in, index, &c00, &c10);
    load_pairs(in + c.nx_scalar, index, &c01, &c11);
    const __m256 value = bilinear8(c00, c10, c01, c11, fx, fy);
    return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
  }

  const __m256i k01 = _mm256_add_epi32(k, c.nx);
  const __m256 c00 = gather(in, k, m00);
  const __m256 c10 = gather(in, _mm256_add_epi32(k, _mm256_set1_epi32(1)), m10);
  const __m256 c01 = gather(in, k01, m01);
  const __m256 c11 = gather(in, _mm256_add_epi32(k01, _mm256_set1_epi32(1)), m11);

  // Without a right neighbour r0 = C00, r1 = C01; without a next row r1 = 0
  // (C01 and C11 came back as +0 from their gathers).
  const __m256 r0 = _mm256_blendv_ps(c00, lerp8(c00, c10, fx), _mm256_castsi256_ps(m10));
  const __m256 r1 = _mm256_blendv_ps(c01, lerp8(c01, c11, fx), _mm256_castsi256_ps(m11));
  const __m256 value = lerp8(r0, r1, fy);
  return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
}

// How rot2d visits its output: tiles of `rows` by `width` samples (a
// multiple of 8, at most max_tile_width), with or without prefetching.
struct Rot2dTiles {
  std::ptrdiff_t rows, width;
  bool prefetch;
};

// A row of a wide tile crosses about 64 |sin| + 2 input rows, and on an
// image whose rows are a multiple of 4 KiB apart the lines of all those rows
// at one column share a set of the 8-way first-level cache; the row spans
// 4 |cos| + 1 sets. When that puts more lines in a set than it holds (from
// about 32 degrees away from 0 or 180 on), the lines are gone
// before the next row of the tile reads them again: narrow tall tiles then
// cross only a few input rows per tile row. Near 0 and 180 degrees a tile
// row meets a new input row (and a new page) every output row, which the
// hardware prefetchers do not foresee: the step prefetches prefetch_rows on.
inline Rot2dTiles rot2d_tiles_for(std::ptrdiff_t nx, float sin_phi, float cos_phi) {
  const float s = std::fabs(sin_phi), co = std::fabs(cos_phi);
  // Sets of the first-level cache (64 lines of 64 bytes apart) that the
  // starts of consecutive rows fall in.
  std::ptrdiff_t phases = 64;
  if (nx % 16 == 0) {
    std::ptrdiff_t a = (nx / 16) % 64, b = 64;
    while (a != 0) {
      const std::ptrdiff_t r = b % a;
      b = a;
      a = r;
    }
    phases = 64 / b;
  }
  const float rows = static_cast<float>(wide_tile) * s + 2.0f;
  float sets = (static_cast<float>(wide_tile) / 16.0f * co + 1.0f) * static_cast<float>(phases);
  if (sets > 64.0f) sets = 64.0f;
  Rot2dTiles t;
  if (rows > 8.0f * sets) {
    t.rows = narrow_tile_rows;
    t.width = narrow_tile;
  } else {
    t.rows = wide_tile;
    t.width = wide_tile;
  }
  t.prefetch = s < prefetch_below_sin;
  return t;
}

template <bool Prefetch>
inline ZELROT_AVX2 void rot2d_tiles(const float *input_image, float *output_image,
                                    std::ptrdiff_t nx, float sin_phi, float cos_phi, float cx,
                                    float cy, const Rot2dLanes &c, const Rot2dTiles &t,
                                    std::ptrdiff_t row_begin,
                                    std::ptrdiff_t row_end) {
  // The output is visited in tiles of t.rows by t.width samples, so
  // that the input cells of a tile stay in the first-level cache and its
  // pages in the TLB; along a row of a large image at most angles every
  // sample would otherwise need a new cache line and a new page. Each output
  // sample is still computed and written once, with exactly its own
  // arithmetic. dx and dy are the reference's running sums: dy is carried
  // from row to row, and its products sin*dy and cos*dy are formed once per
  // band of rows; dx, the same sequence on every row, is summed along the
  // band's pass over the tiles into a small buffer per tile. In narrow
  // tiles, where the source x falls as y grows (sin < 0), the rows are
  // visited from the last up, so that the reads still move forward along
  // the input's rows. A band of rows keeps the tiles where the whole call
  // has them and takes the rows of each that lie within it.
  const bool upward = t.width == narrow_tile && sin_phi < 0.0f;
  float dy = -cy;
  for (std::ptrdiff_t y = 0; y < row_begin; ++y) dy = dy + 1.0f;
  for (std::ptrdiff_t y0 = row_begin - row_begin % t.rows; y0 < row_end; y0 += t.rows) {
    const std::ptrdiff_t first = row_begin > y0 ? row_begin - y0 : 0;
    const std::ptrdiff_t rows = y0 + t.rows < row_end ? t.rows : row_end - y0;
    alignas(32) float sin_dy[max_tile_rows];
    alignas(32) float cos_dy[max_tile_rows];
    for (std::ptrdiff_t r = first; r < rows; ++r) {
      sin_dy[r] = sin_phi * dy;
      cos_dy[r] = cos_phi * dy;
      dy = dy + 1.0f;
    }
    float dx_sum = -cx;
    for (std::ptrdiff_t x0 = 0; x0 < nx; x0 += t.width) {
      const std::ptrdiff_t width = nx - x0 < t.width ? nx - x0 : t.width;
      alignas(32) float dx_tile[max_tile_width];
      for (std::ptrdiff_t i = 0; i < t.width; ++i) {
        dx_tile[i] = dx_sum;
        dx_sum = dx_sum + 1.0f;
      }
      // The first partial sums of sx and sy depend on x alone.
      alignas(32) float bx_tile[max_tile_width];
      alignas(32) float by_tile[max_tile_width];
      for (std::ptrdiff_t i = 0; i < t.width; i += 8) {
        const __m256 dx = _mm256_load_ps(dx_tile + i);
        _mm256_store_ps(bx_tile + i, _mm256_add_ps(c.cx, _mm256_mul_ps(c.cos_phi, dx)));
        _mm256_store_ps(by_tile + i, _mm256_sub_ps(c.cy, _mm256_mul_ps(c.sin_phi, dx)));
      }
      for (std::ptrdiff_t k = first; k < rows; ++k) {
        const std::ptrdiff_t r = upward ? rows - 1 - (k - first) : k;
        const __m256 sdy = _mm256_broadcast_ss(sin_dy + r);
        const __m256 cdy = _mm256_broadcast_ss(cos_dy + r);
        float *out = output_image + (nx * (y0 + r) + x0);
        for (std::ptrdiff_t i = 0; i < width; i += 8) {
          const std::ptrdiff_t remaining = width - i;
          store_lanes(out + i,
                      rot2d_step<Prefetch>(input_image, c, _mm256_load_ps(bx_tile + i),
                                           _mm256_load_ps(by_tile + i), sdy, cdy,
                                           lanes_below(remaining)),
                      remaining);
        }
      }
    }
  }
}

}  // namespace

void rot2d_turn_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                     float cy) {
  rot2d_turn_band_avx2(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy, 0, ny);
}

ZELROT_AVX2 void rot2d_turn_band_avx2(const float *input_image, float *output_image,
                                      std::ptrdiff_t nx, std::ptrdiff_t ny, float sin_phi,
                                      float cos_phi, char interp, float cx, float cy,
                                      std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  if (interp != 'l') return;
  if (ny < 1 || nx < 1) return;
  if (nx > max_axis || ny > max_axis || nx * ny > max_gather_index) {
    rot2d_turn_band_reference(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                              row_begin, row_end);
    return;
  }
  clip_band(ny, &row_begin, &row_end);
  if (row_begin == row_end) return;

  Rot2dLanes c;
  c.cos_phi = _mm256_set1_ps(cos_phi);
  c.sin_phi = _mm256_set1_ps(sin_phi);
  c.cx = _mm256_set1_ps(cx);
  c.cy = _mm256_set1_ps(cy);
  c.lastx = _mm256_set1_ps(static_cast<float>(nx - 1));
  c.lasty = _mm256_set1_ps(static_cast<float>(ny - 1));
  c.nx = _mm256_set1_epi32(static_cast<int>(nx));
  c.nx_scalar = nx;
  c.lastxi = _mm256_set1_epi32(static_cast<int>(nx - 1));
  c.lastyi = _mm256_set1_epi32(static_cast<int>(ny - 1));
  c.samples = nx * ny;
  const float rows_on = static_cast<float>(prefetch_rows);
  c.ahead = rounded_step(rows_on * sin_phi) + nx * rounded_step(rows_on * cos_phi);
  const Rot2dTiles t = rot2d_tiles_for(nx, sin_phi, cos_phi);
  if (t.prefetch) {
    rot2d_tiles<true>(input_image, output_image, nx, sin_phi, cos_phi, cx, cy, c, t,
                      row_begin, row_end);
  } else {
    rot2d_tiles<false>(input_image, output_image, nx, sin_phi, cos_phi, cx, cy, c, t,
                       row_begin, row_end);
  }
}

}  // namespace float_form

#endif  // ZELROT_HAVE_AVX2_FORM
