// A new array for a compiled function to fill and return, made so that
// neither making nor returning it touches its samples: every sample is
// written once, by the threads that compute it, before the function
// returns. On these machines a fresh 4 KiB page costs about a microsecond to
// fault in, so who touches an output first decides the speed of any call
// that makes one: one thread writing zeros into 1 GiB takes half a second,
// fifteen threads computing into it fault it in at once.
//
// Octave copies every array a compiled function creates itself (with
// mxCreateNumericArray and the like) when the function returns it, and its
// zeros() fills every page on one thread. An array that an Octave function
// returned to the compiled function comes back as it is. So under Octave an
// output of at least 64 KiB comes from __zelrot_new_array__, the .oct file
// in the module folder's private/ folder (mex/octave_new_array.cpp), which
// hands Octave storage nobody has touched. It is called by name, bound to
// that file with autoload() once per loading of the module, so that no
// function of the same name elsewhere on the path can stand in for it; its
// result's class and dimensions are checked before anyone writes into it.
// Where it is missing or fails, the built-in zeros() gives the array. A
// smaller output is created unfilled and copied on return: asking an Octave
// function for it costs about 6 us, as much as copying some 55 KiB.
//
// Under MATLAB the output comes from mxCreateUninitNumericArray where the
// host's matrix library has it (looked up when first needed, so the module
// still loads where it does not), else from mxCreateNumericArray. On Linux
// an output of which each of its threads writes at least 2 MiB is given
// transparent huge pages (madvise): faulted in 2 MiB at a time, and given
// back as cheaply, they made the allocating calls of bench/octave_speed.m
// 1.2 to 1.4 times their in-place calls on 15 threads, against 1.5 to 2.6
// with 4 KiB pages.
#ifndef ZELROT_NEW_OUTPUT_H
#define ZELROT_NEW_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mex/huge_pages.h"
#include "mex.h"

#include <cstdio>
#if defined(_WIN32)
#include <windows.h>
#elif defined(HAVE_OCTAVE)
#include <dlfcn.h>
#endif

namespace zelrot {

// Whether huge pages pay for an output of `bytes` written by `threads`
// threads: a whole huge page or more for each.
inline bool huge_pages_pay(double bytes, int threads) {
  constexpr double per_thread = 2.0 * 1024.0 * 1024.0;
  return bytes >= per_thread * (threads < 1 ? 1 : threads);
}

inline const char *class_name(mxClassID cls) {
  switch (cls) {
    case mxSINGLE_CLASS: return "single";
    case mxDOUBLE_CLASS: return "double";
    case mxLOGICAL_CLASS: return "logical";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    default: return nullptr;
  }
}

inline std::size_t element_bytes(mxClassID cls) {
  switch (cls) {
    case mxDOUBLE_CLASS: return 8;
    case mxINT16_CLASS:
    case mxUINT16_CLASS: return 2;
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS: return 1;
    default: return 4;
  }
}

// True when `a` is a real array of class `cls` and exactly these dimensions
// (as the host keeps them: trailing dimensions of 1 dropped).
inline bool has_shape(const mxArray *a, mxClassID cls, mwSize ndims, const mwSize *dims) {
  mwSize kept = ndims;
  while (kept > 2 && dims[kept - 1] == 1) --kept;
  bool same = mxGetClassID(a) == cls && !mxIsComplex(a) && mxGetNumberOfDimensions(a) == kept;
  for (mwSize i = 0; same && i < kept; ++i) same = mxGetDimensions(a)[i] == dims[i];
  return same;
}

#if defined(HAVE_OCTAVE)

// The folder of the file this module was loaded from, with a trailing
// separator (false when it cannot be told, or on Windows, where the
// built-in zeros() serves).
inline bool module_folder(char *folder, std::size_t size) {
#if defined(_WIN32)
  (void)folder;
  (void)size;
  return false;
#else
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&module_folder), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  const char *slash = std::strrchr(info.dli_fname, '/');
  if (slash == nullptr) return false;
  const std::size_t length = static_cast<std::size_t>(slash - info.dli_fname) + 1;
  if (length + 1 > size) return false;
  std::memcpy(folder, info.dli_fname, length);
  folder[length] = '\0';
  return true;
#endif
}

// Binds __zelrot_new_array__ to the .oct file in private/ beside this
// module (or in this module's own folder when that is private/ already).
// Once per loading of the module; false when the file is not there.
inline bool bind_new_array() {
  static int bound = -1;
  if (bound >= 0) return bound == 1;
  bound = 0;
  char path[4096];
  if (!module_folder(path, sizeof path)) return false;
  const std::size_t length = std::strlen(path);
  const char *file = "__zelrot_new_array__.oct";
  const bool in_private = length >= 9 && std::strcmp(path + length - 9, "/private/") == 0;
  const char *sub = in_private ? "" : "private/";
  if (length + std::strlen(sub) + std::strlen(file) + 1 > sizeof path) return false;
  std::strcat(path, sub);
  std::strcat(path, file);
  if (FILE *f = std::fopen(path, "rb")) {
    std::fclose(f);
  } else {
    return false;
  }
  mxArray *args[2] = {mxCreateString("__zelrot_new_array__"), mxCreateString(path)};
  mxArray *failure = mexCallMATLABWithTrap(0, nullptr, 2, args, "autoload");
  for (mxArray *a : args) mxDestroyArray(a);
  if (failure != nullptr) {
    mxDestroyArray(failure);
    return false;
  }
  bound = 1;
  return true;
}

