// Memory for the fuzz targets' sample arrays: a fixed region between two
// pages that can be neither read nor written. An array placed against one of
// them faults on the first access past that end, including an access by a
// vector gather, which the address sanitizer does not see; the other end is
// watched by a sentinel window that must stay as it was.
#ifndef ZELROT_TESTS_FUZZ_GUARDED_ARENA_H
#define ZELROT_TESTS_FUZZ_GUARDED_ARENA_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

class GuardedArena {
 public:
  explicit GuardedArena(std::size_t max_samples) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    usable_ = (max_samples * sizeof(float) + page_ - 1) / page_ * page_;
    char *base = static_cast<char *>(mmap(nullptr, usable_ + 2 * page_, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED || mprotect(base, page_, PROT_NONE) != 0 ||
        mprotect(base + page_ + usable_, page_, PROT_NONE) != 0) {
      std::perror("guarded arena");
      std::abort();
    }
    first_ = base + page_;
  }
  GuardedArena(const GuardedArena &) = delete;
  GuardedArena &operator=(const GuardedArena &) = delete;

  std::size_t capacity() const { return usable_ / sizeof(float); }

  // n samples that end right at the guard page after them, or start right
  // at the one before them.
  float *place(std::size_t n, bool guard_after) const {
    char *at = guard_after ? first_ + usable_ - n * sizeof(float) : first_;
    return reinterpret_cast<float *>(at);
  }
  float *begin() const { return reinterpret_cast<float *>(first_); }
  float *end() const { return reinterpret_cast<float *>(first_ + usable_); }

 private:
  std::size_t page_ = 0, usable_ = 0;
  char *first_ = nullptr;
};

}  // namespace fuzz

#endif
