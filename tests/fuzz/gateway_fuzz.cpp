// The gateway, in-process through the stand-in host: the fuzzer's bytes
// choose the number of inputs and outputs, each argument's class (real or
// complex), dimension count (0 to 5) and sizes (0 and huge ones included),
// its contents, the interpolation text, arguments passed more than once, and
// views into another array's storage. Every call is held against the
// documented order of the tests: the same printed text and message, every
// array byte for byte as it was when the call raises or does nothing, exactly
// the kernel's result when it accepts, and no text copy left unreleased. The
// host's arrays are allocated to their exact size, so the address sanitizer
// sees any read or write outside them.
//
// Input bytes (fuzz_bytes.h; tests/fuzz/make_corpus.py writes seeds):
//   nrhs      below 0xc0: 5; otherwise its value mod 8
//   nlhs      mod 4
//   spare     16 bits: the size mod 2049 of a single array that views can
//             lie in without being arguments themselves
//   then per input argument, a kind byte:
//     0x80 set: 0x40 clear: the same array as input (kind & 0x1f) mod i
//             again; 0x40 set: a view: with 0x20 into the spare array,
//             otherwise into the storage of that input; 16 bits of first
//             element, then its dimensions as below (on the first argument
//             only a view into the spare array; anything else is new)
//     0x80 clear: a new array of class (kind & 0x3f) mod the number of
//             classes, complex when 0x40 is set (not for char); for char a
//             text selector and its text (see decode_text); otherwise its
//             dimension count mod 6, one byte per size (below 0xf0: mod 9;
//             below 0xf8: 9 + the next byte; otherwise 32 bits follow, kept
//             only when another size is 0; at most 2^15 elements), a fill
//             selector, then the contents as raw bytes (the imaginary part
//             after the real one)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "../gateway/messages.h"
#include "mexhost.h"
#include "kernels/rotation.h"

namespace {

using mexhost::ClassId;

using namespace messages;

const ClassId classes[] = {ClassId::Single, ClassId::Double, ClassId::Char, ClassId::Int32};
constexpr std::size_t class_count = sizeof classes / sizeof classes[0];

// More elements than this only in arrays with a size of 0.
constexpr std::int64_t element_budget = 1 << 15;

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
    if (d > 264) d %= 9;
    if (d == 0) return dims;
    if (count * d > element_budget) d = 1;
    count *= d;
  }
  return dims;
}

void fill_bytes(fuzz::Bytes &b, unsigned char *bytes, std::size_t n, std::uint8_t how,
                bool single) {
  for (std::size_t i = 0; i < n; ++i) {
    if (how == 0 && b.remaining() > 0) {
      bytes[i] = b.u8();
    } else if (how == 1 && single && i % 4 == 0 && i + 4 <= n) {
      const float v = static_cast<float>(i / 4 % 7) * 0.5f;  // small finite samples
      std::memcpy(bytes + i, &v, sizeof v);
      i += 3;
    } else {
      bytes[i] = static_cast<unsigned char>(how == 2 ? 0 : i * 37 + 11);
    }
  }
}

void fill(fuzz::Bytes &b, mxArray *array) {
  const std::uint8_t how = b.u8() % 4;
  const bool single = mexhost::class_of(array) == ClassId::Single;
  const std::size_t n = mexhost::byte_count(array);
  fill_bytes(b, static_cast<unsigned char *>(mxGetData(array)), n, how, single);
  if (auto *imag = static_cast<unsigned char *>(mexhost::imag_data(array)))
    fill_bytes(b, imag, n, how, single);
}

// The interpolation text, mostly near "linear".
mxArray *decode_text(fuzz::Bytes &b) {
  const std::uint8_t how = b.u8() % 8;
  std::string text = "linear";
  switch (how) {
    case 4: {
      text.assign(b.u8() % 12, '\0');
      for (char &ch : text) ch = static_cast<char>(b.u8());
      break;
    }
    case 5: text[b.u8() % 6] = static_cast<char>(b.u8()); break;
    case 6: text.resize(b.u8() % 7); break;
    case 7: {  // any shape, any bytes
      mxArray *array = mexhost::create_array(ClassId::Char, decode_dims(b));
      fill(b, array);
      return array;
    }
    default: break;
  }
  return mexhost::create_string(text);
}

mxArray *decode_array(fuzz::Bytes &b, ClassId cls, bool complex) {
  if (cls == ClassId::Char) return decode_text(b);
  mxArray *array = mexhost::create_array(cls, decode_dims(b), complex);
  fill(b, array);
  return array;
}

// Where an argument's storage lies: in the storage of an array the call
// owns (its root), from element `first` on.
struct Place {
  std::size_t root, first;
};

// The call's arrays: the roots, which own their storage, and the arguments,
// each a root or a view into one.
struct CallArrays {
  std::vector<mxArray *> roots;  // roots[0] is the spare array
  std::vector<mxArray *> views;
  std::vector<mxArray *> prhs;
  std::vector<Place> places;

