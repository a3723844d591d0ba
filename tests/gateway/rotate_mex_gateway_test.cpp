// The built zelrot_rotate_mex module (zelrot_rotate's compiled part), called
// through the stand-in host's loader as MATLAB calls it, beside the built
// zelrot module: each call it takes returns as OUT, bit for bit, what the
// raw call writes into a fresh OUT for the arguments converted to single
// (and the default centre), and DONE = 1; each call it declines returns
// OUT = [] and DONE = 0, having made nothing else; it raises nothing and
// changes none of its arguments. Also the module file as MATLAB's loader
// sees it. The 64-bit Windows tree builds it for zelrot_rotate_mex.mexw64
// (under Wine), whose tables tests/windows/check-dll-tables.sh reads in
// place of the ELF checks here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(ZELROT_READELF)
#include "elf_file.h"
#endif
#include "mexhost.h"

namespace {

using mexhost::Array;
using mexhost::ClassId;

// The function-local static loads the module at the first call and keeps it for the rest of the
// process, so every test here goes through the same loaded copy and any state it holds carries
// over from one call to the next.
const mexhost::Module &rotate_mex() {
  static const mexhost::Module loaded(ZELROT_ROTATE_MEX_MODULE_PATH);
  return loaded;
}

// The reference side of the comparison, loaded once in the same way. Expected samples come from
// this module, never from numbers written into the tests.
const mexhost::Module &raw() {
  static const mexhost::Module loaded(ZELROT_MODULE_PATH);
  return loaded;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Element i of A, whatever its class, as single() converts it: to the
// nearest single, ties to even.
float as_single(const Array &a, std::size_t i) {
  const void *data = mxGetData(a.get());
  switch (mexhost::class_of(a.get())) {
    // The one conversion here that can leave single's range: under IEEE arithmetic 1e40 becomes
    // Inf, while NaN and the infinities stay what they are.
    case ClassId::Double: return static_cast<float>(static_cast<const double *>(data)[i]);
    case ClassId::Single: return static_cast<const float *>(data)[i];
    case ClassId::Int8: return static_cast<float>(static_cast<const std::int8_t *>(data)[i]);
    case ClassId::Uint8: return static_cast<float>(static_cast<const std::uint8_t *>(data)[i]);
    case ClassId::Int16: return static_cast<float>(static_cast<const std::int16_t *>(data)[i]);
    case ClassId::Uint16: return static_cast<float>(static_cast<const std::uint16_t *>(data)[i]);
    // A single holds 24 significant bits, so from 2^24 on not every integer fits: 16777217 becomes
    // 16777216, 16777219 becomes 16777220 (both ties, to the even neighbour) and 2147483647
    // becomes 2147483648.
    case ClassId::Int32: return static_cast<float>(static_cast<const std::int32_t *>(data)[i]);
    case ClassId::Uint32: return static_cast<float>(static_cast<const std::uint32_t *>(data)[i]);
    // 64-bit integers, logical and char end here. The failure is recorded without throwing, so the
    // caller runs on with 0 and the test is still marked failed.
    default: ADD_FAILURE() << "no single() for this class"; return 0.0f;
  }
}

Array singles_of(const Array &a) {
  // The dimensions are copied as they stand, zeros included, so an empty array gives an empty
  // single of the same shape and the loop below does not run.
  const mwSize *d = mxGetDimensions(a.get());
  Array s(ClassId::Single, std::vector<int>(d, d + mxGetNumberOfDimensions(a.get())));
  for (std::size_t i = 0; i < a.size(); ++i) s.data<float>()[i] = as_single(a, i);
  return s;
}

// T has to be the storage type of A's class, as nothing here checks it; put_value makes that
// match. A value outside an integer T's range would be an undefined conversion.
template <typename T>
void put(const Array &a, std::size_t i, double value) {
  a.data<T>()[i] = static_cast<T>(value);
}

// Element i of A set to VALUE, which the caller keeps within A's class.
void put_value(const Array &a, std::size_t i, double value) {
  switch (mexhost::class_of(a.get())) {
    case ClassId::Double: put<double>(a, i, value); break;
    case ClassId::Single: put<float>(a, i, value); break;
    case ClassId::Int8: put<std::int8_t>(a, i, value); break;
    case ClassId::Uint8: put<std::uint8_t>(a, i, value); break;
    case ClassId::Int16: put<std::int16_t>(a, i, value); break;
    case ClassId::Uint16: put<std::uint16_t>(a, i, value); break;
    case ClassId::Int32: put<std::int32_t>(a, i, value); break;
    case ClassId::Uint32: put<std::uint32_t>(a, i, value); break;
    case ClassId::Int64: put<std::int64_t>(a, i, value); break;
    case ClassId::Uint64: put<std::uint64_t>(a, i, value); break;
    // Stored as one byte holding exactly 0 or 1, whatever nonzero VALUE comes in: 5 is written as
    // 1.
    case ClassId::Logical: put<std::uint8_t>(a, i, value != 0.0 ? 1.0 : 0.0); break;
    case ClassId::Char: put<char>(a, i, value); break;
  }
}

Array values(ClassId cls, const std::vector<int> &dims, const std::vector<double> &v,
             bool complex = false) {
  Array a(cls, dims, complex);
  // Stops at the shorter of the two, so a 5-by-4 array given five values has only its first column
  // written and the rest stays as Array made it. For a complex array only the real part is set.
  for (std::size_t i = 0; i < a.size() && i < v.size(); ++i) put_value(a, i, v[i]);
  return a;
}

Array row(ClassId cls, const std::vector<double> &v) {
  // An empty list gives a 1-by-0 array. The accepted cases that omit the centre build one this way
  // and never pass it.
  return values(cls, {1, static_cast<int>(v.size())}, v);
}

// An IN of class CLS: samples drawn from a fixed seed over [-100, 100) for
// the floating classes, over the class's whole range for the integers (so
// 32-bit ones round when converted, and both ends appear), and, with
// SPECIALS, NaN, Inf and -Inf samples among them.
Array input(ClassId cls, const std::vector<int> &dims, bool specials = false) {
  Array a(cls, dims);
  // The seed depends only on the element count and the class, so a failing case draws the same
  // samples on each run of the same build. A 9-by-7 and a 7-by-9 input of one class therefore hold
  // the same sequence. The standard fixes the engine's output but not the distributions', so
  // another standard library may give other samples.
  std::mt19937 engine(static_cast<unsigned>(a.size()) * 31 + static_cast<unsigned>(cls));
  double low = -100.0, high = 100.0;
  switch (cls) {
    case ClassId::Int8: low = -128, high = 127; break;
    case ClassId::Uint8: low = 0, high = 255; break;
    case ClassId::Int16: low = -32768, high = 32767; break;
    case ClassId::Uint16: low = 0, high = 65535; break;
    case ClassId::Int32: low = -2147483648.0, high = 2147483647.0; break;
    case ClassId::Uint32: low = 0, high = 4294967295.0; break;
    default: break;
  }
  // Anything but double and single counts as an integer here. A class missing from the switch
  // above would draw whole numbers from -100 to 100.
  const bool integer = cls != ClassId::Double && cls != ClassId::Single;
  std::uniform_real_distribution<double> real(low, high);
  // Both ends are included, unlike the real distribution's upper end. 64-bit integers are needed
  // to hold uint32's 4294967295, and each draw goes through double exactly, being far below 2^53.
  std::uniform_int_distribution<std::int64_t> whole(static_cast<std::int64_t>(low),
                                                    static_cast<std::int64_t>(high));
  for (std::size_t i = 0; i < a.size(); ++i)
    put_value(a, i, integer ? static_cast<double>(whole(engine)) : real(engine));
  // A random draw would rarely hit the extremes, so they are written over the first and last
  // samples: an int8 input starts with -128 and ends with 127. With fewer than two elements both
  // would land on the same one.
  if (integer && a.size() >= 2) {
    put_value(a, 0, low);
    put_value(a, a.size() - 1, high);
  }
  if (specials && !integer) {
    const double special[] = {nan, inf, -inf};
    // The special samples go to elements 3, 10 and 17, each only if the array reaches that far.
    // The 9-by-8 image, with 72 samples, takes all three. Integer classes are left out because
    // they cannot represent these values.
    for (std::size_t k = 0; k < 3 && 7 * k + 3 < a.size(); ++k)
      put_value(a, 7 * k + 3, special[k]);
  }
  return a;
}

std::vector<unsigned char> bytes_of(const mxArray *a) {
  // Comparing bytes and not floats lets a NaN equal the same NaN and tells -0 from 0. The bytes
  // say nothing of class or shape, which the tests check separately. No data pointer gives an
  // empty list.
  const auto *p = static_cast<const unsigned char *>(mxGetData(a));
  return p == nullptr ? std::vector<unsigned char>{}
                      : std::vector<unsigned char>(p, p + mexhost::byte_count(a));
}

std::vector<unsigned char> imag_bytes_of(const mxArray *a) {
  // The imaginary part has the class and dimensions of the real one, hence the same byte count. An
  // array without one gives an empty list, so real and complex arguments can be compared alike.
  const auto *p = static_cast<const unsigned char *>(mexhost::imag_data(a));
  return p == nullptr ? std::vector<unsigned char>{}
                      : std::vector<unsigned char>(p, p + mexhost::byte_count(a));
}

std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

// What a slot of plhs holds before a call.
mxArray *const unset = reinterpret_cast<mxArray *>(0x5eed);

// A call's outputs, owned here: OUT, and DONE's value (-1 where it was not
// returned or is not a real double scalar).
struct Outcome {
  mxArray *out = nullptr;
  double done = -1.0;
  std::size_t arrays_made = 0;  // by the host's mxCreateNumericArray
  // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
  // asked for.
  Outcome() = default;
  // A copy would hold the same OUT and destroy it a second time.
  Outcome(const Outcome &) = delete;
  Outcome &operator=(const Outcome &) = delete;
  ~Outcome() {
    if (out != nullptr) mexhost::destroy_array(out);
  }
};

// One call of zelrot_rotate_mex with NLHS outputs: no error, nothing
// printed, nothing set beyond the outputs asked for (at least one).
void call(std::vector<const mxArray *> prhs, int nlhs, const std::string &what, Outcome *o) {
  // The marker is only compared, never followed. Unlike a null pointer, it tells a slot the module
  // left alone from one it set to null. With four slots, NLHS may be at most 4.
  mxArray *plhs[4] = {unset, unset, unset, unset};
  // The host's counter keeps running over the whole process, so only the difference across this
  // one call means anything.
  const std::size_t made = mexhost::created_numeric_arrays();
  const mexhost::CallResult r =
      rotate_mex().call(nlhs, plhs, static_cast<int>(prhs.size()), prhs.data());
  o->arrays_made = mexhost::created_numeric_arrays() - made;
  EXPECT_FALSE(r.error) << what << ": raised " << r.identifier << " " << r.message;
  EXPECT_EQ(r.printed, "") << what;
  // Slot 0 is exempt even for NLHS = 0, since a MEX function may return its first output unasked.
  // With NLHS = 1, slots 1 to 3 must be untouched; with NLHS = 3, only slot 3 is examined.
  for (int i = std::max(nlhs, 1); i < 4; ++i) EXPECT_EQ(plhs[i], unset) << what << ": output " << i;
  // Handed to the Outcome at once, so that OUT is released even when a later check fails.
  if (plhs[0] != unset) o->out = plhs[0];
  EXPECT_NE(o->out, nullptr) << what << ": no OUT";
  // With one output asked for, this block is skipped and the done field keeps its -1, which is why
  // callers check it only when they asked for DONE.
  if (nlhs > 1 && plhs[1] != unset && plhs[1] != nullptr) {
    const mxArray *flag = plhs[1];
    const bool scalar = mxIsDouble(flag) && !mxIsComplex(flag) &&
                        dims_of(flag) == std::vector<int>{1, 1};
    EXPECT_TRUE(scalar) << what << ": DONE is not a real double scalar";
    // The value is read before the array is destroyed below. The checks above do not return early,
    // so a DONE of the wrong kind is destroyed too.
    if (scalar) o->done = *static_cast<const double *>(mxGetData(flag));
    mexhost::destroy_array(plhs[1]);
  }
}

// The centre argument of an accepted call.
enum class Centre { Omitted, Empty, Given };

// Each case is run through both modules: the raw one with arguments already converted here, the
// tested one with the originals, first with two outputs and then with one.
TEST(RotateMexGateway, ReturnsWhatTheRawCallWritesForTheSingleArguments) {
  struct Case {
    const char *what;
    std::vector<int> dims;
    ClassId in_class;
    bool specials;
    ClassId angles_class;
    // One angle for a 2-D case, three for a 3-D one.
    std::vector<double> angles;
    Centre centre;
    ClassId centre_class;
    // Read only for a Given centre, and then it must have as many values as dims, because the
    // reference centre below reads one per dimension.
    std::vector<double> centre_values;
  };
  const ClassId D = ClassId::Double, S = ClassId::Single;
  const Case cases[] = {
      {"single image, default centre", {8, 6}, S, false, S, {30}, Centre::Omitted, S, {}},
      {"single volume, default centre", {7, 6, 5}, S, false, S, {30, 20, 45}, Centre::Omitted, S,
       {}},
      {"double image, empty centre", {9, 7}, D, false, D, {-12.3}, Centre::Empty, D, {}},
      {"double volume, empty single centre", {6, 7, 8}, D, false, D, {0.1, 1e-3, 89.9},
       Centre::Empty, S, {}},
      {"double image, given centre", {9, 7}, D, false, D, {45}, Centre::Given, D, {4.1, 2.7}},
      {"odd image, centre of halves", {37, 23}, S, false, D, {-150}, Centre::Given, S,
       {18.5, 11.5}},
      {"odd volume, given int16 centre", {13, 11, 9}, D, false, D, {10, -20, 30}, Centre::Given,
       ClassId::Int16, {6, 5, 4}},
      {"int8 image, uint8 angle, int8 centre", {11, 5}, ClassId::Int8, false, ClassId::Uint8,
       {200}, Centre::Given, ClassId::Int8, {-1, 3}},
      {"uint8 volume, int8 angles", {5, 6, 7}, ClassId::Uint8, false, ClassId::Int8, {-128, 127, 33},
       Centre::Omitted, S, {}},
      {"int16 image, int16 angle, uint16 centre", {10, 12}, ClassId::Int16, false, ClassId::Int16,
       {-32768}, Centre::Given, ClassId::Uint16, {4, 6}},
      {"uint16 volume, uint16 angles, uint8 centre", {6, 5, 4}, ClassId::Uint16, false,
       ClassId::Uint16, {65535, 90, 1}, Centre::Given, ClassId::Uint8, {2, 3, 1}},
      // 16777217, 16777219 and 2147483647 lie between two singles (the first
      // two halfway); 4294967295 rounds up to 2^32.
      {"int32 image, int32 angle that rounds", {17, 9}, ClassId::Int32, false, ClassId::Int32,
       {16777219}, Centre::Omitted, S, {}},
      {"uint32 volume, uint32 angles that round", {5, 7, 3}, ClassId::Uint32, false,
       ClassId::Uint32, {4294967295.0, 16777217, 2147483647}, Centre::Given, ClassId::Int32,
       {2, 3, 1}},
      {"int32 volume, uint32 centre", {6, 6, 6}, ClassId::Int32, false, S, {15, 25, 35},
       Centre::Given, ClassId::Uint32, {3, 2, 16777217}},
      {"uint32 image, empty uint8 centre", {6, 8}, ClassId::Uint32, false, D, {77},
       Centre::Empty, ClassId::Uint8, {}},
      {"image of NaN and Inf samples", {9, 8}, S, true, S, {0}, Centre::Given, S, {4, 3}},
      {"volume of NaN and Inf samples", {8, 7, 6}, D, true, D, {12, 0, 7}, Centre::Omitted, S, {}},
      {"NaN angle", {6, 5}, S, false, D, {nan}, Centre::Omitted, S, {}},
      {"Inf angle", {6, 5}, D, false, S, {inf}, Centre::Omitted, S, {}},
      {"double angles past single's range, NaN centre", {5, 4, 3}, S, false, D, {1e40, -inf, nan},
       Centre::Given, D, {nan, 1, 1}},
      {"one row", {1, 9}, S, false, S, {90}, Centre::Omitted, S, {}},
      {"one column", {9, 1}, ClassId::Int16, false, S, {-90}, Centre::Omitted, S, {}},
      {"a volume one sample thick", {4, 1, 5}, S, false, S, {0, 90, 90}, Centre::Omitted, S, {}},
      {"empty image", {0, 5}, S, false, S, {30}, Centre::Omitted, S, {}},
      {"empty volume", {3, 0, 2}, D, false, S, {30, 1, 2}, Centre::Omitted, S, {}},
  };
  for (const Case &c : cases) {
    // The listed dimensions decide, not the thickness: 4-by-1-by-5 is a volume and 1-by-9 an
    // image.
    const bool volume = c.dims.size() == 3;
    const Array in = input(c.in_class, c.dims, c.specials);
    const Array angles = row(c.angles_class, c.angles);
    const Array centre = c.centre == Centre::Empty ? Array(c.centre_class, {0, 0})
                                                   : row(c.centre_class, c.centre_values);
    std::vector<const mxArray *> prhs = {in.get(), angles.get()};
    // An omitted centre means two arguments, an empty one three; both must lead to the default
    // centre.
    if (c.centre != Centre::Omitted) prhs.push_back(centre.get());
    // Taken before the raw call as well, so the comparison at the end covers everything that runs
    // in between.
    std::vector<std::vector<unsigned char>> before;
    for (const mxArray *a : prhs) before.push_back(bytes_of(a));

    // The raw call with single(IN), single(ANGLES) and single(CENTER) or
    // the default centre ((n - 1) / 2 of an image, floor(n / 2) of a
    // volume), into a fresh OUT.
    Array want_centre(ClassId::Single, {1, volume ? 3 : 2});
    for (int k = 0; k < (volume ? 3 : 2); ++k) {
      // An 8-by-6 image turns about (3.5, 2.5), but a 7-by-6-by-5 volume about (3, 3, 2), since
      // the volume branch divides integers. An empty 0-by-5 image gives (-0.5, 2).
      want_centre.data<float>()[k] =
          c.centre == Centre::Given ? as_single(centre, static_cast<std::size_t>(k))
          : volume                  ? static_cast<float>(c.dims[k] / 2)
                                    : static_cast<float>((c.dims[k] - 1.0) / 2.0);
    }
    // The raw call returns nothing: it writes its result into this array, passed as its second
    // argument. It has to be new for each case, or one case's samples could stand in for the
    // next's.
    const Array want(ClassId::Single, c.dims);
    const Array in_single = singles_of(in), angles_single = singles_of(angles);
    const Array linear("linear");
    const mxArray *raw_prhs[] = {in_single.get(), want.get(), angles_single.get(), linear.get(),
                                 want_centre.get()};
    mxArray *raw_plhs[1] = {unset};
    const mexhost::CallResult r = raw().call(0, raw_plhs, 5, raw_prhs);
    // Without a reference there is nothing to compare, so a refusal here ends the test.
    ASSERT_FALSE(r.error) << c.what << ": the raw call refused: " << r.message;

    // [OUT, DONE] = ..., and OUT = ... (DONE not asked for) alike.
    for (int nlhs : {2, 1}) {
      const std::string what = std::string(c.what) + ", " + std::to_string(nlhs) + " output(s)";
      // Declared inside the loop, so each OUT is destroyed before the next call.
      Outcome o;
      call(prhs, nlhs, what, &o);
      if (nlhs == 2) {
        EXPECT_EQ(o.done, 1.0) << what;
      }
      ASSERT_NE(o.out, nullptr) << what;
      EXPECT_TRUE(mxIsSingle(o.out) && !mxIsComplex(o.out)) << what;
      // Needed beside the byte comparison, which cannot tell one empty shape from another: a
      // 0-by-5 and a 0-by-0 OUT both have no bytes.
      EXPECT_EQ(dims_of(o.out), dims_of(in.get())) << what;
      // A plain boolean keeps a mismatch from printing both whole arrays.
      EXPECT_TRUE(bytes_of(o.out) == bytes_of(want.get())) << what << ": OUT is not the raw call's";
      for (std::size_t i = 0; i < prhs.size(); ++i)
        EXPECT_TRUE(bytes_of(prhs[i]) == before[i]) << what << ": argument " << i << " changed";
    }
  }
}

// Each call departs from an accepted one in a single respect where it can, so that a decline can
// be put down to that argument, count or shape.
TEST(RotateMexGateway, DeclinesEveryOtherCallMakingNothingButItsOutputs) {
  const ClassId S = ClassId::Single;
  const Array image = input(S, {5, 4}), volume = input(S, {5, 4, 3});
  const Array a1 = row(S, {30}), a2 = row(S, {30, 40}), a3 = row(S, {30, 40, 50});
  const Array a4 = row(S, {1, 2, 3, 4}), a_none(S, {0, 0});
  const Array c1 = row(S, {2}), c2 = row(S, {2, 1.5}), c3 = row(S, {2, 1.5, 1});
  const Array c4 = row(S, {1, 1, 1, 1});

  // Arrays of every class the module does not convert, and complex arrays.
  struct Kind {
    const char *name;
    ClassId cls;
    bool complex;
  };
  const Kind kinds[] = {{"int64", ClassId::Int64, false},     {"uint64", ClassId::Uint64, false},
                        {"logical", ClassId::Logical, false}, {"char", ClassId::Char, false},
                        {"complex single", S, true},          {"complex double", ClassId::Double, true},
                        {"complex int16", ClassId::Int16, true}};
  struct Case {
    std::string what;
    std::vector<const mxArray *> prhs;
    int nlhs;
  };
  // The cases keep bare mxArray pointers, so this vector must outlive them. It also moves its
  // elements as it grows, and so relies on a moved Array keeping the same mxArray.
  std::vector<Array> made;  // the arrays the cases below make, kept alive
  auto own = [&made](Array a) {
    made.push_back(std::move(a));
    return made.back().get();
  };
  std::vector<Case> cases;
  // Each kind takes every argument position in turn, with the other arguments valid: image,
  // volume, angle, both centres and the empty centre. Seven kinds by six positions make 42 cases.
  for (const Kind &k : kinds) {
    const std::string n = k.name;
    const mxArray *in2 = own(values(k.cls, {5, 4}, {1, 2, 3, 4, 5}, k.complex));
    const mxArray *in3 = own(values(k.cls, {5, 4, 3}, {1, 2, 3, 4, 5}, k.complex));
    const mxArray *angle = own(values(k.cls, {1, 1}, {30}, k.complex));
    const mxArray *centre2 = own(values(k.cls, {1, 2}, {2, 1}, k.complex));
    const mxArray *centre3 = own(values(k.cls, {1, 3}, {2, 1, 1}, k.complex));
    const mxArray *empty = own(Array(k.cls, {0, 0}, k.complex));
    cases.push_back({n + " image", {in2, a1.get()}, 2});
    cases.push_back({n + " volume", {in3, a3.get(), c3.get()}, 2});
    cases.push_back({n + " angle", {image.get(), angle}, 2});
    cases.push_back({n + " centre", {image.get(), a1.get(), centre2}, 2});
    cases.push_back({n + " volume centre", {volume.get(), a3.get(), centre3}, 2});
    // An empty centre of a convertible real class is accepted and means the default one, so this
    // case shows that being empty does not excuse the wrong class or a complex array.
    cases.push_back({"empty " + n + " centre", {image.get(), a1.get(), empty}, 2});
  }
  const mxArray *four_d = own(input(S, {3, 2, 2, 2}));
  const mxArray *thin = own(input(S, {5, 4, 1}));  // 2-D: an image
  // The counts sit on both sides of what is accepted: zero, two and three angles for an image,
  // one, two and four for a volume. Four arguments are not refused for their number alone, as a
  // text name and a thread count may take the last two places; here both are numeric.
  const std::vector<Case> more = {
      {"an image with no angle", {image.get(), a_none.get()}, 2},
      {"an image with two angles", {image.get(), a2.get()}, 2},
      {"an image with three angles", {image.get(), a3.get()}, 2},
      {"an N-by-M-by-1 image with three angles", {thin, a3.get()}, 2},
      {"a volume with one angle", {volume.get(), a1.get()}, 2},
      {"a volume with two angles", {volume.get(), a2.get()}, 2},
      {"a volume with four angles", {volume.get(), a4.get()}, 2},
      {"an image centre of one element", {image.get(), a1.get(), c1.get()}, 2},
      {"an image centre of three elements", {image.get(), a1.get(), c3.get()}, 2},
      {"a volume centre of two elements", {volume.get(), a3.get(), c2.get()}, 2},
      {"a volume centre of four elements", {volume.get(), a3.get(), c4.get()}, 2},
      {"a 4-D input", {four_d, a3.get()}, 2},
      {"a 4-D input, one output", {four_d, a3.get()}, 1},
      {"no arguments", {}, 2},
      {"one argument", {image.get()}, 2},
      {"four arguments", {image.get(), a1.get(), c2.get(), c2.get()}, 2},
      {"five arguments", {image.get(), a1.get(), c2.get(), c2.get(), c2.get()}, 2},
      {"three outputs", {image.get(), a1.get()}, 3},
  };
  cases.insert(cases.end(), more.begin(), more.end());

  for (const Case &c : cases) {
    // Imaginary parts are kept as well, since several of the declined arguments are complex.
    std::vector<std::vector<unsigned char>> before, imag_before;
    for (const mxArray *a : c.prhs) {
      before.push_back(bytes_of(a));
      imag_before.push_back(imag_bytes_of(a));
    }
    Outcome o;
    call(c.prhs, c.nlhs, c.what, &o);
    if (c.nlhs > 1) {
      EXPECT_EQ(o.done, 0.0) << c.what;
    }
    ASSERT_NE(o.out, nullptr) << c.what;
    // MATLAB's [] is a real double of size 0-by-0, so an empty single, or an empty array of
    // another shape, would not do.
    EXPECT_TRUE(mxIsDouble(o.out) && !mxIsComplex(o.out) &&
                dims_of(o.out) == (std::vector<int>{0, 0}))
        << c.what << ": OUT is not []";
    // OUT and DONE, and no other array.
    EXPECT_EQ(o.arrays_made, c.nlhs > 1 ? 2u : 1u) << c.what;
    for (std::size_t i = 0; i < c.prhs.size(); ++i) {
      EXPECT_TRUE(bytes_of(c.prhs[i]) == before[i]) << c.what << ": argument " << i << " changed";
      EXPECT_TRUE(imag_bytes_of(c.prhs[i]) == imag_before[i])
          << c.what << ": argument " << i << " changed";
    }
  }
}

#if defined(ZELROT_READELF)
// The module file: as the batch module's, and from the host exactly the
// operations it calls (mxCreateUninitNumericArray under both of its names
// as weak references, which may stay unbound).
TEST(RotateMexModuleFile, LoadsWhereTheRawModuleLoads) {
  elf_file::expect_module_beside_zelrot(ZELROT_ROTATE_MEX_MODULE_PATH, "zelrot_rotate_mex.mexa64");
  std::vector<std::string> needed;
  // Undefined symbols are the ones the loader must find elsewhere, and rfind(..., 0) == 0 tests
  // for a prefix. This leaves the host's functions and drops those of the C and C++ libraries.
  for (const elf_file::Symbol &s : elf_file::symbols("--dyn-syms", ZELROT_ROTATE_MEX_MODULE_PATH))
    if (s.ndx == "UND" && (s.name.rfind("mx", 0) == 0 || s.name.rfind("mex", 0) == 0))
      needed.push_back(s.name);
  // The symbol table's order is up to the linker, so the names are sorted before they are
  // compared.
  std::sort(needed.begin(), needed.end());
  // An exact match in both directions: a host function newly called, or no longer called, by the
  // module fails here until the list is changed. New names must go in at their sorted place, by
  // character code.
  EXPECT_EQ(needed, (std::vector<std::string>{
                        "mexAtExit", "mexCallMATLAB", "mxArrayToString",
                        "mxCreateNumericArray_700", "mxCreateUninitNumericArray",
                        "mxCreateUninitNumericArray_730", "mxDestroyArray", "mxFree",
                        "mxGetClassID", "mxGetData", "mxGetDimensions_700",
                        "mxGetNumberOfDimensions_700", "mxGetNumberOfElements", "mxGetScalar",
                        "mxIsComplex", "mxIsSingle", "mxIsSparse"}));
}
#endif

}  // namespace
