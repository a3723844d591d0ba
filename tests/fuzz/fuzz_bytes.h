// The fuzz targets' view of the fuzzer's bytes: read front to back, little
// endian, and 0 once they run out, so every input decodes to some case and a
// seed is easy to write by hand (tests/fuzz/make_corpus.py writes the
// repository's seeds in this format).
#ifndef ZELROT_TESTS_FUZZ_BYTES_H
#define ZELROT_TESTS_FUZZ_BYTES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

class Bytes {
 public:
  Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - used_; }
  std::uint8_t u8() { return used_ < size_ ? data_[used_++] : 0; }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
  }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() {
    const std::uint32_t b = u32();
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// ZELROT_FUZZ_SHOW=1 in the environment: every case decoded is printed, so
// that a reproducer (or a seed) can be read.
inline bool show_cases() {
  static const bool show = [] {
    const char *value = std::getenv("ZELROT_FUZZ_SHOW");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
  }();
  return show;
}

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

// The same sample: the same bits, except that every NaN equals every NaN.
inline bool same_sample(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return bits(a) == bits(b);
}

inline std::string describe(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(v),
                static_cast<unsigned>(bits(v)));
  return text;
}

}  // namespace fuzz

#endif
