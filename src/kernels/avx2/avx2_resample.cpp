// The entry points of the resampling kernels (kernels/resample/resample.h): the AVX2
// forms where the processor has AVX2 (asked once per process, cpu_has_avx2),
// the reference otherwise; every form gives exactly the reference's samples.
//
// The AVX2 forms take eight output samples of a row per step and form their
// source positions lane by lane with the reference's operations, in its
// grouping, with separate multiplies and adds (never fused). A step whose
// eight positions lie where every lane's whole neighbourhood exists (strictly
// inside the last indices for linear, one sample further in for cubic) is
// interpolated in the vector registers, with the reference's formulas lane
// by lane; a step wholly outside is the fill value; nearest gathers its
// samples with masks that are on only where the reference reads. A step
// across the input's faces is interpolated in the vector registers too,
// each lane reading only what the reference reads for it (linear: a missing
// neighbour is +0, as there; cubic: every index held to its axis), and the
// lanes outside take the fill value. Only a step with a NaN position, and
// cubic on rows of fewer than four samples, gives each lane to the
// reference's own per-sample formula (kernels/resample/resample_sample.h). The
// lanes of a short step at a row's end past the row hold the positions that
// would follow there and are computed like the others, never stored. The
// output is visited in tiles (2-D) and blocks (3-D) so that the input a
// tile needs stays in the caches; each sample is still computed once, with
// exactly its own arithmetic; a large 3-D float output is written with
// streaming stores along whole lines.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/avx2/avx2_resample_steps.h"

#include <cstddef>
#include <cstdint>

#if ZELROT_HAVE_AVX2_FORM
#include <immintrin.h>

