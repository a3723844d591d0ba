// The batch rotation: K orientations of one image or volume, on a pool of
// threads that lives for one call.
//
// The work is a list of items, each one band of rows of one orientation's
// output; every thread, the calling one included, takes the next item until
// none is left. With many orientations an item is a whole output; with few,
// each output is cut into bands of rows (whole slices when a volume has
// enough of them), so that one big volume keeps every thread busy. Every
// band computes exactly the samples of the whole call (the *_turn_band
// forms), so how the work is cut never changes a bit.
//
// The threads are POSIX threads (Windows threads on Windows), started and
// joined here on every call: no pool outlives the call, so nothing is left
// running when the module is unloaded. Starting and joining a thread costs some tens of microseconds,
// which is why a thread is only started for a fair share of work
// (min_samples_per_thread). The C++ thread library is not used: it would tie
// the module to the version of the C++ runtime it was built with, and MATLAB
// loads modules next to its own, often older, one. Nothing here can throw or
// call the host: a thread that cannot be started leaves its share to the
// others.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

// POSIX threads and signal masks: some C libraries declare them only when
// asked to.
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L
#endif

#include "batch.h"

#include <cstddef>
#include <cstdint>

#include "atomic_word.h"
#include "rotation.h"
#include "rotation_common.h"
#include "rotation_forms.h"

#if defined(_WIN32)
#define ZELROT_BATCH_THREADS 0
#include <windows.h>
#else
#define ZELROT_BATCH_THREADS 1
#include <pthread.h>
#include <signal.h>
#endif

// glibc 2.34 and later define these with newer symbol versions; the oldest
// ones (which they still provide) keep the module loadable on glibc 2.17.
#if ZELROT_BATCH_THREADS && defined(__GLIBC__) && defined(__x86_64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.2.5");
#elif ZELROT_BATCH_THREADS && defined(__GLIBC__) && defined(__aarch64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.17");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.17");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.17");
#endif

