// The entry points rot2d and rot3d: they run the fastest form of each kernel
// that this processor runs (asked once per process, see cpu_has_avx2), and
// every form gives exactly the result of the reference form in kernels/reference_turns.cpp.
//
// The AVX2 forms take eight output samples of a row per step. They do the
// reference's arithmetic lane by lane: the same operations in the same
// grouping, separate multiplies and adds (never fused), and the same range
// tests, so every sample comes out bit for bit as the reference gives it.
// A step whose eight positions all lie strictly inside the last indices reads
// every lane's whole cell, as pairs of neighbours with 8-byte loads (on the
// processors we measured far cheaper than gathers). Every other step uses
// masked gathers whose lanes are on only where the reference reads, so
// nothing outside the input, and no neighbour beyond a last index, is ever
// loaded. The output is visited in tiles (2-D) and blocks (3-D) rather than
// row after row, so that the input cells a tile needs stay in the caches;
// their shape, and in 3-D the axis the lanes run along, are chosen from the
// turn (rot2d_tiles_for, rot3d_blocks_ylanes); each output sample is still
// written exactly once; a large 3-D output is written line by line with
// streaming stores. Only this file holds
// vector code, and it needs no compiler flags: the instruction set is chosen
// per function.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/avx2/avx2_forms.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kernels/atomic_word.h"
#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"

#if ZELROT_HAVE_AVX2_FORM
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// What CPUID and XGETBV say of AVX2. On a virtual machine every CPUID traps
// to the hypervisor and costs one to three microseconds, more than a whole
// small call, so it is asked only once (cpu_has_avx2).
bool ask_cpu_avx2() {
#if ZELROT_HAVE_AVX2_FORM
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  const unsigned osxsave = 1u << 27;
  const unsigned avx = 1u << 28;
  if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
  // XCR0 bits 1 and 2: the system saves the SSE and the AVX register state.
  unsigned xcr0_lo, xcr0_hi;
  __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  (void)xcr0_hi;
  if ((xcr0_lo & 0x6u) != 0x6u) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & (1u << 5)) != 0;
#else
  return false;
#endif
}

// The answer, once known: 0 not yet asked, 1 no, 2 yes. Threads that ask at
// the same moment may each ask the processor, and store the same answer; no
// lock and no guarded static (whose guard would need the C++ runtime
// library, which the modules do not link).
AtomicWord avx2_answer{0};

}  // namespace

bool cpu_has_avx2() {
  std::ptrdiff_t answer = avx2_answer.load();
  if (answer == 0) {
    answer = ask_cpu_avx2() ? 2 : 1;
    avx2_answer.store(answer);
  }
  return answer == 2;
}

#if ZELROT_HAVE_AVX2_FORM

namespace linux64 {

// AVX2 without FMA, so that no product and sum can be contracted into a
// fused multiply-add. A file compiled for a processor that has FMA (which
// no shipped build does) cannot drop it per function (the intrinsics would
// no longer inline); there fixed_arithmetic.h keeps the compiler from
// contracting instead.
#if defined(__FMA__)
#define ZELROT_AVX2 __attribute__((target("avx2")))
#else
#define ZELROT_AVX2 __attribute__((target("avx2,no-fma")))
#endif

namespace {

constexpr std::ptrdiff_t max_axis = std::ptrdiff_t{1} << 24;
constexpr std::ptrdiff_t max_gather_index = 0x7fffffff;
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

// Samples from p to the next 64-byte boundary (0 when p is on one).
inline std::ptrdiff_t samples_to_line(const float *p) {
  const std::uintptr_t bytes = reinterpret_cast<std::uintptr_t>(p);
  return static_cast<std::ptrdiff_t>(((0 - bytes) & 63) / sizeof(float));
}

// The reference's NaN (the default quiet NaN) and the lane numbers.
inline ZELROT_AVX2 __m256 quiet_nan8() {
  return _mm256_set1_ps(std::numeric_limits<float>::quiet_NaN());
}
inline ZELROT_AVX2 __m256i lane_numbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// Lanes whose x (x0 + lane) is below nx: the lanes of a row's last step
// that hold output samples.
inline ZELROT_AVX2 __m256 lanes_below(std::ptrdiff_t remaining) {
  if (remaining >= 8) return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  return _mm256_castsi256_ps(
      _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(remaining)), lane_numbers()));
}

