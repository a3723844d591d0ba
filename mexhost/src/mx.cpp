// libmx of the stand-in host: the array type and the matrix operations.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "mexhost.h"

struct mxArray_tag {
  mexhost::ClassId cls;
  std::vector<mwSize> dims;
  std::size_t count;
  void *data;  // exactly count elements, null when count is 0
  void *imag;  // the imaginary part of a complex array, as data; null otherwise
  bool complex;
  bool owns_data;  // false for a view into another array's storage
};

namespace {

std::size_t element_size(mexhost::ClassId cls) {
  switch (cls) {
    case mexhost::ClassId::Double: return 8;
    case mexhost::ClassId::Single: return 4;
    case mexhost::ClassId::Char: return 1;
    case mexhost::ClassId::Int32: return 4;
    case mexhost::ClassId::Int8: return 1;
    case mexhost::ClassId::Uint8: return 1;
    case mexhost::ClassId::Int16: return 2;
    case mexhost::ClassId::Uint16: return 2;
    case mexhost::ClassId::Uint32: return 4;
    case mexhost::ClassId::Int64: return 8;
    case mexhost::ClassId::Uint64: return 8;
    case mexhost::ClassId::Logical: return 1;
  }
  throw std::invalid_argument("mexhost: unknown class");
}

// The first element of an array of class T, as a double.
template <typename T>
double first_as_double(const void *data) {
  return static_cast<double>(*static_cast<const T *>(data));
}

// The text copies handed out by mxArrayToString and not yet given back with
// mxFree.
thread_local std::vector<char *> call_memory;

void *allocate_zeroed(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void *memory = std::calloc(bytes, 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

namespace mexhost {

namespace {

// MATLAB's shape rules (see mexhost.h); sets `count` to the element count.
std::vector<mwSize> matlab_shape(const std::vector<int> &dims, std::size_t &count) {
  std::vector<mwSize> shape(dims.begin(), dims.end());
  while (shape.size() < 2) shape.push_back(1);
  while (shape.size() > 2 && shape.back() == 1) shape.pop_back();
  // Any size may be as large as the 32-bit type holds when another is 0: the
  // array is empty. Otherwise every partial product stays within the count.
  bool empty = false;
  for (mwSize d : shape) {
    if (d < 0) throw std::invalid_argument("mexhost: negative size");
    empty = empty || d == 0;
  }
  std::int64_t n = empty ? 0 : 1;
  for (mwSize d : shape) {
    if (empty) break;
    n *= d;
    if (n > std::numeric_limits<mwSize>::max())
      throw std::invalid_argument("mexhost: more elements than a 32-bit count holds");
  }
  count = static_cast<std::size_t>(n);
  return shape;
}

}  // namespace

mxArray *create_array(ClassId cls, const std::vector<int> &dims, bool complex) {
  if (complex && (cls == ClassId::Char || cls == ClassId::Logical))
    throw std::invalid_argument("mexhost: character and logical arrays cannot be complex");
  std::size_t count = 0;
  std::vector<mwSize> shape = matlab_shape(dims, count);
  const std::size_t bytes = count * element_size(cls);
  void *data = allocate_zeroed(bytes);
  void *imag = nullptr;
  try {
    if (complex) imag = allocate_zeroed(bytes);
    return new mxArray_tag{cls, std::move(shape), count, data, imag, complex, true};
  } catch (...) {
    std::free(data);
    std::free(imag);
    throw;
  }
}

mxArray *create_string(std::string_view text) {
  mxArray *array = create_array(ClassId::Char, {1, static_cast<int>(text.size())});
  if (!text.empty()) std::memcpy(array->data, text.data(), text.size());
  return array;
}

mxArray *create_view(const mxArray *parent, std::size_t first, const std::vector<int> &dims) {
  if (parent->complex) throw std::invalid_argument("mexhost: views of complex arrays");
  std::size_t count = 0;
  std::vector<mwSize> shape = matlab_shape(dims, count);
  if (first > parent->count || count > parent->count - first)
    throw std::invalid_argument("mexhost: view beyond its parent's storage");
  void *data =
      count == 0 ? nullptr : static_cast<char *>(parent->data) + first * element_size(parent->cls);
  return new mxArray_tag{parent->cls, std::move(shape), count, data, nullptr, false, false};
}

void destroy_array(mxArray *array) {
  if (array == nullptr) return;
  if (array->owns_data) {
    std::free(array->data);
    std::free(array->imag);
  }
  delete array;
}

ClassId class_of(const mxArray *array) { return array->cls; }
std::size_t element_count(const mxArray *array) { return array->count; }
std::size_t byte_count(const mxArray *array) { return array->count * element_size(array->cls); }
void *imag_data(const mxArray *array) { return array->imag; }

std::size_t unreleased_texts() { return call_memory.size(); }

namespace {
std::atomic<std::size_t> numeric_arrays_created{0};
std::atomic<std::size_t> uninit_arrays_created{0};
std::atomic<std::size_t> numeric_array_limit{std::numeric_limits<std::size_t>::max()};
}  // namespace

std::size_t created_numeric_arrays() { return numeric_arrays_created.load(); }
std::size_t created_uninit_arrays() { return uninit_arrays_created.load(); }
void limit_numeric_arrays(std::size_t elements) { numeric_array_limit.store(elements); }

std::size_t release_call_memory() {
  const std::size_t left = call_memory.size();
  for (char *text : call_memory) std::free(text);
  call_memory.clear();
  return left;
}

}  // namespace mexhost

extern "C" {

bool mxIsSingle(const mxArray *array) { return array->cls == mexhost::ClassId::Single; }

bool mxIsComplex(const mxArray *array) { return array->complex; }

// mex.h maps these names to the _700 symbols in the 64-bit builds; the
// 32-bit builds define the plain names.
mwSize mxGetNumberOfDimensions(const mxArray *array) {
  return static_cast<mwSize>(array->dims.size());
}

const mwSize *mxGetDimensions(const mxArray *array) { return array->dims.data(); }

void *mxGetData(const mxArray *array) { return array->data; }

bool mxIsDouble(const mxArray *array) { return array->cls == mexhost::ClassId::Double; }

bool mxIsNumeric(const mxArray *array) {
  return array->cls != mexhost::ClassId::Char && array->cls != mexhost::ClassId::Logical;
}

// There are no sparse arrays here.
bool mxIsSparse(const mxArray *) { return false; }

mxClassID mxGetClassID(const mxArray *array) {
  switch (array->cls) {
    case mexhost::ClassId::Double: return mxDOUBLE_CLASS;
    case mexhost::ClassId::Single: return mxSINGLE_CLASS;
    case mexhost::ClassId::Char: return mxCHAR_CLASS;
    case mexhost::ClassId::Int32: return mxINT32_CLASS;
    case mexhost::ClassId::Int8: return mxINT8_CLASS;
    case mexhost::ClassId::Uint8: return mxUINT8_CLASS;
    case mexhost::ClassId::Int16: return mxINT16_CLASS;
    case mexhost::ClassId::Uint16: return mxUINT16_CLASS;
    case mexhost::ClassId::Uint32: return mxUINT32_CLASS;
    case mexhost::ClassId::Int64: return mxINT64_CLASS;
    case mexhost::ClassId::Uint64: return mxUINT64_CLASS;
    case mexhost::ClassId::Logical: return mxLOGICAL_CLASS;
  }
  return mxUNKNOWN_CLASS;
}

size_t mxGetNumberOfElements(const mxArray *array) { return array->count; }

double mxGetScalar(const mxArray *array) {
  if (array->count == 0) return 0.0;
  switch (array->cls) {
    case mexhost::ClassId::Double: return first_as_double<double>(array->data);
    case mexhost::ClassId::Single: return first_as_double<float>(array->data);
    case mexhost::ClassId::Int32: return first_as_double<std::int32_t>(array->data);
    case mexhost::ClassId::Char: return first_as_double<unsigned char>(array->data);
    case mexhost::ClassId::Int8: return first_as_double<std::int8_t>(array->data);
    case mexhost::ClassId::Uint8: return first_as_double<std::uint8_t>(array->data);
    case mexhost::ClassId::Int16: return first_as_double<std::int16_t>(array->data);
    case mexhost::ClassId::Uint16: return first_as_double<std::uint16_t>(array->data);
    case mexhost::ClassId::Uint32: return first_as_double<std::uint32_t>(array->data);
    case mexhost::ClassId::Int64: return first_as_double<std::int64_t>(array->data);
    case mexhost::ClassId::Uint64: return first_as_double<std::uint64_t>(array->data);
    case mexhost::ClassId::Logical: return first_as_double<std::uint8_t>(array->data);
  }
  return 0.0;
}

// Double, single and int32 arrays; null for any other class, for a shape
// the host cannot make, or beyond the limit a test has set.
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls,
                              mxComplexity complexity) {
  mexhost::ClassId id;
  switch (cls) {
    case mxDOUBLE_CLASS: id = mexhost::ClassId::Double; break;
    case mxSINGLE_CLASS: id = mexhost::ClassId::Single; break;
    case mxINT32_CLASS: id = mexhost::ClassId::Int32; break;
    // The integer classes too, for the outputs of zelrot_rotate's nearest.
    case mxINT8_CLASS: id = mexhost::ClassId::Int8; break;
    case mxUINT8_CLASS: id = mexhost::ClassId::Uint8; break;
    case mxINT16_CLASS: id = mexhost::ClassId::Int16; break;
    case mxUINT16_CLASS: id = mexhost::ClassId::Uint16; break;
    case mxUINT32_CLASS: id = mexhost::ClassId::Uint32; break;
    case mxINT64_CLASS: id = mexhost::ClassId::Int64; break;
    case mxUINT64_CLASS: id = mexhost::ClassId::Uint64; break;
    default: return nullptr;
  }
  if (ndim < 0 || (ndim > 0 && dims == nullptr)) return nullptr;
  try {
    const std::vector<int> shape(dims, dims + ndim);
    std::size_t count = 1;
    for (int d : shape) count = d <= 0 ? 0 : count * static_cast<std::size_t>(d);
    if (shape.empty()) count = 0;
    if (count > mexhost::numeric_array_limit.load()) return nullptr;
    mxArray *array = mexhost::create_array(id, shape, complexity == mxCOMPLEX);
    ++mexhost::numeric_arrays_created;
    return array;
  } catch (...) {
    return nullptr;
  }
}

mxArray *mxCreateUninitNumericArray(size_t ndim, size_t *dims, mxClassID cls,
                                    mxComplexity complexity) {
  if (ndim > 64 || (ndim > 0 && dims == nullptr)) return nullptr;
  mwSize shape[64];
  for (size_t i = 0; i < ndim; ++i) {
    if (dims[i] > static_cast<size_t>(std::numeric_limits<mwSize>::max())) return nullptr;
    shape[i] = static_cast<mwSize>(dims[i]);
  }
  mxArray *array = mxCreateNumericArray(static_cast<mwSize>(ndim), shape, cls, complexity);
  if (array == nullptr) return nullptr;
  --mexhost::numeric_arrays_created;
  ++mexhost::uninit_arrays_created;
  const std::size_t bytes = mexhost::byte_count(array);
  if (bytes > 0) {
    std::memset(array->data, 0xA5, bytes);
    if (array->imag != nullptr) std::memset(array->imag, 0xA5, bytes);
  }
  return array;
}

// What mxCreateNumericArray made (or any array of the host's): released.
// A null pointer is ignored.
void mxDestroyArray(mxArray *array) { mexhost::destroy_array(array); }

char *mxArrayToString(const mxArray *array) {
  if (array->cls != mexhost::ClassId::Char) return nullptr;
  call_memory.reserve(call_memory.size() + 1);  // so the push below cannot throw
  char *text = static_cast<char *>(std::malloc(array->count + 1));
  if (text == nullptr) return nullptr;
  if (array->count > 0) std::memcpy(text, array->data, array->count);
  text[array->count] = '\0';
  call_memory.push_back(text);
  return text;
}

// Only what mxArrayToString handed out, once each: anything else is a fault
// of the module, and the host stops there rather than corrupt its heap.
void mxFree(void *memory) {
  if (memory == nullptr) return;
  const auto found = std::find(call_memory.begin(), call_memory.end(), memory);
  if (found == call_memory.end()) {
    std::fprintf(stderr, "mxFree: %p was not handed out by the host, or was already freed\n",
                 memory);
    std::abort();
  }
  call_memory.erase(found);
  std::free(memory);
}

}  // extern "C"
