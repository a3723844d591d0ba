// The compiled part of zelrot_rotate's resampling options (Method,
// FillValue, Shift, Matrix, BoundingBox), called only by zelrot_rotate once
// it has checked and prepared every argument:
//
//   out = zelrot_resample_mex(in, angles, matrices, center, out_centers, out_size, method,
//                             fill, threads)
//
// in           real, N-by-M or N-by-M-by-P; single for every method, and for
//              'nearest' also logical or any integer class, whose samples
//              are only copied
// angles       single, K-by-1 (image turns by phi) or K-by-3 (phi, psi,
//              theta), or empty when MATRICES gives the turns
// matrices     double, D-by-D-by-K: R, turning input coordinates about the
//              centre into output coordinates (D = 2 an image's, 3 a
//              volume's); empty when ANGLES gives the turns
// center       single, the D coordinates of the centre of rotation
// out_centers  single, K-by-D: row k the output position whose source is the
//              centre, for orientation k (the centre moved by the shift and
//              by a larger output's frame)
// out_size     double, the D output sizes
// method       double scalar: 0 nearest, 1 linear, 2 cubic
// fill         one sample of IN's class, for every output sample whose
//              source lies outside
// threads      double, a whole number of at least 1
// out          mx-by-my(-by-mz)-by-K, of IN's class (uint8 holding 0 and 1
//              for a logical IN: zelrot_rotate makes it logical)
//
// The sines and cosines are this platform's, as the raw call takes them
// (trig_sincos for an image's angle, angle_sincos for a volume's); a matrix
// enters as its transpose rounded to single. zelrot_rotate has checked every
// argument and names what is wrong; a call that gets here malformed all the
// same is refused with zelrot_rotate:internal before anything is made.
#include "fixed_arithmetic.h"  // first: contraction off, fast-math refused

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "batch/batch.h"
#include "mex.h"
#include "mex/new_output.h"
#include "kernels/rotation.h"
#include "kernels/turn_common.h"
#include "kernels/resample/resample.h"

namespace {

void refuse(const char *message) {
  mexErrMsgIdAndTxt("zelrot_rotate:internal", "zelrot_rotate: %s", message);
}

bool is_real(const mxArray *a) { return !mxIsComplex(a) && !mxIsSparse(a); }

// (By its class: the host operations this module uses are those the other
// compiled functions use.)
bool is_double(const mxArray *a) { return mxGetClassID(a) == mxDOUBLE_CLASS; }

// Bytes of one sample of the classes taken here; 0 for any other.
int sample_width(mxClassID cls) {
  switch (cls) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS: return 1;
    case mxINT16_CLASS:
    case mxUINT16_CLASS: return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS: return 4;
    case mxINT64_CLASS:
    case mxUINT64_CLASS: return 8;
    default: return 0;
  }
}

// A whole number in [lo, hi] (both within 2^53), as a double: the integer
// round trip tells, converting only what fits.
bool whole_in(double v, double lo, double hi) {
  return v >= lo && v <= hi && static_cast<double>(static_cast<std::int64_t>(v)) == v;
}

struct Work {
  const void *in;
  void *out;
  int width;
  bool single;  // float samples: every method; otherwise nearest over `width` bytes
  resample::Method method;
  bool volume;
  std::ptrdiff_t nx, ny, nz, mx, my, mz;
  std::ptrdiff_t k, bands, rows_per_band;
  const float *angles;    // K-by-1 or K-by-3, or null
  const double *matrices;  // D-by-D-by-K, or null
  const float *center;
  const float *out_centers;  // K-by-D
  const void *fill;
};

resample::Turn2d turn2d(const Work &w, std::ptrdiff_t j) {
  const float *o = w.out_centers;
  const float cx = w.center[0], cy = w.center[1];
  const float ox = o[j], oy = o[w.k + j];
  if (w.angles != nullptr) {
    float s, c;
    trig_sincos(w.angles[j], &s, &c);
    return resample::turn2d_of_angle(s, c, cx, cy, ox, oy);
  }
  // R(row, column) is matrices[row + 2 * column]; the source takes R's
  // transpose.
  const double *r = w.matrices + 4 * j;
  return resample::Turn2d{static_cast<float>(r[0]), static_cast<float>(r[1]),
                          static_cast<float>(r[2]), static_cast<float>(r[3]),
                          cx, cy, ox, oy};
}

resample::Turn3d turn3d(const Work &w, std::ptrdiff_t j) {
  const float *o = w.out_centers;
  resample::Turn3d t;
  if (w.angles != nullptr) {
    t.m = rot3d_coefficients(
        rot3d_sines(w.angles[j], w.angles[w.k + j], w.angles[2 * w.k + j], angle_sincos));
  } else {
    const double *r = w.matrices + 9 * j;
    float *m = &t.m.m11;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        m[3 * row + column] = static_cast<float>(r[column + 3 * row]);
      }
    }
  }
  t.cx = w.center[0];
  t.cy = w.center[1];
  t.cz = w.center[2];
  t.ox = o[j];
  t.oy = o[w.k + j];
  t.oz = o[2 * w.k + j];
  return t;
}

