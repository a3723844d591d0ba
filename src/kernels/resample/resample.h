// The resampling kernels behind zelrot_rotate's options: nearest, linear and
// cubic interpolation, a fill value for sources outside the input, an output
// of its own size, and any rotation given by its coefficients, with a shift
// and the output's frame folded into one output-side centre. Nothing here
// knows anything of MATLAB or Octave; the kernels keep no state, allocate
// nothing and never read or write outside the arrays they are given.
//
// The arithmetic is that of the 64-bit builds' raw turns (kernels/reference_turns.cpp),
// every product and sum rounded to single on its own:
//
//   2-D   the relative coordinates are running sums, dx = -ox at the start
//         of every row and dx + 1 after each sample, dy = -oy before the first
//         row and dy + 1 after each row; the source position is
//           sx = (cx + a11*dx) + a12*dy,   sy = (cy + a21*dx) + a22*dy.
//   3-D   dx = float(x) - ox, dy = float(y) - oy, dz = float(z) - oz, each
//         one rounded subtraction (never truncated); the source position is
//           sx = ((m11*dx + cx) + m12*dy) + m13*dz, and likewise sy, sz.
//
// (cx, cy, cz) is the centre of rotation, (ox, oy, oz) the output position
// whose source is that centre: the centre itself for the raw call's output,
// moved by a shift and by the offset of a larger output's frame. With the
// coefficients of the raw call's angles and o equal to c (in 3-D a whole-
// numbered c, where float(x) - c is the raw call's truncated difference),
// linear interpolation gives the raw call's samples bit for bit, except that
// a source outside the input gives the fill value instead of 0.
//
// Per method, with n the axis's size and p a source coordinate:
//   nearest  the input sample at i = floor(p), plus 1 when p - floor(p) >= 0.5;
//            inside when 0 <= i <= n - 1 on every axis. A NaN coordinate is
//            outside: the sample is the fill value.
//   linear   the raw call's interpolation; inside when 0 <= p <= n - 1 on
//            every axis. A NaN coordinate gives NaN, as in the raw call.
//   cubic    Keys' cubic convolution with a = -0.5 (keys_weights), 4 samples
//            per axis at i - 1 ... i + 2 around i = trunc(p), each index held
//            to [0, n - 1]; inside as for linear; a NaN coordinate gives NaN.
//            Along x first, then y, then z, each sum
//            ((w0*s0 + w1*s1) + w2*s2) + w3*s3.
//
// Bands: as the raw turns' bands (platforms/platform_forms.h), rows row_begin to
// row_end - 1 of the output, a row being one y in 2-D and z * my + y in 3-D;
// a band past either end is cut to the rows that exist. Input and output
// must not overlap.
#ifndef ZELROT_ROTATION_RESAMPLE_H
#define ZELROT_ROTATION_RESAMPLE_H

#include <cstddef>

#include "kernels/turn_common.h"

namespace resample {

enum class Method { nearest, linear, cubic };

// source = centre + a * (output position - o), in the grouping above.
struct Turn2d {
  float a11, a12, a21, a22;
  float cx, cy;
  float ox, oy;
};

struct Turn3d {
  Rot3dCoefficients m;
  float cx, cy, cz;
  float ox, oy, oz;
};

// The coefficients of the raw call's 2-D angle: the transpose of the turn
// by phi, so that its samples are the raw call's (cy + (-sin)*dx is
// cy - sin*dx exactly).
inline Turn2d turn2d_of_angle(float sin_phi, float cos_phi, float cx, float cy, float ox,
                              float oy) {
  return Turn2d{cos_phi, sin_phi, -sin_phi, cos_phi, cx, cy, ox, oy};
}

// Keys' cubic convolution kernel with a = -0.5 at the four samples around a
// position with fractional part t: w[j] weighs the sample at i - 1 + j. The
// one order of operations every form uses.
inline void keys_weights(float t, float w[4]) {
  w[0] = ((-0.5f * t + 1.0f) * t - 0.5f) * t;
  w[1] = ((1.5f * t - 2.5f) * t) * t + 1.0f;
  w[2] = ((-1.5f * t + 2.0f) * t + 0.5f) * t;
  w[3] = ((0.5f * t - 0.5f) * t) * t;
}

// Float samples by any method. The input is nx x ny (x nz), the output
// mx x my (x mz).
void resample2d_band_reference(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float *out,
                               std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn,
                               Method method, float fill, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end);
void resample3d_band_reference(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny,
                               std::ptrdiff_t nz, float *out, std::ptrdiff_t mx,
                               std::ptrdiff_t my, std::ptrdiff_t mz, const Turn3d &turn,
                               Method method, float fill, std::ptrdiff_t row_begin,
                               std::ptrdiff_t row_end);

// Nearest for samples of any class, which are only copied: `width` bytes
// each (1, 2, 4 or 8; any other width writes nothing), `fill` one sample of
// that width.
void nearest2d_band_reference(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                              void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                              const Turn2d &turn, const void *fill, std::ptrdiff_t row_begin,
                              std::ptrdiff_t row_end);
void nearest3d_band_reference(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                              std::ptrdiff_t nz, void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                              std::ptrdiff_t mz, const Turn3d &turn, const void *fill,
                              std::ptrdiff_t row_begin, std::ptrdiff_t row_end);

// The fastest form this processor runs (AVX2 or the reference), chosen once
// per process; bit-identical to the reference.
void resample2d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float *out,
                     std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, Method method,
                     float fill, std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void resample3d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     float *out, std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz,
                     const Turn3d &turn, Method method, float fill, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end);
void nearest2d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny, void *out,
                    std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end);
void nearest3d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                    std::ptrdiff_t nz, void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                    std::ptrdiff_t mz, const Turn3d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end);

}  // namespace resample

#endif
