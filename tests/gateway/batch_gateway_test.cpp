// The built zelrot_batch.mexa64, called through the stand-in host's loader as
// MATLAB calls it: every refusal with its identifier and message, before
// anything is allocated or written; outputs of the right shape holding, bit
// for bit, the raw kernels' result of each orientation; and the module file
// as MATLAB's loader sees it. The 64-bit Windows tree builds it for
// zelrot_batch.mexw64 (under Wine), whose tables tests/windows/
// check-dll-tables.sh reads in place of the ELF checks here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if defined(ZELROT_READELF)
#include "elf_file.h"
#endif
#include "mexhost.h"
#include "random_single.h"
#include "kernels/rotation.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

// The module is loaded on the first call and kept in a function-local static, so the tests in this
// file share one loaded copy, and a test that never calls in never loads it.
const mexhost::Module &module() {
  static const mexhost::Module loaded(ZELROT_BATCH_MODULE_PATH);
  return loaded;
}

// Values go in column by column, as MATLAB stores a matrix: dims {2, 3} with {1, 2, 3, 4, 5, 6}
// gives orientation 0 the angles (1, 3, 5) and orientation 1 the angles (2, 4, 6).
Array singles(const std::vector<int> &dims, const std::vector<float> &values) {
  Array a(ClassId::Single, dims);
  // Both bounds are needed. A caller may give more values than dims holds, as with three centre
  // values for a 1-by-2 centre, where the third is dropped; and a 0-by-1 matrix takes none.
  for (std::size_t i = 0; i < values.size() && i < a.size(); ++i) a.data<float>()[i] = values[i];
  return a;
}

// T has to be the storage type that goes with cls (double for Double, std::int32_t for Int32),
// since the value is written through a T pointer and nothing here compares the two.
template <typename T>
Array scalar(ClassId cls, T value) {
  Array a(cls, {1, 1});
  *a.data<T>() = value;
  return a;
}

// A call's result, with the output it returned (if any) owned here.
struct Outcome {
  // Set by call(): whether the module raised an error, with its identifier and message.
  mexhost::CallResult result;
  // Stays null when the call left its output slot as it was, which is how the tests see that
  // nothing was returned.
  mxArray *out = nullptr;
  // The array returned belongs to this struct and goes with it, even when an ASSERT leaves the
  // test early. Outcomes are handed on by pointer, because a copy would destroy the same array a
  // second time.
  ~Outcome() {
    if (out != nullptr) mexhost::destroy_array(out);
  }
};

// What a slot of plhs holds before a call: a refused call leaves it so.
mxArray *const unset = reinterpret_cast<mxArray *>(0x5eed);

// Each call of the module in this file passes through here. The input list is taken by value
// because the host wants a pointer to modifiable entries, which a const vector would not give. An
// output that was returned moves into o, whose destructor frees it.
void call(std::vector<const mxArray *> prhs, Outcome *o, int nlhs = 1) {
  // Two slots, so that a call asking for two outputs still has room behind nlhs. The marker is
  // never dereferenced, only compared.
  mxArray *plhs[2] = {unset, unset};
  o->result = module().call(nlhs, plhs, static_cast<int>(prhs.size()), prhs.data());
  if (plhs[0] != unset) o->out = plhs[0];
  // The module has one output at most, so the second slot must keep its marker on success and on
  // refusal alike, even when nlhs is 2.
  EXPECT_EQ(plhs[1], unset);
}

// The number of dimensions is part of the result, so comparing two of these tells {7, 5} from {7,
// 5, 1}, although both hold 35 samples.
std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

// Identifiers and messages are spelled out here and compared whole, so a change of wording in the
// module has to be made in these texts too.
const char usage_id[] = "zelrot_batch:usage";
const char usage_text[] =
    "Four or five inputs required: out = zelrot_batch(input, angles, center, threads), or "
    "zelrot_batch(input, angles, center, threads, output) to write into output.";
const char input_text[] = "Input must be a real single image (N-by-M) or volume (N-by-M-by-P).";
const char angles_text[] =
    "Angles must be a real single matrix with one row per orientation: 1 column (phi) to turn an "
    "image, 3 columns (phi, psi, theta) to turn a volume.";
// For a volume with a one-column angle matrix, which by itself is a valid shape and so does not
// get angles_text.
const char volume_angles_text[] =
    "A volume is turned by three angles: angles must have 3 columns (phi, psi, theta).";
