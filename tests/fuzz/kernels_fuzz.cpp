// The kernels, differentially: every form built for this machine against its
// oracle from tests/kernels, bit for bit (NaN equal to NaN), on small images
// and volumes whose sizes, samples, angles and centres the fuzzer chooses,
// any bit pattern included. Every array lies against a guard page, so a read
// or write past its end faults; the sentinel window at its other end, the
// input and the output samples no kernel should write must stay as they were.
// Any difference aborts with the case.
//
// Input bytes (fuzz_bytes.h; tests/fuzz/make_corpus.py writes seeds):
//   mode      bit 0 volume; bit 1 an interp byte follows ('l' otherwise);
//             bits 2-3 sizes: 0-1 small, 2 medium, 3 one axis empty and the
//             axes inside it huge (outputs of 4 MiB and more, which rot3d
//             writes with streaming stores, are left to tests/fast: too slow
//             here);
//             bit 4 guard page before the arrays (after them otherwise);
//             bits 5-7 how the samples are filled
//   [interp]
//   forms     bits 0-6: which of the other platforms' forms this case checks,
//             one bit each (Form::selected_by; the 64-bit Linux ones always);
//             bit 7: medium sizes narrow and tall (more than one band of
//             rows of the fast forms' tall tiles and y-lane blocks)
//   sizes     nx ny [nz]
//   angles    phi [psi theta], each a selector byte and its value
//   centre    cx cy [cz], likewise
//   samples   the rest, as raw floats
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "guarded_arena.h"
#include "oracle.h"
#include "kernels/avx2/avx2_forms.h"
#include "platforms/platform_forms.h"

// The other platforms' forms, each with its oracle from tests/kernels.
#if __has_include("oracle_linux32.h")
#include "oracle_linux32.h"
#define ZELROT_FUZZ_LINUX32 1
#endif
#if __has_include("oracle_windows32.h") && __has_include("x87_control.h")
#include "oracle_windows32.h"
#include "x87_control.h"
#define ZELROT_FUZZ_WINDOWS32 1
#endif

namespace {

struct Case {
  bool volume = false;
  std::ptrdiff_t nx = 0, ny = 0, nz = 1;
  float phi = 0, psi = 0, theta = 0;
  char interp = 'l';
  float cx = 0, cy = 0, cz = 0;
  bool guard_after = true;
  unsigned fill = 0;

  std::size_t samples() const {
    if (nx <= 0 || ny <= 0 || nz <= 0) return 0;
    return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) *
           static_cast<std::size_t>(nz);
  }
};

// ---------------------------------------------------------------------------
// The forms and their oracles. A form is one row: the 2-D and 3-D kernels,
// their oracles, and (once per platform) the angle operations and theirs.
// The rows of the other platforms' forms are there when tests/kernels holds
// their oracles.

using Run = void (*)(const Case &, const float *in, float *out);
using SinCos = void (*)(float angle, float *sine, float *cosine);

template <auto F>
void run2d(const Case &c, const float *in, float *out) {
  F(in, out, c.nx, c.ny, c.phi, c.interp, c.cx, c.cy);
}

template <auto F>
void run3d(const Case &c, const float *in, float *out) {
  F(in, out, c.nx, c.ny, c.nz, c.phi, c.psi, c.theta, c.interp, c.cx, c.cy, c.cz);
}

void oracle_linux64_2d(const Case &c, const float *in, float *out) {
  oracle::rot2d(in, out, c.nx, c.ny, c.phi, c.interp, c.cx, c.cy);
}

void oracle_linux64_3d(const Case &c, const float *in, float *out) {
  oracle::rot3d(in, out, c.nx, c.ny, c.nz, c.phi, c.psi, c.theta, c.interp, c.cx, c.cy, c.cz);
}

bool always() { return true; }

