// zelrot's own single-precision sine and cosine, the same bits on every
// machine, compiler and runtime. Written from the mathematics; it calls no
// math library.
#ifndef ZELROT_SINCOS_CORRECTLY_ROUNDED_H
#define ZELROT_SINCOS_CORRECTLY_ROUNDED_H

// Its proof needs every double operation rounded to double on its own: so on
// every 64-bit target (SSE2, arm64), and not where the x87 unit evaluates
// doubles at its register precision (the 32-bit Linux and Windows builds,
// whose forms never call it). There the routine does not exist, and neither
// does the 64-bit Windows form built on it: a call cannot even compile.
#if defined(__FLT_EVAL_METHOD__)
#if __FLT_EVAL_METHOD__ == 0 || __FLT_EVAL_METHOD__ == 1
#define ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED 1
#else
#define ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED 0
#endif
#elif defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#define ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED 0  // Microsoft's compiler, x86 without SSE2
#else
#define ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED 1
#endif

#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED

// Sets *s and *c to the correctly rounded sine and cosine of r (radians):
// the single-precision numbers nearest to the exact sine and cosine of the
// real number r, ties to even, for every finite float however large
// (sin(-0) = -0, cos(+-0) = 1). NaN and +-infinity give NaN for both.
void sincos_correctly_rounded(float r, float *s, float *c);

// The same results, and how they were decided, for the exhaustive check
// (tools/trig) and the tests: by the double evaluation alone (fast), or for
// the sine or the cosine of the reduced argument by the double-double one
// (accurate), or not even by that (undecided: the result is then the nearer
// of the two candidates by the double-double value, but unproven). The
// exhaustive check finds no undecided input.
enum class SinCosPath { fast, accurate, undecided };
SinCosPath sincos_correctly_rounded_path(float r, float *s, float *c);

#endif

#endif