// The number of angle columns decides between this text and the next: an image turned by three
// angles counts as a volume turn and takes a centre of 3 elements.
const char center2_text[] = "Center must be a real single vector of 2 elements for image turns.";
const char center3_text[] = "Center must be a real single vector of 3 elements for volume turns.";
const char threads_text[] = "Threads must be a real whole number of at least 1.";

// The arrays come first, valid ones and spoiled ones; each table row then combines them into one
// refused call, and a single loop makes the calls and checks them all alike. The rows hold plain
// pointers, so the arrays must outlive the table.
TEST(BatchGateway, RefusesEveryMisuseBeforeAllocatingAnything) {
  const Array image = random_single({5, 4}, 1), volume = random_single({5, 4, 3}, 2);
  // Two rows in both, so either matrix asks for two orientations and they differ only in the kind
  // of turn.
  const Array angles1 = singles({2, 1}, {10, 20}), angles3 = singles({2, 3}, {1, 2, 3, 4, 5, 6});
  const Array c2 = singles({1, 2}, {1, 1}), c3 = singles({3, 1}, {1, 1, 1});
  const Array two = scalar<double>(ClassId::Double, 2.0);
  // The last argument, true, makes an array complex. Both of these have the image's sizes, so
  // class and complexity alone are wrong.
  const Array doubles_image(ClassId::Double, {5, 4}), complex_image(ClassId::Single, {5, 4}, true);
  const Array four_d(ClassId::Single, {2, 2, 2, 2}), text("abc");
  const Array angles_double(ClassId::Double, {2, 1}), angles_complex(ClassId::Single, {2, 1}, true);
  const Array angles_two_columns(ClassId::Single, {2, 2});
  // Two rows and one column, as a valid image turn has, but with a second page: only the number of
  // dimensions gives it away.
  const Array angles_3d(ClassId::Single, {2, 1, 2});
  const Array c2_double(ClassId::Double, {1, 2}), c2_complex(ClassId::Single, {1, 2}, true);
  // Four elements in two rows and two columns: neither a vector nor the right count.
  const Array c_square(ClassId::Single, {2, 2});
  // Two elements and none, the counts on either side of the single one a thread count must have.
  const Array pair(ClassId::Double, {1, 2}), empty(ClassId::Double, {0, 0});
  const Array complex_two(ClassId::Double, {1, 1}, true);
  const Array zero = scalar<double>(ClassId::Double, 0.0), minus = scalar<double>(ClassId::Double, -1.0);
  // At least 1 but not whole, so the range test alone would let it through.
  const Array half = scalar<double>(ClassId::Double, 1.5);
  // Every ordered comparison with NaN is false, so a test written as "less than 1" would not catch
  // it.
  const Array not_a_number = scalar<double>(ClassId::Double, std::nan(""));
  // Infinity is above 1 and equals its own floor, so neither the range test nor a whole-number
  // test refuses it.
  const Array infinite = scalar<double>(ClassId::Double, std::numeric_limits<double>::infinity());
  // 65536 samples turned 65536 ways: more than the host's 32-bit sizes count.
  const Array long_image(ClassId::Single, {65536, 1}), many_angles(ClassId::Single, {65536, 1});

  struct Case {
    const char *what;
    // Borrowed from the arrays above; the length of the list becomes nrhs.
    std::vector<const mxArray *> prhs;
    int nlhs;
    const char *identifier, *message;
  };
  // Where a row is wrong in two ways it also fixes the order of the checks: the volume with one
  // angle column brings a 2-element centre as well, and the angles' message is expected. In the
  // last row each size fits, but 65536 * 65536 = 4294967296 samples do not.
  const Case cases[] = {
      {"no inputs", {}, 1, usage_id, usage_text},
      {"three inputs", {image.get(), angles1.get(), c2.get()}, 1, usage_id, usage_text},
      {"six inputs", {image.get(), angles1.get(), c2.get(), two.get(), two.get(), two.get()}, 1,
       usage_id, usage_text},
      {"two outputs", {image.get(), angles1.get(), c2.get(), two.get()}, 2,
       "zelrot_batch:outputs",
       "One output only: out = zelrot_batch(input, angles, center, threads)."},
      {"double input", {doubles_image.get(), angles1.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:input", input_text},
      {"complex input", {complex_image.get(), angles1.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:input", input_text},
      {"4-D input", {four_d.get(), angles3.get(), c3.get(), two.get()}, 1, "zelrot_batch:input",
       input_text},
      {"text input", {text.get(), angles1.get(), c2.get(), two.get()}, 1, "zelrot_batch:input",
       input_text},
      {"double angles", {image.get(), angles_double.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:angles", angles_text},
      {"complex angles", {image.get(), angles_complex.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:angles", angles_text},
      {"two columns of angles", {image.get(), angles_two_columns.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:angles", angles_text},
      {"3-D angles", {image.get(), angles_3d.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:angles", angles_text},
      {"a volume by one angle", {volume.get(), angles1.get(), c2.get(), two.get()}, 1,
       "zelrot_batch:angles", volume_angles_text},
      {"double center", {image.get(), angles1.get(), c2_double.get(), two.get()}, 1,
       "zelrot_batch:center", center2_text},
      {"complex center", {image.get(), angles1.get(), c2_complex.get(), two.get()}, 1,
       "zelrot_batch:center", center2_text},
      {"3 centre elements for an image turn", {image.get(), angles1.get(), c3.get(), two.get()},
       1, "zelrot_batch:center", center2_text},
      {"2 centre elements for a volume turn", {volume.get(), angles3.get(), c2.get(), two.get()},
       1, "zelrot_batch:center", center3_text},
      {"a 2-by-2 centre", {volume.get(), angles3.get(), c_square.get(), two.get()}, 1,
       "zelrot_batch:center", center3_text},
      {"0 threads", {image.get(), angles1.get(), c2.get(), zero.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"-1 threads", {image.get(), angles1.get(), c2.get(), minus.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"1.5 threads", {image.get(), angles1.get(), c2.get(), half.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"NaN threads", {image.get(), angles1.get(), c2.get(), not_a_number.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"infinite threads", {image.get(), angles1.get(), c2.get(), infinite.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"two thread counts", {image.get(), angles1.get(), c2.get(), pair.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"no thread count", {image.get(), angles1.get(), c2.get(), empty.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"text thread count", {image.get(), angles1.get(), c2.get(), text.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"complex thread count", {image.get(), angles1.get(), c2.get(), complex_two.get()}, 1,
       "zelrot_batch:threads", threads_text},
      {"an output past 32-bit sizes", {long_image.get(), many_angles.get(), c2.get(), two.get()},
       1, "zelrot_batch:size",
       "The output (N*M*P*K samples) would be larger than an array can be."},
  };
  for (const Case &c : cases) {
    // Read just before the call, so that arrays built for the table or made during an earlier case
    // do not count against this one.
    const std::size_t created = mexhost::created_numeric_arrays();
    Outcome o;
    call(c.prhs, &o, c.nlhs);
    // Expectations rather than assertions, so one failing row does not hide the rows after it;
    // c.what names the row in the output.
    EXPECT_TRUE(o.result.error) << c.what;
    EXPECT_EQ(o.result.identifier, c.identifier) << c.what;
    EXPECT_EQ(o.result.message, c.message) << c.what;
    EXPECT_EQ(o.out, nullptr) << c.what << ": an output was returned";
    EXPECT_EQ(mexhost::created_numeric_arrays(), created) << c.what << ": an array was made";
  }
}

TEST(BatchGateway, SaysSoWhenTheHostHasNoMemoryForTheOutput) {
  const Array image = random_single({5, 4}, 1), angles = singles({2, 1}, {10, 20});
  const Array c2 = singles({1, 2}, {1, 1}), one = scalar<double>(ClassId::Double, 1.0);
  // The output would hold 5 * 4 * 2 = 40 samples, one more than this limit. It is set after the
  // inputs are built, so that it bears on the call alone.
  mexhost::limit_numeric_arrays(39);
  Outcome o;
  call({image.get(), angles.get(), c2.get(), one.get()}, &o);
  // Lifted before anything is checked, because the limit belongs to the host and would otherwise
  // carry over into the tests that follow in this process.
  mexhost::limit_numeric_arrays(std::numeric_limits<std::size_t>::max());
  EXPECT_TRUE(o.result.error);
  EXPECT_EQ(o.result.identifier, "zelrot_batch:memory");
  EXPECT_EQ(o.result.message, "Not enough memory for the output.");
  EXPECT_EQ(o.out, nullptr);
}

// Outputs of every shape, K = 0 among them, each orientation's the raw
// kernel's result bit for bit; thread counts of every numeric class.
TEST(BatchGateway, ReturnsEachOrientationsRawResult) {
  struct Case {
    const char *what;
    std::vector<int> input_dims;
    // Rows and columns of the angle matrix: k orientations, with 1 column for an image turn and 3
    // for a volume turn.
    int k, columns;
    // Held by the case itself, as the class of the thread count varies from row to row.
    Array threads;
    // One turn adds no dimension, so {7, 5} stays {7, 5}; no turns leave a last size of 0, as in
    // {7, 5, 0}. An image turned as a volume gets a third size of 1 before K: {7, 5, 1, 2}.
    std::vector<int> want_dims;
  };
  // The count of 1e9 threads for a single turn must be accepted and change nothing in the result:
  // it is a whole number of at least 1, however far it exceeds the work.
  Case cases[] = {
      {"image, 3 turns", {7, 5}, 3, 1, scalar<double>(ClassId::Double, 2.0), {7, 5, 3}},
      {"image, 1 turn", {7, 5}, 1, 1, scalar<double>(ClassId::Double, 1.0), {7, 5}},
      {"image as a volume", {7, 5}, 2, 3, scalar<float>(ClassId::Single, 3.0f), {7, 5, 1, 2}},
      {"volume, 2 turns", {7, 5, 3}, 2, 3, scalar<std::int32_t>(ClassId::Int32, 4), {7, 5, 3, 2}},
      {"volume, 1 turn", {7, 5, 3}, 1, 3, scalar<double>(ClassId::Double, 1e9), {7, 5, 3}},
      {"image, no turns", {7, 5}, 0, 1, scalar<double>(ClassId::Double, 2.0), {7, 5, 0}},
      {"volume, no turns", {7, 5, 3}, 0, 3, scalar<double>(ClassId::Double, 2.0), {7, 5, 3, 0}},
      {"empty image", {0, 5}, 2, 1, scalar<double>(ClassId::Double, 2.0), {0, 5, 2}},
      {"odd volume, 7 turns", {37, 41, 45}, 7, 3, scalar<double>(ClassId::Double, 3.0),
       {37, 41, 45, 7}},
  };
  for (Case &c : cases) {
    const Array input = random_single(c.input_dims, 7);
    std::vector<float> values;
    // The values begin 30, -22.5, -5 and reach 310 at i = 20, so negative angles and large ones
    // both occur.
    for (int i = 0; i < c.k * c.columns; ++i) values.push_back(i == 0 ? 30.0f : 17.5f * i - 40.0f);
    // With k = 0 this is a 0-by-1 or 0-by-3 matrix: it holds no angles, but its column count still
    // tells an image turn from a volume turn.
    const Array angles = singles({c.k, c.columns}, values);
    const std::vector<float> centre = {3.25f, 2.0f, 1.5f};
    // For an image turn singles() keeps only the first two of the three centre values.
    const Array center = singles({1, c.columns == 3 ? 3 : 2}, centre);
    Outcome o;
    call({input.get(), angles.get(), center.get(), c.threads.get()}, &o);
    // Assertions here, since the lines below read through o.out and would fail on a null pointer.
    ASSERT_FALSE(o.result.error) << c.what << ": " << o.result.message;
    ASSERT_NE(o.out, nullptr) << c.what;
    EXPECT_TRUE(mxIsSingle(o.out) && !mxIsComplex(o.out)) << c.what;
    EXPECT_EQ(dims_of(o.out), c.want_dims) << c.what;
    const std::ptrdiff_t nx = c.input_dims[0], ny = c.input_dims[1];
    // An image counts as one slice, so rot3d gets 7 by 5 by 1 for the image turned as a volume. n
    // is the number of samples in one orientation.
    const std::ptrdiff_t nz = c.input_dims.size() == 3 ? c.input_dims[2] : 1, n = nx * ny * nz;
    // Must hold before the loop, which reads n samples at got + j * n for each j.
    ASSERT_EQ(mexhost::element_count(o.out), static_cast<std::size_t>(n * c.k)) << c.what;
    const float *got = static_cast<const float *>(mxGetData(o.out));
    for (int j = 0; j < c.k; ++j) {
      // Starting from -1 rather than 0 keeps a sample the kernel did not write from matching a
      // zero in the output by chance.
      std::vector<float> want(static_cast<std::size_t>(n), -1.0f);
      if (c.columns == 3) {
        // Orientation j is row j of a matrix stored by columns, so its three angles lie k apart:
        // with k = 2 and j = 1 they are values 1, 3 and 5.
        rot3d(input.data<float>(), want.data(), nx, ny, nz, values[j], values[c.k + j],
              values[2 * c.k + j], 'l', centre[0], centre[1], centre[2]);
      } else {
        rot2d(input.data<float>(), want.data(), nx, ny, values[j], 'l', centre[0], centre[1]);
      }
      // Orientations follow each other without gaps: for the 7-by-5 image, j = 2 starts at sample
      // 70. Bytes are compared, so 0 and -0 count as different. An empty image is settled by n ==
      // 0 before memcmp is given pointers that may be null.
      ASSERT_TRUE(n == 0 || std::memcmp(want.data(), got + j * n, want.size() * sizeof(float)) == 0)
          << c.what << ": orientation " << j;
    }
  }
}

// Every byte of an array's storage (and of its imaginary part) set to a
// pattern, and the bytes as they are, to tell later whether any changed.
std::vector<unsigned char> fill_sentinel(const Array &a) {
  std::vector<unsigned char> bytes;
  for (void *part : {mxGetData(a.get()), a.imag<void>()}) {
    // An array that is not complex has no imaginary part to visit.
    if (part == nullptr) continue;
    unsigned char *p = static_cast<unsigned char *>(part);
    // The factor 7 is odd, so 256 bytes in a row take 256 different values (0xa5, 0xa2, 0xab and
    // so on), and writing one constant over them cannot go unnoticed.
    for (std::size_t i = 0; i < a.bytes(); ++i) p[i] = static_cast<unsigned char>(0xa5 ^ (i * 7));
    bytes.insert(bytes.end(), p, p + a.bytes());
  }
  return bytes;
}

// Reads the parts in the order fill_sentinel() writes them, so results of the two can be compared
// directly. For a view it covers the view's own samples only; what lies around them has to be read
// through the parent.
std::vector<unsigned char> bytes_of(const Array &a) {
  std::vector<unsigned char> bytes;
  for (void *part : {mxGetData(a.get()), a.imag<void>()}) {
    if (part == nullptr) continue;
    const unsigned char *p = static_cast<const unsigned char *>(part);
    bytes.insert(bytes.end(), p, p + a.bytes());
  }
  return bytes;
}

// size is the shape the module should ask for, joined by x and with K last, such as 5x4x1x2 for
// two volume turns of a 5-by-4 image.
std::string output_text(const char *size) {
  return std::string("Output must be a real single array of size ") + size +
         ", as out = zelrot_batch(input, angles, center, threads) would return.";
}
const char shared_text[] = "Output must not share storage with the input or the angles.";
const char in_place_outputs_text[] =
    "The in-place call returns nothing: zelrot_batch(input, angles, center, threads, output) "
    "writes into output.";

// A fifth argument the call cannot write into is refused with the size it
// needs, before anything is written or made; so is asking the in-place call
// for a result. The earlier arguments' refusals come first.
TEST(BatchGateway, RefusesAnOutputItCannotWriteBeforeWritingIt) {
  const Array image = random_single({5, 4}, 1), volume = random_single({5, 4, 3}, 2);
  const Array angles1 = singles({2, 1}, {10, 20}), angles3 = singles({2, 3}, {1, 2, 3, 4, 5, 6});
  // A single turn gives an output of the image's own shape, 5 by 4. Only then can the image itself
  // be passed as output and pass the shape check, leaving the shared storage as the reason to
  // refuse.
  const Array one_angle = singles({1, 1}, {10}), c2 = singles({1, 2}, {1, 1});
  const Array c3 = singles({3, 1}, {1, 1, 1}), two = scalar<double>(ClassId::Double, 2.0);
  const Array zero = scalar<double>(ClassId::Double, 0.0);
  // Outputs that cannot be written into, filled with a pattern.
  const Array too_many(ClassId::Single, {5, 4, 3}), too_few(ClassId::Single, {5, 4});
  // Both hold 40 samples, as the right 5-by-4-by-2 output does, so a check of the sample count
  // alone would accept them.
  const Array swapped(ClassId::Single, {4, 5, 2}), reshaped(ClassId::Single, {5, 8});
  const Array four_d(ClassId::Single, {5, 4, 2, 2}), doubles(ClassId::Double, {5, 4, 2});
  const Array ints(ClassId::Int32, {5, 4, 2}), complex(ClassId::Single, {5, 4, 2}, true);
  const Array text("abcdefgh"), no_k(ClassId::Single, {5, 4, 3});
  const Array image_turn_shape(ClassId::Single, {5, 4, 2}), empty(ClassId::Single, {0, 0});
  // right is a valid output: its rows are refused only for the number of results asked for.
  const Array right(ClassId::Single, {5, 4, 2}), one_double(ClassId::Double, {1, 1});
  const Array one(ClassId::Single, {1, 1});
  // An image and an output that are views into one array's storage, as
  // Octave passes column ranges: A(:, 1:4) and A(:, 3:6).
  const Array parent = random_single({5, 12}, 3);
  const Array first_columns = Array::view(parent, 0, {5, 4});
  // Sample 10 begins the third column of 5, so this view and the one above have columns 3 and 4,
  // samples 10 to 19, in common.
  const Array overlapping = Array::view(parent, 10, {5, 4});
  // A 1-by-1 image turned once: its output has its angle's shape.
  const Array dot = random_single({1, 1}, 4);
  // A 65536-by-1 image turned 65536 ways: more than the host's sizes count.
  const Array long_image(ClassId::Single, {65536, 1}), many_angles(ClassId::Single, {65536, 1});
  for (const Array *a : {&too_many, &too_few, &swapped, &reshaped, &four_d, &doubles, &ints,
                         &complex, &text, &no_k, &image_turn_shape, &right, &one_double, &one}) {
    // The returned bytes are not needed here, as each case takes its own snapshot with bytes_of()
    // before its call.
    fill_sentinel(*a);
  }
  // The arrays compared before and after every call, inputs as well as outputs. The two views need
  // no entry of their own: parent covers their storage.
  const Array *const all[] = {&image, &volume, &angles1, &angles3, &one_angle, &c2, &c3, &two,
                              &zero, &too_many, &too_few, &swapped, &reshaped, &four_d, &doubles,
                              &ints, &complex, &text, &no_k, &image_turn_shape, &right,
                              &one_double, &one, &parent, &dot};

  struct Case {
    const char *what;
    std::vector<const mxArray *> prhs;
    int nlhs;
    const char *identifier;
    // Owned text rather than a pointer, because output_text() returns a temporary string that
    // would be gone once the table is built.
    std::string message;
  };
  const std::string image_size = output_text("5x4x2");
  // The last two rows are wrong twice and fix the order: the thread count and the total size are
  // judged before the output, although a 1-by-1 output fits neither call. In the row passing the
  // angles as output, a 1-by-1 image turned once makes the shape right, so only the sharing is
  // left to refuse.
  const Case cases[] = {
      {"one turn too many", {image.get(), angles1.get(), c2.get(), two.get(), too_many.get()}, 0,
       "zelrot_batch:output", image_size},
      {"one turn too few", {image.get(), angles1.get(), c2.get(), two.get(), too_few.get()}, 0,
       "zelrot_batch:output", image_size},
      {"the sizes swapped", {image.get(), angles1.get(), c2.get(), two.get(), swapped.get()}, 0,
       "zelrot_batch:output", image_size},
      {"as many samples, another shape",
       {image.get(), angles1.get(), c2.get(), two.get(), reshaped.get()}, 0,
       "zelrot_batch:output", image_size},
      {"a fourth dimension", {image.get(), angles1.get(), c2.get(), two.get(), four_d.get()}, 0,
       "zelrot_batch:output", image_size},
      {"double output", {image.get(), angles1.get(), c2.get(), two.get(), doubles.get()}, 0,
       "zelrot_batch:output", image_size},
      {"int32 output", {image.get(), angles1.get(), c2.get(), two.get(), ints.get()}, 0,
       "zelrot_batch:output", image_size},
      {"complex output", {image.get(), angles1.get(), c2.get(), two.get(), complex.get()}, 0,
       "zelrot_batch:output", image_size},
      {"text output", {image.get(), angles1.get(), c2.get(), two.get(), text.get()}, 0,
       "zelrot_batch:output", image_size},
      {"an empty output", {image.get(), angles1.get(), c2.get(), two.get(), empty.get()}, 0,
       "zelrot_batch:output", image_size},
      {"a volume's output without K",
       {volume.get(), angles3.get(), c3.get(), two.get(), no_k.get()}, 0, "zelrot_batch:output",
       output_text("5x4x3x2")},
      {"an image turned as a volume into an image turn's shape",
       {image.get(), angles3.get(), c3.get(), two.get(), image_turn_shape.get()}, 0,
       "zelrot_batch:output", output_text("5x4x1x2")},
      {"the input itself", {image.get(), one_angle.get(), c2.get(), two.get(), image.get()}, 0,
       "zelrot_batch:output", shared_text},
      {"overlapping the input",
       {first_columns.get(), one_angle.get(), c2.get(), two.get(), overlapping.get()}, 0,
       "zelrot_batch:output", shared_text},
      {"the angles", {dot.get(), one_angle.get(), c2.get(), two.get(), one_angle.get()}, 0,
       "zelrot_batch:output", shared_text},
      {"an output asked for", {image.get(), angles1.get(), c2.get(), two.get(), right.get()}, 1,
       "zelrot_batch:outputs", in_place_outputs_text},
      {"two outputs asked for", {image.get(), angles1.get(), c2.get(), two.get(), right.get()}, 2,
       "zelrot_batch:outputs", in_place_outputs_text},
      {"0 threads and a wrong output",
       {image.get(), angles1.get(), c2.get(), zero.get(), one_double.get()}, 0,
       "zelrot_batch:threads", "Threads must be a real whole number of at least 1."},
      {"an output past 32-bit sizes",
       {long_image.get(), many_angles.get(), c2.get(), two.get(), one.get()}, 0,
       "zelrot_batch:size", "The output (N*M*P*K samples) would be larger than an array can be."},
  };
  for (const Case &c : cases) {
    std::vector<std::vector<unsigned char>> before;
    for (const Array *a : all) before.push_back(bytes_of(*a));
    const std::size_t created = mexhost::created_numeric_arrays();
    Outcome o;
    call(c.prhs, &o, c.nlhs);
    EXPECT_TRUE(o.result.error) << c.what;
    EXPECT_EQ(o.result.identifier, c.identifier) << c.what;
    EXPECT_EQ(o.result.message, c.message) << c.what;
    EXPECT_EQ(o.out, nullptr) << c.what << ": an output was returned";
    EXPECT_EQ(mexhost::created_numeric_arrays(), created) << c.what << ": an array was made";
    // The number printed on a failure is the position in all, not in the call's input list: 5
    // means c2.
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(bytes_of(*all[i]), before[i]) << c.what << ": argument " << i << " was written";
    }
  }
}

// hardware_concurrency() may return 0 when the count is not known. The floor of 4 covers that and
// keeps this run apart from those with 1, 2 and 3 threads.
int every_thread() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 4 ? 4 : static_cast<int>(n);
}

// Into an output of the right size (a view into a larger array among them)
// the in-place call writes what the allocating call returns, bit for bit, at
// 1, 2, 3 and every thread; it makes no array, returns none, and writes
// nothing outside the output.
TEST(BatchGateway, WritesIntoTheOutputWhatItWouldReturn) {
  struct Case {
    const char *what;
    std::vector<int> input_dims;
    int k, columns;
    // The shape handed in, which for a single turn may spell out the trailing 1: {7, 5} and {7, 5,
    // 1} must both be accepted.
    std::vector<int> output_dims;
    int margin;  // samples of a larger array before and after the output
  };
  const Case cases[] = {
      {"image, 3 turns", {7, 5}, 3, 1, {7, 5, 3}, 0},
      {"image, 1 turn", {7, 5}, 1, 1, {7, 5}, 0},
      {"image, 1 turn, with a trailing 1", {7, 5}, 1, 1, {7, 5, 1}, 0},
      {"image as a volume, 2 turns", {7, 5}, 2, 3, {7, 5, 1, 2}, 0},
      {"image as a volume, 1 turn", {7, 5}, 1, 3, {7, 5, 1, 1}, 0},
      {"volume, 2 turns", {7, 5, 3}, 2, 3, {7, 5, 3, 2}, 0},
      {"volume, 1 turn", {7, 5, 3}, 1, 3, {7, 5, 3}, 0},
      {"image, no turns", {7, 5}, 0, 1, {7, 5, 0}, 0},
      {"volume, no turns", {7, 5, 3}, 0, 3, {7, 5, 3, 0}, 0},
      {"empty image", {0, 5}, 2, 1, {0, 5, 2}, 0},
      {"image, 4 turns, into a view", {33, 29}, 4, 1, {33, 29, 4}, 37},
      {"odd volume, 7 turns", {37, 41, 45}, 7, 3, {37, 41, 45, 7}, 0},
      {"odd volume, 1 turn, into a view", {37, 41, 45}, 1, 3, {37, 41, 45}, 11},
  };
  for (const Case &c : cases) {
    const Array input = random_single(c.input_dims, 9);
    std::vector<float> values;
    // Evenly spaced from -70 in steps of 23.5, so no two angles are equal and a swapped row or
    // column changes the angles used.
    for (int i = 0; i < c.k * c.columns; ++i) values.push_back(23.5f * i - 70.0f);
    const Array angles = singles({c.k, c.columns}, values);
    const Array center = singles({1, c.columns == 3 ? 3 : 2}, {3.25f, 2.0f, 1.5f});
    std::size_t samples = 1;
    for (int d : c.output_dims) samples *= static_cast<std::size_t>(d);
    // One column with room for the output and a margin at each end: 33 * 29 * 4 = 3828 samples and
    // twice 37 make 3902. Without a margin the output is an array of its own and parent plays no
    // part in the checks.
    const Array parent(ClassId::Single, {static_cast<int>(samples) + 2 * c.margin, 1});
    for (int threads : {1, 2, 3, every_thread()}) {
      const Array t = scalar<double>(ClassId::Double, threads);
      Outcome allocated;
      // The reference is made anew at each thread count, so both forms of the call are compared
      // under the same conditions.
      call({input.get(), angles.get(), center.get(), t.get()}, &allocated);
      ASSERT_FALSE(allocated.result.error) << c.what << ": " << allocated.result.message;
      const Array output =
          c.margin > 0 ? Array::view(parent, c.margin, c.output_dims)
                       : Array(ClassId::Single, c.output_dims);
      // The order matters: parent is filled and recorded first, then the output. When the output
      // is a view, the second fill changes the middle of parent but not its margins, so the
      // recorded margins stay valid.
      fill_sentinel(parent);
      const std::vector<unsigned char> parent_before = bytes_of(parent);
      fill_sentinel(output);
      // Taken after the allocating call and after output was built, so that only the in-place call
      // can raise it.
      const std::size_t created = mexhost::created_numeric_arrays();
      Outcome o;
      // No result is asked for, as the in-place form requires; call() still checks that the second
      // slot keeps its marker.
      call({input.get(), angles.get(), center.get(), t.get(), output.get()}, &o, 0);
      ASSERT_FALSE(o.result.error) << c.what << ": " << o.result.message;
      EXPECT_EQ(o.out, nullptr) << c.what << ": an output was returned";
      EXPECT_EQ(mexhost::created_numeric_arrays(), created) << c.what << ": an array was made";
      // Equal byte counts are needed before the comparison below, which reads output.bytes() bytes
      // from both arrays.
      ASSERT_EQ(output.bytes(), mexhost::byte_count(allocated.out)) << c.what;
      EXPECT_TRUE(output.bytes() == 0 ||
                  std::memcmp(mxGetData(output.get()), mxGetData(allocated.out),
                              output.bytes()) == 0)
          << c.what << ", " << threads << " threads: not the allocating call's samples";
      if (c.margin > 0) {
        // The margin in bytes: 37 samples are 148 bytes at each end of parent.
        const std::size_t edge = static_cast<std::size_t>(c.margin) * sizeof(float);
        const std::vector<unsigned char> after = bytes_of(parent);
        // Only the two margins are compared, since the samples between them are the output and
        // were meant to change.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + edge, parent_before.begin()) &&
                    std::equal(after.end() - edge, after.end(), parent_before.end() - edge))
            << c.what << ": written outside the output";
      }
    }
  }
}

#if defined(ZELROT_READELF)
// The module file: named for MATLAB, the host's libraries needed, only
// mexFunction@@MEX exported, and no symbol version of the C++ runtime or of
// a glibc newer than 2.17.
TEST(BatchModuleFile, LoadsWhereTheRawModuleLoads) {
  // The expected name is given apart from the path, so a module built under another file name
  // fails even though the calls above would still load it.
  elf_file::expect_module_beside_zelrot(ZELROT_BATCH_MODULE_PATH, "zelrot_batch.mexa64");
}

#endif

}  // namespace
