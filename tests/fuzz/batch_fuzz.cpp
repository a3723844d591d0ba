// zelrot_batch's gateway, in-process through the stand-in host: the fuzzer's
// bytes choose the number of inputs and outputs, each argument's class (real
// or complex), dimension count (0 to 5), sizes and contents, arguments passed
// more than once, and views into another array's storage, so that the
// in-place form's output can share storage with any other argument. Every
// call is held against the order of checks the tests document: the same
// identifier and message when it refuses, with every array byte for byte as
// it was and nothing returned; when it accepts, the raw kernels' result of
// every orientation (from the arguments as they were before the call), in a
// new array of the right shape or in the output's storage, with every other
// byte of every array as it was. The host's arrays are allocated to their
// exact size, so the address sanitizer sees any read or write outside them.
//
// Input bytes (fuzz_bytes.h; tests/fuzz/make_corpus.py writes seeds):
//   nrhs      below 0xc0: 4 + its value mod 2; otherwise its value mod 7
//   nlhs      mod 3
//   spare     16 bits: the size mod 2049 of a single array that views can
//             lie in without being arguments themselves
//   then per input argument, a kind byte, as the gateway target's:
//     0x80 set: 0x40 clear: the same array as input (kind & 0x1f) mod i
//             again; 0x40 set: a view: with 0x20 into the spare array,
//             otherwise into the storage of that input; 16 bits of first
//             element, then its dimensions as below (on the first argument
//             only a view into the spare array; anything else is new)
//     0x80 clear: a new array of class (kind & 0x3f) mod the number of
//             classes (single, double, char, int32), complex when 0x40 is
//             set (not for char); its
//             dimension count mod 6, one byte per size (below 0xf0: mod 9;
//             below 0xf8: 9 + the next byte; otherwise 32 bits follow, kept
//             when another size is 0 or when at most 65536; at most 2^16
//             elements, so that 65536 by 65536 ways is within reach), a fill
//             selector (0: the bytes that follow, 1: small values, 2: zeros,
//             3: a pattern), then for 0 the contents as raw bytes (the
//             imaginary part after the real one)
// A call that would turn more than 2^16 output samples is not made: the
// fuzzer looks for wrong checks, not for the kernels' speed.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_bytes.h"
#include "mexhost.h"
#include "kernels/rotation.h"

namespace {

using mexhost::ClassId;

const ClassId classes[] = {ClassId::Single, ClassId::Double, ClassId::Char, ClassId::Int32};
constexpr std::size_t class_count = sizeof classes / sizeof classes[0];
constexpr std::int64_t element_budget = 1 << 16;
constexpr std::int64_t turned_budget = 1 << 16;

std::vector<int> decode_dims(fuzz::Bytes &b) {
  std::vector<int> dims(b.u8() % 6);
  bool has_zero = false;
  for (int &d : dims) {
    const std::uint8_t s = b.u8();
    d = s < 0xf0 ? s % 9 : s < 0xf8 ? 9 + b.u8() : static_cast<int>(b.u32() & 0x7fffffffu);
    has_zero = has_zero || d == 0;
  }
  if (has_zero) return dims;
  std::int64_t count = 1;
  for (int &d : dims) {
    if (d > 65536) d %= 9;
    if (d == 0) return dims;
    if (count * d > element_budget) d = 1;
    count *= d;
  }
  return dims;
}

void fill_bytes(fuzz::Bytes &b, unsigned char *bytes, std::size_t n, std::uint8_t how,
                ClassId cls) {
  for (std::size_t i = 0; i < n; ++i) {
    if (how == 0 && b.remaining() > 0) {
      bytes[i] = b.u8();
    } else if (how == 1 && cls == ClassId::Single && i % 4 == 0 && i + 4 <= n) {
      const float v = static_cast<float>(i / 4 % 7) * 0.5f + 1.0f;  // small, 1 and up
      std::memcpy(bytes + i, &v, sizeof v);
      i += 3;
    } else if (how == 1 && cls == ClassId::Double && i % 8 == 0 && i + 8 <= n) {
      const double v = static_cast<double>(i / 8 % 3 + 1);  // thread counts 1 to 3
      std::memcpy(bytes + i, &v, sizeof v);
      i += 7;
    } else {
      bytes[i] = static_cast<unsigned char>(how == 2 ? 0 : i * 37 + 11);
    }
  }
}

mxArray *decode_array(fuzz::Bytes &b, ClassId cls, bool complex) {
  mxArray *array = mexhost::create_array(cls, decode_dims(b), complex);
  const std::uint8_t how = b.u8() % 4;
  const std::size_t n = mexhost::byte_count(array);
  fill_bytes(b, static_cast<unsigned char *>(mxGetData(array)), n, how, cls);
  if (auto *imag = static_cast<unsigned char *>(mexhost::imag_data(array)))
    fill_bytes(b, imag, n, how, cls);
  return array;
}

// Where an argument's storage lies: in the storage of an array the call
// owns (its root), from element `first` on.
struct Place {
  std::size_t root, first;
};

struct CallArrays {
  std::vector<mxArray *> roots;  // roots[0] is the spare array
  std::vector<mxArray *> views;
  std::vector<mxArray *> prhs;
  std::vector<Place> places;

