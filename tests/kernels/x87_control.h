// The x87 control word, for running the 32-bit Windows form at the register
// precision a host process may have set. The precision-control field belongs
// to the process: Windows programs usually run with a 53-bit significand, a
// MinGW program's own start-up sets 64 bits. The x87 unit is there in 64-bit
// mode too, so the 64-bit tests can set it as well.
#ifndef ZELROT_TESTS_X87_CONTROL_H
#define ZELROT_TESTS_X87_CONTROL_H

#include <cstdint>

namespace x87 {

// All exceptions masked, rounding to nearest; precision control 53 or 64 bits.
constexpr std::uint16_t control_53_bits = 0x027f;
constexpr std::uint16_t control_64_bits = 0x037f;

inline std::uint16_t control_word() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void set_control_word(std::uint16_t word) {
  __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

// Sets the control word for its lifetime and puts the old one back.
class Setting {
 public:
  explicit Setting(std::uint16_t word) : saved_(control_word()) { set_control_word(word); }
  ~Setting() { set_control_word(saved_); }
  Setting(const Setting &) = delete;
  Setting &operator=(const Setting &) = delete;

 private:
  std::uint16_t saved_;
};

}  // namespace x87

#endif
