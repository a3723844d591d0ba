// Every form behind rot2d / rot3d, forced one at a time, against the
// reference form: bit for bit (any NaN equals any NaN; +0 and -0 differ), on
// random samples with NaN and infinities, every width up to 17, sizes of 1,
// positions on and just past the last indices, and awkward angles and centres.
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

#include "kernels/rotation.h"
#include "platforms/platform_forms.h"
#include "kernels/avx2/avx2_forms.h"

namespace {

using Rot2dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                         float, float);
using Rot3dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                         float, float, float, char, float, float, float);

struct Form {
  const char *name;
  Rot2dFn rot2d_form;
  Rot3dFn rot3d_form;
  bool needs_avx2;
};

const Form forms[] = {
#if ZELROT_HAVE_AVX2_FORM
    {"avx2", linux64::rot2d_avx2, linux64::rot3d_avx2, true},
#endif
    {"dispatch", rot2d, rot3d, false},
};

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

struct Case2d {
  float phi, cx, cy;
};

// Centres whole, half and fractional (whose running sums round), on and far
// outside the image, and non-finite; angles that put positions exactly on or
// a rounding error past the last indices.
std::vector<Case2d> cases_2d(std::mt19937 &rng, std::ptrdiff_t nx, std::ptrdiff_t ny) {
  const float mx = static_cast<float>(nx - 1) / 2.0f;
  const float my = static_cast<float>(ny - 1) / 2.0f;
  std::vector<Case2d> cases = {
      {0.0f, 0.0f, 0.0f},         {0.0f, 1.0f, 2.0f},          {0.0f, 2.5f, 0.5f},
      {0.0f, mx, my},             {0.0f, -0.0f, -0.0f},        {0.0f, 100.0f, -100.0f},
      {0.0f, 1e7f, -3.0f},        {90.0f, mx, my},             {180.0f, mx, my},
      {270.0f, 1.0f, 1.0f},       {-90.0f, 0.5f, 0.5f},        {360.0f, mx, my},
      {1e-6f, mx, my},            {-1e-6f, 0.0f, 0.0f},        {30.0f, mx, my},
      {30.0f, 0.1f, 0.1f},        {30.0f, 1e-7f, 3.3333333f},  {45.0f, 3.3333333f, 1e-7f},
      {0.0f, 0.1f, 3.3333333f},   {0.0f, 1e-7f, 1e-7f},        {17.0f, 1e7f + 0.5f, 0.5f},
      {0.0f, -8388607.5f, 0.0f},  {0.0f, 0.0f, -8388607.5f},   {12.0f, 8388607.5f, -1.0f},
      {0.0f, 4194304.5f, 1.0f},
      {0.0f, 1e-45f, 0.0f},       {30.0f, nan_f, 1.0f},        {30.0f, 1.0f, nan_f},
      {nan_f, 1.0f, 1.0f},        {inf_f, 1.0f, 1.0f},         {30.0f, inf_f, 1.0f},
      {30.0f, -inf_f, 1.0f},      {30.0f, 1.0f, inf_f},        {0.0f, 1.0f, -inf_f},
  };
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> along_x(-2.0f, static_cast<float>(nx) + 1.0f);
  std::uniform_real_distribution<float> along_y(-2.0f, static_cast<float>(ny) + 1.0f);
  for (int i = 0; i < 6; ++i) cases.push_back({angle(rng), along_x(rng), along_y(rng)});
  return cases;
}

class FastForm : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    if (GetParam().needs_avx2 && !cpu_has_avx2()) GTEST_SKIP() << "this processor lacks AVX2";
  }
};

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

struct Case3d {
  float phi, psi, theta, cx, cy, cz;
};

