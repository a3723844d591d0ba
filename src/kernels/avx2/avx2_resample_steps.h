// The steps of the resampling kernels' AVX2 forms: eight output samples of
// one method at a time, each lane with the reference's operations in its
// grouping (kernels/resample/resample_sample.h), whole neighbourhoods in the
// vector registers, steps across the input's faces reading only what the
// reference reads for each lane. Included by avx2_resample.cpp alone, which
// visits the output with these steps.
#ifndef ZELROT_KERNELS_AVX2_RESAMPLE_STEPS_H
#define ZELROT_KERNELS_AVX2_RESAMPLE_STEPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/avx2/avx2_forms.h"
#include "kernels/avx2/avx2_lanes.h"
#include "kernels/resample/resample.h"
#include "kernels/resample/resample_sample.h"

#if ZELROT_HAVE_AVX2_FORM
#include <immintrin.h>

#define ZELROT_INLINE inline __attribute__((always_inline))

namespace resample {

namespace {

using namespace avx2;

// Sizes the vector forms take: every axis within 2^24 samples (positions and
// last indices exact as floats) and every index within int32 lanes.
bool vector_sizes(std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz) {
  constexpr std::ptrdiff_t max_axis = std::ptrdiff_t{1} << 24;
  return nx >= 1 && ny >= 1 && nz >= 1 && nx <= max_axis && ny <= max_axis && nz <= max_axis &&
         nx * ny <= 0x7fffffff / nz;
}

// Output tiles (2-D, rows by samples) and blocks (3-D, slices by rows by
// samples); widths are multiples of 8.
constexpr std::ptrdiff_t tile_rows = 16;
constexpr std::ptrdiff_t tile_width = 64;
// 3-D blocks (box3d): slices by rows by samples, the samples one 64-byte
// line of floats.
constexpr std::ptrdiff_t block_z = 16;
constexpr std::ptrdiff_t block_y = 16;
constexpr std::ptrdiff_t block_x = 16;

struct Input {
  const void *data;
  int width;  // bytes per sample: 4 for floats
  std::ptrdiff_t nx, ny, nz;
  bool floats;
  Method method;
  const void *fill;
};

// Broadcast constants of one call.
struct Lanes {
  __m256 last[3], last_inner[3];  // n - 1 and n - 2 per axis
  __m256i top[3];                  // n - 1 as integers
  __m256i nx, nxy;
  __m256i four_before_end;  // nx - 4: the last start of four samples along x
  __m256i corner[2];        // index step from a cubic cell's sample i to its first,
                            // in 2-D and in 3-D
  __m256 fill;
  std::ptrdiff_t nx_samples, nxy_samples;
  std::ptrdiff_t samples;  // nx * ny * nz
  std::ptrdiff_t ahead;    // index step of about prefetch_distance samples along x (3-D)
  bool rows_of_four;       // nx >= 4
};

ZELROT_AVX2 Lanes lanes_of(const Input &in) {
  Lanes c;
  const std::ptrdiff_t n[3] = {in.nx, in.ny, in.nz};
  for (int a = 0; a < 3; ++a) {
    c.last[a] = _mm256_set1_ps(static_cast<float>(n[a] - 1));
    c.last_inner[a] = _mm256_set1_ps(static_cast<float>(n[a] - 2));
    c.top[a] = _mm256_set1_epi32(static_cast<int>(n[a] - 1));
  }
  c.nx = _mm256_set1_epi32(static_cast<int>(in.nx));
  c.nxy = _mm256_set1_epi32(static_cast<int>(in.nx * in.ny));
  c.four_before_end = _mm256_set1_epi32(static_cast<int>(in.nx - 4));
  c.corner[0] = _mm256_set1_epi32(static_cast<int>(1 + in.nx));
  // (Taken only where a cubic step lies wholly inside, so with nz >= 4,
  // where it fits; held to the int32 range otherwise.)
  const std::ptrdiff_t corner = 1 + in.nx + in.nx * in.ny;
  c.corner[1] = _mm256_set1_epi32(static_cast<int>(corner < 0x7fffffff ? corner : 0x7fffffff));
  c.nx_samples = in.nx;
  c.nxy_samples = in.nx * in.ny;
  c.rows_of_four = in.nx >= 4;
  c.samples = in.nx * in.ny * in.nz;
  c.ahead = 0;
  float f = 0.0f;
  if (in.floats) std::memcpy(&f, in.fill, sizeof f);
  c.fill = _mm256_set1_ps(f);
  return c;
}

// Lanes whose coordinate lies in [lo, hi) (false for NaN).
ZELROT_AVX2 ZELROT_INLINE __m256 within(__m256 s, __m256 lo, __m256 hi) {
  return _mm256_and_ps(_mm256_cmp_ps(s, lo, _CMP_GE_OQ), _mm256_cmp_ps(s, hi, _CMP_LT_OQ));
}

// Lanes whose coordinate is out of range as the reference tests it.
ZELROT_AVX2 ZELROT_INLINE __m256 beyond(__m256 s, __m256 last) {
  return _mm256_or_ps(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_LT_OQ),
                      _mm256_cmp_ps(s, last, _CMP_GT_OQ));
}

// The nearest index along one axis (nearest_index), and the lanes where it
// lies in [0, n - 1], ANDed into *ok. Lanes off it hold any value.
ZELROT_AVX2 ZELROT_INLINE __m256i nearest_axis(__m256 s, __m256 last, __m256i top,
                                                        __m256i *ok) {
  const __m256 f = _mm256_round_ps(s, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256 fits = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(-1.0f), _CMP_GE_OQ),
                                    _mm256_cmp_ps(f, last, _CMP_LE_OQ));
  const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(s, f), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  const __m256i i = _mm256_sub_epi32(_mm256_cvttps_epi32(f), _mm256_castps_si256(up));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i),
                                          _mm256_cmpgt_epi32(i, top));
  *ok = _mm256_andnot_si256(outside, _mm256_and_si256(*ok, _mm256_castps_si256(fits)));
  return i;
}

