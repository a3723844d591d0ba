// The compiled part of zelrot_rotate's resampling options, in-process
// through the stand-in host: the fuzzer's bytes choose a call of the form
// zelrot_rotate makes (a turn of 2 or 3 axes by K rows of angles or K
// matrices of any contents, every method, any class of IN, input and output
// sizes, centres and output-side centres of any bits, the fill value, the
// threads), and now and then spoil it: an argument swapped for an array of
// any class and shape, or other argument counts. A call of the proper form
// gives, page for page, the reference kernels' samples in IN's class (uint8
// for logical); any other call is refused with zelrot_rotate:internal or
// taken; none crashes, reads outside its arrays or changes an argument.
//
// Input bytes (fuzz_bytes.h):
//   form     bit 0: a 3-axis turn; bit 1: matrices, not angles; bits 2-3:
//            method (mod 3); bits 4-7: IN's class (mod 10: single, logical,
//            int8, uint8, int16, uint16, int32, uint32, int64, uint64)
//   spoil    mod 16: 0-11 none; 12 argument (next byte mod 9) swapped for
//            a new array (a class byte, a dimension count mod 4, sizes mod
//            5, raw contents); 13 eight inputs; 14 two outputs; 15 a 2-D
//            IN for a 3-axis turn or a 3-D IN for a 2-axis one
//   sizes    nx, ny, nz mod 10 (nz only for a 3-axis turn with a 3-D IN),
//            K mod 4, mx, my, mz mod 12, threads mod 4 + 1
//   then     the angles or matrix entries (f32 each), the centre, the
//            output centres (f32 each), the fill sample's bytes, IN's bytes
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "mexhost.h"
#include "kernels/rotation.h"
#include "kernels/turn_common.h"
#include "kernels/resample/resample.h"

namespace {

using mexhost::ClassId;

const ClassId in_classes[] = {ClassId::Single, ClassId::Logical, ClassId::Int8,  ClassId::Uint8,
                              ClassId::Int16,  ClassId::Uint16,  ClassId::Int32, ClassId::Uint32,
                              ClassId::Int64,  ClassId::Uint64};
const ClassId any_classes[] = {ClassId::Double, ClassId::Single, ClassId::Char,   ClassId::Int32,
                               ClassId::Int8,   ClassId::Uint8,  ClassId::Int16,  ClassId::Uint16,
                               ClassId::Uint32, ClassId::Int64,  ClassId::Uint64, ClassId::Logical};

int width_of(ClassId c) {
  switch (c) {
    case ClassId::Logical:
    case ClassId::Int8:
    case ClassId::Uint8: return 1;
    case ClassId::Int16:
    case ClassId::Uint16: return 2;
    case ClassId::Int64:
    case ClassId::Uint64: return 8;
    default: return 4;
  }
}

mxArray *floats(fuzz::Bytes &b, const std::vector<int> &dims, ClassId cls) {
  mxArray *a = mexhost::create_array(cls, dims);
  const std::size_t n = mexhost::element_count(a);
  for (std::size_t i = 0; i < n; ++i) {
    const float v = b.f32();
    if (cls == ClassId::Double) {
      static_cast<double *>(mxGetData(a))[i] = v;
    } else {
      static_cast<float *>(mxGetData(a))[i] = v;
    }
  }
  return a;
}

mxArray *raw(fuzz::Bytes &b, ClassId cls, const std::vector<int> &dims) {
  mxArray *a = mexhost::create_array(cls, dims);
  auto *bytes = static_cast<unsigned char *>(mxGetData(a));
  for (std::size_t i = 0; i < mexhost::byte_count(a); ++i) bytes[i] = b.u8();
  if (cls == ClassId::Logical) {
    for (std::size_t i = 0; i < mexhost::byte_count(a); ++i) bytes[i] &= 1;
  }
  return a;
}

std::string bytes_of(const mxArray *a) {
  const std::size_t n = mexhost::byte_count(a);
  return n > 0 ? std::string(static_cast<const char *>(mxGetData(a)), n) : std::string();
}

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "resample_mex fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Bytes b(data, size);
  const std::uint8_t form = b.u8();
  const std::uint8_t spoil = b.u8() % 16;
  const bool volume = (form & 1) != 0;
  const bool by_matrices = (form & 2) != 0;
  const int method = ((form >> 2) & 3) % 3;
  const ClassId cls = in_classes[(form >> 4) % 10];
  const int d = volume ? 3 : 2;
  bool in_3d = volume;
  if (spoil == 15) in_3d = !in_3d;
  const int nx = b.u8() % 10, ny = b.u8() % 10, nz = in_3d ? b.u8() % 10 : 1;
  const int k = b.u8() % 4;
  const int m[3] = {b.u8() % 12, b.u8() % 12, volume ? b.u8() % 12 : 1};
  const double threads = b.u8() % 4 + 1;

