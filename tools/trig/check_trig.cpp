// The exhaustive proof of sincos_correctly_rounded: every one of the 2^32
// float bit patterns, sine and cosine, against the correctly rounded single.
//
// The correctly rounded value is decided by a wide evaluation of our own
// first, independent of the code under test (128-bit integer fixed point,
// its own reduction with 2/pi taken from MPFR at start-up): it yields the
// exact value's magnitude within an interval [M - A, M + A] * 2^w with a
// proven bound A (about 2^-121 relative). Rounding to nearest is monotone, so
// when both ends of the interval round to the same single, so does every
// value between them, the exact one included. Otherwise, and wherever the
// fraction of the reduction has too few bits left, MPFR decides.
//
// It also counts the inputs whose rounding the routine could not decide in
// double and took to its double-double path, and fails if the double-double
// path left any undecided: that no input ends so is part of the proof.
//
// Usage: check_trig [-j threads] [--validate N] [--time] [--accurate-path]
//   --validate N: instead, compare the wide evaluation's decisions with MPFR
//   on N random bit patterns (a check of the checker).
//   --time: instead, print what one call costs, beside the host's sincosf.
//   --accurate-path: instead, print every input that takes the double-double
//   path, as the block of tests/trig/accurate_path_inputs.h.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mpfr_reference.h"
#include "kernels/sincos_correctly_rounded.h"

