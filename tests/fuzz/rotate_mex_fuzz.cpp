// zelrot_rotate's compiled part, in-process through the stand-in host: the
// fuzzer's bytes choose the number of inputs and outputs, each argument's
// class (every class the host has, real or complex), dimension count (0 to
// 5) and sizes (0 included), its contents, and arguments passed more than
// once. Every call is held against the rule of what it takes: a call it
// takes returns a new single OUT of IN's size holding exactly what the
// kernels write into a zero-filled array for the arguments converted to
// single (each element by static_cast<float>, the default centres computed
// as zelrot_rotate computes them) and DONE = 1; any other call returns an
// empty double OUT and DONE = 0. A trailing 'Threads', N pair is taken
// when N is a whole number of at least 1. No call raises, and no argument changes.
// The host's arrays are allocated to their exact size, so the address
// sanitizer sees any read outside them.
//
// Input bytes (fuzz_bytes.h; tests/fuzz/make_corpus.py writes seeds):
//   nrhs      below 0xc0: 2 + its value mod 2; otherwise its value mod 6
//   nlhs      mod 4
//   then per input argument, a kind byte:
//     0x80 set (not on the first argument): the same array as input
//             (kind & 0x1f) mod i again
//     0x80 clear: a new array of class (kind & 0x0f) mod the number of
//             classes, complex when 0x40 is set; its dimension count mod 6,
//             one byte per size (below 0xf0: mod 9, otherwise 9 + the next
//             byte mod 64; at most 4096 elements), a fill selector (0: the
//             bytes that follow, 1: small whole values, 2: zeros, 3: a
//             pattern), then for 0 the contents as raw bytes
#include <cctype>
#include <cmath>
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
#include "kernels/rotation.h"

namespace {

using mexhost::ClassId;

const ClassId classes[] = {ClassId::Double, ClassId::Single, ClassId::Int8,  ClassId::Uint8,
                           ClassId::Int16,  ClassId::Uint16, ClassId::Int32, ClassId::Uint32,
                           ClassId::Int64,  ClassId::Uint64, ClassId::Char,  ClassId::Logical};
constexpr std::size_t class_count = sizeof classes / sizeof classes[0];
constexpr std::int64_t element_budget = 1 << 12;

std::vector<int> decode_dims(fuzz::Bytes &b) {
  std::vector<int> dims(b.u8() % 6);
  std::int64_t count = 1;
  for (int &d : dims) {
    const std::uint8_t s = b.u8();
    d = s < 0xf0 ? s % 9 : 9 + b.u8() % 64;
    if (d > 0 && count * d > element_budget) d = 1;
    count *= d > 0 ? d : 1;
  }
  return dims;
}

// Small whole values of the array's own class, for fill selector 1.
void small_values(ClassId cls, unsigned char *bytes, std::size_t n, std::size_t size) {
  for (std::size_t i = 0; i * size < n; ++i) {
    const int v = static_cast<int>(i % 7);
    unsigned char *at = bytes + i * size;
    if (cls == ClassId::Double) {
      const double d = v * 0.5;
      std::memcpy(at, &d, sizeof d);
    } else if (cls == ClassId::Single) {
      const float f = static_cast<float>(v) * 0.5f;
      std::memcpy(at, &f, sizeof f);
    } else {
      std::memset(at, 0, size);
      at[0] = static_cast<unsigned char>(v);
    }
  }
}

void fill_part(fuzz::Bytes &b, ClassId cls, unsigned char *bytes, std::size_t n,
               std::size_t size, std::uint8_t how) {
  if (how == 1) {
    small_values(cls, bytes, n, size);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = how == 0 ? b.u8() : how == 2 ? 0 : static_cast<unsigned char>(i * 37 + 11);
  }
}

mxArray *decode_array(fuzz::Bytes &b, std::uint8_t kind) {
  const ClassId cls = classes[(kind & 0x0f) % class_count];
  const bool complex = (kind & 0x40) != 0;
  const std::vector<int> dims = decode_dims(b);
  mxArray *array = nullptr;
  try {
    array = mexhost::create_array(cls, dims, complex);
  } catch (const std::invalid_argument &) {  // a class that cannot be complex
    array = mexhost::create_array(cls, dims, false);
  }
  const std::uint8_t how = b.u8() % 4;
  const std::size_t n = mexhost::byte_count(array);
  const std::size_t count = mexhost::element_count(array);
  const std::size_t size = count == 0 ? 1 : n / count;
  fill_part(b, cls, static_cast<unsigned char *>(mxGetData(array)), n, size, how);
  if (auto *imag = static_cast<unsigned char *>(mexhost::imag_data(array)))
    fill_part(b, cls, imag, n, size, how);
  return array;
}

std::vector<int> dims_of(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<int>(d, d + mxGetNumberOfDimensions(a));
}

bool convertible(const mxArray *a) {
  switch (mexhost::class_of(a)) {
    case ClassId::Double:
    case ClassId::Single:
    case ClassId::Int8:
    case ClassId::Uint8:
    case ClassId::Int16:
    case ClassId::Uint16:
    case ClassId::Int32:
    case ClassId::Uint32: return !mxIsComplex(a);
    default: return false;
  }
}

template <typename T>
float element_as(const void *data, std::size_t i) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char *>(data) + i * sizeof v, sizeof v);
  return static_cast<float>(v);
}