// In range as the reference tests it: !(s < 0 || s > last), true for NaN.
inline ZELROT_AVX2 __m256 in_range(__m256 s, __m256 last) {
  return _mm256_and_ps(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_NLT_UQ),
                       _mm256_cmp_ps(s, last, _CMP_NGT_UQ));
}

inline ZELROT_AVX2 __m256 gather(const float *in, __m256i index, __m256i mask) {
  return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), in, index, _mm256_castsi256_ps(mask), 4);
}

// The first min(remaining, 8) lanes of v, stored at out and on: a short
// step is written with at most one 16-, one 8- and one 4-byte store, which
// cost less than a masked store.
inline ZELROT_AVX2 void store_lanes(float *out, __m256 v, std::ptrdiff_t remaining) {
  if (remaining >= 8) {
    _mm256_storeu_ps(out, v);
    return;
  }
  __m128 part = _mm256_castps256_ps128(v);
  if (remaining & 4) {
    _mm_storeu_ps(out, part);
    out += 4;
    part = _mm256_extractf128_ps(v, 1);
  }
  if (remaining & 2) {
    _mm_storel_pi(reinterpret_cast<__m64 *>(out), part);
    out += 2;
    part = _mm_movehl_ps(part, part);
  }
  if (remaining & 1) _mm_store_ss(out, part);
}

// The eight int32 lanes of k, as indices (all of them in [0, 2^31)).
inline ZELROT_AVX2 void lane_indices(__m256i k, std::ptrdiff_t index[8]) {
  const __m128i lo = _mm256_castsi256_si128(k);
  const __m128i hi = _mm256_extracti128_si256(k, 1);
  const std::uint64_t w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lo));
  const std::uint64_t w1 = static_cast<std::uint64_t>(_mm_extract_epi64(lo, 1));
  const std::uint64_t w2 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(hi));
  const std::uint64_t w3 = static_cast<std::uint64_t>(_mm_extract_epi64(hi, 1));
  index[0] = static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(w0));
  index[1] = static_cast<std::ptrdiff_t>(w0 >> 32);
  index[2] = static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(w1));
  index[3] = static_cast<std::ptrdiff_t>(w1 >> 32);
  index[4] = static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(w2));
  index[5] = static_cast<std::ptrdiff_t>(w2 >> 32);
  index[6] = static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(w3));
  index[7] = static_cast<std::ptrdiff_t>(w3 >> 32);
}

// The samples at p and p + 1 of one lane and at q and q + 1 of another, in
// one vector: an 8-byte load into the low half and one into the high half.
inline ZELROT_AVX2 __m128 load_two_pairs(const float *p, const float *q) {
  const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
  return _mm_loadh_pi(low, reinterpret_cast<const __m64 *>(q));
}

