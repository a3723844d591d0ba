// The AVX2 forms, called directly and through the form that chooses them,
// against the reference form: bit for bit (any NaN equals any NaN; +0 and -0
// differ), on random samples with NaN and infinities, every width up to 17,
// sizes of 1, positions on and just past the last indices, and awkward angles
// and centres; across tiles, at every output alignment and along a long axis.
// Their early returns and their accesses in guarded memory are rows of the
// kernel properties (tests/kernels/properties_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "awkward_cases.h"
#include "kernels/avx2/avx2_forms.h"
#include "platforms/platform_forms.h"

namespace {

using Rot2dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                         float, float);
using Rot3dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                         float, float, float, char, float, float, float);

struct Form {
  const char *name;
  Rot2dFn rot2d_form;
  Rot3dFn rot3d_form;
};

// The forms that are not the reference: the AVX2 forms, and linux64's
// rot2d and rot3d, which choose them once per process. Where the tree has
// no AVX2 form or this processor lacks AVX2, the dispatching forms run the
// reference itself and there is no row at all.
std::vector<Form> forms() {
  std::vector<Form> rows;
#if ZELROT_HAVE_AVX2_FORM
  if (cpu_has_avx2()) {
    rows.push_back({"avx2", linux64::rot2d_avx2, linux64::rot3d_avx2});
    rows.push_back({"dispatch", linux64::rot2d, linux64::rot3d});
  }
#endif
  return rows;
}

const float nan_f = std::numeric_limits<float>::quiet_NaN();
const float inf_f = std::numeric_limits<float>::infinity();
// What an output sample holds before a call; not a NaN, so a sample that is
// left unwritten never passes for a NaN the reference wrote.
const float untouched = -1234.5678f;

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Index of the first sample that differs, or -1.
std::ptrdiff_t first_difference(const float *a, const float *b, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (bits(a[i]) != bits(b[i])) return i;
  }
  return -1;
}

// Samples from p to the next 64-byte boundary.
std::ptrdiff_t samples_to_line_boundary(const float *p) {
  const auto bytes = reinterpret_cast<std::uintptr_t>(p);
  return static_cast<std::ptrdiff_t>(((64 - bytes % 64) % 64) / sizeof(float));
}

// Random samples, with a few NaN, infinities and signed zeros among them.
std::vector<float> random_samples(std::mt19937 &rng, std::ptrdiff_t n) {
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::uniform_int_distribution<int> pick(0, 49);
  const float specials[] = {nan_f, inf_f, -inf_f, -0.0f, 0.0f};
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto &s : v) {
    const int p = pick(rng);
    s = p < 5 ? specials[p] : value(rng);
  }
  return v;
}

using awkward::Case2d;
using awkward::Case3d;
using awkward::cases_2d;
using awkward::cases_3d;

class FastForm : public ::testing::TestWithParam<Form> {};
// No row in a tree without AVX2 forms, or on a processor without AVX2.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastForm);

TEST_P(FastForm, Rot2dMatchesReferenceOnEveryShape) {
  const Form &form = GetParam();
  std::mt19937 rng(2026);
  const std::ptrdiff_t heights[] = {1, 2, 3, 7, 10};
  for (std::ptrdiff_t nx = 1; nx <= 17; ++nx) {
    for (std::ptrdiff_t ny : heights) {
      const std::ptrdiff_t n = nx * ny;
      const std::vector<float> in = random_samples(rng, n);
      for (const Case2d &c : cases_2d(rng, nx, ny)) {
        std::vector<float> want(n, untouched), got(n, untouched);
        linux64::rot2d_reference(in.data(), want.data(), nx, ny, c.phi, 'l', c.cx, c.cy);
        form.rot2d_form(in.data(), got.data(), nx, ny, c.phi, 'l', c.cx, c.cy);
        const std::ptrdiff_t at = first_difference(want.data(), got.data(), n);
        ASSERT_EQ(at, -1) << nx << "x" << ny << " phi " << c.phi << " centre (" << c.cx << ", "
                          << c.cy << "): sample " << at << " is " << got[at] << ", want "
                          << want[at];
      }
    }
  }
}

