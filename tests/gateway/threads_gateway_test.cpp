// zelrot_batch.mexa64 and zelrot_rotate_mex.mexa64 as MATLAB runs them on
// several threads, through the stand-in host: their outputs come from the
// host unfilled (mxCreateUninitNumericArray, which the stand-in host fills
// with garbage) and are written in full, bit for bit the raw kernels'
// result; the threads that wait between calls end when the host unloads the
// module (the function registered with mexAtExit) and start again when it is
// loaded anew; zelrot_rotate's compiled part asks the host for its thread
// count (maxNumCompThreads) only for a large array, and takes 'Threads', N.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mexhost.h"
#include "random_single.h"
#include "kernels/rotation.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

template <typename T>
Array scalar(ClassId cls, T value) {
  Array a(cls, {1, 1});
  *a.data<T>() = value;
  return a;
}

std::vector<float> samples_of(const Array &a) {
  return std::vector<float>(a.data<float>(), a.data<float>() + a.size());
}

Array singles(const std::vector<int> &dims, const std::vector<float> &values) {
  Array a(ClassId::Single, dims);
  std::memcpy(a.data<float>(), values.data(), values.size() * sizeof(float));
  return a;
}

int threads_now() {
  int n = 0;
  if (DIR *tasks = opendir("/proc/self/task")) {
    while (dirent *e = readdir(tasks)) n += e->d_name[0] != '.';
    closedir(tasks);
  }
  return n;
}

// The raw kernel's turn of a 3-D volume.
std::vector<float> raw_turn(const std::vector<float> &in, int nx, int ny, int nz,
                            const float a[3], const float c[3]) {
  std::vector<float> out(in.size());
  rot3d(in.data(), out.data(), nx, ny, nz, a[0], a[1], a[2], 'l', c[0], c[1], c[2]);
  return out;
}

bool same_bits(const std::vector<float> &want, const mxArray *got) {
  return mexhost::element_count(got) == want.size() &&
         std::memcmp(mxGetData(got), want.data(), want.size() * sizeof(float)) == 0;
}

constexpr int n = 64;  // 64^3 samples: several threads' worth of work

TEST(ThreadedModules, BatchOutputsComeUnfilledAndThreadsEndWithTheModule) {
  const Array input = random_single({n, n, n}, 7);
  const std::vector<float> in = samples_of(input);
  const float a[6] = {30.0f, 100.0f, 20.0f, 5.0f, 40.0f, 77.0f};  // 2 rows, column-major
  const float c[3] = {23.0f, 24.5f, 20.0f};
  const Array angles = singles({2, 3}, std::vector<float>(a, a + 6));
  const Array center = singles({1, 3}, std::vector<float>(c, c + 3));
  const Array threads = scalar<double>(ClassId::Double, 6.0);
  const float row0[3] = {a[0], a[2], a[4]}, row1[3] = {a[1], a[3], a[5]};
  const std::vector<float> want0 = raw_turn(in, n, n, n, row0, c);
  const std::vector<float> want1 = raw_turn(in, n, n, n, row1, c);
  const std::size_t samples = want0.size();

  const int before = threads_now();
  for (int load = 0; load < 2; ++load) {
    auto module = std::make_unique<mexhost::Module>(ZELROT_BATCH_MODULE_PATH);
    for (int call = 0; call < 3; ++call) {
      const std::size_t uninit = mexhost::created_uninit_arrays();
      const std::size_t filled = mexhost::created_numeric_arrays();
      mxArray *plhs[1] = {nullptr};
      const mxArray *prhs[4] = {input.get(), angles.get(), center.get(), threads.get()};
      const mexhost::CallResult r = module->call(1, plhs, 4, prhs);
      ASSERT_FALSE(r.error) << r.message;
      EXPECT_EQ(mexhost::created_uninit_arrays(), uninit + 1) << "load " << load;
      EXPECT_EQ(mexhost::created_numeric_arrays(), filled) << "load " << load;
      std::vector<float> got(static_cast<const float *>(mxGetData(plhs[0])),
                             static_cast<const float *>(mxGetData(plhs[0])) + 2 * samples);
      EXPECT_EQ(std::memcmp(got.data(), want0.data(), samples * sizeof(float)), 0)
          << "load " << load << " call " << call << ": orientation 0";
      EXPECT_EQ(std::memcmp(got.data() + samples, want1.data(), samples * sizeof(float)), 0)
          << "load " << load << " call " << call << ": orientation 1";
      mexhost::destroy_array(plhs[0]);
    }
    EXPECT_GT(threads_now(), before) << "the helpers wait for the next call";
    EXPECT_TRUE(mexhost::has_exit_function(module->entry()));
    module.reset();  // the exit function, then the module unloaded
    EXPECT_EQ(threads_now(), before) << "no thread outlives the module";
  }
}

TEST(ThreadedModules, RotateMexTurnsALargeArrayOnTheHostsThreads) {
  const Array input = random_single({n, n, n}, 11);
  const std::vector<float> in = samples_of(input);
  const float a[3] = {30.0f, 20.0f, 40.0f}, c[3] = {32.0f, 32.0f, 32.0f};  // the default centre
  const std::vector<float> want = raw_turn(in, n, n, n, a, c);
  const Array angles = singles({1, 3}, std::vector<float>(a, a + 3));
  const Array small = singles({8, 8, 8}, std::vector<float>(512, 1.0f));
  const Array name("threads");  // any case
  const Array three = scalar<double>(ClassId::Double, 3.0);
  int asked = 0;
  mexhost::define_function("maxNumCompThreads", [&](int nlhs, mxArray *plhs[], int, mxArray *[]) {
    ++asked;
    if (nlhs > 0) {
      plhs[0] = mexhost::create_array(ClassId::Double, {1, 1});
      *static_cast<double *>(mxGetData(plhs[0])) = 4.0;
    }
    return true;
  });

  auto module = std::make_unique<mexhost::Module>(ZELROT_ROTATE_MEX_MODULE_PATH);
  const int before = threads_now();
  struct Case {
    std::vector<const mxArray *> prhs;
    int want_asked;  // host thread counts asked for
    bool large;
  };
  const Case cases[] = {
      {{input.get(), angles.get()}, 1, true},                            // the host's count
      {{input.get(), angles.get(), name.get(), three.get()}, 0, true},   // 'Threads', 3
      {{small.get(), angles.get()}, 0, false},                           // small: one thread
  };
  for (const Case &k : cases) {
    asked = 0;
    mxArray *plhs[2] = {nullptr, nullptr};
    std::vector<const mxArray *> prhs = k.prhs;
    const mexhost::CallResult r = module->call(2, plhs, static_cast<int>(prhs.size()), prhs.data());
    ASSERT_FALSE(r.error) << r.message;
    EXPECT_EQ(asked, k.want_asked) << k.prhs.size() << " inputs";
    ASSERT_NE(plhs[1], nullptr);
    EXPECT_EQ(*static_cast<const double *>(mxGetData(plhs[1])), 1.0) << "taken";
    if (k.large) {
      EXPECT_TRUE(same_bits(want, plhs[0])) << k.prhs.size() << " inputs";
    }
    mexhost::destroy_array(plhs[0]);
    mexhost::destroy_array(plhs[1]);
  }
  EXPECT_GT(threads_now(), before);
  module.reset();
  EXPECT_EQ(threads_now(), before);
  mexhost::define_function("maxNumCompThreads", nullptr);
}

}  // namespace
