// Samples compared and shown bit for bit, for the kernel tests and the fuzz
// targets alike (no test framework needed).
#ifndef ZELROT_TESTS_SAMPLE_BITS_H
#define ZELROT_TESTS_SAMPLE_BITS_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace support {

inline std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline float from_bits(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Identical samples: the same bits, except that every NaN equals every NaN.
// +0 and -0 differ.
inline bool same_sample(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return bits(a) == bits(b);
}

inline std::string describe(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(v),
                static_cast<unsigned>(bits(v)));
  return text;
}

}  // namespace support

#endif
