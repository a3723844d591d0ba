// A module that imports a function libmx.dll does not have: Windows loads it
// all the same and would fail only when the function is called, so the
// loader has to refuse it itself.
#include "mex.h"

extern "C" void mxNotAHostOperation();

void mexFunction(int, mxArray *[], int, const mxArray *[]) { mxNotAHostOperation(); }