#if ZELROT_FUZZ_WINDOWS32
// The 32-bit Windows form runs at the x87 precision the host process has set
// (Windows programs usually 53 bits, MinGW's start-up 64): each call here
// sets it and puts the old control word back. Its oracle takes the precision
// as an argument.
using oracle_windows32::Precision;

template <std::uint16_t Word>
class AtPrecision {
 public:
  AtPrecision() : setting_(Word) {}
  ~AtPrecision() {
    if (x87::control_word() != Word) {
      std::fprintf(stderr, "kernels fuzz: windows32 changed the x87 control word\n");
      std::abort();
    }
  }

 private:
  x87::Setting setting_;
};

template <std::uint16_t Word>
void windows_rot2d(const Case &c, const float *in, float *out) {
  const AtPrecision<Word> at;
  run2d<windows32::rot2d>(c, in, out);
}
template <std::uint16_t Word>
void windows_rot3d(const Case &c, const float *in, float *out) {
  const AtPrecision<Word> at;
  run3d<windows32::rot3d>(c, in, out);
}
template <std::uint16_t Word>
void windows_trig(float angle, float *sine, float *cosine) {
  const AtPrecision<Word> at;
  windows32::trig_sincos(angle, sine, cosine);
}
template <std::uint16_t Word>
void windows_angle(float angle, float *sine, float *cosine) {
  const AtPrecision<Word> at;
  windows32::angle_sincos(angle, sine, cosine);
}
template <Precision P>
void windows_oracle_rot2d(const Case &c, const float *in, float *out) {
  oracle_windows32::rot2d(P, in, out, c.nx, c.ny, c.phi, c.interp, c.cx, c.cy);
}
template <Precision P>
void windows_oracle_rot3d(const Case &c, const float *in, float *out) {
  oracle_windows32::rot3d(P, in, out, c.nx, c.ny, c.nz, c.phi, c.psi, c.theta, c.interp, c.cx,
                          c.cy, c.cz);
}
template <Precision P>
void windows_oracle_trig(float angle, float *sine, float *cosine) {
  oracle_windows32::trig_sincos(P, angle, sine, cosine);
}
template <Precision P>
void windows_oracle_angle(float angle, float *sine, float *cosine) {
  oracle_windows32::angle_sincos(P, angle, sine, cosine);
}
#endif

struct Form {
  const char *name;
  // 0: checked on every case; otherwise on the cases whose form byte has
  // this bit set (the x87 forms cost several times the others).
  unsigned selected_by;
  bool (*available)();
  Run rot2d, rot3d, oracle2d, oracle3d;
  SinCos trig, angle, oracle_trig, oracle_angle;  // null: checked on another row
};

const Form forms[] = {
    {"linux64 reference", 0, always, run2d<linux64::rot2d_reference>,
     run3d<linux64::rot3d_reference>, oracle_linux64_2d, oracle_linux64_3d, linux64::trig_sincos,
     linux64::angle_sincos, oracle::trig_sincos, oracle::angle_sincos},
#if ZELROT_HAVE_AVX2_FORM
    {"linux64 avx2", 0, cpu_has_avx2, run2d<linux64::rot2d_avx2>, run3d<linux64::rot3d_avx2>,
     oracle_linux64_2d, oracle_linux64_3d, nullptr, nullptr, nullptr, nullptr},
#endif
    {"linux64 dispatching", 0, always, run2d<linux64::rot2d>, run3d<linux64::rot3d>,
     oracle_linux64_2d, oracle_linux64_3d, nullptr, nullptr, nullptr, nullptr},
    {"macos64", 1, always, run2d<macos64::rot2d>, run3d<macos64::rot3d>, run2d<oracle::macos_rot2d>,
     run3d<oracle::macos_rot3d>, macos64::trig_sincos, macos64::angle_sincos,
     oracle::macos_trig_sincos, oracle::macos_angle_sincos},
#if ZELROT_FUZZ_LINUX32
    {"linux32", 2, always, run2d<linux32::rot2d>, run3d<linux32::rot3d>,
     run2d<oracle_linux32::rot2d>, run3d<oracle_linux32::rot3d>, linux32::trig_sincos,
     linux32::angle_sincos, oracle_linux32::trig_sincos, oracle_linux32::angle_sincos},
#endif
#if ZELROT_FUZZ_WINDOWS32
    {"windows32 53-bit", 4, always, windows_rot2d<x87::control_53_bits>,
     windows_rot3d<x87::control_53_bits>, windows_oracle_rot2d<Precision::bits53>,
     windows_oracle_rot3d<Precision::bits53>, windows_trig<x87::control_53_bits>,
     windows_angle<x87::control_53_bits>, windows_oracle_trig<Precision::bits53>,
     windows_oracle_angle<Precision::bits53>},
    {"windows32 64-bit", 8, always, windows_rot2d<x87::control_64_bits>,
     windows_rot3d<x87::control_64_bits>, windows_oracle_rot2d<Precision::bits64>,
     windows_oracle_rot3d<Precision::bits64>, windows_trig<x87::control_64_bits>,
     windows_angle<x87::control_64_bits>, windows_oracle_trig<Precision::bits64>,
     windows_oracle_angle<Precision::bits64>},
#endif
};

