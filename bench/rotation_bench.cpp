// ns per output sample of rot2d / rot3d in the reference form and in the form
// the entry points choose on this processor, and of a plain copy of the same
// array (the memory floor). Each turn is about the middle, (n - 1) / 2 on
// every axis: 30 degrees in 2-D, (30, 20, 40) in 3-D. On 4096^2 and 256^3 the
// fast form also runs at the other angles users turn by most (quarter turns,
// small angles near 0, angles of the exact-angle table), named
// rot2d_fast_<angle> and rot3d_fast_<phi>_<psi>_<theta>.
//
//   zelrot_bench                              all of it
//   zelrot_bench --benchmark_filter=rot3d     one kernel
//   zelrot_bench --benchmark_format=json      for bench/peers.py
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernels/rotation.h"
#include "platforms/platform_forms.h"
#include "kernels/avx2/avx2_forms.h"  // cpu_has_avx2

namespace {

// One input and one output array, kept from one benchmark to the next while
// the size stays the same, so the large arrays are filled only once.
struct Arrays {
  std::vector<float> in, out;
};

Arrays &arrays(std::size_t samples) {
  static Arrays a;
  if (a.in.size() != samples) {
    a.in.assign(samples, 0.0f);
    a.out.assign(samples, 0.0f);
    std::uint32_t state = 12345u;
    for (float &v : a.in) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<float>(state >> 8) * 0x1p-24f;
    }
  }
  return a;
}

enum class Form { reference, fast, copy };

// per_sample: seconds per output sample (shown as ns), via an inverted rate.
void set_counters(benchmark::State &state, std::size_t samples) {
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(samples),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["samples"] = static_cast<double>(samples);
}

// Times one form on arrays of `samples` samples: the reference kernel, the
// fast one (both given as calls on the arrays), or a plain copy.
template <class Reference, class Fast>
void run(benchmark::State &state, Form form, std::size_t samples, Reference reference, Fast fast) {
  Arrays &a = arrays(samples);
  auto once = [&] {
    switch (form) {
      case Form::reference:
        reference(a);
        break;
      case Form::fast:
        fast(a);
        break;
      case Form::copy:
        std::memcpy(a.out.data(), a.in.data(), samples * sizeof(float));
        break;
    }
    benchmark::ClobberMemory();
  };
  for (auto _ : state) once();
  set_counters(state, samples);
}

struct Angles {
  float phi, psi, theta;  // 2-D takes phi alone
};
constexpr Angles main_2d = {30.0f, 0.0f, 0.0f};
constexpr Angles main_3d = {30.0f, 20.0f, 40.0f};

// The other angles, on one size each: quarter turns (in 2-D a quarter turn
// is not exact, its cosine comes out near -4.4e-8), small angles near 0 and
// angles of the exact-angle table.
constexpr std::ptrdiff_t angles_size_2d = 4096;
constexpr std::ptrdiff_t angles_size_3d = 256;
constexpr Angles other_2d[] = {{90, 0, 0},  {180, 0, 0}, {270, 0, 0}, {0.5f, 0, 0},
                               {-2, 0, 0},  {45, 0, 0},  {60, 0, 0}};
constexpr Angles other_3d[] = {{90, 0, 0},    {0, 0, 90},      {0, 90, 90},    {0.5f, 0.3f, 0.2f},
                               {2, -1, 3},    {45, 0, 0},      {30, 45, 60},   {120, 315, 150}};

// "30", "0.5", "-2": the angle as the benchmark's name shows it.
std::string angle_text(float a) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(a));
  return text;
}

void run_2d(benchmark::State &state, Form form, Angles t) {
  const std::ptrdiff_t n = state.range(0);
  const float mid = static_cast<float>(n - 1) / 2.0f;
  run(
      state, form, static_cast<std::size_t>(n * n),
      [&](Arrays &a) { linux64::rot2d_reference(a.in.data(), a.out.data(), n, n, t.phi, 'l', mid, mid); },
      [&](Arrays &a) { rot2d(a.in.data(), a.out.data(), n, n, t.phi, 'l', mid, mid); });
}

void run_3d(benchmark::State &state, Form form, Angles t) {
  const std::ptrdiff_t n = state.range(0);
  const float mid = static_cast<float>(n - 1) / 2.0f;
  run(
      state, form, static_cast<std::size_t>(n * n * n),
      [&](Arrays &a) {
        linux64::rot3d_reference(a.in.data(), a.out.data(), n, n, n, t.phi, t.psi, t.theta, 'l', mid,
                                 mid, mid);
      },
      [&](Arrays &a) {
        rot3d(a.in.data(), a.out.data(), n, n, n, t.phi, t.psi, t.theta, 'l', mid, mid, mid);
      });
}

void add(const std::string &name, std::ptrdiff_t n,
         const std::function<void(benchmark::State &)> &body) {
  benchmark::RegisterBenchmark(name.c_str(), body)
      ->Arg(static_cast<std::int64_t>(n))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.3);
}

// Registered size by size, so each size's arrays serve all three forms.
int register_all() {
  const struct {
    const char *name;
    Form form;
  } forms[] = {{"reference", Form::reference}, {"fast", Form::fast}, {"copy", Form::copy}};
  for (std::ptrdiff_t n : {1024, 4096, 8192}) {
    for (const auto &f : forms) {
      const Form form = f.form;
      add(std::string("rot2d_") + f.name, n,
          [form](benchmark::State &s) { run_2d(s, form, main_2d); });
    }
    if (n != angles_size_2d) continue;
    for (const Angles &t : other_2d) {
      add("rot2d_fast_" + angle_text(t.phi), n,
          [t](benchmark::State &s) { run_2d(s, Form::fast, t); });
    }
  }
  for (std::ptrdiff_t n : {64, 128, 256, 512}) {
    for (const auto &f : forms) {
      const Form form = f.form;
      add(std::string("rot3d_") + f.name, n,
          [form](benchmark::State &s) { run_3d(s, form, main_3d); });
    }
    if (n != angles_size_3d) continue;
    for (const Angles &t : other_3d) {
      add("rot3d_fast_" + angle_text(t.phi) + "_" + angle_text(t.psi) + "_" + angle_text(t.theta),
          n, [t](benchmark::State &s) { run_3d(s, Form::fast, t); });
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("avx2", cpu_has_avx2() ? "yes" : "no");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