// Calls `function`(args...) in Octave, trapping its error: its one result,
// or null.
inline mxArray *call_for_array(const char *function, int nargs, mxArray **args) {
  mxArray *out = nullptr;
  mxArray *failure = mexCallMATLABWithTrap(1, &out, nargs, args, function);
  if (failure != nullptr) {
    mxDestroyArray(failure);
    return nullptr;
  }
  return out;
}

#else

// MATLAB's mxCreateUninitNumericArray (dimensions as size_t), where its
// matrix library has it, under either of the names it may carry: on Linux
// as weak references, which the loader leaves null where no library
// defines them (and which bind no newer C library than the module needs
// already); on Windows looked up once, by name, in the matrix library; on
// macOS not at all.
using UninitCreator = mxArray *(*)(std::size_t, std::size_t *, mxClassID, mxComplexity);

#if !defined(_WIN32) && !defined(__APPLE__)
}  // namespace zelrot
extern "C" {
mxArray *mxCreateUninitNumericArray_730(std::size_t, std::size_t *, mxClassID, mxComplexity)
    __attribute__((weak));
}
#pragma weak mxCreateUninitNumericArray
namespace zelrot {
#endif

inline UninitCreator find_uninit_creator() {
#if defined(_WIN32)
  HMODULE library = GetModuleHandleA("libmx.dll");
  if (library == nullptr) return nullptr;
  const char *names[2] = {"mxCreateUninitNumericArray_730", "mxCreateUninitNumericArray"};
  for (const char *name : names) {
    if (FARPROC found = GetProcAddress(library, name)) {
      return reinterpret_cast<UninitCreator>(reinterpret_cast<void *>(found));
    }
  }
  return nullptr;
#elif defined(__APPLE__)
  // Not looked up: the macOS modules are cross-built here against stubs
  // and never run, and a wrong guess at the library's names must not stop
  // them loading. mxCreateNumericArray serves.
  return nullptr;
#else
  if (&mxCreateUninitNumericArray_730 != nullptr) return &mxCreateUninitNumericArray_730;
  if (&mxCreateUninitNumericArray != nullptr) return &mxCreateUninitNumericArray;
  return nullptr;
#endif
}

inline UninitCreator uninit_creator() {
  static int looked = 0;
  static UninitCreator creator = nullptr;
  if (!looked) {
    creator = find_uninit_creator();
    looked = 1;
  }
  return creator;
}

#endif

// A new real array of class `cls` (single by default) and these
// dimensions, to be written in full by `threads` threads. Null when the host
// has no memory for it (or, under Octave, what came back was not a real
// array of that class and these dimensions).
inline mxArray *new_output(mwSize ndims, const mwSize *dims, mxClassID cls = mxSINGLE_CLASS,
                           int threads = 1) {
  // The caller has made sure the element count fits.
  double bytes = static_cast<double>(element_bytes(cls));
  for (mwSize i = 0; i < ndims; ++i) bytes *= static_cast<double>(dims[i]);
  const bool huge = huge_pages_pay(bytes, threads);
#if defined(HAVE_OCTAVE)
  if (bytes < 64.0 * 1024.0) {
    return mxCreateUninitNumericArray(ndims, const_cast<mwSize *>(dims), cls, mxREAL);
  }
  const char *name = class_name(cls);
  if (name == nullptr) return nullptr;
  const mwSize row[2] = {1, ndims};
  mxArray *args[3] = {mxCreateNumericArray(2, row, mxDOUBLE_CLASS, mxREAL), mxCreateString(name),
                      nullptr};
  double *size = static_cast<double *>(mxGetData(args[0]));
  for (mwSize i = 0; i < ndims; ++i) size[i] = static_cast<double>(dims[i]);
  mxArray *out = nullptr;
  if (bind_new_array()) {
    args[2] = mxCreateLogicalScalar(huge);
    out = call_for_array("__zelrot_new_array__", 3, args);
    mxDestroyArray(args[2]);
    args[2] = nullptr;
    if (out != nullptr && !has_shape(out, cls, ndims, dims)) {
      mxDestroyArray(out);
      out = nullptr;
    }
  }
  if (out == nullptr) {
    // builtin('zeros', dims, class), which no function on the path can
    // stand in for.
    args[2] = args[1];
    args[1] = args[0];
    args[0] = mxCreateString("zeros");
    out = call_for_array("builtin", 3, args);
    if (out != nullptr && !has_shape(out, cls, ndims, dims)) {
      mxDestroyArray(out);
      out = nullptr;
    }
  }
  for (mxArray *a : args) mxDestroyArray(a);
  return out;
#else
  mxArray *out = nullptr;
  if (UninitCreator create = uninit_creator()) {
    std::size_t sizes[8];
    if (ndims <= 8) {
      for (mwSize i = 0; i < ndims; ++i) sizes[i] = static_cast<std::size_t>(dims[i]);
      out = create(static_cast<std::size_t>(ndims), sizes, cls, mxREAL);
    }
  }
  if (out == nullptr) return mxCreateNumericArray(ndims, dims, cls, mxREAL);
  if (huge && mxGetData(out) != nullptr) {
    advise_huge_pages(mxGetData(out), static_cast<std::size_t>(bytes));
  }
  return out;
#endif
}

}  // namespace zelrot

#endif
