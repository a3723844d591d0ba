// A new single array for a compiled function to fill and return, made so
// that returning it costs as little as the host allows. Every sample of it
// is written before the function returns.
//
// Octave copies every array a compiled function creates itself (with
// mxCreateNumericArray and the like) when the function returns it: the
// caller gets the data at another address. Measured here (Octave 7.3), the
// copy costs about 0.11 us per KiB: for 32 x 32 x 32 samples more than the
// rest of a rotation, for a 256 MiB batch of rotations about a fifth of the
// call. An array that Octave's own zeros() made is an Octave value already
// and comes back as it is, but asking zeros() for it costs about 6 us, as
// much as copying some 55 KiB. So under Octave an output of at least 64 KiB
// is asked of the built-in zeros (called as builtin('zeros', ...), which no
// function on the path can stand in for), and its class and dimensions are
// checked before anyone writes into it; a smaller one is created unfilled
// and copied on return. An allocation that fails in zeros() is Octave's own
// error, as it is for any array Octave makes. MATLAB hands back what
// mxCreateNumericArray made, so elsewhere that is all.
#ifndef ZELROT_NEW_OUTPUT_H
#define ZELROT_NEW_OUTPUT_H

#include "mex.h"

namespace zelrot {

// Null when the host has no memory for it (or, under Octave, zeros() gave
// back something other than a real single array of these dimensions).
inline mxArray *new_output(mwSize ndims, const mwSize *dims) {
#if defined(HAVE_OCTAVE)
  // The caller has made sure the element count fits; the bytes are counted
  // only up to the threshold.
  constexpr double from_zeros_bytes = 64.0 * 1024.0;
  double bytes = sizeof(float);
  for (mwSize i = 0; i < ndims && bytes < from_zeros_bytes; ++i) {
    bytes *= static_cast<double>(dims[i]);
  }
  if (bytes < from_zeros_bytes) {
    return mxCreateUninitNumericArray(ndims, dims, mxSINGLE_CLASS, mxREAL);
  }
  const mwSize row[2] = {1, ndims};
  mxArray *args[3] = {mxCreateString("zeros"), mxCreateNumericArray(2, row, mxDOUBLE_CLASS, mxREAL),
                      mxCreateString("single")};
  double *size = static_cast<double *>(mxGetData(args[1]));
  for (mwSize i = 0; i < ndims; ++i) size[i] = static_cast<double>(dims[i]);
  mxArray *out = nullptr;
  const int failed = mexCallMATLAB(1, &out, 3, args, "builtin");
  for (mxArray *a : args) mxDestroyArray(a);
  if (failed != 0 || out == nullptr) return nullptr;
  // zeros() drops trailing dimensions of 1, as every array does.
  mwSize kept = ndims;
  while (kept > 2 && dims[kept - 1] == 1) --kept;
  bool same = mxIsSingle(out) && !mxIsComplex(out) && mxGetNumberOfDimensions(out) == kept;
  for (mwSize i = 0; same && i < kept; ++i) same = mxGetDimensions(out)[i] == dims[i];
  if (!same) {
    mxDestroyArray(out);
    return nullptr;
  }
  return out;
#else
  return mxCreateNumericArray(ndims, dims, mxSINGLE_CLASS, mxREAL);
#endif
}

}  // namespace zelrot

#endif