  std::vector<mxArray *> args(9, nullptr);
  args[1] = by_matrices ? mexhost::create_array(ClassId::Single, {0, 0})
                        : floats(b, {k, volume ? 3 : 1}, ClassId::Single);
  args[2] = by_matrices ? floats(b, {d, d, k}, ClassId::Double)
                        : mexhost::create_array(ClassId::Double, {0, 0});
  args[3] = floats(b, {1, d}, ClassId::Single);
  args[4] = floats(b, {k, d}, ClassId::Single);
  args[5] = mexhost::create_array(ClassId::Double, {1, d});
  for (int i = 0; i < d; ++i) static_cast<double *>(mxGetData(args[5]))[i] = m[i];
  args[6] = mexhost::create_array(ClassId::Double, {1, 1});
  *static_cast<double *>(mxGetData(args[6])) = method;
  args[7] = raw(b, cls, {1, 1});
  args[8] = mexhost::create_array(ClassId::Double, {1, 1});
  *static_cast<double *>(mxGetData(args[8])) = threads;
  args[0] = in_3d ? raw(b, cls, {nx, ny, nz}) : raw(b, cls, {nx, ny});
  if (cls == ClassId::Single) {
    // Samples of any bits, NaN and infinities among them.
    float *s = static_cast<float *>(mxGetData(args[0]));
    for (std::size_t i = 0; i < mexhost::element_count(args[0]); ++i) {
      if (!std::isfinite(s[i]) && (i % 5) != 0) s[i] = static_cast<float>(i % 7) - 3.0f;
    }
  }
  // Zero matrices cannot be told from no matrices: zelrot_rotate never
  // passes them.
  const bool proper =
      spoil < 12 && (cls == ClassId::Single || method == 0) && !(by_matrices && k == 0);
  const bool improper = spoil < 12 && !proper;
  int nrhs = 9, nlhs = 1;
  if (spoil == 12) {
    const int which = b.u8() % 9;
    const ClassId c = any_classes[b.u8() % 12];
    std::vector<int> dims(b.u8() % 4);
    for (int &v : dims) v = b.u8() % 5;
    mexhost::destroy_array(args[which]);
    args[which] = raw(b, c, dims);
  } else if (spoil == 13) {
    nrhs = 8;
  } else if (spoil == 14) {
    nlhs = 2;
  }

