// samples SET OUT [CONTROL]: writes to OUT, one line per case, every output
// sample of the cases of SET in the arithmetic of one 32-bit module: its
// sizes, angles and centre, then each sample as its bits (every NaN as
// "nan", so that NaN equals NaN). SET is
//   fixed    1000 random cases in the comfortable middle;
//   extreme  a table of extreme classes: centres near and past 2^24 and 2^31
//            under quarter turns, angles past 2^63 radians and next to the
//            table angles, non-finite, huge and subnormal samples, sizes 0 to
//            2 on every axis.
// CONTROL (0x027f or 0x037f) is the x87 control word the calls run at; without
// it they run at the one the program starts with.
//
// Built four times, for the two 32-bit modules and their 64-bit emulations.
// With ZELROT_MODULE_PATH each case is a call of the built module through the
// stand-in host: zelrot.mexglx (i386), or zelrot.dll (MinGW, under Wine).
// Without it (x86-64) each case is a call of that module's form, the emulation
// the 64-bit tests check: linux32::, or windows32:: with ZELROT_WINDOWS32. The
// emulation takes the module's shape rule: a trailing size of 1 beyond the
// second makes an image. The cases are made with integer and exact float
// operations only (every rounding a store), so every build makes the same ones;
// the fixed set and the generator are those of tests/samples/sample_cases.h.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../samples/sample_cases.h"
#include "x87_control.h"
#ifndef ZELROT_MODULE_PATH
#include "platforms/platform_forms.h"
#endif

namespace {

using namespace sample_cases;
// nan and inf here are the floats of sample_cases.h, not the C library's.
using sample_cases::inf;
using sample_cases::nan;

// Rounded to single by a store, also in x87 code.
float single(double v) {
  volatile float stored = static_cast<float>(v);
  return stored;
}

// The generator with the extreme classes.
class ExtremeCases : public Cases {
 public:
  using Cases::Cases;