// For eight lanes whose samples at base[index[j]] and the one after it both
// exist: those two samples of every lane, as two vectors. Eight 8-byte
// loads and a few shuffles cost far less than two gathers on the processors
// we measured.
inline ZELROT_AVX2 void load_pairs(const float *base, const std::ptrdiff_t index[8],
                                   __m256 *left, __m256 *right) {
  // a = pairs 0 1 | 4 5, b = pairs 2 3 | 6 7: the shuffles then give lanes 0..7.
  const __m256 a = _mm256_insertf128_ps(
      _mm256_castps128_ps256(load_two_pairs(base + index[0], base + index[1])),
      load_two_pairs(base + index[4], base + index[5]), 1);
  const __m256 b = _mm256_insertf128_ps(
      _mm256_castps128_ps256(load_two_pairs(base + index[2], base + index[3])),
      load_two_pairs(base + index[6], base + index[7]), 1);
  *left = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  *right = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// v rounded to a whole number, or 0 when it is not finite or not small.
inline std::ptrdiff_t rounded_step(float v) {
  return std::fabs(v) < 1e6f ? static_cast<std::ptrdiff_t>(std::lround(v)) : 0;
}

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
    const __m256 r0 = _mm256_add_ps(c00, _mm256_mul_ps(fx, _mm256_sub_ps(c10, c00)));
    const __m256 r1 = _mm256_add_ps(c01, _mm256_mul_ps(fx, _mm256_sub_ps(c11, c01)));
    return _mm256_add_ps(r0, _mm256_mul_ps(fy, _mm256_sub_ps(r1, r0)));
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
    const __m256 r0 = _mm256_add_ps(c00, _mm256_mul_ps(fx, _mm256_sub_ps(c10, c00)));
    const __m256 r1 = _mm256_add_ps(c01, _mm256_mul_ps(fx, _mm256_sub_ps(c11, c01)));
    const __m256 value = _mm256_add_ps(r0, _mm256_mul_ps(fy, _mm256_sub_ps(r1, r0)));
    return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
  }

  const __m256i k01 = _mm256_add_epi32(k, c.nx);
  const __m256 c00 = gather(in, k, m00);
  const __m256 c10 = gather(in, _mm256_add_epi32(k, _mm256_set1_epi32(1)), m10);
  const __m256 c01 = gather(in, k01, m01);
  const __m256 c11 = gather(in, _mm256_add_epi32(k01, _mm256_set1_epi32(1)), m11);

  // Without a right neighbour r0 = C00, r1 = C01; without a next row r1 = 0
  // (C01 and C11 came back as +0 from their gathers).
  const __m256 r0 = _mm256_blendv_ps(
      c00, _mm256_add_ps(c00, _mm256_mul_ps(fx, _mm256_sub_ps(c10, c00))),
      _mm256_castsi256_ps(m10));
  const __m256 r1 = _mm256_blendv_ps(
      c01, _mm256_add_ps(c01, _mm256_mul_ps(fx, _mm256_sub_ps(c11, c01))),
      _mm256_castsi256_ps(m11));
  const __m256 value = _mm256_add_ps(r0, _mm256_mul_ps(fy, _mm256_sub_ps(r1, r0)));
  return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
}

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

// The trilinear interpolation in the reference's forms: the difference form
// on the base line, the weighted form on the three others and the planes.
inline ZELROT_AVX2 __m256 trilinear(__m256 c000, __m256 c100, __m256 c010, __m256 c110,
                                    __m256 c001, __m256 c101, __m256 c011, __m256 c111,
                                    __m256 fx, __m256 fy, __m256 fz, __m256 gx, __m256 gy,
                                    __m256 gz) {
  const __m256 l00 = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c100, c000), fx), c000);
  const __m256 l10 = _mm256_add_ps(_mm256_mul_ps(c010, gx), _mm256_mul_ps(c110, fx));
  const __m256 l01 = _mm256_add_ps(_mm256_mul_ps(c001, gx), _mm256_mul_ps(c101, fx));
  const __m256 l11 = _mm256_add_ps(_mm256_mul_ps(c011, gx), _mm256_mul_ps(c111, fx));
  const __m256 p0 = _mm256_add_ps(_mm256_mul_ps(l00, gy), _mm256_mul_ps(l10, fy));
  const __m256 p1 = _mm256_add_ps(_mm256_mul_ps(l01, gy), _mm256_mul_ps(l11, fy));
  return _mm256_add_ps(_mm256_mul_ps(p0, gz), _mm256_mul_ps(p1, fz));
}

