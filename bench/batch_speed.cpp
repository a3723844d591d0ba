// The C++ side of bench/octave_speed.m: the batch rotation with no host in
// between, into an output allocated (and written) once before the timing,
// on the same work as the Octave table's rows.
//
//   zelrot_batch_speed CASE THREADS REPEATS
//
//   CASE     vol256      one 256^3 volume, angles (30, 20, 40)
//            img4096     one 4096^2 image, 30 degrees
//            img512x64   64 orientations of one 512^2 image
//            vol64x1000  1000 orientations of one 64^3 volume
//
// Orientation j (from 0) turns by phi = 30 + 0.37 j (psi = 20 - 0.11 j,
// theta = 40 + 0.23 j), about the centre the Octave script uses: the
// middle (N - 1) / 2 of an image, N / 2 of a volume. The samples are uniform
// in [0, 1). One untimed call, then REPEATS timed ones; prints one line:
//   CASE THREADS median_s min_s max_s
// Only the calls' wall-clock times count: the output is never allocated
// inside them, so they measure what the module's in-place call can reach.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/batch.h"

namespace {

struct Case {
  const char *name;
  std::ptrdiff_t n;  // samples along each axis
  bool volume;
  std::ptrdiff_t k;  // orientations
};

const Case cases[] = {
    {"vol256", 256, true, 1},
    {"img4096", 4096, false, 1},
    {"img512x64", 512, false, 64},
    {"vol64x1000", 64, true, 1000},
};

int usage() {
  std::fprintf(stderr, "usage: zelrot_batch_speed vol256|img4096|img512x64|vol64x1000 THREADS "
                       "REPEATS\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return usage();
  const Case *c = nullptr;
  for (const Case &each : cases) {
    if (std::strcmp(argv[1], each.name) == 0) c = &each;
  }
  const int threads = std::atoi(argv[2]), repeats = std::atoi(argv[3]);
  if (c == nullptr || threads < 1 || repeats < 1) return usage();

  const std::ptrdiff_t n = c->n, k = c->k;
  const std::size_t samples = static_cast<std::size_t>(c->volume ? n * n * n : n * n);
  std::vector<float> in(samples);
  std::uint32_t state = 12345u;
  for (float &s : in) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) * 0x1p-24f;
  }
  // Value-initialised: every page is touched before the timing, as an
  // output the caller allocated once has been.
  std::vector<float> out(samples * static_cast<std::size_t>(k));
  std::vector<float> angles(static_cast<std::size_t>(c->volume ? 3 * k : k));
  for (std::ptrdiff_t j = 0; j < k; ++j) {
    angles[j] = 30.0f + 0.37f * static_cast<float>(j);
    if (c->volume) {
      angles[k + j] = 20.0f - 0.11f * static_cast<float>(j);
      angles[2 * k + j] = 40.0f + 0.23f * static_cast<float>(j);
    }
  }
  const float image_middle = static_cast<float>(n - 1) / 2.0f;
  const float volume_middle = static_cast<float>(n / 2);
  auto call = [&] {
    if (c->volume) {
      rotate_batch_3d(in.data(), out.data(), n, n, n, angles.data(), k, volume_middle,
                      volume_middle, volume_middle, threads);
    } else {
      rotate_batch_2d(in.data(), out.data(), n, n, angles.data(), k, image_middle, image_middle,
                      threads);
    }
  };

  using clock = std::chrono::steady_clock;
  call();
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = clock::now();
    call();
    times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  // The median of an even count: the mean of the middle two.
  const std::size_t m = times.size() / 2;
  const double median = times.size() % 2 == 1 ? times[m] : (times[m - 1] + times[m]) / 2.0;
  std::printf("%s %d %.9g %.9g %.9g\n", c->name, threads, median, times.front(), times.back());
  return 0;
}
