// Helpers shared by the kernel tests: bit-level comparison of samples, a
// small deterministic random source and ways of filling arrays.
#ifndef ZELROT_TESTS_SUPPORT_H
#define ZELROT_TESTS_SUPPORT_H

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Old segment qualifiers that windows.h still defines as macros.
#undef far
#undef near
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample_bits.h"

namespace support {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Compares two sample arrays of equal length, naming the first difference.
inline ::testing::AssertionResult same_samples(const std::vector<float> &expected,
                                               const std::vector<float> &actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "lengths " << expected.size() << " and " << actual.size();
  }
  std::size_t differences = 0, first = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!same_sample(expected[i], actual[i]) && differences++ == 0) first = i;
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differences << " of " << expected.size() << " samples differ; first at index " << first
         << ": expected " << describe(expected[first]) << ", got " << describe(actual[first]);
}

// Seeded, with its own conversions so that the sequence is the same with any
// standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1p-53;
  }
  // Uniform in [lo, hi].
  std::ptrdiff_t integer(std::ptrdiff_t lo, std::ptrdiff_t hi) {
    return lo + static_cast<std::ptrdiff_t>(engine_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(double p) { return uniform(0, 1) < p; }
  template <typename T, std::size_t N>
  T pick(const T (&choices)[N]) {
    return choices[engine_() % N];
  }

 private:
  std::mt19937_64 engine_;
};

// Random samples in [-8, 8); with special_share of them NaN, infinite or a
// signed zero.
inline std::vector<float> random_samples(Random &random, std::size_t n,
                                         double special_share = 0.0) {
  static const float specials[] = {nan, inf, -inf, 0.0f, -0.0f};
  std::vector<float> v(n);
  for (float &s : v) {
    s = random.chance(special_share) ? random.pick(specials)
                                     : static_cast<float>(random.uniform(-8, 8));
  }
  return v;
}

// 1, 2, 3, ...: every sample distinct, finite and nonzero.
inline std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1);
  return v;
}

// Angles for the random cases: uniform ones, table angles, their neighbours
// off the table and non-finite ones.
inline float random_angle(Random &random) {
  static const float specials[] = {
      0.0f,   -0.0f,  30.0f,  45.0f,  60.0f,  90.0f,  120.0f, 180.0f,
      270.0f, 330.0f, 360.0f, -90.0f, -30.0f, 390.0f, 450.0f, 0x1.e00002p4f /* just above 30 */,
      1e30f,  -1e30f, 1e-30f, nan,    inf,    -inf};
  if (random.chance(0.4)) return static_cast<float>(random.uniform(-720, 720));
  return random.pick(specials);
}

// Centre coordinates for an axis of n samples: whole, halves, fractional,
// just off a whole number, far outside, signed zero and non-finite.
inline float random_centre(Random &random, std::ptrdiff_t n) {
  const double whole = static_cast<double>(random.integer(-1, n));
  switch (random.integer(0, 11)) {
    case 0:
    case 1:
    case 2:
      return static_cast<float>(whole);
    case 3:
      return static_cast<float>(whole + 0.5);
    case 4:
    case 5:
    case 6:
      return static_cast<float>(random.uniform(-1, static_cast<double>(n)));
    case 7: {
      const float f = static_cast<float>(whole);
      return random.chance(0.5) ? std::nextafter(f, inf) : std::nextafter(f, -inf);
    }
    case 8:
      return static_cast<float>(whole + random.uniform(-0.01, 0.01));
    case 9:
      return random.chance(0.5) ? -0.0f : 0x1.000002p0f;  // 1 + 2^-23
    case 10: {
      static const float far[] = {1000.25f, -1000.0f, 1e5f, -3e7f, 1e30f, -1e30f, 3e38f};
      static const float non_finite[] = {nan, inf, -inf};
      return random.chance(0.6) ? random.pick(far) : random.pick(non_finite);
    }
    default:
      return static_cast<float>(random.uniform(-1, static_cast<double>(n)));
  }
}

// A random axis size from 1 to max_size, 1 more often than the others.
inline std::ptrdiff_t random_size(Random &random, std::ptrdiff_t max_size) {
  return random.chance(0.1) ? 1 : random.integer(1, max_size);
}

// A copy of some samples placed right against a page that can be neither read
// nor written: after the last sample, or before the first. Any access outside
// the samples faults, including one by a vector gather, which the address
// sanitizer does not check.
class GuardedSamples {
 public:
  enum Side { guard_after, guard_before };

  GuardedSamples(const std::vector<float> &values, Side side) : size_(values.size()) {
    const std::size_t page = page_size();
    const std::size_t bytes = size_ * sizeof(float);
    const std::size_t data_pages = bytes / page + 1;
    length_ = (data_pages + 1) * page;
    base_ = static_cast<char *>(map_pages(length_));
    char *guard = side == guard_after ? base_ + data_pages * page : base_;
    forbid_page(guard, page);
    data_ = reinterpret_cast<float *>(side == guard_after ? guard - bytes : base_ + page);
    if (size_ > 0) std::memcpy(data_, values.data(), bytes);
  }
  ~GuardedSamples() { unmap_pages(base_, length_); }
  GuardedSamples(const GuardedSamples &) = delete;
  GuardedSamples &operator=(const GuardedSamples &) = delete;

  float *data() { return data_; }
  std::vector<float> values() const { return std::vector<float>(data_, data_ + size_); }

 private:
#ifdef _WIN32
  static std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }
  static void *map_pages(std::size_t length) {
    void *mapped = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapped == nullptr) throw std::runtime_error("VirtualAlloc failed");
    return mapped;
  }
  static void forbid_page(char *page_start, std::size_t page) {
    DWORD old;
    if (!VirtualProtect(page_start, page, PAGE_NOACCESS, &old))
      throw std::runtime_error("VirtualProtect failed");
  }
  static void unmap_pages(char *base, std::size_t) { VirtualFree(base, 0, MEM_RELEASE); }
#else
  static std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  static void *map_pages(std::size_t length) {
    void *mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
    return mapped;
  }
  static void forbid_page(char *page_start, std::size_t page) {
    if (mprotect(page_start, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  }
  static void unmap_pages(char *base, std::size_t length) { munmap(base, length); }
#endif

  std::size_t size_, length_;
  char *base_;
  float *data_;
};

// Stands in for "not written": no kernel produces it from the inputs used here.
const float untouched = -7777.0f;

}  // namespace support

#endif
