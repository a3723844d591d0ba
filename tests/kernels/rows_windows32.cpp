// The rows of the 32-bit Windows form at both register-precision settings a
// host may run it at (53 bits, as Windows programs usually do, and 64, as a
// MinGW program's start-up sets), each against its oracle at that setting;
// in the 32-bit Windows tree also the entry points of rotation.h, which are
// that form there. Built where the x87 forms are (x86, GCC or Clang), in the
// trees whose test arithmetic is SSE (the oracle's double path).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel_rows.h"
#include "kernels/rotation.h"
#include "oracle_windows32.h"
#include "platforms/platform_forms.h"
#include "x87_control.h"

namespace kernel_rows {
namespace {

using oracle_windows32::Precision;
using std::int32_t;

template <std::uint16_t Word, auto Form>
void rot2d_at(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
              char interp, float cx, float cy) {
  const x87::Setting setting(Word);
  Form(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), phi, interp, cx, cy);
  EXPECT_EQ(x87::control_word(), Word) << "the call changed the control word";
}

template <std::uint16_t Word, auto Form>
void rot3d_at(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
              std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
              float cy, float cz) {
  const x87::Setting setting(Word);
  Form(in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), static_cast<int32_t>(nz),
       phi, psi, theta, interp, cx, cy, cz);
  EXPECT_EQ(x87::control_word(), Word) << "the call changed the control word";
}

template <Precision P>
void oracle2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny, float phi,
              char interp, float cx, float cy) {
  oracle_windows32::rot2d(P, in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny), phi,
                          interp, cx, cy);
}
template <Precision P>
void oracle3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
              std::ptrdiff_t nz, float phi, float psi, float theta, char interp, float cx,
              float cy, float cz) {
  oracle_windows32::rot3d(P, in, out, static_cast<int32_t>(nx), static_cast<int32_t>(ny),
                          static_cast<int32_t>(nz), phi, psi, theta, interp, cx, cy, cz);
}

template <std::uint16_t Word, Precision P, auto Form2d, auto Form3d>
Row row(const char *name) {
  return {name, rot2d_at<Word, Form2d>, oracle2d<P>, rot3d_at<Word, Form3d>, oracle3d<P>};
}

std::vector<Row> windows32_rows() {
  using x87::control_53_bits;
  using x87::control_64_bits;
  std::vector<Row> rows = {
      row<control_53_bits, Precision::bits53, windows32::rot2d, windows32::rot3d>(
          "windows32_bits53"),
      row<control_64_bits, Precision::bits64, windows32::rot2d, windows32::rot3d>(
          "windows32_bits64"),
  };
#if defined(_WIN32) && defined(__i386__)
  rows.push_back(row<control_53_bits, Precision::bits53, ::rot2d, ::rot3d>("entry_bits53"));
  rows.push_back(row<control_64_bits, Precision::bits64, ::rot2d, ::rot3d>("entry_bits64"));
#endif
  return rows;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(X87, Kernel, ::testing::ValuesIn(windows32_rows()), row_name);

}  // namespace kernel_rows