  ~CallArrays() {
    // Views before the roots they lie in.
    for (mxArray *a : views) mexhost::destroy_array(a);
    for (mxArray *a : roots) mexhost::destroy_array(a);
  }
  bool is_root(const mxArray *a) const {
    for (const mxArray *r : roots)
      if (r == a) return true;
    return false;
  }
  std::string root_name(std::size_t r) const {
    if (r == 0) return "the spare array";
    for (std::size_t i = 0; i < prhs.size(); ++i)
      if (prhs[i] == roots[r]) return "argument " + std::to_string(i + 1);
    return "?";
  }
  void add_root(mxArray *a) {
    roots.push_back(a);
    prhs.push_back(a);
    places.push_back({roots.size() - 1, 0});
  }
};

void decode_argument(fuzz::Bytes &b, CallArrays &call, std::size_t spare) {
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
  // A view into the spare array or into another argument's storage.
  const mxArray *parent = into_spare ? call.roots[spare] : call.prhs[other];
  const Place at = into_spare ? Place{spare, 0} : call.places[other];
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
// What the call must do, from the documented order of the tests.

struct Outcome {
  std::string printed;
  const char *message = nullptr;  // null: no error
  bool turns = false;             // the kernel is called
};

std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

// The text as mxArrayToString copies it and strcmp reads it: up to the
// first NUL; none for a non-character array.
bool is_linear(const mxArray *a) {
  if (mexhost::class_of(a) != ClassId::Char) return false;
  const std::size_t n = mexhost::element_count(a);
  if (n == 0) return false;
  const std::string bytes(static_cast<const char *>(mxGetData(a)), n);
  return std::strcmp(bytes.c_str(), "linear") == 0;
}

bool single_with(const mxArray *a, std::size_t needed) {
  return mexhost::class_of(a) == ClassId::Single && mexhost::element_count(a) >= needed;
}

Outcome expected_outcome(int nlhs, int nrhs, const CallArrays &call) {
  const mxArray *const *prhs = call.prhs.data();
  Outcome o;
  if (nrhs != 5) {
    o.printed = std::to_string(nrhs);
    o.message = usage_message;
    return o;
  }
  if (nlhs > 1) {
    o.message = too_many_outputs_message;
    return o;
  }
  const mxArray *in = prhs[0], *out = prhs[1];
  if (mexhost::class_of(in) != ClassId::Single || mexhost::class_of(out) != ClassId::Single) {
    o.message = not_single_message;
    return o;
  }
  const std::vector<int> in_dims = dims_of(in), out_dims = dims_of(out);
  if (in_dims.size() != out_dims.size()) {
    o.message = dimensions_message;
    return o;
  }
  if (!is_linear(prhs[3])) {
    o.message = interp_message;
    return o;
  }
  if (in_dims.size() != 2 && in_dims.size() != 3) return o;
  const bool volume = in_dims.size() == 3;
  if (in_dims != out_dims) {
    o.message = volume ? volumes_message : images_message;
    return o;
  }
  if (mxIsComplex(in) || mxIsComplex(out)) {
    o.message = complex_message;
    return o;
  }
  // Overlapping storage: both in one root, with an element in common.
  const Place pi = call.places[0], po = call.places[1];
  const std::size_t n = mexhost::element_count(in);
  if (pi.root == po.root && n > 0 && pi.first < po.first + n && po.first < pi.first + n) {
    o.message = shared_storage_message;
    return o;
  }
  if (!single_with(prhs[2], volume ? 3 : 1)) {
    o.message = angles_message;
    return o;
  }
  if (!single_with(prhs[4], volume ? 3 : 2)) {
    o.message = center_message;
    return o;
  }
  o.turns = true;
  return o;
}

// ---------------------------------------------------------------------------

// The real part's bytes, then the imaginary part's, if any.
std::string bytes_of(const mxArray *a) {
  const std::size_t n = mexhost::byte_count(a);
  if (n == 0) return std::string();
  std::string bytes(static_cast<const char *>(mxGetData(a)), n);
  if (const void *imag = mexhost::imag_data(a)) bytes.append(static_cast<const char *>(imag), n);
  return bytes;
}

std::string printable(const std::string &bytes) {
  std::string text;
  for (const char ch : bytes) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u < 0x7f && u != '\\') {
      text += ch;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      text += escaped;
    }
  }
  return text;
}

