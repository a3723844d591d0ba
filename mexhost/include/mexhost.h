// The stand-in host's own side, for tests and tools: creating and inspecting
// arrays, calling a gateway the way MATLAB does, and loading a built module.
//
// Arrays follow MATLAB's rules for their shape: at least two dimensions
// (missing ones are 1), trailing singleton dimensions beyond the second are
// dropped, and the element count must fit a 32-bit signed integer. Storage is
// allocated to its exact size (so a sanitizer sees any read past the end),
// zero-filled, and null for an empty array. Character arrays hold one byte
// per character, logical arrays one byte (0 or 1) per element. A complex
// array keeps its imaginary part in storage of its own beside the real part,
// which is what mxGetData gives.
#ifndef ZELROT_MEXHOST_MEXHOST_H
#define ZELROT_MEXHOST_MEXHOST_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mex.h"

namespace mexhost {

// The classes of array the stand-in host makes (mxGetClassID gives each its
// mxClassID); it makes no sparse arrays.
enum class ClassId {
  Double, Single, Char, Int32,
  Int8, Uint8, Int16, Uint16, Uint32, Int64, Uint64, Logical
};

// libmx. create_* throw std::invalid_argument on a negative size, an
// element count beyond the 32-bit range, or a complex character or logical
// array.
mxArray *create_array(ClassId cls, const std::vector<int> &dims, bool complex = false);
mxArray *create_string(std::string_view text);  // a 1-by-N character array
// An array of the given shape whose storage is part of the parent's, from
// element `first` on, as Octave passes a column range such as A(:, 2:7).
// Writes through either reach both. The parent must outlive the view.
mxArray *create_view(const mxArray *parent, std::size_t first, const std::vector<int> &dims);
void destroy_array(mxArray *array);
ClassId class_of(const mxArray *array);
std::size_t element_count(const mxArray *array);
std::size_t byte_count(const mxArray *array);  // of the real part alone
void *imag_data(const mxArray *array);          // null unless complex
// Text copies handed out by mxArrayToString and not yet released with mxFree.
std::size_t unreleased_texts();
// Releases those copies and tells how many there were. call_gateway counts
// them at the end of every call, then releases them; a test that calls
// mxArrayToString outside a call releases them itself.
std::size_t release_call_memory();

// Arrays made by mxCreateNumericArray since the process started.
std::size_t created_numeric_arrays();
// Arrays made by mxCreateUninitNumericArray since the process started.
std::size_t created_uninit_arrays();
// mxCreateNumericArray refuses (returns null, as a host out of memory)
// arrays of more elements than this; the default has no limit.
void limit_numeric_arrays(std::size_t elements);

// libmex.
using Gateway = void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

struct CallResult {
  std::string printed;  // everything the call passed to mexPrintf
  bool error = false;      // whether it raised an error (mexErrMsgTxt, mexErrMsgIdAndTxt)
  std::string identifier;  // that error's identifier (empty from mexErrMsgTxt)
  std::string message;     // that error's message, exactly as given
  // Text copies the call took with mxArrayToString and did not release with
  // mxFree, counted when it ended (returned or raised its error). A module
  // that leaves any leaks on every call in a host that does not clean up.
  std::size_t unreleased_texts = 0;
};

// Calls the gateway once, as MATLAB does: captures what it prints, catches the
// error it raises, then counts and releases the text copies left over. plhs needs at least
// max(nlhs, 1) slots; the host never reads or writes them.
CallResult call_gateway(Gateway gateway, int nlhs, mxArray *plhs[], int nrhs,
                        const mxArray *prhs[]);

// The function the gateway registered with mexAtExit during any of its
// calls: called (once) and forgotten. Module's destructor calls it before
// it unloads the module, as MATLAB does on "clear mex".
void run_exit_function(Gateway gateway);
// What mexCallMATLAB(nlhs, plhs, nrhs, prhs, name) runs: false raises
// "Undefined function", as for a name with nothing defined. The host
// defines maxNumCompThreads (the processors the system reports); a test may
// define others or replace it (an empty function removes the name).
using HostFunction = std::function<bool(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[])>;
void define_function(const std::string &name, HostFunction function);
// Whether the gateway has a function registered with mexAtExit.
bool has_exit_function(Gateway gateway);

// The loader (static library mexhost_loader): opens a built module with
// dlopen(RTLD_NOW | RTLD_LOCAL) and finds mexFunction in it with dlsym; on
// Windows with LoadLibrary, after checking that every function the module
// imports is there, and GetProcAddress. Throws std::runtime_error with the
// loader's message when any of that fails.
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
  Array(ClassId cls, const std::vector<int> &dims, bool complex = false)
      : array_(create_array(cls, dims, complex)) {}
  explicit Array(std::string_view text) : array_(create_string(text)) {}
  static Array view(const Array &parent, std::size_t first, const std::vector<int> &dims) {
    Array a;
    a.array_ = create_view(parent.get(), first, dims);
    return a;
  }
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
  template <typename T>
  T *imag() const {
    return static_cast<T *>(imag_data(array_));
  }

 private:
  mxArray *array_ = nullptr;
};

}  // namespace mexhost

#endif
