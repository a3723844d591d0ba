// The AVX2 form of the 3-D turn: bit for bit the reference turn of
// kernels/reference_turns.cpp, eight output samples per step.
//
// Each step does the reference's arithmetic lane by lane: the same
// operations in the same grouping, separate multiplies and adds (never
// fused), and the same range tests. A step whose eight positions all lie
// strictly inside the last indices reads every lane's whole cell, as pairs
// of neighbours with 8-byte loads. Every other step uses masked gathers
// whose lanes are on only where the reference reads, so nothing outside the
// input, and no neighbour beyond a last index, is ever loaded. The output is
// visited in blocks, so that the input cells a block needs stay in the
// caches; the axis the lanes run along is chosen from the turn
// (rot3d_blocks_ylanes). Each output sample is still written exactly once;
// a large output is written line by line with streaming stores. The
// instruction set is chosen per function: the file needs no compiler flags.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/avx2/avx2_forms.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kernels/avx2/avx2_lanes.h"
#include "kernels/float_form.h"
#include "kernels/turn_common.h"

#if ZELROT_HAVE_AVX2_FORM

namespace float_form {

namespace {

using namespace avx2;

// Output blocks of rot3d: slices by rows by samples (a multiple of 8).
constexpr std::ptrdiff_t block_z = 16;
constexpr std::ptrdiff_t block_y = 16;
constexpr std::ptrdiff_t block_x = 16;
// How far ahead along a row rot3d asks for input cells, in output samples.
constexpr std::ptrdiff_t prefetch_distance = 32;
// One 64-byte cache line of floats: rot3d's blocks are one line wide.
constexpr std::ptrdiff_t line_samples = 16;
static_assert(block_x == line_samples, "rot3d blocks are one output line wide");
// rot3d's blocks with the lanes along y (see rot3d_blocks_ylanes), taken
// when sz moves by at least ylane_min_slope per sample along x.
constexpr std::ptrdiff_t ylane_block_z = 8;
constexpr std::ptrdiff_t ylane_block_y = 256;
constexpr std::ptrdiff_t ylane_block_x = 8;
constexpr float ylane_min_slope = 0.5f;
// From this output size on, rot3d writes whole lines with streaming stores.
constexpr std::size_t stream_min_bytes = std::size_t{4} << 20;

// whole_difference for eight x at once. Rounding toward zero is the integer round
// trip for |d| < 2^63 and leaves larger (already whole) values alone; adding
// +0 turns the -0 it gives for d in (-1, 0) into the +0 of the round trip.
inline ZELROT_AVX2 __m256 whole_difference8(__m256 x, __m256 c) {
  const __m256 d = _mm256_sub_ps(x, c);
  const __m256 whole =
      _mm256_add_ps(_mm256_round_ps(d, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _mm256_setzero_ps());
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d);
  const __m256 finite =
      _mm256_cmp_ps(magnitude, _mm256_set1_ps(std::numeric_limits<float>::infinity()), _CMP_LT_OQ);
  return _mm256_and_ps(whole, finite);
}

// Constants of one rot3d call, broadcast.
struct Rot3dLanes {
  __m256 m11, m21, m31, cx, cy, cz, lastx, lasty, lastz;
  __m256i nx, nxy, lastxi, lastyi, lastzi;
  std::ptrdiff_t nx_scalar, nxy_scalar;
  std::ptrdiff_t ahead;    // index step of about prefetch_distance samples along x
  std::ptrdiff_t samples;  // nx * ny * nz
};

// A hint to fetch the cells about prefetch_distance output samples further
// along the row (on this slice of the input and the next), since the cells of
// a turned volume follow no pattern the processor's own prefetchers find. It
// only names addresses inside the input, and reads nothing into the result.
// (Inlined by force: as a call of its own the compiler finds it without
// effect and drops it.)
inline ZELROT_AVX2 __attribute__((always_inline)) void prefetch_ahead(const float *in,
                                                                      std::ptrdiff_t index,
                                                                      const Rot3dLanes &c) {
  // One unsigned comparison tests 0 <= i < samples.
  const auto inside = [&c](std::ptrdiff_t i) {
    return static_cast<std::size_t>(i) < static_cast<std::size_t>(c.samples);
  };
  const std::ptrdiff_t a = index + c.ahead;
  if (inside(a)) _mm_prefetch(reinterpret_cast<const char *>(in + a), _MM_HINT_T0);
  const std::ptrdiff_t b = a + c.nxy_scalar;
  if (inside(b)) _mm_prefetch(reinterpret_cast<const char *>(in + b), _MM_HINT_T0);
}

// The row constants of rot3d_step: m_2 * dy and m_3 * dz of each coordinate.
struct Rot3dRow {
  __m256 ay_x, az_x, ay_y, az_y, ay_z, az_z;
};

// Coordinates of one step and whether all eight lanes are strictly inside
// the last column, row and slice (so not NaN), where every cell has all
// eight samples. A lane passes when no coordinate has its sign bit set (so
// -0 and negative NaN go the general way too, which gives them their exact
// result) and each is below its last index. In a short step the lanes beyond
// it count too: they hold the positions of the x that follow, and when their
// cells are whole as well, loading them reads only the input; the store
// drops them.
struct Rot3dCoords {
  __m256 sx, sy, sz;
  int inside;
};

inline ZELROT_AVX2 __attribute__((always_inline)) Rot3dCoords rot3d_coords(
    const Rot3dLanes &c, __m256 bx, __m256 by, __m256 bz, const Rot3dRow &r) {
  Rot3dCoords p;
  p.sx = _mm256_add_ps(_mm256_add_ps(bx, r.ay_x), r.az_x);
  p.sy = _mm256_add_ps(_mm256_add_ps(by, r.ay_y), r.az_y);
  p.sz = _mm256_add_ps(_mm256_add_ps(bz, r.ay_z), r.az_z);
  const __m256 below = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(p.sx, c.lastx, _CMP_LT_OQ), _mm256_cmp_ps(p.sy, c.lasty, _CMP_LT_OQ)),
      _mm256_cmp_ps(p.sz, c.lastz, _CMP_LT_OQ));
  const __m256 signs = _mm256_or_ps(_mm256_or_ps(p.sx, p.sy), p.sz);
  p.inside = _mm256_movemask_ps(_mm256_andnot_ps(signs, below));
  return p;
}