  // A centre coordinate near or past 2^24 or 2^31 (where the whole relative
  // coordinate no longer fits a float, or no longer fits 32 bits), of either
  // sign: whole, fractional where floats still have fractions, or one or two
  // floats off a whole number.
  float far_centre() {
    const float magnitudes[] = {
        0x1p22f + 0.5f, 0x1p23f - 0.5f, 0x1p23f,       0x1p24f - 1, 0x1p24f,      0x1p24f + 2,
        0x1p24f + 4,    3e7f,           0x1p25f + 6,   1e9f,        0x1p30f + 64, 0x1p31f - 256,
        0x1p31f - 128,  0x1p31f,        0x1p31f + 256, 3e9f,        0x1p32f,      1e12f};
    float c = pick(magnitudes);
    switch (integer(0, 5)) {
      case 0:
        c = std::nextafter(c, inf);
        break;
      case 1:
        c = std::nextafter(c, 0.0f);
        break;
      case 2:
        c = std::nextafter(std::nextafter(c, inf), inf);
        break;
      default:
        break;
    }
    return one_in(2) ? -c : c;
  }
  // A centre coordinate inside or next to an axis of n samples.
  float near_centre(int32_t n) {
    const float whole = static_cast<float>(integer(-1, n));
    switch (integer(0, 5)) {
      case 0:
        return whole + 0.5f;
      case 1:
        return whole + fraction();
      case 2:
        return std::nextafter(whole, one_in(2) ? inf : -inf);
      default:
        return whole;
    }
  }
  // Angles of more than 2^63 radians (about 5.2845e20 degrees), where fsin and
  // fcos need the operand reduced first, and the largest angles just below.
  float huge_angle() {
    // 0x1.ca5dc2p68f is the first float whose radian value reaches 2^63.
    const float listed[] = {5.28e20f,       0x1.ca5dbep68f, 0x1.ca5dc0p68f, 0x1.ca5dc2p68f,
                            0x1.ca5dc4p68f, 5.3e20f,        1e21f,          3.3e25f,
                            1e30f,          1.7e38f,        3.4028235e38f};
    float a;
    if (one_in(3)) {
      // A random float from 2^69 to 2^127.
      a = from_bits(static_cast<uint32_t>(integer(127 + 69, 127 + 127)) << 23 |
                    static_cast<uint32_t>(next() >> 41));
    } else {
      a = pick(listed);
    }
    return one_in(2) ? -a : a;
  }
  // A table angle, its negation, or one unit in the last place beside it.
  float near_table_angle() {
    const float rows[] = {0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330};
    const float a = pick(rows);
    switch (integer(0, 4)) {
      case 0:
        return a;
      case 1:
        return std::nextafter(a, inf);
      case 2:
        return std::nextafter(a, -inf);
      case 3:
        return -a;
      default:
        return std::nextafter(-a, one_in(2) ? inf : -inf);
    }
  }
  // Mostly ordinary samples, often non-finite, huge or subnormal ones.
  float extreme_sample() {
    const float specials[] = {
        nan,     inf,    -inf,    3.4028235e38f,  -3.4028235e38f, 3e38f, -1e38f,          1e-45f,
        -1e-45f, 1e-40f, -3e-39f, 1.1754944e-38f, 0.0f,           -0.0f, 0x1.fffffep-127f};
    return one_in(3) ? pick(specials) : sample();
  }
};

// What the module sees: a trailing size of 1 beyond the second is dropped.
void finish(Case &c, ExtremeCases &random, bool extreme_samples) {
  if (c.dims.size() == 3 && c.dims[2] == 1) c.dims.pop_back();
  std::size_t n = 1;
  for (int32_t d : c.dims) n *= static_cast<std::size_t>(d);
  c.input.resize(n);
  for (float &s : c.input) s = extreme_samples ? random.extreme_sample() : random.sample();
}

// With ZELROT_MODULE_PATH each case is turned by the module (turn in
// sample_cases.h); without it, by the module's form.
#ifndef ZELROT_MODULE_PATH

#ifdef ZELROT_WINDOWS32
namespace form = windows32;
#else
namespace form = linux32;
#endif

bool turn(const Case &c, std::vector<float> &out) {
  out.assign(c.input.size(), 0.0f);
  if (c.dims.size() == 2) {
    form::rot2d(c.input.data(), out.data(), c.dims[0], c.dims[1], c.angles[0], 'l', c.centre[0],
                c.centre[1]);
  } else {
    form::rot3d(c.input.data(), out.data(), c.dims[0], c.dims[1], c.dims[2], c.angles[0],
                c.angles[1], c.angles[2], 'l', c.centre[0], c.centre[1], c.centre[2]);
  }
  return true;
}

#endif

// --- The extreme classes.

// The exact sine and cosine of a multiple of 90 degrees (of either sign).
void quarter_turn(float angle, int &sine, int &cosine) {
  const int quarter = (static_cast<int>(angle / 90) % 4 + 4) % 4;
  const int sines[] = {0, 1, 0, -1}, cosines[] = {1, 0, -1, 0};
  sine = sines[quarter];
  cosine = cosines[quarter];
}

// Centres far out that quarter turns still map into the array. Source
// coordinate a is s * (output coordinate b) + (c_a - s * c_b) for the one
// axis b with coefficient s = +-1, so along each cycle of that axis mapping
// the centres are chosen with c_a - s * c_b small: one far value at the
// start, the next ones derived from it (rounded to single, which is what far
// out costs). A cycle whose signs multiply to -1 cannot be far: it keeps
// centres inside the array.
void far_centres(Case &c, ExtremeCases &random, const int (&m)[3][3]) {
  const int n_axes = static_cast<int>(c.dims.size());
  int from[3], sign[3];  // source axis a takes output axis from[a] with sign[a]
  for (int a = 0; a < n_axes; ++a) {
    for (int b = 0; b < n_axes; ++b) {
      if (m[a][b] != 0) {
        from[a] = b;
        sign[a] = m[a][b];
      }
    }
  }
  bool done[3] = {false, false, false};
  for (int start = 0; start < n_axes; ++start) {
    if (done[start]) continue;
    int product = 1, length = 0;
    for (int a = start; !done[a]; a = from[a]) {
      done[a] = true;
      product *= sign[a];
      ++length;
    }
    if (product < 0 || random.one_in(5)) {
      for (int a = start, k = 0; k < length; a = from[a], ++k) {
        c.centre[a] = random.near_centre(c.dims[a]);
      }
      continue;
    }
    c.centre[start] = random.far_centre();
    for (int a = start, k = 0; k + 1 < length; a = from[a], ++k) {
      // c_b = s * (c_a - offset), the offset putting many samples in range.
      const int32_t n = c.dims[a];
      const double offset = sign[a] > 0 ? random.integer(-1, 1) : random.integer(0, n);
      c.centre[from[a]] = single(sign[a] * (static_cast<double>(c.centre[a]) - offset));
    }
  }
  if (random.one_in(4)) {
    // One of them just off the value that maps the axes exactly.
    float &v = c.centre[random.integer(0, n_axes - 1)];
    v = std::nextafter(v, random.one_in(2) ? inf : -inf);
  }
}

// The size of the axis of centre coordinate a (an image's third one: any).
int32_t axis_size(const Case &c, int a) {
  return c.dims[a < static_cast<int>(c.dims.size()) ? a : 0];
}

std::vector<Case> extreme_cases() {
  std::vector<Case> cases;
  ExtremeCases random(0x5eed0018f00dull);
  const float quarter_turns[] = {0, 90, 180, 270};

  // Far centres, 3-D: quarter turns by the table, which map axes onto axes.
  for (int k = 0; k < 1600; ++k) {
    Case c;
    for (int d = 0; d < 3; ++d) c.dims.push_back(random.integer(d == 2 ? 2 : 1, 5));
    int s[3], co[3];
    for (int a = 0; a < 3; ++a) {
      c.angles[a] = random.pick(quarter_turns);
      quarter_turn(c.angles[a], s[a], co[a]);
    }
    const int sf = s[0], cf = co[0], ss = s[1], cs = co[1], st = s[2], ct = co[2];
    const int m[3][3] = {{cs * cf - ct * ss * sf, ct * cs * sf + ss * cf, st * sf},
                         {-(cs * sf) - ct * ss * cf, ct * cs * cf - ss * sf, st * cf},
                         {st * ss, -(st * cs), ct}};
    far_centres(c, random, m);
    finish(c, random, random.one_in(8));
    cases.push_back(c);
  }
  // Far centres, 2-D: the quarter turns of the trigonometric path, nearly
  // exact; and angle 0, exact.
  for (int k = 0; k < 500; ++k) {
    Case c;
    for (int d = 0; d < 2; ++d) c.dims.push_back(random.integer(1, 6));
    const float angles[] = {0, -0.0f, 90, -90, 180, 270, 360};
    c.angles[0] = random.pick(angles);
    c.angles[1] = c.angles[2] = 0;
    int s, co;
    quarter_turn(c.angles[0], s, co);
    const int m[3][3] = {{co, s, 0}, {-s, co, 0}, {0, 0, 1}};
    far_centres(c, random, m);
    c.centre[2] = 0;
    finish(c, random, random.one_in(8));
    cases.push_back(c);
  }
  // Angles past 2^63 radians, on images and volumes.
  for (int k = 0; k < 500; ++k) {
    Case c;
    const bool volume = k % 2 == 1;
    for (int d = 0; d < (volume ? 3 : 2); ++d) c.dims.push_back(random.integer(d == 2 ? 2 : 1, 6));
    for (int a = 0; a < 3; ++a) {
      c.angles[a] = random.one_in(3) ? random.pick(quarter_turns) : random.huge_angle();
    }
    if (!volume) c.angles[0] = random.huge_angle();
    for (int a = 0; a < 3; ++a) c.centre[a] = random.near_centre(axis_size(c, a));
    finish(c, random, random.one_in(8));
    cases.push_back(c);
  }
  // Table angles and their neighbours one unit in the last place away.
  for (int k = 0; k < 500; ++k) {
    Case c;
    const bool volume = k % 4 != 0;
    for (int d = 0; d < (volume ? 3 : 2); ++d) c.dims.push_back(random.integer(d == 2 ? 2 : 1, 6));
    for (int a = 0; a < 3; ++a) c.angles[a] = random.near_table_angle();
    for (int a = 0; a < 3; ++a) c.centre[a] = random.near_centre(axis_size(c, a));
    finish(c, random, random.one_in(8));
    cases.push_back(c);
  }
  // Non-finite, huge and subnormal samples.
  for (int k = 0; k < 500; ++k) {
    Case c;
    const bool volume = k % 2 == 1;
    for (int d = 0; d < (volume ? 3 : 2); ++d) c.dims.push_back(random.integer(d == 2 ? 2 : 1, 5));
    for (int a = 0; a < 3; ++a) {
      c.angles[a] = random.one_in(2) ? random.pick(quarter_turns) : random.angle();
    }
    for (int a = 0; a < 3; ++a) c.centre[a] = random.near_centre(axis_size(c, a));
    finish(c, random, true);
    cases.push_back(c);
  }
  // Sizes 0, 1 and 2 on every axis.
  for (int k = 0; k < 400; ++k) {
    Case c;
    const bool volume = k % 2 == 1;
    for (int d = 0; d < (volume ? 3 : 2); ++d) {
      c.dims.push_back(random.one_in(5) ? random.integer(3, 4) : random.integer(0, 2));
    }
    for (int a = 0; a < 3; ++a) {
      c.angles[a] = random.one_in(2) ? random.near_table_angle() : random.angle();
    }
    for (int a = 0; a < 3; ++a) {
      c.centre[a] = random.one_in(6) ? random.far_centre() : random.near_centre(axis_size(c, a));
    }
    finish(c, random, random.one_in(3));
    cases.push_back(c);
  }
  return cases;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4 ||
      (std::strcmp(argv[1], "fixed") != 0 && std::strcmp(argv[1], "extreme") != 0)) {
    std::fprintf(stderr, "usage: samples fixed|extreme OUT [CONTROL]\n");
    return 2;
  }
  const std::vector<Case> cases =
      std::strcmp(argv[1], "fixed") == 0 ? fixed_cases() : extreme_cases();
  std::unique_ptr<x87::Setting> setting;
  if (argc == 4) {
    const unsigned long word = std::strtoul(argv[3], nullptr, 0);
    if (word != x87::control_53_bits && word != x87::control_64_bits) {
      std::fprintf(stderr, "samples: CONTROL is 0x027f or 0x037f, not %s\n", argv[3]);
      return 2;
    }
    setting.reset(new x87::Setting(static_cast<std::uint16_t>(word)));
  }
  FILE *file = std::fopen(argv[2], "wb");  // the same line ends on Windows
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::vector<float> out;
  for (const Case &c : cases) {
    if (!turn(c, out)) return 1;
    write_case_head(file, c);
    for (float v : out) {
      if (std::isnan(v))
        std::fputs(" nan", file);
      else
        std::fprintf(file, " %08x", bits(v));
    }
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
