// The stand-in host's own side, for tests and tools: creating and inspecting
// arrays, calling a gateway the way MATLAB does, and loading a built module.
//
// Arrays follow MATLAB's rules for their shape: at least two dimensions
// (missing ones are 1), trailing singleton dimensions beyond the second are
// dropped, and the element count must fit a 32-bit signed integer. Storage is
// allocated to its exact size (so a sanitizer sees any read past the end),
// zero-filled, and null for an empty array. Character arrays hold one byte
// per character.
#ifndef ZELROT_MEXHOST_MEXHOST_H
#define ZELROT_MEXHOST_MEXHOST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mex.h"

namespace mexhost {

enum class ClassId { Double, Single, Char, Int32 };

// libmx. create_* throw std::invalid_argument on a negative size or an
// element count beyond the 32-bit range.
mxArray *create_array(ClassId cls, const std::vector<int> &dims);
mxArray *create_string(std::string_view text);  // a 1-by-N character array
void destroy_array(mxArray *array);
ClassId class_of(const mxArray *array);
std::size_t element_count(const mxArray *array);
std::size_t byte_count(const mxArray *array);
// Releases the text copies handed out by mxArrayToString. call_gateway does
// this at the end of every call; a test that calls mxArrayToString directly
// calls it itself.
void release_call_memory();

// libmex.
using Gateway = void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

struct CallResult {
  std::string printed;  // everything the call passed to mexPrintf
  bool error = false;   // whether it raised an error with mexErrMsgTxt
  std::string message;  // that error's message, exactly as given
};

// Calls the gateway once, as MATLAB does: captures what it prints, catches the
// error it raises, then releases the call's text copies. plhs needs at least
// max(nlhs, 1) slots; the host never reads or writes them.
CallResult call_gateway(Gateway gateway, int nlhs, mxArray *plhs[], int nrhs,
                        const mxArray *prhs[]);

// The loader (static library mexhost_loader): opens a built module with
// dlopen(RTLD_NOW | RTLD_LOCAL) and finds mexFunction in it with dlsym. Throws
// std::runtime_error with the loader's message when either fails.
class Module {
 public:
  explicit Module(const std::string &path);
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  Gateway entry() const { return entry_; }
  CallResult call(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) const {
    return call_gateway(entry_, nlhs, plhs, nrhs, prhs);
  }

 private:
  void *handle_;
  Gateway entry_;
};

// An owning handle for test code.
class Array {
 public:
  Array() = default;
  Array(ClassId cls, const std::vector<int> &dims) : array_(create_array(cls, dims)) {}
  explicit Array(std::string_view text) : array_(create_string(text)) {}
  Array(Array &&other) noexcept : array_(std::exchange(other.array_, nullptr)) {}
  Array &operator=(Array &&other) noexcept {
    std::swap(array_, other.array_);
    return *this;
  }
  ~Array() {
    if (array_ != nullptr) destroy_array(array_);
  }

  mxArray *get() const { return array_; }
  std::size_t size() const { return element_count(array_); }
  std::size_t bytes() const { return byte_count(array_); }
  template <typename T>
  T *data() const {
    return static_cast<T *>(mxGetData(array_));
  }

 private:
  mxArray *array_ = nullptr;
};

}  // namespace mexhost

#endif
