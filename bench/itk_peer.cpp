// ITK's ResampleImageFilter as a peer: linear interpolation, an affine
// transform that maps each output sample back to the input as zelrot does
// (same centre, same angles and direction, spacing 1, origin 0, 0 outside),
// reading our input array and writing into an output array allocated once,
// at a chosen thread count.
//
//   zelrot_itk time 2d N THREADS      ns per sample, N x N turned by 30 degrees
//   zelrot_itk time 3d N THREADS      ns per sample, N^3 turned by (30, 20, 40)
//   zelrot_itk check                  how close ITK's samples are to zelrot's
//
// Every turn is about the middle, (n - 1) / 2 on every axis, as in the other
// benchmarks. Each line printed is one JSON object, for bench/peers.py.
//
// How close: ITK takes its sines and interpolates in double precision and
// steps along each output row between the row's two end points, where zelrot
// rounds every operation to single precision. The check compares the interior
// samples (those whose source lies at least one sample inside the input on
// every axis, where the two libraries' edge rules do not enter), once with
// the matrix from double-precision sines and once from zelrot's own
// single-precision ones. The largest difference is about one unit in the
// last place of a single-precision source coordinate (6.1e-5 below 1024,
// 1.5e-5 below 128) times the step between neighbouring samples: zelrot
// rounds each source position to single precision, ITK does not. zelrot's 3-D relative coordinates are whole numbers (x - c
// truncated), so at a centre with a fraction its 3-D mapping is not one
// affine map; the 3-D check uses a whole-number centre.
#include <itkAffineTransform.h>
#include <itkImage.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkMultiThreaderBase.h>
#include <itkResampleImageFilter.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/rotation.h"
#include "kernels/turn_common.h"
#include "timing.h"

namespace {

constexpr double pi = 3.141592653589793;

std::vector<float> random_samples(std::size_t samples) {
  std::vector<float> v(samples);
  std::uint32_t state = 12345u;
  for (float &s : v) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) * 0x1p-24f;
  }
  return v;
}

// The output-to-input matrix, in double: rows are the source coordinates
// (x, y[, z]), columns the output's relative coordinates.
template <unsigned D>
using Matrix = itk::Matrix<double, D, D>;

Matrix<2> matrix_2d(double phi) {
  const double s = std::sin(phi * pi / 180), c = std::cos(phi * pi / 180);
  Matrix<2> m;
  m(0, 0) = c, m(0, 1) = s;    // sx = cx + cos dx + sin dy
  m(1, 0) = -s, m(1, 1) = c;   // sy = cy - sin dx + cos dy
  return m;
}

// The transpose of Rz(psi) Rx(theta) Rz(phi): first phi about z, then theta
// about x, then psi about z.
Matrix<3> matrix_3d(double phi, double psi, double theta) {
  auto rz = [](double a) {
    const double s = std::sin(a * pi / 180), c = std::cos(a * pi / 180);
    Matrix<3> r;
    r.SetIdentity();
    r(0, 0) = c, r(0, 1) = -s, r(1, 0) = s, r(1, 1) = c;
    return r;
  };
  auto rx = [](double a) {
    const double s = std::sin(a * pi / 180), c = std::cos(a * pi / 180);
    Matrix<3> r;
    r.SetIdentity();
    r(1, 1) = c, r(1, 2) = -s, r(2, 1) = s, r(2, 2) = c;
    return r;
  };
  const Matrix<3> turn = rz(psi) * rx(theta) * rz(phi);
  return Matrix<3>(turn.GetTranspose());
}

// The same matrices from zelrot's own single-precision sines and cosines
// (the 2-D call's trig_sincos; the 3-D call's angle_sincos and coefficients),
// widened to double: what is left between the two results is then the
// rounding of the interpolation alone.
Matrix<2> matrix_2d_ours(float phi) {
  float s, c;
  trig_sincos(phi, &s, &c);
  Matrix<2> m;
  m(0, 0) = c, m(0, 1) = s;
  m(1, 0) = -s, m(1, 1) = c;
  return m;
}

