// The built zelrot_resample_mex module (the compiled part of zelrot_rotate's
// resampling options), called through the stand-in host's loader as MATLAB
// calls it: each call gives, page for page, the reference kernels' samples
// for the turns it is handed (this platform's sines and cosines, those of
// kernels/rotation.h's entry points, or the
// matrices' transposes rounded to single), in IN's class; each malformed
// call is refused with zelrot_rotate:internal before anything is made; no
// argument changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mexhost.h"
#include "kernels/rotation.h"
#include "kernels/turn_common.h"
#include "kernels/resample/resample.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

// The function-local static loads the module on the first call and keeps it for the rest of the
// process, so all the tests here call one loaded instance.
const mexhost::Module &resample_mex() {
  static const mexhost::Module loaded(ZELROT_RESAMPLE_MEX_MODULE_PATH);
  return loaded;
}

// The element count comes from dims, so v must hold at least that many values; a shorter one would
// be read past its end. Values go in storage order, first dimension fastest.
Array singles(const std::vector<int> &dims, const std::vector<float> &v) {
  Array a(ClassId::Single, dims);
  for (std::size_t i = 0; i < a.size(); ++i) a.data<float>()[i] = v[i];
  return a;
}

// With dims {0, 0} and no values the loop does not run. The tests pass such an empty array as the
// matrices when a call turns by angles.
Array doubles(const std::vector<int> &dims, const std::vector<double> &v) {
  Array a(ClassId::Double, dims);
  for (std::size_t i = 0; i < a.size(); ++i) a.data<double>()[i] = v[i];
  return a;
}

Array scalar(double v) { return doubles({1, 1}, {v}); }

// The same n and seed give the same samples on every run, so a failure can be repeated.
std::vector<float> random_floats(std::size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> u(-4.0f, 4.0f);
  std::vector<float> v(n);
  for (float &s : v) s = u(engine);
  return v;
}

// Returns a copy, so a snapshot taken before a call still holds the old contents afterwards.
// Comparing bytes rather than values also lets NaN samples compare equal to themselves.
std::vector<unsigned char> bytes_of(const mxArray *a) {
  const auto *p = static_cast<const unsigned char *>(mxGetData(a));
  return std::vector<unsigned char>(p, p + mexhost::byte_count(a));
}

// The vector's length is the number of dimensions, so comparing two of these also catches a
// dimension that was dropped or added.
std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

// The order of the fields matters twice: the tests fill them by position, and args() hands them to
// the module in this same order. The pointers from args() are borrowed from the fields, so the
// Call must outlive them.
struct Call {
  Array in, angles, matrices, center, out_centers, out_size, method, fill, threads;
  std::vector<const mxArray *> args() const {
    return {in.get(),          angles.get(),   matrices.get(), center.get(), out_centers.get(),
            out_size.get(),    method.get(),   fill.get(),     threads.get()};
  }
};

// Calls it; OUT on success (owned by the caller), null with the identifier
// on a refusal. Every argument keeps its bytes either way.
mxArray *run(const Call &c, std::string *identifier, std::size_t *made = nullptr) {
  std::vector<const mxArray *> args = c.args();
  std::vector<std::vector<unsigned char>> before;
  for (const mxArray *a : args) before.push_back(bytes_of(a));
  mxArray *plhs[1] = {nullptr};
  // The host's count runs on from call to call; the difference taken after the call is what this
  // call alone created.
  const std::size_t arrays = mexhost::created_numeric_arrays();
  const mexhost::CallResult r =
      resample_mex().call(1, plhs, static_cast<int>(args.size()), args.data());
  if (made != nullptr) *made = mexhost::created_numeric_arrays() - arrays;
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(bytes_of(args[i]), before[i]) << i;
  *identifier = r.error ? r.identifier : "";
  return r.error ? nullptr : plhs[0];
}

bool same_floats(const float *a, const float *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(a + i, b + i, sizeof(float)) != 0) return false;
  }
  return true;
}

