// The batch rotation: K orientations of one image or volume, on threads
// that stay from one call to the next.
//
// The work is a list of items, each one band of rows of one orientation's
// output; every thread, the calling one included, takes the next item until
// none is left. With many orientations an item is a whole output; with few,
// each output is cut into bands of rows (whole slices when a volume has
// enough of them), so that one big volume keeps every thread busy. Every
// band computes exactly the samples of the whole call (the *_turn_band
// forms), so how the work is cut never changes a bit. Whichever thread
// computes a band is the first to touch its part of the output, so a fresh
// output's pages are faulted in by all the threads at once.
//
// The threads (POSIX) are started on first use and then wait, every signal
// blocked, for the next call: starting and joining a thread costs some tens
// of microseconds here, as much as turning a 256 x 256 image. They end when
// the module's gateway says so (stop_batch_threads, from the host's exit
// hook) or, at the latest, when the module is unloaded. A process made by
// fork() has none of them; the first call there starts its own. On Windows
// the threads are started and joined within each call. A thread is only
// asked to help for a fair share of work (min_samples_per_thread), so small
// calls stay on the calling thread. The C++ thread library is not used: it
// would tie the module to the version of the C++ runtime it was built with,
// and MATLAB loads modules next to its own, often older, one. Nothing here
// can throw or call the host: a thread that cannot be started leaves its
// share to the others.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

// POSIX threads and signal masks: some C libraries declare them only when
// asked to.
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L
#endif

#include "batch/batch.h"

#include <cstddef>
#include <cstdint>

#include "kernels/atomic_word.h"
#include "kernels/rotation.h"

#if defined(_WIN32)
#define ZELROT_BATCH_THREADS 0
#include <windows.h>
#else
#define ZELROT_BATCH_THREADS 1
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

// glibc 2.34 and later define these with newer symbol versions; the oldest
// ones (which they still provide) keep the module loadable on glibc 2.17.
#if ZELROT_BATCH_THREADS && defined(__GLIBC__) && defined(__x86_64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
__asm__(".symver pthread_mutex_trylock,pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.2.5");
#elif ZELROT_BATCH_THREADS && defined(__GLIBC__) && defined(__aarch64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.17");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.17");
__asm__(".symver pthread_mutex_trylock,pthread_mutex_trylock@GLIBC_2.17");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.17");
#endif