// ---------------------------------------------------------------------------
// Decoding a case.

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

const float table_angles[16] = {0,   30,  45,  60,  90,  120, 135, 150,
                                180, 210, 225, 240, 270, 300, 315, 330};
const float special_angles[] = {nan,    -nan,   inf,     -inf,   -0.0f,  0x1.e00002p4f,
                                360,    450,    -90,     -30,    390,    720,
                                1e30f,  -1e30f, 3.4e38f, 1e-45f, -1e-45f, 1e-30f,
                                0x1p24f, 1e7f,  -1e7f,   90.00001f};
const float special_centres[] = {nan,      -nan,    inf,         -inf,     -0.0f,
                                 0x1.000002p0f,     1000.25f,    -1000.0f, 1e5f,
                                 -3e7f,    1e30f,   -1e30f,      3e38f,    0x1p31f,
                                 -0x1p31f, 0x1p63f, -0x1p63f,    0x1.fffffep62f,
                                 0x1p24f,  1e-45f,  0x1.fffffep30f};

template <typename T, std::size_t N>
T pick(const T (&choices)[N], std::uint8_t selector) {
  return choices[selector % N];
}

float decode_angle(fuzz::Bytes &b) {
  switch (b.u8() % 8) {
    case 0: return b.f32();
    case 1: return pick(table_angles, b.u8());
    case 2: return static_cast<float>(b.i16());
    case 3: return pick(special_angles, b.u8());
    case 4: {  // a table angle moved by a few units in the last place
      float a = pick(table_angles, b.u8());
      const int steps = b.i8() % 5;
      for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        a = std::nextafter(a, steps < 0 ? -inf : inf);
      return a;
    }
    case 5: return static_cast<float>(b.i16()) / 8;
    case 6: return static_cast<float>(b.i32()) * 0x1p-22f;
    default: return 0.0f;
  }
}

float decode_centre(fuzz::Bytes &b, std::ptrdiff_t n) {
  const std::ptrdiff_t span = (n < 0 ? 0 : n > 1000 ? 1000 : n) + 3;
  const std::uint8_t selector = b.u8();
  const auto whole = [&] { return static_cast<float>(static_cast<int>(b.u8() % span) - 1); };
  switch (selector % 10) {
    case 0: return b.f32();
    case 1: case 7: return whole();
    case 2: return whole() + 0.5f;
    case 3: return pick(special_centres, b.u8());
    case 4: return static_cast<float>(n - 1) / 2;
    case 5: {
      const float w = whole();
      return std::nextafter(w, (b.u8() & 1) ? inf : -inf);
    }
    case 6: return static_cast<float>(b.i16()) / 16;
    case 8: return whole() + static_cast<float>(b.i8()) / 256;
    default: return b.f32();
  }
}