// Images by K angles and volumes by K triples or matrices, every method,
// outputs of other sizes, output-side centres per orientation, threads.
TEST(ResampleMexGateway, GivesTheReferenceSamplesPageByPage) {
  // The three sizes differ, so swapped axes or strides change the samples instead of passing
  // unseen.
  const int nx = 9, ny = 7, nz = 5;
  const std::vector<float> image = random_floats(nx * ny, 1);
  const std::vector<float> volume = random_floats(nx * ny * nz, 2);
  for (int method = 0; method < 3; ++method) {
    // One thread and four are held to the same reference samples, bit for bit: splitting the work
    // must not change the result.
    for (double threads : {1.0, 4.0}) {
      // Image, three angles, a 10-by-6 output.
      {
        Call c{singles({nx, ny}, image),
               singles({3, 1}, {30.0f, -45.5f, 90.0f}),
               doubles({0, 0}, {}),
               singles({1, 2}, {4.0f, 2.5f}),
               singles({3, 2}, {4.0f, 5.5f, 4.25f, 2.5f, 3.0f, 2.0f}),
               doubles({1, 2}, {10, 6}),
               scalar(method),
               singles({1, 1}, {-9.0f}),
               scalar(threads)};
        std::string id;
        mxArray *out = run(c, &id);
        ASSERT_NE(out, nullptr) << id;
        // mx-by-my-by-mz-by-K; zelrot_rotate gives it its shape.
        EXPECT_EQ(dims_of(out), (std::vector<int>{10, 6, 1, 3}));
        // This must stop the test on failure, because the comparisons below read 60 floats from
        // each of the three pages.
        ASSERT_EQ(mexhost::element_count(out), 10u * 6u * 3u);
        const float angles[] = {30.0f, -45.5f, 90.0f};
        // The same centres as in the call, regrouped by page. The call's 3-by-2 array is stored by
        // columns, first the three x values 4, 5.5, 4.25 and then the three y values 2.5, 3, 2, so
        // page 1 has the centre (5.5, 3).
        const float oc[3][2] = {{4.0f, 2.5f}, {5.5f, 3.0f}, {4.25f, 2.0f}};
        for (int k = 0; k < 3; ++k) {
          float s, co;
          trig_sincos(angles[k], &s, &co);
          std::vector<float> expected(60);
          // The band from 0 to 6 covers all six output rows, so a single call gives the whole
          // 10-by-6 page.
          resample::resample2d_band_reference(
              image.data(), nx, ny, expected.data(), 10, 6,
              resample::turn2d_of_angle(s, co, 4.0f, 2.5f, oc[k][0], oc[k][1]),
              static_cast<resample::Method>(method), -9.0f, 0, 6);
          EXPECT_TRUE(same_floats(expected.data(), static_cast<float *>(mxGetData(out)) + 60 * k,
                                  60))
              << "image, method " << method << ", page " << k;
        }
        mexhost::destroy_array(out);
      }
      // Volume, two matrices (the second a quarter turn about x).
      {
        const double r1[9] = {0.6, 0.8, 0.0, -0.8, 0.6, 0.0, 0.0, 0.0, 1.0};
        const double r2[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
        // The two matrices lie back to back, nine values each, which is the storage order of a
        // 3-by-3-by-2 array.
        std::vector<double> pages(r1, r1 + 9);
        pages.insert(pages.end(), r2, r2 + 9);
        Call c{singles({nx, ny, nz}, volume),
               Array(ClassId::Single, {0, 0}),
               doubles({3, 3, 2}, pages),
               singles({1, 3}, {4.0f, 3.0f, 2.0f}),
               singles({2, 3}, {4.0f, 4.5f, 3.0f, 3.25f, 2.0f, 1.0f}),
               doubles({1, 3}, {8, 8, 6}),
               scalar(method),
               singles({1, 1}, {std::numeric_limits<float>::quiet_NaN()}),
               scalar(threads)};
        std::string id;
        mxArray *out = run(c, &id);
        ASSERT_NE(out, nullptr) << id;
        EXPECT_EQ(dims_of(out), (std::vector<int>{8, 8, 6, 2}));
        const double *r[2] = {r1, r2};
        const float oc[2][3] = {{4.0f, 3.0f, 2.0f}, {4.5f, 3.25f, 1.0f}};
        for (int k = 0; k < 2; ++k) {
          resample::Turn3d t;
          // The turn's matrix is filled through a pointer to m11, which relies on its nine floats
          // lying one after another, row by row. The source is stored by columns, so copying index
          // for index gives the transpose: r1[1] = 0.8 is row 2, column 1 of the matrix passed in
          // and lands in row 1, column 2 here.
          float *m = &t.m.m11;
          for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
              m[3 * row + column] = static_cast<float>(r[k][column + 3 * row]);
          t.cx = 4.0f, t.cy = 3.0f, t.cz = 2.0f;
          t.ox = oc[k][0], t.oy = oc[k][1], t.oz = oc[k][2];
          std::vector<float> expected(8 * 8 * 6);
          // A volume's band counts rows over all slices: 8 rows in each of 6 slices make 48, the
          // whole page.
          resample::resample3d_band_reference(volume.data(), nx, ny, nz, expected.data(), 8, 8,
                                              6, t, static_cast<resample::Method>(method),
                                              std::numeric_limits<float>::quiet_NaN(), 0, 48);
          EXPECT_TRUE(same_floats(expected.data(),
                                  static_cast<float *>(mxGetData(out)) + expected.size() * k,
                                  expected.size()))
              << "volume, method " << method << ", page " << k;
        }
        mexhost::destroy_array(out);
      }
    }
  }
}

// Nearest of an integer volume by angles (the table's exact sines for the
// quarter turn) keeps the class; a logical one comes back as uint8 0 and 1.
TEST(ResampleMexGateway, NearestKeepsTheClass) {
  const int n = 5;
  Array in(ClassId::Int16, {n, n, n});
  // The 125 values run from -400 to 468 in steps of 7, so they fit the class and no two are equal;
  // a sample taken from the wrong place shows.
  for (std::size_t i = 0; i < in.size(); ++i) in.data<std::int16_t>()[i] = std::int16_t(i * 7 - 400);
  Call c{std::move(in),
         singles({1, 3}, {90.0f, 0.0f, 0.0f}),
         doubles({0, 0}, {}),
         singles({1, 3}, {2.0f, 2.0f, 2.0f}),
         singles({1, 3}, {2.0f, 2.0f, 2.0f}),
         doubles({1, 3}, {n, n, n}),
         scalar(0),
         Array(ClassId::Int16, {1, 1}),
         scalar(2)};
  // The fill lies outside the range of the input values, so it cannot be mistaken for a sample.
  c.fill.data<std::int16_t>()[0] = -32768;
  std::string id;
  mxArray *out = run(c, &id);
  ASSERT_NE(out, nullptr) << id;
  EXPECT_EQ(mexhost::class_of(out), ClassId::Int16);
  // The input was moved into the call, so it is read from there and no longer through the local
  // array.
  const std::int16_t *in_data = c.in.data<std::int16_t>();
  const std::int16_t *got = static_cast<const std::int16_t *>(mxGetData(out));
  // A quarter turn about the centre (2, 2) maps the 5-by-5 grid onto itself, so every output
  // sample has an input sample and the fill never appears. Output (1, 0) of slice 0, for example,
  // takes element 0 + 5 * 3 = 15, which is -295.
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        // Output (x, y) takes the input at (2 + (y - 2), 2 - (x - 2)).
        ASSERT_EQ(got[x + n * y + n * n * z], in_data[y + n * (4 - x) + n * n * z]);
  mexhost::destroy_array(out);

  Call l{Array(ClassId::Logical, {3, 2}),
         singles({1, 1}, {180.0f}),
         doubles({0, 0}, {}),
         singles({1, 2}, {1.0f, 0.5f}),
         singles({1, 2}, {1.0f, 0.5f}),
         doubles({1, 2}, {3, 2}),
         scalar(0),
         Array(ClassId::Logical, {1, 1}),
         scalar(1)};
  l.in.data<std::uint8_t>()[0] = 1;
  id.clear();
  out = run(l, &id);
  ASSERT_NE(out, nullptr) << id;
  EXPECT_EQ(mexhost::class_of(out), ClassId::Uint8);
  // A half turn about (1, 0.5) sends (x, y) to (2 - x, 1 - y). The one set element, at (0, 0),
  // moves to (2, 1), which is index 2 + 3 * 1 = 5.
  const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 1};
  EXPECT_EQ(bytes_of(out), expected);
  mexhost::destroy_array(out);
}