namespace resample {

namespace {

using namespace avx2;

// A 2-D band: tiles of tile_rows by tile_width samples. The relative
// coordinates are the reference's running sums, carried along each tile
// row's columns and down the rows.
template <Method method>
ZELROT_AVX2 void band2d(const Input &in, void *output, std::ptrdiff_t mx,
                                 const Turn2d &t, std::ptrdiff_t row_begin,
                                 std::ptrdiff_t row_end) {
  const Lanes c = lanes_of(in);
  char *out = static_cast<char *>(output);
  float dy_start = -t.oy;
  for (std::ptrdiff_t y = 0; y < row_begin; ++y) dy_start = dy_start + 1.0f;
  for (std::ptrdiff_t y0 = row_begin; y0 < row_end; y0 += tile_rows) {
    const std::ptrdiff_t y1 = y0 + tile_rows < row_end ? y0 + tile_rows : row_end;
    alignas(32) float ay[tile_rows], by[tile_rows];
    for (std::ptrdiff_t y = y0; y < y1; ++y) {
      ay[y - y0] = t.a12 * dy_start;
      by[y - y0] = t.a22 * dy_start;
      dy_start = dy_start + 1.0f;
    }
    float dx = -t.ox;
    for (std::ptrdiff_t x0 = 0; x0 < mx; x0 += tile_width) {
      const std::ptrdiff_t x1 = x0 + tile_width < mx ? x0 + tile_width : mx;
      // The per-x first sums cx + a11*dx and cy + a21*dx of the tile's
      // columns (lanes past the row's end hold the sums that would follow).
      alignas(32) float bx[tile_width], bxy[tile_width];
      for (std::ptrdiff_t x = 0; x < tile_width; ++x) {
        bx[x] = t.cx + t.a11 * dx;
        bxy[x] = t.cy + t.a21 * dx;
        dx = dx + 1.0f;
      }
      // dx now holds the running sum at the next tile's first column.
      for (std::ptrdiff_t y = y0; y < y1; ++y) {
        const __m256 vay = _mm256_set1_ps(ay[y - y0]);
        const __m256 vby = _mm256_set1_ps(by[y - y0]);
        for (std::ptrdiff_t x = x0; x < x1; x += 8) {
          const __m256 vx = _mm256_add_ps(_mm256_load_ps(bx + (x - x0)), vay);
          const __m256 vy = _mm256_add_ps(_mm256_load_ps(bxy + (x - x0)), vby);
          const std::ptrdiff_t left = x1 - x;
          step<false, method>(in, c, vx, vy, _mm256_setzero_ps(),
                              out + (x + mx * y) * in.width, left < 8 ? static_cast<int>(left) : 8);
        }
      }
    }
  }
}

// A box of output rows: slices z_begin to z_end - 1, rows y_begin to
// y_end - 1 of each, visited in blocks of block_z slices by block_y rows by
// block_x samples, so that the input a block reads stays in the caches;
// every output sample is still computed and written once, with exactly its
// own arithmetic.
//
// Streamed (a large float output), the blocks follow the output's 64-byte
// lines: on every row a block covers the block_x samples from `lead`
// samples after the start of a block_x-wide span, `lead` taking the row's
// start to a line boundary, so that a block's row is one whole line,
// written with streaming stores that spare the processor the read of each
// line before it is overwritten (and keep the output from pushing the input
// out of the caches); the partial lines at the ends of the rows get plain
// stores. Otherwise the blocks start at x = 0 and every store is plain.
template <Method method, bool stream>
ZELROT_AVX2 void box3d(const Input &in, const Lanes &c, char *out, std::ptrdiff_t mx,
                                std::ptrdiff_t my, const Turn3d &t, std::ptrdiff_t z_begin,
                                std::ptrdiff_t z_end, std::ptrdiff_t y_begin,
                                std::ptrdiff_t y_end) {
  const Rot3dCoefficients &m = t.m;
  const __m256 m11 = _mm256_set1_ps(m.m11), m21 = _mm256_set1_ps(m.m21);
  const __m256 m31 = _mm256_set1_ps(m.m31);
  const __m256 cx = _mm256_set1_ps(t.cx), cy = _mm256_set1_ps(t.cy), cz = _mm256_set1_ps(t.cz);
  const __m256 ox = _mm256_set1_ps(t.ox);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // The per-x first sums m_1 * dx + c of a block's columns, from x = base
  // on; entries for x < 0 or x >= mx only fill lanes that are never stored.
  constexpr std::ptrdiff_t span = stream ? 2 * block_x : block_x;
  for (std::ptrdiff_t z0 = z_begin; z0 < z_end; z0 += block_z) {
    const std::ptrdiff_t z1 = z0 + block_z < z_end ? z0 + block_z : z_end;
    for (std::ptrdiff_t y0 = y_begin; y0 < y_end; y0 += block_y) {
      const std::ptrdiff_t y1 = y0 + block_y < y_end ? y0 + block_y : y_end;
      for (std::ptrdiff_t base = stream ? -block_x : 0; base < mx; base += block_x) {
        alignas(32) float b[3][span];
        for (std::ptrdiff_t i = 0; i < span; i += 8) {
          const __m256 dx = _mm256_sub_ps(
              _mm256_cvtepi32_ps(
                  _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(base + i)), lanes)),
              ox);
          _mm256_store_ps(b[0] + i, _mm256_add_ps(_mm256_mul_ps(m11, dx), cx));
          _mm256_store_ps(b[1] + i, _mm256_add_ps(_mm256_mul_ps(m21, dx), cy));
          _mm256_store_ps(b[2] + i, _mm256_add_ps(_mm256_mul_ps(m31, dx), cz));
        }
        for (std::ptrdiff_t z = z0; z < z1; ++z) {
          const float dz = static_cast<float>(z) - t.oz;
          const __m256 az_x = _mm256_set1_ps(m.m13 * dz);
          const __m256 az_y = _mm256_set1_ps(m.m23 * dz);
          const __m256 az_z = _mm256_set1_ps(m.m33 * dz);
          for (std::ptrdiff_t y = y0; y < y1; ++y) {
            const float dy = static_cast<float>(y) - t.oy;
            const __m256 ay_x = _mm256_set1_ps(m.m12 * dy);
            const __m256 ay_y = _mm256_set1_ps(m.m22 * dy);
            const __m256 ay_z = _mm256_set1_ps(m.m32 * dy);
            char *row = out + (mx * (y + my * z)) * in.width;
            const std::ptrdiff_t lead =
                stream ? samples_to_line(reinterpret_cast<float *>(row)) : 0;
            const std::ptrdiff_t x_begin = base + lead < 0 ? 0 : base + lead;
            const std::ptrdiff_t x_end = base + lead + block_x < mx ? base + lead + block_x : mx;
            const bool whole_line = stream && x_end - x_begin == block_x;
            for (std::ptrdiff_t x = x_begin; x < x_end; x += 8) {
              const std::ptrdiff_t i = x - base;
              const __m256 vx = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(b[0] + i), ay_x), az_x);
              const __m256 vy = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(b[1] + i), ay_y), az_y);
              const __m256 vz = _mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(b[2] + i), ay_z), az_z);
              if (whole_line) {
                _mm256_stream_ps(reinterpret_cast<float *>(row) + x,
                                 float_step<true, method>(in, c, vx, vy, vz));
                continue;
              }
              const std::ptrdiff_t left = x_end - x;
              step<true, method>(in, c, vx, vy, vz, row + x * in.width,
                                 left < 8 ? static_cast<int>(left) : 8);
            }
          }
        }
      }
    }
  }
}

// From this output size on, float outputs are written with streaming
// stores (box3d).
constexpr std::size_t stream_min_bytes = std::size_t{4} << 20;
// How far ahead along a row the 3-D forms ask for input, in output samples.
constexpr float prefetch_distance = 32.0f;

// An index step along one axis for about `v` samples, rounded half away
// from zero without a library call: 0 when far off.
inline std::ptrdiff_t step_towards(float v) {
  if (!(v > -1e6f && v < 1e6f)) return 0;
  return static_cast<std::ptrdiff_t>(v < 0.0f ? v - 0.5f : v + 0.5f);
}

