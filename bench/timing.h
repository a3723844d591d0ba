// Timing for the benchmark programs that print their own figures (the
// threaded table): one untimed call first, then calls until at least
// `min_seconds` have passed and at least `min_calls` calls were made; the
// figure is the median of the calls' wall-clock times, which a busy machine
// moves less than the mean.
#ifndef ZELROT_BENCH_TIMING_H
#define ZELROT_BENCH_TIMING_H

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

struct Timing {
  double median;  // seconds per call
  double best;    // the fastest call
  int calls;
};

template <class Call>
Timing time_calls(Call call, double min_seconds = 0.3, int min_calls = 3) {
  using clock = std::chrono::steady_clock;
  call();
  std::vector<double> times;
  const auto start = clock::now();
  for (;;) {
    const auto t0 = clock::now();
    call();
    const auto t1 = clock::now();
    times.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (static_cast<int>(times.size()) >= min_calls &&
        std::chrono::duration<double>(t1 - start).count() >= min_seconds) {
      break;
    }
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), static_cast<int>(times.size())};
}

// Calls in a row, each timed together with `per_batch` calls: for calls
// far shorter than the clock's resolution.
template <class Call>
Timing time_small_calls(Call call, int per_batch, double min_seconds = 0.3, int min_batches = 5) {
  const Timing t = time_calls(
      [&] {
        for (int i = 0; i < per_batch; ++i) call();
      },
      min_seconds, min_batches);
  return {t.median / per_batch, t.best / per_batch, t.calls * per_batch};
}

}  // namespace bench

#endif