  ~CallArrays() {
    for (mxArray *a : views) mexhost::destroy_array(a);
    for (mxArray *a : roots) mexhost::destroy_array(a);
  }
  void add_root(mxArray *a) {
    roots.push_back(a);
    prhs.push_back(a);
    places.push_back({roots.size() - 1, 0});
  }
};

void decode_argument(fuzz::Bytes &b, CallArrays &call) {
  const std::size_t i = call.prhs.size();
  const std::uint8_t kind = b.u8();
  const bool into_spare = (kind & 0xe0) == 0xe0;
  if ((kind & 0x80) == 0 || (i == 0 && !into_spare)) {
    const ClassId cls = classes[(kind & 0x3f) % class_count];
    mxArray *a;
    try {
      a = decode_array(b, cls, (kind & 0x40) != 0 && cls != ClassId::Char);
    } catch (const std::invalid_argument &) {  // a shape the host does not hold
      a = mexhost::create_array(ClassId::Double, {0, 0});
    }
    call.add_root(a);
    return;
  }
  const std::size_t other = i == 0 ? 0 : (kind & 0x1f) % i;
  if ((kind & 0x40) == 0) {  // the same array again
    call.prhs.push_back(call.prhs[other]);
    call.places.push_back(call.places[other]);
    return;
  }
  const mxArray *parent = into_spare ? call.roots[0] : call.prhs[other];
  const Place at = into_spare ? Place{0, 0} : call.places[other];
  const std::size_t count = mexhost::element_count(parent);
  const std::size_t first = b.u16() % (count + 1);
  const std::vector<int> dims = decode_dims(b);
  mxArray *view = nullptr;
  try {
    view = mexhost::create_view(parent, first, dims);
  } catch (const std::invalid_argument &) {  // beyond the parent, or complex
    try {
      view = mexhost::create_view(parent, first, {1, static_cast<int>(count - first)});
    } catch (const std::invalid_argument &) {
      call.prhs.push_back(call.prhs[other]);
      call.places.push_back(call.places[other]);
      return;
    }
  }
  call.views.push_back(view);
  call.prhs.push_back(view);
  call.places.push_back({at.root, at.first + first});
}

// ---------------------------------------------------------------------------
// What the call must do, in the order the tests document.

struct Expected {
  const char *identifier = nullptr;  // null: accepted
  std::string message;
  std::vector<int> out_dims;  // as the host holds them
  std::int64_t nx = 0, ny = 0, nz = 0, k = 0;
  bool volume_turn = false;
};

std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

bool real_single(const mxArray *a) {
  return mexhost::class_of(a) == ClassId::Single && !mxIsComplex(a);
}

// The first element as mxGetScalar reads it, for the classes made here.
double scalar_of(const mxArray *a) {
  const void *d = mxGetData(a);
  switch (mexhost::class_of(a)) {
    case ClassId::Double: {
      double v;
      std::memcpy(&v, d, sizeof v);
      return v;
    }
    case ClassId::Single: {
      float v;
      std::memcpy(&v, d, sizeof v);
      return v;
    }
    case ClassId::Int32: {
      std::int32_t v;
      std::memcpy(&v, d, sizeof v);
      return v;
    }
    default: std::abort();
  }
}

std::string size_text(const std::vector<int> &dims) {
  std::string text;
  for (std::size_t i = 0; i < dims.size(); ++i) {
    text += (i > 0 ? "x" : "") + std::to_string(dims[i]);
  }
  return text;
}

bool overlap(const Place &a, std::int64_t a_count, const Place &b, std::int64_t b_count) {
  return a.root == b.root && a_count > 0 && b_count > 0 &&
         static_cast<std::int64_t>(a.first) < static_cast<std::int64_t>(b.first) + b_count &&
         static_cast<std::int64_t>(b.first) < static_cast<std::int64_t>(a.first) + a_count;
}

Expected expected_outcome(int nlhs, int nrhs, const CallArrays &call) {
  Expected e;
  const auto refuse = [&](const char *what, std::string message) {
    e.identifier = what;
    e.message = std::move(message);
    return e;
  };
  if (nrhs != 4 && nrhs != 5)
    return refuse("zelrot_batch:usage",
                  "Four or five inputs required: out = zelrot_batch(input, angles, center, "
                  "threads), or zelrot_batch(input, angles, center, threads, output) to write "
                  "into output.");
  const bool in_place = nrhs == 5;
  if (nlhs > 1 && !in_place)
    return refuse("zelrot_batch:outputs",
                  "One output only: out = zelrot_batch(input, angles, center, threads).");
  if (nlhs > 0 && in_place)
    return refuse("zelrot_batch:outputs",
                  "The in-place call returns nothing: zelrot_batch(input, angles, center, "
                  "threads, output) writes into output.");
  const mxArray *const *prhs = call.prhs.data();
  const std::vector<int> in = dims_of(prhs[0]), angles = dims_of(prhs[1]);
  const std::vector<int> center = dims_of(prhs[2]);
  if (!real_single(prhs[0]) || (in.size() != 2 && in.size() != 3))
    return refuse("zelrot_batch:input",
                  "Input must be a real single image (N-by-M) or volume (N-by-M-by-P).");
  if (!real_single(prhs[1]) || angles.size() != 2 || (angles[1] != 1 && angles[1] != 3))
    return refuse("zelrot_batch:angles",
                  "Angles must be a real single matrix with one row per orientation: 1 column "
                  "(phi) to turn an image, 3 columns (phi, psi, theta) to turn a volume.");
  e.volume_turn = angles[1] == 3;
  if (in.size() == 3 && !e.volume_turn)
    return refuse("zelrot_batch:angles",
                  "A volume is turned by three angles: angles must have 3 columns (phi, psi, "
                  "theta).");
  const std::size_t center_needed = e.volume_turn ? 3 : 2;
  if (!real_single(prhs[2]) || center.size() != 2 || (center[0] != 1 && center[1] != 1) ||
      mexhost::element_count(prhs[2]) != center_needed)
    return refuse("zelrot_batch:center",
                  e.volume_turn
                      ? "Center must be a real single vector of 3 elements for volume turns."
                      : "Center must be a real single vector of 2 elements for image turns.");
  const mxArray *threads = prhs[3];
  const double t = mexhost::class_of(threads) != ClassId::Char &&
                           !mxIsComplex(threads) &&
                           mexhost::element_count(threads) == 1
                       ? scalar_of(threads)
                       : 0.0;
  if (!(std::isfinite(t) && t >= 1.0 && std::floor(t) == t))
    return refuse("zelrot_batch:threads", "Threads must be a real whole number of at least 1.");
  e.nx = in[0];
  e.ny = in[1];
  e.nz = in.size() == 3 ? in[2] : 1;
  e.k = angles[0];
  const std::int64_t sizes[4] = {e.nx, e.ny, e.nz, e.k};
  bool fits = true;
  if (e.nx * e.ny * e.nz != 0 && e.k != 0) {
    std::int64_t product = 1;
    for (std::int64_t s : sizes) {
      fits = fits && s <= INT_MAX / product;
      if (fits) product *= s;
    }
  }
  if (!fits)
    return refuse("zelrot_batch:size",
                  "The output (N*M*P*K samples) would be larger than an array can be.");
  // The shape the allocating call gives, trailing 1s dropped.
  e.out_dims = e.volume_turn ? std::vector<int>{in[0], in[1], static_cast<int>(e.nz),
                                                static_cast<int>(e.k)}
                             : std::vector<int>{in[0], in[1], static_cast<int>(e.k)};
  while (e.out_dims.size() > 2 && e.out_dims.back() == 1) e.out_dims.pop_back();
  if (in_place) {
    const mxArray *output = prhs[4];
    if (!real_single(output) || dims_of(output) != e.out_dims)
      return refuse("zelrot_batch:output",
                    "Output must be a real single array of size " + size_text(e.out_dims) +
                        ", as out = zelrot_batch(input, angles, center, threads) would return.");
    const std::int64_t samples = e.nx * e.ny * e.nz;
    const std::int64_t out_count = samples * e.k;
    if (overlap(call.places[4], out_count, call.places[0], samples) ||
        overlap(call.places[4], out_count, call.places[1], e.k * (e.volume_turn ? 3 : 1)))
      return refuse("zelrot_batch:output",
                    "Output must not share storage with the input or the angles.");
  }
  return e;
}

// ---------------------------------------------------------------------------

std::string bytes_of(const mxArray *a) {
  const std::size_t n = mexhost::byte_count(a);
  if (n == 0) return std::string();
  std::string bytes(static_cast<const char *>(mxGetData(a)), n);
  if (const void *imag = mexhost::imag_data(a)) bytes.append(static_cast<const char *>(imag), n);
  return bytes;
}

std::string describe_call(int nlhs, int nrhs, const CallArrays &call) {
  static const char *class_names[] = {"double", "single", "char", "int32"};
  std::string text = "nlhs " + std::to_string(nlhs) + ", nrhs " + std::to_string(nrhs) + ":";
  for (std::size_t i = 0; i < call.prhs.size(); ++i) {
    const mxArray *a = call.prhs[i];
    text += "\n  " + std::to_string(i + 1) + ": ";
    text += class_names[static_cast<int>(mexhost::class_of(a))];
    if (mxIsComplex(a)) text += " complex";
    for (int d : dims_of(a)) text += " " + std::to_string(d);
    text += ", storage of root " + std::to_string(call.places[i].root) + " from element " +
            std::to_string(call.places[i].first);
  }
  return text;
}

[[noreturn]] void fail(const std::string &what, int nlhs, int nrhs, const CallArrays &call) {
  std::fprintf(stderr, "batch fuzz: %s\n  call: %s\n", what.c_str(),
               describe_call(nlhs, nrhs, call).c_str());
  std::abort();
}

float element(const std::string &bytes, std::size_t i) {
  float v;
  std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
  return v;
}

// Every orientation's raw kernel result, one after the other, from the
// arguments' bytes before the call. An image turned by three angles is a
// volume of one slice.
std::string kernel_result(const Expected &e, const std::vector<std::string> &before) {
  const std::int64_t samples = e.nx * e.ny * e.nz;
  std::vector<float> in(static_cast<std::size_t>(samples));
  if (samples > 0) std::memcpy(in.data(), before[0].data(), in.size() * sizeof(float));
  std::vector<float> out(static_cast<std::size_t>(samples * e.k));
  for (std::int64_t j = 0; j < e.k && samples > 0; ++j) {
    float *o = out.data() + j * samples;
    if (e.volume_turn) {
      rot3d(in.data(), o, e.nx, e.ny, e.nz, element(before[1], j), element(before[1], e.k + j),
            element(before[1], 2 * e.k + j), 'l', element(before[2], 0), element(before[2], 1),
            element(before[2], 2));
    } else {
      rot2d(in.data(), o, e.nx, e.ny, element(before[1], j), 'l', element(before[2], 0),
            element(before[2], 1));
    }
  }
  return std::string(reinterpret_cast<const char *>(out.data()), out.size() * sizeof(float));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Bytes b(data, size);
  const std::uint8_t rhs_byte = b.u8();
  const int nrhs = rhs_byte < 0xc0 ? 4 + rhs_byte % 2 : rhs_byte % 7;
  const int nlhs = b.u8() % 3;

  CallArrays call;
  mxArray *spare = mexhost::create_array(ClassId::Single, {1, b.u16() % 2049});
  fill_bytes(b, static_cast<unsigned char *>(mxGetData(spare)), mexhost::byte_count(spare), 1,
             ClassId::Single);
  call.roots.push_back(spare);
  for (int i = 0; i < nrhs; ++i) decode_argument(b, call);
  if (fuzz::show_cases()) std::fprintf(stderr, "%s\n", describe_call(nlhs, nrhs, call).c_str());

  const Expected expected = expected_outcome(nlhs, nrhs, call);
  if (expected.identifier == nullptr &&
      expected.nx * expected.ny * expected.nz * expected.k > turned_budget)
    return 0;

  std::vector<std::string> before, roots_after;
  for (const mxArray *a : call.prhs) before.push_back(bytes_of(a));
  for (const mxArray *r : call.roots) roots_after.push_back(bytes_of(r));
  std::string turned;
  if (expected.identifier == nullptr) {
    turned = kernel_result(expected, before);
    if (nrhs == 5)
      roots_after[call.places[4].root].replace(call.places[4].first * sizeof(float),
                                               turned.size(), turned);
  }

  mxArray *plhs[3] = {nullptr, nullptr, nullptr};
  std::vector<const mxArray *> args(call.prhs.begin(), call.prhs.end());
  const mexhost::CallResult result =
      mexhost::call_gateway(mexFunction, nlhs, plhs, nrhs, args.data());

  if (expected.identifier != nullptr) {
    if (!result.error || result.identifier != expected.identifier ||
        result.message != expected.message)
      fail("gave " + (result.error ? result.identifier + " \"" + result.message + "\"" :
                                     std::string("no error")) +
               ", expected " + expected.identifier + " \"" + expected.message + "\"",
           nlhs, nrhs, call);
  } else if (result.error) {
    fail("refused with " + result.identifier + " \"" + result.message + "\"", nlhs, nrhs, call);
  }
  for (std::size_t r = 0; r < call.roots.size(); ++r) {
    if (bytes_of(call.roots[r]) != roots_after[r]) {
      const bool written = expected.identifier == nullptr && nrhs == 5 &&
                           r == call.places[4].root;
      fail("the storage of root " + std::to_string(r) +
               (written ? " does not hold the kernels' result" : " changed"),
           nlhs, nrhs, call);
    }
  }
  mxArray *out = plhs[0];
  const bool returns = expected.identifier == nullptr && nrhs == 4;
  for (int i = returns ? 1 : 0; i < 3; ++i)
    if (plhs[i] != nullptr) fail("set an output it must not", nlhs, nrhs, call);
  if (returns) {
    if (out == nullptr) fail("returned no output", nlhs, nrhs, call);
    if (!real_single(out) || dims_of(out) != expected.out_dims)
      fail("returned an output that is not a real single array of size " +
               size_text(expected.out_dims),
           nlhs, nrhs, call);
    if (bytes_of(out) != turned) fail("returned other samples than the kernels'", nlhs, nrhs, call);
    mexhost::destroy_array(out);
  }
  return 0;
}