namespace {

using u128 = unsigned __int128;
using u64 = std::uint64_t;

// floor(a * b / 2^128)
u128 mulhi(u128 a, u128 b) {
  const u64 a1 = static_cast<u64>(a >> 64), a0 = static_cast<u64>(a);
  const u64 b1 = static_cast<u64>(b >> 64), b0 = static_cast<u64>(b);
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  return p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

int bit_length(u128 v) {
  const u64 high = static_cast<u64>(v >> 64), low = static_cast<u64>(v);
  if (high) return 128 - __builtin_clzll(high);
  return low ? 64 - __builtin_clzll(low) : 0;
}

constexpr int kTerms = 16;  // Taylor remainder below 2^-143 on |t| <= pi/4
constexpr u128 kOne = static_cast<u128>(1) << 127;  // 1 in the Q127 Horner values

struct Constants {
  u64 two_over_pi[10];   // 2/pi = sum of two_over_pi[j] * 2^(-64 (j + 1)), truncated
  u128 half_pi;          // floor(pi/2 * 2^126)
  u128 sin_recip[kTerms + 1], cos_recip[kTerms + 1];  // floor((2^128 - 1) / n)
};

Constants make_constants() {
  Constants k{};
  mpfr_t x, w;
  mpfr_init2(x, 2000);
  mpfr_init2(w, 2000);
  mpfr_const_pi(x, MPFR_RNDN);
  mpfr_ui_div(x, 2, x, MPFR_RNDN);
  for (u64 &word : k.two_over_pi) {
    mpfr_mul_2ui(x, x, 32, MPFR_RNDN);
    mpfr_floor(w, x);
    const u64 high = mpfr_get_ui(w, MPFR_RNDN);
    mpfr_sub(x, x, w, MPFR_RNDN);
    mpfr_mul_2ui(x, x, 32, MPFR_RNDN);
    mpfr_floor(w, x);
    word = high << 32 | mpfr_get_ui(w, MPFR_RNDN);
    mpfr_sub(x, x, w, MPFR_RNDN);
  }
  mpfr_const_pi(x, MPFR_RNDN);
  mpfr_mul_2ui(x, x, 125, MPFR_RNDN);  // pi/2 * 2^126
  mpfr_floor(x, x);
  mpfr_div_2ui(w, x, 64, MPFR_RNDN);
  mpfr_floor(w, w);
  const u64 high = mpfr_get_ui(w, MPFR_RNDN);
  mpfr_mul_2ui(w, w, 64, MPFR_RNDN);
  mpfr_sub(x, x, w, MPFR_RNDN);
  k.half_pi = static_cast<u128>(high) << 64 | mpfr_get_ui(x, MPFR_RNDN);
  mpfr_clear(x);
  mpfr_clear(w);
  for (int n = 1; n <= kTerms; ++n) {
    k.sin_recip[n] = ~static_cast<u128>(0) / static_cast<u128>((2 * n) * (2 * n + 1));
    k.cos_recip[n] = ~static_cast<u128>(0) / static_cast<u128>((2 * n - 1) * (2 * n));
  }
  return k;
}

const Constants kConst = make_constants();

// Rounds M * 2^w (M > 0) to the nearest single, ties to even, subnormals
// included; returns its bits. Values here are below 2.
std::uint32_t round_to_single(u128 m, int w, u128 *distance_num, int *distance_shift) {
  const int nb = bit_length(m);
  const int ex = nb - 1 + w;
  const int shift = ex < -126 ? -149 - w : nb - 24;  // always between 1 and 127 here
  u128 q = m >> shift;
  const u128 rem = m & ((static_cast<u128>(1) << shift) - 1);
  const u128 half = static_cast<u128>(1) << (shift - 1);
  if (distance_num) {
    *distance_num = rem > half ? rem - half : half - rem;
    *distance_shift = shift;
  }
  if (rem > half || (rem == half && (q & 1))) ++q;
  if (ex < -126) return static_cast<std::uint32_t>(q);  // 2^23 is the smallest normal
  int biased = ex + 127;
  if (q == (static_cast<u128>(1) << 24)) {
    q >>= 1;
    ++biased;
  }
  return static_cast<std::uint32_t>(biased) << 23 | (static_cast<std::uint32_t>(q) - 0x800000u);
}

// The wide evaluation. On success, the correctly rounded sine and cosine
// (bits) and how close each exact value is to a point halfway between two
// singles (in units of the last place of the single). Fails (MPFR decides)
// when the interval straddles a rounding point or the reduction left fewer
// than 68 significant bits.
struct Wide {
  std::uint32_t sin_bits, cos_bits;
  double sin_margin, cos_margin;  // distance of the approximation to the halfway point, in ulps
  int fraction_zeros;             // leading zero bits of the reduced fraction (-1: not reduced)
};

bool wide_sincos(float x, Wide *out) {
  const std::uint32_t b = trig_float_bits(x);
  const std::uint32_t ab = b & 0x7fffffffu;
  const int biased = static_cast<int>(ab >> 23);
  const u64 m = biased == 0 ? (ab & 0x7fffffu) : ((ab & 0x7fffffu) | 0x800000u);
  const int e = biased == 0 ? -149 : biased - 150;  // |x| = m * 2^e

  // t = T * 2^q with T normalized (top bit 127 set), |t| <= pi/4.
  u128 T;
  int q;
  unsigned quadrant = 0;
  bool t_negative = false;
  int lz = -1;
  if (biased < 126) {  // |x| < 1/2: t = |x| exactly
    const int nb = bit_length(m);
    T = static_cast<u128>(m) << (128 - nb);
    q = e - (128 - nb);
  } else {
    // m * (bits 64*j0+1 .. 64*j0+256 of 2/pi) * 2^(e - 64*j0 - 256), modulo 4.
    const int j0 = e >= 2 ? (e - 2) / 64 : 0;
    const int d = e - 64 * j0;  // -24 .. 65
    u64 p[7] = {};
    u128 carry = 0;
    for (int l = 0; l < 4; ++l) {
      carry += static_cast<u128>(m) * kConst.two_over_pi[j0 + 3 - l];
      p[l] = static_cast<u64>(carry);
      carry >>= 64;
    }
    p[4] = static_cast<u64>(carry);
    const int s = 256 - d;  // bits after the binary point, 191 .. 280
    auto bits128 = [&p](int pos) {  // bits [pos, pos + 128)
      const int w = pos / 64, sh = pos % 64;
      u128 v = static_cast<u128>(p[w + 1]) << 64 | p[w];
      if (sh) v = (v >> sh) | (static_cast<u128>(p[w + 2]) << (128 - sh));
      return v;
    };
    quadrant = static_cast<unsigned>(bits128(s)) & 3u;
    // F: the first 128 fraction bits, short of the truth by less than 2 units
    // (the bits below and the omitted part of 2/pi, below 2^(24+65-256)).
    u128 F = bits128(s - 128);
    if (F >> 127) {
      F = ~F + 1;  // magnitude of f - 1
      ++quadrant;
      t_negative = true;
    }
    lz = 128 - bit_length(F);
    if (lz > 60) return false;
    F <<= lz;
    const u128 t = mulhi(F, kConst.half_pi);  // t = that * 2^(-126 - lz), 2^125 <= t < 2^127
    const int nb = bit_length(t);
    T = t << (128 - nb);
    q = -126 - lz - (128 - nb);
  }
  quadrant &= 3u;

  // U = t^2 * 2^128 (t^2 < 0.62), short by less than 2 units.
  const int ushift = -(2 * q + 256);  // >= 0 since t < 1
  const u128 TT = mulhi(T, T);
  const u128 U = ushift >= 128 ? 0 : TT >> ushift;

  // Horner in Q127: hs = sin(t)/t, hc = cos(t), each within 4 units.
  u128 hs = kOne, hc = kOne;
  for (int n = kTerms; n >= 1; --n) {
    hs = kOne - mulhi(mulhi(U, hs), kConst.sin_recip[n]);
    hc = kOne - mulhi(mulhi(U, hc), kConst.cos_recip[n]);
  }
  const u128 S = mulhi(T, hs);  // |sin t| = S * 2^(q + 1)
  const int ws = q + 1;
  const u128 C = hc;            // cos t = C * 2^-127
  const int wc = -127;

  // Relative error: evaluation below 2^-123, the reduction's below
  // 2^(lz - 126) + 2^-124 (it passes to sin and cos at most one to one).
  auto bound = [lz](u128 v) {
    u128 a = (v >> 122) + 2;
    if (lz >= 0) a += v >> (125 - lz);
    return a;
  };
  std::uint32_t r[2];
  double margin[2];
  const u128 vals[2] = {S, C};
  const int ws_[2] = {ws, wc};
  for (int i = 0; i < 2; ++i) {
    const u128 v = vals[i], a = bound(v);
    u128 dist;
    int dshift;
    const std::uint32_t lo = round_to_single(v - a, ws_[i], nullptr, nullptr);
    const std::uint32_t hi = round_to_single(v + a, ws_[i], nullptr, nullptr);
    if (lo != hi) return false;
    r[i] = round_to_single(v, ws_[i], &dist, &dshift);
    margin[i] = static_cast<double>(dist) / static_cast<double>(static_cast<u128>(1) << dshift);
  }

  // sin|x| and cos|x| from sin t and cos t by quadrant; sin t has t's sign.
  const std::uint32_t sign = 0x80000000u;
  const std::uint32_t sin_t = r[0] | (t_negative ? sign : 0), cos_t = r[1];
  std::uint32_t sv = (quadrant & 1) ? cos_t : sin_t;
  std::uint32_t cv = (quadrant & 1) ? sin_t : cos_t;
  if (quadrant & 2) sv ^= sign;
  if ((quadrant + 1) & 2) cv ^= sign;
  if (b >> 31) sv ^= sign;
  out->sin_bits = sv;
  out->cos_bits = cv;
  out->sin_margin = (quadrant & 1) ? margin[1] : margin[0];
  out->cos_margin = (quadrant & 1) ? margin[0] : margin[1];
  out->fraction_zeros = lz;
  return true;
}

// The hardest cases seen: the exact value nearest a halfway point.
struct Hard {
  double margin;
  std::uint32_t bits;
};

struct Totals {
  std::uint64_t sin_mismatch = 0, cos_mismatch = 0, by_mpfr = 0, done = 0;
  std::uint64_t accurate = 0, undecided = 0;
  int max_fraction_zeros = 0;
  std::uint32_t max_zeros_input = 0;
  std::vector<Hard> hard_sin, hard_cos;
  std::vector<std::string> examples;
};

void keep_hardest(std::vector<Hard> &v, Hard h) {
  constexpr std::size_t kKeep = 6;
  if (v.size() < kKeep || h.margin < v.back().margin) {
    v.push_back(h);
    std::sort(v.begin(), v.end(), [](const Hard &a, const Hard &b) { return a.margin < b.margin; });
    if (v.size() > kKeep) v.pop_back();
  }
}

void check_range(std::uint64_t first, std::uint64_t last, MpfrSinCos &mp, Totals &t) {
  for (std::uint64_t i = first; i < last; ++i) {
    const std::uint32_t b = static_cast<std::uint32_t>(i);
    const float x = trig_bits_float(b);
    float s, c;
    const SinCosPath path = sincos_correctly_rounded_path(x, &s, &c);
    t.accurate += path != SinCosPath::fast;
    if (path == SinCosPath::undecided) {
      ++t.undecided;
      if (t.examples.size() < 10) {
        char line[80];
        std::snprintf(line, sizeof line, "  x = %a (0x%08x): rounding undecided", static_cast<double>(x), b);
        t.examples.push_back(line);
      }
    }
    float es, ec;
    const std::uint32_t ab = b & 0x7fffffffu;
    Wide w;
    if (ab >= 0x7f800000u) {  // NaN and infinities: NaN
      es = ec = trig_bits_float(0x7fc00000u);
    } else if (ab == 0) {
      es = x;
      ec = 1.0f;
    } else if (wide_sincos(x, &w)) {
      es = trig_bits_float(w.sin_bits);
      ec = trig_bits_float(w.cos_bits);
      if ((b >> 31) == 0) {  // -x is as hard as x
        keep_hardest(t.hard_sin, {w.sin_margin, b});
        keep_hardest(t.hard_cos, {w.cos_margin, b});
      }
      if (w.fraction_zeros > t.max_fraction_zeros) {
        t.max_fraction_zeros = w.fraction_zeros;
        t.max_zeros_input = b;
      }
    } else {
      ++t.by_mpfr;
      es = mp.sin(x);
      ec = mp.cos(x);
    }
    const bool sin_ok = trig_same(s, es), cos_ok = trig_same(c, ec);
    t.sin_mismatch += !sin_ok;
    t.cos_mismatch += !cos_ok;
    if ((!sin_ok || !cos_ok) && t.examples.size() < 10) {
      char line[200];
      std::snprintf(line, sizeof line, "  x = %a (0x%08x): sin %a, expected %a; cos %a, expected %a",
                    static_cast<double>(x), b, static_cast<double>(s), static_cast<double>(es),
                    static_cast<double>(c), static_cast<double>(ec));
      t.examples.push_back(line);
    }
  }
}

int validate(long n) {
  MpfrSinCos mp;
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  long decided = 0, wrong = 0;
  for (long i = 0; i < n; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::uint32_t b = static_cast<std::uint32_t>(state >> 32);
    const float x = trig_bits_float(b);
    Wide w;
    if ((b & 0x7fffffffu) == 0 || (b & 0x7fffffffu) >= 0x7f800000u || !wide_sincos(x, &w)) continue;
    ++decided;
    if (w.sin_bits != trig_float_bits(mp.sin(x)) || w.cos_bits != trig_float_bits(mp.cos(x))) {
      if (++wrong <= 10) std::printf("  wide evaluation wrong at 0x%08x\n", b);
    }
  }
  std::printf("check-trig: wide evaluation against MPFR on %ld random inputs: %ld decided, %ld wrong\n",
              n, decided, wrong);
  return wrong == 0 ? 0 : 1;
}

// Every input of the double-double path, in order, seven to a line.
int list_accurate_path(unsigned threads) {
  std::vector<std::vector<std::uint32_t>> found(threads);
  std::vector<std::thread> pool;
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  for (unsigned k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      const std::uint64_t first = kAll / threads * k, last = k + 1 == threads ? kAll : kAll / threads * (k + 1);
      for (std::uint64_t i = first; i < last; ++i) {
        float s, c;
        if (sincos_correctly_rounded_path(trig_bits_float(static_cast<std::uint32_t>(i)), &s, &c) !=
            SinCosPath::fast)
          found[k].push_back(static_cast<std::uint32_t>(i));
      }
    });
  }
  for (std::thread &th : pool) th.join();
  std::size_t n = 0;
  for (const auto &v : found) n += v.size();
  std::printf("// BEGIN GENERATED (scripts/check-trig.sh --accurate-path)\n");
  std::printf("constexpr std::uint32_t kAccuratePathInputs[%zu] = {\n", n);
  std::size_t i = 0;
  for (const auto &v : found) {
    for (std::uint32_t b : v) {
      std::printf("%s0x%08xu,%s", i % 7 == 0 ? "    " : " ", b, i % 7 == 6 || i + 1 == n ? "\n" : "");
      ++i;
    }
  }
  std::printf("};\n// END GENERATED\n");
  return 0;
}