// The cell of every lane of an all-interior step, with its weights.
struct Rot3dCells {
  __m256 c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz;
};

inline ZELROT_AVX2 __attribute__((always_inline)) void rot3d_index(const Rot3dLanes &c,
                                                                   const Rot3dCoords &p,
                                                                   std::ptrdiff_t index[8],
                                                                   Rot3dCells *q) {
  const __m256i ix = _mm256_cvttps_epi32(p.sx);
  const __m256i iy = _mm256_cvttps_epi32(p.sy);
  const __m256i iz = _mm256_cvttps_epi32(p.sz);
  q->fx = _mm256_sub_ps(p.sx, _mm256_cvtepi32_ps(ix));
  q->fy = _mm256_sub_ps(p.sy, _mm256_cvtepi32_ps(iy));
  q->fz = _mm256_sub_ps(p.sz, _mm256_cvtepi32_ps(iz));
  lane_indices(_mm256_add_epi32(_mm256_add_epi32(ix, _mm256_mullo_epi32(iy, c.nx)),
                                _mm256_mullo_epi32(iz, c.nxy)),
               index);
}

inline ZELROT_AVX2 __attribute__((always_inline)) void rot3d_load(const float *in,
                                                                  const Rot3dLanes &c,
                                                                  const std::ptrdiff_t index[8],
                                                                  Rot3dCells *q) {
  load_pairs(in, index, &q->c000, &q->c100);
  load_pairs(in + c.nx_scalar, index, &q->c010, &q->c110);
  load_pairs(in + c.nxy_scalar, index, &q->c001, &q->c101);
  load_pairs(in + (c.nxy_scalar + c.nx_scalar), index, &q->c011, &q->c111);
}

inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot3d_blend(const Rot3dCells &q) {
  return trilinear8(q.c000, q.c100, q.c010, q.c110, q.c001, q.c101, q.c011, q.c111, q.fx, q.fy,
                    q.fz);
}

// Eight output samples of rot3d, given per lane the first partial sums
// m_1 * dx + c of each source coordinate (b_x, b_y, b_z: they depend on x
// alone) and the row constants m_2 * dy and m_3 * dz (row). `Full` steps have
// all eight lanes in the output; the others take `active`.
template <bool Full, bool Prefetch = true>
inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot3d_step(
    const float *in, const Rot3dLanes &c, __m256 bx, __m256 by, __m256 bz, const Rot3dRow &row,
    __m256 active) {
  // The common case first: every lane strictly inside (rot3d_coords).
  const Rot3dCoords p = rot3d_coords(c, bx, by, bz, row);
  if (p.inside == 0xff) {
    std::ptrdiff_t index[8];
    Rot3dCells q;
    rot3d_index(c, p, index, &q);
    if (Prefetch) {
      prefetch_ahead(in, index[0], c);
      prefetch_ahead(in, index[7], c);
    }
    rot3d_load(in, c, index, &q);
    return rot3d_blend(q);
  }
  const __m256 sx = p.sx, sy = p.sy, sz = p.sz;
  const int inside = p.inside;
  if (Full) active = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const __m256 live = _mm256_and_ps(
      _mm256_and_ps(active, in_range(sx, c.lastx)),
      _mm256_and_ps(in_range(sy, c.lasty), in_range(sz, c.lastz)));
  if (_mm256_movemask_ps(live) == 0) return _mm256_setzero_ps();
  const __m256 any_nan =
      _mm256_or_ps(_mm256_cmp_ps(sx, sy, _CMP_UNORD_Q), _mm256_cmp_ps(sz, sz, _CMP_UNORD_Q));
  const __m256 nan_lanes = _mm256_and_ps(live, any_nan);
  const __m256 read = _mm256_andnot_ps(nan_lanes, live);
  const __m256 nan_out = _mm256_and_ps(nan_lanes, quiet_nan8());
  if (_mm256_movemask_ps(read) == 0) return nan_out;

  const __m256 sxr = _mm256_and_ps(sx, read);
  const __m256 syr = _mm256_and_ps(sy, read);
  const __m256 szr = _mm256_and_ps(sz, read);
  const __m256i ix = _mm256_cvttps_epi32(sxr);
  const __m256i iy = _mm256_cvttps_epi32(syr);
  const __m256i iz = _mm256_cvttps_epi32(szr);
  const __m256 fx = _mm256_sub_ps(sxr, _mm256_cvtepi32_ps(ix));
  const __m256 fy = _mm256_sub_ps(syr, _mm256_cvtepi32_ps(iy));
  const __m256 fz = _mm256_sub_ps(szr, _mm256_cvtepi32_ps(iz));

  const __m256i r = _mm256_castps_si256(read);
  const __m256i rx = _mm256_andnot_si256(_mm256_cmpeq_epi32(ix, c.lastxi), r);
  const __m256i ry = _mm256_andnot_si256(_mm256_cmpeq_epi32(iy, c.lastyi), r);
  const __m256i rz = _mm256_andnot_si256(_mm256_cmpeq_epi32(iz, c.lastzi), r);
  const __m256i rxy = _mm256_and_si256(rx, ry);
  const __m256i k = _mm256_add_epi32(
      _mm256_add_epi32(ix, _mm256_mullo_epi32(iy, c.nx)), _mm256_mullo_epi32(iz, c.nxy));
  const int read_lanes = _mm256_movemask_ps(read);
  if ((read_lanes & ~inside) == 0) {
    // Near the border of the turned volume: every lane that is read has its
    // whole cell. The others borrow the cell of the first lane read, so
    // every load is one the reference makes; their values are dropped.
    const __m256i donor = _mm256_permutevar8x32_epi32(k, _mm256_set1_epi32(__builtin_ctz(read_lanes)));
    std::ptrdiff_t index[8];
    lane_indices(_mm256_blendv_epi8(donor, k, r), index);
    Rot3dCells q;
    q.fx = fx;
    q.fy = fy;
    q.fz = fz;
    rot3d_load(in, c, index, &q);
    const __m256 value = rot3d_blend(q);
    return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
  }

  const __m256i one_i = _mm256_set1_epi32(1);
  const __m256i k010 = _mm256_add_epi32(k, c.nx);
  const __m256i k001 = _mm256_add_epi32(k, c.nxy);
  const __m256i k011 = _mm256_add_epi32(k001, c.nx);

  // A neighbour that is not read is the substitute +0, as the gathers give.
  const __m256 c000 = gather(in, k, r);
  const __m256 c100 = gather(in, _mm256_add_epi32(k, one_i), rx);
  const __m256 c010 = gather(in, k010, ry);
  const __m256 c110 = gather(in, _mm256_add_epi32(k010, one_i), rxy);
  const __m256 c001 = gather(in, k001, _mm256_and_si256(rz, r));
  const __m256 c101 = gather(in, _mm256_add_epi32(k001, one_i), _mm256_and_si256(rz, rx));
  const __m256 c011 = gather(in, k011, _mm256_and_si256(rz, ry));
  const __m256 c111 = gather(in, _mm256_add_epi32(k011, one_i), _mm256_and_si256(rz, rxy));

  const __m256 value =
      trilinear8(c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz);
  return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
}

