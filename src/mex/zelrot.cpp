// The gateway: the module's only entry point. It checks the five arguments in
// a fixed order, answers the first misuse with a fixed message, and hands the
// call to rot2d or rot3d. It allocates nothing and holds nothing that needs a
// destructor when a message is raised, since some hosts leave this function
// on an error without unwinding it; the one thing the host hands over to it,
// the copy of the interpolation text, it gives back before any message.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mex.h"
#include "kernels/rotation.h"

namespace {

const char usage_message[] =
    "5 input arguments required.\n"
    " Syntax: rot3d(input_image,output_image,[Angle(s)],Interpolation_type,[center])";
const char angles_message[] =
    "Angle(s) must be single, with at least 1 element for an image or 3 for a volume.\n";
const char center_message[] =
    "Center must be single, with at least 2 elements for an image or 3 for a volume.\n";
const char shared_storage_message[] =
    "Output image must not share storage with the input image.\n";
const char complex_message[] = "Input volumes must be real.\n";

// True when the array holds at least `needed` elements, counted from its
// dimensions. Nothing is read from the array's storage.
bool has_elements(const mxArray *array, mwSize needed) {
  const mwSize ndims = mxGetNumberOfDimensions(array);
  const mwSize *dims = mxGetDimensions(array);
  mwSize count = 1;
  for (mwSize i = 0; i < ndims; ++i) {
    if (dims[i] <= 0) return false;
    // Saturates at `needed`, so the product stays tiny and cannot overflow.
    count = (count >= needed || dims[i] >= needed) ? needed : count * dims[i];
  }
  return count >= needed;
}

// A single-precision array with at least `needed` elements.
bool is_single_vector(const mxArray *array, mwSize needed) {
  return mxIsSingle(array) && has_elements(array, needed);
}

// True when two runs of `bytes` bytes each, starting at `a` and `b`, have a
// byte in common. The addresses are compared as integers, since comparing
// pointers into different arrays is undefined. Runs that merely touch, and
// empty runs, share nothing. The runs are real storage, so no end overflows.
bool storage_overlaps(const void *a, const void *b, std::uintptr_t bytes) {
  if (bytes == 0) return false;
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(a);
  const std::uintptr_t second = reinterpret_cast<std::uintptr_t>(b);
  return first < second + bytes && second < first + bytes;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)plhs;
  if (nrhs != 5) {
    mexPrintf("%d", nrhs);
    mexErrMsgTxt(usage_message);
    return;
  }
  if (nlhs > 1) {
    mexErrMsgTxt("Too many output arguments.");
    return;
  }
  const mxArray *input = prhs[0];
  const mxArray *output = prhs[1];
  const mxArray *angles = prhs[2];
  const mxArray *interpolation = prhs[3];
  const mxArray *center = prhs[4];

  if (!mxIsSingle(input) || !mxIsSingle(output)) {
    mexErrMsgTxt("Input volumes must be single.\n");
    return;
  }
  if (mxGetNumberOfDimensions(input) != mxGetNumberOfDimensions(output)) {
    mexErrMsgTxt("Image volumes must have same dimensions.\n");
    return;
  }
  // The copy of the text is ours to release, and not every host releases it
  // when the call ends: it is given back as soon as its first character is
  // taken, before any message can end the call. A non-character argument
  // yields no text at all.
  char *interp_text = mxArrayToString(interpolation);
  const bool linear = interp_text != nullptr && std::strcmp(interp_text, "linear") == 0;
  const char interp = linear ? interp_text[0] : '\0';
  if (interp_text != nullptr) mxFree(interp_text);
  if (!linear) {
    mexErrMsgTxt("Unknown interpolation type ... only linear interpolation implemented\n");
    return;
  }

  const mwSize ndims = mxGetNumberOfDimensions(input);
  const mwSize *in_dims = mxGetDimensions(input);
  const mwSize *out_dims = mxGetDimensions(output);
  const float *center_data = static_cast<const float *>(mxGetData(center));
  const float *angle_data = static_cast<const float *>(mxGetData(angles));

  if (ndims != 2 && ndims != 3) return;  // 4 or more dimensions: nothing to do

  const bool volume = ndims == 3;
  for (mwSize i = 0; i < ndims; ++i) {
    if (out_dims[i] != in_dims[i]) {
      mexErrMsgTxt(volume ? "Volumes must have same size.\n" : "Images must have same size.\n");
      return;
    }
  }
  const std::ptrdiff_t nx = static_cast<std::ptrdiff_t>(in_dims[0]);
  const std::ptrdiff_t ny = static_cast<std::ptrdiff_t>(in_dims[1]);
  const std::ptrdiff_t nz = volume ? static_cast<std::ptrdiff_t>(in_dims[2]) : 1;

  // mxGetData gives only the real part of a complex array: a complex input
  // would be turned by its real part alone, and a complex output would keep
  // its imaginary part.
  if (mxIsComplex(input) || mxIsComplex(output)) {
    mexErrMsgTxt(complex_message);
    return;
  }
  // Taken only now: Octave 7 converts a complex array when its storage is
  // asked for, and then loses the dimension vector it handed out before, a
  // leak on every refused complex call.
  const float *in_data = static_cast<const float *>(mxGetData(input));
  float *out_data = static_cast<float *>(mxGetData(output));
  // Storage shared in any part (the same array twice, or two views into one,
  // such as Octave's column ranges A(:, 1:6) and A(:, 2:7)) would be
  // overwritten while it is still read. Both arrays have the same sizes, and
  // empty ones have nothing to write.
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(nx) *
                               static_cast<std::uintptr_t>(ny) *
                               static_cast<std::uintptr_t>(nz) * sizeof(float);
  if (storage_overlaps(in_data, out_data, bytes)) {
    mexErrMsgTxt(shared_storage_message);
    return;
  }
  if (!is_single_vector(angles, volume ? 3 : 1)) {
    mexErrMsgTxt(angles_message);
    return;
  }
  if (!is_single_vector(center, volume ? 3 : 2)) {
    mexErrMsgTxt(center_message);
    return;
  }

  if (volume) {
    rot3d(in_data, out_data, nx, ny, nz, angle_data[0], angle_data[1], angle_data[2], interp,
          center_data[0], center_data[1], center_data[2]);
  } else {
    rot2d(in_data, out_data, nx, ny, angle_data[0], interp, center_data[0], center_data[1]);
  }
}
