// zelrot_speed_i386: ns per output sample of the kernels of the 32-bit Linux
// build (the x87 form, in 32-bit), on the sizes, angles and centres of
// rotation_bench.cpp: rot2d at 30 degrees, rot3d at (30, 20, 40) degrees,
// each about the middle. The best of five runs per size. Built in the i386
// tree, where Google Benchmark is not available.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "kernels/rotation.h"

namespace {

template <typename Turn>
double best_ns_per_sample(std::size_t samples, Turn turn) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    turn();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best / static_cast<double>(samples) * 1e9;
}

std::vector<float> input(std::size_t n) {
  std::vector<float> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<float>(i % 251) * 0.25f;
  return in;
}

}  // namespace

int main() {
  std::printf("ns per output sample, 32-bit Linux kernels (2-D: 30 deg; 3-D: (30, 20, 40) deg)\n");
  for (int n : {1024, 4096}) {
    const std::vector<float> in = input(static_cast<std::size_t>(n) * n);
    std::vector<float> out(in.size());
    const float c = 0.5f * static_cast<float>(n - 1);
    std::printf("rot2d    %d^2  %8.2f\n", n, best_ns_per_sample(in.size(), [&] {
                  rot2d(in.data(), out.data(), n, n, 30, 'l', c, c);
                }));
  }
  for (int n : {128, 256}) {
    const std::vector<float> in = input(static_cast<std::size_t>(n) * n * n);
    std::vector<float> out(in.size());
    const float c = 0.5f * static_cast<float>(n - 1);
    std::printf("rot3d    %d^3   %8.2f\n", n, best_ns_per_sample(in.size(), [&] {
                  rot3d(in.data(), out.data(), n, n, n, 30, 20, 40, 'l', c, c, c);
                }));
  }
  return 0;
}
