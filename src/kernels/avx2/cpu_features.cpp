// Whether this processor runs the AVX2 forms: asked of CPUID and XGETBV once
// per process.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/avx2/avx2_forms.h"

#include <cstddef>

#include "kernels/atomic_word.h"

#if ZELROT_HAVE_AVX2_FORM
#include <cpuid.h>
#endif

namespace {

// What CPUID and XGETBV say of AVX2. On a virtual machine every CPUID traps
// to the hypervisor and costs one to three microseconds, more than a whole
// small call, so it is asked only once (cpu_has_avx2).
bool ask_cpu_avx2() {
#if ZELROT_HAVE_AVX2_FORM
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  const unsigned osxsave = 1u << 27;
  const unsigned avx = 1u << 28;
  if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
  // XCR0 bits 1 and 2: the system saves the SSE and the AVX register state.
  unsigned xcr0_lo, xcr0_hi;
  __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  (void)xcr0_hi;
  if ((xcr0_lo & 0x6u) != 0x6u) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & (1u << 5)) != 0;
#else
  return false;
#endif
}

// The answer, once known: 0 not yet asked, 1 no, 2 yes. Threads that ask at
// the same moment may each ask the processor, and store the same answer; no
// lock and no guarded static (whose guard would need the C++ runtime
// library, which the modules do not link).
AtomicWord avx2_answer{0};

}  // namespace

bool cpu_has_avx2() {
  std::ptrdiff_t answer = avx2_answer.load();
  if (answer == 0) {
    answer = ask_cpu_avx2() ? 2 : 1;
    avx2_answer.store(answer);
  }
  return answer == 2;
}