std::vector<Case3d> cases_3d(std::mt19937 &rng, std::ptrdiff_t nx, std::ptrdiff_t ny,
                             std::ptrdiff_t nz) {
  const float mx = static_cast<float>(nx - 1) / 2.0f;
  const float my = static_cast<float>(ny - 1) / 2.0f;
  const float mz = static_cast<float>(nz - 1) / 2.0f;
  const float just_above_1 = 1.0f + 0x1p-23f;
  std::vector<Case3d> cases = {
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 1, 2, 1},
      {0, 0, 0, 2.5f, 0.5f, 1.5f},
      {0, 0, 0, mx, my, mz},
      {0, 0, 0, -0.7f, -0.2f, -0.5f},
      {0, 0, 0, just_above_1, just_above_1, just_above_1},
      {90, 0, 0, mx, my, mz},
      {0, 90, 0, 1, 1, 1},
      {0, 0, 90, mx, my, mz},
      // Turns that bring z to x, whose steps run their lanes along y.
      {0, 90, 90, mx, my, mz},
      {0, 90, 90, 0.5f, -1, 2},
      {3, 88, 91, mx + 0.25f, my, mz - 0.5f},
      {0, -90, -90, mx, my, mz},
      {180, 180, 180, mx, my, mz},
      {270, 0, 90, 1, 0, 2},
      {0, 0, 1e-5f, mx, my, mz},
      {1e-5f, 0, 0, 0, 0, 0},
      {-90, 0, 0, mx, my, mz},
      {-90, 0, 0, -0.0f, -0.0f, -0.0f},  // a source x of -0 at the first sample
      {30, 20, 40, mx, my, mz},
      {30, 60, 0, 1e-7f, 3.3333333f, 0.1f},
      {30, 20, 40, 1e7f, -5.0f, 2.0f},
      {30, 20, 40, 1e19f, 0, 0},
      {0, 0, 0, -1e30f, 1e30f, 0},
      {0, 0, 0, 9.3e18f, 1, 1},
      {30, 20, 40, nan_f, 1, 1},
      {0, 0, 0, 1, nan_f, 1},
      {0, 0, 0, 1, 1, nan_f},
      {30, 20, 40, inf_f, 1, 1},
      {0, 0, 0, 1, -inf_f, 1},
      {nan_f, 0, 0, mx, my, mz},
      {0, 0, nan_f, mx, my, mz},
      {inf_f, 10, 10, mx, my, mz},
  };
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> unit(-0.3f, 1.3f);
  for (int i = 0; i < 6; ++i) {
    cases.push_back({angle(rng), angle(rng), angle(rng), unit(rng) * static_cast<float>(nx),
                     unit(rng) * static_cast<float>(ny), unit(rng) * static_cast<float>(nz)});
  }
  return cases;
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

// The early returns, and sizes that leave the loops empty, write nothing.
TEST_P(FastForm, EarlyReturnsLeaveOutputUntouched) {
  const Form &form = GetParam();
  const std::vector<float> in(60, 1.0f);
  const std::vector<float> before(60, untouched);
  struct Call {
    std::ptrdiff_t nx, ny, nz;
    char interp;
  };
  const Call calls_2d[] = {{3, 4, 1, 'c'}, {3, 4, 1, 'L'}, {3, 0, 1, 'l'},
                           {3, -2, 1, 'l'}, {0, 4, 1, 'l'}, {-3, 4, 1, 'l'}};
  for (const Call &c : calls_2d) {
    std::vector<float> out = before;
    form.rot2d_form(in.data(), out.data(), c.nx, c.ny, 30.0f, c.interp, 1.0f, 1.0f);
    EXPECT_EQ(out, before) << "rot2d " << c.nx << "x" << c.ny << " '" << c.interp << "'";
  }
  const Call calls_3d[] = {{3, 4, 5, 'c'}, {3, 4, 0, 'l'}, {3, 4, -1, 'l'},
                           {3, 0, 5, 'l'}, {0, 4, 5, 'l'}, {-3, 4, 5, 'l'}};
  for (const Call &c : calls_3d) {
    std::vector<float> out = before;
    form.rot3d_form(in.data(), out.data(), c.nx, c.ny, c.nz, 30.0f, 0.0f, 0.0f, c.interp, 1.0f,
                    1.0f, 1.0f);
    EXPECT_EQ(out, before) << "rot3d " << c.nx << "x" << c.ny << "x" << c.nz << " '"
                           << c.interp << "'";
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

TEST_P(FastForm, NeverTouchesMemoryOutsideTheArrays) {
  const Form &form = GetParam();
  std::mt19937 rng(5);
  for (bool against_end : {false, true}) {
    // 2-D: a copy and quarter turns put positions on and around the borders.
    for (std::ptrdiff_t nx : {1, 7, 8, 13}) {
      const std::ptrdiff_t ny = 5, n = nx * ny;
      GuardedArray in(n, against_end), out(n, against_end);
      ASSERT_NE(in.data(), nullptr);
      const std::vector<float> samples = random_samples(rng, n);
      std::copy(samples.begin(), samples.end(), in.data());
      for (const Case2d &c : cases_2d(rng, nx, ny)) {
        form.rot2d_form(in.data(), out.data(), nx, ny, c.phi, 'l', c.cx, c.cy);
      }
    }
    for (std::ptrdiff_t nx : {1, 6, 8, 11}) {
      const std::ptrdiff_t ny = 3, nz = 4, n = nx * ny * nz;
      GuardedArray in(n, against_end), out(n, against_end);
      ASSERT_NE(in.data(), nullptr);
      const std::vector<float> samples = random_samples(rng, n);
      std::copy(samples.begin(), samples.end(), in.data());
      for (const Case3d &c : cases_3d(rng, nx, ny, nz)) {
        form.rot3d_form(in.data(), out.data(), nx, ny, nz, c.phi, c.psi, c.theta, 'l', c.cx,
                        c.cy, c.cz);
      }
    }
  }
}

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

INSTANTIATE_TEST_SUITE_P(Forms, FastForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<Form> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
