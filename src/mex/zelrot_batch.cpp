// The gateway of zelrot_batch: one image or volume turned to K orientations,
//
//   out = zelrot_batch(input, angles, center, threads)
//         zelrot_batch(input, angles, center, threads, output)
//
// input   real single, N-by-M (an image) or N-by-M-by-P (a volume)
// angles  real single, K-by-1 (image turns by phi, as the raw call's rot2d)
//         or K-by-3 (volume turns by phi, psi, theta, as its rot3d; an image
//         is then a volume of one slice)
// center  real single vector: 2 elements with one column of angles, 3 with
//         three, as the raw call's centre
// threads real numeric scalar, a whole number of at least 1
// out     a new single array, N-by-M-by-K (image turns) or N-by-M-by-P-by-K
//         (volume turns), output k the raw call's result for angles row k
// output  the same samples written in place into an array the caller made,
//         real single of exactly out's size; nothing is returned then
//
// Every argument is checked before anything is allocated or written; each
// misuse has its own message and identifier (zelrot_batch:<what>). The
// output (unless the caller gave one) is allocated here, on the calling
// thread, before any work starts; the work itself (batch/batch.cpp) never calls
// the host and has joined all its threads when it returns, so nothing can
// raise while threads run. Nothing here holds anything that needs a
// destructor when a message is raised.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "batch/batch.h"
#include "mex.h"
#include "mex/new_output.h"

namespace {

// Raises the message; the host ends the call there (the gateway returns
// after each refusal all the same, for a host that would not).
void refuse(const char *identifier, const char *message) {
  mexErrMsgIdAndTxt(identifier, "%s", message);
}

// A real single array (no imaginary part) of two dimensions.
bool is_real_single_matrix(const mxArray *a) {
  return mxIsSingle(a) && !mxIsComplex(a) && mxGetNumberOfDimensions(a) == 2;
}

// The most elements an output may hold: what the host's sizes count, and
// what the byte count and the kernels' signed sizes hold.
std::uintmax_t max_elements() {
  std::uintmax_t limit = static_cast<std::uintmax_t>(std::numeric_limits<mwSize>::max());
  const std::uintmax_t by_bytes = static_cast<std::uintmax_t>(SIZE_MAX) / sizeof(float);
  const std::uintmax_t by_index = static_cast<std::uintmax_t>(PTRDIFF_MAX) / sizeof(float);
  if (limit > by_bytes) limit = by_bytes;
  if (limit > by_index) limit = by_index;
  return limit;
}

// True when the product of the n sizes fits within max_elements() (a zero
// size makes it 0).
bool product_fits(const std::uintmax_t *sizes, int n) {
  for (int i = 0; i < n; ++i) {
    if (sizes[i] == 0) return true;
  }
  const std::uintmax_t limit = max_elements();
  std::uintmax_t product = 1;
  for (int i = 0; i < n; ++i) {
    if (sizes[i] > limit / product) return false;
    product *= sizes[i];
  }
  return true;
}

// The number of dimensions once the trailing 1s beyond the second are
// dropped, as MATLAB and Octave drop them from every array.
mwSize kept_dimensions(mwSize ndims, const mwSize *dims) {
  while (ndims > 2 && dims[ndims - 1] == 1) --ndims;
  return ndims;
}

// A real, full single array of the given dimensions (trailing 1s aside on
// both sides). Nothing is read from its storage, which Octave converts when
// asked for that of a complex array.
bool is_output_of(const mxArray *a, mwSize ndims, const mwSize *dims) {
  if (!mxIsSingle(a) || mxIsComplex(a) || mxIsSparse(a)) return false;
  const mwSize *have = mxGetDimensions(a);
  const mwSize kept = kept_dimensions(ndims, dims);
  if (kept_dimensions(mxGetNumberOfDimensions(a), have) != kept) return false;
  for (mwSize i = 0; i < kept; ++i) {
    if (have[i] != dims[i]) return false;
  }
  return true;
}

// The dimensions as size() shows them, 7x5x3: the trailing 1s dropped, at
// most four numbers of at most 20 digits. Written digit by digit: the C
// library's formatting is not the same on every platform a module is built
// for, nor linked into all of them.
void size_text(mwSize ndims, const mwSize *dims, char (&text)[96]) {
  std::size_t used = 0;
  const mwSize kept = kept_dimensions(ndims, dims);
  for (mwSize i = 0; i < kept && i < 4; ++i) {
    if (i > 0) text[used++] = 'x';
    char digits[20];
    int count = 0;
    unsigned long long value = static_cast<unsigned long long>(dims[i]);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < 20);
    while (count > 0) text[used++] = digits[--count];
  }
  text[used] = '\0';
}

