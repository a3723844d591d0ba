// The rows of the single-precision forms: the reference turns, the AVX2
// forms and the forms that dispatch to them (where this tree has them and
// this processor runs them), and every platform's form built on these turns
// (64-bit macOS and Windows, Apple Silicon macOS, ARM Linux), each against
// the oracle's composition of its sines and turns; and the entry points of
// rotation.h against the oracle of the platform they are bound to. The
// reference form is itself only where float expressions are evaluated in
// single precision, so the 32-bit trees do not build these rows.
#include <cfloat>
#include <vector>

#include "kernel_rows.h"
#include "kernels/avx2/avx2_forms.h"
#include "kernels/rotation.h"
#include "oracle.h"
#include "platforms/platform_forms.h"

static_assert(FLT_EVAL_METHOD == 0, "the single-precision rows need float arithmetic in float");

namespace kernel_rows {
namespace {

void oracle2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
              char interp, float cx, float cy) {
  oracle::rot2d(in, out, nx, ny, phi, interp, cx, cy);
}
void oracle3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
              std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
              float cy, float cz) {
  oracle::rot3d(in, out, nx, ny, nz, phi, psi, theta, interp, cx, cy, cz);
}

// The oracle of the platform rotation_entry.cpp binds rot2d and rot3d to
// (the same tests of the same macros).
#if defined(__APPLE__)
const Rot2dFn entry_oracle2d = oracle::macos_rot2d;
const Rot3dFn entry_oracle3d = oracle::macos_rot3d;
#elif defined(_WIN32)
const Rot2dFn entry_oracle2d = oracle::windows64_rot2d;
const Rot3dFn entry_oracle3d = oracle::windows64_rot3d;
#else
const Rot2dFn entry_oracle2d = oracle2d;
const Rot3dFn entry_oracle3d = oracle3d;
#endif

std::vector<Row> float_rows() {
  std::vector<Row> rows = {
      {"reference", linux64::rot2d_reference, oracle2d, linux64::rot3d_reference, oracle3d},
  };
  // Without AVX2 (in the tree or in this processor) linux64::rot2d and
  // rot3d run the reference turns: their rows come with the AVX2 forms.
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rows.push_back({"avx2", linux64::rot2d_avx2, oracle2d, linux64::rot3d_avx2, oracle3d});
    rows.push_back({"linux64", linux64::rot2d, oracle2d, linux64::rot3d, oracle3d});
  }
#endif
  rows.push_back({"macos64", macos64::rot2d, oracle::macos_rot2d, macos64::rot3d,
                  oracle::macos_rot3d});
#if ZELROT_HAVE_SINCOS_CORRECTLY_ROUNDED
  rows.push_back({"windows64", windows64::rot2d, oracle::windows64_rot2d, windows64::rot3d,
                  oracle::windows64_rot3d});
#endif
  rows.push_back({"macos_arm64", macos_arm64::rot2d, oracle::macos_rot2d, macos_arm64::rot3d,
                  oracle::macos_rot3d});
  rows.push_back({"linux_arm64", linux_arm64::rot2d, oracle2d, linux_arm64::rot3d, oracle3d});
  rows.push_back({"entry", rot2d, entry_oracle2d, rot3d, entry_oracle3d});
  return rows;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Float, Kernel, ::testing::ValuesIn(float_rows()), row_name);

}  // namespace kernel_rows