namespace {

// The most threads one call uses, and the least work (output samples) worth
// a thread of its own: waking a waiting thread and waiting for it to finish
// costs about as much as turning this many samples.
constexpr int max_threads = batch_max_threads;
constexpr std::ptrdiff_t min_samples_per_thread = batch_min_samples_per_thread;
// A thread that sleeps (or does not exist yet) costs more: waking one takes
// tens of microseconds on these machines, starting one more. It is only
// asked to help with this much work or more.
constexpr std::ptrdiff_t min_samples_per_cold_thread = std::ptrdiff_t{1} << 16;
// With fewer than this many orientations per thread the outputs are cut
// into bands, about this many items per thread, so that threads finishing
// early find work left.
constexpr std::ptrdiff_t items_per_thread = 4;

// One call's list of items.
struct Job {
  std::ptrdiff_t items;
  void (*work)(void *context, std::ptrdiff_t item);
  void *context;
  AtomicWord next{0};  // the next item to take
};

void take_items(Job &job) {
  for (;;) {
    const std::ptrdiff_t item = job.next.fetch_add(1);
    if (item >= job.items) return;
    job.work(job.context, item);
  }
}

#if ZELROT_BATCH_THREADS

// Atomic operations on the pool's counters, each a full barrier: the job's
// fields are written before its tickets are given out, and its samples
// before a helper counts itself out.
std::ptrdiff_t atomic_load(const std::ptrdiff_t *p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
void atomic_store(std::ptrdiff_t *p, std::ptrdiff_t v) { __atomic_store_n(p, v, __ATOMIC_SEQ_CST); }
std::ptrdiff_t atomic_add(std::ptrdiff_t *p, std::ptrdiff_t v) {
  return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST);
}
bool atomic_take(std::ptrdiff_t *p) {  // one off *p if it is above 0
  std::ptrdiff_t v = atomic_load(p);
  while (v > 0) {
    if (__atomic_compare_exchange_n(p, &v, v - 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
      return true;
    }
  }
  return false;
}

void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// How long a thread that has finished its share keeps looking for the next
// job before it goes to sleep: calls that follow each other closely (a loop
// in a script) then find their helpers awake, which waking from sleep would
// cost tens of microseconds each time.
constexpr double keep_awake_seconds = 200e-6;

// The threads that stay between calls. `call` lets one call at a time use
// them (a second call made at the same time from another host thread runs
// on its own thread alone); `lock` and `wake` put idle threads to sleep and
// wake them. The counters are read and written atomically.
struct Pool {
  pthread_mutex_t call;
  pthread_mutex_t lock;
  pthread_cond_t wake;
  pthread_t threads[max_threads];
  int count;                   // threads started and not yet joined (changed under call)
  std::ptrdiff_t generation;   // one more for every job given out, and to stop
  std::ptrdiff_t tickets;      // helpers the current job still wants
  std::ptrdiff_t active;       // threads that may be reading the current job
  std::ptrdiff_t job;          // the current Job, as an address
  std::ptrdiff_t stopping;     // 1: every thread is to end
  std::ptrdiff_t sleepers;     // threads asleep on `wake` (changed under lock)
  std::ptrdiff_t owner;        // the process that started the threads (0: none)
};

Pool pool = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER,
             {}, 0, 0, 0, 0, 0, 0, 0, 0};

std::ptrdiff_t this_process() { return static_cast<std::ptrdiff_t>(getpid()); }

// In a child made by fork() the threads, and any lock another thread held
// at that moment, are the parent's: start from an empty pool.
void forget_parent_threads() {
  const std::ptrdiff_t owner = atomic_load(&pool.owner);
  if (owner == 0 || owner == this_process()) return;
  pthread_mutex_init(&pool.call, nullptr);
  pthread_mutex_init(&pool.lock, nullptr);
  pthread_cond_init(&pool.wake, nullptr);
  pool.count = 0;
  atomic_store(&pool.tickets, 0);
  atomic_store(&pool.active, 0);
  atomic_store(&pool.job, 0);
  atomic_store(&pool.stopping, 0);
  atomic_store(&pool.sleepers, 0);
  atomic_store(&pool.owner, 0);
}

// Wakes one sleeping thread, if one sleeps (all of them when stopping).
// Each thread woken for a job wakes the next while tickets are left, so
// that the caller starts its own share after one wake-up, not after one per
// helper (each costs some microseconds).
void wake_sleepers(bool all) {
  if (!all && atomic_load(&pool.sleepers) == 0) return;
  pthread_mutex_lock(&pool.lock);
  if (all) {
    pthread_cond_broadcast(&pool.wake);
  } else if (pool.sleepers > 0) {
    pthread_cond_signal(&pool.wake);
  }
  pthread_mutex_unlock(&pool.lock);
}

// Waits until the generation differs from `seen`: awake for a while, then
// asleep.
std::ptrdiff_t next_generation(std::ptrdiff_t seen) {
  const double until = seconds_now() + keep_awake_seconds;
  for (int spins = 0;; ++spins) {
    const std::ptrdiff_t g = atomic_load(&pool.generation);
    if (g != seen) return g;
    if ((spins & 63) == 63 && seconds_now() > until) break;
    pause_briefly();
  }
  pthread_mutex_lock(&pool.lock);
  atomic_add(&pool.sleepers, 1);
  std::ptrdiff_t g;
  while ((g = atomic_load(&pool.generation)) == seen) pthread_cond_wait(&pool.wake, &pool.lock);
  atomic_add(&pool.sleepers, -1);
  pthread_mutex_unlock(&pool.lock);
  return g;
}

// `started` is the generation when the thread was started: whatever comes
// after it (the job it was started for, or an end) it sees, however late it
// first runs.
extern "C" void *pool_thread(void *started) {
  std::ptrdiff_t seen = reinterpret_cast<std::ptrdiff_t>(started);
  for (;;) {
    seen = next_generation(seen);
    if (atomic_load(&pool.stopping) != 0) return nullptr;
    // Counted in before taking a ticket, so that the caller, once it has
    // withdrawn the tickets, waits for every thread that may still get one.
    atomic_add(&pool.active, 1);
    if (atomic_take(&pool.tickets)) {
      if (atomic_load(&pool.tickets) > 0) wake_sleepers(false);
      take_items(*reinterpret_cast<Job *>(atomic_load(&pool.job)));
    }
    atomic_add(&pool.active, -1);
  }
}

// Starts threads until `wanted` exist (or one cannot be started). Called
// with `call` held.
void start_threads(int wanted) {
  if (pool.count >= wanted) return;
  // The threads start with every signal blocked, so that the host's
  // signals (an interrupt from the keyboard, say) reach its own threads.
  sigset_t all, previous;
  sigfillset(&all);
  const bool masked = pthread_sigmask(SIG_BLOCK, &all, &previous) == 0;
  void *now = reinterpret_cast<void *>(atomic_load(&pool.generation));
  while (pool.count < wanted) {
    if (pthread_create(&pool.threads[pool.count], nullptr, pool_thread, now) != 0) break;
    __atomic_store_n(&pool.count, pool.count + 1, __ATOMIC_RELAXED);
  }
  if (masked) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pool.count > 0) atomic_store(&pool.owner, this_process());
}

