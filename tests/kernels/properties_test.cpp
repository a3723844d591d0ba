// The properties every form of rot2d and rot3d has, each one test over the
// rows of kernel_rows.h (every form this tree builds and this processor
// runs, with its oracle and x87 setting): it matches its oracle bit for bit
// on random cases; it never reads or writes outside the arrays; it returns
// without writing where it must; and it takes positions exactly on, and a
// rounding error beyond, the last index of each axis (or 0) as the oracle
// does, copying the samples there or giving 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "awkward_cases.h"
#include "kernel_rows.h"
#include "support.h"

namespace kernel_rows {
namespace {

using support::bits;
using support::same_samples;

struct Size {
  std::ptrdiff_t nx, ny, nz;  // nz 1 for an image
  std::size_t samples() const { return static_cast<std::size_t>(nx * ny * nz); }
  std::ptrdiff_t index(std::ptrdiff_t x, std::ptrdiff_t y, std::ptrdiff_t z) const {
    return x + nx * y + nx * ny * z;
  }
};

struct Turn {
  float phi, psi, theta, cx, cy, cz;  // an image: phi, cx and cy
};

std::string describe(bool volume, const Size &v, const Turn &t) {
  std::ostringstream text;
  text.precision(9);
  if (volume) {
    text << "rot3d " << v.nx << "x" << v.ny << "x" << v.nz << " angles (" << t.phi << ", "
         << t.psi << ", " << t.theta << ") centre (" << t.cx << ", " << t.cy << ", " << t.cz
         << ")";
  } else {
    text << "rot2d " << v.nx << "x" << v.ny << " phi " << t.phi << " centre (" << t.cx << ", "
         << t.cy << ")";
  }
  return text.str();
}

// One call of a row's form or its oracle, into out.
void call(Rot2dFn rot2d, Rot3dFn rot3d, bool volume, const float *in, float *out, const Size &v,
          const Turn &t, char interp = 'l') {
  if (volume) {
    rot3d(in, out, v.nx, v.ny, v.nz, t.phi, t.psi, t.theta, interp, t.cx, t.cy, t.cz);
  } else {
    rot2d(in, out, v.nx, v.ny, t.phi, interp, t.cx, t.cy);
  }
}

// The row's form and its oracle, each on an output of exactly the samples
// of the array that starts out as support::untouched.
std::vector<float> form_turn(const Row &row, bool volume, const std::vector<float> &in,
                             const Size &v, const Turn &t) {
  std::vector<float> out(in.size(), support::untouched);
  call(row.rot2d, row.rot3d, volume, in.data(), out.data(), v, t);
  return out;
}

std::vector<float> oracle_turn(const Row &row, bool volume, const std::vector<float> &in,
                               const Size &v, const Turn &t) {
  std::vector<float> out(in.size(), support::untouched);
  call(row.oracle_rot2d, row.oracle_rot3d, volume, in.data(), out.data(), v, t);
  return out;
}

// A mix of random cases: sizes up to the given ones (1 more often than the
// others), the angles and centres of support.h, and a share of non-finite
// and signed-zero samples.
struct Mix {
  bool volume;
  int trials;
  std::ptrdiff_t max_nx, max_ny, max_nz;
  double theta_zero_chance;  // 3-D: theta 0, where the turn stays in its planes
  double special_share;
  std::uint64_t seed;
};

Size random_size(support::Random &random, const Mix &m) {
  return {support::random_size(random, m.max_nx), support::random_size(random, m.max_ny),
          m.volume ? support::random_size(random, m.max_nz) : 1};
}

Turn random_turn(support::Random &random, const Mix &m, const Size &v) {
  Turn t{};
  t.phi = support::random_angle(random);
  if (m.volume) {
    t.psi = support::random_angle(random);
    t.theta = random.chance(m.theta_zero_chance) ? 0.0f : support::random_angle(random);
  }
  t.cx = support::random_centre(random, v.nx);
  t.cy = support::random_centre(random, v.ny);
  if (m.volume) t.cz = support::random_centre(random, v.nz);
  return t;
}

// Small and larger images and volumes, theta 0 or not, as the forms' tests
// have always drawn them.
const Mix oracle_mixes[] = {
    {false, 2000, 20, 20, 1, 0.0, 0.03, 0x2d2d2d},
    {false, 400, 40, 24, 1, 0.0, 0.02, 0xf0a2d},
    {true, 1500, 20, 20, 20, 0.3, 0.02, 0x3d3d3d},
    {true, 800, 14, 12, 10, 0.0, 0.03, 0x3232d3},
    {true, 200, 20, 12, 12, 0.0, 0.02, 0xf0a3d},
};

TEST_P(Kernel, MatchesOracleOnRandomCases) {
  const Row &row = GetParam();
  for (const Mix &m : oracle_mixes) {
    support::Random random(m.seed);
    for (int trial = 0; trial < m.trials; ++trial) {
      const Size v = random_size(random, m);
      const Turn t = random_turn(random, m, v);
      const std::vector<float> in = support::random_samples(random, v.samples(), m.special_share);
      ASSERT_TRUE(same_samples(oracle_turn(row, m.volume, in, v, t),
                               form_turn(row, m.volume, in, v, t)))
          << "trial " << trial << ": " << describe(m.volume, v, t);
    }
  }
}

// The row's form on the input and output each placed against an
// inaccessible page, after the last sample and before the first: any access
// outside them faults (a vector gather too, which the address sanitizer does
// not check). The samples written are the oracle's.
::testing::AssertionResult guarded_call_matches(const Row &row, bool volume,
                                                const std::vector<float> &samples,
                                                const Size &v, const Turn &t) {
  const std::vector<float> expected = oracle_turn(row, volume, samples, v, t);
  for (auto side : {support::GuardedSamples::guard_after, support::GuardedSamples::guard_before}) {
    support::GuardedSamples in(samples, side);
    support::GuardedSamples out(std::vector<float>(samples.size(), support::untouched), side);
    call(row.rot2d, row.rot3d, volume, in.data(), out.data(), v, t);
    const ::testing::AssertionResult same = same_samples(expected, out.values());
    if (!same) {
      return ::testing::AssertionFailure()
             << (side == support::GuardedSamples::guard_after ? "guard after: " : "guard before: ")
             << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

const Mix guarded_mixes[] = {
    {false, 300, 40, 12, 1, 0.0, 0.03, 0x9a2d},
    {true, 300, 24, 8, 8, 0.3, 0.02, 0x9a3d},
};

TEST_P(Kernel, NeverTouchesMemoryOutsideTheArrays) {
  const Row &row = GetParam();
  for (const Mix &m : guarded_mixes) {
    support::Random random(m.seed);
    for (int trial = 0; trial < m.trials; ++trial) {
      const Size v = random_size(random, m);
      const Turn t = random_turn(random, m, v);
      const std::vector<float> samples =
          support::random_samples(random, v.samples(), m.special_share);
      ASSERT_TRUE(guarded_call_matches(row, m.volume, samples, v, t))
          << "trial " << trial << ": " << describe(m.volume, v, t);
    }
  }
  // Widths either side of a vector's 8 lanes, with positions on and around
  // the borders, far outside and non-finite.
  std::mt19937 rng(5);
  support::Random random(0x9aaa);
  for (std::ptrdiff_t nx : {1, 7, 8, 13}) {
    const Size v{nx, 5, 1};
    const std::vector<float> samples = support::random_samples(random, v.samples(), 0.1);
    for (const awkward::Case2d &c : awkward::cases_2d(rng, v.nx, v.ny)) {
      const Turn t{c.phi, 0, 0, c.cx, c.cy, 0};
      ASSERT_TRUE(guarded_call_matches(row, false, samples, v, t)) << describe(false, v, t);
    }
  }
  for (std::ptrdiff_t nx : {1, 6, 8, 11}) {
    const Size v{nx, 3, 4};
    const std::vector<float> samples = support::random_samples(random, v.samples(), 0.1);
    for (const awkward::Case3d &c : awkward::cases_3d(rng, v.nx, v.ny, v.nz)) {
      const Turn t{c.phi, c.psi, c.theta, c.cx, c.cy, c.cz};
      ASSERT_TRUE(guarded_call_matches(row, true, samples, v, t)) << describe(true, v, t);
    }
  }
}

// Any method but 'l', and any size below 1 (the most negative ones too,
// whose last index has no 32-bit value: a case the kernel fuzz target
// found), leave the output as it was. An image needs nx and ny, a volume
// all three.
TEST_P(Kernel, EarlyReturnsWriteNothing) {
  const Row &row = GetParam();
  struct Case {
    char interp;
    std::ptrdiff_t nx, ny, nz;
  };
  const Case cases[] = {
      {'L', 3, 3, 1},         {'n', 3, 3, 1},         {'c', 3, 4, 5},
      {'\0', 3, 3, 1},        {'L', 2, 2, 2},         {'\0', 2, 2, 2},
      {'n', 2, 2, 2},         {'l', 3, 0, 1},         {'l', 3, -1, 1},
      {'l', 3, -2, 1},        {'l', 0, 3, 1},         {'l', -2, 3, 1},
      {'l', -3, 4, 5},        {'l', 2, 2, 0},         {'l', 2, 2, -1},
      {'l', 2, 0, 2},         {'l', 0, 2, 2},         {'l', -1, 2, 2},
      {'l', 2, -1, 2},        {'l', 3, 4, 0},         {'l', 3, 4, -1},
      {'l', -65536, 65536, 1}, {'l', INT32_MIN, 3, 1}, {'l', 3, INT32_MIN, 1},
      {'l', 3, 3, INT32_MIN},
  };
  const std::vector<float> in = support::ramp(60);
  const std::vector<float> untouched(60, support::untouched);
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "interp " << int(c.interp) << " sizes " << c.nx << " "
                                      << c.ny << " " << c.nz);
    const Size v{c.nx, c.ny, c.nz};
    const Turn t{30, 20, 45, 1, 1, 1};
    if (c.interp != 'l' || c.nx < 1 || c.ny < 1) {
      std::vector<float> out = untouched;
      call(row.rot2d, row.rot3d, false, in.data(), out.data(), v, t, c.interp);
      EXPECT_TRUE(same_samples(untouched, out)) << "rot2d";
    }
    std::vector<float> out = untouched;
    call(row.rot2d, row.rot3d, true, in.data(), out.data(), v, t, c.interp);
    EXPECT_TRUE(same_samples(untouched, out)) << "rot3d";
  }
}

// Source positions exactly on, and a rounding error beyond, the last index
// (or 0) of each axis, on arrays of exactly the samples they hold, so that
// the sanitizer build catches any read past the end. Beside the oracle's
// samples, the ones that must be 0 (beyond) or copies (on).
TEST_P(Kernel, PositionsOnAndJustBeyondTheLastIndex) {
  const Row &row = GetParam();
  // 2-D: the sine of +-360 degrees is about +-1.7e-7 and its cosine 1 (in
  // every form's radian value and routine).
  struct Case2d {
    std::ptrdiff_t nx, ny;
    float phi, cx, cy;
    std::vector<int> zero, copy;  // sample indices
  };
  const Case2d cases2d[] = {
      // one column: sx a rounding error above the last column, or below 0
      {1, 4, 360, 0, 0, {1, 2, 3}, {0}},
      {1, 4, -360, 0, 0, {1, 2, 3}, {0}},
      // one row: sy a rounding error below 0, or above the last row
      {4, 1, 360, 0, 0, {1, 2, 3}, {0}},
      {4, 1, -360, 0, 0, {1, 2, 3}, {0}},
      // (3, 1) and (3, 2) just past the last column; row 0 just below 0
      {4, 3, 360, 0, 0, {1, 2, 3, 3 + 4 * 1, 3 + 4 * 2}, {0}},
      // (1..3, 2) just past the last row; column 0 just below 0
      {4, 3, -360, 0, 0, {4 * 1, 4 * 2, 1 + 4 * 2, 2 + 4 * 2, 3 + 4 * 2}, {0}},
      // (3, 2) exactly on the last column, interpolated along y only
      {4, 3, 360, 0, 2, {}, {}},
      // exactly on the last column and row everywhere
      {4, 3, 0, 0, 0, {}, {0, 3, 4 * 2, 3 + 4 * 2}},
      {1, 1, 0, 0, 0, {}, {0}},
  };
  for (const Case2d &c : cases2d) {
    const Size v{c.nx, c.ny, 1};
    const Turn t{c.phi, 0, 0, c.cx, c.cy, 0};
    SCOPED_TRACE(describe(false, v, t));
    const std::vector<float> in = support::ramp(v.samples());
    const std::vector<float> out = form_turn(row, false, in, v, t);
    EXPECT_TRUE(same_samples(oracle_turn(row, false, in, v, t), out));
    for (int i : c.zero) EXPECT_EQ(bits(out[i]), 0u) << "sample " << i;
    for (int i : c.copy) EXPECT_EQ(bits(out[i]), bits(in[i])) << "sample " << i;
  }
  // 3-D: no rotation, centres exactly on or 2^-20 beyond the last index (or
  // 0), with sizes of 1: the plane that lands beyond is 0, the others are
  // copies.
  constexpr float eps = 0x1p-20f;
  struct Case3d {
    Size v;
    float cx, cy, cz;
    int zero_axis;  // -1: none; otherwise the plane zero_index on this axis is 0
    std::ptrdiff_t zero_index;
  };
  const Case3d cases3d[] = {
      {{4, 3, 2}, 3 + eps, 0, 0, 0, 3}, {{4, 3, 2}, -eps, 0, 0, 0, 0},
      {{4, 3, 2}, 0, 2 + eps, 0, 1, 2}, {{4, 3, 2}, 0, -eps, 0, 1, 0},
      {{4, 3, 2}, 0, 0, 1 + eps, 2, 1}, {{4, 3, 2}, 0, 0, -eps, 2, 0},
      {{1, 3, 2}, eps, 1, 1, 0, 0},     {{3, 1, 2}, 1, eps, 0, 1, 0},
      {{3, 2, 1}, 2, 1, eps, 2, 0},     {{1, 1, 1}, 0, 0, 0, -1, 0},
      {{1, 3, 2}, 0, 2, 1, -1, 0},      {{3, 1, 2}, 2, 0, 1, -1, 0},
      {{3, 2, 1}, 2, 1, 0, -1, 0},      {{2, 2, 2}, 1, 1, 1, -1, 0},
  };
  for (const Case3d &k : cases3d) {
    const Turn t{0, 0, 0, k.cx, k.cy, k.cz};
    SCOPED_TRACE(describe(true, k.v, t));
    const std::vector<float> in = support::ramp(k.v.samples());
    const std::vector<float> out = form_turn(row, true, in, k.v, t);
    EXPECT_TRUE(same_samples(oracle_turn(row, true, in, k.v, t), out));
    for (std::ptrdiff_t z = 0; z < k.v.nz; ++z)
      for (std::ptrdiff_t y = 0; y < k.v.ny; ++y)
        for (std::ptrdiff_t x = 0; x < k.v.nx; ++x) {
          const std::ptrdiff_t coordinate[] = {x, y, z};
          const std::ptrdiff_t i = k.v.index(x, y, z);
          if (k.zero_axis < 0) {
            EXPECT_EQ(bits(out[i]), bits(in[i])) << "sample " << i;
          } else if (coordinate[k.zero_axis] == k.zero_index) {
            EXPECT_EQ(bits(out[i]), 0u) << "sample " << i;
          }
        }
  }
}

}  // namespace
}  // namespace kernel_rows
