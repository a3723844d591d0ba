// The fixed cost of a call: time per call of rot2d and rot3d on small
// arrays (1x1, 64x64, 1x1x1, 8^3, 16^3), where the work before the first
// sample dominates, and of one CPUID, which the kernels no longer ask on
// every call. Five runs of each; prints the median and the spread.
//
//   zelrot_call_cost [SECONDS PER RUN]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include "kernels/rotation.h"

namespace {

volatile float sink;

// ns per call of f, over about `seconds`, five times.
template <typename F>
std::vector<double> time_calls(F f, double seconds) {
  using clock = std::chrono::steady_clock;
  // Calls per run, from a first estimate.
  long calls = 1;
  for (;;) {
    const auto t0 = clock::now();
    for (long i = 0; i < calls; ++i) f();
    const double s = std::chrono::duration<double>(clock::now() - t0).count();
    if (s > seconds / 10) {
      calls = static_cast<long>(static_cast<double>(calls) * seconds / s) + 1;
      break;
    }
    calls *= 4;
  }
  std::vector<double> ns;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = clock::now();
    for (long i = 0; i < calls; ++i) f();
    ns.push_back(std::chrono::duration<double, std::nano>(clock::now() - t0).count() /
                 static_cast<double>(calls));
  }
  std::sort(ns.begin(), ns.end());
  return ns;
}

void report(const char *what, const std::vector<double> &ns) {
  std::printf("%-28s %10.1f ns per call  (runs %.1f to %.1f)\n", what, ns[2], ns.front(),
              ns.back());
}

}  // namespace

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  std::vector<float> in(16 * 16 * 64, 1.5f), out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i % 97) * 0.25f;

#if defined(__x86_64__) && defined(__GNUC__)
  report("one CPUID (leaf 7)", time_calls(
                                   [] {
                                     unsigned a, b, c, d;
                                     __cpuid_count(7, 0, a, b, c, d);
                                     sink = static_cast<float>(b);
                                   },
                                   seconds));
#endif
  struct Size2d {
    const char *name;
    std::ptrdiff_t n;
  };
  for (const Size2d s : {Size2d{"rot2d 1x1, 30 deg", 1}, Size2d{"rot2d 64x64, 30 deg", 64}}) {
    const float c = static_cast<float>(s.n - 1) / 2.0f;
    report(s.name, time_calls(
                       [&] {
                         rot2d(in.data(), out.data(), s.n, s.n, 30.0f, 'l', c, c);
                         sink = out[0];
                       },
                       seconds));
  }
  for (const Size2d s : {Size2d{"rot3d 1x1x1, (30,20,40)", 1}, Size2d{"rot3d 8^3, (30,20,40)", 8},
                         Size2d{"rot3d 16^3, (30,20,40)", 16}}) {
    const float c = static_cast<float>(s.n - 1) / 2.0f;
    report(s.name, time_calls(
                       [&] {
                         rot3d(in.data(), out.data(), s.n, s.n, s.n, 30.0f, 20.0f, 40.0f, 'l', c,
                               c, c);
                         sink = out[0];
                       },
                       seconds));
  }
  return 0;
}
