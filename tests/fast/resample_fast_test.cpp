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

}  // namespace
