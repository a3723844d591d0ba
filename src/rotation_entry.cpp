// The module's kernels: the entry points of rotation.h, bound to the form of
// the platform this file is compiled for.
#include "rotation.h"
#include "rotation_forms.h"

#if defined(__APPLE__)
namespace platform = macos64;
#elif defined(__i386__) && defined(_WIN32)
namespace platform = windows32;
#elif defined(__i386__)
namespace platform = linux32;
#else
namespace platform = linux64;
#endif

void trig_sincos(float angle, float *sine, float *cosine) {
  // The platform:: qualifier is what reaches the form chosen above; an unqualified call here would
  // find this same function and recurse without end. The same holds for the three entry points
  // below.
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
  // The angles run phi, psi, theta. All three are plain floats, so a swapped pair would still
  // compile and turn the volume wrongly.
  platform::rot3d(input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}
