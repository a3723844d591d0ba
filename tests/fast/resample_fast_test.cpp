// The fastest forms of the resampling kernels (AVX2 where the processor has
// it) against their reference form, bit for bit (any NaN equals any NaN),
// on sizes large enough for whole interior steps, tiles and blocks, with
// NaN and infinite samples, positions on and around every edge, NaN
// positions, every method and sample width, and bands cut anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/turn_common.h"
#include "kernels/avx2/avx2_forms.h"
#include "platforms/platform_forms.h"
#include "kernels/resample/resample.h"
#include "../kernels/support.h"

namespace {

using resample::Method;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

bool same(const std::vector<float> &a, const std::vector<float> &b, std::size_t *at) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
      *at = i;
      return false;
    }
  }
  return true;
}

struct Case {
  bool volume;
  std::ptrdiff_t nx, ny, nz, mx, my, mz;
  float angles[3];
  float c[3], o[3];
  Method method;
  float fill;
};

class Sampler {
 public:
  explicit Sampler(unsigned seed) : engine_(seed) {}
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
  }
  std::ptrdiff_t integer(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    return std::uniform_int_distribution<std::ptrdiff_t>(lo, hi)(engine_);
  }
  bool chance(double p) { return uniform(0, 1) < p; }

  Case draw() {
    Case k;
    k.volume = chance(0.5);
    const std::ptrdiff_t most = k.volume ? 24 : 70;
    k.nx = integer(1, most);
    k.ny = integer(1, most);
    k.nz = k.volume ? integer(1, 20) : 1;
    k.mx = chance(0.5) ? k.nx : integer(1, most + 9);
    k.my = chance(0.5) ? k.ny : integer(1, most + 9);
    k.mz = k.volume ? (chance(0.5) ? k.nz : integer(1, 23)) : 1;
    const float special[] = {0.0f, 90.0f, -90.0f, 180.0f, 45.0f, 30.0f, nan};
    for (float &a : k.angles) {
      a = chance(0.3) ? special[integer(0, 6)] : static_cast<float>(uniform(-360, 360));
    }
    const std::ptrdiff_t n[3] = {k.nx, k.ny, k.nz};
    for (int i = 0; i < 3; ++i) {
      const double whole = static_cast<double>(integer(-1, n[i]));
      k.c[i] = static_cast<float>(chance(0.5) ? whole : uniform(-1, static_cast<double>(n[i])));
      k.o[i] = chance(0.3) ? k.c[i]
                           : k.c[i] + static_cast<float>(chance(0.5) ? integer(-3, 3)
                                                                     : uniform(-4, 4));
    }
    if (chance(0.03)) k.c[integer(0, 2)] = nan;
    const Method methods[] = {Method::nearest, Method::linear, Method::cubic};
    k.method = methods[integer(0, 2)];
    const float fills[] = {0.0f, -3.5f, nan, inf};
    k.fill = fills[integer(0, 3)];
    return k;
  }

  std::vector<float> samples(std::size_t n) {
    std::vector<float> v(n);
    const float special[] = {nan, inf, -inf, -0.0f};
    for (float &s : v) {
      s = chance(0.01) ? special[integer(0, 3)] : static_cast<float>(uniform(-8, 8));
    }
    return v;
  }

 private:
  std::mt19937_64 engine_;
};

resample::Turn2d turn2d(const Case &k) {
  float s, c;
  linux64::trig_sincos(k.angles[0], &s, &c);
  return resample::turn2d_of_angle(s, c, k.c[0], k.c[1], k.o[0], k.o[1]);
}

resample::Turn3d turn3d(const Case &k) {
  return resample::Turn3d{
      rot3d_coefficients(rot3d_sines(k.angles[0], k.angles[1], k.angles[2],
                                     linux64::angle_sincos)),
      k.c[0], k.c[1], k.c[2], k.o[0], k.o[1], k.o[2]};
}

class ResampleFast : public ::testing::Test {
 protected:
  void SetUp() override {
#if ZELROT_HAVE_AVX2_FORM
    if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2 here: the fastest form is the reference";
#else
    GTEST_SKIP() << "no vector form in this build: the fastest form is the reference";
#endif
  }
};

