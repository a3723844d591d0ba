/* The MEX interface as the stand-in host offers it: the array handle, the
 * 32-bit dimension type and the operations a module may call, with the C
 * names and types MATLAB's modules link against. Dimensions are 32-bit signed
 * integers. In the 64-bit builds the plain dimension names are macros for the
 * _700 symbols, which are the ones the libraries define; the 32-bit builds
 * (i386) link the plain names themselves. */
#ifndef ZELROT_MEXHOST_MEX_H
#define ZELROT_MEXHOST_MEX_H

#ifndef __cplusplus
#include <stdbool.h>
#endif
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An array owned by the host; modules see it only through a pointer. */
typedef struct mxArray_tag mxArray;

/* Sizes and dimension counts: 32-bit signed. */
typedef int mwSize;

/* The classes of array, numbered as the host numbers them, and whether a
 * new numeric array has an imaginary part. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Matrix library (libmx). */
bool mxIsSingle(const mxArray *array);
bool mxIsDouble(const mxArray *array);
/* True for the numeric classes: double, single and the integers. */
bool mxIsNumeric(const mxArray *array);
/* The number of elements, the product of the dimensions. */
size_t mxGetNumberOfElements(const mxArray *array);
/* The first element of a numeric array as a double (its real part); 0 for
 * an empty array. */
double mxGetScalar(const mxArray *array);
/* True for an array with an imaginary part; mxGetData gives its real part. */
bool mxIsComplex(const mxArray *array);
/* True for a sparse array (the stand-in host makes none). */
bool mxIsSparse(const mxArray *array);
/* The array's class. */
mxClassID mxGetClassID(const mxArray *array);
/* Releases an array the module made and did not hand back in plhs. A null
 * pointer is ignored. */
void mxDestroyArray(mxArray *array);
#if defined(__i386__)
/* A new zero-filled numeric array of the given dimensions, owned by the
 * host; null when there is not enough memory. */
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls,
                              mxComplexity complexity);
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);
#else
mxArray *mxCreateNumericArray_700(mwSize ndim, const mwSize *dims, mxClassID cls,
                                  mxComplexity complexity);
mwSize mxGetNumberOfDimensions_700(const mxArray *array);
const mwSize *mxGetDimensions_700(const mxArray *array);
#endif
/* A new numeric array whose elements are not set (the stand-in host fills
 * them with the byte 0xA5, so that a module that reads one before writing
 * it sees garbage); dimensions as size_t. Null as mxCreateNumericArray. A
 * module looks it up by name at run time: not every host's matrix library
 * has it. */
mxArray *mxCreateUninitNumericArray(size_t ndim, size_t *dims, mxClassID cls,
                                    mxComplexity complexity);
void *mxGetData(const mxArray *array);
/* A NUL-terminated copy of a character array's text, or NULL for any other
 * class. The module releases the copy with mxFree. */
char *mxArrayToString(const mxArray *array);
/* Releases memory the host handed out, such as a text from mxArrayToString.
 * A null pointer is ignored. */
void mxFree(void *memory);

#if !defined(__i386__)
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxGetDimensions mxGetDimensions_700
#define mxCreateNumericArray mxCreateNumericArray_700
#endif

/* MEX library (libmex). */
/* Raises the message as an error and ends the module's call: never returns. */
void mexErrMsgTxt(const char *message) __attribute__((noreturn));
/* As mexErrMsgTxt, with an identifier (component:mnemonic) that the host
 * keeps with the message; the message is a printf format. */
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...)
    __attribute__((noreturn, format(printf, 2, 3)));
int mexPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Calls the host's function `name` with nrhs inputs and nlhs outputs, which
 * it sets; an error there ends the module's call (as MATLAB does by
 * default). Returns 0. */
int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name);
/* Registers the function the host calls before it unloads the module (one
 * per module; a later call replaces it). Returns 0. */
int mexAtExit(void (*exit_function)(void));

/* The entry point every module defines. Declared visible here so that a
 * module built with hidden visibility still exports it; a Windows module
 * exports it through its .def file. */
#if defined(_WIN32)
#define MEXHOST_ENTRY_EXPORT
#else
#define MEXHOST_ENTRY_EXPORT __attribute__((visibility("default")))
#endif
MEXHOST_ENTRY_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif
