// One machine word that threads read and change at once without a data
// race, with relaxed ordering (each user needs no more). GCC and Clang get
// their built-in atomic operations, which need no header and no library
// (libc++'s <atomic> wants POSIX declarations that the macOS cross-build's C
// headers do not give); other compilers std::atomic.
#ifndef ZELROT_ATOMIC_WORD_H
#define ZELROT_ATOMIC_WORD_H

#include <cstddef>

#if !defined(__GNUC__)
#include <atomic>
#endif

class AtomicWord {
 public:
  explicit constexpr AtomicWord(std::ptrdiff_t value) : value_(value) {}
  AtomicWord(const AtomicWord &) = delete;
  AtomicWord &operator=(const AtomicWord &) = delete;

#if defined(__GNUC__)
  std::ptrdiff_t load() const { return __atomic_load_n(&value_, __ATOMIC_RELAXED); }
  void store(std::ptrdiff_t v) { __atomic_store_n(&value_, v, __ATOMIC_RELAXED); }
  // Adds v and returns the value before.
  std::ptrdiff_t fetch_add(std::ptrdiff_t v) {
    return __atomic_fetch_add(&value_, v, __ATOMIC_RELAXED);
  }

 private:
  std::ptrdiff_t value_;
#else
  std::ptrdiff_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(std::ptrdiff_t v) { value_.store(v, std::memory_order_relaxed); }
  std::ptrdiff_t fetch_add(std::ptrdiff_t v) {
    return value_.fetch_add(v, std::memory_order_relaxed);
  }

 private:
  std::atomic<std::ptrdiff_t> value_;
#endif
};

#endif
