// The threads that wait between calls (run_items, batch/batch.h): every item runs
// exactly once however many threads help and whether they were awake,
// asleep or not yet started; they end when asked and start again on the
// next call; a child made by fork() starts its own; a call whose threads
// cannot be started does all its work on the calling thread, and the next
// call starts them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace {

// Each item adds one to its own counter, after a little work, so that
// several threads do take items.
struct Counts {
  std::vector<std::atomic<int>> per_item;
  explicit Counts(std::size_t n) : per_item(n) {}
};

void count_item(void *counts, std::ptrdiff_t item) {
  volatile float x = 0.0f;
  for (int i = 0; i < 2000; ++i) x = x + 1.0f;
  static_cast<Counts *>(counts)->per_item[static_cast<std::size_t>(item)].fetch_add(1);
}

// Empty when every item ran exactly once, else the first that did not.
std::string run_and_check(std::ptrdiff_t items, std::ptrdiff_t samples_per_item, int threads) {
  Counts counts(static_cast<std::size_t>(items));
  run_items(items, samples_per_item, count_item, &counts, threads);
  for (std::ptrdiff_t i = 0; i < items; ++i) {
    const int n = counts.per_item[static_cast<std::size_t>(i)].load();
    if (n != 1) return "item " + std::to_string(i) + " ran " + std::to_string(n) + " times";
  }
  return "";
}

// The threads of this process.
int threads_now() {
  int n = 0;
  if (DIR *tasks = opendir("/proc/self/task")) {
    while (dirent *e = readdir(tasks)) n += e->d_name[0] != '.';
    closedir(tasks);
  }
  return n;
}

// Enough work (samples) for every thread asked for, started or woken.
constexpr std::ptrdiff_t big_item = std::ptrdiff_t{1} << 16;

bool under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(Pool, RunsEveryItemOnceWhateverTheThreadsAndTheirState) {
  struct Case {
    std::ptrdiff_t items, samples_per_item;
  };
  // Large and small work, fewer items than threads, one item.
  const Case cases[] = {{64, big_item}, {5, big_item}, {1, big_item}, {300, 16}, {7, 1}};
  for (const int threads : {1, 2, 3, 15, 64}) {
    for (const Case &c : cases) {
      // Back to back (the threads awake), then after they have gone to
      // sleep.
      for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(run_and_check(c.items, c.samples_per_item, threads), "")
            << c.items << " items on " << threads << " threads, round " << round;
      }
      usleep(5000);
      ASSERT_EQ(run_and_check(c.items, c.samples_per_item, threads), "")
          << c.items << " items on " << threads << " threads, after a pause";
    }
  }
  run_items(0, big_item, count_item, nullptr, 8);  // nothing to do, nothing touched
}

TEST(Pool, ThreadsEndWhenAskedAndStartAgain) {
  stop_batch_threads();
  const int before = threads_now();
  ASSERT_EQ(run_and_check(64, big_item, 8), "");
  EXPECT_EQ(threads_now(), before + 7) << "helpers stay between calls";
  ASSERT_EQ(run_and_check(64, big_item, 8), "");
  EXPECT_EQ(threads_now(), before + 7) << "the same helpers serve the next call";
  stop_batch_threads();
  EXPECT_EQ(threads_now(), before);
  stop_batch_threads();  // again: nothing to end
  ASSERT_EQ(run_and_check(64, big_item, 4), "");
  EXPECT_EQ(threads_now(), before + 3);
  stop_batch_threads();
}

TEST(Pool, ChildOfForkStartsItsOwnThreads) {
  // The sanitizer's own allocator is not safe across fork() with threads.
  if (under_address_sanitizer()) GTEST_SKIP() << "the sanitizer's allocator and fork()";
  ASSERT_EQ(run_and_check(64, big_item, 6), "");  // the parent's threads exist
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only this thread was copied: the call must not wait for the parent's.
    const int before = threads_now();
    const bool ok = run_and_check(64, big_item, 6).empty() && threads_now() == before + 5 &&
                    run_and_check(64, big_item, 6).empty();
    stop_batch_threads();
    _exit(ok && threads_now() == before ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(run_and_check(64, big_item, 6), "") << "the parent's threads still serve it";
  stop_batch_threads();
}

TEST(Pool, CallAfterAFailedThreadStart) {
  if (under_address_sanitizer()) GTEST_SKIP() << "the address space limit starves the sanitizer";
  stop_batch_threads();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No room left for a thread's stack, nor one the C library kept from
    // threads that have ended (none is this large): every start fails.
    pthread_attr_t large;
    pthread_attr_init(&large);
    pthread_attr_setstacksize(&large, std::size_t{1} << 30);
    pthread_setattr_default_np(&large);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const rlimit saved = limit;
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                     (rlim_t{1} << 20);
    const int before = threads_now();
    bool ok = setrlimit(RLIMIT_AS, &limit) == 0;
    ok = ok && run_and_check(64, big_item, 8).empty() && threads_now() == before;
    ok = setrlimit(RLIMIT_AS, &saved) == 0 && ok;
    ok = ok && run_and_check(64, big_item, 8).empty() && threads_now() == before + 7;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
