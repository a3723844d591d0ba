// Bands of rows against the whole call, for every 64-bit form and the entry
// points: each band writes exactly the whole call's samples in its rows, bit
// for bit, and nothing outside them. The splits cut through the AVX2 forms' tiles (64 and
// 256 rows in 2-D; 16 rows by 16 slices, and 256 rows by 8 slices with the
// lanes along y, in 3-D) and through slices, on sizes that divide into
// nothing evenly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/avx2/avx2_forms.h"
#include "kernels/rotation.h"
#include "platforms/platform_forms.h"

namespace {

using Rot2dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                         float, float);
using Rot3dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                         float, float, float, char, float, float, float);
using Band2dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                          float, float, std::ptrdiff_t, std::ptrdiff_t);
using Band3dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                          float, float, float, char, float, float, float, std::ptrdiff_t,
                          std::ptrdiff_t);

// The turns of linux64, each with the 64-bit Linux sines in front, as the
// whole call and as a band.
template <auto Turn>
void turn2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi, char i,
            float cx, float cy) {
  float s, c;
  linux64::trig_sincos(phi, &s, &c);
  Turn(in, out, nx, ny, s, c, i, cx, cy);
}
template <auto Band>
void band2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi, char i,
            float cx, float cy, std::ptrdiff_t b, std::ptrdiff_t e) {
  float s, c;
  linux64::trig_sincos(phi, &s, &c);
  Band(in, out, nx, ny, s, c, i, cx, cy, b, e);
}
template <auto Turn>
void turn3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
            float phi, float psi, float theta, char i, float cx, float cy, float cz) {
  Turn(in, out, nx, ny, nz, rot3d_sines(phi, psi, theta, linux64::angle_sincos), i, cx, cy, cz);
}
template <auto Band>
void band3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
            float phi, float psi, float theta, char i, float cx, float cy, float cz,
            std::ptrdiff_t b, std::ptrdiff_t e) {
  Band(in, out, nx, ny, nz, rot3d_sines(phi, psi, theta, linux64::angle_sincos), i, cx, cy, cz, b,
       e);
}

struct Form {
  const char *name;
  Rot2dFn whole2d;
  Band2dFn band2d;
  Rot3dFn whole3d;
  Band3dFn band3d;
};

// The reference turns, and every 64-bit platform's form and the entry
// points on the turns that linux64 chooses; the AVX2 turns and linux64's,
// which choose them, only where the tree has them and this processor runs
// them (elsewhere linux64's are the reference turns).
std::vector<Form> forms() {
  std::vector<Form> rows = {
      {"reference", turn2d<float_form::rot2d_turn_reference>,
       band2d<float_form::rot2d_turn_band_reference>, turn3d<float_form::rot3d_turn_reference>,
       band3d<float_form::rot3d_turn_band_reference>},
  };
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rows.push_back({"avx2", turn2d<float_form::rot2d_turn_avx2>, band2d<float_form::rot2d_turn_band_avx2>,
                    turn3d<float_form::rot3d_turn_avx2>, band3d<float_form::rot3d_turn_band_avx2>});
    rows.push_back(
        {"linux64", linux64::rot2d, linux64::rot2d_band, linux64::rot3d, linux64::rot3d_band});
  }
#endif
  rows.push_back(
      {"macos64", macos64::rot2d, macos64::rot2d_band, macos64::rot3d, macos64::rot3d_band});
#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED
  rows.push_back({"windows64", windows64::rot2d, windows64::rot2d_band, windows64::rot3d,
                  windows64::rot3d_band});
#endif
  rows.push_back({"macos_arm64", macos_arm64::rot2d, macos_arm64::rot2d_band, macos_arm64::rot3d,
                  macos_arm64::rot3d_band});
  rows.push_back({"linux_arm64", linux_arm64::rot2d, linux_arm64::rot2d_band, linux_arm64::rot3d,
                  linux_arm64::rot3d_band});
  // The entry points of kernels/rotation.h, whose bands the batch threads
  // turn.
  rows.push_back({"entry", ::rot2d, ::rot2d_band, ::rot3d, ::rot3d_band});
  return rows;
}

const float untouched = -1234.5678f;

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<float> random_samples(std::mt19937 &rng, std::ptrdiff_t n) {
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto &s : v) s = value(rng);
  if (n > 3) v[static_cast<std::size_t>(n / 3)] = std::numeric_limits<float>::quiet_NaN();
  return v;
}

// The splits of `rows` rows into bands, as the cuts between them.
std::vector<std::vector<std::ptrdiff_t>> splits(std::ptrdiff_t rows, std::mt19937 &rng) {
  std::vector<std::vector<std::ptrdiff_t>> s = {
      {},                                   // the whole call as one band
      {1},                                  // a first row alone
      {rows - 1},                           // a last row alone
      {rows / 2},                           //
      {rows / 3, 2 * rows / 3},             // thirds: nothing here divides evenly
      {7, 8, 15, 16, 17, 63, 64, 65, 100},  // either side of the tiles' edges
      {255, 256, 257, 300},
  };
  std::uniform_int_distribution<std::ptrdiff_t> at(1, rows - 1 > 1 ? rows - 1 : 1);
  std::vector<std::ptrdiff_t> random_cuts;
  for (int i = 0; i < 5; ++i) random_cuts.push_back(at(rng));
  std::sort(random_cuts.begin(), random_cuts.end());
  s.push_back(random_cuts);
  if (rows <= 800) {  // every row a band of its own
    std::vector<std::ptrdiff_t> each;
    for (std::ptrdiff_t r = 1; r < rows; ++r) each.push_back(r);
    s.push_back(each);
  }
  return s;
}