// Eight output samples of rot3d, given per lane the first partial sums
// m_1 * dx + c of each source coordinate (b_x, b_y, b_z: they depend on x
// alone) and the row constants m_2 * dy (a_y) and m_3 * dz (a_z). `Full`
// steps have all eight lanes in the output; the others take `active`.
template <bool Full, bool Prefetch = true>
inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot3d_step(
    const float *in, const Rot3dLanes &c, __m256 bx, __m256 by, __m256 bz, __m256 ay_x,
    __m256 az_x, __m256 ay_y, __m256 az_y, __m256 ay_z, __m256 az_z, __m256 active) {
  const __m256 sx = _mm256_add_ps(_mm256_add_ps(bx, ay_x), az_x);
  const __m256 sy = _mm256_add_ps(_mm256_add_ps(by, ay_y), az_y);
  const __m256 sz = _mm256_add_ps(_mm256_add_ps(bz, ay_z), az_z);

  // The common case first: every lane strictly inside the last column, row
  // and slice (so not NaN), where every cell has all eight samples. A lane
  // passes when no coordinate has its sign bit set (so -0 and negative NaN
  // go the general way too, which gives them their exact result) and each is
  // below its last index. In a short step the lanes beyond it count too:
  // they hold the positions of the x that follow, and when their cells are
  // whole as well, loading them reads only the input; the store drops them.
  const __m256 below = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(sx, c.lastx, _CMP_LT_OQ), _mm256_cmp_ps(sy, c.lasty, _CMP_LT_OQ)),
      _mm256_cmp_ps(sz, c.lastz, _CMP_LT_OQ));
  const __m256 signs = _mm256_or_ps(_mm256_or_ps(sx, sy), sz);
  const int inside = _mm256_movemask_ps(_mm256_andnot_ps(signs, below));
  if (inside == 0xff) {
    const __m256i ix = _mm256_cvttps_epi32(sx);
    const __m256i iy = _mm256_cvttps_epi32(sy);
    const __m256i iz = _mm256_cvttps_epi32(sz);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 fx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix));
    const __m256 fy = _mm256_sub_ps(sy, _mm256_cvtepi32_ps(iy));
    const __m256 fz = _mm256_sub_ps(sz, _mm256_cvtepi32_ps(iz));
    std::ptrdiff_t index[8];
    lane_indices(_mm256_add_epi32(_mm256_add_epi32(ix, _mm256_mullo_epi32(iy, c.nx)),
                                  _mm256_mullo_epi32(iz, c.nxy)),
                 index);
    if (Prefetch) {
      prefetch_ahead(in, index[0], c);
      prefetch_ahead(in, index[7], c);
    }
    __m256 c000, c100, c010, c110, c001, c101, c011, c111;
    load_pairs(in, index, &c000, &c100);
    load_pairs(in + c.nx_scalar, index, &c010, &c110);
    load_pairs(in + c.nxy_scalar, index, &c001, &c101);
    load_pairs(in + (c.nxy_scalar + c.nx_scalar), index, &c011, &c111);
    return trilinear(c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz,
                     _mm256_sub_ps(one, fx), _mm256_sub_ps(one, fy), _mm256_sub_ps(one, fz));
  }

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
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 fx = _mm256_sub_ps(sxr, _mm256_cvtepi32_ps(ix));
  const __m256 fy = _mm256_sub_ps(syr, _mm256_cvtepi32_ps(iy));
  const __m256 fz = _mm256_sub_ps(szr, _mm256_cvtepi32_ps(iz));
  const __m256 gx = _mm256_sub_ps(one, fx);
  const __m256 gy = _mm256_sub_ps(one, fy);
  const __m256 gz = _mm256_sub_ps(one, fz);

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
    __m256 c000, c100, c010, c110, c001, c101, c011, c111;
    load_pairs(in, index, &c000, &c100);
    load_pairs(in + c.nx_scalar, index, &c010, &c110);
    load_pairs(in + c.nxy_scalar, index, &c001, &c101);
    load_pairs(in + (c.nxy_scalar + c.nx_scalar), index, &c011, &c111);
    const __m256 value =
        trilinear(c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz, gx, gy, gz);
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
      trilinear(c000, c100, c010, c110, c001, c101, c011, c111, fx, fy, fz, gx, gy, gz);
  return _mm256_or_ps(_mm256_and_ps(value, read), nan_out);
}

// The row constants of rot3d_step: m_2 * dy and m_3 * dz of each coordinate.
struct Rot3dRow {
  __m256 ay_x, az_x, ay_y, az_y, ay_z, az_z;
};

// Lanes i to i + 7 of a block's per-x terms b (b_x, b_y, b_z in turn).
template <bool Full, std::ptrdiff_t Span>
inline ZELROT_AVX2 __attribute__((always_inline)) __m256 rot3d_step_at(
    const float *in, const Rot3dLanes &c, const float (&b)[3][Span], std::ptrdiff_t i,
    const Rot3dRow &r, __m256 active) {
  return rot3d_step<Full>(in, c, _mm256_loadu_ps(b[0] + i), _mm256_loadu_ps(b[1] + i),
                          _mm256_loadu_ps(b[2] + i), r.ay_x, r.az_x, r.ay_y, r.az_y, r.ay_z,
                          r.az_z, active);
}

