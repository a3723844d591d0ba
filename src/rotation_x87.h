// Pieces of the x87 arithmetic that the 32-bit forms (Linux and Windows)
// share. A value held "at register precision" is a long double object: with
// GCC and Clang on x86 that is the x87 80-bit type, in 32-bit and 64-bit
// builds alike, so these forms give the same bits inside the 64-bit tests as
// in the 32-bit modules. Integers are 32-bit signed in every build.
#ifndef ZELROT_ROTATION_X87_H
#define ZELROT_ROTATION_X87_H

#include <cmath>
#include <cstdint>

#include "rotation_table.h"

namespace x87 {

// The whole relative coordinate of rot3d: x - c at register precision, not
// rounded, truncated toward zero to a 32-bit integer, then that integer as a
// float. The conversion only ever sees a difference whose truncation fits 32
// bits. Any other finite difference stands in as its truncation, formed
// without a conversion; a non-finite one (infinite or NaN centre) as 0, as in
// the 64-bit forms.
inline float whole_difference(std::int32_t x, float c) {
  const long double d = static_cast<long double>(x) - static_cast<long double>(c);
  if (d > -0x1p31L - 1.0L && d < 0x1p31L) {
    return static_cast<float>(static_cast<std::int32_t>(d));
  }
  return std::isfinite(d) ? static_cast<float>(std::trunc(d)) : 0.0f;
}

// The last index n - 1 of an axis, exact at register precision for every
// 32-bit size (and free of integer overflow).
inline long double last_index(std::int32_t n) { return static_cast<long double>(n) - 1.0L; }

// The exact-angle table as the 32-bit builds hold it: filled at the start of
// a call from the two irrational values the caller formed (sqrt(3)/2 and
// sqrt(2)/2 rounded to single), every negative entry the exact negation, in
// the rows of rotation_table.
struct Table {
  float sine[rotation_table::rows];
  float cosine[rotation_table::rows];
};

inline Table fill_table(float h3, float h2) {
  return Table{{0.0f, 0.5f, h2, h3, 1.0f, h3, h2, 0.5f, 0.0f, -0.5f, -h2, -h3, -1.0f, -h3, -h2,
                -0.5f},
               {1.0f, h3, h2, 0.5f, 0.0f, -0.5f, -h2, -h3, -1.0f, -h3, -h2, -0.5f, 0.0f, 0.5f, h2,
                h3}};
}

}  // namespace x87

#endif