// How many of `helpers` threads are worth asking to help with `samples` of
// work: threads that are awake help with any share worth a thread; waking
// or starting more only pays for larger work. (Read without the lock: a
// guess, which only decides how the work is cut and who is asked.)
std::ptrdiff_t helpers_worth(int helpers, std::ptrdiff_t samples) {
  forget_parent_threads();
  const std::ptrdiff_t awake =
      __atomic_load_n(&pool.count, __ATOMIC_RELAXED) - atomic_load(&pool.sleepers);
  std::ptrdiff_t wanted = samples / min_samples_per_cold_thread - 1;
  if (wanted < awake) wanted = awake;
  if (wanted > helpers) wanted = helpers;
  return wanted < 0 ? 0 : wanted;
}

// Runs the job with up to `helpers` more threads; `samples` is its work.
void run_job(Job &job, int helpers, std::ptrdiff_t samples) {
  forget_parent_threads();
  if (pthread_mutex_trylock(&pool.call) != 0) {
    take_items(job);
    return;
  }
  std::ptrdiff_t wanted = helpers_worth(helpers, samples);
  if (wanted > 0) start_threads(static_cast<int>(wanted));
  if (wanted > pool.count) wanted = pool.count;
  atomic_store(&pool.job, reinterpret_cast<std::ptrdiff_t>(&job));
  atomic_store(&pool.tickets, wanted);
  atomic_add(&pool.generation, 1);
  if (wanted > 0) wake_sleepers(false);
  take_items(job);
  // Every item is taken: a helper not yet at work has nothing left to do.
  atomic_store(&pool.tickets, 0);
  for (int spins = 0; atomic_load(&pool.active) != 0; ++spins) {
    if ((spins & 1023) == 1023) {
      sched_yield();
    } else {
      pause_briefly();
    }
  }
  atomic_store(&pool.job, 0);
  pthread_mutex_unlock(&pool.call);
}

void stop_threads(bool wait_for_call) {
  forget_parent_threads();
  if (wait_for_call) {
    pthread_mutex_lock(&pool.call);
  } else if (pthread_mutex_trylock(&pool.call) != 0) {
    return;  // a call is still running: not the moment
  }
  if (pool.count > 0) {
    atomic_store(&pool.stopping, 1);
    atomic_add(&pool.generation, 1);
    wake_sleepers(true);
    for (int i = 0; i < pool.count; ++i) pthread_join(pool.threads[i], nullptr);
    __atomic_store_n(&pool.count, 0, __ATOMIC_RELAXED);
    atomic_store(&pool.stopping, 0);
  }
  pthread_mutex_unlock(&pool.call);
}

// The last moment the module's code is there: no thread may outlive it.
__attribute__((destructor)) void stop_threads_at_unload() { stop_threads(false); }

#else

// Windows threads, started and waited for within the call.
DWORD WINAPI call_thread(LPVOID job) {
  take_items(*static_cast<Job *>(job));
  return 0;
}

std::ptrdiff_t helpers_worth(int helpers, std::ptrdiff_t) { return helpers; }

void run_job(Job &job, int helpers, std::ptrdiff_t samples) {
  (void)samples;
  HANDLE started[max_threads];
  int count = 0;
  for (; count < helpers; ++count) {
    started[count] = CreateThread(nullptr, 0, call_thread, &job, 0, nullptr);
    if (started[count] == nullptr) break;
  }
  take_items(job);
  for (int i = 0; i < count; ++i) {
    WaitForSingleObject(started[i], INFINITE);
    CloseHandle(started[i]);
  }
}

#endif

