// The resampling kernels (nearest, linear, cubic, fill, any output size and
// output-side centre) against a model written here from their definitions,
// bit for bit, and against what the definitions promise: the raw call's
// samples, exact quarter turns, reproduced quadratics, whole shifts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernels/turn_common.h"
#include "platforms/platform_forms.h"
#include "kernels/resample/resample.h"
#include "support.h"

namespace {

using resample::Method;
using resample::Turn2d;
using resample::Turn3d;
using support::nan;
using support::Random;

// --- The model ------------------------------------------------------------

struct Positions {
  // One entry per output sample, x running fastest, then y, then z. The three vectors keep equal
  // lengths, so the 2-D model also fills z (with 0), because model() reads p.z[k] for images too.
  std::vector<float> x, y, z;
};

// 2-D: running sums from -o, one addition of 1 per step.
Positions model_positions2d(const Turn2d &t, std::ptrdiff_t mx, std::ptrdiff_t my) {
  Positions p;
  // The sums start at -o and grow by 1, so a rounding made at one step is carried into the
  // following ones. Computing y - oy afresh could differ in the last bit from a certain row on,
  // and the comparison is bit for bit.
  float dy = -t.oy;
  for (std::ptrdiff_t y = 0; y < my; ++y) {
    float dx = -t.ox;
    for (std::ptrdiff_t x = 0; x < mx; ++x) {
      const float ax = t.a11 * dx;
      const float bx = t.a12 * dy;
      // The centre takes the x term first and the y term second. Float addition is not
      // associative, so grouping the two products together could round to another position and,
      // near a tie or an edge, to another sample.
      const float first_x = t.cx + ax;
      p.x.push_back(first_x + bx);
      const float ay = t.a21 * dx;
      const float by = t.a22 * dy;
      const float first_y = t.cy + ay;
      p.y.push_back(first_y + by);
      p.z.push_back(0.0f);
      dx += 1.0f;
    }
    dy += 1.0f;
  }
  return p;
}

// 3-D: each relative coordinate one subtraction, never truncated.
Positions model_positions3d(const Turn3d &t, std::ptrdiff_t mx, std::ptrdiff_t my,
                            std::ptrdiff_t mz) {
  Positions p;
  const Rot3dCoefficients &m = t.m;
  for (std::ptrdiff_t z = 0; z < mz; ++z) {
    for (std::ptrdiff_t y = 0; y < my; ++y) {
      for (std::ptrdiff_t x = 0; x < mx; ++x) {
        // Every sample is computed from its own index, with nothing carried over from its
        // neighbours, unlike the running sums in 2-D.
        const float dx = static_cast<float>(x) - t.ox;
        const float dy = static_cast<float>(y) - t.oy;
        const float dz = static_cast<float>(z) - t.oz;
        // The x term is formed first, then the centre is added, then the y and z terms. The order
        // is part of the definition, since another one may round differently.
        float s = m.m11 * dx;
        s = s + t.cx;
        s = s + m.m12 * dy;
        p.x.push_back(s + m.m13 * dz);
        s = m.m21 * dx;
        s = s + t.cy;
        s = s + m.m22 * dy;
        p.y.push_back(s + m.m23 * dz);
        s = m.m31 * dx;
        s = s + t.cz;
        s = s + m.m32 * dy;
        p.z.push_back(s + m.m33 * dz);
      }
    }
  }
  return p;
}

// The nearest index by the definition, in double (p + 0.5 is exact there for
// every float that can be inside): -1 outside.
std::ptrdiff_t model_nearest(float p, std::ptrdiff_t n) {
  // NaN counts as outside here, so nearest writes the fill value for it, while linear and cubic
  // write NaN.
  if (std::isnan(p)) return -1;
  const double i = std::floor(static_cast<double>(p) + 0.5);
  // The range is tested on the double before the conversion, so a huge or infinite position never
  // reaches the integer cast. With n = 4, p = -0.5 gives floor(0.0) = 0 and is inside, while p =
  // 3.5 gives 4 and returns -1.
  return (i >= 0.0 && i <= static_cast<double>(n - 1)) ? static_cast<std::ptrdiff_t>(i) : -1;
}

// The range is closed: with n = 4, 3.0 is inside and anything above it is not. NaN passes on
// purpose, so that model() can let another coordinate that is really outside decide for the fill
// value first.
bool model_inside(float p, std::ptrdiff_t n) {
  return std::isnan(p) || (p >= 0.0f && p <= static_cast<float>(n - 1));
}

// Samples with x fastest: (x, y, z) lies at x + nx * y + nx * ny * z. An image is a volume with nz
// = 1, read at z = 0.
struct Volume {
  std::vector<float> v;
  std::ptrdiff_t nx, ny, nz;
  // There is no bounds check, so callers must have settled that the index is inside, as model()
  // does through model_nearest and model_inside.
  float at(std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z) const {
    return v[static_cast<std::size_t>(x + nx * y + nx * ny * z)];
  }
  // Repeats the border sample outward: with nx = 4, x = -1 reads sample 0 and x = 5 reads sample
  // 3. Every size must be at least 1, as std::clamp needs its lower bound not to exceed the upper.
  float held(std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z) const {
    return at(std::clamp<std::ptrdiff_t>(x, 0, nx - 1), std::clamp<std::ptrdiff_t>(y, 0, ny - 1),
              std::clamp<std::ptrdiff_t>(z, 0, nz - 1));
  }
};

// Linear as the raw call defines it: in 2-D the difference form on every
// step, a missing neighbour left out; in 3-D the base line in difference
// form, the others weighted, a missing neighbour 0.
float model_linear(const Volume &in, bool volume, float sx, float sy, float sz) {
  // Truncation equals floor here because model() lets only positions from 0 to n - 1 through. At
  // exactly n - 1 the index is the last sample and the fraction is 0.
  std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(std::trunc(sx));
  std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(std::trunc(sy));
  std::ptrdiff_t iz = static_cast<std::ptrdiff_t>(std::trunc(sz));
  const float fx = sx - static_cast<float>(ix);
  const float fy = sy - static_cast<float>(iy);
  const float fz = sz - static_cast<float>(iz);
  if (!volume) {
    const float c00 = in.at(ix, iy, 0);
    // In the last column fx is 0, yet the neighbour still has to be left out: reading it would
    // leave the row, and 0 times an infinite or NaN value is NaN, not 0.
    const float r0 = ix < in.nx - 1 ? c00 + fx * (in.at(ix + 1, iy, 0) - c00) : c00;
    float r1 = 0.0f;
    if (iy < in.ny - 1) {
      const float c01 = in.at(ix, iy + 1, 0);
      r1 = ix < in.nx - 1 ? c01 + fx * (in.at(ix + 1, iy + 1, 0) - c01) : c01;
    }
    // When there is no next row, fy is 0 and r1 is 0, so a finite r0 comes back unchanged. An
    // infinite r0 becomes NaN through 0 * (0 - r0), so the formula must not be shortened to r0.
    return r0 + fy * (r1 - r0);
  }
  // Offsets are 0 or 1 along each axis. The guard on each axis applies only when that axis is
  // stepped, so the base sample (0, 0, 0) is always read.
  auto c = [&](int a, int b, int d) {
    const bool there = (a == 0 || ix != in.nx - 1) && (b == 0 || iy != in.ny - 1) &&
                       (d == 0 || iz != in.nz - 1);
    return there ? in.at(ix + a, iy + b, iz + d) : 0.0f;
  };
  const float gx = 1.0f - fx, gy = 1.0f - fy, gz = 1.0f - fz;
  // Only this line uses the difference form. With samples 10 and 20 and fx = 0.25 both forms give
  // 12.5, but for general floats they round differently, so the four lines must not be made
  // uniform.
  const float l00 = (c(1, 0, 0) - c(0, 0, 0)) * fx + c(0, 0, 0);
  const float l10 = c(0, 1, 0) * gx + c(1, 1, 0) * fx;
  const float l01 = c(0, 0, 1) * gx + c(1, 0, 1) * fx;
  const float l11 = c(0, 1, 1) * gx + c(1, 1, 1) * fx;
  const float p0 = l00 * gy + l10 * fy;
  const float p1 = l01 * gy + l11 * fy;
  return p0 * gz + p1 * fz;
}

// Keys' kernel, a = -0.5, written out in the one documented order.
void model_keys(float t, float w[4]) {
  const float h = 0.5f, one_h = 1.5f;
  // The weights belong to the samples at offsets -1, 0, 1 and 2 from the truncated position. At t
  // = 0 they are 0, 1, 0, 0; at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
  w[0] = ((-h * t + 1.0f) * t - h) * t;
  w[1] = ((one_h * t - 2.5f) * t) * t + 1.0f;
  w[2] = ((-one_h * t + 2.0f) * t + h) * t;
  w[3] = ((h * t - h) * t) * t;
}

float model_cubic(const Volume &in, bool volume, float sx, float sy, float sz) {
  const std::ptrdiff_t ix = static_cast<std::ptrdiff_t>(std::trunc(sx));
  const std::ptrdiff_t iy = static_cast<std::ptrdiff_t>(std::trunc(sy));
  const std::ptrdiff_t iz = static_cast<std::ptrdiff_t>(std::trunc(sz));
  float wx[4], wy[4], wz[4];
  model_keys(sx - static_cast<float>(ix), wx);
  model_keys(sy - static_cast<float>(iy), wy);
  // For an image sz is 0 and these weights are computed but not applied, since the result is taken
  // from planes[0] alone.
  model_keys(sz - static_cast<float>(iz), wz);
  // Adds strictly from the first weight to the last. A zero weight is still multiplied in, so an
  // infinite or NaN sample makes the sum NaN even at a whole position.
  auto sum = [](const float w[4], const float s[4]) {
    float a = w[0] * s[0];
    a = a + w[1] * s[1];
    a = a + w[2] * s[2];
    return a + w[3] * s[3];
  };
  float planes[4];
  // Reduces along x, then y, then z: 4 samples to a row value, 4 rows to a plane value and, for a
  // volume, 4 planes to the result. Another axis order would round differently.
  for (int c = 0; c < (volume ? 4 : 1); ++c) {
    float rows[4];
    for (int b = 0; b < 4; ++b) {
      float s[4];
      for (int a = 0; a < 4; ++a) {
        // The neighbourhood starts one sample before the truncated index, so at ix = 0 the first
        // read is at x = -1, which held() turns into sample 0. At ix = nx - 1 the last two reads
        // repeat the border sample.
        s[a] = in.held(ix - 1 + a, iy - 1 + b, volume ? iz - 1 + c : 0);
      }
      rows[b] = sum(wx, s);
    }
    planes[c] = sum(wy, rows);
  }
  return volume ? sum(wz, planes) : planes[0];
}

// Turns positions into samples, one output per position in the same order. The kernels never see
// these positions; they derive their own from the same turn.
std::vector<float> model(const Volume &in, bool volume, const Positions &p, Method method,
                         float fill) {
  std::vector<float> out;
  for (std::size_t k = 0; k < p.x.size(); ++k) {
    const float sx = p.x[k], sy = p.y[k], sz = p.z[k];
    if (method == Method::nearest) {
      const std::ptrdiff_t ix = model_nearest(sx, in.nx), iy = model_nearest(sy, in.ny);
      const std::ptrdiff_t iz = volume ? model_nearest(sz, in.nz) : 0;
      // One axis outside is enough for the fill value, and the test comes before at(), which must
      // not be given -1.
      out.push_back(ix < 0 || iy < 0 || iz < 0 ? fill : in.at(ix, iy, iz));
      continue;
    }
    // This test has to come before the NaN test: a position (NaN, 100) in a small image gives the
    // fill value, while (NaN, 1) with y inside gives NaN.
    if (!model_inside(sx, in.nx) || !model_inside(sy, in.ny) ||
        (volume && !model_inside(sz, in.nz))) {
      out.push_back(fill);
    } else if (std::isnan(sx) || std::isnan(sy) || std::isnan(sz)) {
      out.push_back(nan);
    } else {
      out.push_back(method == Method::linear ? model_linear(in, volume, sx, sy, sz)
                                             : model_cubic(in, volume, sx, sy, sz));
    }
  }
  return out;
}

// --- The kernels, whole or in bands ----------------------------------------

enum class Form { reference, entry };

// Runs the kernel over all output rows, in bands of the given number of rows, or in one call when
// band is 0. The result must not depend on the split, since callers compare it with an unsplit
// model.
std::vector<float> run2d(Form form, const Volume &in, std::ptrdiff_t mx, std::ptrdiff_t my,
                         const Turn2d &t, Method method, float fill, std::ptrdiff_t band = 0) {
  // The starting value stands out if the kernel leaves a sample unwritten.
  std::vector<float> out(static_cast<std::size_t>(mx * my), 12345.0f);
  const std::ptrdiff_t step = band > 0 ? band : std::max<std::ptrdiff_t>(my, 1);
  for (std::ptrdiff_t r = 0; r < my; r += step) {
    auto f = form == Form::reference ? resample::resample2d_band_reference
                                     : resample::resample2d_band;
    // The last band may end beyond the output: with my = 11 and band = 4 the calls cover 0 to 4, 4
    // to 8 and 8 to 12. The kernel is thus also tested on stopping at my by itself.
    f(in.v.data(), in.nx, in.ny, out.data(), mx, my, t, method, fill, r, r + step);
  }
  return out;
}

std::vector<float> run3d(Form form, const Volume &in, std::ptrdiff_t mx, std::ptrdiff_t my,
                         std::ptrdiff_t mz, const Turn3d &t, Method method, float fill,
                         std::ptrdiff_t band = 0) {
  std::vector<float> out(static_cast<std::size_t>(mx * my * mz), 12345.0f);
  // Rows are counted through all slices, so a band may begin in one slice and end in the next:
  // with my = 3 and band = 4 the first band takes a whole slice and one row of the second.
  const std::ptrdiff_t rows = my * mz;
  const std::ptrdiff_t step = band > 0 ? band : std::max<std::ptrdiff_t>(rows, 1);
  for (std::ptrdiff_t r = 0; r < rows; r += step) {
    auto f = form == Form::reference ? resample::resample3d_band_reference
                                     : resample::resample3d_band;
    f(in.v.data(), in.nx, in.ny, in.nz, out.data(), mx, my, mz, t, method, fill, r, r + step);
  }
  return out;
}

// Model and kernel are given the same finished coefficients, so an inexact sine or cosine cannot
// cause a difference between them.
Turn2d turn2d_of(float phi, float cx, float cy, float ox, float oy) {
  float s, c;
  linux64::trig_sincos(phi, &s, &c);
  return resample::turn2d_of_angle(s, c, cx, cy, ox, oy);
}

Turn3d turn3d_of(float phi, float psi, float theta, float cx, float cy, float cz, float ox,
                 float oy, float oz) {
  const Rot3dSines s = rot3d_sines(phi, psi, theta, linux64::angle_sincos);
  return Turn3d{rot3d_coefficients(s), cx, cy, cz, ox, oy, oz};
}

Volume random_volume(Random &random, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     double specials) {
  return Volume{support::random_samples(random, static_cast<std::size_t>(nx * ny * nz), specials),
                nx, ny, nz};
}

// Random picks and the loops over methods both draw from this list, so a method missing here is
// left out of those tests.
const Method methods[] = {Method::nearest, Method::linear, Method::cubic};
const char *name_of(Method m) {
  return m == Method::nearest ? "nearest" : m == Method::linear ? "linear" : "cubic";
}

// The parameter selects which form of the kernels a test calls; each test passes GetParam() on or
// branches on it.
class Resample : public ::testing::TestWithParam<Form> {};

// Random sizes (output apart from input), angles or arbitrary coefficients,
// centres, output-side centres, fill values and bands.
TEST_P(Resample, MatchesTheModelOnRandomCases) {
  // The fixed seed makes a failing case number repeatable. Adding, removing or reordering draws
  // inside the loop changes the cases that follow.
  Random random(20270103);
  // NaN, infinity and negative zero are here because the fill value has to be copied as it is, not
  // brought in through arithmetic that could alter it.
  const float fills[] = {0.0f, 7.5f, nan, -support::inf, -0.0f};
  for (int i = 0; i < 3000; ++i) {
    const bool volume = random.chance(0.5);
    const std::ptrdiff_t nx = support::random_size(random, 9);
    const std::ptrdiff_t ny = support::random_size(random, 9);
    const std::ptrdiff_t nz = volume ? support::random_size(random, 6) : 1;
    const std::ptrdiff_t mx = support::random_size(random, 11);
    const std::ptrdiff_t my = support::random_size(random, 11);
    const std::ptrdiff_t mz = volume ? support::random_size(random, 7) : 1;
    const Volume in = random_volume(random, nx, ny, nz, 0.05);
    const Method method = random.pick(methods);
    const float fill = random.pick(fills);
    const float cx = support::random_centre(random, nx);
    const float cy = support::random_centre(random, ny);
    const float cz = support::random_centre(random, nz);
    // Gives the centre itself, the centre moved by a whole number, or that with a fraction added.
    // The first two keep many positions on exact samples and edges, which arbitrary offsets would
    // hardly ever hit.
    auto near_or_far = [&](float c) {
      return random.chance(0.3) ? c
                                : c + static_cast<float>(random.integer(-3, 3)) +
                                      (random.chance(0.5) ? 0.0f : static_cast<float>(
                                                                       random.uniform(-1, 1)));
    };
    const float ox = near_or_far(cx), oy = near_or_far(cy), oz = near_or_far(cz);
    const std::ptrdiff_t band = random.integer(0, 4);
    std::vector<float> got, expected;
    if (volume) {
      Turn3d t = turn3d_of(support::random_angle(random), support::random_angle(random),
                           support::random_angle(random), cx, cy, cz, ox, oy, oz);
      if (random.chance(0.2)) {
        float *m = &t.m.m11;
        // Arbitrary coefficients make the matrix something other than a rotation, so a kernel that
        // relied on orthogonal rows or on entries within -1 to 1 would disagree with the model.
        for (int j = 0; j < 9; ++j) m[j] = static_cast<float>(random.uniform(-1.5, 1.5));
      }
      got = run3d(GetParam(), in, mx, my, mz, t, method, fill, band);
      expected = model(in, true, model_positions3d(t, mx, my, mz), method, fill);
    } else {
      Turn2d t = turn2d_of(support::random_angle(random), cx, cy, ox, oy);
      if (random.chance(0.2)) {
        // Both replaced coefficients multiply dx, so the step along an output row becomes
        // arbitrary while the step from row to row stays that of the angle.
        t.a11 = static_cast<float>(random.uniform(-1.5, 1.5));
        t.a21 = static_cast<float>(random.uniform(-1.5, 1.5));
      }
      got = run2d(GetParam(), in, mx, my, t, method, fill, band);
      expected = model(in, false, model_positions2d(t, mx, my), method, fill);
    }
    ASSERT_TRUE(support::same_samples(expected, got))
        << "case " << i << ", " << name_of(method) << (volume ? ", volume" : ", image");
  }
}

// Linear about the raw call's centre, the output the input's size and fill
// 0: the raw call's samples bit for bit (in 3-D about a whole-numbered
// centre, where the raw call's truncated relative coordinates are exact).
TEST_P(Resample, LinearIsTheRawCall) {
  Random random(7);
  for (int i = 0; i < 400; ++i) {
    const bool volume = random.chance(0.5);
    const std::ptrdiff_t nx = support::random_size(random, 12);
    const std::ptrdiff_t ny = support::random_size(random, 12);
    const std::ptrdiff_t nz = volume ? support::random_size(random, 8) : 1;
    const Volume in = random_volume(random, nx, ny, nz, 0.03);
    // The filler differs from the one in run2d and run3d, so a sample that neither call writes
    // shows up as a difference instead of matching by accident.
    std::vector<float> raw(in.v.size(), 99.0f);
    std::vector<float> got;
    const float phi = support::random_angle(random);
    if (volume) {
      const float psi = support::random_angle(random), theta = support::random_angle(random);
      // The range reaches past both ends of the axis, so centres outside the array are covered
      // too.
      const float cx = static_cast<float>(random.integer(-2, nx + 1));
      const float cy = static_cast<float>(random.integer(-2, ny + 1));
      const float cz = static_cast<float>(random.integer(-2, nz + 1));
      linux64::rot3d_reference(in.v.data(), raw.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy,
                               cz);
      // The centre is passed twice, as input and as output centre, because the raw call knows only
      // one and turns about it in both.
      got = run3d(GetParam(), in, nx, ny, nz, turn3d_of(phi, psi, theta, cx, cy, cz, cx, cy, cz),
                  Method::linear, 0.0f, random.integer(0, 3));
    } else {
      const float cx = support::random_centre(random, nx);
      const float cy = support::random_centre(random, ny);
      linux64::rot2d_reference(in.v.data(), raw.data(), nx, ny, phi, 'l', cx, cy);
      got = run2d(GetParam(), in, nx, ny, turn2d_of(phi, cx, cy, cx, cy), Method::linear, 0.0f,
                  random.integer(0, 3));
    }
    ASSERT_TRUE(support::same_samples(raw, got)) << "case " << i;
  }
}

// A quarter turn of an odd-sized image or volume about its middle, by the
// platform's own sines and cosines (not exact for 90 degrees in 2-D): with
// nearest, every sample is moved exactly, the border included.
TEST_P(Resample, NearestQuarterTurnsAreExact) {
  Random random(3);
  const std::ptrdiff_t n = 7;
  // The middle of 7 samples is index 3, a whole number, so a quarter turn maps the grid onto
  // itself and no sample falls outside. The NaN fill used below would reveal one that did.
  const float c = 3.0f;
  const Volume in = random_volume(random, n, n, n, 0.0);
  const Volume image{std::vector<float>(in.v.begin(), in.v.begin() + n * n), n, n, 1};
  for (float phi : {90.0f, -90.0f, 180.0f, 270.0f}) {
    const std::vector<float> got =
        run2d(GetParam(), image, n, n, turn2d_of(phi, c, c, c, c), Method::nearest, nan);
    // Output (x, y) takes the input at c + R(-phi) (x - c, y - c).
    const int q = (static_cast<int>(phi) / 90 + 4) % 4;
    // q counts quarter turns from 0 to 3: 90 gives 1, 180 gives 2, and -90 and 270 both give 3.
    // Adding 4 before the remainder keeps -90 from yielding a negative index.
    for (std::ptrdiff_t y = 0; y < n; ++y) {
      for (std::ptrdiff_t x = 0; x < n; ++x) {
        const std::ptrdiff_t dx = x - 3, dy = y - 3;
        // Entry q is the source offset for that many quarter turns. For 90 degrees, output (6, 3)
        // has dx = 3 and dy = 0 and so takes the input at (3, 0). A cosine slightly off 0 moves
        // the source far less than half a sample, so rounding still finds it.
        const std::ptrdiff_t sx[] = {dx, dy, -dx, -dy};
        const std::ptrdiff_t sy[] = {dy, -dx, -dy, dx};
        ASSERT_EQ(support::bits(got[x + n * y]), support::bits(image.at(3 + sx[q], 3 + sy[q], 0)))
            << "phi " << phi << " at " << x << ", " << y;
      }
    }
  }
  // Volumes: 90 degrees about z (phi), about x (theta), and both.
  struct Case {
    float phi, psi, theta;
  };
  for (const Case &k : {Case{90, 0, 0}, Case{0, 0, 90}, Case{90, 0, 90}, Case{0, -90, 0}}) {
    const std::vector<float> got = run3d(GetParam(), in, n, n, n,
                                         turn3d_of(k.phi, k.psi, k.theta, c, c, c, c, c, c),
                                         Method::nearest, nan);
    // Built again only to read its coefficients, with the same arguments as the turn given to the
    // kernel.
    const Turn3d t = turn3d_of(k.phi, k.psi, k.theta, c, c, c, c, c, c);
    const float *m = &t.m.m11;
    for (std::ptrdiff_t z = 0; z < n; ++z) {
      for (std::ptrdiff_t y = 0; y < n; ++y) {
        for (std::ptrdiff_t x = 0; x < n; ++x) {
          const double d[3] = {double(x - 3), double(y - 3), double(z - 3)};
          std::ptrdiff_t s[3];
          for (int r = 0; r < 3; ++r) {
            double v = 3;
            // The coefficients of these turns lie close to -1, 0 or 1, and rounding makes them
            // exact, so v is a whole number. The expected direction thus comes from the
            // coefficients themselves, not from a separate table as in 2-D.
            for (int j = 0; j < 3; ++j) v += std::round(double(m[3 * r + j])) * d[j];
            s[r] = static_cast<std::ptrdiff_t>(v);
          }
          ASSERT_EQ(support::bits(got[x + n * y + n * n * z]),
                    support::bits(in.at(s[0], s[1], s[2])))
              << k.phi << " " << k.psi << " " << k.theta << " at " << x << ", " << y << ", " << z;
        }
      }
    }
  }
}

// Ties go toward +infinity, and a source half a sample beyond an edge is
// still that edge's sample; further out it is the fill value.
TEST_P(Resample, NearestTiesAndEdges) {
  const Volume in{{10, 20, 30, 40}, 4, 1, 1};
  struct Case {
    float o;
    std::vector<float> expected;
  };
  // At angle 0, output x takes the input at x - (o - c) with c = 0.
  const float fill = -1;
  // With o = 0.5 the first source is -0.5, which rounds to sample 0, and the last is 3.5, which
  // rounds to 4 and is filled. With o = 0.75 the first source is -0.75, which rounds to -1 and is
  // filled.
  const Case cases[] = {{0.5f, {10, 20, 30, 40, fill}},   // -0.5 .. 3.5
                        {-0.5f, {20, 30, 40, fill, fill}},  // 0.5 .. 4.5
                        {0.25f, {10, 20, 30, 40, fill}},    // -0.25 .. 3.75
                        {0.75f, {fill, 10, 20, 30, 40}},    // -0.75 .. 3.25
                        {-0.75f, {20, 30, 40, fill, fill}}};  // 0.75 .. 4.75
  for (const Case &k : cases) {
    EXPECT_TRUE(support::same_samples(
        k.expected,
        run2d(GetParam(), in, 5, 1, turn2d_of(0, 0, 0, k.o, 0), Method::nearest, fill)))
        << "o = " << k.o;
  }
}

// Cubic convolution reproduces a quadratic: inside, away from the border
// where the held samples break it, the sample is the quadratic at its source
// position.
TEST_P(Resample, CubicReproducesQuadratics) {
  const std::ptrdiff_t n = 24;
  auto f = [](double x, double y, double z) {
    return 0.5 + 0.03 * x - 0.02 * y + 0.01 * z + 0.004 * x * x - 0.003 * x * y + 0.002 * y * y +
           0.001 * z * z - 0.0015 * y * z;
  };
  Volume in{std::vector<float>(n * n * n), n, n, n};
  for (std::ptrdiff_t z = 0; z < n; ++z)
    for (std::ptrdiff_t y = 0; y < n; ++y)
      for (std::ptrdiff_t x = 0; x < n; ++x)
        in.v[x + n * y + n * n * z] = static_cast<float>(f(double(x), double(y), double(z)));
  const float c = 11.5f;
  for (float phi : {17.0f, 33.3f, -71.0f}) {
    // The output centre is moved by fractions so that the sources do not lie symmetrically about
    // the middle of the grid.
    const Turn3d t = turn3d_of(phi, 25.0f, 40.0f, c, c, c, c + 0.3f, c - 0.2f, c + 0.1f);
    const std::vector<float> got = run3d(GetParam(), in, n, n, n, t, Method::cubic, nan);
    // The quadratic is evaluated at the model's float positions, so rounding in the positions does
    // not count as interpolation error.
    const Positions p = model_positions3d(t, n, n, n);
    int checked = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      // From 1 to n - 2 no held sample has any weight. At 22 with n = 24 the reads go up to index
      // 24, which is held, but the fraction is 0 and so is that weight.
      const bool interior = p.x[k] >= 1 && p.x[k] <= n - 2 && p.y[k] >= 1 && p.y[k] <= n - 2 &&
                            p.z[k] >= 1 && p.z[k] <= n - 2;
      if (!interior) continue;
      ++checked;
      ASSERT_NEAR(got[k], f(p.x[k], p.y[k], p.z[k]), 1e-5) << "phi " << phi << " at " << k;
    }
    // Without this count the loop would pass even if no position were interior.
    EXPECT_GT(checked, 1000);
    // The same in 2-D (slice 0 of the quadratic).
    const Volume image{std::vector<float>(in.v.begin(), in.v.begin() + n * n), n, n, 1};
    const Turn2d t2 = turn2d_of(phi, c, c, c - 0.4f, c + 0.7f);
    const std::vector<float> got2 = run2d(GetParam(), image, n, n, t2, Method::cubic, nan);
    const Positions p2 = model_positions2d(t2, n, n);
    for (std::size_t k = 0; k < got2.size(); ++k) {
      if (p2.x[k] >= 1 && p2.x[k] <= n - 2 && p2.y[k] >= 1 && p2.y[k] <= n - 2) {
        ASSERT_NEAR(got2[k], f(p2.x[k], p2.y[k], 0), 1e-5) << "phi " << phi << " at " << k;
      }
    }
  }
}

