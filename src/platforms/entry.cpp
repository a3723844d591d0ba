// The module's kernels: the entry points of kernels/rotation.h, bound to the form of
// the platform this file is compiled for. The platform is told by macros that
// GCC, Clang and Microsoft's compiler all set for their targets.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include "kernels/rotation.h"
#include "platforms/platform_forms.h"

#if defined(__APPLE__) && (defined(__aarch64__) || defined(__arm64__))
namespace platform = macos_arm64;
#elif defined(__APPLE__)
namespace platform = macos64;
#elif defined(_WIN32) && defined(__i386__) && defined(__GNUC__)
namespace platform = windows32;  // x87 arithmetic: MinGW on 32-bit x86
#elif defined(_WIN32)
#if !ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED
#error "zelrot: the 64-bit Windows form needs double arithmetic rounded to double at every step (SSE2): build for x64, or for 32-bit x86 with /arch:SSE2, or with MinGW's GCC for its x87 form"
#endif
namespace platform = windows64;  // _WIN64, _M_X64, _M_ARM64, or a Windows without x87 form
#elif defined(__i386__) && defined(__GNUC__)
namespace platform = linux32;
#elif defined(__aarch64__) || defined(_M_ARM64)
namespace platform = linux_arm64;
#else
namespace platform = linux64;  // x86-64 Linux, and any other system
#endif

void trig_sincos(float angle, float *sine, float *cosine) {
  platform::trig_sincos(angle, sine, cosine);
}

void angle_sincos(float angle, float *sine, float *cosine) {
  platform::angle_sincos(angle, sine, cosine);
}

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  platform::rot2d(input_image, output_image, nx, ny, phi, interp, cx, cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  platform::rot3d(input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}

#if ZELROT_KERNEL_BANDS
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  platform::rot2d_band(input_image, output_image, nx, ny, phi, interp, cx, cy, row_begin,
                       row_end);
}

void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end) {
  platform::rot3d_band(input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz,
                       row_begin, row_end);
}
#endif