// The most threads worth using for `items` items of `samples_per_item`
// output samples each, when `threads` are asked for (not yet limited to the
// number of items).
std::ptrdiff_t useful_threads(std::ptrdiff_t items, std::ptrdiff_t samples_per_item,
                              int threads) {
  std::ptrdiff_t t = threads < 1 ? 1 : threads;
  if (t > max_threads) t = max_threads;
  const std::ptrdiff_t per = samples_per_item < 1 ? 1 : samples_per_item;
  const std::ptrdiff_t total = per <= PTRDIFF_MAX / items ? per * items : PTRDIFF_MAX;
  if (t > total / min_samples_per_thread) t = total / min_samples_per_thread;
  return t < 1 ? 1 : t;
}

struct Batch {
  const float *in;
  float *out;
  std::ptrdiff_t nx, ny, nz;
  const float *angles;
  std::ptrdiff_t k;
  float cx, cy, cz;
  bool volume;
  std::ptrdiff_t samples;  // of one output
  BatchPlan plan;          // how each output is cut into bands
};

// One item: a band of one orientation's output, turned by the band entry
// points of kernels/rotation.h: the module's own form, the same sines and
// cosines and the same arithmetic as its rot2d and rot3d.
void run_item(void *batch, std::ptrdiff_t item) {
  const Batch &w = *static_cast<const Batch *>(batch);
  const std::ptrdiff_t j = item / w.plan.bands, b = item % w.plan.bands;
  const BatchBand band = batch_band(w.plan, w.ny, w.nz, b);
  const std::ptrdiff_t first = band.first, end = band.end;
  float *out = w.out + j * w.samples;
  if (w.volume) {
    rot3d_band(w.in, out, w.nx, w.ny, w.nz, w.angles[j], w.angles[w.k + j],
               w.angles[2 * w.k + j], 'l', w.cx, w.cy, w.cz, first, end);
  } else {
    rot2d_band(w.in, out, w.nx, w.ny, w.angles[j], 'l', w.cx, w.cy, first, end);
  }
}

void run(Batch &w, int threads) {
  if (w.k <= 0 || w.samples <= 0) return;
  BatchPlan plan = batch_plan(w.k, w.nx, w.ny, w.nz, threads);
  // Cut for the threads that will help: work that only the calling thread
  // does is turned whole, in the fast forms' own order of tiles.
  const std::ptrdiff_t total = w.samples <= PTRDIFF_MAX / w.k ? w.samples * w.k : PTRDIFF_MAX;
  const std::ptrdiff_t helpers = plan.threads > 1 ? helpers_worth(plan.threads - 1, total) : 0;
  if (helpers + 1 < plan.threads) {
    plan = batch_plan(w.k, w.nx, w.ny, w.nz, static_cast<int>(helpers + 1));
  }
  w.plan = plan;
  const std::ptrdiff_t items = w.k * plan.bands;
  Job job{items, run_item, &w};
  if (plan.threads > 1) {
    run_job(job, plan.threads - 1, total);
  } else {
    take_items(job);
  }
}

}  // namespace

BatchPlan batch_plan(std::ptrdiff_t k, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     int threads) {
  BatchPlan plan{1, 1, false};
  if (k < 1 || nx < 1 || ny < 1 || nz < 1) return plan;
  const std::ptrdiff_t samples = nx * ny * nz, rows = ny * nz;
  // Threads: as asked, but no more than the work shares out to.
  std::ptrdiff_t t = useful_threads(k, samples, threads);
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

BatchBand batch_band(const BatchPlan &plan, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     std::ptrdiff_t b) {
  const std::ptrdiff_t unit = plan.slices ? ny : 1, rows = ny * nz;
  const std::ptrdiff_t units = rows / unit;
  const std::ptrdiff_t q = units / plan.bands, r = units % plan.bands;
  const auto edge = [&](std::ptrdiff_t e) { return unit * (q * e + (r * e) / plan.bands); };
  return {edge(b), b + 1 == plan.bands ? rows : edge(b + 1)};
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
  run(w, threads);
}

void run_items(std::ptrdiff_t items, std::ptrdiff_t samples_per_item,
               void (*work)(void *context, std::ptrdiff_t item), void *context, int threads) {
  if (items <= 0) return;
  Job job{items, work, context};
  std::ptrdiff_t t = useful_threads(items, samples_per_item, threads);
  if (t > items) t = items;
  if (t > 1) {
    const std::ptrdiff_t per = samples_per_item < 1 ? 1 : samples_per_item;
    run_job(job, static_cast<int>(t - 1), per <= PTRDIFF_MAX / items ? per * items : PTRDIFF_MAX);
  } else {
    take_items(job);
  }
}

void stop_batch_threads() {
#if ZELROT_BATCH_THREADS
  stop_threads(true);
#endif
}