volatile float timing_sink;  // keeps the timed calls

// Nanoseconds per call over a set of inputs: the median, least and most of
// seven runs.
template <class Function>
void time_calls(const char *name, const std::vector<float> &inputs, Function f) {
  std::vector<double> ns;
  float sum = 0.0f;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat < 20; ++repeat) {
      for (float x : inputs) {
        float s, c;
        f(x, &s, &c);
        sum += s;
        sum += c;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ns.push_back(seconds * 1e9 / (20.0 * static_cast<double>(inputs.size())));
  }
  std::sort(ns.begin(), ns.end());
  timing_sink = sum;
  std::printf("  %-24s %6.1f ns per call (runs %.1f .. %.1f)\n", name, ns[3], ns[0], ns[6]);
}

void time_both() {
  struct Set {
    const char *name;
    double low, high;
  };
  const Set sets[] = {{"|r| <= pi/4", -0.785, 0.785},
                      {"radians of 0 .. 360 degrees", 0.0, 6.2831853},
                      {"[10^4, 10^5]", 1e4, 1e5}};
  for (const Set &set : sets) {
    std::vector<float> inputs(1 << 16);
    std::uint64_t state = 1;
    for (float &x : inputs) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      x = static_cast<float>(set.low + (set.high - set.low) * static_cast<double>(state >> 11) * 0x1p-53);
    }
    std::printf("check-trig: time per call, %s:\n", set.name);
    time_calls("sincos_correctly_rounded", inputs, sincos_correctly_rounded);
    time_calls("host sincosf", inputs, [](float x, float *s, float *c) { sincosf(x, s, c); });
  }
}

}  // namespace

