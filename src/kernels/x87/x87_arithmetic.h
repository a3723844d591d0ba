// Pieces of the x87 arithmetic that the 32-bit forms (Linux and Windows)
// share. A value held "at register precision" is a long double object: with
// GCC and Clang on x86 that is the x87 80-bit type, in 32-bit and 64-bit
// builds alike, so these forms give the same bits inside the 64-bit tests as
// in the 32-bit modules. Integers are 32-bit signed in every build.
#ifndef ZELROT_ROTATION_X87_H
#define ZELROT_ROTATION_X87_H

#include <cmath>
#include <cstdint>

#include "kernels/angle_table.h"

namespace x87 {

// Rounds to single precision. Every rounding to single of the x87 forms goes
// through here, because in x87 code a conversion to float alone does not
// always round: g++ keeps an integer converted to float, and a product of two
// floats formed in long double and converted back (which it turns into a
// float product), unrounded in the register. A stored float is rounded; the
// empty asm, which may read and change the stored copy, makes the compiler
// store it and load it again. In SSE code this costs a store and a load.
inline float to_single(long double v) {
  float f = static_cast<float>(v);
  __asm__("" : "+m"(f));
  return f;
}

// The whole relative coordinate of rot3d: x - c at register precision, not
// rounded, truncated toward zero, and that whole number rounded to a float.
// The truncation is done in long double, never by a conversion to an integer,
// so no conversion ever sees a value that does not fit. Where the difference
// fits 32 bits this is exactly the 32-bit truncation converted to float (an
// integer has no sign, so a difference in (-1, 0) gives +0); any other finite
// difference stands in as its truncation, and a non-finite one (infinite or
// NaN centre) as 0, as in the 64-bit forms.
inline float whole_difference(std::int32_t x, float c) {
  const long double d = static_cast<long double>(x) - static_cast<long double>(c);
  if (!std::isfinite(d)) return 0.0f;
  const long double t = std::trunc(d);
  return t == 0 ? 0.0f : to_single(t);
}

// The integer part of a source coordinate s, 0 <= s <= 2^31 - 2 and not
// NaN: s truncated toward zero, which here is its floor. lrint rounds it to a
// whole number (in any rounding mode the floor or the one above), and a step
// down undoes rounding up. The result is that of a conversion, without the
// two loads of the x87 control word with which a conversion switches to
// truncation; those make the 3-D kernel about three times slower in the
// 32-bit module. Compiled with -fno-math-errno, lrint is one fistp.
inline std::int32_t integer_part(long double s) {
  std::int32_t i = static_cast<std::int32_t>(std::lrint(s));
  if (static_cast<long double>(i) > s) --i;
  return i;
}

// The last index n - 1 of an axis, exact at register precision for every
// 32-bit size (and free of integer overflow).
inline long double last_index(std::int32_t n) { return static_cast<long double>(n) - 1.0L; }

// The exact-angle table as the 32-bit builds hold it: filled at the start of
// a call from the two irrational values the caller formed (sqrt(3)/2 and
// sqrt(2)/2 rounded to single), every negative entry the exact negation, in
// the rows of angle_table.
struct Table {
  float sine[angle_table::rows];
  float cosine[angle_table::rows];
};

inline Table fill_table(float h3, float h2) {
  return Table{{0.0f, 0.5f, h2, h3, 1.0f, h3, h2, 0.5f, 0.0f, -0.5f, -h2, -h3, -1.0f, -h3, -h2,
                -0.5f},
               {1.0f, h3, h2, 0.5f, 0.0f, -0.5f, -h2, -h3, -1.0f, -h3, -h2, -0.5f, 0.0f, 0.5f, h2,
                h3}};
}

}  // namespace x87

#endif