// Element i of a convertible array, as single() gives it.
float single_of(const mxArray *a, std::size_t i) {
  const void *d = mxGetData(a);
  switch (mexhost::class_of(a)) {
    case ClassId::Double: return element_as<double>(d, i);
    case ClassId::Single: return element_as<float>(d, i);
    case ClassId::Int8: return element_as<std::int8_t>(d, i);
    case ClassId::Uint8: return element_as<std::uint8_t>(d, i);
    case ClassId::Int16: return element_as<std::int16_t>(d, i);
    case ClassId::Uint16: return element_as<std::uint16_t>(d, i);
    case ClassId::Int32: return element_as<std::int32_t>(d, i);
    case ClassId::Uint32: return element_as<std::uint32_t>(d, i);
    default: std::abort();
  }
}

// A trailing 'Threads', N: the text threads in any case, then a real scalar
// of a convertible class holding a whole number of at least 1 (the count
// changes no sample); -1 for a pair that is refused, 0 for none.
int threads_pair(int nrhs, const std::vector<mxArray *> &prhs) {
  if (nrhs < 4 || nrhs > 5) return 0;
  const mxArray *name = prhs[nrhs - 2], *n = prhs[nrhs - 1];
  if (mexhost::class_of(name) != ClassId::Char || mexhost::element_count(name) != 7) return 0;
  const char *text = static_cast<const char *>(mxGetData(name));
  for (int i = 0; i < 7; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != "threads"[i]) return 0;
  }
  if (!convertible(n) || mexhost::element_count(n) != 1) return -1;
  const double v = mxGetScalar(n);
  return v >= 1.0 && std::isfinite(v) && std::floor(v) == v ? 1 : -1;
}

// The output a call must give, or none (declined).
bool expected_output(int nlhs, int nrhs, const std::vector<mxArray *> &prhs,
                     std::vector<float> *out) {
  const int pair = threads_pair(nrhs, prhs);
  if (pair < 0) return false;
  if (pair > 0) nrhs -= 2;
  if (nrhs < 2 || nrhs > 3 || nlhs > 2) return false;
  const mxArray *in = prhs[0], *angles = prhs[1];
  const mxArray *center = nrhs == 3 ? prhs[2] : nullptr;
  if (center != nullptr && convertible(center) && mexhost::element_count(center) == 0)
    center = nullptr;
  const std::vector<int> d = dims_of(in);
  if (d.size() != 2 && d.size() != 3) return false;
  const bool volume = d.size() == 3;
  if (!convertible(in) || !convertible(angles) ||
      mexhost::element_count(angles) != (volume ? 3u : 1u))
    return false;
  if (center != nullptr &&
      (!convertible(center) || mexhost::element_count(center) != (volume ? 3u : 2u)))
    return false;

  const std::size_t n = mexhost::element_count(in);
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = single_of(in, i);
  float c[3];
  for (int i = 0; i < (volume ? 3 : 2); ++i) {
    c[i] = center != nullptr ? single_of(center, i)
           : volume          ? static_cast<float>(d[i] / 2)
                             : static_cast<float>((d[i] - 1.0) / 2.0);
  }
  out->assign(n, 0.0f);
  if (n == 0) return true;
  if (volume) {
    rot3d(samples.data(), out->data(), d[0], d[1], d[2], single_of(angles, 0),
          single_of(angles, 1), single_of(angles, 2), 'l', c[0], c[1], c[2]);
  } else {
    rot2d(samples.data(), out->data(), d[0], d[1], single_of(angles, 0), 'l', c[0], c[1]);
  }
  return true;
}

std::string bytes_of(const mxArray *a) {
  const std::size_t n = mexhost::byte_count(a);
  std::string bytes;
  if (n > 0) bytes.assign(static_cast<const char *>(mxGetData(a)), n);
  if (const void *imag = mexhost::imag_data(a)) bytes.append(static_cast<const char *>(imag), n);
  return bytes;
}

