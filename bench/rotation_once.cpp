// One call of a kernel, for tools that count instructions and cache misses
// (valgrind's callgrind and cachegrind), whose figures do not depend on what
// else runs on the machine.
//
//   zelrot_once 2d N PHI [CALLS]                 rot2d on N x N about the middle
//   zelrot_once 3d N PHI PSI THETA [CALLS]       rot3d on N^3 about the middle
//
// Prints the checksum of the output, so that nothing is optimised away.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernels/rotation.h"

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s 2d N PHI [CALLS] | 3d N PHI PSI THETA [CALLS]\n", argv[0]);
    return 2;
  }
  const bool three = std::strcmp(argv[1], "3d") == 0;
  if (three && argc < 6) return 2;
  const std::ptrdiff_t n = std::atol(argv[2]);
  const int calls_arg = three ? 6 : 4;
  const int calls = argc > calls_arg ? std::atoi(argv[calls_arg]) : 1;
  const std::size_t samples = static_cast<std::size_t>(three ? n * n * n : n * n);
  std::vector<float> in(samples), out(samples);
  std::uint32_t state = 12345u;
  for (float &v : in) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) * 0x1p-24f;
  }
  const float mid = static_cast<float>(n - 1) / 2.0f;
  for (int i = 0; i < calls; ++i) {
    if (three) {
      rot3d(in.data(), out.data(), n, n, n, std::strtof(argv[3], nullptr),
            std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr), 'l', mid, mid, mid);
    } else {
      rot2d(in.data(), out.data(), n, n, std::strtof(argv[3], nullptr), 'l', mid, mid);
    }
  }
  double sum = 0;
  for (float v : out) sum += v;
  std::printf("%.6f\n", sum);
  return 0;
}
