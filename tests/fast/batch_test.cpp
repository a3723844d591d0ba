// The batch rotation against the module's raw kernels: every output sample
// for sample the raw rot2d / rot3d of its orientation, bit for bit, at 1, 2,
// 3 and every thread, for K = 1, 2 and 7, on images and volumes of odd sizes
// whose bands do not divide evenly; and how the work is shared out.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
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

// How a call shares out its work, over calls of every kind: images and
// volumes of few and of many slices, one orientation to many, 0 to more
// threads than a call uses. Whatever the call, the threads never outnumber
// the items (bands of all orientations), nor the shares of work worth a
// thread, nor what was asked (at least 1, at most batch_max_threads), and
// fewer are used only when one more would break one of these; many
// orientations (two for each thread or more) go one whole output to an
// item; each output's bands cover its rows once, in order, none empty, of
// whole slices when the plan says so, no more bands than rows (or slices).
::testing::AssertionResult plan_holds(std::ptrdiff_t k, const Shape &s, int asked) {
  const std::ptrdiff_t nz = s.nz > 0 ? s.nz : 1, rows = s.ny * nz;
  const std::ptrdiff_t work = k * s.nx * rows;
  const BatchPlan p = batch_plan(k, s.nx, s.ny, nz, asked);
  const std::ptrdiff_t most = asked < 1 ? 1 : asked > batch_max_threads ? batch_max_threads : asked;
  const std::ptrdiff_t items = k * p.bands;
  const auto fails = [&]() {
    return ::testing::AssertionFailure()
           << k << " of " << s.nx << "x" << s.ny << "x" << nz << " on " << asked
           << " threads: a plan of " << p.threads << " threads, " << p.bands << " bands"
           << (p.slices ? " of slices" : "") << ": ";
  };
  if (p.threads < 1 || p.threads > most) return fails() << "threads not as asked";
  if (p.bands < 1) return fails() << "no band";
  if (p.threads > items) return fails() << "more threads than items";
  if (p.threads > 1 && p.threads * batch_min_samples_per_thread > work) {
    return fails() << "a thread with less than its share of work";
  }
  if (p.threads < most && p.threads < items &&
      (p.threads + 1) * batch_min_samples_per_thread <= work) {
    return fails() << "fewer threads than the work is worth";
  }
  if (k >= 2 * p.threads && p.bands != 1) return fails() << "many orientations, cut into bands";
  if (p.bands > (p.slices ? nz : rows)) return fails() << "more bands than there are to cut";
  std::ptrdiff_t next = 0;
  for (std::ptrdiff_t b = 0; b < p.bands; ++b) {
    const BatchBand band = batch_band(p, s.ny, nz, b);
    if (band.first != next) return fails() << "band " << b << " starts at row " << band.first;
    if (band.end <= band.first) return fails() << "band " << b << " is empty";
    if (p.slices && (band.first % s.ny != 0 || band.end % s.ny != 0)) {
      return fails() << "band " << b << " is not of whole slices";
    }
    next = band.end;
  }
  if (next != rows) return fails() << "the bands end at row " << next << " of " << rows;
  return ::testing::AssertionSuccess();
}

TEST(Batch, SharesTheWorkOutOverThreadsAndBands) {
  const Shape more_shapes[] = {{1, 1, 1},    {64, 64, 0},     {40000, 4, 0}, {1, 1000, 0},
                               {5, 3, 200},  {300, 300, 3},   {2, 2, 3000},  {512, 512, 512},
                               {1000, 1, 1}, {90, 1, 1}};
  const std::ptrdiff_t ks[] = {1, 2, 3, 7, 31, 1000};
  const int asked[] = {-1, 0, 1, 2, 3, 4, 15, 64, 255, 256, 1000};
  for (const Shape *group : {static_cast<const Shape *>(shapes), more_shapes}) {
    const std::size_t n = group == shapes ? std::size(shapes) : std::size(more_shapes);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::ptrdiff_t k : ks) {
        for (int threads : asked) EXPECT_TRUE(plan_holds(k, group[i], threads));
      }
    }
  }
  // The calls of the test above do run on several threads and cut their
  // outputs into bands, of whole slices and of rows through slices.
  bool slices = false, rows_through_slices = false;
  for (const Shape &s : shapes) {
    const BatchPlan p = batch_plan(1, s.nx, s.ny, s.nz > 0 ? s.nz : 1, 3);
    EXPECT_GT(p.threads, 1) << s.nx << "x" << s.ny << "x" << s.nz;
    EXPECT_GT(p.bands, 1) << s.nx << "x" << s.ny << "x" << s.nz;
    slices = slices || p.slices;
    rows_through_slices = rows_through_slices || (s.nz > 1 && p.bands > 1 && !p.slices);
  }
  EXPECT_TRUE(slices);
  EXPECT_TRUE(rows_through_slices);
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