// Lanes i to i + 7 of a block's per-x terms b (b_x, b_y, b_z in turn).
template <bool Full, std::ptrdiff_t Span>
inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot3d_step_at(
    const float *in, const Rot3dLanes &c, const float (&b)[3][Span], std::ptrdiff_t i,
    const Rot3dRow &r, __m256 active) {
  return rot3d_step<Full>(in, c, _mm256_loadu_ps(b[0] + i), _mm256_loadu_ps(b[1] + i),
                          _mm256_loadu_ps(b[2] + i), r, active);
}

// Two full steps, lanes i to i + 15: when both are all-interior, their
// index work, loads and arithmetic are interleaved, so that the loads of
// the second overlap the arithmetic of the first.
template <std::ptrdiff_t Span>
inline ZELROT_AVX2 __attribute__((always_inline)) void rot3d_two_steps(
    const float *in, const Rot3dLanes &c, const float (&b)[3][Span], std::ptrdiff_t i,
    const Rot3dRow &r, __m256 *first, __m256 *second) {
  const Rot3dCoords p = rot3d_coords(c, _mm256_loadu_ps(b[0] + i), _mm256_loadu_ps(b[1] + i),
                                     _mm256_loadu_ps(b[2] + i), r);
  const Rot3dCoords q = rot3d_coords(c, _mm256_loadu_ps(b[0] + i + 8),
                                     _mm256_loadu_ps(b[1] + i + 8), _mm256_loadu_ps(b[2] + i + 8), r);
  if ((p.inside & q.inside) == 0xff) {
    std::ptrdiff_t pi[8], qi[8];
    Rot3dCells pc, qc;
    rot3d_index(c, p, pi, &pc);
    rot3d_index(c, q, qi, &qc);
    // The first and last lane of each step, as rot3d_step does.
    prefetch_ahead(in, pi[0], c);
    prefetch_ahead(in, pi[7], c);
    prefetch_ahead(in, qi[0], c);
    prefetch_ahead(in, qi[7], c);
    rot3d_load(in, c, pi, &pc);
    rot3d_load(in, c, qi, &qc);
    *first = rot3d_blend(pc);
    *second = rot3d_blend(qc);
    return;
  }
  *first = rot3d_step_at<true>(in, c, b, i, r, __m256());
  *second = rot3d_step_at<true>(in, c, b, i + 8, r, __m256());
}