// A whole shift moves every sample by exactly that many samples, whatever
// the method and the angle.
TEST_P(Resample, WholeShiftsMoveSamplesExactly) {
  Random random(11);
  const std::ptrdiff_t nx = 9, ny = 8, nz = 7;
  const Volume in = random_volume(random, nx, ny, nz, 0.02);
  const Volume image{std::vector<float>(in.v.begin(), in.v.begin() + nx * ny), nx, ny, 1};
  // These centres, and the shifted ones, are exact in binary, so x - ox is exact: x = 1 with
  // centre 4 and x = 3 with centre 6 both give -3. Equal relative coordinates give equal samples;
  // a centre such as 0.1 could round differently after the shift.
  const float cx = 4, cy = 3.5f, cz = 3;
  const int sx = 2, sy = -3, sz = 1;
  for (Method method : methods) {
    const Turn2d base2 = turn2d_of(23, cx, cy, cx, cy);
    const Turn2d moved2 = turn2d_of(23, cx, cy, cx + sx, cy + sy);
    const std::vector<float> a = run2d(GetParam(), image, nx, ny, base2, method, 0);
    const std::vector<float> b = run2d(GetParam(), image, nx, ny, moved2, method, 0);
    for (std::ptrdiff_t y = 0; y < ny; ++y) {
      for (std::ptrdiff_t x = 0; x < nx; ++x) {
        // Only samples that stay within the output after the shift have a partner to compare.
        if (x + sx >= 0 && x + sx < nx && y + sy >= 0 && y + sy < ny) {
          ASSERT_TRUE(support::same_sample(a[x + nx * y], b[(x + sx) + nx * (y + sy)]))
              << name_of(method) << " at " << x << ", " << y;
        }
      }
    }
    const Turn3d base3 = turn3d_of(23, -40, 61, cx, cy, cz, cx, cy, cz);
    const Turn3d moved3 = turn3d_of(23, -40, 61, cx, cy, cz, cx + sx, cy + sy, cz + sz);
    const std::vector<float> c = run3d(GetParam(), in, nx, ny, nz, base3, method, 0);
    const std::vector<float> d = run3d(GetParam(), in, nx, ny, nz, moved3, method, 0);
    for (std::ptrdiff_t z = 0; z + sz < nz; ++z) {
      for (std::ptrdiff_t y = 0; y < ny; ++y) {
        for (std::ptrdiff_t x = 0; x < nx; ++x) {
          // Only the sides that these shifts can cross are tested: sx and sz are positive and sy
          // is negative. Changing a sign in the shifts means changing these conditions as well.
          if (x + sx < nx && y + sy >= 0) {
            ASSERT_TRUE(support::same_sample(c[x + nx * y + nx * ny * z],
                                             d[(x + sx) + nx * (y + sy) + nx * ny * (z + sz)]))
                << name_of(method) << " at " << x << ", " << y << ", " << z;
          }
        }
      }
    }
  }
}

