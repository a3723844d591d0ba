// The build rounds every product and sum on its own. These cases are ones in
// which evaluating the first product and sum of a source coordinate as one
// fused multiply-add (cx + cos*dx in 2-D, m11*dx + cx in 3-D) changes the
// output; the kernels must give the separately rounded result.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "oracle.h"
#include "kernels/rotation.h"
#include "platforms/platform_forms.h"
#include "support.h"

namespace {

using support::same_samples;

// Draws random turns until the oracle's separate and fused results differ, then holds both kernel
// forms to the separate one. Cases where the two agree are skipped, since a kernel that fused
// would pass them too.
TEST(Numerics, Rot2dDoesNotFuse) {
  support::Random random(0xf3a);
  const std::ptrdiff_t nx = 8, ny = 8;
  for (int trial = 0; trial < 100; ++trial) {
    const float phi = static_cast<float>(random.uniform(-360, 360));
    // The centre lies between index 0 and the last index, 7, so positions near it fall inside the
    // image and are interpolated, where rounding shows.
    const float cx = static_cast<float>(random.uniform(0, 7));
    const float cy = static_cast<float>(random.uniform(0, 7));
    const std::vector<float> in = support::random_samples(random, nx * ny);
    std::vector<float> separate(in.size()), fused(in.size());
    oracle::rot2d(in.data(), separate.data(), nx, ny, phi, 'l', cx, cy, false);
    oracle::rot2d(in.data(), fused.data(), nx, ny, phi, 'l', cx, cy, true);
    if (same_samples(separate, fused)) continue;

    for (auto turn : {linux64::rot2d_reference, rot2d}) {
      std::vector<float> out(in.size());
      turn(in.data(), out.data(), nx, ny, phi, 'l', cx, cy);
      EXPECT_TRUE(same_samples(separate, out));
      // If this fails together with the check above, the kernel gave exactly the fused samples; if
      // only the check above fails, its output matches neither.
      EXPECT_FALSE(same_samples(fused, out));
    }
    return;
  }
  // Reached when all 100 trials agreed. Without it the test would pass without having run a
  // kernel.
  FAIL() << "no case found in which fusing changes the output";
}

// The same search with three angles, where fusing touches the first term of all three source
// coordinates.
TEST(Numerics, Rot3dDoesNotFuse) {
  support::Random random(0xf3b);
  const std::ptrdiff_t nx = 6, ny = 6, nz = 6;
  for (int trial = 0; trial < 100; ++trial) {
    const float phi = static_cast<float>(random.uniform(-360, 360));
    const float psi = static_cast<float>(random.uniform(-360, 360));
    const float theta = static_cast<float>(random.uniform(-360, 360));
    const float cx = static_cast<float>(random.uniform(0, 5));
    const float cy = static_cast<float>(random.uniform(0, 5));
    const float cz = static_cast<float>(random.uniform(0, 5));
    const std::vector<float> in = support::random_samples(random, nx * ny * nz);
    std::vector<float> separate(in.size()), fused(in.size());
    oracle::rot3d(in.data(), separate.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz, false);
    oracle::rot3d(in.data(), fused.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz, true);
    if (same_samples(separate, fused)) continue;

    for (auto turn : {linux64::rot3d_reference, rot3d}) {
      // A fresh output for each form, so samples left by the first cannot pass for the second's.
      std::vector<float> out(in.size());
      turn(in.data(), out.data(), nx, ny, nz, phi, psi, theta, 'l', cx, cy, cz);
      EXPECT_TRUE(same_samples(separate, out));
      EXPECT_FALSE(same_samples(fused, out));
    }
    // One telling case is enough, and returning here keeps the test from reaching FAIL.
    return;
  }
  FAIL() << "no case found in which fusing changes the output";
}

}  // namespace