// Runs every band of each split on its own into an untouched output and
// checks it against the whole call's result.
template <typename RunBand>
void check_splits(const std::vector<float> &whole, std::ptrdiff_t nx, std::ptrdiff_t rows,
                  std::mt19937 &rng, const std::string &what, RunBand run_band) {
  std::vector<float> out(whole.size());
  for (const auto &cuts : splits(rows, rng)) {
    std::vector<std::ptrdiff_t> edges = {0};
    for (std::ptrdiff_t c : cuts) {
      if (c > edges.back() && c < rows) edges.push_back(c);
    }
    edges.push_back(rows);
    for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
      std::fill(out.begin(), out.end(), untouched);
      const std::ptrdiff_t first = edges[b], end = edges[b + 1];
      run_band(out.data(), first, end);
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(out.size()); ++i) {
        const bool inside = i >= first * nx && i < end * nx;
        const float want = inside ? whole[static_cast<std::size_t>(i)] : untouched;
        ASSERT_TRUE(same_bits(out[static_cast<std::size_t>(i)], want))
            << what << ": band of rows " << first << " to " << end << ", sample " << i
            << " is " << out[static_cast<std::size_t>(i)] << ", want " << want;
      }
    }
  }
  // A band reaching past either end covers the rows that exist.
  std::fill(out.begin(), out.end(), untouched);
  run_band(out.data(), -5, rows + 5);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(same_bits(out[i], whole[i])) << what << ": band past both ends, sample " << i;
  }
}

class Bands : public ::testing::TestWithParam<Form> {};

TEST_P(Bands, Rot2dBandsGiveTheWholeCallsSamples) {
  const Form &form = GetParam();
  std::mt19937 rng(19);
  struct Case {
    std::ptrdiff_t nx, ny;
    float phi, cx, cy;
  };
  // 256-sample rows at 60 and -75 degrees take the narrow 256-row tiles
  // (upward at -75); the others the square ones of 64.
  const Case cases[] = {
      {1, 1, 30.0f, 0.0f, 0.0f},        {17, 3, 45.0f, 8.0f, 1.0f},
      {70, 131, 30.0f, 34.5f, 65.0f},   {70, 131, 100.0f, 0.3f, 3.3333333f},
      {256, 300, 60.0f, 127.5f, 149.5f}, {256, 300, -75.0f, 127.5f, 149.5f},
      {203, 61, 1e-6f, 101.0f, 30.0f},
  };
  for (const Case &c : cases) {
    const std::ptrdiff_t n = c.nx * c.ny;
    const std::vector<float> in = random_samples(rng, n);
    std::vector<float> whole(static_cast<std::size_t>(n), untouched);
    form.whole2d(in.data(), whole.data(), c.nx, c.ny, c.phi, 'l', c.cx, c.cy);
    check_splits(whole, c.nx, c.ny, rng,
                 std::to_string(c.nx) + "x" + std::to_string(c.ny) + " phi " +
                     std::to_string(c.phi),
                 [&](float *out, std::ptrdiff_t b, std::ptrdiff_t e) {
                   form.band2d(in.data(), out, c.nx, c.ny, c.phi, 'l', c.cx, c.cy, b, e);
                 });
  }
}

TEST_P(Bands, Rot3dBandsGiveTheWholeCallsSamples) {
  const Form &form = GetParam();
  std::mt19937 rng(20);
  struct Case {
    std::ptrdiff_t nx, ny, nz;
    float phi, psi, theta, cx, cy, cz;
  };
  // psi = theta = 90 runs the lanes along y (blocks of 256 rows by 8
  // slices); the 101x103x104 volume is written with streaming stores.
  const Case cases[] = {
      {1, 1, 1, 30, 20, 40, 0, 0, 0},
      {9, 5, 3, 30, 20, 40, 4, 2, 1},
      {19, 21, 35, 30, 20, 40, 9, 10, 17},
      {19, 21, 35, 0, 0, 0, 0.3f, -0.5f, 3.3333333f},
      {9, 300, 11, 0, 90, 90, 4, 149.5f, 5},
      {101, 103, 104, 5, -3, 2, 50.25f, 51, 51.5f},
  };
  for (const Case &c : cases) {
    const std::ptrdiff_t n = c.nx * c.ny * c.nz;
    const std::vector<float> in = random_samples(rng, n);
    std::vector<float> whole(static_cast<std::size_t>(n), untouched);
    form.whole3d(in.data(), whole.data(), c.nx, c.ny, c.nz, c.phi, c.psi, c.theta, 'l', c.cx,
                 c.cy, c.cz);
    check_splits(whole, c.nx, c.ny * c.nz, rng,
                 std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) +
                     " angles " + std::to_string(c.phi) + " " + std::to_string(c.psi) + " " +
                     std::to_string(c.theta),
                 [&](float *out, std::ptrdiff_t b, std::ptrdiff_t e) {
                   form.band3d(in.data(), out, c.nx, c.ny, c.nz, c.phi, c.psi, c.theta, 'l', c.cx,
                               c.cy, c.cz, b, e);
                 });
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Bands, ::testing::ValuesIn(forms()),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
