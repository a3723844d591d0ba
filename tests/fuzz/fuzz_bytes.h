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

#include "../kernels/sample_bits.h"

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
    return support::from_bits(u32());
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

using support::bits;
using support::describe;
using support::from_bits;
using support::same_sample;

}  // namespace fuzz

#endif
