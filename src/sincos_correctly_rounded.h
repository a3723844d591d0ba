// zelrot's own single-precision sine and cosine, the same bits on every
// machine, compiler and runtime. Written from the mathematics; it calls no
// math library.
#ifndef ZELROT_SINCOS_CORRECTLY_ROUNDED_H
#define ZELROT_SINCOS_CORRECTLY_ROUNDED_H

// Sets *s and *c to the correctly rounded sine and cosine of r (radians):
// the single-precision numbers nearest to the exact sine and cosine of the
// real number r, ties to even, for every finite float however large
// (sin(-0) = -0, cos(+-0) = 1). NaN and +-infinity give NaN for both.
void sincos_correctly_rounded(float r, float *s, float *c);

#endif
