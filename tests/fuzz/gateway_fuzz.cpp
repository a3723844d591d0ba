// The gateway, in-process through the stand-in host: the fuzzer's bytes
// choose the number of inputs and outputs, each argument's class, dimension
// count (0 to 5) and sizes (0 and huge ones included), its contents, the
// interpolation text, and arguments passed more than once. Every call is
// held against the documented order of the tests: the same printed text and
// message, every array byte for byte as it was when the call raises or does
// nothing, and exactly the kernel's result when it accepts. The host's arrays
// are allocated to their exact size, so the address sanitizer sees any read
// or write outside them.
//
// Input bytes (fuzz_bytes.h; tests/fuzz/make_corpus.py writes seeds):
//   nrhs      below 0xc0: 5; otherwise its value mod 8
//   nlhs      mod 4
//   then per input argument:
//     kind    bit 7 (not on the first): the same array as input (kind & 0x7f)
//             mod i; otherwise the class is kind mod the number of classes
//     char:   a text selector and its text (see decode_text)
//     others: dimension count mod 6, one byte per size (below 0xf0: mod 9;
//             below 0xf8: 9 + the next byte; otherwise 32 bits follow, kept
//             only when another size is 0; at most 2^15 elements),
//             a fill selector, then the contents as raw bytes
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "mexhost.h"
#include "rotation.h"

namespace {

using mexhost::ClassId;

const char usage_message[] =
    "5 input arguments required.\n"
    " Syntax: rot3d(input_image,output_image,[Angle(s)],Interpolation_type,[center])";
const char too_many_outputs_message[] = "Too many output arguments.";
const char not_single_message[] = "Input volumes must be single.\n";
const char dimensions_message[] = "Image volumes must have same dimensions.\n";
const char interp_message[] =
    "Unknown interpolation type ... only linear interpolation implemented\n";
const char volumes_message[] = "Volumes must have same size.\n";
const char images_message[] = "Images must have same size.\n";
const char angles_message[] =
    "Angle(s) must be single, with at least 1 element for an image or 3 for a volume.\n";
const char center_message[] =
    "Center must be single, with at least 2 elements for an image or 3 for a volume.\n";
const char shared_storage_message[] =
    "Output image must not share storage with the input image.\n";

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

void fill(fuzz::Bytes &b, mxArray *array) {
  auto *bytes = static_cast<unsigned char *>(mxGetData(array));
  const std::size_t n = mexhost::byte_count(array);
  const std::uint8_t how = b.u8() % 4;
  for (std::size_t i = 0; i < n; ++i) {
    if (how == 0 && b.remaining() > 0) {
      bytes[i] = b.u8();
    } else if (how == 1 && mexhost::class_of(array) == ClassId::Single && i % 4 == 0) {
      const float v = static_cast<float>(i / 4 % 7) * 0.5f;  // small finite samples
      std::memcpy(bytes + i, &v, sizeof v);
      i += 3;
    } else {
      bytes[i] = static_cast<unsigned char>(how == 2 ? 0 : i * 37 + 11);
    }
  }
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

mxArray *decode_array(fuzz::Bytes &b, ClassId cls) {
  if (cls == ClassId::Char) return decode_text(b);
  mxArray *array = mexhost::create_array(cls, decode_dims(b));
  fill(b, array);
  return array;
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

Outcome expected_outcome(int nlhs, int nrhs, const mxArray *const *prhs) {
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
  if (in == out && mexhost::element_count(in) > 0) {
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

std::string bytes_of(const mxArray *a) {
  const std::size_t n = mexhost::byte_count(a);
  return n == 0 ? std::string() : std::string(static_cast<const char *>(mxGetData(a)), n);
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

std::string describe_call(int nlhs, int nrhs, const std::vector<mxArray *> &prhs) {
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
    for (int d : dims_of(prhs[i])) text += " " + std::to_string(d);
    if (mexhost::class_of(prhs[i]) == ClassId::Char) text += " \"" + printable(bytes_of(prhs[i])) + "\"";
  }
  return text;
}

[[noreturn]] void fail(const std::string &what, int nlhs, int nrhs,
                       const std::vector<mxArray *> &prhs) {
  std::fprintf(stderr, "gateway fuzz: %s\n  call: %s\n", what.c_str(),
               describe_call(nlhs, nrhs, prhs).c_str());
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

  std::vector<mxArray *> owned, prhs;
  for (int i = 0; i < nrhs; ++i) {
    const std::uint8_t kind = b.u8();
    if (i > 0 && (kind & 0x80) != 0) {
      prhs.push_back(prhs[(kind & 0x7f) % i]);
      continue;
    }
    try {
      owned.push_back(decode_array(b, classes[kind % class_count]));
    } catch (const std::invalid_argument &) {  // a shape the host does not hold
      owned.push_back(mexhost::create_array(ClassId::Double, {0, 0}));
    }
    prhs.push_back(owned.back());
  }

  if (fuzz::show_cases()) std::fprintf(stderr, "%s\n", describe_call(nlhs, nrhs, prhs).c_str());

  std::vector<std::string> before;
  for (const mxArray *a : prhs) before.push_back(bytes_of(a));
  const Outcome expected = expected_outcome(nlhs, nrhs, prhs.data());
  const std::string turned = expected.turns ? kernel_result(prhs, before) : std::string();

  mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<const mxArray *> args(prhs.begin(), prhs.end());
  const mexhost::CallResult result =
      mexhost::call_gateway(mexFunction, nlhs, plhs, nrhs, args.data());

  if (result.printed != expected.printed)
    fail("printed \"" + result.printed + "\", expected \"" + expected.printed + "\"", nlhs, nrhs,
         prhs);
  const char *message = result.error ? result.message.c_str() : nullptr;
  if ((message == nullptr) != (expected.message == nullptr) ||
      (message != nullptr && std::strcmp(message, expected.message) != 0))
    fail("gave " + shown(message) + ", expected " + shown(expected.message), nlhs, nrhs, prhs);
  for (const mxArray *slot : plhs)
    if (slot != nullptr) fail("set an output argument", nlhs, nrhs, prhs);
  for (std::size_t i = 0; i < prhs.size(); ++i) {
    const bool written = expected.turns && prhs[i] == prhs[1];
    const std::string &want = written ? turned : before[i];
    if (bytes_of(prhs[i]) != want)
      fail("argument " + std::to_string(i + 1) +
               (written ? " does not hold the kernel's result" : " changed"),
           nlhs, nrhs, prhs);
  }

  for (mxArray *a : owned) mexhost::destroy_array(a);
  return 0;
}