// One sample of `width` bytes (1, 2, 4 or 8) from `from` to `to`: copies of
// a fixed size, which the compiler makes plain moves (a copy of a varying
// size would call the C library's memcpy, which not every platform's module
// links).
inline void copy_sample(void *to, const void *from, int width) {
  switch (width) {
    case 1: std::memcpy(to, from, 1); break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    default: std::memcpy(to, from, 8); break;
  }
}

// Keys' weights for eight fractional parts, in keys_weights' order.
ZELROT_AVX2 ZELROT_INLINE void keys8(__m256 t, __m256 w[4]) {
  const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
  w[0] = _mm256_mul_ps(
      _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-0.5f), t), one), t),
                    half),
      t);
  w[1] = _mm256_add_ps(
      _mm256_mul_ps(
          _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), t),
                                      _mm256_set1_ps(2.5f)),
                        t),
          t),
      one);
  w[2] = _mm256_mul_ps(
      _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-1.5f), t),
                                                _mm256_set1_ps(2.0f)),
                                  t),
                    half),
      t);
  w[3] = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(half, t), half), t), t);
}

ZELROT_AVX2 ZELROT_INLINE __m256 keys_sum8(const __m256 w[4], __m256 s0, __m256 s1,
                                                    __m256 s2, __m256 s3) {
  return _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w[0], s0), _mm256_mul_ps(w[1], s1)),
                    _mm256_mul_ps(w[2], s2)),
      _mm256_mul_ps(w[3], s3));
}

// The eight int32 lanes of k.
ZELROT_AVX2 ZELROT_INLINE void lane_indices(__m256i k, std::int32_t index[8]) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(index), k);
}