void decode_sizes(fuzz::Bytes &b, unsigned kind, bool tall, Case &c) {
  const int axes = c.volume ? 3 : 2;
  std::ptrdiff_t *size[3] = {&c.nx, &c.ny, &c.nz};
  c.nz = 1;
  if (kind <= 1) {  // small: up to 40 samples a side in 2-D, one rot3d block in 3-D
    for (int a = 0; a < axes; ++a) *size[a] = c.volume ? b.u8() % 18 - 1 : b.u8() % 42 - 1;
  } else if (kind == 2 && tall) {  // narrow and tall: more than one band of rows
    c.nx = 1 + b.u8() % (c.volume ? 12 : 24);
    c.ny = 1 + b.u16() % (c.volume ? 300 : 600);
    if (c.volume) c.nz = 1 + b.u8() % 8;
  } else if (kind == 2) {  // medium: a few rot2d tiles or rot3d blocks along each axis
    c.nx = 1 + b.u8() % (c.volume ? 40 : 140);
    c.ny = 1 + b.u8() % (c.volume ? 40 : 140);
    if (c.volume) c.nz = 1 + b.u8() % 20;
  } else {  // one axis empty; the faster axes inside it as large as 32 bits hold
    static const std::ptrdiff_t empty_sizes[] = {0, -1, -2147483648LL};
    const int empty = b.u8() % axes;
    for (int a = 0; a < axes; ++a) {
      if (a < empty) *size[a] = static_cast<std::ptrdiff_t>(b.u32() & 0x7fffffffu);
      if (a == empty) *size[a] = pick(empty_sizes, b.u8());
      if (a > empty) *size[a] = b.u8() % 21;
    }
  }
}

const float special_samples[] = {nan, -nan, inf, -inf, 0.0f, -0.0f, 1e-45f, -1e-45f,
                                 3.4e38f, -3.4e38f, 1.0f, -1.0f, 0x1p-126f, 65504.0f};

void fill_samples(fuzz::Bytes &b, const Case &c, float *in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float ramp = static_cast<float>(static_cast<int>(i % 251) - 100);
    switch (c.fill) {
      case 4: in[i] = ramp; break;
      case 5: in[i] = i == 0 ? b.f32() : in[0]; break;
      case 6: in[i] = pick(special_samples, b.u8()); break;
      default: in[i] = b.remaining() >= 4 ? b.f32() : ramp; break;
    }
  }
}

// ---------------------------------------------------------------------------
// Checking.

std::string describe_case(const Case &c) {
  std::string text = c.volume ? "rot3d" : "rot2d";
  text += " nx " + std::to_string(c.nx) + " ny " + std::to_string(c.ny);
  if (c.volume) text += " nz " + std::to_string(c.nz);
  text += " phi " + fuzz::describe(c.phi);
  if (c.volume) text += " psi " + fuzz::describe(c.psi) + " theta " + fuzz::describe(c.theta);
  text += " interp " + std::to_string(static_cast<int>(c.interp));
  text += " centre " + fuzz::describe(c.cx) + ", " + fuzz::describe(c.cy);
  if (c.volume) text += ", " + fuzz::describe(c.cz);
  text += c.guard_after ? " (guard after)" : " (guard before)";
  return text;
}

[[noreturn]] void fail(const Case &c, const char *form, const std::string &what) {
  std::fprintf(stderr, "kernels fuzz: %s: %s\n  case: %s\n", form, what.c_str(),
               describe_case(c).c_str());
  std::abort();
}