// At angle 0 about a fractional 3-D centre, every method copies the input:
// the fraction cancels, as it does in 2-D.
TEST_P(Resample, FractionalCentreAtZeroCopies) {
  Random random(5);
  // The samples must be finite here: linear and cubic multiply neighbours by weights of 0, which
  // would turn an infinite neighbour into NaN instead of dropping it.
  const Volume in = random_volume(random, 6, 5, 7, 0.0);
  for (Method method : methods) {
    // Quarters are exact in binary, so subtracting and adding the centre returns the index: 4 -
    // 1.25 + 1.25 is 4. A position slightly past an edge would show as the NaN fill.
    const Turn3d t = turn3d_of(0, 0, 0, 2.5f, 1.25f, 3.75f, 2.5f, 1.25f, 3.75f);
    EXPECT_TRUE(support::same_samples(in.v, run3d(GetParam(), in, 6, 5, 7, t, method, nan)))
        << name_of(method);
  }
}

// Samples of every width are only copied: nearest over 1, 2 and 8 bytes
// picks the samples that nearest over floats picks.
TEST_P(Resample, NearestOfEveryWidthPicksTheSameSamples) {
  Random random(13);
  for (int i = 0; i < 200; ++i) {
    const bool volume = random.chance(0.5);
    const std::ptrdiff_t nx = support::random_size(random, 9), ny = support::random_size(random, 9);
    const std::ptrdiff_t nz = volume ? support::random_size(random, 5) : 1;
    const std::ptrdiff_t mx = support::random_size(random, 9), my = support::random_size(random, 9);
    const std::ptrdiff_t mz = volume ? support::random_size(random, 5) : 1;
    const std::size_t count = static_cast<std::size_t>(nx * ny * nz);
    const std::size_t out_count = static_cast<std::size_t>(mx * my * mz);
    Volume index{support::ramp(count), nx, ny, nz};  // 1, 2, ...: the sample's index + 1
    const float phi = support::random_angle(random);
    const float cx = support::random_centre(random, nx), cy = support::random_centre(random, ny);
    const float cz = support::random_centre(random, nz);
    // The output centre takes the input centre's coordinates in exchanged order, so it usually
    // differs from the input centre.
    const Turn2d t2 = turn2d_of(phi, cx, cy, cy, cx);
    const Turn3d t3 = turn3d_of(phi, 30, -phi, cx, cy, cz, cz, cx, cy);
    const std::vector<float> picked =
        volume ? run3d(GetParam(), index, mx, my, mz, t3, Method::nearest, 0)
               : run2d(GetParam(), index, mx, my, t2, Method::nearest, 0);
    // The argument only supplies the type; its value is not used.
    auto check = [&](auto zero) {
      using T = decltype(zero);
      std::vector<T> in(count), out(out_count, T(7));
      // The number wraps in narrow types: sample 255 is stored as 0 in one byte, the same as the
      // fill value. The wider types still tell the two apart.
      for (std::size_t k = 0; k < count; ++k) in[k] = static_cast<T>(k + 1);
      const T fill = 0;
      if (volume) {
        (GetParam() == Form::reference ? resample::nearest3d_band_reference
                                       : resample::nearest3d_band)(
            in.data(), sizeof(T), nx, ny, nz, out.data(), mx, my, mz, t3, &fill, 0, my * mz);
      } else {
        (GetParam() == Form::reference ? resample::nearest2d_band_reference
                                       : resample::nearest2d_band)(
            in.data(), sizeof(T), nx, ny, out.data(), mx, my, t2, &fill, 0, my);
      }
      // The float goes through a 64-bit integer first because converting a float beyond a narrow
      // type's range directly is undefined, while narrowing an unsigned integer wraps just as the
      // stored input did.
      for (std::size_t k = 0; k < out_count; ++k) {
        // (Index + 1 kept to the width, as it was stored.)
        ASSERT_EQ(out[k], static_cast<T>(static_cast<std::uint64_t>(picked[k])))
            << "width " << sizeof(T) << ", case " << i << " at " << k;
      }
    };
    check(std::uint8_t{});
    check(std::uint16_t{});
    check(std::uint64_t{});
  }
}