// A 3-D band: its rows as at most three boxes of whole rows (the first
// slice's tail, whole slices, the last slice's head).
template <Method method, bool stream>
ZELROT_AVX2 void boxes3d(const Input &in, const Lanes &c, char *out, std::ptrdiff_t mx,
                                  std::ptrdiff_t my, const Turn3d &t, std::ptrdiff_t row_begin,
                                  std::ptrdiff_t row_end) {
  const std::ptrdiff_t z_first = row_begin / my, z_last = (row_end - 1) / my;
  const std::ptrdiff_t y_first = row_begin % my, y_last = (row_end - 1) % my;
  if (z_first == z_last) {
    box3d<method, stream>(in, c, out, mx, my, t, z_first, z_first + 1, y_first, y_last + 1);
    return;
  }
  std::ptrdiff_t whole_begin = z_first, whole_end = z_last + 1;
  if (y_first != 0) {
    box3d<method, stream>(in, c, out, mx, my, t, z_first, z_first + 1, y_first, my);
    whole_begin = z_first + 1;
  }
  if (y_last != my - 1) whole_end = z_last;
  box3d<method, stream>(in, c, out, mx, my, t, whole_begin, whole_end, 0, my);
  if (y_last != my - 1) {
    box3d<method, stream>(in, c, out, mx, my, t, z_last, z_last + 1, 0, y_last + 1);
  }
}

template <Method method>
ZELROT_AVX2 void band3d(const Input &in, void *output, std::ptrdiff_t mx,
                                 std::ptrdiff_t my, std::ptrdiff_t mz, const Turn3d &t,
                                 std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  Lanes c = lanes_of(in);
  c.ahead = step_towards(prefetch_distance * t.m.m11) +
            in.nx * step_towards(prefetch_distance * t.m.m21) +
            in.nx * in.ny * step_towards(prefetch_distance * t.m.m31);
  char *out = static_cast<char *>(output);
  // The choice is the whole output's, so that every band of it is written
  // alike; the streaming stores' weak order is settled by a fence before
  // the call returns.
  if (in.floats && static_cast<std::size_t>(mx * my * mz) * sizeof(float) >= stream_min_bytes) {
    boxes3d<method, true>(in, c, out, mx, my, t, row_begin, row_end);
    _mm_sfence();
    return;
  }
  boxes3d<method, false>(in, c, out, mx, my, t, row_begin, row_end);
}

void avx2_2d(const Input &in, void *out, std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &t,
             std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  if (my < 1 || mx < 1) return;
  clip_band(my, &row_begin, &row_end);
  if (row_begin == row_end) return;
  switch (in.method) {
    case Method::nearest: band2d<Method::nearest>(in, out, mx, t, row_begin, row_end); break;
    case Method::linear: band2d<Method::linear>(in, out, mx, t, row_begin, row_end); break;
    case Method::cubic: band2d<Method::cubic>(in, out, mx, t, row_begin, row_end); break;
  }
}

void avx2_3d(const Input &in, void *out, std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz,
             const Turn3d &t, std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  if (mz < 1 || my < 1 || mx < 1) return;
  clip_band(mz * my, &row_begin, &row_end);
  if (row_begin == row_end) return;
  switch (in.method) {
    case Method::nearest:
      band3d<Method::nearest>(in, out, mx, my, mz, t, row_begin, row_end);
      break;
    case Method::linear: band3d<Method::linear>(in, out, mx, my, mz, t, row_begin, row_end); break;
    case Method::cubic: band3d<Method::cubic>(in, out, mx, my, mz, t, row_begin, row_end); break;
  }
}

// Widths the vector forms copy (nearest) or interpolate (floats).
bool vector_width(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

}  // namespace

}  // namespace resample
#endif

namespace resample {

void resample2d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float *out,
                     std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, Method method,
                     float fill, std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2() && vector_sizes(nx, ny, 1)) {
    avx2_2d(Input{in, 4, nx, ny, 1, true, method, &fill}, out, mx, my, turn, row_begin,
            row_end);
    return;
  }
#endif
  resample2d_band_reference(in, nx, ny, out, mx, my, turn, method, fill, row_begin, row_end);
}

void resample3d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     float *out, std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz,
                     const Turn3d &turn, Method method, float fill, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2() && vector_sizes(nx, ny, nz)) {
    avx2_3d(Input{in, 4, nx, ny, nz, true, method, &fill}, out, mx, my, mz, turn, row_begin,
            row_end);
    return;
  }
#endif
  resample3d_band_reference(in, nx, ny, nz, out, mx, my, mz, turn, method, fill, row_begin,
                            row_end);
}

void nearest2d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny, void *out,
                    std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2() && vector_sizes(nx, ny, 1) && vector_width(width)) {
    avx2_2d(Input{in, width, nx, ny, 1, false, Method::nearest, fill}, out, mx, my, turn,
            row_begin, row_end);
    return;
  }
#endif
  nearest2d_band_reference(in, width, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
}

void nearest3d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                    std::ptrdiff_t nz, void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                    std::ptrdiff_t mz, const Turn3d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2() && vector_sizes(nx, ny, nz) && vector_width(width)) {
    avx2_3d(Input{in, width, nx, ny, nz, false, Method::nearest, fill}, out, mx, my, mz, turn,
            row_begin, row_end);
    return;
  }
#endif
  nearest3d_band_reference(in, width, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                           row_end);
}

}  // namespace resample
