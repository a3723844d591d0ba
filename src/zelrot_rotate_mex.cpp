// The compiled part of zelrot_rotate: its common calls in one step, with no
// interpreted code between the arguments and the kernels.
//
//   [out, done] = zelrot_rotate_mex(in, angles)
//   [out, done] = zelrot_rotate_mex(in, angles, center)
//
// One rotation: an image (2-D IN) by one angle, or a volume (3-D IN) by
// three, about the default centre (CENTER omitted or empty) or a given one
// of two or three elements. IN, ANGLES and CENTER may each be of any real,
// full numeric class but the 64-bit integers, and are converted to single
// as the host's single() converts them (to the nearest single, ties to
// even). OUT is a new single array of IN's size holding exactly the samples
// that the raw call
//   zelrot(single(IN), OUT, single(ANGLES), 'linear', single(CENTER))
// writes into a fresh OUT, by the same kernels, and DONE is 1.
//
// Anything else (other classes, sparse or complex arrays, other counts of
// angles or centre elements, an image with three angles, other argument
// counts) is declined, never refused: OUT is [] and DONE is 0, and
// zelrot_rotate goes on with its own checks, which name what is wrong. So
// this function raises nothing of its own; only the host can, when memory
// runs out.
//
// The default centres are zelrot_rotate's: (size - 1) / 2 for an image,
// floor(size / 2) for a volume, each computed exactly and rounded to single.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cstddef>
#include <cstdint>

#include "mex.h"
#include "new_output.h"
#include "rotation.h"

namespace {

// A real, full, numeric array whose class converts to single here as the
// host's single() does: double, single and the integers of up to 32 bits.
// (A 64-bit integer above 2^53 could round differently through double.)
bool convertible(const mxArray *a) {
  if (mxIsComplex(a) || mxIsSparse(a)) return false;
  switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS:
    case mxSINGLE_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return true;
    default:
      return false;
  }
}

template <typename T>
void convert_from(const void *data, std::size_t count, float *to) {
  const T *from = static_cast<const T *>(data);
  for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(from[i]);
}

// COUNT elements of A (a convertible array) as single, into TO. Each
// conversion rounds to the nearest single, ties to even, as single() does.
void to_single(const mxArray *a, std::size_t count, float *to) {
  const void *data = mxGetData(a);
  switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS: convert_from<double>(data, count, to); break;
    case mxSINGLE_CLASS: convert_from<float>(data, count, to); break;
    case mxINT8_CLASS: convert_from<std::int8_t>(data, count, to); break;
    case mxUINT8_CLASS: convert_from<std::uint8_t>(data, count, to); break;
    case mxINT16_CLASS: convert_from<std::int16_t>(data, count, to); break;
    case mxUINT16_CLASS: convert_from<std::uint16_t>(data, count, to); break;
    case mxINT32_CLASS: convert_from<std::int32_t>(data, count, to); break;
    case mxUINT32_CLASS: convert_from<std::uint32_t>(data, count, to); break;
    default: break;
  }
}

// A new single array (its samples not yet set) for the converted IN.
mxArray *new_single(mwSize ndims, const mwSize *dims) {
#if defined(HAVE_OCTAVE)
  return mxCreateUninitNumericArray(ndims, dims, mxSINGLE_CLASS, mxREAL);
#else
  return mxCreateNumericArray(ndims, dims, mxSINGLE_CLASS, mxREAL);
#endif
}

mxArray *flag(double value) {
  const mwSize one[2] = {1, 1};
  mxArray *a = mxCreateNumericArray(2, one, mxDOUBLE_CLASS, mxREAL);
  if (a != nullptr) *static_cast<double *>(mxGetData(a)) = value;
  return a;
}

// Declines the call: OUT = [], DONE = 0.
void decline(int nlhs, mxArray *plhs[]) {
  const mwSize none[2] = {0, 0};
  plhs[0] = mxCreateNumericArray(2, none, mxDOUBLE_CLASS, mxREAL);
  if (nlhs > 1) plhs[1] = flag(0.0);
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 2 || nrhs > 3 || nlhs > 2) {
    decline(nlhs, plhs);
    return;
  }
  const mxArray *input = prhs[0];
  const mxArray *angles = prhs[1];
  const mxArray *center = nrhs == 3 ? prhs[2] : nullptr;
  if (center != nullptr && convertible(center) && mxGetNumberOfElements(center) == 0) {
    center = nullptr;  // [] (real, of a class taken here): the default centre
  }

  const mwSize ndims = mxGetNumberOfDimensions(input);
  const bool volume = ndims == 3;
  const std::size_t angles_needed = volume ? 3 : 1;
  const std::size_t center_needed = volume ? 3 : 2;
  if ((ndims != 2 && ndims != 3) || !convertible(input) || !convertible(angles) ||
      mxGetNumberOfElements(angles) != angles_needed ||
      (center != nullptr &&
       (!convertible(center) || mxGetNumberOfElements(center) != center_needed))) {
    decline(nlhs, plhs);
    return;
  }

  const mwSize *dims = mxGetDimensions(input);
  const std::ptrdiff_t nx = static_cast<std::ptrdiff_t>(dims[0]);
  const std::ptrdiff_t ny = static_cast<std::ptrdiff_t>(dims[1]);
  const std::ptrdiff_t nz = volume ? static_cast<std::ptrdiff_t>(dims[2]) : 1;
  float a[3] = {0.0f, 0.0f, 0.0f};
  float c[3] = {0.0f, 0.0f, 0.0f};
  to_single(angles, angles_needed, a);
  if (center != nullptr) {
    to_single(center, center_needed, c);
  } else if (volume) {
    c[0] = static_cast<float>(nx / 2);
    c[1] = static_cast<float>(ny / 2);
    c[2] = static_cast<float>(nz / 2);
  } else {
    c[0] = static_cast<float>((static_cast<double>(nx) - 1.0) / 2.0);
    c[1] = static_cast<float>((static_cast<double>(ny) - 1.0) / 2.0);
  }

  mxArray *out = zelrot::new_output(ndims, dims);
  if (out == nullptr) {
    decline(nlhs, plhs);
    return;
  }
  const std::size_t count = mxGetNumberOfElements(input);
  if (count > 0) {
    mxArray *converted = nullptr;
    const float *in_data = nullptr;
    if (mxIsSingle(input)) {
      in_data = static_cast<const float *>(mxGetData(input));
    } else {
      converted = new_single(ndims, dims);
      if (converted == nullptr) {
        mxDestroyArray(out);
        decline(nlhs, plhs);
        return;
      }
      to_single(input, count, static_cast<float *>(mxGetData(converted)));
      in_data = static_cast<const float *>(mxGetData(converted));
    }
    float *out_data = static_cast<float *>(mxGetData(out));
    if (volume) {
      rot3d(in_data, out_data, nx, ny, nz, a[0], a[1], a[2], 'l', c[0], c[1], c[2]);
    } else {
      rot2d(in_data, out_data, nx, ny, a[0], 'l', c[0], c[1]);
    }
    if (converted != nullptr) mxDestroyArray(converted);
  }
  plhs[0] = out;
  if (nlhs > 1) plhs[1] = flag(1.0);
}