// A box of output rows: slices z_begin to z_end - 1, and in each of them rows
// y_begin to y_end - 1. A band of rows is at most three of them.
struct Rot3dBox {
  std::ptrdiff_t z_begin, z_end, y_begin, y_end;
};

// rot3d's output, visited in blocks of block_z slices by block_y rows by
// block_x samples, for the same reason as rot2d's tiles; every output sample
// is still computed and written once, with exactly its own arithmetic.
//
// Streamed (a large output), the blocks follow the output's 64-byte lines
// along x: on every row the block boundaries sit on line boundaries, `lead`
// samples after the row's start (each row has its own lead, as nx is not a
// multiple of block_x in general), so a block row is one whole line, written
// with streaming stores that spare the processor the read of each line
// before it is overwritten. The partial lines at the ends of the rows get
// plain stores. Otherwise the blocks start at x = 0 and every store is plain.
template <bool Stream>
inline ZELROT_AVX2 void rot3d_blocks(const float *input_image, float *output_image,
                                     std::ptrdiff_t nx, std::ptrdiff_t ny, const Rot3dLanes &c,
                                     const float m[3][3], float cy, float cz,
                                     const Rot3dBox &box) {
  // Block `base` covers x from base + lead to base + lead + block_x on each
  // row. Its per-x terms are formed from x = base + lead % 8 on, so that the
  // steps load them on 32-byte boundaries: one set for each lead % 8 that its
  // rows have, formed when first needed.
  constexpr std::ptrdiff_t span = 2 * block_x;
  constexpr std::ptrdiff_t variants = Stream ? 8 : 1;
  const __m256i lanes = lane_numbers();
  for (std::ptrdiff_t z0 = box.z_begin - box.z_begin % block_z; z0 < box.z_end; z0 += block_z) {
    const std::ptrdiff_t zs = z0 > box.z_begin ? z0 : box.z_begin;
    const std::ptrdiff_t z1 = z0 + block_z < box.z_end ? z0 + block_z : box.z_end;
    for (std::ptrdiff_t y0 = box.y_begin - box.y_begin % block_y; y0 < box.y_end;
         y0 += block_y) {
      const std::ptrdiff_t ys = y0 > box.y_begin ? y0 : box.y_begin;
      const std::ptrdiff_t y1 = y0 + block_y < box.y_end ? y0 + block_y : box.y_end;
      for (std::ptrdiff_t base = Stream ? -block_x : 0; base < nx; base += block_x) {
        // dx depends on x alone, and so does each coordinate's first
        // partial sum m_1 * dx + c. Entries for x < 0 or x >= nx only fill
        // lanes whose results are never stored.
        alignas(32) float b_block[variants][3][span];
        unsigned formed = 0;
        // The row terms m_2 * dy depend on y alone: formed once per block.
        float ay_block[block_y][3];
        for (std::ptrdiff_t y = ys; y < y1; ++y) {
          const float dy = whole_difference(y, cy);
          ay_block[y - y0][0] = m[0][1] * dy;
          ay_block[y - y0][1] = m[1][1] * dy;
          ay_block[y - y0][2] = m[2][1] * dy;
        }
        for (std::ptrdiff_t z = zs; z < z1; ++z) {
          const float dz = whole_difference(z, cz);
          Rot3dRow r;
          r.az_x = _mm256_set1_ps(m[0][2] * dz);
          r.az_y = _mm256_set1_ps(m[1][2] * dz);
          r.az_z = _mm256_set1_ps(m[2][2] * dz);
          for (std::ptrdiff_t y = ys; y < y1; ++y) {
            r.ay_x = _mm256_broadcast_ss(&ay_block[y - y0][0]);
            r.ay_y = _mm256_broadcast_ss(&ay_block[y - y0][1]);
            r.ay_z = _mm256_broadcast_ss(&ay_block[y - y0][2]);
            float *out = output_image + (nx * ny * z + nx * y);
            const std::ptrdiff_t lead = Stream ? samples_to_line(out) : 0;
            const std::ptrdiff_t x_begin = base + lead < 0 ? 0 : base + lead;
            const std::ptrdiff_t x_end = base + lead + block_x < nx ? base + lead + block_x : nx;
            if (x_begin >= x_end) continue;
            const std::ptrdiff_t v = lead & (variants - 1);
            const std::ptrdiff_t origin = base + v;
            float(&b)[3][span] = b_block[v];
            if ((formed & (1u << v)) == 0) {
              formed |= 1u << v;
              for (std::ptrdiff_t i = 0; i < span; i += 8) {
                const __m256 xs = _mm256_cvtepi32_ps(
                    _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(origin + i)), lanes));
                const __m256 dx = whole_difference8(xs, c.cx);
                _mm256_store_ps(b[0] + i, _mm256_add_ps(_mm256_mul_ps(c.m11, dx), c.cx));
                _mm256_store_ps(b[1] + i, _mm256_add_ps(_mm256_mul_ps(c.m21, dx), c.cy));
                _mm256_store_ps(b[2] + i, _mm256_add_ps(_mm256_mul_ps(c.m31, dx), c.cz));
              }
            }
            if (Stream && x_end - x_begin == block_x &&
                (reinterpret_cast<std::uintptr_t>(out + x_begin) & 63) == 0) {
              const std::ptrdiff_t i = x_begin - origin;
              __m256 first, second;
              rot3d_two_steps(input_image, c, b, i, r, &first, &second);
              _mm256_stream_ps(out + x_begin, first);
              _mm256_stream_ps(out + x_begin + 8, second);
              continue;
            }
            std::ptrdiff_t x = x_begin;
            for (; x + 16 <= x_end; x += 16) {
              __m256 first, second;
              rot3d_two_steps(input_image, c, b, x - origin, r, &first, &second);
              _mm256_storeu_ps(out + x, first);
              _mm256_storeu_ps(out + x + 8, second);
            }
            for (; x + 8 <= x_end; x += 8) {
              _mm256_storeu_ps(out + x, rot3d_step_at<true>(input_image, c, b, x - origin, r,
                                                            __m256()));
            }
            if (x < x_end) {
              const std::ptrdiff_t remaining = x_end - x;
              store_lanes(out + x,
                          rot3d_step_at<false>(input_image, c, b, x - origin, r,
                                               lanes_below(remaining)),
                          remaining);
            }
          }
        }
      }
    }
  }
}