  std::vector<std::string> before;
  for (const mxArray *a : args) before.push_back(bytes_of(a));
  mxArray *plhs[2] = {nullptr, nullptr};
  std::vector<const mxArray *> in(args.begin(), args.end());
  const mexhost::CallResult result =
      mexhost::call_gateway(mexFunction, nlhs, plhs, nrhs, in.data());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (bytes_of(args[i]) != before[i]) fail("changed an argument");
  }
  if (result.error) {
    if (result.identifier != "zelrot_rotate:internal") fail("raised something else");
    if (proper && spoil != 15) fail("refused a call of the proper form");
  } else if (improper) {
    fail("took a call of another class, method or count");
  } else if (plhs[0] == nullptr) {
    fail("set no output");
  } else if (proper && spoil != 15) {
    // Page by page, the reference kernels.
    const mxArray *out = plhs[0];
    const int width = width_of(cls);
    const ClassId out_cls = cls == ClassId::Logical ? ClassId::Uint8 : cls;
    if (mexhost::class_of(out) != out_cls) fail("gave another class");
    const std::size_t page = static_cast<std::size_t>(m[0]) * m[1] * m[2];
    if (mexhost::element_count(out) != page * k) fail("gave another size");
    std::vector<unsigned char> expected(page * width);
    const float *angles = static_cast<const float *>(mxGetData(args[1]));
    const double *matrices = static_cast<const double *>(mxGetData(args[2]));
    const float *c = static_cast<const float *>(mxGetData(args[3]));
    const float *oc = static_cast<const float *>(mxGetData(args[4]));
    const void *fill = mxGetData(args[7]);
    const void *samples = mxGetData(args[0]);
    const resample::Method how = method == 0   ? resample::Method::nearest
                                 : method == 1 ? resample::Method::linear
                                               : resample::Method::cubic;
    for (int j = 0; j < k && page > 0; ++j) {
      if (volume) {
        resample::Turn3d t;
        if (by_matrices) {
          float *mm = &t.m.m11;
          for (int r = 0; r < 3; ++r)
            for (int q = 0; q < 3; ++q)
              mm[3 * r + q] = static_cast<float>(matrices[9 * j + q + 3 * r]);
        } else {
          t.m = rot3d_coefficients(rot3d_sines(angles[j], angles[k + j], angles[2 * k + j],
                                               angle_sincos));
        }
        t.cx = c[0], t.cy = c[1], t.cz = c[2];
        t.ox = oc[j], t.oy = oc[k + j], t.oz = oc[2 * k + j];
        if (cls == ClassId::Single) {
          resample::resample3d_band_reference(static_cast<const float *>(samples), nx, ny, nz,
                                              reinterpret_cast<float *>(expected.data()), m[0],
                                              m[1], m[2], t, how,
                                              *static_cast<const float *>(fill), 0, m[1] * m[2]);
        } else {
          resample::nearest3d_band_reference(samples, width, nx, ny, nz, expected.data(), m[0],
                                             m[1], m[2], t, fill, 0, m[1] * m[2]);
        }
      } else {
        resample::Turn2d t;
        if (by_matrices) {
          const double *r = matrices + 4 * j;
          t = resample::Turn2d{static_cast<float>(r[0]), static_cast<float>(r[1]),
                               static_cast<float>(r[2]), static_cast<float>(r[3]), c[0], c[1],
                               oc[j], oc[k + j]};
        } else {
          float s, co;
          trig_sincos(angles[j], &s, &co);
          t = resample::turn2d_of_angle(s, co, c[0], c[1], oc[j], oc[k + j]);
        }
        if (cls == ClassId::Single) {
          resample::resample2d_band_reference(static_cast<const float *>(samples), nx, ny,
                                              reinterpret_cast<float *>(expected.data()), m[0],
                                              m[1], t, how, *static_cast<const float *>(fill), 0,
                                              m[1]);
        } else {
          resample::nearest2d_band_reference(samples, width, nx, ny, expected.data(), m[0], m[1],
                                             t, fill, 0, m[1]);
        }
      }
      const unsigned char *got =
          static_cast<const unsigned char *>(mxGetData(out)) + page * width * j;
      if (cls == ClassId::Single) {
        for (std::size_t i = 0; i < page; ++i) {
          float a, e;
          std::memcpy(&a, got + 4 * i, 4);
          std::memcpy(&e, expected.data() + 4 * i, 4);
          if (!fuzz::same_sample(a, e)) fail("gave other samples than the reference");
        }
      } else if (page > 0 && std::memcmp(got, expected.data(), page * width) != 0) {
        fail("copied other samples than the reference");
      }
    }
  }
  for (mxArray *o : plhs)
    if (o != nullptr) mexhost::destroy_array(o);
  for (mxArray *a : args) mexhost::destroy_array(a);
  return 0;
}