Matrix<3> matrix_3d_ours(float phi, float psi, float theta) {
  const Rot3dCoefficients k = rot3d_coefficients(rot3d_sines(phi, psi, theta, angle_sincos));
  Matrix<3> m;
  m(0, 0) = k.m11, m(0, 1) = k.m12, m(0, 2) = k.m13;
  m(1, 0) = k.m21, m(1, 1) = k.m22, m(1, 2) = k.m23;
  m(2, 0) = k.m31, m(2, 1) = k.m32, m(2, 2) = k.m33;
  return m;
}

// An ITK image over an array we own (ITK neither copies nor frees it).
template <unsigned D>
typename itk::Image<float, D>::Pointer wrap(float *samples, std::ptrdiff_t n) {
  using Image = itk::Image<float, D>;
  auto image = Image::New();
  typename Image::SizeType size;
  size.Fill(static_cast<itk::SizeValueType>(n));
  image->SetRegions(size);
  std::size_t count = 1;
  for (unsigned d = 0; d < D; ++d) count *= static_cast<std::size_t>(n);
  image->GetPixelContainer()->SetImportPointer(samples, count, false);
  return image;
}

// One resampling set up once and run as often as asked, into `out`.
template <unsigned D>
struct Resampler {
  using Image = itk::Image<float, D>;
  using Filter = itk::ResampleImageFilter<Image, Image, double, double>;
  typename Image::Pointer input, output;
  typename Filter::Pointer filter;

  Resampler(float *in, float *out, std::ptrdiff_t n, const Matrix<D> &m, double centre,
            unsigned threads) {
    input = wrap<D>(in, n);
    output = wrap<D>(out, n);
    auto transform = itk::AffineTransform<double, D>::New();
    typename itk::AffineTransform<double, D>::InputPointType c;
    c.Fill(centre);
    transform->SetCenter(c);
    transform->SetMatrix(m);
    filter = Filter::New();
    filter->SetInput(input);
    filter->SetTransform(transform);
    filter->SetInterpolator(itk::LinearInterpolateImageFunction<Image, double>::New());
    filter->SetSize(input->GetLargestPossibleRegion().GetSize());
    filter->SetOutputOrigin(input->GetOrigin());
    filter->SetOutputSpacing(input->GetSpacing());
    filter->SetOutputDirection(input->GetDirection());
    filter->SetDefaultPixelValue(0.0f);
    filter->SetNumberOfWorkUnits(threads);
    filter->GetMultiThreader()->SetMaximumNumberOfThreads(threads);
    filter->GetMultiThreader()->SetNumberOfWorkUnits(threads);
    filter->GraftOutput(output);
  }

  // Returns false if ITK wrote anywhere but our output array.
  bool run(const float *out) {
    filter->Modified();
    filter->Update();
    return filter->GetOutput()->GetBufferPointer() == out;
  }
};

void set_threads(unsigned threads) {
  itk::MultiThreaderBase::SetGlobalMaximumNumberOfThreads(std::max(threads, 1u));
  itk::MultiThreaderBase::SetGlobalDefaultNumberOfThreads(threads);
}

int time_one(int dims, std::ptrdiff_t n, unsigned threads) {
  set_threads(threads);
  const std::size_t samples = static_cast<std::size_t>(dims == 2 ? n * n : n * n * n);
  std::vector<float> in = random_samples(samples), out(samples, 0.0f);
  const double mid = static_cast<double>(n - 1) / 2.0;
  bool in_place = true;
  bench::Timing t;
  unsigned used = 0;  // the most threads ITK's threader was allowed
  if (dims == 2) {
    Resampler<2> r(in.data(), out.data(), n, matrix_2d(30), mid, threads);
    t = bench::time_calls([&] { in_place = r.run(out.data()) && in_place; });
    used = r.filter->GetMultiThreader()->GetMaximumNumberOfThreads();
  } else {
    Resampler<3> r(in.data(), out.data(), n, matrix_3d(30, 20, 40), mid, threads);
    t = bench::time_calls([&] { in_place = r.run(out.data()) && in_place; });
    used = r.filter->GetMultiThreader()->GetMaximumNumberOfThreads();
  }
  std::printf(
      "{\"peer\": \"ITK\", \"dims\": %d, \"n\": %td, \"threads\": %u, \"ns_per_sample\": %.6g, "
      "\"best_ns_per_sample\": %.6g, \"calls\": %d, \"into_given_output\": %s, "
      "\"threader_threads\": %u}\n",
      dims, n, threads, t.median * 1e9 / static_cast<double>(samples),
      t.best * 1e9 / static_cast<double>(samples), t.calls, in_place ? "true" : "false", used);
  return in_place ? 0 : 1;
}

