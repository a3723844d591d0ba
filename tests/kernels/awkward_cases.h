// Turns that put source positions where a kernel is most likely to slip:
// centres whole, half and fractional (whose running sums round), on and far
// outside the array, and non-finite; angles that put positions exactly on or
// a rounding error past the last indices; turns that bring z to x, whose
// vector steps run their lanes along y. Shared by the AVX2 forms' tests
// (against the reference) and the kernels' guarded-memory property (against
// each form's oracle).
#ifndef ZELROT_TESTS_AWKWARD_CASES_H
#define ZELROT_TESTS_AWKWARD_CASES_H

#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace awkward {

struct Case2d {
  float phi, cx, cy;
};

struct Case3d {
  float phi, psi, theta, cx, cy, cz;
};

inline std::vector<Case2d> cases_2d(std::mt19937 &rng, std::ptrdiff_t nx, std::ptrdiff_t ny) {
  const float nan_f = std::numeric_limits<float>::quiet_NaN();
  const float inf_f = std::numeric_limits<float>::infinity();
  const float mx = static_cast<float>(nx - 1) / 2.0f;
  const float my = static_cast<float>(ny - 1) / 2.0f;
  std::vector<Case2d> cases = {
      {0.0f, 0.0f, 0.0f},         {0.0f, 1.0f, 2.0f},          {0.0f, 2.5f, 0.5f},
      {0.0f, mx, my},             {0.0f, -0.0f, -0.0f},        {0.0f, 100.0f, -100.0f},
      {0.0f, 1e7f, -3.0f},        {90.0f, mx, my},             {180.0f, mx, my},
      {270.0f, 1.0f, 1.0f},       {-90.0f, 0.5f, 0.5f},        {360.0f, mx, my},
      {1e-6f, mx, my},            {-1e-6f, 0.0f, 0.0f},        {30.0f, mx, my},
      {30.0f, 0.1f, 0.1f},        {30.0f, 1e-7f, 3.3333333f},  {45.0f, 3.3333333f, 1e-7f},
      {0.0f, 0.1f, 3.3333333f},   {0.0f, 1e-7f, 1e-7f},        {17.0f, 1e7f + 0.5f, 0.5f},
      {0.0f, -8388607.5f, 0.0f},  {0.0f, 0.0f, -8388607.5f},   {12.0f, 8388607.5f, -1.0f},
      {0.0f, 4194304.5f, 1.0f},
      {0.0f, 1e-45f, 0.0f},       {30.0f, nan_f, 1.0f},        {30.0f, 1.0f, nan_f},
      {nan_f, 1.0f, 1.0f},        {inf_f, 1.0f, 1.0f},         {30.0f, inf_f, 1.0f},
      {30.0f, -inf_f, 1.0f},      {30.0f, 1.0f, inf_f},        {0.0f, 1.0f, -inf_f},
  };
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> along_x(-2.0f, static_cast<float>(nx) + 1.0f);
  std::uniform_real_distribution<float> along_y(-2.0f, static_cast<float>(ny) + 1.0f);
  for (int i = 0; i < 6; ++i) cases.push_back({angle(rng), along_x(rng), along_y(rng)});
  return cases;
}

inline std::vector<Case3d> cases_3d(std::mt19937 &rng, std::ptrdiff_t nx, std::ptrdiff_t ny,
                                    std::ptrdiff_t nz) {
  const float nan_f = std::numeric_limits<float>::quiet_NaN();
  const float inf_f = std::numeric_limits<float>::infinity();
  const float mx = static_cast<float>(nx - 1) / 2.0f;
  const float my = static_cast<float>(ny - 1) / 2.0f;
  const float mz = static_cast<float>(nz - 1) / 2.0f;
  const float just_above_1 = 1.0f + 0x1p-23f;
  std::vector<Case3d> cases = {
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 1, 2, 1},
      {0, 0, 0, 2.5f, 0.5f, 1.5f},
      {0, 0, 0, mx, my, mz},
      {0, 0, 0, -0.7f, -0.2f, -0.5f},
      {0, 0, 0, just_above_1, just_above_1, just_above_1},
      {90, 0, 0, mx, my, mz},
      {0, 90, 0, 1, 1, 1},
      {0, 0, 90, mx, my, mz},
      // Turns that bring z to x, whose steps run their lanes along y.
      {0, 90, 90, mx, my, mz},
      {0, 90, 90, 0.5f, -1, 2},
      {3, 88, 91, mx + 0.25f, my, mz - 0.5f},
      {0, -90, -90, mx, my, mz},
      {180, 180, 180, mx, my, mz},
      {270, 0, 90, 1, 0, 2},
      {0, 0, 1e-5f, mx, my, mz},
      {1e-5f, 0, 0, 0, 0, 0},
      {-90, 0, 0, mx, my, mz},
      {-90, 0, 0, -0.0f, -0.0f, -0.0f},  // a source x of -0 at the first sample
      {30, 20, 40, mx, my, mz},
      {30, 60, 0, 1e-7f, 3.3333333f, 0.1f},
      {30, 20, 40, 1e7f, -5.0f, 2.0f},
      {30, 20, 40, 1e19f, 0, 0},
      {0, 0, 0, -1e30f, 1e30f, 0},
      {0, 0, 0, 9.3e18f, 1, 1},
      {30, 20, 40, nan_f, 1, 1},
      {0, 0, 0, 1, nan_f, 1},
      {0, 0, 0, 1, 1, nan_f},
      {30, 20, 40, inf_f, 1, 1},
      {0, 0, 0, 1, -inf_f, 1},
      {nan_f, 0, 0, mx, my, mz},
      {0, 0, nan_f, mx, my, mz},
      {inf_f, 10, 10, mx, my, mz},
  };
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> unit(-0.3f, 1.3f);
  for (int i = 0; i < 6; ++i) {
    cases.push_back({angle(rng), angle(rng), angle(rng), unit(rng) * static_cast<float>(nx),
                     unit(rng) * static_cast<float>(ny), unit(rng) * static_cast<float>(nz)});
  }
  return cases;
}

}  // namespace awkward

#endif