std::string describe_call(int nlhs, int nrhs, const std::vector<mxArray *> &prhs) {
  static const char *names[] = {"double", "single", "char",  "int32",  "int8",   "uint8",
                                "int16",  "uint16", "uint32", "int64", "uint64", "logical"};
  std::string text = "nlhs " + std::to_string(nlhs) + ", nrhs " + std::to_string(nrhs) + ":";
  for (std::size_t i = 0; i < prhs.size(); ++i) {
    text += "\n  " + std::to_string(i + 1) + ": ";
    text += names[static_cast<int>(mexhost::class_of(prhs[i]))];
    if (mxIsComplex(prhs[i])) text += " complex";
    for (int d : dims_of(prhs[i])) text += " " + std::to_string(d);
  }
  return text;
}

[[noreturn]] void fail(const std::string &what, int nlhs, int nrhs,
                       const std::vector<mxArray *> &prhs) {
  std::fprintf(stderr, "rotate_mex fuzz: %s\n  call: %s\n", what.c_str(),
               describe_call(nlhs, nrhs, prhs).c_str());
  std::abort();
}

bool is_scalar(const mxArray *a, double value) {
  return a != nullptr && mexhost::class_of(a) == ClassId::Double &&
         mexhost::element_count(a) == 1 && !mxIsComplex(a) &&
         *static_cast<const double *>(mxGetData(a)) == value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Bytes b(data, size);
  const std::uint8_t rhs_byte = b.u8();
  const int nrhs = rhs_byte < 0xc0 ? 2 + rhs_byte % 2 : rhs_byte % 6;
  const int nlhs = b.u8() % 4;

  std::vector<mxArray *> roots, prhs;
  for (int i = 0; i < nrhs; ++i) {
    const std::uint8_t kind = b.u8();
    if ((kind & 0x80) != 0 && i > 0) {
      prhs.push_back(prhs[(kind & 0x1f) % i]);
    } else {
      roots.push_back(decode_array(b, kind));
      prhs.push_back(roots.back());
    }
  }
  if (fuzz::show_cases()) std::fprintf(stderr, "%s\n", describe_call(nlhs, nrhs, prhs).c_str());

  std::vector<std::string> before;
  for (const mxArray *a : roots) before.push_back(bytes_of(a));
  std::vector<float> wanted;
  const bool takes = expected_output(nlhs, nrhs, prhs, &wanted);

  mxArray *plhs[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<const mxArray *> args(prhs.begin(), prhs.end());
  const mexhost::CallResult result =
      mexhost::call_gateway(mexFunction, nlhs, plhs, nrhs, args.data());

  if (result.error) fail("raised \"" + result.message + "\"", nlhs, nrhs, prhs);
  for (std::size_t r = 0; r < roots.size(); ++r)
    if (bytes_of(roots[r]) != before[r]) fail("changed an argument", nlhs, nrhs, prhs);
  const mxArray *out = plhs[0];
  if (out == nullptr) fail("set no OUT", nlhs, nrhs, prhs);
  if (takes) {
    if (mexhost::class_of(out) != ClassId::Single || mxIsComplex(out) ||
        dims_of(out) != dims_of(prhs[0]))
      fail("gave an OUT that is not a real single array of IN's size:" +
               describe_call(0, 1, {const_cast<mxArray *>(out)}).substr(19),
           nlhs, nrhs, prhs);
    if (!wanted.empty() &&
        std::memcmp(mxGetData(out), wanted.data(), wanted.size() * sizeof(float)) != 0)
      fail("gave other samples than the kernels", nlhs, nrhs, prhs);
  } else if (mexhost::class_of(out) != ClassId::Double || dims_of(out) != std::vector<int>{0, 0}) {
    fail("declined the call without an empty double OUT", nlhs, nrhs, prhs);
  }
  if (nlhs > 1 && !is_scalar(plhs[1], takes ? 1.0 : 0.0))
    fail(std::string("gave a DONE other than ") + (takes ? "1" : "0"), nlhs, nrhs, prhs);
  for (int i = nlhs > 1 ? 2 : 1; i < 4; ++i)
    if (plhs[i] != nullptr) fail("set an output beyond those asked for", nlhs, nrhs, prhs);
  for (mxArray *o : plhs)
    if (o != nullptr) mexhost::destroy_array(o);
  for (mxArray *a : roots) mexhost::destroy_array(a);
  return 0;
}