namespace {

// The most threads one call starts, and the least work (output samples)
// worth a thread of its own: starting and joining one costs about as much
// as turning this many samples.
constexpr int max_threads = 256;
constexpr std::ptrdiff_t min_samples_per_thread = std::ptrdiff_t{1} << 13;
// With fewer than this many orientations per thread the outputs are cut
// into bands, about this many items per thread, so that threads finishing
// early find work left.
constexpr std::ptrdiff_t items_per_thread = 4;

struct Batch {
  const float *in;
  float *out;
  std::ptrdiff_t nx, ny, nz;
  const float *angles;
  std::ptrdiff_t k;
  float cx, cy, cz;
  bool volume;
  std::ptrdiff_t samples;  // of one output
  std::ptrdiff_t rows;     // of one output: ny (2-D) or nz * ny (3-D)
  std::ptrdiff_t unit;     // rows per band unit: 1, or ny for whole slices
  std::ptrdiff_t bands;    // per output
  std::ptrdiff_t items;    // k * bands
  AtomicWord next{0};  // the next item to take
};

// The first row of band b: the units shared out as evenly as they go.
std::ptrdiff_t band_edge(const Batch &w, std::ptrdiff_t b) {
  const std::ptrdiff_t units = w.rows / w.unit;
  const std::ptrdiff_t q = units / w.bands, r = units % w.bands;
  return w.unit * (q * b + (r * b) / w.bands);
}

// One item: a band of one orientation's output, with that orientation's
// sines and cosines formed as the module's rot2d and rot3d form them (the
// platform's trig_sincos and angle_sincos, rotation.h), then the 64-bit
// turn that every 64-bit platform's kernels share.
void run_item(const Batch &w, std::ptrdiff_t item) {
  const std::ptrdiff_t j = item / w.bands, b = item % w.bands;
  const std::ptrdiff_t first = band_edge(w, b);
  const std::ptrdiff_t end = b + 1 == w.bands ? w.rows : band_edge(w, b + 1);
  float *out = w.out + j * w.samples;
  if (w.volume) {
    const Rot3dSines sines =
        rot3d_sines(w.angles[j], w.angles[w.k + j], w.angles[2 * w.k + j], angle_sincos);
    linux64::rot3d_turn_band(w.in, out, w.nx, w.ny, w.nz, sines, 'l', w.cx, w.cy, w.cz, first,
                             end);
  } else {
    float sin_phi, cos_phi;
    trig_sincos(w.angles[j], &sin_phi, &cos_phi);
    linux64::rot2d_turn_band(w.in, out, w.nx, w.ny, sin_phi, cos_phi, 'l', w.cx, w.cy, first,
                             end);
  }
}

void work(Batch &w) {
  for (;;) {
    const std::ptrdiff_t item = w.next.fetch_add(1);
    if (item >= w.items) return;
    run_item(w, item);
  }
}

#if ZELROT_BATCH_THREADS
extern "C" void *worker(void *batch) {
  work(*static_cast<Batch *>(batch));
  return nullptr;
}
#else
DWORD WINAPI worker(LPVOID batch) {
  work(*static_cast<Batch *>(batch));
  return 0;
}
#endif

void run(Batch &w, int threads) {
  if (w.k <= 0 || w.samples <= 0) return;
  const BatchPlan plan = batch_plan(w.k, w.nx, w.ny, w.nz, threads);
  const std::ptrdiff_t t = plan.threads;
  w.bands = plan.bands;
  w.unit = plan.slices ? w.ny : 1;
  w.items = w.k * w.bands;

#if ZELROT_BATCH_THREADS
  pthread_t started[max_threads];
  int count = 0;
  if (t > 1) {
    // The workers start with every signal blocked, so that the host's
    // signals (an interrupt from the keyboard, say) reach its own threads.
    sigset_t all, previous;
    sigfillset(&all);
    const bool masked = pthread_sigmask(SIG_BLOCK, &all, &previous) == 0;
    for (; count < t - 1; ++count) {
      if (pthread_create(&started[count], nullptr, worker, &w) != 0) break;
    }
    if (masked) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  work(w);
  for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
#else
  // Windows threads, started and waited for in the same way.
  HANDLE started[max_threads];
  int count = 0;
  for (; count < t - 1; ++count) {
    started[count] = CreateThread(nullptr, 0, worker, &w, 0, nullptr);
    if (started[count] == nullptr) break;
  }
  work(w);
  for (int i = 0; i < count; ++i) {
    WaitForSingleObject(started[i], INFINITE);
    CloseHandle(started[i]);
  }
#endif
}

}  // namespace

BatchPlan batch_plan(std::ptrdiff_t k, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     int threads) {
  BatchPlan plan{1, 1, false};
  if (k < 1 || nx < 1 || ny < 1 || nz < 1) return plan;
  const std::ptrdiff_t samples = nx * ny * nz, rows = ny * nz;
  // Threads: as asked, but no more than the work shares out to.
  std::ptrdiff_t t = threads < 1 ? 1 : threads;
  if (t > max_threads) t = max_threads;
  const std::ptrdiff_t total = samples <= PTRDIFF_MAX / k ? samples * k : PTRDIFF_MAX;
  if (t > total / min_samples_per_thread) t = total / min_samples_per_thread;
  if (t < 1) t = 1;
  // Bands of whole slices when there are enough of them, else of rows.
  std::ptrdiff_t bands = 1;
  if (t > 1 && k < 2 * t) {
    bands = (items_per_thread * t + k - 1) / k;
    plan.slices = nz >= bands;
    const std::ptrdiff_t units = plan.slices ? nz : rows;
    if (bands > units) bands = units;
  }
  if (t > k * bands) t = k * bands;
  plan.threads = static_cast<int>(t);
  plan.bands = bands;
  return plan;
}

void rotate_batch_2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     const float *phi, std::ptrdiff_t k, float cx, float cy, int threads) {
  if (nx < 1 || ny < 1) return;
  Batch w;
  w.in = in;
  w.out = out;
  w.nx = nx;
  w.ny = ny;
  w.nz = 1;
  w.angles = phi;
  w.k = k;
  w.cx = cx;
  w.cy = cy;
  w.cz = 0.0f;
  w.volume = false;
  w.samples = nx * ny;
  w.rows = ny;
  run(w, threads);
}

void rotate_batch_3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     std::ptrdiff_t nz, const float *angles, std::ptrdiff_t k, float cx, float cy,
                     float cz, int threads) {
  if (nx < 1 || ny < 1 || nz < 1) return;
  Batch w;
  w.in = in;
  w.out = out;
  w.nx = nx;
  w.ny = ny;
  w.nz = nz;
  w.angles = angles;
  w.k = k;
  w.cx = cx;
  w.cy = cy;
  w.cz = cz;
  w.volume = true;
  w.samples = nx * ny * nz;
  w.rows = ny * nz;
  run(w, threads);
}
