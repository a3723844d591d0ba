// Placeholder: the implementation follows.
#include "sincos_correctly_rounded.h"

void sincos_correctly_rounded(float r, float *s, float *c) {
  *s = r;
  *c = 1.0f;
}
