// The row of the 32-bit Linux form (x87 arithmetic at the 64-bit register
// precision that Linux sets), against its oracle; in the i386 tree also the
// entry points of rotation.h, which are that form there. Built where the x87
// forms are (x86, GCC or Clang).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel_rows.h"
#include "kernels/rotation.h"
#include "oracle_linux32.h"
#include "platforms/platform_forms.h"
#include "x87_control.h"

namespace kernel_rows {
namespace {

using std::int32_t;

template <auto Form>
void rot2d_at_64_bits(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                      float phi, char interp, float cx, float cy) {
  const x87::Setting setting(x87::control_64_bits);
  Form(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), phi, interp, cx, cy);
  EXPECT_EQ(x87::control_word(), x87::control_64_bits) << "the call changed the control word";
}

template <auto Form>
void rot3d_at_64_bits(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                      std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
                      float cy, float cz) {
  const x87::Setting setting(x87::control_64_bits);
  Form(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), static_cast<int32_t>(nz),
       phi, psi, theta, interp, cx, cy, cz);
  EXPECT_EQ(x87::control_word(), x87::control_64_bits) << "the call changed the control word";
}

void oracle2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
              char interp, float cx, float cy) {
  oracle_linux32::rot2d(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), phi, interp,
                        cx, cy);
}
void oracle3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
              std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
              float cy, float cz) {
  oracle_linux32::rot3d(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny),
                        static_cast<int32_t>(nz), phi, psi, theta, interp, cx, cy, cz);
}

std::vector<Row> linux32_rows() {
  std::vector<Row> rows = {{"linux32", rot2d_at_64_bits<linux32::rot2d>, oracle2d,
                            rot3d_at_64_bits<linux32::rot3d>, oracle3d}};
#if defined(__i386__) && !defined(_WIN32)
  rows.push_back({"entry", rot2d_at_64_bits<::rot2d>, oracle2d, rot3d_at_64_bits<::rot3d>,
                  oracle3d});
#endif
  return rows;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(X87, Kernel, ::testing::ValuesIn(linux32_rows()), row_name);

}  // namespace kernel_rows
