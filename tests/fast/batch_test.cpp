// The batch rotation against the module's raw kernels: every output sample
// for sample the raw rot2d / rot3d of its orientation, bit for bit, at 1, 2,
// 3 and every thread, for K = 1, 2 and 7, on images and volumes of odd sizes
// whose bands do not divide evenly; and how the work is shared out.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "kernels/rotation.h"

namespace {

const float untouched = -1234.5678f;

std::vector<float> random_samples(std::mt19937 &rng, std::ptrdiff_t n) {
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto &s : v) s = value(rng);
  return v;
}

// The index of the first sample whose bits differ, or -1.
std::ptrdiff_t first_difference(const std::vector<float> &a, const float *b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

int every_thread() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 4 ? 4 : static_cast<int>(n);
}

struct Shape {
  std::ptrdiff_t nx, ny, nz;  // nz 0: an image turned in 2-D
};

// An image and volumes big enough to give several threads work, with sizes
// that no thread or band count divides: few slices (bands of rows through
// the slices) and many (bands of whole slices); and an image turned as a
// volume of one slice.
const Shape shapes[] = {{333, 211, 0}, {37, 41, 45}, {61, 67, 5}, {129, 131, 1}};

TEST(Batch, EveryOutputIsTheRawCallsAtEveryThreadCount) {
  std::mt19937 rng(2019);
  for (const Shape &s : shapes) {
    const bool volume = s.nz > 0;
    const std::ptrdiff_t nz = volume ? s.nz : 1, n = s.nx * s.ny * nz;
    const std::vector<float> in = random_samples(rng, n);
    const float cx = static_cast<float>(s.nx) / 2.0f - 0.25f, cy = 0.3f * static_cast<float>(s.ny);
    const float cz = static_cast<float>(nz - 1) / 2.0f;
    for (const std::ptrdiff_t k : {1, 2, 7}) {
      // K rows of angles, column after column; phi includes exact-table and
      // awkward angles.
      std::vector<float> angles(static_cast<std::size_t>(volume ? 3 * k : k));
      std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
      for (auto &a : angles) a = angle(rng);
      angles[0] = 30.0f;
      std::vector<std::vector<float>> want;
      for (std::ptrdiff_t j = 0; j < k; ++j) {
        std::vector<float> one(static_cast<std::size_t>(n), untouched);
        if (volume) {
          rot3d(in.data(), one.data(), s.nx, s.ny, nz, angles[j], angles[k + j], angles[2 * k + j],
                'l', cx, cy, cz);
        } else {
          rot2d(in.data(), one.data(), s.nx, s.ny, angles[j], 'l', cx, cy);
        }
        want.push_back(std::move(one));
      }
      for (const int threads : {1, 2, 3, every_thread()}) {
        std::vector<float> out(static_cast<std::size_t>(n * k + 1), untouched);
        if (volume) {
          rotate_batch_3d(in.data(), out.data(), s.nx, s.ny, nz, angles.data(), k, cx, cy, cz,
                          threads);
        } else {
          rotate_batch_2d(in.data(), out.data(), s.nx, s.ny, angles.data(), k, cx, cy, threads);
        }
        const std::string what = std::to_string(s.nx) + "x" + std::to_string(s.ny) + "x" +
                                 std::to_string(s.nz) + " K " + std::to_string(k) + ", " +
                                 std::to_string(threads) + " threads";
        for (std::ptrdiff_t j = 0; j < k; ++j) {
          const std::ptrdiff_t at = first_difference(want[j], out.data() + j * n);
          ASSERT_EQ(at, -1) << what << ": output " << j << " sample " << at;
        }
        ASSERT_EQ(out.back(), untouched) << what << ": wrote past the outputs";
      }
    }
  }
}

// The cases above do run on several threads and cut their outputs into
// bands (of rows through slices, and of whole slices); many orientations go
// one output to an item; the threads never outnumber the items, nor the
// shares of work worth a thread.
TEST(Batch, SharesTheWorkOutOverThreadsAndBands) {
  struct Case {
    std::ptrdiff_t k, nx, ny, nz;
    int threads;
    int want_threads;
    std::ptrdiff_t want_bands;
    bool want_slices;
  };
  const Case cases[] = {
      {1, 333, 211, 1, 3, 3, 12, false},    // an image: bands of rows
      {1, 37, 41, 45, 3, 3, 12, true},      // a volume of many slices: whole slices
      {2, 61, 67, 5, 3, 3, 6, false},       // 6 bands in 5 slices would not go: rows
      {7, 61, 67, 5, 2, 2, 1, false},       // enough orientations: whole outputs
      {1000, 64, 64, 64, 15, 15, 1, false}, // many orientations: one output an item
      {1, 1, 1, 1, 15, 1, 1, false},        // too little work for a second thread
      {1, 64, 64, 1, 15, 1, 1, false},      //
      {1, 40000, 4, 1, 64, 4, 4, false},    // no more bands than rows, nor threads than bands
      {1, 512, 512, 512, 1000, 256, 1024, false},  // at most 256 threads
      {3, 100, 100, 1, 0, 1, 1, false},     // fewer than 1 thread is 1
  };
  for (const Case &c : cases) {
    const BatchPlan p = batch_plan(c.k, c.nx, c.ny, c.nz, c.threads);
    EXPECT_EQ(p.threads, c.want_threads) << c.k << " of " << c.nx << "x" << c.ny << "x" << c.nz;
    EXPECT_EQ(p.bands, c.want_bands) << c.k << " of " << c.nx << "x" << c.ny << "x" << c.nz;
    if (p.bands > 1) {
      EXPECT_EQ(p.slices, c.want_slices) << c.k << " of " << c.nz << " slices";
    }
  }
}

TEST(Batch, NothingToTurnWritesNothing) {
  std::vector<float> in(12, 1.0f), out(12, untouched);
  const float angles[3] = {10.0f, 20.0f, 30.0f};
  rotate_batch_2d(in.data(), out.data(), 3, 4, angles, 0, 1.0f, 1.0f, 4);
  rotate_batch_3d(in.data(), out.data(), 3, 4, 1, angles, 0, 1.0f, 1.0f, 0.0f, 4);
  rotate_batch_2d(in.data(), out.data(), 0, 4, angles, 3, 1.0f, 1.0f, 4);
  rotate_batch_3d(in.data(), out.data(), 3, 0, 1, angles, 1, 1.0f, 1.0f, 0.0f, 4);
  for (float v : out) EXPECT_EQ(v, untouched);
}

}  // namespace
