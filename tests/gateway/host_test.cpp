// The stand-in host itself, as far as the gateway tests lean on it: array
// shapes as MATLAB forms them, complex arrays and views into another array's
// storage, text copies only of character arrays, a count of the copies a call
// leaves unreleased, and a call that captures prints and ends at the first
// error.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mexhost.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

// The host gives a bare pointer and, separately, the number of dimensions; joining them into a
// vector lets one EXPECT_EQ compare the number of dimensions and their values together.
std::vector<int> dims_of(const Array &a) {
  const mwSize *d = mxGetDimensions(a.get());
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a.get()));
}

struct ShapeCase {
  // What the constructor is given, and what mxGetDimensions must then report: {5} is requested and
  // {5, 1} held.
  std::vector<int> requested, held;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in a
// failure; without it the struct would print as raw bytes.
void PrintTo(const ShapeCase &c, std::ostream *os) {
  for (int d : c.requested) *os << d << ' ';
}

class HostShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(HostShape, FollowsMatlabRules) {
  const Array a(ClassId::Single, GetParam().requested);
  EXPECT_EQ(dims_of(a), GetParam().held);
  // Starting from 1 makes this a plain product: {4, 1, 2} gives 8, and a zero dimension gives 0.
  std::size_t count = 1;
  for (int d : GetParam().held) count *= static_cast<std::size_t>(d);
  EXPECT_EQ(a.size(), count);
  // Checked in both directions: an array with elements has storage, and one without, such as
  // 0-by-3, has a null data pointer.
  EXPECT_EQ(mxGetData(a.get()) == nullptr, count == 0);
}

// Short requests are padded with ones to two dimensions, and trailing ones past the second are
// dropped, while the inner 1 of {4, 1, 2, 1} stays. In the last case 2 * 1500000000 is already
// past the 32-bit signed range before the final zero makes the count 0, and the shape must still
// be accepted.
INSTANTIATE_TEST_SUITE_P(Host, HostShape,
                         testing::Values(ShapeCase{{}, {1, 1}}, ShapeCase{{5}, {5, 1}},
                                         ShapeCase{{4, 3, 1, 1}, {4, 3}},
                                         ShapeCase{{4, 1, 2, 1}, {4, 1, 2}},
                                         ShapeCase{{0, 3}, {0, 3}},
                                         ShapeCase{{2, 1500000000, 0}, {2, 1500000000, 0}}),
                         [](const auto &info) {
                           // Test names must be unique and free of spaces and signs, so {4, 3, 1,
                           // 1} becomes Requested_4_3_1_1 and the empty request is plain
                           // Requested.
                           std::string name = "Requested";
                           for (int d : info.param.requested) name += "_" + std::to_string(d);
                           return name;
                         });

TEST(Host, RefusesShapesBeyondThe32BitInterface) {
  EXPECT_THROW(Array(ClassId::Single, {-1, 2}), std::invalid_argument);
  // Each dimension fits in 32 bits, but the product is 2^32, which would wrap to 0 in 32-bit
  // arithmetic.
  EXPECT_THROW(Array(ClassId::Single, {65536, 65536}), std::invalid_argument);
}

TEST(Host, ComplexArraysKeepTheirImaginaryPartApart) {
  const Array real(ClassId::Single, {3, 2}), complex(ClassId::Single, {3, 2}, true);
  EXPECT_FALSE(mxIsComplex(real.get()));
  EXPECT_EQ(real.imag<float>(), nullptr);
  EXPECT_TRUE(mxIsComplex(complex.get()));
  EXPECT_TRUE(mxIsSingle(complex.get()));
  ASSERT_NE(complex.imag<float>(), nullptr);
  EXPECT_NE(complex.imag<float>(), complex.data<float>());
  for (std::size_t i = 0; i < complex.size(); ++i) EXPECT_EQ(complex.imag<float>()[i], 0.0f);
  EXPECT_THROW(Array(ClassId::Char, {1, 3}, true), std::invalid_argument);
}

TEST(Host, ViewsShareTheirParentsStorage) {
  const Array parent(ClassId::Single, {10, 1});
  // The offset counts elements: 4 + 3 * 2 = 10 ends exactly at the parent's last element, the
  // largest view that fits there.
  const Array view = Array::view(parent, 4, {3, 2});
  EXPECT_EQ(dims_of(view), (std::vector<int>{3, 2}));
  EXPECT_EQ(view.data<float>(), parent.data<float>() + 4);
  // Element 5 of the view is element 4 + 5 = 9 of the parent.
  view.data<float>()[5] = 7.0f;
  EXPECT_EQ(parent.data<float>()[9], 7.0f);
  // An empty view may start at the very end, but from offset 5 six elements would reach 11 of 10
  // and are refused.
  EXPECT_EQ(Array::view(parent, 10, {0, 3}).data<float>(), nullptr);
  EXPECT_THROW(Array::view(parent, 5, {3, 2}), std::invalid_argument);
}

TEST(Host, TextCopiesOnlyOfCharacterArrays) {
  // The numeric arrays are 1-by-6, as long as the text, so their class alone accounts for the null
  // result.
  const Array text("linear"), number(ClassId::Double, {1, 6}), single(ClassId::Single, {1, 6});
  char *copy = mxArrayToString(text.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "linear");
  EXPECT_NE(static_cast<void *>(copy), mxGetData(text.get()));
  EXPECT_EQ(mxArrayToString(number.get()), nullptr);
  EXPECT_EQ(mxArrayToString(single.get()), nullptr);
  EXPECT_TRUE(mxIsSingle(single.get()));
  EXPECT_FALSE(mxIsSingle(number.get()));
  // The two refused conversions add nothing to the count.
  EXPECT_EQ(mexhost::unreleased_texts(), 1u);
  mxFree(copy);
  mxFree(nullptr);
  EXPECT_EQ(mexhost::unreleased_texts(), 0u);
  EXPECT_EQ(mexhost::release_call_memory(), 0u);
}

TEST(Host, MxFreeOfMemoryNotHandedOutStopsTheProcess) {
  const Array text("linear");
  // The death check runs its statement in a child process, so this process goes on with its own
  // memory records intact.
  EXPECT_DEATH(mxFree(mxGetData(text.get())), "not handed out");
  char *copy = mxArrayToString(text.get());
  mxFree(copy);
  EXPECT_DEATH(mxFree(copy), "already freed");
}

// A gateway that prints, takes a text copy it never frees, raises an error and
// would mark the array if control came back after the error.
void printing_then_failing(int nlhs, mxArray *[], int nrhs, const mxArray *prhs[]) {
  mexPrintf("%d", nrhs);
  mexPrintf(" and %d", nlhs);
  EXPECT_NE(mxArrayToString(prhs[1]), nullptr);
  // Control leaves the gateway here, with the copy above still unreleased.
  mexErrMsgTxt("stopped here\n");
  static_cast<float *>(mxGetData(prhs[0]))[0] = 1.0f;
}

TEST(Host, CallCapturesPrintsAndEndsAtTheError) {
  const Array mark(ClassId::Single, {1, 1}), text("linear");
  const mxArray *prhs[] = {mark.get(), text.get()};
  mxArray *plhs[1] = {nullptr};
  const mexhost::CallResult result =
      mexhost::call_gateway(printing_then_failing, 1, plhs, 2, prhs);
  EXPECT_EQ(result.printed, "2 and 1");
  EXPECT_TRUE(result.error);
  EXPECT_EQ(result.message, "stopped here\n");
  // The sample is still zero, so the write after the error did not run.
  EXPECT_EQ(mark.data<float>()[0], 0.0f);
  EXPECT_EQ(result.unreleased_texts, 1u);
  EXPECT_EQ(mexhost::unreleased_texts(), 0u) << "the call's copies outlived it";

  // A second call that does nothing shows that neither the first call's printed text nor its error
  // carries over.
  const mexhost::CallResult quiet = mexhost::call_gateway(
      [](int, mxArray *[], int, const mxArray *[]) {}, 0, plhs, 0, prhs);
  EXPECT_FALSE(quiet.error);
  EXPECT_EQ(quiet.printed, "");
}

// Texts taken in a call are counted when it ends, whichever way it ends.
void releasing_then_failing(int, mxArray *[], int, const mxArray *prhs[]) {
  mxFree(mxArrayToString(prhs[0]));
  mexErrMsgTxt("stopped\n");
}

void keeping_and_returning(int, mxArray *[], int, const mxArray *prhs[]) {
  // Three copies are taken and one is freed, which leaves the two that the test expects.
  mxFree(mxArrayToString(prhs[0]));
  EXPECT_NE(mxArrayToString(prhs[0]), nullptr);
  EXPECT_NE(mxArrayToString(prhs[0]), nullptr);
}

TEST(Host, CallCountsTheTextsLeftUnreleased) {
  const Array text("linear");
  const mxArray *prhs[] = {text.get()};
  mxArray *plhs[1] = {nullptr};
  const mexhost::CallResult released =
      mexhost::call_gateway(releasing_then_failing, 0, plhs, 1, prhs);
  EXPECT_TRUE(released.error);
  EXPECT_EQ(released.unreleased_texts, 0u);
  const mexhost::CallResult kept = mexhost::call_gateway(keeping_and_returning, 0, plhs, 1, prhs);
  EXPECT_FALSE(kept.error);
  EXPECT_EQ(kept.unreleased_texts, 2u);
  EXPECT_EQ(mexhost::unreleased_texts(), 0u);
}

TEST(Host, LoaderReportsAModuleThatCannotBeOpened) {
  EXPECT_THROW(mexhost::Module("/nonexistent/zelrot.mexa64"), std::runtime_error);
}

}  // namespace