TEST_P(FastForm, Rot3dMatchesReferenceOnEveryShape) {
  const Form &form = GetParam();
  std::mt19937 rng(3);
  struct Sides {
    std::ptrdiff_t ny, nz;
  };
  const Sides sides[] = {{1, 1}, {1, 4}, {5, 1}, {2, 3}, {4, 4}, {9, 6}};
  for (std::ptrdiff_t nx = 1; nx <= 17; ++nx) {
    for (const Sides &s : sides) {
      const std::ptrdiff_t n = nx * s.ny * s.nz;
      const std::vector<float> in = random_samples(rng, n);
      for (const Case3d &c : cases_3d(rng, nx, s.ny, s.nz)) {
        std::vector<float> want(n, untouched), got(n, untouched);
        linux64::rot3d_reference(in.data(), want.data(), nx, s.ny, s.nz, c.phi, c.psi, c.theta, 'l', c.cx,
                        c.cy, c.cz);
        form.rot3d_form(in.data(), got.data(), nx, s.ny, s.nz, c.phi, c.psi, c.theta, 'l', c.cx,
                        c.cy, c.cz);
        const std::ptrdiff_t at = first_difference(want.data(), got.data(), n);
        ASSERT_EQ(at, -1) << nx << "x" << s.ny << "x" << s.nz << " angles (" << c.phi << ", "
                          << c.psi << ", " << c.theta << ") centre (" << c.cx << ", " << c.cy
                          << ", " << c.cz << "): sample " << at << " is " << got[at]
                          << ", want " << want[at];
      }
    }
  }
}

// Arrays larger than the forms' tiles and blocks, so that the samples of
// one row or slice are computed in several pieces. Rows of 256 samples put
// the 2-D form in its narrow tall tiles at the angles nearer a quarter turn.
TEST_P(FastForm, MatchesReferenceAcrossTiles) {
  const Form &form = GetParam();
  std::mt19937 rng(77);
  for (const std::ptrdiff_t nx : {203, 256}) {
    const std::ptrdiff_t ny = nx == 256 ? 300 : 61, n = nx * ny;
    const std::vector<float> in = random_samples(rng, n);
    std::vector<Case2d> cases = cases_2d(rng, nx, ny);
    const float mx = static_cast<float>(nx - 1) / 2.0f, my = static_cast<float>(ny - 1) / 2.0f;
    for (const float phi : {45.0f, 60.0f, -75.0f, 100.0f, 250.0f}) cases.push_back({phi, mx, my});
    for (const Case2d &c : cases) {
      std::vector<float> want(n, untouched), got(n, untouched);
      linux64::rot2d_reference(in.data(), want.data(), nx, ny, c.phi, 'l', c.cx, c.cy);
      form.rot2d_form(in.data(), got.data(), nx, ny, c.phi, 'l', c.cx, c.cy);
      ASSERT_EQ(first_difference(want.data(), got.data(), n), -1)
          << nx << "x" << ny << " phi " << c.phi << " centre (" << c.cx << ", " << c.cy << ")";
    }
  }
  {
    const std::ptrdiff_t nx = 37, ny = 29, nz = 19, n = nx * ny * nz;
    const std::vector<float> in = random_samples(rng, n);
    for (const Case3d &c : cases_3d(rng, nx, ny, nz)) {
      std::vector<float> want(n, untouched), got(n, untouched);
      linux64::rot3d_reference(in.data(), want.data(), nx, ny, nz, c.phi, c.psi, c.theta, 'l', c.cx, c.cy,
                      c.cz);
      form.rot3d_form(in.data(), got.data(), nx, ny, nz, c.phi, c.psi, c.theta, 'l', c.cx, c.cy,
                      c.cz);
      ASSERT_EQ(first_difference(want.data(), got.data(), n), -1)
          << "angles (" << c.phi << ", " << c.psi << ", " << c.theta << ") centre (" << c.cx
          << ", " << c.cy << ", " << c.cz << ")";
    }
  }
}