void check_angles(const Case &c, const Form &form) {
  if (form.trig == nullptr) return;
  const float angles[3] = {c.phi, c.psi, c.theta};
  for (int i = 0; i < (c.volume ? 3 : 1); ++i) {
    const struct {
      const char *name;
      SinCos run, oracle;
    } operations[] = {{"trig_sincos", form.trig, form.oracle_trig},
                      {"angle_sincos", form.angle, form.oracle_angle}};
    for (const auto &op : operations) {
      float s = -7.0f, co = -7.0f, es = -7.0f, ec = -7.0f;
      op.run(angles[i], &s, &co);
      op.oracle(angles[i], &es, &ec);
      if (!fuzz::same_sample(s, es) || !fuzz::same_sample(co, ec)) {
        fail(c, form.name,
             std::string(op.name) + " of " + fuzz::describe(angles[i]) + " gives " +
                 fuzz::describe(s) + ", " + fuzz::describe(co) + "; the oracle " +
                 fuzz::describe(es) + ", " + fuzz::describe(ec));
      }
    }
  }
}

constexpr std::size_t window = 64;  // sentinel samples at the unguarded end
const float sentinel = fuzz::from_bits(0xc2f1e3d5u);  // about -120.9

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Bytes b(data, size);
  Case c;
  const std::uint8_t mode = b.u8();
  c.volume = (mode & 1) != 0;
  if (mode & 2) c.interp = static_cast<char>(b.u8());
  c.guard_after = (mode & 16) == 0;
  c.fill = mode >> 5;
  const std::uint8_t selected = b.u8();
  decode_sizes(b, (mode >> 2) & 3, (selected & 0x80) != 0, c);
  c.phi = decode_angle(b);
  if (c.volume) {
    c.psi = decode_angle(b);
    c.theta = decode_angle(b);
  }
  c.cx = decode_centre(b, c.nx);
  c.cy = decode_centre(b, c.ny);
  if (c.volume) c.cz = decode_centre(b, c.nz);

  if (fuzz::show_cases()) std::fprintf(stderr, "%s\n", describe_case(c).c_str());

  static const fuzz::GuardedArena input_arena(std::size_t{1} << 16);
  static const fuzz::GuardedArena output_arena(std::size_t{1} << 16);
  const std::size_t n = c.samples();
  if (n + window > input_arena.capacity()) return 0;

  float *in = input_arena.place(n, c.guard_after);
  fill_samples(b, c, in, n);
  const std::vector<float> input_copy(in, in + n);

  std::vector<float> expected(n, sentinel);
  // Filled by the oracle of the first form, reused while the next form has
  // the same oracle.
  Run expected_by = nullptr;

  float *out = output_arena.place(n, c.guard_after);
  float *watch = c.guard_after ? out - window : out + n;

  for (const Form &form : forms) {
    if (form.selected_by != 0 && (form.selected_by & selected) == 0) continue;
    check_angles(c, form);
    if (!form.available()) continue;
    const Run run = c.volume ? form.rot3d : form.rot2d;
    const Run oracle = c.volume ? form.oracle3d : form.oracle2d;
    if (oracle != expected_by) {
      std::fill(expected.begin(), expected.end(), sentinel);
      oracle(c, in, expected.data());
      expected_by = oracle;
    }

    std::fill(out, out + n, sentinel);
    std::fill(watch, watch + window, sentinel);
    run(c, in, out);

    for (std::size_t i = 0; i < n; ++i) {
      if (!fuzz::same_sample(out[i], expected[i])) {
        fail(c, form.name,
             "sample " + std::to_string(i) + " is " + fuzz::describe(out[i]) +
                 ", the oracle gives " + fuzz::describe(expected[i]));
      }
    }
    for (std::size_t i = 0; i < window; ++i) {
      if (fuzz::bits(watch[i]) != fuzz::bits(sentinel)) {
        fail(c, form.name, "wrote outside the output, " + std::to_string(i) + " samples " +
                               (c.guard_after ? "into the window before it" : "after its end"));
      }
    }
    if (n > 0 && std::memcmp(in, input_copy.data(), n * sizeof(float)) != 0) {
      fail(c, form.name, "changed its input");
    }
  }
  return 0;
}
