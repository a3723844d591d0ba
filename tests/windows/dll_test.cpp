// zelrot.dll under the x87 precision settings a Windows host may run it at.
// The setting belongs to the host process: loading the DLL and calling it
// must leave the control word as the host set it, and the DLL's results must
// be those of the 32-bit Windows kernels at that setting, bit for bit.
//
// This file holds the test program's main: the DLL is first loaded there,
// before any test, with the control word at 53 bits as in a usual Windows
// program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "mexhost.h"
#include "platforms/platform_forms.h"
#include "support.h"
#include "x87_control.h"
#include "x87_wanted.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

const mexhost::Module *dll = nullptr;
std::uint16_t control_word_after_load = 0;

struct Setting {
  const char *name;
  std::uint16_t control_word;
};

const Setting settings[] = {{"Bits53", x87::control_53_bits}, {"Bits64", x87::control_64_bits}};

Array singles(const std::vector<int> &dims, const std::vector<float> &values) {
  Array a(ClassId::Single, dims);
  for (std::size_t i = 0; i < values.size() && i < a.size(); ++i) a.data<float>()[i] = values[i];
  return a;
}

std::vector<float> samples(std::size_t n) {
  std::vector<float> v(n);
  std::uint32_t state = 12345;
  for (float &s : v) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) * 0x1p-20f - 8.0f;
  }
  return v;
}

struct CallCase {
  const char *name;
  std::vector<int> dims;
  std::vector<float> angles, centre;
};

const float nan = std::numeric_limits<float>::quiet_NaN();

const CallCase call_cases[] = {
    {"Image64x32", {64, 32}, {30}, {20.5f, 10.25f}},
    // At 53 bits an exact quarter turn, at 64 bits four border samples are 0.
    {"ImageNearQuarterTurn", {4, 4}, {-90}, {1.5f, 1.5f}},
    {"ImageHugeAngle", {9, 7}, {1e30f}, {4, 3}},
    {"ImageNaNAngle", {5, 4}, {nan}, {2, 1}},
    {"Volume", {12, 10, 8}, {17.5f, 45, 100.25f}, {5.5f, 4, 3.25f}},
    {"VolumeHugeAngles", {6, 5, 4}, {1e30f, -3e38f, 5.3e20f}, {2.5f, 2, 1.5f}},
};

class DllAtSetting
    : public testing::TestWithParam<std::tuple<Setting, CallCase>> {};