// Every malformed call is refused with zelrot_rotate:internal, and nothing
// is made.
TEST(ResampleMexGateway, RefusesMalformedCalls) {
  // Builds a fresh call each time, so what one case spoils cannot carry over into the next.
  auto good = [] {
    return Call{singles({4, 3}, std::vector<float>(12, 1.0f)),
                singles({2, 1}, {10.0f, 20.0f}),
                doubles({0, 0}, {}),
                singles({1, 2}, {1.0f, 1.0f}),
                singles({2, 2}, {1.0f, 1.0f, 1.0f, 1.0f}),
                doubles({1, 2}, {4, 3}),
                scalar(1),
                singles({1, 1}, {0.0f}),
                scalar(1)};
  };
  {
    // The unspoilt call must succeed first; otherwise the refusals below could come from a flaw in
    // the shared arguments and prove nothing.
    std::string id;
    mxArray *out = run(good(), &id);
    ASSERT_NE(out, nullptr) << "the well-formed call: " << id;
    mexhost::destroy_array(out);
  }
  struct Case {
    const char *what;
    void (*spoil)(Call &);
  };
  // Each case replaces a single argument. In the huge one, each size still fits a 32-bit int, but
  // 2e9 * 2e9 samples for two turns at 4 bytes each is 3.2e19 bytes, more than 64 bits can count.
  const Case cases[] = {
      {"double IN", [](Call &c) { c.in = doubles({4, 3}, std::vector<double>(12, 1)); }},
      {"int8 IN with linear", [](Call &c) { c.in = Array(ClassId::Int8, {4, 3}); }},
      {"4-D IN", [](Call &c) { c.in = Array(ClassId::Single, {2, 2, 2, 2}); }},
      {"method 3", [](Call &c) { c.method = scalar(3); }},
      {"method 0.5", [](Call &c) { c.method = scalar(0.5); }},
      {"two columns of angles", [](Call &c) { c.angles = singles({1, 2}, {1, 2}); }},
      {"double angles", [](Call &c) { c.angles = doubles({2, 1}, {1, 2}); }},
      {"a 2-by-3 matrix", [](Call &c) {
         c.matrices = doubles({2, 3}, {1, 0, 0, 1, 0, 0});
       }},
      {"an image turn of a volume", [](Call &c) {
         // The other arguments still describe an image: one column of angles, two centre
         // coordinates and two output sizes.
         c.in = Array(ClassId::Single, {2, 2, 2});
       }},
      {"a centre of three", [](Call &c) { c.center = singles({1, 3}, {1, 1, 1}); }},
      {"one output centre", [](Call &c) { c.out_centers = singles({1, 2}, {1, 1}); }},
      {"a negative output size", [](Call &c) { c.out_size = doubles({1, 2}, {-1, 3}); }},
      {"a fractional output size", [](Call &c) { c.out_size = doubles({1, 2}, {4.5, 3}); }},
      {"a huge output", [](Call &c) { c.out_size = doubles({1, 2}, {2e9, 2e9}); }},
      {"a double fill", [](Call &c) { c.fill = scalar(0); }},
      {"zero threads", [](Call &c) { c.threads = scalar(0); }},
      {"NaN threads", [](Call &c) { c.threads = scalar(std::nan("")); }},
  };
  for (const Case &k : cases) {
    Call c = good();
    k.spoil(c);
    std::string id;
    // Starts at a value other than 0, so the check below passes only if the call really counted no
    // new arrays.
    std::size_t made = 99;
    mxArray *out = run(c, &id, &made);
    EXPECT_EQ(out, nullptr) << k.what;
    EXPECT_EQ(id, "zelrot_rotate:internal") << k.what;
    EXPECT_EQ(made, 0u) << k.what;
    if (out != nullptr) mexhost::destroy_array(out);
  }
}

}  // namespace
