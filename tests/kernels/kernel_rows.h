// The rows of the kernel property tables (properties_test.cpp): one row per
// form of rot2d and rot3d that this tree builds and this processor runs,
// with the oracle that defines its bits and, for the x87 forms, the
// register-precision setting it runs at. Each file rows_*.cpp instantiates
// the properties over the rows of one family of forms; a tree compiles the
// row files of the forms it builds (tests/kernels/CMakeLists.txt and the
// platform files in cmake/), so that no row exists where its form does not.
//
// Every call of a row is one of these functions, the sizes as wide as a
// pointer: the forms with 32-bit sizes take them through a wrapper (every
// size the tables use fits 32 bits), and an x87 row's wrapper sets the x87
// control word around the call and checks that the form left it as it
// found it.
#ifndef ZELROT_TESTS_KERNEL_ROWS_H
#define ZELROT_TESTS_KERNEL_ROWS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace kernel_rows {

using Rot2dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, float, char,
                         float, float);
using Rot3dFn = void (*)(const float *, float *, std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t,
                         float, float, float, char, float, float, float);

struct Row {
  std::string name;  // the form, and its x87 setting where it has one
  Rot2dFn rot2d, oracle_rot2d;
  Rot3dFn rot3d, oracle_rot3d;
  friend void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }
};

inline std::string row_name(const ::testing::TestParamInfo<Row> &info) { return info.param.name; }

// The fixture of every property; its rows come from the rows_*.cpp files.
class Kernel : public ::testing::TestWithParam<Row> {};

}  // namespace kernel_rows

#endif