std::string describe_call(int nlhs, int nrhs, const CallArrays &call) {
  const std::vector<mxArray *> &prhs = call.prhs;
  static const char *class_names[] = {"double", "single", "char", "int32"};
  std::string text = "nlhs " + std::to_string(nlhs) + ", nrhs " + std::to_string(nrhs) + ":";
  for (std::size_t i = 0; i < prhs.size(); ++i) {
    text += "\n  " + std::to_string(i + 1) + ": ";
    for (std::size_t j = 0; j < i; ++j) {
      if (prhs[j] == prhs[i]) {
        text += "(argument " + std::to_string(j + 1) + " again) ";
        break;
      }
    }
    text += class_names[static_cast<int>(mexhost::class_of(prhs[i]))];
    if (mexhost::imag_data(prhs[i]) != nullptr) text += " complex";
    for (int d : dims_of(prhs[i])) text += " " + std::to_string(d);
    if (!call.is_root(prhs[i]))
      text += ", view into " + call.root_name(call.places[i].root) + " from element " +
              std::to_string(call.places[i].first);
    if (mexhost::class_of(prhs[i]) == ClassId::Char)
      text += " \"" + printable(bytes_of(prhs[i])) + "\"";
  }
  return text;
}

[[noreturn]] void fail(const std::string &what, int nlhs, int nrhs, const CallArrays &call) {
  std::fprintf(stderr, "gateway fuzz: %s\n  call: %s\n", what.c_str(),
               describe_call(nlhs, nrhs, call).c_str());
  std::abort();
}

std::string shown(const char *message) {
  return message == nullptr ? "no error" : "\"" + std::string(message) + "\"";
}

// The kernel's result for an accepted call, from the arguments as they were.
std::string kernel_result(const std::vector<mxArray *> &prhs,
                          const std::vector<std::string> &before) {
  const std::vector<int> d = dims_of(prhs[0]);
  std::vector<float> out(mexhost::element_count(prhs[1]));
  if (!out.empty()) std::memcpy(out.data(), before[1].data(), out.size() * sizeof(float));
  const auto element = [&](int argument, std::size_t i) {
    float v;
    std::memcpy(&v, before[argument].data() + i * sizeof v, sizeof v);
    return v;
  };
  const float *in = static_cast<const float *>(mxGetData(prhs[0]));
  if (d.size() == 2) {
    rot2d(in, out.data(), d[0], d[1], element(2, 0), 'l', element(4, 0), element(4, 1));
  } else {
    rot3d(in, out.data(), d[0], d[1], d[2], element(2, 0), element(2, 1), element(2, 2), 'l',
          element(4, 0), element(4, 1), element(4, 2));
  }
  return out.empty() ? std::string()
                     : std::string(reinterpret_cast<const char *>(out.data()),
                                   out.size() * sizeof(float));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Bytes b(data, size);
  const std::uint8_t rhs_byte = b.u8();
  const int nrhs = rhs_byte < 0xc0 ? 5 : rhs_byte % 8;
  const int nlhs = b.u8() % 4;

  CallArrays call;
  mxArray *spare = mexhost::create_array(ClassId::Single, {1, b.u16() % 2049});
  fill_bytes(b, static_cast<unsigned char *>(mxGetData(spare)), mexhost::byte_count(spare), 1,
             true);
  call.roots.push_back(spare);
  for (int i = 0; i < nrhs; ++i) decode_argument(b, call, 0);
  const std::vector<mxArray *> &prhs = call.prhs;
  if (fuzz::show_cases()) std::fprintf(stderr, "%s\n", describe_call(nlhs, nrhs, call).c_str());

  std::vector<std::string> before, roots_before;
  for (const mxArray *a : prhs) before.push_back(bytes_of(a));
  for (const mxArray *r : call.roots) roots_before.push_back(bytes_of(r));
  const Outcome expected = expected_outcome(nlhs, nrhs, call);

  // Every root as it must be afterwards: as it was, except for the output's
  // elements when the kernel runs.
  std::vector<std::string> roots_after = roots_before;
  if (expected.turns) {
    const std::string turned = kernel_result(prhs, before);
    roots_after[call.places[1].root].replace(call.places[1].first * sizeof(float),
                                             turned.size(), turned);
  }

  mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<const mxArray *> args(prhs.begin(), prhs.end());
  const mexhost::CallResult result =
      mexhost::call_gateway(mexFunction, nlhs, plhs, nrhs, args.data());

  if (result.printed != expected.printed)
    fail("printed \"" + result.printed + "\", expected \"" + expected.printed + "\"", nlhs, nrhs,
         call);
  const char *message = result.error ? result.message.c_str() : nullptr;
  if ((message == nullptr) != (expected.message == nullptr) ||
      (message != nullptr && std::strcmp(message, expected.message) != 0))
    fail("gave " + shown(message) + ", expected " + shown(expected.message), nlhs, nrhs, call);
  if (result.unreleased_texts != 0)
    fail("left " + std::to_string(result.unreleased_texts) + " text copies unreleased", nlhs,
         nrhs, call);
  for (const mxArray *slot : plhs)
    if (slot != nullptr) fail("set an output argument", nlhs, nrhs, call);
  for (std::size_t r = 0; r < call.roots.size(); ++r) {
    if (bytes_of(call.roots[r]) != roots_after[r]) {
      const bool written = expected.turns && r == call.places[1].root;
      fail("the storage of " + call.root_name(r) +
               (written ? " does not hold the kernel's result" : " changed"),
           nlhs, nrhs, call);
    }
  }
  return 0;
}