TEST_F(ResampleFast, FloatSamplesMatchTheReference) {
  Sampler random(99);
  for (int i = 0; i < 1500; ++i) {
    const Case k = random.draw();
    const std::vector<float> in = random.samples(static_cast<std::size_t>(k.nx * k.ny * k.nz));
    const std::size_t count = static_cast<std::size_t>(k.mx * k.my * k.mz);
    std::vector<float> expected(count, 7.0f), got(count, 8.0f);
    const std::ptrdiff_t rows = k.my * k.mz;
    const std::ptrdiff_t cut = random.integer(0, rows);
    if (k.volume) {
      const resample::Turn3d t = turn3d(k);
      resample::resample3d_band_reference(in.data(), k.nx, k.ny, k.nz, expected.data(), k.mx,
                                          k.my, k.mz, t, k.method, k.fill, 0, rows);
      resample::resample3d_band(in.data(), k.nx, k.ny, k.nz, got.data(), k.mx, k.my, k.mz, t,
                                k.method, k.fill, 0, cut);
      resample::resample3d_band(in.data(), k.nx, k.ny, k.nz, got.data(), k.mx, k.my, k.mz, t,
                                k.method, k.fill, cut, rows);
    } else {
      const resample::Turn2d t = turn2d(k);
      resample::resample2d_band_reference(in.data(), k.nx, k.ny, expected.data(), k.mx, k.my, t,
                                          k.method, k.fill, 0, rows);
      resample::resample2d_band(in.data(), k.nx, k.ny, got.data(), k.mx, k.my, t, k.method,
                                k.fill, 0, cut);
      resample::resample2d_band(in.data(), k.nx, k.ny, got.data(), k.mx, k.my, t, k.method,
                                k.fill, cut, rows);
    }
    std::size_t at = 0;
    ASSERT_TRUE(same(expected, got, &at))
        << "case " << i << (k.volume ? " volume " : " image ") << "method "
        << static_cast<int>(k.method) << ", first difference at " << at << ": " << expected[at]
        << " and " << got[at];
  }
}

// Nearest copies samples of every width as the reference does.
TEST_F(ResampleFast, NearestOfEveryWidthMatchesTheReference) {
  Sampler random(7);
  for (int i = 0; i < 400; ++i) {
    const Case k = random.draw();
    const std::size_t n = static_cast<std::size_t>(k.nx * k.ny * k.nz);
    const std::size_t count = static_cast<std::size_t>(k.mx * k.my * k.mz);
    for (int width : {1, 2, 8}) {
      std::vector<unsigned char> in(n * width), expected(count * width, 1),
          got(count * width, 2), fill(width, 0xa5);
      for (unsigned char &b : in) b = static_cast<unsigned char>(random.integer(0, 255));
      if (k.volume) {
        const resample::Turn3d t = turn3d(k);
        resample::nearest3d_band_reference(in.data(), width, k.nx, k.ny, k.nz, expected.data(),
                                           k.mx, k.my, k.mz, t, fill.data(), 0, k.my * k.mz);
        resample::nearest3d_band(in.data(), width, k.nx, k.ny, k.nz, got.data(), k.mx, k.my,
                                 k.mz, t, fill.data(), 0, k.my * k.mz);
      } else {
        const resample::Turn2d t = turn2d(k);
        resample::nearest2d_band_reference(in.data(), width, k.nx, k.ny, expected.data(), k.mx,
                                           k.my, t, fill.data(), 0, k.my);
        resample::nearest2d_band(in.data(), width, k.nx, k.ny, got.data(), k.mx, k.my, t,
                                 fill.data(), 0, k.my);
      }
      ASSERT_EQ(expected, got) << "case " << i << ", width " << width;
    }
  }
}

// Inputs larger than the vector forms' blocks and tiles, turned so that
// blocks straddle the input's faces: in one call the steps wholly inside,
// wholly outside and across a face all run (the last ones with lanes
// outside, lanes exactly on a last index whose neighbour beyond is missing,
// cubic lanes within a sample of a row's end whose held indices repeat, and
// the short steps at the ends of rows), each against the reference bit for
// bit. The samples beside the faces are infinite or NaN here and there, so
// that a missing neighbour read as anything but the reference's +0, or a
// held index taken wrongly, shows; the input and the output each lie
// against a page that faults on any access, so that no lane, masked or
// not, reads or writes past them. The largest output is written with
// streaming stores along whole lines, its rows starting anywhere in a line.
struct FaceCase {
  const char *what;
  bool volume;
  std::ptrdiff_t n[3], m[3];
  float angles[3];
  float shift[3];  // o - c: whole shifts put sources exactly on the last indices
};

