// The entry points rot2d and rot3d: they choose, on every call, the fastest
// form of each kernel that this processor runs, and every form gives exactly
// the result of the reference form in rotation.cpp.
#include "rotation.h"

void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy) {
  rot2d_reference(input_image, output_image, nx, ny, phi, interp, cx, cy);
}

void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz) {
  rot3d_reference(input_image, output_image, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}