// Samples index[j] and index[j] + 1 of every lane, as two vectors.
ZELROT_AVX2 ZELROT_INLINE void load_pairs(const float *base,
                                                   const std::int32_t index[8], __m256 *left,
                                                   __m256 *right) {
  const __m256 a =
      _mm256_insertf128_ps(_mm256_castps128_ps256(load_two_pairs(base + index[0], base + index[1])),
                           load_two_pairs(base + index[4], base + index[5]), 1);
  const __m256 b =
      _mm256_insertf128_ps(_mm256_castps128_ps256(load_two_pairs(base + index[2], base + index[3])),
                           load_two_pairs(base + index[6], base + index[7]), 1);
  *left = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  *right = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Every lane by the reference's per-sample formula: the border steps, NaN,
// and the short step at the end of a row (`count` lanes).
ZELROT_AVX2 void lanes_by_reference(const Input &in, bool volume, __m256 vx, __m256 vy,
                                             __m256 vz, void *out, int count) {
  alignas(32) float sx[8], sy[8], sz[8];
  _mm256_store_ps(sx, vx);
  _mm256_store_ps(sy, vy);
  _mm256_store_ps(sz, vz);
  const float lastx = static_cast<float>(in.nx - 1);
  const float lasty = static_cast<float>(in.ny - 1);
  const float lastz = static_cast<float>(in.nz - 1);
  if (in.method == Method::nearest) {
    const char *src = static_cast<const char *>(in.data);
    char *dst = static_cast<char *>(out);
    for (int j = 0; j < count; ++j) {
      const std::ptrdiff_t ix = sample::nearest_index(sx[j], in.nx, lastx);
      const std::ptrdiff_t iy = sample::nearest_index(sy[j], in.ny, lasty);
      const std::ptrdiff_t iz = volume ? sample::nearest_index(sz[j], in.nz, lastz) : 0;
      const void *from = (ix < 0 || iy < 0 || iz < 0)
                             ? in.fill
                             : src + (ix + in.nx * iy + (in.nx * in.ny) * iz) * in.width;
      copy_sample(dst + j * in.width, from, in.width);
    }
    return;
  }
  const float *samples = static_cast<const float *>(in.data);
  float *dst = static_cast<float *>(out);
  float fill;
  std::memcpy(&fill, in.fill, sizeof fill);
  for (int j = 0; j < count; ++j) {
    if (volume) {
      dst[j] = in.method == Method::linear
                   ? sample::linear3d(samples, in.nx, in.ny, in.nz, lastx, lasty, lastz, sx[j],
                                      sy[j], sz[j], fill)
                   : sample::cubic3d(samples, in.nx, in.ny, in.nz, lastx, lasty, lastz, sx[j],
                                     sy[j], sz[j], fill);
    } else {
      dst[j] = in.method == Method::linear
                   ? sample::linear2d(samples, in.nx, in.ny, lastx, lasty, sx[j], sy[j], fill)
                   : sample::cubic2d(samples, in.nx, in.ny, lastx, lasty, sx[j], sy[j], fill);
    }
  }
}

// Lanes 0 to count - 1 of v to `to` (the others write nothing).
ZELROT_AVX2 ZELROT_INLINE void store_count(float *to, __m256 v, int count) {
  if (count == 8) {
    _mm256_storeu_ps(to, v);
    return;
  }
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  _mm256_maskstore_ps(to, _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes), v);
}

