// Worked cases of the x87 forms with the samples they must give, shared by
// the kernel tests (the forms themselves, in 64-bit and in 32-bit builds) and
// by the test of the real zelrot.dll.
#ifndef ZELROT_TESTS_X87_WANTED_H
#define ZELROT_TESTS_X87_WANTED_H

#include <cstdint>
#include <vector>

namespace x87_wanted {

// The relative coordinates of rot3d are whole numbers held as singles. With
// all angles 0 and a centre far out on one axis, x - c lies past 2^24 and is
// no float: rounded to one, its sum with the centre lands on another sample,
// the same on every platform.
struct Volume {
  const char *name;
  std::int32_t nx, ny, nz;
  float centre[3];
  std::vector<float> input, output;
};

inline std::vector<Volume> far_centre_volumes() {
  return {
      // -(-2^24) + 1 rounds to 2^24: output x = 1 takes input x = 0.
      {"CentreMinus2To24", 2, 1, 2, {-16777216.0f, 0, 0}, {10, 20, 30, 40}, {10, 10, 30, 30}},
      // Floats near 1e9 are 64 apart: every x - 1e9 rounds to -1e9.
      {"Centre1e9",
       5,
       1,
       2,
       {1e9f, 0, 0},
       {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
       {10, 10, 10, 10, 10, 60, 60, 60, 60, 60}},
      // Just below 2^31 floats are 128 apart, on the y axis.
      {"CentreYMinus2147483520",
       1,
       2,
       2,
       {0, -2147483520.0f, 0},
       {10, 20, 30, 40},
       {10, 10, 30, 30}},
  };
}

// rot2d of a 2 x 2 image by 1e30 degrees (past 2^63 radians) about (0.5, 0)
// in the 32-bit Windows arithmetic: the radian value is reduced by 2*pi
// formed as twice the x87 unit's 64-bit pi at both precision settings.
inline const std::vector<float> &huge_angle_input() {
  static const std::vector<float> input = {1, 2, 3, 4};
  return input;
}
constexpr float huge_angle = 1e30f;
constexpr float huge_angle_centre[2] = {0.5f, 0.0f};
inline std::vector<float> huge_angle_output(bool bits53) {
  if (bits53) return {0x1.1da816p+1f /* 2.231692 */, 0, 0, 0};
  return {0x1.78c11cp+1f /* 2.9433932 */, 0, 0, 0};
}

}  // namespace x87_wanted

#endif
