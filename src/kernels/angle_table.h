// The exact-angle table: 16 angles in degrees with their sines and cosines,
// the same on every platform and in every form.
#ifndef ZELROT_ROTATION_TABLE_H
#define ZELROT_ROTATION_TABLE_H

namespace angle_table {

// 0x1.bb67aep-1f is sqrt(3)/2 and 0x1.6a09e6p-1f is sqrt(2)/2, each rounded
// to single precision. Every zero is +0; every negative entry is the exact
// negation of the positive one.
constexpr int rows = 16;
constexpr float half_sqrt3 = 0x1.bb67aep-1f;
constexpr float half_sqrt2 = 0x1.6a09e6p-1f;
constexpr float angle[rows] = {0.0f,   30.0f,  45.0f,  60.0f,  90.0f,  120.0f, 135.0f, 150.0f,
                               180.0f, 210.0f, 225.0f, 240.0f, 270.0f, 300.0f, 315.0f, 330.0f};
constexpr float sine[rows] = {0.0f,        0.5f,        half_sqrt2,  half_sqrt3,
                              1.0f,        half_sqrt3,  half_sqrt2,  0.5f,
                              0.0f,        -0.5f,       -half_sqrt2, -half_sqrt3,
                              -1.0f,       -half_sqrt3, -half_sqrt2, -0.5f};
constexpr float cosine[rows] = {1.0f,        half_sqrt3,  half_sqrt2,  0.5f,
                                0.0f,        -0.5f,       -half_sqrt2, -half_sqrt3,
                                -1.0f,       -half_sqrt3, -half_sqrt2, -0.5f,
                                0.0f,        0.5f,        half_sqrt2,  half_sqrt3};

// Looks the angle up under IEEE equality (so -0 matches 0, NaN matches
// nothing, and nothing is reduced modulo 360). Every row is visited; a later
// match would replace an earlier one. False when no row matches, and then
// *s and *c are left as they were.
inline bool lookup(float a, const float (&sines)[rows], const float (&cosines)[rows], float *s,
                   float *c) {
  bool matched = false;
  for (int row = 0; row < rows; ++row) {
    if (a == angle[row]) {
      matched = true;
      *s = sines[row];
      *c = cosines[row];
    }
  }
  return matched;
}

inline bool lookup(float a, float *s, float *c) { return lookup(a, sine, cosine, s, c); }

}  // namespace angle_table

#endif