// Coordinates of one step and whether all eight lanes are strictly inside
// (see rot3d_step).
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
  const __m256 one = _mm256_set1_ps(1.0f);
  return trilinear(q.c000, q.c100, q.c010, q.c110, q.c001, q.c101, q.c011, q.c111, q.fx, q.fy,
                   q.fz, _mm256_sub_ps(one, q.fx), _mm256_sub_ps(one, q.fy),
                   _mm256_sub_ps(one, q.fz));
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
          const __m256 az_x = _mm256_set1_ps(m[0][2] * dz);
          const __m256 az_y = _mm256_set1_ps(m[1][2] * dz);
          const __m256 az_z = _mm256_set1_ps(m[2][2] * dz);
          for (std::ptrdiff_t x = x0; x < x1; ++x) {
            const __m256 bxx = _mm256_set1_ps(bx[0][x - x0]);
            const __m256 bxy = _mm256_set1_ps(bx[1][x - x0]);
            const __m256 bxz = _mm256_set1_ps(bx[2][x - x0]);
            float *out = output_image + (nx * ny * z + nx * y0 + x);
            for (std::ptrdiff_t y = ys; y < y1; y += 8) {
              const std::ptrdiff_t i = y - y0;
              const std::ptrdiff_t remaining = y1 - y;
              const __m256 ay_x = _mm256_loadu_ps(ay[0] + i);
              const __m256 ay_y = _mm256_loadu_ps(ay[1] + i);
              const __m256 ay_z = _mm256_loadu_ps(ay[2] + i);
              alignas(32) float v[8];
              if (remaining >= 8) {
                _mm256_store_ps(v, rot3d_step<true, false>(input_image, c, bxx, bxy, bxz, ay_x,
                                                           az_x, ay_y, az_y, ay_z, az_z,
                                                           __m256()));
                for (int j = 0; j < 8; ++j) out[nx * (i + j)] = v[j];
              } else {
                _mm256_store_ps(v, rot3d_step<false, false>(input_image, c, bxx, bxy, bxz, ay_x,
                                                            az_x, ay_y, az_y, ay_z, az_z,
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

void rot2d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, rot2d_turn_avx2>(input_image, output_image, nx, ny, phi,
                                                      interp, cx, cy);
}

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


void rot3d_avx2(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz) {
  rot3d_sines_then_turn<angle_sincos, rot3d_turn_avx2>(input_image, output_image, nx, ny, nz, phi,
                                                       psi, theta, interp, cx, cy, cz);
}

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

}  // namespace linux64

#endif  // ZELROT_HAVE_AVX2_FORM

namespace linux64 {

void rot2d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                float cy) {
  rot2d_turn_band(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy, 0, ny);
}

void rot3d_turn(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                float cx, float cy, float cz) {
  rot3d_turn_band(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz, 0,
                  nz < 1 || ny < 1 || nx < 1 ? 0 : nz * ny);
}

void rot2d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, float sin_phi, float cos_phi, char interp, float cx,
                     float cy, std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rot2d_turn_band_avx2(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                         row_begin, row_end);
    return;
  }
#endif
  rot2d_turn_band_reference(input_image, output_image, nx, ny, sin_phi, cos_phi, interp, cx, cy,
                            row_begin, row_end);
}

void rot3d_turn_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                     std::ptrdiff_t ny, std::ptrdiff_t nz, const Rot3dSines &sines, char interp,
                     float cx, float cy, float cz, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end) {
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rot3d_turn_band_avx2(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz,
                         row_begin, row_end);
    return;
  }
#endif
  rot3d_turn_band_reference(input_image, output_image, nx, ny, nz, sines, interp, cx, cy, cz,
                            row_begin, row_end);
}

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  rot2d_sines_then_turn<trig_sincos, rot2d_turn>(input_image, output_image, nx, ny, phi, interp, cx,
                                                 cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  rot3d_sines_then_turn<angle_sincos, rot3d_turn>(input_image, output_image, nx, ny, nz, phi, psi,
                                                  theta, interp, cx, cy, cz);
}

void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  rot2d_sines_then_turn<trig_sincos, rot2d_turn_band>(input_image, output_image, nx, ny, phi,
                                                      interp, cx, cy, row_begin, row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  rot3d_sines_then_turn<angle_sincos, rot3d_turn_band>(input_image, output_image, nx, ny, nz, phi,
                                                       psi, theta, interp, cx, cy, cz, row_begin,
                                                       row_end);
}

}  // namespace linux64
