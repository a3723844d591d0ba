// The resampling kernels on one thread: ns per output sample of nearest,
// linear with a fractional shift and cubic, reference and fastest form, on a
// 128^3 volume and a 1024^2 image, beside the default linear turn (the raw
// call's fastest form) on the same work, and the ratio to it. Prints
// figures; never fails on a time.
//
//   zelrot_resample_bench                 the table (the fastest of a second
//                                         of calls for every figure)
//   zelrot_resample_bench --rounds N      N rounds in which each method's
//                                         fastest form and the default turn
//                                         take turns in short runs of calls
//                                         on the same work (so that both
//                                         meet much the same load); each
//                                         round's ratio of their fastest
//                                         calls, then the median, lowest and
//                                         highest of them and the load
//                                         before and after
//   zelrot_resample_bench once METHOD [CALLS] [2d]
//                                         CALLS calls (default 1) of one
//                                         method's fastest form (raw,
//                                         nearest, linear, cubic), for
//                                         valgrind's instruction counts
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"
#include "kernels/resample/resample.h"
#include "timing.h"

namespace {

using resample::Method;

const char *name_of(Method m) {
  return m == Method::nearest ? "nearest" : m == Method::linear ? "linear+shift" : "cubic";
}

const Method methods[] = {Method::nearest, Method::linear, Method::cubic};

// The work of the table: the volume and the image, their turns, and the
// calls of each kernel on them.
struct Volume {
  static constexpr std::ptrdiff_t n = 128;
  static constexpr float c = 64.0f, phi = 30.0f, psi = 20.0f, theta = 40.0f;
  std::vector<float> in, out;
  resample::Turn3d turn;
  explicit Volume(std::mt19937 &engine)
      : in(static_cast<std::size_t>(n * n * n)),
        out(in.size()),
        turn{rot3d_coefficients(rot3d_sines(phi, psi, theta, linux64::angle_sincos)), c, c, c,
             c + 0.37f, c - 0.61f, c + 0.25f} {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (float &s : in) s = u(engine);
  }
  double samples() const { return static_cast<double>(in.size()); }
  void raw() { linux64::rot3d(in.data(), out.data(), n, n, n, phi, psi, theta, 'l', c, c, c); }
  void method(Method m, bool fast) {
    auto f = fast ? resample::resample3d_band : resample::resample3d_band_reference;
    f(in.data(), n, n, n, out.data(), n, n, n, turn, m, 0.0f, 0, n * n);
  }
};

struct Image {
  static constexpr std::ptrdiff_t n = 1024;
  static constexpr float c = 511.5f, phi = 30.0f;
  std::vector<float> in, out;
  resample::Turn2d turn;
  explicit Image(std::mt19937 &engine) : in(static_cast<std::size_t>(n * n)), out(in.size()) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (float &s : in) s = u(engine);
    float s, co;
    linux64::trig_sincos(phi, &s, &co);
    turn = resample::turn2d_of_angle(s, co, c, c, c + 0.37f, c - 0.61f);
  }
  double samples() const { return static_cast<double>(in.size()); }
  void raw() { linux64::rot2d(in.data(), out.data(), n, n, phi, 'l', c, c); }
  void method(Method m, bool fast) {
    auto f = fast ? resample::resample2d_band : resample::resample2d_band_reference;
    f(in.data(), n, n, out.data(), n, n, turn, m, 0.0f, 0, n);
  }
};

template <typename Work>
void table(Work &w, const char *title) {
  const double seconds = 1.0;
  const double base = bench::time_calls([&] { w.raw(); }, seconds).best / w.samples() * 1e9;
  std::printf("%s, one thread: ns per output sample\n", title);
  std::printf("  %-28s %7.2f\n", "default linear (raw call)", base);
  for (Method m : methods) {
    for (int fast = 0; fast < 2; ++fast) {
      const bench::Timing t = bench::time_calls([&] { w.method(m, fast != 0); }, seconds);
      const double ns = t.best / w.samples() * 1e9;
      std::printf("  %-13s %-14s %7.2f   %5.2fx default\n", name_of(m),
                  fast ? "fastest form" : "reference", ns, ns / base);
    }
  }
}

