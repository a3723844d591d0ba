// An independent, plain transcription of the 32-bit Windows arithmetic, used
// only to check the windows32 form bit for bit. It shares no code with src/.
//
// That build works in the x87 unit at the register precision the host
// process has set. The oracle spells out both settings: with a 53-bit
// significand every register value is a double, with a 64-bit one a long
// double. Its sines and cosines are the processor's fsin and fcos (the
// arithmetic it transcribes is defined by them), taken of the value reduced
// by remainderl against 2*pi, exactly twice the x87 unit's 64-bit pi at
// either setting, when the instructions cannot take the operand. It runs at
// any control-word setting, since its long double arithmetic is only ever
// used at 64 bits (the remainder is exact at any setting) and its double
// path is IEEE double arithmetic (SSE).
#ifndef ZELROT_TESTS_ORACLE_WINDOWS32_H
#define ZELROT_TESTS_ORACLE_WINDOWS32_H

#include <cstdint>

namespace oracle_windows32 {

enum class Precision { bits53, bits64 };

void trig_sincos(Precision p, float angle, float *sine, float *cosine);
void angle_sincos(Precision p, float angle, float *sine, float *cosine);
void rot2d(Precision p, const float *in, float *out, std::int32_t nx, std::int32_t ny, float phi,
           char interp, float cx, float cy);
void rot3d(Precision p, const float *in, float *out, std::int32_t nx, std::int32_t ny,
           std::int32_t nz, float phi, float psi, float theta, char interp, float cx, float cy,
           float cz);

}  // namespace oracle_windows32

#endif