// v held to [lo, hi], lane by lane.
ZELROT_AVX2 ZELROT_INLINE __m256i held8(__m256i v, __m256i lo, __m256i hi) {
  return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// Linear where every lane's cell is whole: pairs along x at index[j] and on
// the next row (and slice).
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE __m256 linear_whole(const float *samples, const Lanes &c,
                                                       const std::int32_t index[8], __m256 fx,
                                                       __m256 fy, __m256 fz) {
  __m256 c000, c100, c010, c110;
  load_pairs(samples, index, &c000, &c100);
  load_pairs(samples + c.nx_samples, index, &c010, &c110);
  if (!volume) {
    const __m256 r0 = _mm256_add_ps(c000, _mm256_mul_ps(fx, _mm256_sub_ps(c100, c000)));
    const __m256 r1 = _mm256_add_ps(c010, _mm256_mul_ps(fx, _mm256_sub_ps(c110, c010)));
    return _mm256_add_ps(r0, _mm256_mul_ps(fy, _mm256_sub_ps(r1, r0)));
  }
  __m256 c001, c101, c011, c111;
  load_pairs(samples + c.nxy_samples, index, &c001, &c101);
  load_pairs(samples + (c.nxy_samples + c.nx_samples), index, &c011, &c111);
  return trilinear8(c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz);
}

// The integer parts and fractions of the lanes' positions (each lane's
// position in [0, n - 1] on every axis, so the conversions fit), and its
// first sample's index.
struct Cells {
  __m256i ix, iy, iz, k;
  __m256 fx, fy, fz;
};

template <bool volume>
ZELROT_AVX2 ZELROT_INLINE Cells cells_of(const Lanes &c, __m256 sx, __m256 sy,
                                                  __m256 sz) {
  Cells q;
  q.ix = _mm256_cvttps_epi32(sx);
  q.iy = _mm256_cvttps_epi32(sy);
  q.fx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(q.ix));
  q.fy = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(q.iy));
  q.k = _mm256_add_epi32(q.ix, _mm256_mullo_epi32(c.nx, q.iy));
  q.iz = _mm256_setzero_si256();
  q.fz = _mm256_setzero_ps();
  if (volume) {
    q.iz = _mm256_cvttps_epi32(sz);
    q.fz = _mm256_sub_ps(sz, _mm256_cvtepi32_ps(q.iz));
    q.k = _mm256_add_epi32(q.k, _mm256_mullo_epi32(c.nxy, q.iz));
  }
  return q;
}

// Linear on a step that has lanes outside (`read` the others, none NaN).
// The lanes outside take the position 0 and are not read, as the reference
// reads none of their samples; a lane on a last index reads only the
// neighbours that exist, the others being +0 as in the reference.
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE __m256 linear_border(const float *samples, const Lanes &c,
                                                        __m256 read, __m256 vx, __m256 vy,
                                                        __m256 vz) {
  const Cells q = cells_of<volume>(c, _mm256_and_ps(vx, read), _mm256_and_ps(vy, read),
                                   _mm256_and_ps(vz, read));
  const __m256i r = _mm256_castps_si256(read);
  const __m256i hx = _mm256_andnot_si256(_mm256_cmpeq_epi32(q.ix, c.top[0]), r);
  const __m256i hy = _mm256_andnot_si256(_mm256_cmpeq_epi32(q.iy, c.top[1]), r);
  const __m256i hz =
      volume ? _mm256_andnot_si256(_mm256_cmpeq_epi32(q.iz, c.top[2]), r) : r;
  const __m256i hxy = _mm256_and_si256(hx, hy);
  const int read_lanes = _mm256_movemask_ps(read);
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(hxy, hz))) == read_lanes) {
    // Every lane read has its whole cell: the others borrow the first read
    // lane's, so that every load is one the reference makes.
    const __m256i donor =
        _mm256_permutevar8x32_epi32(q.k, _mm256_set1_epi32(__builtin_ctz(read_lanes)));
    alignas(32) std::int32_t index[8];
    lane_indices(_mm256_blendv_epi8(donor, q.k, r), index);
    return linear_whole<volume>(samples, c, index, q.fx, q.fy, q.fz);
  }
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i k01 = _mm256_add_epi32(q.k, c.nx);
  const __m256 c000 = gather(samples, q.k, r);
  const __m256 c100 = gather(samples, _mm256_add_epi32(q.k, one), hx);
  const __m256 c010 = gather(samples, k01, hy);
  const __m256 c110 = gather(samples, _mm256_add_epi32(k01, one), hxy);
  if (!volume) {
    // A missing neighbour leaves its line or row out, as in bilinear_cell.
    const __m256 r0 = _mm256_blendv_ps(
        c000, _mm256_add_ps(c000, _mm256_mul_ps(q.fx, _mm256_sub_ps(c100, c000))),
        _mm256_castsi256_ps(hx));
    const __m256 line1 = _mm256_blendv_ps(
        c010, _mm256_add_ps(c010, _mm256_mul_ps(q.fx, _mm256_sub_ps(c110, c010))),
        _mm256_castsi256_ps(hx));
    const __m256 r1 = _mm256_and_ps(line1, _mm256_castsi256_ps(hy));
    return _mm256_add_ps(r0, _mm256_mul_ps(q.fy, _mm256_sub_ps(r1, r0)));
  }
  const __m256i k001 = _mm256_add_epi32(q.k, c.nxy);
  const __m256i k011 = _mm256_add_epi32(k001, c.nx);
  const __m256 c001 = gather(samples, k001, hz);
  const __m256 c101 = gather(samples, _mm256_add_epi32(k001, one), _mm256_and_si256(hz, hx));
  const __m256 c011 = gather(samples, k011, _mm256_and_si256(hz, hy));
  const __m256 c111 = gather(samples, _mm256_add_epi32(k011, one), _mm256_and_si256(hz, hxy));
  return trilinear8(c000, c100, c010, c110, c001, c101, c011, c111, q.fx, q.fy, q.fz);
}

