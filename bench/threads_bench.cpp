// The threaded figures: zelrot's batch rotation at 1, 2, 4, 8 and every
// thread, beside the raw call on one thread and a copy of the same array on
// one thread and on every thread (the memory floor), for bench/peers.py.
//
//   zelrot_threads [PARTS...]     PARTS: 2d 3d orientations small copy
//                                 (none: all of them)
//
//   2d            N x N, N = 1024, 4096, 8192, 30 degrees about the middle
//   3d            N^3, N = 64, 128, 256, 512, (30, 20, 40) degrees
//   orientations  1000 orientations of 64^3: one batch call against a loop
//                 of raw calls, both into one preallocated K x 64^3 array
//   small         the fixed cost per call: 1 x 1, 64^2, 1^3, 8^3, 16^3
//   copy          memcpy of each size on one thread and split over every
//                 thread
//
// "Every thread" is what the system reports (std::thread::hardware_concurrency).
// Every output is allocated once, before the timing, and written by each
// call, as MATLAB or Octave callers do with zelrot. Each figure is the median
// of the timed calls (bench/timing.h). Each line printed is one JSON object.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "kernels/rotation.h"
#include "timing.h"

namespace {

std::vector<float> random_samples(std::size_t samples) {
  std::vector<float> v(samples);
  std::uint32_t state = 12345u;
  for (float &s : v) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) * 0x1p-24f;
  }
  return v;
}

int all_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

std::vector<int> thread_counts() {
  std::set<int> counts = {1, 2, 4, 8, all_threads()};
  std::vector<int> v;
  for (int t : counts) {
    if (t <= all_threads()) v.push_back(t);
  }
  return v;
}

void print_sample_figure(const char *what, int dims, std::ptrdiff_t n, int threads,
                         const bench::Timing &t, std::size_t samples) {
  std::printf(
      "{\"what\": \"%s\", \"dims\": %d, \"n\": %td, \"threads\": %d, \"ns_per_sample\": %.6g, "
      "\"best_ns_per_sample\": %.6g, \"calls\": %d}\n",
      what, dims, n, threads, t.median * 1e9 / static_cast<double>(samples),
      t.best * 1e9 / static_cast<double>(samples), t.calls);
  std::fflush(stdout);
}

// A copy split into `threads` contiguous parts, one thread each (the calling
// thread takes the first part).
void threaded_copy(const float *in, float *out, std::size_t samples, int threads) {
  if (threads <= 1) {
    std::memcpy(out, in, samples * sizeof(float));
    return;
  }
  std::vector<std::thread> pool;
  const std::size_t part = (samples + static_cast<std::size_t>(threads) - 1) / threads;
  for (int i = 1; i < threads; ++i) {
    const std::size_t start = std::min(samples, part * static_cast<std::size_t>(i));
    const std::size_t count = std::min(part, samples - start);
    pool.emplace_back([=] { std::memcpy(out + start, in + start, count * sizeof(float)); });
  }
  std::memcpy(out, in, std::min(part, samples) * sizeof(float));
  for (std::thread &t : pool) t.join();
}

void sizes(int dims, bool copy_only) {
  const std::vector<std::ptrdiff_t> ns =
      dims == 2 ? std::vector<std::ptrdiff_t>{1024, 4096, 8192}
                : std::vector<std::ptrdiff_t>{64, 128, 256, 512};
  for (std::ptrdiff_t n : ns) {
    const std::size_t samples = static_cast<std::size_t>(dims == 2 ? n * n : n * n * n);
    std::vector<float> in = random_samples(samples), out(samples, 0.0f);
    const float mid = static_cast<float>(n - 1) / 2.0f;
    const float phi = 30.0f;
    const float angles[3] = {30.0f, 20.0f, 40.0f};  // phi, psi, theta (K = 1)
    if (copy_only) {
      for (int threads : {1, all_threads()}) {
        print_sample_figure("copy", dims, n, threads,
                            bench::time_calls([&] {
                              threaded_copy(in.data(), out.data(), samples, threads);
                            }),
                            samples);
      }
      continue;
    }
    print_sample_figure("raw", dims, n, 1, bench::time_calls([&] {
                          if (dims == 2) {
                            rot2d(in.data(), out.data(), n, n, phi, 'l', mid, mid);
                          } else {
                            rot3d(in.data(), out.data(), n, n, n, angles[0], angles[1], angles[2],
                                  'l', mid, mid, mid);
                          }
                        }),
                        samples);
    for (int threads : thread_counts()) {
      print_sample_figure("batch", dims, n, threads, bench::time_calls([&] {
                            if (dims == 2) {
                              rotate_batch_2d(in.data(), out.data(), n, n, &phi, 1, mid, mid,
                                              threads);
                            } else {
                              rotate_batch_3d(in.data(), out.data(), n, n, n, angles, 1, mid, mid,
                                              mid, threads);
                            }
                          }),
                          samples);
    }
  }
}

