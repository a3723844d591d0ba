// Rotation kernels: turning single-precision sample arrays about a centre.
//
// Sample arrays are contiguous: the sample at (x, y, z) lies at index
// x + nx*y + nx*ny*z. Positions are in samples, the first sample of an axis at
// 0 and the last at n - 1. Angles are in degrees. The kernels keep no state,
// allocate nothing and never read or write outside the arrays they are given.
// Nothing here knows anything of MATLAB or Octave.
//
// These are the forms of the platform the module is built for (64-bit Linux,
// 64-bit Windows, Intel or Apple Silicon macOS, ARM Linux, 32-bit Linux or
// 32-bit Windows); platforms/platform_forms.h declares
// every platform's form by name, for the tests. The sizes are signed integers
// as wide as a pointer.
#ifndef ZELROT_ROTATION_H
#define ZELROT_ROTATION_H

#include <cstddef>

// The x87 forms (32-bit x86 with GCC or Clang) turn whole arrays only.
#if defined(__i386__) && defined(__GNUC__)
#define ZELROT_KERNEL_BANDS 0
#else
#define ZELROT_KERNEL_BANDS 1
#endif

// Sine and cosine of an angle in degrees (the radian value and the routine
// that takes its sine and cosine are the platform's).
void trig_sincos(float angle, float *sine, float *cosine);

// As trig_sincos, except that the 16 angles 0, 30, 45, ..., 330 (compared
// with IEEE equality, so -0 matches 0 and nothing is reduced modulo 360) give
// their exact sines and cosines, or the nearest floats of sqrt(3)/2, sqrt(2)/2.
void angle_sincos(float angle, float *sine, float *cosine);

// Turns an nx-by-ny image by phi degrees about (cx, cy), bilinear
// interpolation, 0 outside. Does nothing unless interp is 'l' and ny >= 1.
// input_image and output_image must not overlap.
void rot2d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           float phi, char interp, float cx, float cy);

// Turns an nx-by-ny-by-nz volume by the z-x-z Euler angles phi, theta, psi
// (first phi about z, then theta about x, then psi about z) about
// (cx, cy, cz), trilinear interpolation, 0 outside. Does nothing unless interp
// is 'l' and nz >= 1. input_image and output_image must not overlap.
void rot3d(const float *input_image, float *output_image, std::ptrdiff_t nx, std::ptrdiff_t ny,
           std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);

// The same turns over a band of whole output rows, rows row_begin to
// row_end - 1 (in 3-D the rows run through the whole volume, row z * ny + y),
// writing exactly the samples the whole turn writes there and nothing else;
// a band past either end is cut to the rows that exist. The threads of the
// batch functions each turn bands. Only in the 64-bit forms (the x87 forms
// of 32-bit Linux and Windows have none).
#if ZELROT_KERNEL_BANDS
void rot2d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, float phi, char interp, float cx, float cy,
                std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void rot3d_band(const float *input_image, float *output_image, std::ptrdiff_t nx,
                std::ptrdiff_t ny, std::ptrdiff_t nz, float phi, float psi, float theta,
                char interp, float cx, float cy, float cz, std::ptrdiff_t row_begin,
                std::ptrdiff_t row_end);
#endif

#endif