// Keys' sums of a step, x first, then y, then z: `row(pz, py, s)` gives the
// four samples s[0..3] along x of every lane on its row py of slice pz.
// Each sum ((w0*s0 + w1*s1) + w2*s2) + w3*s3 is formed term after term as
// it comes (the same operations in the same order), so that few vectors
// are live at once.
template <bool volume, typename Row>
ZELROT_AVX2 ZELROT_INLINE __m256 keys_block(const __m256 wx[4], const __m256 wy[4],
                                                     const __m256 wz[4], Row row) {
  // Row after row, not unrolled: sixteen rows at once would hold more
  // vectors than there are registers.
  const auto along_x = [&](int pz, int py) ZELROT_AVX2 {
    __m256 s[4];
    row(pz, py, s);
    return keys_sum8(wx, s[0], s[1], s[2], s[3]);
  };
  const auto slice = [&](int pz) ZELROT_AVX2 {
    __m256 sum_y = _mm256_mul_ps(wy[0], along_x(pz, 0));
#pragma GCC unroll 1
    for (int py = 1; py < 4; ++py) {
      sum_y = _mm256_add_ps(sum_y, _mm256_mul_ps(wy[py], along_x(pz, py)));
    }
    return sum_y;
  };
  if (!volume) return slice(0);
  __m256 sum_z = _mm256_mul_ps(wz[0], slice(0));
#pragma GCC unroll 1
  for (int pz = 1; pz < 4; ++pz) {
    sum_z = _mm256_add_ps(sum_z, _mm256_mul_ps(wz[pz], slice(pz)));
  }
  return sum_z;
}