// 1000 orientations of one 64^3 volume, into one K x 64^3 array.
void orientations() {
  const std::ptrdiff_t n = 64, k = 1000;
  const std::size_t samples = static_cast<std::size_t>(n * n * n);
  std::vector<float> in = random_samples(samples), out(samples * k, 0.0f);
  std::vector<float> angles(3 * k);  // K x 3, column after column
  for (std::ptrdiff_t j = 0; j < k; ++j) {
    angles[j] = 30.0f + 0.37f * static_cast<float>(j);
    angles[k + j] = 20.0f - 0.11f * static_cast<float>(j);
    angles[2 * k + j] = 40.0f + 0.23f * static_cast<float>(j);
  }
  const float mid = static_cast<float>(n - 1) / 2.0f;
  auto print = [&](const char *call, int threads, const bench::Timing &t) {
    std::printf(
        "{\"what\": \"orientations\", \"call\": \"%s\", \"n\": %td, \"k\": %td, \"threads\": %d, "
        "\"ms_per_orientation\": %.6g, \"best_ms_per_orientation\": %.6g, \"calls\": %d}\n",
        call, n, k, threads, t.median * 1e3 / static_cast<double>(k),
        t.best * 1e3 / static_cast<double>(k), t.calls);
    std::fflush(stdout);
  };
  print("loop", 1, bench::time_calls([&] {
          for (std::ptrdiff_t j = 0; j < k; ++j) {
            rot3d(in.data(), out.data() + j * samples, n, n, n, angles[j], angles[k + j],
                  angles[2 * k + j], 'l', mid, mid, mid);
          }
        }));
  for (int threads : thread_counts()) {
    print("batch", threads, bench::time_calls([&] {
            rotate_batch_3d(in.data(), out.data(), n, n, n, angles.data(), k, mid, mid, mid,
                            threads);
          }));
  }
}

// The cost of one call on the smallest arrays: the raw call and the batch
// call with K = 1 (on one thread and on every thread).
void small() {
  struct Shape {
    const char *name;
    int dims;
    std::ptrdiff_t n;
  };
  const Shape shapes[] = {{"1x1", 2, 1}, {"64^2", 2, 64}, {"1^3", 3, 1}, {"8^3", 3, 8},
                          {"16^3", 3, 16}};
  for (const Shape &s : shapes) {
    const std::size_t samples = static_cast<std::size_t>(s.dims == 2 ? s.n * s.n : s.n * s.n * s.n);
    std::vector<float> in = random_samples(samples), out(samples, 0.0f);
    const float mid = static_cast<float>(s.n - 1) / 2.0f;
    const float phi = 30.0f;
    const float angles[3] = {30.0f, 20.0f, 40.0f};
    // About a millisecond per timed batch of calls.
    const int per_batch = static_cast<int>(std::max<std::size_t>(1, 1000000 / (samples * 3 + 300)));
    auto print = [&](const char *call, int threads, const bench::Timing &t) {
      std::printf(
          "{\"what\": \"small\", \"shape\": \"%s\", \"call\": \"%s\", \"threads\": %d, "
          "\"us_per_call\": %.6g, \"best_us_per_call\": %.6g, \"calls\": %d}\n",
          s.name, call, threads, t.median * 1e6, t.best * 1e6, t.calls);
      std::fflush(stdout);
    };
    print("raw", 1, bench::time_small_calls(
                        [&] {
                          if (s.dims == 2) {
                            rot2d(in.data(), out.data(), s.n, s.n, phi, 'l', mid, mid);
                          } else {
                            rot3d(in.data(), out.data(), s.n, s.n, s.n, angles[0], angles[1],
                                  angles[2], 'l', mid, mid, mid);
                          }
                        },
                        per_batch));
    for (int threads : {1, all_threads()}) {
      print("batch", threads, bench::time_small_calls(
                                  [&] {
                                    if (s.dims == 2) {
                                      rotate_batch_2d(in.data(), out.data(), s.n, s.n, &phi, 1,
                                                      mid, mid, threads);
                                    } else {
                                      rotate_batch_3d(in.data(), out.data(), s.n, s.n, s.n, angles,
                                                      1, mid, mid, mid, threads);
                                    }
                                  },
                                  per_batch));
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::set<std::string> parts;
  for (int i = 1; i < argc; ++i) parts.insert(argv[i]);
  const std::set<std::string> known = {"2d", "3d", "orientations", "small", "copy"};
  for (const std::string &p : parts) {
    if (!known.count(p)) {
      std::fprintf(stderr, "usage: %s [2d] [3d] [orientations] [small] [copy]\n", argv[0]);
      return 2;
    }
  }
  const bool all = parts.empty();
  std::printf("{\"what\": \"machine\", \"threads\": %d}\n", all_threads());
  if (all || parts.count("small")) small();
  if (all || parts.count("copy")) {
    sizes(2, true);
    sizes(3, true);
  }
  if (all || parts.count("2d")) sizes(2, false);
  if (all || parts.count("3d")) sizes(3, false);
  if (all || parts.count("orientations")) orientations();
  return 0;
}
