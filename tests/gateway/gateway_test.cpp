// The built zelrot.mexa64, called through the stand-in host's loader exactly
// as MATLAB calls it: every message in its order, every array left byte for
// byte as it was after an error, every successful call writing what the
// kernel gives for the same arguments, and no call, whichever way it ends,
// leaving the interpolation text unreleased.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "messages.h"
#include "mexhost.h"
#include "random_single.h"
#include "kernels/rotation.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

using namespace messages;

const mexhost::Module &module() {
  static const mexhost::Module loaded(ZELROT_MODULE_PATH);
  return loaded;
}

// Every call of the module goes through here: a text copy left unreleased is
// a fault on any path, success or message.
mexhost::CallResult call_module(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mexhost::CallResult result = module().call(nlhs, plhs, nrhs, prhs);
  EXPECT_EQ(result.unreleased_texts, 0u) << "text copies left unreleased";
  return result;
}

// Arrays with recognisable contents: samples drawn from a fixed seed
// (random_single.h), and a byte pattern that no rotation produces.
Array sentinel(ClassId cls, const std::vector<int> &dims, bool complex = false) {
  Array a(cls, dims, complex);
  auto *bytes = a.data<unsigned char>();
  for (std::size_t i = 0; i < a.bytes(); ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
  auto *imag = a.imag<unsigned char>();
  for (std::size_t i = 0; imag != nullptr && i < a.bytes(); ++i)
    imag[i] = static_cast<unsigned char>(i * 53 + 5);
  return a;
}

Array singles(const std::vector<float> &values) {
  Array a(ClassId::Single, {1, static_cast<int>(values.size())});
  for (std::size_t i = 0; i < values.size(); ++i) a.data<float>()[i] = values[i];
  return a;
}

Array doubles(const std::vector<double> &values) {
  Array a(ClassId::Double, {1, static_cast<int>(values.size())});
  for (std::size_t i = 0; i < values.size(); ++i) a.data<double>()[i] = values[i];
  return a;
}

// One call: the arrays it owns and the input list handed to mexFunction (the
// same array may appear twice in it).
struct Call {
  int nlhs = 0;
  int nrhs = 5;
  std::vector<Array> owned;
  std::vector<const mxArray *> prhs;

  mxArray *own(Array a) {
    owned.push_back(std::move(a));
    return owned.back().get();
  }
  void set(std::size_t position, Array a) { prhs.at(position) = own(std::move(a)); }
};

// A valid call on an image (2 sizes) or a volume (3 sizes).
Call valid_call(const std::vector<int> &dims) {
  Call c;
  const bool volume = dims.size() == 3;
  c.prhs.push_back(c.own(random_single(dims, 1)));
  c.prhs.push_back(c.own(sentinel(ClassId::Single, dims)));
  c.prhs.push_back(c.own(volume ? singles({30, 45, 10}) : singles({30})));
  c.prhs.push_back(c.own(Array("linear")));
  c.prhs.push_back(c.own(volume ? singles({2.5f, 2, 1.5f}) : singles({3.5f, 2})));
  return c;
}

Call image_call() { return valid_call({8, 6}); }
Call volume_call() { return valid_call({6, 5, 4}); }

// The bytes of every array, real part then imaginary part.
std::vector<std::string> contents(const Call &c) {
  std::vector<std::string> all;
  for (const Array &a : c.owned) {
    std::string bytes = a.bytes() == 0 ? "" : std::string(a.data<char>(), a.bytes());
    if (a.imag<char>() != nullptr) bytes.append(a.imag<char>(), a.bytes());
    all.push_back(std::move(bytes));
  }
  return all;
}

// ---------------------------------------------------------------------------
// Calls that end with a message, or with none and nothing written.

struct RefusedCase {
  const char *name;
  std::function<Call()> make;
  const char *printed;
  const char *message;  // nullptr: the call ends quietly
};

const RefusedCase refused_cases[] = {
    // The input count is tested first and alone; the count is printed bare.
    {"NoInputs", [] { Call c = image_call(); c.nrhs = 0; return c; }, "0", usage_message},
    {"FourInputs", [] { Call c = image_call(); c.nrhs = 4; return c; }, "4", usage_message},
    {"SixInputs",
     [] { Call c = image_call(); c.prhs.push_back(c.own(singles({1}))); c.nrhs = 6; return c; },
     "6", usage_message},
    {"FourInputsTwoOutputs",
     [] { Call c = image_call(); c.nrhs = 4; c.nlhs = 2; return c; }, "4", usage_message},
    {"FourInputsDoubleImage",
     [] { Call c = image_call(); c.nrhs = 4; c.set(0, Array(ClassId::Double, {8, 6})); return c; },
     "4", usage_message},
    {"TwoOutputs", [] { Call c = image_call(); c.nlhs = 2; return c; }, "",
     too_many_outputs_message},
    {"TwoOutputsDoubleImage",
     [] { Call c = image_call(); c.nlhs = 2; c.set(0, Array(ClassId::Double, {8, 6})); return c; },
     "", too_many_outputs_message},
    // Precision of the two images.
    {"DoubleInput", [] { Call c = image_call(); c.set(0, Array(ClassId::Double, {8, 6})); return c; },
     "", not_single_message},
    {"DoubleOutput",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Double, {8, 6})); return c; }, "",
     not_single_message},
    {"Int32Output",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Int32, {8, 6})); return c; }, "",
     not_single_message},
    {"DoubleInputVolumeOutput",
     [] {
       Call c = image_call();
       c.set(0, Array(ClassId::Double, {8, 6}));
       c.set(1, sentinel(ClassId::Single, {8, 6, 2}));
       return c;
     },
     "", not_single_message},
    // Dimension counts, tested before the interpolation text.
    {"ImageInVolumeOut",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Single, {8, 6, 2})); return c; }, "",
     dimensions_message},
    {"VolumeInImageOut",
     [] { Call c = volume_call(); c.set(1, sentinel(ClassId::Single, {6, 5})); return c; }, "",
     dimensions_message},
    {"ImageInVolumeOutWrongInterp",
     [] {
       Call c = image_call();
       c.set(1, sentinel(ClassId::Single, {8, 6, 2}));
       c.set(3, Array("Linear"));
       return c;
     },
     "", dimensions_message},
    // The interpolation text: exactly "linear", and only a character array.
    {"InterpCapitalised", [] { Call c = image_call(); c.set(3, Array("Linear")); return c; }, "",
     interp_message},
    {"InterpUpperCase", [] { Call c = image_call(); c.set(3, Array("LINEAR")); return c; }, "",
     interp_message},
    {"InterpTrailingBlank", [] { Call c = image_call(); c.set(3, Array("linear ")); return c; }, "",
     interp_message},
    {"InterpPrefix", [] { Call c = volume_call(); c.set(3, Array("lin")); return c; }, "",
     interp_message},
    {"InterpEmpty", [] { Call c = image_call(); c.set(3, Array("")); return c; }, "",
     interp_message},
    {"InterpDouble", [] { Call c = image_call(); c.set(3, doubles({108})); return c; }, "",
     interp_message},
    {"InterpSingle", [] { Call c = volume_call(); c.set(3, singles({108})); return c; }, "",
     interp_message},
    {"InterpWrongAndSizesDiffer",
     [] {
       Call c = image_call();
       c.set(1, sentinel(ClassId::Single, {8, 5}));
       c.set(3, Array("LINEAR"));
       return c;
     },
     "", interp_message},
    {"InterpWrongFourDimensions",
     [] {
       Call c = valid_call({4, 3, 2, 2});
       c.set(1, sentinel(ClassId::Single, {4, 3, 2, 2}));
       c.set(3, Array("lin"));
       return c;
     },
     "", interp_message},
    // Sizes.
    {"Image64x64Against64x32",
     [] {
       Call c = valid_call({64, 64});
       c.set(1, sentinel(ClassId::Single, {64, 32}));
       return c;
     },
     "", images_message},
    {"ImageFirstSizeDiffers",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Single, {7, 6})); return c; }, "",
     images_message},
    {"VolumeThirdSizeDiffers",
     [] { Call c = volume_call(); c.set(1, sentinel(ClassId::Single, {6, 5, 3})); return c; }, "",
     volumes_message},
    {"VolumeFirstSizeDiffers",
     [] { Call c = volume_call(); c.set(1, sentinel(ClassId::Single, {5, 5, 4})); return c; }, "",
     volumes_message},
    {"SizesDifferAndAnglesDouble",
     [] {
       Call c = image_call();
       c.set(1, sentinel(ClassId::Single, {8, 5}));
       c.set(2, doubles({30}));
       return c;
     },
     "", images_message},
    // Four dimensions and more: no message, nothing written.
    {"FourDimensionsEqual",
     [] {
       Call c = valid_call({4, 3, 2, 2});
       c.set(1, sentinel(ClassId::Single, {4, 3, 2, 2}));
       return c;
     },
     "", nullptr},
    {"FourDimensionsUnequal",
     [] {
       Call c = valid_call({4, 3, 2, 2});
       c.set(1, sentinel(ClassId::Single, {4, 3, 5, 2}));
       return c;
     },
     "", nullptr},
    {"FourDimensionsBadAngles",
     [] {
       Call c = valid_call({4, 3, 2, 2});
       c.set(1, sentinel(ClassId::Single, {4, 3, 2, 2}));
       c.set(2, Array(ClassId::Single, {1, 0}));
       return c;
     },
     "", nullptr},
    // Angle(s) and center: single, and long enough to read.
    {"AnglesDouble", [] { Call c = image_call(); c.set(2, doubles({30})); return c; }, "",
     angles_message},
    {"AnglesInt32", [] { Call c = volume_call(); c.set(2, Array(ClassId::Int32, {1, 3})); return c; },
     "", angles_message},
    {"AnglesEmpty",
     [] { Call c = image_call(); c.set(2, Array(ClassId::Single, {1, 0})); return c; }, "",
     angles_message},
    {"VolumeTwoAngles", [] { Call c = volume_call(); c.set(2, singles({30, 45})); return c; }, "",
     angles_message},
    {"CenterDouble", [] { Call c = image_call(); c.set(4, doubles({3, 2})); return c; }, "",
     center_message},
    {"CenterEmpty",
     [] { Call c = volume_call(); c.set(4, Array(ClassId::Single, {0, 3})); return c; }, "",
     center_message},
    {"ImageOneCenterValue", [] { Call c = image_call(); c.set(4, singles({3})); return c; }, "",
     center_message},
    {"VolumeTwoCenterValues", [] { Call c = volume_call(); c.set(4, singles({3, 2})); return c; },
     "", center_message},
    // The same array as input and output (overlapping views: further below).
    {"ImageSharedStorage", [] { Call c = image_call(); c.prhs[1] = c.prhs[0]; return c; }, "",
     shared_storage_message},
    {"VolumeSharedStorage", [] { Call c = volume_call(); c.prhs[1] = c.prhs[0]; return c; }, "",
     shared_storage_message},
    // Complex arrays: refused after the sizes, before the shared storage and
    // the angles and centre. Precision and the 4-D quiet end come first.
    {"ComplexInputImage",
     [] { Call c = image_call(); c.set(0, sentinel(ClassId::Single, {8, 6}, true)); return c; },
     "", complex_message},
    {"ComplexOutputImage",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Single, {8, 6}, true)); return c; },
     "", complex_message},
    {"ComplexInputVolume",
     [] { Call c = volume_call(); c.set(0, sentinel(ClassId::Single, {6, 5, 4}, true)); return c; },
     "", complex_message},
    {"ComplexOutputVolume",
     [] { Call c = volume_call(); c.set(1, sentinel(ClassId::Single, {6, 5, 4}, true)); return c; },
     "", complex_message},
    {"ComplexBothAsOneArray",
     [] {
       Call c = image_call();
       c.set(0, sentinel(ClassId::Single, {8, 6}, true));
       c.prhs[1] = c.prhs[0];
       return c;
     },
     "", complex_message},
    {"ComplexOutputAnglesDouble",
     [] {
       Call c = image_call();
       c.set(1, sentinel(ClassId::Single, {8, 6}, true));
       c.set(2, doubles({30}));
       return c;
     },
     "", complex_message},
    {"ComplexDoubleInput",
     [] { Call c = image_call(); c.set(0, sentinel(ClassId::Double, {8, 6}, true)); return c; },
     "", not_single_message},
    {"ComplexOutputSizesDiffer",
     [] { Call c = image_call(); c.set(1, sentinel(ClassId::Single, {8, 5}, true)); return c; },
     "", images_message},
    {"ComplexOutputFourDimensions",
     [] {
       Call c = valid_call({4, 3, 2, 2});
       c.set(1, sentinel(ClassId::Single, {4, 3, 2, 2}, true));
       return c;
     },
     "", nullptr},
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GivesItsMessageAndWritesNothing) {
  const RefusedCase &param = GetParam();
  Call c = param.make();
  const std::vector<std::string> before = contents(c);
  mxArray *plhs[2] = {nullptr, nullptr};

  const mexhost::CallResult result = call_module(c.nlhs, plhs, c.nrhs, c.prhs.data());

  EXPECT_EQ(result.printed, param.printed);
  if (param.message == nullptr) {
    EXPECT_FALSE(result.error) << result.message;
  } else {
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.message, param.message);
  }
  EXPECT_TRUE(contents(c) == before) << "an array changed";
  EXPECT_EQ(plhs[0], nullptr);
  EXPECT_EQ(plhs[1], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Gateway, Refused, testing::ValuesIn(refused_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// An empty Angle(s) or center whose sizes multiply past the 32-bit range before
// the 0 is reached: counting its elements must not overflow (the sanitizer
// build stops on signed overflow).
const RefusedCase huge_empty_cases[] = {
    {"VolumeAnglesHugeEmpty",
     [] { Call c = volume_call(); c.set(2, Array(ClassId::Single, {2, 1500000000, 0})); return c; },
     "", angles_message},
    {"VolumeCenterHugeEmpty",
     [] { Call c = volume_call(); c.set(4, Array(ClassId::Single, {1, 2, 2000000000, 0})); return c; },
     "", center_message},
};

INSTANTIATE_TEST_SUITE_P(GatewayHugeEmpty, Refused, testing::ValuesIn(huge_empty_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Valid calls: the output holds exactly what the kernel gives.

struct RotationCase {
  const char *name;
  std::vector<int> dims;
  std::vector<float> angles;  // the kernel sees the first one (image) or three (volume)
  std::vector<float> center;  // the kernel sees the first two (image) or three (volume)
  int nlhs;
};

const RotationCase rotation_cases[] = {
    {"Image64x32", {64, 32}, {30}, {20.5f, 10.25f}, 0},
    {"Image64x32OneOutput", {64, 32}, {-73.5f}, {31, 15.5f}, 1},
    {"ImageExtraAnglesAndCenter", {64, 32}, {17.25f, 90, 45}, {40, 12.75f, 1000}, 0},
    {"Volume", {12, 10, 8}, {30, 45, 10}, {5.5f, 4, 3.25f}, 0},
    {"VolumeOneOutputExtraElements", {12, 10, 8}, {-20, 135.5f, 61, 99}, {6, 4.5f, 3, -7}, 1},
};

void PrintTo(const RotationCase &c, std::ostream *os) { *os << c.name; }

class Rotation : public testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, WritesWhatTheKernelGives) {
  const RotationCase &param = GetParam();
  Call c;
  c.nlhs = param.nlhs;
  const mxArray *input = c.own(random_single(param.dims, 7));
  c.prhs = {input, c.own(sentinel(ClassId::Single, param.dims)), c.own(singles(param.angles)),
            c.own(Array("linear")), c.own(singles(param.center))};
  std::vector<std::string> before = contents(c);

  const float *in = static_cast<const float *>(mxGetData(input));
  std::vector<float> expected(mexhost::element_count(input));
  const std::vector<int> &d = param.dims;
  const std::vector<float> &a = param.angles, &p = param.center;
  if (d.size() == 2)
    rot2d(in, expected.data(), d[0], d[1], a[0], 'l', p[0], p[1]);
  else
    rot3d(in, expected.data(), d[0], d[1], d[2], a[0], a[1], a[2], 'l', p[0], p[1], p[2]);

  mxArray *plhs[1] = {nullptr};
  const mexhost::CallResult result = call_module(c.nlhs, plhs, 5, c.prhs.data());

  EXPECT_FALSE(result.error) << result.message;
  EXPECT_EQ(result.printed, "");
  EXPECT_EQ(plhs[0], nullptr);
  EXPECT_EQ(std::memcmp(mxGetData(c.prhs[1]), expected.data(), expected.size() * sizeof(float)),
            0);
  before[1] = contents(c)[1];
  EXPECT_TRUE(contents(c) == before) << "an input changed";
}

INSTANTIATE_TEST_SUITE_P(Gateway, Rotation, testing::ValuesIn(rotation_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The 64x32 cases above would not notice swapped sizes if the image were too
// regular for them to matter; this one shows they do.
TEST(RotationFixture, SwappedImageSizesGiveAnotherResult) {
  const Array input = random_single({64, 32}, 7);
  std::vector<float> right(input.size()), swapped(input.size());
  rot2d(input.data<float>(), right.data(), 64, 32, 30, 'l', 20.5f, 10.25f);
  rot2d(input.data<float>(), swapped.data(), 32, 64, 30, 'l', 20.5f, 10.25f);
  EXPECT_NE(std::memcmp(right.data(), swapped.data(), right.size() * sizeof(float)), 0);
}

// Distinct empty arrays may both have null storage; that is no sharing.
class EmptyArrays : public testing::TestWithParam<std::vector<int>> {};

TEST_P(EmptyArrays, AreAcceptedAndNothingHappens) {
  Call c = valid_call(GetParam());
  c.set(0, Array(ClassId::Single, GetParam()));
  c.set(1, Array(ClassId::Single, GetParam()));
  mxArray *plhs[1] = {nullptr};
  const mexhost::CallResult result = call_module(0, plhs, 5, c.prhs.data());
  EXPECT_FALSE(result.error) << result.message;
  EXPECT_EQ(result.printed, "");
}

INSTANTIATE_TEST_SUITE_P(Gateway, EmptyArrays,
                         testing::Values(std::vector<int>{0, 0}, std::vector<int>{0, 7},
                                         std::vector<int>{5, 0, 3}),
                         [](const auto &info) {
                           std::string name = "Size";
                           for (int d : info.param) name += "_" + std::to_string(d);
                           return name;
                         });

// ---------------------------------------------------------------------------
// Input and output as views into one parent's storage, as Octave passes
// column ranges: any byte in common is refused, arrays that touch are turned.

class Overlap : public testing::TestWithParam<std::vector<int>> {};

std::size_t count_of(const std::vector<int> &dims) {
  std::size_t n = 1;
  for (int d : dims) n *= static_cast<std::size_t>(d);
  return n;
}

// A valid call whose input and output are views of `parent` from the given
// elements on.
Call views_call(const Array &parent, const std::vector<int> &dims, std::size_t in_first,
                std::size_t out_first) {
  Call c = valid_call(dims);
  c.set(0, Array::view(parent, in_first, dims));
  c.set(1, Array::view(parent, out_first, dims));
  return c;
}

std::string bytes_of(const Array &a) { return std::string(a.data<char>(), a.bytes()); }

TEST_P(Overlap, AnySharedSampleIsRefusedInEitherDirection) {
  const std::vector<int> &dims = GetParam();
  const std::size_t n = count_of(dims);
  const Array parent = random_single({static_cast<int>(2 * n)}, 3);
  const std::string before = bytes_of(parent);
  // A shift of 0 is two arrays on the very same storage; n - 1 shares one
  // sample.
  for (std::size_t shift = 0; shift < n; ++shift) {
    for (bool output_after : {true, false}) {
      SCOPED_TRACE("shift " + std::to_string(shift) + (output_after ? ", output" : ", input") +
                   " after");
      Call c = views_call(parent, dims, output_after ? 0 : shift, output_after ? shift : 0);
      mxArray *plhs[1] = {nullptr};
      const mexhost::CallResult result = call_module(0, plhs, 5, c.prhs.data());
      EXPECT_TRUE(result.error);
      EXPECT_EQ(result.message, shared_storage_message);
      ASSERT_TRUE(bytes_of(parent) == before) << "the shared storage changed";
    }
  }
}

TEST_P(Overlap, TouchingArraysAreTurned) {
  const std::vector<int> &dims = GetParam();
  const std::size_t n = count_of(dims);
  for (bool output_after : {true, false}) {
    SCOPED_TRACE(output_after ? "output after" : "input after");
    const Array parent = random_single({static_cast<int>(2 * n)}, 5);
    Call c = views_call(parent, dims, output_after ? 0 : n, output_after ? n : 0);
    const float *in = static_cast<const float *>(mxGetData(c.prhs[0]));
    const std::vector<float> input(in, in + n);
    std::vector<float> expected(n);
    if (dims.size() == 2)
      rot2d(input.data(), expected.data(), dims[0], dims[1], 30, 'l', 3.5f, 2);
    else
      rot3d(input.data(), expected.data(), dims[0], dims[1], dims[2], 30, 45, 10, 'l', 2.5f, 2,
            1.5f);
    mxArray *plhs[1] = {nullptr};
    const mexhost::CallResult result = call_module(0, plhs, 5, c.prhs.data());
    EXPECT_FALSE(result.error) << result.message;
    EXPECT_EQ(std::memcmp(mxGetData(c.prhs[1]), expected.data(), n * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(in, input.data(), n * sizeof(float)), 0) << "the input changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Gateway, Overlap,
                         testing::Values(std::vector<int>{8, 6}, std::vector<int>{6, 5, 4}),
                         [](const auto &info) {
                           std::string name = "Size";
                           for (int d : info.param) name += "_" + std::to_string(d);
                           return name;
                         });

}  // namespace
