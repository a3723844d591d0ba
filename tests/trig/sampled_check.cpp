// The sampled check of sincos_correctly_rounded against MPFR, for the test
// command: every float of a few hard ranges, and 10^6 random ones. Prints
// each range's count and mismatches; fails on any mismatch.
// scripts/check-trig.sh is the exhaustive form (all 2^32 inputs).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mpfr_reference.h"
#include "kernels/turn_common.h"
#include "kernels/sincos_correctly_rounded.h"

namespace {

// Compares sincos_correctly_rounded with MPFR over lists of float bit patterns and turns the
// outcome into the exit status. make_ranges builds every list before the first thread starts, so
// the workers read them without a lock. main takes one range at a time: its threads share out the
// indices, and a mutex guards the printing and the range's mismatch count.
struct Range {
  std::string name;
  std::vector<std::uint32_t> inputs;
};

// The floats within `radius` steps of x, and of -x.
void add_around(std::vector<std::uint32_t> &v, float x, std::uint32_t radius) {
  // Without the sign bit, bit patterns of floats rise in the same order as their values, so adding
  // 1 to the pattern gives the next float. The sign of x has no effect, as both signs are pushed
  // below.
  const std::uint32_t b = trig_float_bits(x) & 0x7fffffffu;
  // Stops at 0, since the unsigned subtraction would wrap: a pattern of 0x8000 with radius 0x8000
  // covers 0 to 0x10000.
  const std::uint32_t lo = b > radius ? b - radius : 0;
  // Capped at the largest finite float, which keeps infinities and NaNs out of the neighbourhoods.
  const std::uint32_t hi = std::min<std::uint32_t>(b + radius, 0x7f7fffffu);
  for (std::uint32_t i = lo; i <= hi; ++i) {
    v.push_back(i);
    v.push_back(i | 0x80000000u);
  }
}

std::vector<Range> make_ranges() {
  std::vector<Range> ranges;
  // A centre away from both limits gives 2 * 2048 + 1 = 4097 magnitudes, so 8194 inputs.
  constexpr std::uint32_t kRadius = 2048;

  Range half_pi{"near k pi/2 as singles, k = 1 .. 100", {}};
  for (int k = 1; k <= 100; ++k)
    add_around(half_pi.inputs, static_cast<float>(k * 1.5707963267948966), kRadius);
  ranges.push_back(half_pi);

  Range table{"near the 16 table angles' radian values", {}};
  for (int a : {0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330})
    add_around(table.inputs, radian_value(static_cast<float>(a)), kRadius);
  ranges.push_back(table);

  // From scripts/check-trig.sh: the float nearest a multiple of pi/2 relative
  // to its size (a reduced fraction of 2^-30), and the inputs whose sine or
  // cosine lies nearest a point halfway between two singles.
  Range hardest{"around the exhaustive check's hardest inputs", {}};
  for (std::uint32_t bits : {0x50a3e87fu, 0x73243f06u, 0x46199998u, 0x55cafb2au, 0x4371ade3u,
                             0x6115cb11u, 0x59443c0au, 0x5f18b878u, 0x7a4b1a27u})
    add_around(hardest.inputs, trig_bits_float(bits), kRadius);
  ranges.push_back(hardest);

  Range largest{"the largest magnitudes", {}};
  add_around(largest.inputs, 3.4028235e38f, 65536);
  ranges.push_back(largest);

  Range small{"subnormals and the smallest normals", {}};
  add_around(small.inputs, trig_bits_float(0x00008000u), 0x8000u);    // from 0
  add_around(small.inputs, trig_bits_float(0x00800000u), 0x10000u);   // either side of 2^-126
  ranges.push_back(small);

  Range paths{"around 2^-12 and pi/4 (the implementation's path limits)", {}};
  add_around(paths.inputs, 0x1p-12f, 32768);
  add_around(paths.inputs, 0.78539816f, 32768);
  ranges.push_back(paths);

  Range random{"10^6 random: bit patterns, and radians in [-100, 100]", {}};
  // The fixed start and the wrapping 64-bit arithmetic give the same inputs on every run.
  std::uint64_t state = 20;
  for (int i = 0; i < 1000000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // The high half is used because the low bits of such a generator repeat with short periods.
    const std::uint32_t r = static_cast<std::uint32_t>(state >> 32);
    if (i % 2 == 0) {
      // Raw patterns can also be infinities or NaNs; there trig_same accepts any NaN for a NaN.
      random.inputs.push_back(r);
    } else {
      // r = 0 gives -100, 0x80000000 gives 0 and 0xc0000000 gives 50.
      const float x = static_cast<float>((r / 4294967296.0 * 2.0 - 1.0) * 100.0);
      random.inputs.push_back(trig_float_bits(x));
    }
  }
  ranges.push_back(random);
  return ranges;
}

}  // namespace

int main() {
  const std::vector<Range> ranges = make_ranges();
  // hardware_concurrency may return 0, which the outer max turns into one thread.
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::mutex lock;
  std::uint64_t total_checked = 0, total_mismatches = 0;
  for (const Range &range : ranges) {
    std::uint64_t mismatches = 0;
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
      // k is captured by value because the loop goes on changing it while the threads run.
      pool.emplace_back([&, k] {
        // Constructed inside the thread, because the constructor sets the exponent range of the
        // calling thread only.
        MpfrSinCos mpfr;
        std::uint64_t local = 0;
        // With 4 threads, thread 1 takes indices 1, 5, 9 and so on, so no index is checked twice.
        for (std::size_t i = k; i < range.inputs.size(); i += threads) {
          const float x = trig_bits_float(range.inputs[i]);
          float s, c;
          sincos_correctly_rounded(x, &s, &c);
          const float es = mpfr.sin(x), ec = mpfr.cos(x);
          if (trig_same(s, es) && trig_same(c, ec)) continue;
          std::lock_guard<std::mutex> hold(lock);
          // The limit is per thread and range, so 4 threads print at most 20 lines; later
          // mismatches are still counted.
          if (++local <= 5)
            std::printf("  x = %a (0x%08x): sin %a, MPFR %a; cos %a, MPFR %a\n",
                        static_cast<double>(x), range.inputs[i], static_cast<double>(s),
                        static_cast<double>(es), static_cast<double>(c), static_cast<double>(ec));
        }
        std::lock_guard<std::mutex> hold(lock);
        mismatches += local;
      });
    }
    // After the joins mismatches can be read without the lock.
    for (std::thread &t : pool) t.join();
    std::printf("trig sampled check: %-58s %8zu inputs, %llu mismatches\n", range.name.c_str(),
                range.inputs.size(), static_cast<unsigned long long>(mismatches));
    total_checked += range.inputs.size();
    total_mismatches += mismatches;
  }
  std::printf("trig sampled check: %llu inputs, %llu mismatches\n",
              static_cast<unsigned long long>(total_checked),
              static_cast<unsigned long long>(total_mismatches));
  return total_mismatches == 0 ? 0 : 1;
}