TEST_P(DllAtSetting, WritesWhatTheKernelGivesAtTheHostsPrecision) {
  const Setting &setting = std::get<0>(GetParam());
  const CallCase &c = std::get<1>(GetParam());
  std::size_t n = 1;
  for (int d : c.dims) n *= static_cast<std::size_t>(d);
  const std::vector<float> in_samples = samples(n);
  const Array input = singles(c.dims, in_samples);
  const Array output = singles(c.dims, std::vector<float>(n, -7777.0f));
  const Array angles = singles({1, static_cast<int>(c.angles.size())}, c.angles);
  const Array centre = singles({1, static_cast<int>(c.centre.size())}, c.centre);
  const Array interp("linear");
  const mxArray *prhs[] = {input.get(), output.get(), angles.get(), interp.get(), centre.get()};
  mxArray *plhs[1] = {nullptr};

  std::vector<float> expected(n);
  mexhost::CallResult result;
  {
    const x87::Setting at(setting.control_word);
    result = dll->call(0, plhs, 5, prhs);
    EXPECT_EQ(x87::control_word(), setting.control_word) << "the call changed the control word";
    const float *a = c.angles.data(), *p = c.centre.data();
    if (c.dims.size() == 2)
      windows32::rot2d(in_samples.data(), expected.data(), c.dims[0], c.dims[1], a[0], 'l', p[0],
                       p[1]);
    else
      windows32::rot3d(in_samples.data(), expected.data(), c.dims[0], c.dims[1], c.dims[2], a[0],
                       a[1], a[2], 'l', p[0], p[1], p[2]);
  }
  EXPECT_FALSE(result.error) << result.message;
  EXPECT_EQ(result.printed, "");
  EXPECT_EQ(std::memcmp(output.data<float>(), expected.data(), n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(input.data<float>(), in_samples.data(), n * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dll, DllAtSetting,
    testing::Combine(testing::ValuesIn(settings), testing::ValuesIn(call_cases)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Samples the DLL writes for one call at one setting.
std::vector<float> dll_turn(const Setting &setting, const std::vector<int> &dims,
                            const std::vector<float> &in, const std::vector<float> &angles,
                            const std::vector<float> &centre) {
  const Array input = singles(dims, in);
  const Array output = singles(dims, std::vector<float>(in.size(), -7777.0f));
  const Array angle_array = singles({1, static_cast<int>(angles.size())}, angles);
  const Array centre_array = singles({1, static_cast<int>(centre.size())}, centre);
  const Array interp("linear");
  const mxArray *prhs[] = {input.get(), output.get(), angle_array.get(), interp.get(),
                           centre_array.get()};
  mxArray *plhs[1] = {nullptr};
  {
    const x87::Setting at(setting.control_word);
    EXPECT_FALSE(dll->call(0, plhs, 5, prhs).error);
  }
  return std::vector<float>(output.data<float>(), output.data<float>() + in.size());
}

// The worked cases of the x87 forms give their samples from the real DLL: the
// whole relative coordinates rounded to single, and huge radian values reduced
// by twice the unit's 64-bit pi, at both settings.
TEST(Dll, GivesTheWantedSamplesOfTheWorkedCases) {
  for (const Setting &setting : settings) {
    SCOPED_TRACE(setting.name);
    for (const x87_wanted::Volume &v : x87_wanted::far_centre_volumes()) {
      SCOPED_TRACE(v.name);
      EXPECT_TRUE(support::same_samples(
          v.output, dll_turn(setting, {v.nx, v.ny, v.nz}, v.input, {0, 0, 0},
                             {v.centre[0], v.centre[1], v.centre[2]})));
    }
    const float *c = x87_wanted::huge_angle_centre;
    EXPECT_TRUE(support::same_samples(
        x87_wanted::huge_angle_output(setting.control_word == x87::control_53_bits),
        dll_turn(setting, {2, 2}, x87_wanted::huge_angle_input(), {x87_wanted::huge_angle},
                 {c[0], c[1]})));
  }
}

TEST(Dll, LoadingLeavesTheControlWordAlone) {
  EXPECT_EQ(control_word_after_load, x87::control_53_bits);
}

// The two settings really reach the DLL's arithmetic: the near quarter turn
// comes out exact at 53 bits only.
TEST(Dll, NearQuarterTurnDependsOnTheSetting) {
  const std::vector<float> ramp = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<float> turned(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) turned[x + 4 * y] = ramp[(3 - y) + 4 * x];
  for (const Setting &setting : settings) {
    SCOPED_TRACE(setting.name);
    const Array input = singles({4, 4}, ramp);
    const Array output = singles({4, 4}, {});
    const Array angles = singles({1, 1}, {-90});
    const Array centre = singles({1, 2}, {1.5f, 1.5f});
    const Array interp("linear");
    const mxArray *prhs[] = {input.get(), output.get(), angles.get(), interp.get(), centre.get()};
    mxArray *plhs[1] = {nullptr};
    {
      const x87::Setting at(setting.control_word);
      EXPECT_FALSE(dll->call(0, plhs, 5, prhs).error);
    }
    int copied = 0;
    for (int i = 0; i < 16; ++i) copied += output.data<float>()[i] == turned[i];
    EXPECT_EQ(copied, setting.control_word == x87::control_53_bits ? 16 : 12);
  }
}

// Windows would load it and fail only at the call; the loader refuses it.
TEST(Loader, RefusesAModuleWithAMissingImport) {
  try {
    const mexhost::Module broken("missing_import.dll");
    ADD_FAILURE() << "loaded a module whose import is missing";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("libmx.dll has no mxNotAHostOperation"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace

int main(int argc, char **argv) {
  try {
    const x87::Setting at(x87::control_53_bits);
    static const mexhost::Module loaded(ZELROT_MODULE_PATH);
    control_word_after_load = x87::control_word();
    dll = &loaded;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
