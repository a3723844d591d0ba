// libmx of the stand-in host: the array type and the matrix operations.
#include <cstdint>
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
};

namespace {

std::size_t element_size(mexhost::ClassId cls) {
  switch (cls) {
    case mexhost::ClassId::Double: return 8;
    case mexhost::ClassId::Single: return 4;
    case mexhost::ClassId::Char: return 1;
    case mexhost::ClassId::Int32: return 4;
  }
  throw std::invalid_argument("mexhost: unknown class");
}

// The text copies of the current call, released when it ends.
thread_local std::vector<char *> call_memory;

}  // namespace

namespace mexhost {

mxArray *create_array(ClassId cls, const std::vector<int> &dims) {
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
  std::int64_t count = empty ? 0 : 1;
  for (mwSize d : shape) {
    if (empty) break;
    count *= d;
    if (count > std::numeric_limits<mwSize>::max())
      throw std::invalid_argument("mexhost: more elements than a 32-bit count holds");
  }
  const std::size_t bytes = static_cast<std::size_t>(count) * element_size(cls);
  void *data = nullptr;
  if (bytes > 0) {
    data = std::calloc(bytes, 1);
    if (data == nullptr) throw std::bad_alloc();
  }
  return new mxArray_tag{cls, std::move(shape), static_cast<std::size_t>(count), data};
}

mxArray *create_string(std::string_view text) {
  mxArray *array = create_array(ClassId::Char, {1, static_cast<int>(text.size())});
  if (!text.empty()) std::memcpy(array->data, text.data(), text.size());
  return array;
}

void destroy_array(mxArray *array) {
  if (array == nullptr) return;
  std::free(array->data);
  delete array;
}

ClassId class_of(const mxArray *array) { return array->cls; }
std::size_t element_count(const mxArray *array) { return array->count; }
std::size_t byte_count(const mxArray *array) { return array->count * element_size(array->cls); }

void release_call_memory() {
  for (char *text : call_memory) std::free(text);
  call_memory.clear();
}

}  // namespace mexhost

extern "C" {

bool mxIsSingle(const mxArray *array) { return array->cls == mexhost::ClassId::Single; }

// mex.h maps these names to the _700 symbols in the 64-bit builds; the
// 32-bit builds define the plain names.
mwSize mxGetNumberOfDimensions(const mxArray *array) {
  return static_cast<mwSize>(array->dims.size());
}

const mwSize *mxGetDimensions(const mxArray *array) { return array->dims.data(); }

void *mxGetData(const mxArray *array) { return array->data; }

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

}  // extern "C"
