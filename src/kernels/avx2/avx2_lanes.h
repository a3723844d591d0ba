// The lanes that the AVX2 forms of the turns share: eight single-precision
// samples in one register, their range tests as the reference makes them,
// masked gathers, pairs of neighbours loaded together, short stores, and the
// linear step in the reference's grouping. Nothing here rounds differently
// from the reference form: every operation is one single-precision
// operation, never fused.
#ifndef ZELROT_KERNELS_AVX2_LANES_H
#define ZELROT_KERNELS_AVX2_LANES_H

#include "kernels/avx2/avx2_forms.h"

#if ZELROT_HAVE_AVX2_FORM
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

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

namespace avx2 {

// Sizes beyond these go to the reference form: positions are exact in
// float up to 2^24, and gathers take int32 offsets.
constexpr std::ptrdiff_t max_axis = std::ptrdiff_t{1} << 24;
constexpr std::ptrdiff_t max_gather_index = 0x7fffffff;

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

// a + f * (b - a) in eight lanes: the reference's linear step between two
// neighbours, in its grouping.
inline ZELROT_AVX2 __m256 lerp8(__m256 a, __m256 b, __m256 f) {
  return _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
}

// The reference's bilinear step in eight lanes: along x on both rows of the
// cell, then along y between them.
inline ZELROT_AVX2 __m256 bilinear8(__m256 c00, __m256 c10, __m256 c01, __m256 c11, __m256 fx,
                                    __m256 fy) {
  return lerp8(lerp8(c00, c10, fx), lerp8(c01, c11, fx), fy);
}

// The reference's trilinear cell in eight lanes (trilinear_cell): x first,
// the base line in the difference form, the other lines and the planes
// weighted by 1 - f and f.
inline ZELROT_AVX2 __m256 trilinear8(__m256 c000, __m256 c100, __m256 c010, __m256 c110,
                                     __m256 c001, __m256 c101, __m256 c011, __m256 c111,
                                     __m256 fx, __m256 fy, __m256 fz) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 gx = _mm256_sub_ps(one, fx);
  const __m256 gy = _mm256_sub_ps(one, fy);
  const __m256 gz = _mm256_sub_ps(one, fz);
  const __m256 l00 = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(c100, c000), fx), c000);
  const __m256 l10 = _mm256_add_ps(_mm256_mul_ps(c010, gx), _mm256_mul_ps(c110, fx));
  const __m256 l01 = _mm256_add_ps(_mm256_mul_ps(c001, gx), _mm256_mul_ps(c101, fx));
  const __m256 l11 = _mm256_add_ps(_mm256_mul_ps(c011, gx), _mm256_mul_ps(c111, fx));
  const __m256 p0 = _mm256_add_ps(_mm256_mul_ps(l00, gy), _mm256_mul_ps(l10, fy));
  const __m256 p1 = _mm256_add_ps(_mm256_mul_ps(l01, gy), _mm256_mul_ps(l11, fy));
  return _mm256_add_ps(_mm256_mul_ps(p0, gz), _mm256_mul_ps(p1, fz));
}

}  // namespace avx2

#endif  // ZELROT_HAVE_AVX2_FORM
#endif