// One item: one band of rows of one orientation's output.
void run_item(void *context, std::ptrdiff_t item) {
  const Work &w = *static_cast<const Work *>(context);
  const std::ptrdiff_t j = item / w.bands;
  const std::ptrdiff_t first = (item % w.bands) * w.rows_per_band;
  const std::ptrdiff_t end = first + w.rows_per_band;
  const std::ptrdiff_t page = w.mx * w.my * w.mz;
  if (w.volume) {
    const resample::Turn3d t = turn3d(w, j);
    if (w.single) {
      resample::resample3d_band(static_cast<const float *>(w.in), w.nx, w.ny, w.nz,
                                static_cast<float *>(w.out) + page * j, w.mx, w.my, w.mz, t,
                                w.method, *static_cast<const float *>(w.fill), first, end);
    } else {
      resample::nearest3d_band(w.in, w.width, w.nx, w.ny, w.nz,
                               static_cast<char *>(w.out) + page * j * w.width, w.mx, w.my, w.mz,
                               t, w.fill, first, end);
    }
  } else {
    const resample::Turn2d t = turn2d(w, j);
    if (w.single) {
      resample::resample2d_band(static_cast<const float *>(w.in), w.nx, w.ny,
                                static_cast<float *>(w.out) + page * j, w.mx, w.my, t, w.method,
                                *static_cast<const float *>(w.fill), first, end);
    } else {
      resample::nearest2d_band(w.in, w.width, w.nx, w.ny,
                               static_cast<char *>(w.out) + page * j * w.width, w.mx, w.my, t,
                               w.fill, first, end);
    }
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // The threads that wait between calls end before the host unloads the
  // module.
  mexAtExit(stop_batch_threads);
  if (nrhs != 9 || nlhs > 1) {
    refuse("zelrot_resample_mex takes nine inputs and gives one output");
    return;
  }
  const mxArray *input = prhs[0];
  const mxArray *angles = prhs[1];
  const mxArray *matrices = prhs[2];
  const mxArray *center = prhs[3];
  const mxArray *out_centers = prhs[4];
  const mxArray *out_size = prhs[5];
  const mxArray *method = prhs[6];
  const mxArray *fill = prhs[7];
  const mxArray *threads = prhs[8];

  double method_code = -1.0;
  if (is_double(method) && is_real(method) && mxGetNumberOfElements(method) == 1) {
    method_code = mxGetScalar(method);
  }
  if (!whole_in(method_code, 0.0, 2.0)) {
    refuse("the method is 0 (nearest), 1 (linear) or 2 (cubic)");
    return;
  }
  const resample::Method how = method_code == 0.0   ? resample::Method::nearest
                               : method_code == 1.0 ? resample::Method::linear
                                                    : resample::Method::cubic;

  const mwSize input_ndims = mxGetNumberOfDimensions(input);
  const mxClassID cls = mxGetClassID(input);
  const int width = sample_width(cls);
  if ((input_ndims != 2 && input_ndims != 3) || !is_real(input) || width == 0 ||
      (cls != mxSINGLE_CLASS && how != resample::Method::nearest)) {
    refuse("IN must be a real 2-D or 3-D array: single, or for nearest also logical or integer");
    return;
  }
  const mwSize *in_dims = mxGetDimensions(input);

  // The turns: K rows of angles, or K matrices.
  // (K may be 0: zero rows of angles, never zero matrices.)
  const bool by_angles = mxGetNumberOfElements(matrices) == 0;
  std::ptrdiff_t k = 0;
  int d = 0;
  if (by_angles) {
    if (!mxIsSingle(angles) || !is_real(angles) || mxGetNumberOfDimensions(angles) != 2 ||
        (mxGetDimensions(angles)[1] != 1 && mxGetDimensions(angles)[1] != 3)) {
      refuse("the angles are a real single K-by-1 or K-by-3 matrix when no matrices are given");
      return;
    }
    k = static_cast<std::ptrdiff_t>(mxGetDimensions(angles)[0]);
    d = mxGetDimensions(angles)[1] == 1 ? 2 : 3;
  } else {
    const mwSize mdims = mxGetNumberOfDimensions(matrices);
    const mwSize *md = mxGetDimensions(matrices);
    if (!is_double(matrices) || !is_real(matrices) || mdims > 3 || md[0] != md[1] ||
        (md[0] != 2 && md[0] != 3)) {
      refuse("the matrices are a real double D-by-D-by-K array, D 2 or 3");
      return;
    }
    d = static_cast<int>(md[0]);
    k = mdims == 3 ? static_cast<std::ptrdiff_t>(md[2]) : 1;
  }
  if (d == 2 && input_ndims == 3) {
    refuse("a volume needs a 3-D turn");
    return;
  }
  const std::size_t dims = static_cast<std::size_t>(d);
  if (!mxIsSingle(center) || !is_real(center) || mxGetNumberOfElements(center) != dims) {
    refuse("the centre is D single coordinates");
    return;
  }
  if (!mxIsSingle(out_centers) || !is_real(out_centers) ||
      mxGetNumberOfDimensions(out_centers) != 2 ||
      mxGetDimensions(out_centers)[0] != static_cast<mwSize>(k) ||
      mxGetDimensions(out_centers)[1] != static_cast<mwSize>(d)) {
    refuse("the output centres are a single K-by-D matrix");
    return;
  }
  if (!is_double(out_size) || !is_real(out_size) || mxGetNumberOfElements(out_size) != dims) {
    refuse("the output size is D whole numbers");
    return;
  }
  // Sizes the host's dimensions hold, and the product of all four within
  // what the kernels' signed sizes and the byte count hold.
  const double *size = static_cast<const double *>(mxGetData(out_size));
  // (Within 2^53, so that every size converts to the kernels' sizes.)
  const double most = std::numeric_limits<mwSize>::max() < (std::int64_t{1} << 53)
                          ? static_cast<double>(std::numeric_limits<mwSize>::max())
                          : 0x1p53;
  std::ptrdiff_t m[3] = {1, 1, 1};
  double product = static_cast<double>(k) * width;
  for (int i = 0; i < d; ++i) {
    if (!whole_in(size[i], 0.0, most)) {
      refuse("the output size is D whole numbers");
      return;
    }
    m[i] = static_cast<std::ptrdiff_t>(size[i]);
    product *= size[i];
  }
  if (product > static_cast<double>(PTRDIFF_MAX / 2)) {
    refuse("the output would be larger than an array can be");
    return;
  }
  const mxClassID out_cls = cls == mxLOGICAL_CLASS ? mxUINT8_CLASS : cls;
  if (mxGetClassID(fill) != cls || !is_real(fill) || mxGetNumberOfElements(fill) != 1) {
    refuse("the fill value is one sample of IN's class");
    return;
  }
  double thread_count = 0.0;
  if (is_double(threads) && is_real(threads) && mxGetNumberOfElements(threads) == 1) {
    thread_count = mxGetScalar(threads);
  }
  if (!(thread_count >= 1.0)) {
    refuse("threads is a number of at least 1");
    return;
  }

  const mwSize out_dims[4] = {static_cast<mwSize>(m[0]), static_cast<mwSize>(m[1]),
                              static_cast<mwSize>(m[2]), static_cast<mwSize>(k)};
  const int t = thread_count > 4096.0 ? 4096 : static_cast<int>(thread_count);
  // Made as zelrot_rotate's other outputs are (mex/new_output.h), every sample
  // written below; the 64-bit integer classes, which it does not make, as
  // the host makes any array.
  const bool wide = out_cls == mxINT64_CLASS || out_cls == mxUINT64_CLASS;
  mxArray *out = wide ? mxCreateNumericArray(4, out_dims, out_cls, mxREAL)
                      : zelrot::new_output(4, out_dims, out_cls, t);
  if (out == nullptr) {
    mexErrMsgIdAndTxt("zelrot_rotate:memory", "zelrot_rotate: not enough memory for the output");
    return;
  }

  Work w;
  w.in = mxGetData(input);
  w.out = mxGetData(out);
  w.width = width;
  w.single = cls == mxSINGLE_CLASS;
  w.method = how;
  w.volume = d == 3;
  w.nx = static_cast<std::ptrdiff_t>(in_dims[0]);
  w.ny = static_cast<std::ptrdiff_t>(in_dims[1]);
  w.nz = input_ndims == 3 ? static_cast<std::ptrdiff_t>(in_dims[2]) : 1;
  w.mx = m[0];
  w.my = m[1];
  w.mz = m[2];
  w.k = k;
  w.angles = by_angles ? static_cast<const float *>(mxGetData(angles)) : nullptr;
  w.matrices = by_angles ? nullptr : static_cast<const double *>(mxGetData(matrices));
  w.center = static_cast<const float *>(mxGetData(center));
  w.out_centers = static_cast<const float *>(mxGetData(out_centers));
  w.fill = mxGetData(fill);

  const std::ptrdiff_t rows = w.my * w.mz;
  if (rows * w.mx * k > 0) {
    // Enough items that every thread finds work, even with one orientation;
    // whole outputs when there are orientations enough.
    std::ptrdiff_t bands = (4 * static_cast<std::ptrdiff_t>(t) + k - 1) / k;
    if (bands > rows) bands = rows;
    if (bands < 1) bands = 1;
    w.rows_per_band = (rows + bands - 1) / bands;
    w.bands = (rows + w.rows_per_band - 1) / w.rows_per_band;
    run_items(k * w.bands, w.rows_per_band * w.mx, run_item, &w, t);
  }
  plhs[0] = out;
}