TEST_F(ResampleFast, StepsAcrossTheInputsFacesMatchTheReference) {
  const FaceCase cases[] = {
      {"turned volume, larger output", true, {37, 35, 33}, {45, 41, 39}, {30, 20, 40},
       {3.37f, 2.61f, 3.25f}},
      {"unturned volume, whole shift", true, {37, 20, 19}, {43, 23, 21}, {0, 0, 0},
       {2.0f, 1.0f, 1.0f}},
      {"quarter turn, whole shift", true, {29, 26, 18}, {35, 30, 20}, {90, 0, 0},
       {-2.0f, 3.0f, 0.0f}},
      {"unturned volume, half shift along x", true, {21, 18, 17}, {26, 18, 17}, {0, 0, 0},
       {2.5f, 0.0f, 0.0f}},
      {"rows of four", true, {4, 19, 18}, {12, 20, 18}, {0, 0, 0}, {3.5f, 0.25f, 0.0f}},
      {"rows of five, turned", true, {5, 24, 22}, {13, 24, 22}, {10, 80, 5}, {4.25f, 0.5f, 0.5f}},
      {"rows of three (lane by lane)", true, {3, 20, 17}, {11, 20, 17}, {0, 0, 0},
       {3.5f, 0.0f, 0.0f}},
      {"large output (streamed), rows of 131", true, {40, 38, 36}, {131, 97, 83},
       {30, 20, 40}, {45.37f, 29.61f, 23.25f}},
      {"turned image, larger output", false, {150, 91, 1}, {171, 97, 1}, {30, 0, 0},
       {10.37f, 3.39f, 0.0f}},
      {"unturned image, whole shift", false, {77, 40, 1}, {83, 44, 1}, {0, 0, 0},
       {3.0f, 2.0f, 0.0f}},
      {"image, half shift along x", false, {70, 30, 1}, {75, 30, 1}, {0, 0, 0},
       {2.5f, 0.0f, 0.0f}},
      {"image, rows of four", false, {4, 40, 1}, {12, 41, 1}, {180, 0, 0}, {3.5f, 0.75f, 0.0f}},
  };
  const float fills[] = {0.0f, -3.5f, nan};
  const Method methods[] = {Method::nearest, Method::linear, Method::cubic};
  support::Random random(2027);
  int round = 0;
  for (const FaceCase &k : cases) {
    const std::ptrdiff_t nx = k.n[0], ny = k.n[1], nz = k.n[2];
    const std::ptrdiff_t mx = k.m[0], my = k.m[1], mz = k.m[2];
    const std::size_t count = static_cast<std::size_t>(mx * my * mz);
    std::vector<float> values =
        support::random_samples(random, static_cast<std::size_t>(nx * ny * nz));
    // Non-finite samples on and beside the faces.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(i) % nx;
      const std::ptrdiff_t y = static_cast<std::ptrdiff_t>(i) / nx % ny;
      const std::ptrdiff_t z = static_cast<std::ptrdiff_t>(i) / (nx * ny);
      const bool face = x < 2 || x >= nx - 2 || y < 2 || y >= ny - 2 ||
                        (k.volume && (z < 2 || z >= nz - 2));
      if (face && random.chance(0.05)) values[i] = random.chance(0.5) ? inf : -inf;
      if (face && random.chance(0.01)) values[i] = nan;
    }
    const float c[3] = {static_cast<float>(nx / 2), static_cast<float>(ny / 2),
                        static_cast<float>(nz / 2)};
    for (Method method : methods) {
      for (float fill : fills) {
        const auto side = ++round % 2 ? support::GuardedSamples::guard_after
                                      : support::GuardedSamples::guard_before;
        support::GuardedSamples in(values, side);
        support::GuardedSamples got(std::vector<float>(count, support::untouched), side);
        std::vector<float> expected(count, support::untouched);
        const std::ptrdiff_t rows = my * mz;
        const std::ptrdiff_t cut = rows / 3 + 1;
        if (k.volume) {
          const resample::Turn3d t{
              rot3d_coefficients(
                  rot3d_sines(k.angles[0], k.angles[1], k.angles[2], linux64::angle_sincos)),
              c[0], c[1], c[2], c[0] + k.shift[0], c[1] + k.shift[1], c[2] + k.shift[2]};
          resample::resample3d_band_reference(values.data(), nx, ny, nz, expected.data(), mx, my,
                                              mz, t, method, fill, 0, rows);
          resample::resample3d_band(in.data(), nx, ny, nz, got.data(), mx, my, mz, t, method,
                                    fill, 0, cut);
          resample::resample3d_band(in.data(), nx, ny, nz, got.data(), mx, my, mz, t, method,
                                    fill, cut, rows);
        } else {
          float s, co;
          linux64::trig_sincos(k.angles[0], &s, &co);
          const resample::Turn2d t =
              resample::turn2d_of_angle(s, co, c[0], c[1], c[0] + k.shift[0], c[1] + k.shift[1]);
          resample::resample2d_band_reference(values.data(), nx, ny, expected.data(), mx, my, t,
                                              method, fill, 0, rows);
          resample::resample2d_band(in.data(), nx, ny, got.data(), mx, my, t, method, fill, 0,
                                    cut);
          resample::resample2d_band(in.data(), nx, ny, got.data(), mx, my, t, method, fill, cut,
                                    rows);
        }
        EXPECT_TRUE(support::same_samples(expected, got.values()))
            << k.what << ", method " << static_cast<int>(method) << ", fill " << fill;
      }
    }
  }
}

}  // namespace
