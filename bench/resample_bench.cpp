// The resampling kernels on one thread: ns per output sample of nearest,
// linear with a fractional shift and cubic, reference and fastest form, on a
// 128^3 volume and a 1024^2 image, beside the default linear turn (the raw
// call's fastest form) on the same work, and the ratio to it. Prints
// figures; never fails on a time.
#include <cstdio>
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

}  // namespace

int main() {
  std::mt19937 engine(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const double seconds = 1.0;

  {
    const std::ptrdiff_t n = 128;
    std::vector<float> in(static_cast<std::size_t>(n * n * n)), out(in.size());
    for (float &s : in) s = u(engine);
    const float c = 64.0f, phi = 30.0f, psi = 20.0f, theta = 40.0f;
    const double samples = static_cast<double>(in.size());
    const bench::Timing raw = bench::time_calls(
        [&] { linux64::rot3d(in.data(), out.data(), n, n, n, phi, psi, theta, 'l', c, c, c); },
        seconds);
    const double base = raw.best / samples * 1e9;
    std::printf("128^3 volume, angles (30, 20, 40), one thread: ns per output sample\n");
    std::printf("  %-28s %7.2f\n", "default linear (raw call)", base);
    const resample::Turn3d turn{
        rot3d_coefficients(rot3d_sines(phi, psi, theta, linux64::angle_sincos)),
        c, c, c, c + 0.37f, c - 0.61f, c + 0.25f};
    for (Method m : {Method::nearest, Method::linear, Method::cubic}) {
      for (int fast = 0; fast < 2; ++fast) {
        auto f = fast ? resample::resample3d_band : resample::resample3d_band_reference;
        const bench::Timing t = bench::time_calls(
            [&] { f(in.data(), n, n, n, out.data(), n, n, n, turn, m, 0.0f, 0, n * n); },
            seconds);
        const double ns = t.best / samples * 1e9;
        std::printf("  %-13s %-14s %7.2f   %5.2fx default\n", name_of(m),
                    fast ? "fastest form" : "reference", ns, ns / base);
      }
    }
  }
  {
    const std::ptrdiff_t n = 1024;
    std::vector<float> in(static_cast<std::size_t>(n * n)), out(in.size());
    for (float &s : in) s = u(engine);
    const float c = 511.5f, phi = 30.0f;
    const double samples = static_cast<double>(in.size());
    const bench::Timing raw = bench::time_calls(
        [&] { linux64::rot2d(in.data(), out.data(), n, n, phi, 'l', c, c); }, seconds);
    const double base = raw.best / samples * 1e9;
    std::printf("1024^2 image, angle 30, one thread: ns per output sample\n");
    std::printf("  %-28s %7.2f\n", "default linear (raw call)", base);
    float s, co;
    linux64::trig_sincos(phi, &s, &co);
    const resample::Turn2d turn = resample::turn2d_of_angle(s, co, c, c, c + 0.37f, c - 0.61f);
    for (Method m : {Method::nearest, Method::linear, Method::cubic}) {
      for (int fast = 0; fast < 2; ++fast) {
        auto f = fast ? resample::resample2d_band : resample::resample2d_band_reference;
        const bench::Timing t = bench::time_calls(
            [&] { f(in.data(), n, n, out.data(), n, n, turn, m, 0.0f, 0, n); }, seconds);
        const double ns = t.best / samples * 1e9;
        std::printf("  %-13s %-14s %7.2f   %5.2fx default\n", name_of(m),
                    fast ? "fastest form" : "reference", ns, ns / base);
      }
    }
  }
  return 0;
}