// A volume of more than 4 MiB, whose whole output lines rot3d writes with
// streaming stores and its blocks aligned to those lines: the output (and the
// input) placed at every offset from a 64-byte boundary, rows shorter and
// longer than a line and of a length that gives each row its own offset.
// Nothing outside the output may change.
TEST_P(FastForm, LargeVolumeAtEveryOutputAlignment) {
  const Form &form = GetParam();
  std::mt19937 rng(64);
  struct Shape {
    std::ptrdiff_t nx, ny, nz;
  };
  const Shape shapes[] = {{37, 29, 980}, {5, 211, 1000}};
  const std::ptrdiff_t line = 16, margin = 2 * line;
  for (const Shape &s : shapes) {
    const std::ptrdiff_t n = s.nx * s.ny * s.nz;
    const std::vector<float> samples = random_samples(rng, n);
    const float mx = static_cast<float>(s.nx - 1) / 2.0f;
    const float my = static_cast<float>(s.ny - 1) / 2.0f;
    const float mz = static_cast<float>(s.nz - 1) / 2.0f;
    const Case3d cases[] = {{30, 20, 40, mx, my, mz}, {5, -3, 2, mx + 0.25f, my, mz - 0.5f}};
    for (const Case3d &c : cases) {
      std::vector<float> want(static_cast<std::size_t>(n), untouched);
      linux64::rot3d_reference(samples.data(), want.data(), s.nx, s.ny, s.nz, c.phi, c.psi, c.theta, 'l',
                      c.cx, c.cy, c.cz);
      for (std::ptrdiff_t k = 0; k < line; ++k) {
        // 64-byte aligned buffers; the arrays start k and 7k % 16 samples in.
        std::vector<float> in_buffer(static_cast<std::size_t>(n + margin));
        std::vector<float> out_buffer(static_cast<std::size_t>(n + 2 * margin), untouched);
        float *in = in_buffer.data() + samples_to_line_boundary(in_buffer.data()) + (7 * k) % line;
        float *out = out_buffer.data() + samples_to_line_boundary(out_buffer.data()) + k;
        std::copy(samples.begin(), samples.end(), in);
        form.rot3d_form(in, out, s.nx, s.ny, s.nz, c.phi, c.psi, c.theta, 'l', c.cx, c.cy, c.cz);
        const std::ptrdiff_t at = first_difference(want.data(), out, n);
        ASSERT_EQ(at, -1) << s.nx << "x" << s.ny << "x" << s.nz << " at offset " << k
                          << ", angles (" << c.phi << ", " << c.psi << ", " << c.theta
                          << "): sample " << at << " is " << out[at] << ", want " << want[at];
        for (const float *p = out_buffer.data(); p < out; ++p) ASSERT_EQ(bits(*p), bits(untouched));
        for (const float *p = out + n; p < out_buffer.data() + out_buffer.size(); ++p) {
          ASSERT_EQ(bits(*p), bits(untouched));
        }
      }
    }
  }
}

#if defined(__unix__)
// An array placed against an inaccessible page, before or after it: any load
// or store outside the array ends the test with a fault.
class GuardedArray {
 public:
  GuardedArray(std::ptrdiff_t n, bool against_end) {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    data_pages_ = (bytes + page_ - 1) / page_;
    size_ = (data_pages_ + 2) * page_;
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<char *>(p);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + page_ * (data_pages_ + 1), page_, PROT_NONE);
    char *start = against_end ? base_ + page_ * (data_pages_ + 1) - bytes : base_ + page_;
    data_ = reinterpret_cast<float *>(start);
  }
  ~GuardedArray() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  GuardedArray(const GuardedArray &) = delete;
  GuardedArray &operator=(const GuardedArray &) = delete;
  float *data() { return data_; }

 private:
  std::size_t page_ = 0, data_pages_ = 0, size_ = 0;
  char *base_ = nullptr;
  float *data_ = nullptr;
};

// An axis longer than 2^24 samples: its last index is no longer exact as a
// float, and with nz = 2^24 + 4 the position of slice 2^24 + 3 rounds to
// 2^24 + 4, which passes the range test although no such slice exists. The
// reference writes 0 there without reading; the fast forms hand such sizes
// to it whole. The input ends at an inaccessible page.
TEST_P(FastForm, LongAxisGivesTheReferenceResult) {
  const Form &form = GetParam();
  const std::ptrdiff_t n = (std::ptrdiff_t{1} << 24) + 4;
  GuardedArray in(n, true);
  ASSERT_NE(in.data(), nullptr);
  for (std::ptrdiff_t i = 0; i < n; ++i) in.data()[i] = static_cast<float>(i % 1000 + 1);
  std::vector<float> want(static_cast<std::size_t>(n), untouched), got(want);
  linux64::rot3d_reference(in.data(), want.data(), 1, 1, n, 0.0f, 0.0f, 0.0f, 'l', 0.0f, 0.0f, 0.0f);
  form.rot3d_form(in.data(), got.data(), 1, 1, n, 0.0f, 0.0f, 0.0f, 'l', 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(first_difference(want.data(), got.data(), n), -1);
}
#endif

INSTANTIATE_TEST_SUITE_P(Forms, FastForm, ::testing::ValuesIn(forms()),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
