// The compiled part of zelrot_rotate: its common calls in one step, with no
// interpreted code between the arguments and the kernels.
//
//   [out, done] = zelrot_rotate_mex(in, angles)
//   [out, done] = zelrot_rotate_mex(in, angles, center)
//   [out, done] = zelrot_rotate_mex(..., 'Threads', n)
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
//
// A large array is turned on several threads (the batch rotation, whose
// samples are those of the raw call's kernels), `n` of them or, without
// 'Threads', as many as the host reports (nproc in Octave,
// maxNumCompThreads in MATLAB), asked only for such an array; a small one is
// turned on the calling thread, where starting the work on others would
// cost more than it saves. The conversion of a non-single IN is shared out
// in the same way.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "batch/batch.h"
#include "mex.h"
#include "mex/new_output.h"
#include "kernels/rotation.h"

namespace {

// From this many samples on, an array is worth asking the host for its
// thread count (some microseconds) and handing to the threads; below, even
// threads that are awake gain little. Measured: bench/octave_speed.m.
constexpr std::size_t threaded_samples = std::size_t{1} << 17;
// The conversion of IN is shared out in pieces of this many elements.
constexpr std::size_t conversion_piece = std::size_t{1} << 16;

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

// COUNT elements of A (a convertible array) from element FIRST on, as
// single, into TO + FIRST. Each conversion rounds to the nearest single,
// ties to even, as single() does.
void to_single(const mxArray *a, std::size_t count, float *to, std::size_t first = 0) {
  const void *data = static_cast<const char *>(mxGetData(a)) + first * zelrot::element_bytes(mxGetClassID(a));
  to += first;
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

struct Conversion {
  const mxArray *from;
  float *to;
  std::size_t count;
};

void convert_piece(void *conversion, std::ptrdiff_t piece) {
  const Conversion &c = *static_cast<const Conversion *>(conversion);
  const std::size_t first = static_cast<std::size_t>(piece) * conversion_piece;
  const std::size_t n = c.count - first < conversion_piece ? c.count - first : conversion_piece;
  to_single(c.from, n, c.to, first);
}

// The whole of A as single, into TO, on up to THREADS threads.
void convert(const mxArray *a, std::size_t count, float *to, int threads) {
  Conversion c{a, to, count};
  const std::size_t pieces = (count + conversion_piece - 1) / conversion_piece;
  run_items(static_cast<std::ptrdiff_t>(pieces), static_cast<std::ptrdiff_t>(conversion_piece),
            convert_piece, &c, threads);
}

// The value of 'Threads', N: a real scalar of a convertible class holding a
// whole number of at least 1 (0 for anything else). Beyond 4096 it counts
// as 4096, more than the threads any call uses.
int thread_value(const mxArray *a) {
  if (!convertible(a) || mxGetNumberOfElements(a) != 1) return 0;
  const double n = mxGetScalar(a);
  if (!(n >= 1.0) || !std::isfinite(n) || std::floor(n) != n) return 0;  // NaN fails too
  return n >= 4096.0 ? 4096 : static_cast<int>(n);
}

// True for a character array whose text is THREADS in any case.
bool is_threads_name(const mxArray *a) {
  if (mxGetClassID(a) != mxCHAR_CLASS || mxGetNumberOfElements(a) != 7) return false;
  char *text = mxArrayToString(a);
  if (text == nullptr) return false;
  const char *want = "threads";
  bool same = true;
  for (int i = 0; i < 7 && same; ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a')
                                                      : text[i];
    same = c == want[i];
  }
  mxFree(text);
  return same;
}

// The host's thread count: nproc in Octave, maxNumCompThreads in MATLAB
// (1 on a parallel pool's worker); 1 when it cannot be had.
int host_threads() {
#if defined(HAVE_OCTAVE)
  const char *function = "nproc";
#else
  const char *function = "maxNumCompThreads";
#endif
  mxArray *n = nullptr;
  if (mexCallMATLAB(1, &n, 0, nullptr, function) != 0 || n == nullptr) return 1;
  const int threads = thread_value(n);
  mxDestroyArray(n);
  return threads < 1 ? 1 : threads;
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
  // The threads that wait between calls end before the host unloads the
  // module.
  mexAtExit(stop_batch_threads);
  // A trailing 'Threads', N.
  int threads = 0;
  if (nrhs >= 4 && nrhs <= 5 && is_threads_name(prhs[nrhs - 2])) {
    threads = thread_value(prhs[nrhs - 1]);
    if (threads < 1) {
      decline(nlhs, plhs);
      return;
    }
    nrhs -= 2;
  }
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

  const std::size_t count = mxGetNumberOfElements(input);
  if (count >= threaded_samples) {
    if (threads == 0) threads = host_threads();
  } else {
    threads = 1;
  }
  mxArray *out = zelrot::new_output(ndims, dims, mxSINGLE_CLASS, threads);
  if (out == nullptr) {
    decline(nlhs, plhs);
    return;
  }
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
      convert(input, count, static_cast<float *>(mxGetData(converted)), threads);
      in_data = static_cast<const float *>(mxGetData(converted));
    }
    float *out_data = static_cast<float *>(mxGetData(out));
    if (threads > 1 && volume) {
      rotate_batch_3d(in_data, out_data, nx, ny, nz, a, 1, c[0], c[1], c[2], threads);
    } else if (threads > 1) {
      rotate_batch_2d(in_data, out_data, nx, ny, a, 1, c[0], c[1], threads);
    } else if (volume) {
      rot3d(in_data, out_data, nx, ny, nz, a[0], a[1], a[2], 'l', c[0], c[1], c[2]);
    } else {
      rot2d(in_data, out_data, nx, ny, a[0], 'l', c[0], c[1]);
    }
    if (converted != nullptr) mxDestroyArray(converted);
  }
  plhs[0] = out;
  if (nlhs > 1) plhs[1] = flag(1.0);
}