// rot3d's output with the eight lanes of a step along y instead of x, for
// turns whose rows of output samples run across the input's rows or slices
// (quarter turns about z, or turns that bring z to x), so that one step
// reads its cells along input rows. Blocks of ylane_block_z slices by
// ylane_block_x samples by ylane_block_y rows; within a block the steps run
// along y, then x, then z, so that the reads sweep along input rows, which
// the hardware prefetchers follow. Each step's eight samples go to eight
// rows. Every output sample is still computed and written once, with
// exactly its own arithmetic: the lanes only take their dy per lane and dx
// as one value.
inline ZELROT_AVX2 void rot3d_blocks_ylanes(const float *input_image, float *output_image,
                                            std::ptrdiff_t nx, std::ptrdiff_t ny,
                                            const Rot3dLanes &c, const float m[3][3], float cx,
                                            float cy, float cz, const Rot3dBox &box) {
  for (std::ptrdiff_t z0 = box.z_begin - box.z_begin % ylane_block_z; z0 < box.z_end;
       z0 += ylane_block_z) {
    const std::ptrdiff_t zs = z0 > box.z_begin ? z0 : box.z_begin;
    const std::ptrdiff_t z1 = z0 + ylane_block_z < box.z_end ? z0 + ylane_block_z : box.z_end;
    for (std::ptrdiff_t y0 = box.y_begin - box.y_begin % ylane_block_y; y0 < box.y_end;
         y0 += ylane_block_y) {
      const std::ptrdiff_t ys = y0 > box.y_begin ? y0 : box.y_begin;
      const std::ptrdiff_t y1 = y0 + ylane_block_y < box.y_end ? y0 + ylane_block_y : box.y_end;
      // m_2 * dy per lane; rows past the block (or past ny) only fill lanes
      // whose results are never stored. A band that starts inside a block
      // starts its steps at its first row, so the last step may reach up to
      // seven rows past the block.
      alignas(32) float ay[3][ylane_block_y + 8];
      for (std::ptrdiff_t i = 0; i < ylane_block_y + 8; ++i) {
        const float dy = whole_difference(y0 + i, cy);
        ay[0][i] = m[0][1] * dy;
        ay[1][i] = m[1][1] * dy;
        ay[2][i] = m[2][1] * dy;
      }
      for (std::ptrdiff_t x0 = 0; x0 < nx; x0 += ylane_block_x) {
        const std::ptrdiff_t x1 = x0 + ylane_block_x < nx ? x0 + ylane_block_x : nx;
        // m_1 * dx + c of each coordinate, one value per x.
        float bx[3][ylane_block_x];
        for (std::ptrdiff_t x = x0; x < x1; ++x) {
          const float dx = whole_difference(x, cx);
          bx[0][x - x0] = m[0][0] * dx + cx;
          bx[1][x - x0] = m[1][0] * dx + cy;
          bx[2][x - x0] = m[2][0] * dx + cz;
        }
        for (std::ptrdiff_t z = zs; z < z1; ++z) {
          const float dz = whole_difference(z, cz);
          Rot3dRow r;
          r.az_x = _mm256_set1_ps(m[0][2] * dz);
          r.az_y = _mm256_set1_ps(m[1][2] * dz);
          r.az_z = _mm256_set1_ps(m[2][2] * dz);
          for (std::ptrdiff_t x = x0; x < x1; ++x) {
            const __m256 bxx = _mm256_set1_ps(bx[0][x - x0]);
            const __m256 bxy = _mm256_set1_ps(bx[1][x - x0]);
            const __m256 bxz = _mm256_set1_ps(bx[2][x - x0]);
            float *out = output_image + (nx * ny * z + nx * y0 + x);
            for (std::ptrdiff_t y = ys; y < y1; y += 8) {
              const std::ptrdiff_t i = y - y0;
              const std::ptrdiff_t remaining = y1 - y;
              r.ay_x = _mm256_loadu_ps(ay[0] + i);
              r.ay_y = _mm256_loadu_ps(ay[1] + i);
              r.ay_z = _mm256_loadu_ps(ay[2] + i);
              alignas(32) float v[8];
              if (remaining >= 8) {
                _mm256_store_ps(v, rot3d_step<true, false>(input_image, c, bxx, bxy, bxz, r,
                                                           __m256()));
                for (int j = 0; j < 8; ++j) out[nx * (i + j)] = v[j];
              } else {
                _mm256_store_ps(v, rot3d_step<false, false>(input_image, c, bxx, bxy, bxz, r,
                                                            lanes_below(remaining)));
                for (std::ptrdiff_t j = 0; j < remaining; ++j) out[nx * (i + j)] = v[j];
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace

void rot3d_turn_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                     float cx, float cy, float cz) {
  rot3d_turn_band_avx2(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz, 0,
                       nz < 1 || ny < 1 || nx < 1 ? 0 : nz * ny);
}

ZELROT_AVX2 void rot3d_turn_band_avx2(const float *input_image, float *output_image,
                                      std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                                      const Rot3dSines &sines, char interp, float cx, float cy,
                                      float cz, std::ptrdiff_t row_begin,
                                      std::ptrdiff_t row_end) {
  if (interp != 'l') return;
  if (nz < 1 || ny < 1 || nx < 1) return;
  if (nx > max_axis || ny > max_axis || nz > max_axis || nx * ny > max_gather_index ||
      nx * ny * nz > max_gather_index) {
    rot3d_turn_band_reference(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz,
                              row_begin, row_end);
    return;
  }
  clip_band(nz * ny, &row_begin, &row_end);
  if (row_begin == row_end) return;
  // The band as boxes: the rest of its first slice, its whole slices, and
  // the start of its last slice (any of them may be empty).
  const std::ptrdiff_t z_first = row_begin / ny, y_first = row_begin % ny;
  const std::ptrdiff_t z_last = row_end / ny, y_last = row_end % ny;
  Rot3dBox boxes[3];
  int box_count = 0;
  if (z_first == z_last) {
    boxes[box_count++] = {z_first, z_first + 1, y_first, y_last};
  } else {
    const std::ptrdiff_t whole_from = y_first == 0 ? z_first : z_first + 1;
    if (y_first != 0) boxes[box_count++] = {z_first, z_first + 1, y_first, ny};
    if (whole_from < z_last) boxes[box_count++] = {whole_from, z_last, 0, ny};
    if (y_last != 0) boxes[box_count++] = {z_last, z_last + 1, 0, y_last};
  }

  const Rot3dCoefficients k = rot3d_coefficients(sines);
  const float m11 = k.m11, m12 = k.m12, m13 = k.m13;
  const float m21 = k.m21, m22 = k.m22, m23 = k.m23;
  const float m31 = k.m31, m32 = k.m32, m33 = k.m33;

  Rot3dLanes c;
  c.m11 = _mm256_set1_ps(m11);
  c.m21 = _mm256_set1_ps(m21);
  c.m31 = _mm256_set1_ps(m31);
  c.cx = _mm256_set1_ps(cx);
  c.cy = _mm256_set1_ps(cy);
  c.cz = _mm256_set1_ps(cz);
  c.lastx = _mm256_set1_ps(static_cast<float>(nx - 1));
  c.lasty = _mm256_set1_ps(static_cast<float>(ny - 1));
  c.lastz = _mm256_set1_ps(static_cast<float>(nz - 1));
  c.nx = _mm256_set1_epi32(static_cast<int>(nx));
  c.nxy = _mm256_set1_epi32(static_cast<int>(nx * ny));
  c.nx_scalar = nx;
  c.nxy_scalar = nx * ny;
  c.samples = nx * ny * nz;
  const float distance = static_cast<float>(prefetch_distance);
  c.ahead = rounded_step(distance * m11) + nx * rounded_step(distance * m21) +
            nx * ny * rounded_step(distance * m31);
  c.lastxi = _mm256_set1_epi32(static_cast<int>(nx - 1));
  c.lastyi = _mm256_set1_epi32(static_cast<int>(ny - 1));
  c.lastzi = _mm256_set1_epi32(static_cast<int>(nz - 1));
  const float m[3][3] = {{m11, m12, m13}, {m21, m22, m23}, {m31, m32, m33}};

  // When neighbours along x lie in different input slices (about a slice or
  // more apart) and those along y do not, the lanes go along y: the lines of
  // the slices at one row and column share a set of the caches whenever a
  // slice is a multiple of 64 KiB, and eight lanes and their neighbours
  // across more slices than a set holds would evict each other.
  if (std::fabs(m31) >= ylane_min_slope && std::fabs(m32) * 4.0f <= std::fabs(m31) && ny > 1) {
    for (int b = 0; b < box_count; ++b) {
      rot3d_blocks_ylanes(input_image, output_image, nx, ny, c, m, cx, cy, cz, boxes[b]);
    }
    return;
  }

  // A large output goes past the caches in any case: written with streaming
  // stores, whose weak order a fence settles before the call returns. The
  // choice is the whole output's, so that every band of it is written alike.
  if (static_cast<std::size_t>(c.samples) * sizeof(float) >= stream_min_bytes) {
    for (int b = 0; b < box_count; ++b) {
      rot3d_blocks<true>(input_image, output_image, nx, ny, c, m, cy, cz, boxes[b]);
    }
    _mm_sfence();
  } else {
    for (int b = 0; b < box_count; ++b) {
      rot3d_blocks<false>(input_image, output_image, nx, ny, c, m, cy, cz, boxes[b]);
    }
  }
}


}  // namespace float_form

#endif  // ZELROT_HAVE_AVX2_FORM
