// An independent, deliberately plain transcription of the 32-bit Linux
// arithmetic, used only to check linux32:: bit for bit. It shares no code
// with src/. Every value the x87 unit holds at register precision is a long
// double here; every rounding to single is written out as a conversion to
// float; sizes and indices are 32-bit signed.
#ifndef ZELROT_TESTS_ORACLE_LINUX32_H
#define ZELROT_TESTS_ORACLE_LINUX32_H

#include <cstdint>

namespace oracle_linux32 {

// (pi * angle) / 180 at register precision, rounded to single; then the
// double-precision sin and cos of it, each rounded to single.
void trig_sincos(float angle, float *sine, float *cosine);

// The 16-row exact-angle table, otherwise trig_sincos.
void angle_sincos(float angle, float *sine, float *cosine);

void rot2d(const float *in, float *out, std::int32_t nx, std::int32_t ny, float phi, char interp,
           float cx, float cy);

void rot3d(const float *in, float *out, std::int32_t nx, std::int32_t ny, std::int32_t nz,
           float phi, float psi, float theta, char interp, float cx, float cy, float cz);

}  // namespace oracle_linux32

#endif