// The in-lane transpose of four vectors: q[j] holds four values of lanes j
// and j + 4, s[a] value a of every lane (its own inverse).
ZELROT_AVX2 ZELROT_INLINE void transpose_fours(const __m256 q[4], __m256 s[4]) {
  const __m256 t0 = _mm256_unpacklo_ps(q[0], q[1]);
  const __m256 t1 = _mm256_unpacklo_ps(q[2], q[3]);
  const __m256 t2 = _mm256_unpackhi_ps(q[0], q[1]);
  const __m256 t3 = _mm256_unpackhi_ps(q[2], q[3]);
  s[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
  s[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
  s[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
  s[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Four samples at p and at q, as one vector (p's in the low half).
ZELROT_AVX2 ZELROT_INLINE __m256 two_fours(const float *p, const float *q) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(q), 1);
}

// Cubic where every lane's 4 x 4 (x 4) samples lie inside, around the
// first of them at index[j].
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE __m256 cubic_whole(const float *samples, const Lanes &c,
                                                      const std::int32_t index[8],
                                                      const __m256 wx[4], const __m256 wy[4],
                                                      const __m256 wz[4]) {
  const float *p[8];
  for (int j = 0; j < 8; ++j) p[j] = samples + index[j];
  const std::ptrdiff_t nx = c.nx_samples, nxy = c.nxy_samples;
  return keys_block<volume>(wx, wy, wz, [&](int pz, int py, __m256 s[4]) ZELROT_AVX2 {
    const std::ptrdiff_t off = pz * nxy + py * nx;
    __m256 q[4];
    for (int j = 0; j < 4; ++j) q[j] = two_fours(p[j] + off, p[j + 4] + off);
    transpose_fours(q, s);
  });
}

// Cubic on a step that has lanes outside (`read` the others, none NaN;
// rows of at least 4 samples). Every index is held to its axis as the
// reference holds it: each lane loads its four samples along x from a
// start held to [0, nx - 4], and where that start is not i - 1 (within a
// sample of either end of its row) puts the held samples in their places
// by a permutation of the four, the same for all its rows. The lanes
// outside take a position whose samples exist.
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE __m256 cubic_border(const float *samples, const Lanes &c,
                                                       __m256 read, __m256 vx, __m256 vy,
                                                       __m256 vz) {
  // (Along x the lanes outside take 1, where the four samples from i - 1
  // exist and need no permutation.)
  const Cells q = cells_of<volume>(c, _mm256_blendv_ps(_mm256_set1_ps(1.0f), vx, read),
                                   _mm256_and_ps(vy, read), _mm256_and_ps(vz, read));
  __m256 wx[4], wy[4], wz[4];
  keys8(q.fx, wx);
  keys8(q.fy, wy);
  if (volume) keys8(q.fz, wz);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i before_x = _mm256_sub_epi32(q.ix, one);
  const __m256i start = held8(before_x, zero, c.four_before_end);
  alignas(32) std::int32_t offsets[volume ? 16 : 4][8];
  const __m256i before_y = _mm256_sub_epi32(q.iy, one);
  const __m256i before_z = _mm256_sub_epi32(q.iz, one);
  for (int pz = 0; pz < (volume ? 4 : 1); ++pz) {
    const __m256i z = _mm256_add_epi32(before_z, _mm256_set1_epi32(pz));
    const __m256i slice = volume ? _mm256_mullo_epi32(c.nxy, held8(z, zero, c.top[2])) : zero;
    for (int py = 0; py < 4; ++py) {
      const __m256i row = _mm256_mullo_epi32(
          c.nx, held8(_mm256_add_epi32(before_y, _mm256_set1_epi32(py)), zero, c.top[1]));
      _mm256_store_si256(reinterpret_cast<__m256i *>(offsets[4 * pz + py]),
                         _mm256_add_epi32(_mm256_add_epi32(start, row), slice));
    }
  }
  const auto row_at = [&](int pz, int py, int j) { return samples + offsets[4 * pz + py][j]; };
  if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(start, before_x))) == 0xff) {
    return keys_block<volume>(wx, wy, wz, [&](int pz, int py, __m256 s[4]) ZELROT_AVX2 {
      __m256 f[4];
      for (int j = 0; j < 4; ++j) f[j] = two_fours(row_at(pz, py, j), row_at(pz, py, j + 4));
      transpose_fours(f, s);
    });
  }
  // Sample a of a lane is the loaded one held(i - 1 + a) - start.
  __m256 place[4], order[4];
  for (int a = 0; a < 4; ++a) {
    place[a] = _mm256_castsi256_ps(_mm256_sub_epi32(
        held8(_mm256_add_epi32(before_x, _mm256_set1_epi32(a)), zero, c.top[0]), start));
  }
  transpose_fours(place, order);
  return keys_block<volume>(wx, wy, wz, [&](int pz, int py, __m256 s[4]) ZELROT_AVX2 {
    __m256 f[4];
    for (int j = 0; j < 4; ++j) {
      f[j] = _mm256_permutevar_ps(two_fours(row_at(pz, py, j), row_at(pz, py, j + 4)),
                                  _mm256_castps_si256(order[j]));
    }
    transpose_fours(f, s);
  });
}

// Nearest: the index of each lane's sample and the lanes that have one.
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE void nearest_step(const Lanes &c, __m256 vx, __m256 vy,
                                                     __m256 vz, __m256i *k, __m256i *ok) {
  *ok = _mm256_set1_epi32(-1);
  const __m256i ix = nearest_axis(vx, c.last[0], c.top[0], ok);
  const __m256i iy = nearest_axis(vy, c.last[1], c.top[1], ok);
  *k = _mm256_add_epi32(ix, _mm256_mullo_epi32(c.nx, iy));
  if (volume) {
    const __m256i iz = nearest_axis(vz, c.last[2], c.top[2], ok);
    *k = _mm256_add_epi32(*k, _mm256_mullo_epi32(c.nxy, iz));
  }
}

// Nearest for samples of any width: eight output samples whose source
// positions are (vx, vy[, vz]), of which the first `count` are written.
template <bool volume>
ZELROT_AVX2 ZELROT_INLINE void copy_step(const Input &in, const Lanes &c, __m256 vx,
                                                  __m256 vy, __m256 vz, void *out, int count) {
  __m256i k, ok;
  nearest_step<volume>(c, vx, vy, vz, &k, &ok);
  alignas(32) std::int32_t index[8], inside[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(index), k);
  _mm256_store_si256(reinterpret_cast<__m256i *>(inside), ok);
  const char *src = static_cast<const char *>(in.data);
  char *dst = static_cast<char *>(out);
  for (int j = 0; j < count; ++j) {
    copy_sample(dst + j * in.width,
                inside[j] != 0 ? src + static_cast<std::ptrdiff_t>(index[j]) * in.width : in.fill,
                in.width);
  }
}

// A hint to fetch the input about prefetch_distance output samples further
// along the row, at lane index k's sample and `more` samples on, since a
// turned input's reads follow no pattern the processor's own prefetchers
// find (nearest and linear; cubic, bound by its arithmetic, gained nothing
// from it). Only addresses inside the input are named; nothing is read.
ZELROT_AVX2 ZELROT_INLINE void prefetch_ahead(const float *samples, const Lanes &c,
                                                       std::ptrdiff_t k, std::ptrdiff_t more) {
  const std::ptrdiff_t a = k + c.ahead;
  if (static_cast<std::size_t>(a) < static_cast<std::size_t>(c.samples)) {
    _mm_prefetch(reinterpret_cast<const char *>(samples + a), _MM_HINT_T0);
  }
  const std::ptrdiff_t b = a + more;
  if (static_cast<std::size_t>(b) < static_cast<std::size_t>(c.samples)) {
    _mm_prefetch(reinterpret_cast<const char *>(samples + b), _MM_HINT_T0);
  }
}

// Eight float output samples whose source positions are (vx, vy[, vz]),
// every lane computed (lanes past the end of a row hold the positions of
// the samples that would follow there; they read only what the reference
// could read, and the caller stores only the row's lanes).
template <bool volume, Method method>
ZELROT_AVX2 ZELROT_INLINE __m256 float_step(const Input &in, const Lanes &c, __m256 vx,
                                                     __m256 vy, __m256 vz) {
  const float *samples = static_cast<const float *>(in.data);
  if (method == Method::nearest) {
    __m256i k, ok;
    nearest_step<volume>(c, vx, vy, vz, &k, &ok);
    if (volume) {
      prefetch_ahead(samples, c, _mm256_extract_epi32(k, 0), c.nxy_samples);
      prefetch_ahead(samples, c, _mm256_extract_epi32(k, 7), c.nxy_samples);
    }
    return _mm256_mask_i32gather_ps(c.fill, samples, k, _mm256_castsi256_ps(ok), 4);
  }
  // Lanes outside: a coordinate out of range (and not NaN there), as the
  // reference finds.
  __m256 out_of_range = _mm256_or_ps(beyond(vx, c.last[0]), beyond(vy, c.last[1]));
  if (volume) out_of_range = _mm256_or_ps(out_of_range, beyond(vz, c.last[2]));
  if (_mm256_movemask_ps(out_of_range) == 0xff) return c.fill;
  const __m256 lo = method == Method::linear ? _mm256_setzero_ps() : _mm256_set1_ps(1.0f);
  const __m256 *hi = method == Method::linear ? c.last : c.last_inner;
  __m256 whole = _mm256_and_ps(within(vx, lo, hi[0]), within(vy, lo, hi[1]));
  if (volume) whole = _mm256_and_ps(whole, within(vz, lo, hi[2]));
  if (_mm256_movemask_ps(whole) == 0xff) {
    // Every lane's whole neighbourhood inside.
    const Cells q = cells_of<volume>(c, vx, vy, vz);
    alignas(32) std::int32_t index[8];
    if (method == Method::linear) {
      lane_indices(q.k, index);
      if (volume) {
        prefetch_ahead(samples, c, index[0], c.nxy_samples);
        prefetch_ahead(samples, c, index[7], c.nxy_samples);
      }
      return linear_whole<volume>(samples, c, index, q.fx, q.fy, q.fz);
    }
    lane_indices(_mm256_sub_epi32(q.k, c.corner[volume ? 1 : 0]), index);
    __m256 wx[4], wy[4], wz[4];
    keys8(q.fx, wx);
    keys8(q.fy, wy);
    if (volume) keys8(q.fz, wz);
    return cubic_whole<volume>(samples, c, index, wx, wy, wz);
  }
  // On a border: NaN positions, and cubic on rows shorter than its four
  // samples, go lane by lane.
  __m256 nan_position = _mm256_cmp_ps(vx, vy, _CMP_UNORD_Q);
  if (volume) nan_position = _mm256_or_ps(nan_position, _mm256_cmp_ps(vz, vz, _CMP_UNORD_Q));
  if (_mm256_movemask_ps(nan_position) != 0 || (method == Method::cubic && !c.rows_of_four)) {
    alignas(32) float lanes[8];
    lanes_by_reference(in, volume, vx, vy, vz, lanes, 8);
    return _mm256_load_ps(lanes);
  }
  const __m256 read = _mm256_xor_ps(out_of_range, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
  const __m256 value = method == Method::linear
                           ? linear_border<volume>(samples, c, read, vx, vy, vz)
                           : cubic_border<volume>(samples, c, read, vx, vy, vz);
  return _mm256_blendv_ps(c.fill, value, read);
}

// Eight output samples of any method and width, `count` of them written.
template <bool volume, Method method>
ZELROT_AVX2 ZELROT_INLINE void step(const Input &in, const Lanes &c, __m256 vx,
                                             __m256 vy, __m256 vz, void *out, int count) {
  if (method == Method::nearest && !in.floats) {
    copy_step<volume>(in, c, vx, vy, vz, out, count);
    return;
  }
  store_count(static_cast<float *>(out), float_step<volume, method>(in, c, vx, vy, vz), count);
}

}  // namespace

}  // namespace resample

#endif  // ZELROT_HAVE_AVX2_FORM
#endif