// True when runs of `a_bytes` bytes at `a` and `b_bytes` bytes at `b` have a
// byte in common, compared as integers (comparing pointers into different
// arrays is undefined). Empty runs share nothing. The runs are real storage,
// so no end overflows.
bool storage_overlaps(const void *a, std::uintmax_t a_bytes, const void *b,
                      std::uintmax_t b_bytes) {
  if (a_bytes == 0 || b_bytes == 0) return false;
  const std::uintmax_t first = reinterpret_cast<std::uintptr_t>(a);
  const std::uintmax_t second = reinterpret_cast<std::uintptr_t>(b);
  return first < second + b_bytes && second < first + a_bytes;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // The threads that wait between calls end before the host unloads the
  // module (clear zelrot_batch, or the host's exit).
  mexAtExit(stop_batch_threads);
  if (nrhs != 4 && nrhs != 5) {
    refuse("zelrot_batch:usage",
           "Four or five inputs required: out = zelrot_batch(input, angles, center, threads), "
           "or zelrot_batch(input, angles, center, threads, output) to write into output.");
    return;
  }
  const bool in_place = nrhs == 5;
  if (nlhs > 1 && !in_place) {
    refuse("zelrot_batch:outputs",
           "One output only: out = zelrot_batch(input, angles, center, threads).");
    return;
  }
  // A statement call asks for none (nlhs 0); asking for one of a call that
  // returns nothing would leave it unset.
  if (nlhs > 0 && in_place) {
    refuse("zelrot_batch:outputs",
           "The in-place call returns nothing: "
           "zelrot_batch(input, angles, center, threads, output) writes into output.");
    return;
  }
  const mxArray *input = prhs[0];
  const mxArray *angles = prhs[1];
  const mxArray *center = prhs[2];
  const mxArray *threads = prhs[3];

  const mwSize input_ndims = mxGetNumberOfDimensions(input);
  if (!mxIsSingle(input) || mxIsComplex(input) || (input_ndims != 2 && input_ndims != 3)) {
    refuse("zelrot_batch:input",
           "Input must be a real single image (N-by-M) or volume (N-by-M-by-P).");
    return;
  }
  const mwSize *input_dims = mxGetDimensions(input);
  const bool volume_input = input_ndims == 3;

  if (!is_real_single_matrix(angles) ||
      (mxGetDimensions(angles)[1] != 1 && mxGetDimensions(angles)[1] != 3)) {
    refuse("zelrot_batch:angles",
           "Angles must be a real single matrix with one row per orientation: 1 column (phi) "
           "to turn an image, 3 columns (phi, psi, theta) to turn a volume.");
    return;
  }
  const bool volume_turn = mxGetDimensions(angles)[1] == 3;
  if (volume_input && !volume_turn) {
    refuse("zelrot_batch:angles",
           "A volume is turned by three angles: angles must have 3 columns (phi, psi, theta).");
    return;
  }
  const mwSize k = mxGetDimensions(angles)[0];

  const std::size_t center_needed = volume_turn ? 3 : 2;
  if (!is_real_single_matrix(center) ||
      (mxGetDimensions(center)[0] != 1 && mxGetDimensions(center)[1] != 1) ||
      mxGetNumberOfElements(center) != center_needed) {
    refuse("zelrot_batch:center",
           volume_turn ? "Center must be a real single vector of 3 elements for volume turns."
                       : "Center must be a real single vector of 2 elements for image turns.");
    return;
  }

  double thread_count = 0.0;
  if (mxIsNumeric(threads) && !mxIsComplex(threads) && mxGetNumberOfElements(threads) == 1) {
    thread_count = mxGetScalar(threads);
  }
  // Whole: from 2^52 on every double is; below, the integer round trip
  // (of a value that fits) tells.
  const bool whole =
      thread_count >= 0x1p52 ||
      (thread_count >= 1.0 &&
       static_cast<double>(static_cast<std::int64_t>(thread_count)) == thread_count);
  if (!(std::isfinite(thread_count) && thread_count >= 1.0 && whole)) {
    refuse("zelrot_batch:threads", "Threads must be a real whole number of at least 1.");
    return;
  }

  const std::uintmax_t nx = static_cast<std::uintmax_t>(input_dims[0]);
  const std::uintmax_t ny = static_cast<std::uintmax_t>(input_dims[1]);
  const std::uintmax_t nz = volume_input ? static_cast<std::uintmax_t>(input_dims[2]) : 1;
  const std::uintmax_t sizes[4] = {nx, ny, nz, static_cast<std::uintmax_t>(k)};
  if (!product_fits(sizes, 4)) {
    refuse("zelrot_batch:size",
           "The output (N*M*P*K samples) would be larger than an array can be.");
    return;
  }

  // N-by-M-by-K, or N-by-M-by-P-by-K (P = 1 for an image turned as a volume).
  mwSize out_dims[4] = {input_dims[0], input_dims[1], 1, k};
  mwSize out_ndims = 4;
  if (volume_turn) {
    out_dims[2] = volume_input ? input_dims[2] : 1;
  } else {
    out_dims[2] = k;
    out_ndims = 3;
  }
  const int t = thread_count > 4096.0 ? 4096 : static_cast<int>(thread_count);
  float *out_data = nullptr;
  mxArray *out = nullptr;
  if (in_place) {
    const mxArray *output = prhs[4];
    if (!is_output_of(output, out_ndims, out_dims)) {
      char size[96];
      size_text(out_ndims, out_dims, size);
      mexErrMsgIdAndTxt("zelrot_batch:output",
                        "Output must be a real single array of size %s, as out = "
                        "zelrot_batch(input, angles, center, threads) would return.",
                        size);
      return;
    }
    // The threads read the input, and each orientation's angles, while they
    // write: storage shared in any part (the same array, a copy Octave has
    // not yet made, overlapping views) would be overwritten while it is read.
    // The centre and the thread count are read before anything is written.
    out_data = static_cast<float *>(mxGetData(output));
    const std::uintmax_t out_bytes = nx * ny * nz * static_cast<std::uintmax_t>(k) * sizeof(float);
    const std::uintmax_t angle_bytes =
        static_cast<std::uintmax_t>(k) * (volume_turn ? 3 : 1) * sizeof(float);
    if (storage_overlaps(out_data, out_bytes, mxGetData(input), nx * ny * nz * sizeof(float)) ||
        storage_overlaps(out_data, out_bytes, mxGetData(angles), angle_bytes)) {
      refuse("zelrot_batch:output",
             "Output must not share storage with the input or the angles.");
      return;
    }
  } else {
    // Every sample of it is written below, first by the thread that
    // computes it; nothing fills it before (mex/new_output.h).
    out = zelrot::new_output(out_ndims, out_dims, mxSINGLE_CLASS, t);
    if (out == nullptr) {
      refuse("zelrot_batch:memory", "Not enough memory for the output.");
      return;
    }
    out_data = static_cast<float *>(mxGetData(out));
  }

  const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(nx);
  const std::ptrdiff_t y = static_cast<std::ptrdiff_t>(ny);
  const std::ptrdiff_t z = static_cast<std::ptrdiff_t>(nz);
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(k);
  if (x * y * z * count > 0) {
    const float *in_data = static_cast<const float *>(mxGetData(input));
    const float *angle_data = static_cast<const float *>(mxGetData(angles));
    const float *c = static_cast<const float *>(mxGetData(center));
    if (volume_turn) {
      rotate_batch_3d(in_data, out_data, x, y, z, angle_data, count, c[0], c[1], c[2], t);
    } else {
      rotate_batch_2d(in_data, out_data, x, y, angle_data, count, c[0], c[1], t);
    }
  }
  if (!in_place) plhs[0] = out;
}