int main(int argc, char **argv) {
  unsigned threads = std::thread::hardware_concurrency();
  bool accurate_path = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-j" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (a == "--accurate-path") {
      accurate_path = true;
    } else if (a == "--time") {
      time_both();
      return 0;
    } else if (a == "--validate" && i + 1 < argc) {
      return validate(std::atol(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: check_trig [-j threads] [--validate N] [--time] [--accurate-path]\n");
      return 2;
    }
  }
  if (threads == 0) threads = 1;
  if (accurate_path) return list_accurate_path(threads);
  if (!mpfr_buildopt_tls_p()) {
    std::fprintf(stderr, "check-trig: this MPFR is not thread-safe; use -j 1\n");
    if (threads > 1) return 2;
  }

  constexpr std::uint64_t kAll = std::uint64_t{1} << 32, kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next{0}, done{0};
  std::vector<Totals> totals(threads);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      MpfrSinCos mp;
      for (;;) {
        const std::uint64_t first = next.fetch_add(kChunk);
        if (first >= kAll) break;
        check_range(first, first + kChunk, mp, totals[k]);
        done += kChunk;
      }
    });
  }
  auto seconds = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (done.load() < kAll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::fprintf(stderr, "\rcheck-trig: %5.1f %% of 2^32 inputs, %.0f s", 100.0 * done.load() / kAll,
                 seconds());
  }
  for (std::thread &th : pool) th.join();
  std::fprintf(stderr, "\n");

  Totals all;
  for (const Totals &t : totals) {
    all.sin_mismatch += t.sin_mismatch;
    all.cos_mismatch += t.cos_mismatch;
    all.by_mpfr += t.by_mpfr;
    all.accurate += t.accurate;
    all.undecided += t.undecided;
    if (t.max_fraction_zeros > all.max_fraction_zeros) {
      all.max_fraction_zeros = t.max_fraction_zeros;
      all.max_zeros_input = t.max_zeros_input;
    }
    for (const Hard &h : t.hard_sin) keep_hardest(all.hard_sin, h);
    for (const Hard &h : t.hard_cos) keep_hardest(all.hard_cos, h);
    for (const std::string &s : t.examples)
      if (all.examples.size() < 10) all.examples.push_back(s);
  }
  for (const std::string &s : all.examples) std::printf("%s\n", s.c_str());
  std::printf("check-trig: decided by MPFR: %llu inputs; most leading zero bits of a reduced fraction: %d (x = 0x%08x)\n",
              static_cast<unsigned long long>(all.by_mpfr), all.max_fraction_zeros, all.max_zeros_input);
  for (int i = 0; i < 2; ++i) {
    const std::vector<Hard> &v = i == 0 ? all.hard_sin : all.hard_cos;
    std::printf("check-trig: nearest a halfway point (%s):", i == 0 ? "sine" : "cosine");
    for (const Hard &h : v) std::printf(" 0x%08x (%.1e ulp)", h.bits, h.margin);
    std::printf("\n");
  }
  std::printf("check-trig: the double-double path took %llu inputs and left %llu undecided\n",
              static_cast<unsigned long long>(all.accurate), static_cast<unsigned long long>(all.undecided));
  std::printf("check-trig: %llu sine mismatches, %llu cosine mismatches over all 2^32 inputs, %.1f s on %u threads\n",
              static_cast<unsigned long long>(all.sin_mismatch),
              static_cast<unsigned long long>(all.cos_mismatch), seconds(), threads);
  return all.sin_mismatch == 0 && all.cos_mismatch == 0 && all.undecided == 0 ? 0 : 1;
}