void print_load(const char *when) {
  double load[3] = {0, 0, 0};
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The fastest call of each of two calls, made in turn in short runs of
// calls (each run about `seconds` / 6 long, three of each): both meet much
// the same load, and each runs in its own steady state (a call right after
// a call of the other would meet the caches, and the clock, that the other
// left).
template <typename A, typename B>
void best_in_turn(A a, B b, double seconds, double *best_a, double *best_b) {
  *best_a = *best_b = 1e30;
  for (int run = 0; run < 3; ++run) {
    *best_a = std::min(*best_a, bench::time_calls(a, seconds / 6).best);
    *best_b = std::min(*best_b, bench::time_calls(b, seconds / 6).best);
  }
}

// Each round: per method, the default turn and the method's fastest form
// called in turn, each figure the fastest of its calls.
template <typename Work>
void rounds(Work &w, const char *title, int count) {
  const double seconds = 0.6;
  std::vector<double> ratios[3];
  std::printf("%s, one thread: fastest form over the default linear turn, round by round\n",
              title);
  for (int r = 0; r < count; ++r) {
    std::printf("  round %2d:", r + 1);
    for (int i = 0; i < 3; ++i) {
      double base = 0, t = 0;
      best_in_turn([&] { w.raw(); }, [&] { w.method(methods[i], true); }, seconds, &base, &t);
      ratios[i].push_back(t / base);
      std::printf("  %s %.2fx (%.2f ns)", name_of(methods[i]), t / base,
                  t / w.samples() * 1e9);
    }
    std::printf("\n");
  }
  for (int i = 0; i < 3; ++i) {
    std::printf("  %-13s median %.2fx  [%.2f %.2f] of %d rounds\n", name_of(methods[i]),
                median(ratios[i]), *std::min_element(ratios[i].begin(), ratios[i].end()),
                *std::max_element(ratios[i].begin(), ratios[i].end()), count);
  }
}

int once(int argc, char **argv, std::mt19937 &engine) {
  const char *name = argc > 2 ? argv[2] : "";
  const int calls = argc > 3 ? std::atoi(argv[3]) : 1;
  const bool image = argc > 4 && std::strcmp(argv[4], "2d") == 0;
  int m = -1;
  if (std::strcmp(name, "nearest") == 0) m = 0;
  if (std::strcmp(name, "linear") == 0) m = 1;
  if (std::strcmp(name, "cubic") == 0) m = 2;
  if (m < 0 && std::strcmp(name, "raw") != 0) {
    std::fprintf(stderr, "usage: %s once raw|nearest|linear|cubic [CALLS] [2d]\n", argv[0]);
    return 2;
  }
  double sum = 0;
  auto run = [&](auto &w) {
    for (int i = 0; i < calls; ++i) {
      if (m < 0) {
        w.raw();
      } else {
        w.method(methods[m], true);
      }
    }
    for (float v : w.out) sum += v;
  };
  if (image) {
    Image w(engine);
    run(w);
  } else {
    Volume w(engine);
    run(w);
  }
  std::printf("%.6f\n", sum);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::mt19937 engine(1);
  if (argc > 1 && std::strcmp(argv[1], "once") == 0) return once(argc, argv, engine);
  int count = 0;
  if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) count = std::atoi(argv[2]);
  Volume volume(engine);
  Image image(engine);
  if (count > 0) {
    print_load("before");
    rounds(volume, "128^3 volume, angles (30, 20, 40)", count);
    rounds(image, "1024^2 image, angle 30", count);
    print_load("after");
    return 0;
  }
  table(volume, "128^3 volume, angles (30, 20, 40)");
  table(image, "1024^2 image, angle 30");
  return 0;
}