// The largest difference between ITK's and zelrot's samples where the source
// position (computed in double) lies in [1, n - 2] on every axis, with the
// count of such samples, and the largest difference relative to the sample.
template <unsigned D>
int check_one(std::ptrdiff_t n, double centre, const Matrix<D> &m, const char *label) {
  set_threads(1);
  std::size_t samples = 1;
  for (unsigned d = 0; d < D; ++d) samples *= static_cast<std::size_t>(n);
  std::vector<float> in = random_samples(samples), ours(samples, -1.0f), theirs(samples, -1.0f);
  const float c = static_cast<float>(centre);
  if (D == 2) {
    rot2d(in.data(), ours.data(), n, n, 30.0f, 'l', c, c);
  } else {
    rot3d(in.data(), ours.data(), n, n, n, 30.0f, 20.0f, 40.0f, 'l', c, c, c);
  }
  Resampler<D> r(in.data(), theirs.data(), n, m, centre, 1);
  const bool in_place = r.run(theirs.data());
  double worst = 0, worst_relative = 0;
  std::size_t interior = 0, i = 0;
  std::ptrdiff_t at[3] = {0, 0, 0};
  for (; i < samples; ++i) {
    at[0] = static_cast<std::ptrdiff_t>(i % static_cast<std::size_t>(n));
    at[1] = static_cast<std::ptrdiff_t>((i / static_cast<std::size_t>(n)) % static_cast<std::size_t>(n));
    at[2] = static_cast<std::ptrdiff_t>(i / static_cast<std::size_t>(n * n));
    bool inside = true;
    for (unsigned row = 0; row < D && inside; ++row) {
      double s = centre;
      for (unsigned col = 0; col < D; ++col) s += m(row, col) * (static_cast<double>(at[col]) - centre);
      inside = s >= 1.0 && s <= static_cast<double>(n - 2);
    }
    if (!inside) continue;
    ++interior;
    const double d = std::fabs(static_cast<double>(ours[i]) - static_cast<double>(theirs[i]));
    worst = std::max(worst, d);
    if (ours[i] != 0.0f) worst_relative = std::max(worst_relative, d / std::fabs(ours[i]));
  }
  std::printf(
      "{\"check\": \"%s\", \"dims\": %u, \"n\": %td, \"centre\": %g, \"interior_samples\": %zu, "
      "\"max_abs_difference\": %.3g, \"max_relative_difference\": %.3g, "
      "\"into_given_output\": %s}\n",
      label, D, n, centre, interior, worst, worst_relative, in_place ? "true" : "false");
  // A mapping that differs from ours would give differences near the
  // samples' own size (they lie in [0, 1)).
  return interior > samples / 4 && worst < 1e-4 && in_place ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "check") == 0) {
    int bad = check_one<2>(1024, 511.5, matrix_2d(30), "2-D 30 deg, centre (n - 1) / 2");
    bad |= check_one<3>(128, 64.0, matrix_3d(30, 20, 40), "3-D (30, 20, 40) deg, centre n / 2");
    bad |= check_one<3>(129, 64.0, matrix_3d(30, 20, 40), "3-D (30, 20, 40) deg, centre (n - 1) / 2");
    bad |= check_one<2>(1024, 511.5, matrix_2d_ours(30), "2-D as above, zelrot's sines");
    bad |= check_one<3>(128, 64.0, matrix_3d_ours(30, 20, 40), "3-D centre n / 2, zelrot's sines");
    return bad;
  }
  if (argc == 5 && std::strcmp(argv[1], "time") == 0) {
    const int dims = std::strcmp(argv[2], "2d") == 0 ? 2 : std::strcmp(argv[2], "3d") == 0 ? 3 : 0;
    const long n = std::atol(argv[3]);
    const long threads = std::atol(argv[4]);
    if (dims != 0 && n >= 2 && threads >= 1) return time_one(dims, n, static_cast<unsigned>(threads));
  }
  std::fprintf(stderr, "usage: %s time 2d|3d N THREADS | %s check\n", argv[0], argv[0]);
  return 2;
}