// Positions on every edge, just inside and just beyond, with input and
// output right against pages that cannot be touched: no method reads or
// writes outside.
TEST_P(Resample, NeverTouchesMemoryOutsideTheArrays) {
  Random random(17);
  for (int i = 0; i < 300; ++i) {
    const bool volume = random.chance(0.5);
    const std::ptrdiff_t nx = support::random_size(random, 6), ny = support::random_size(random, 6);
    const std::ptrdiff_t nz = volume ? support::random_size(random, 4) : 1;
    const std::ptrdiff_t mx = support::random_size(random, 8), my = support::random_size(random, 8);
    const std::ptrdiff_t mz = volume ? support::random_size(random, 5) : 1;
    // The model reads this ordinary copy; the kernel reads the guarded one made from it.
    const Volume model_in = random_volume(random, nx, ny, nz, 0.0);
    const auto side = random.chance(0.5) ? support::GuardedSamples::guard_after
                                         : support::GuardedSamples::guard_before;
    support::GuardedSamples in(model_in.v, side);
    support::GuardedSamples out(std::vector<float>(static_cast<std::size_t>(mx * my * mz)), side);
    const Method method = random.pick(methods);
    // Half of the cases use angle 0, where the sources are x - ox exactly and so fall on whole or
    // half positions, including the edges themselves and half a sample beyond them.
    const float phi = random.chance(0.5) ? 0.0f : support::random_angle(random);
    const float ox = static_cast<float>(random.integer(-1, nx)) + (random.chance(0.5) ? 0.5f : 0);
    const float oy = static_cast<float>(random.integer(-1, ny)) + (random.chance(0.5) ? 0.5f : 0);
    const float oz = static_cast<float>(random.integer(-1, nz)) + (random.chance(0.5) ? 0.5f : 0);
    if (volume) {
      // The kernel is called directly because run3d would write to a vector of its own, which has
      // no guarded page beside it.
      const Turn3d t = turn3d_of(phi, 0, phi, 0, 0, 0, ox, oy, oz);
      (GetParam() == Form::reference ? resample::resample3d_band_reference
                                     : resample::resample3d_band)(
          in.data(), nx, ny, nz, out.data(), mx, my, mz, t, method, 0, 0, my * mz);
      // The values are compared as well, so a kernel that stayed within bounds by skipping samples
      // would still fail.
      EXPECT_TRUE(support::same_samples(
          model(model_in, true, model_positions3d(t, mx, my, mz), method, 0), out.values()));
    } else {
      const Turn2d t = turn2d_of(phi, 0, 0, ox, oy);
      (GetParam() == Form::reference ? resample::resample2d_band_reference
                                     : resample::resample2d_band)(
          in.data(), nx, ny, out.data(), mx, my, t, method, 0, 0, my);
      EXPECT_TRUE(support::same_samples(
          model(model_in, false, model_positions2d(t, mx, my), method, 0), out.values()));
    }
  }
}

// Each test runs once per form, with the form's name in place of a number in the test's name.
INSTANTIATE_TEST_SUITE_P(Forms, Resample, ::testing::Values(Form::reference, Form::entry),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return info.param == Form::reference ? "reference" : "entry";
                         });

}  // namespace
