// A single array of the given sizes filled with samples drawn from a fixed
// seed (uniform in [-100, 100)), for the gateway tests of both modules.
#ifndef ZELROT_TESTS_GATEWAY_RANDOM_SINGLE_H
#define ZELROT_TESTS_GATEWAY_RANDOM_SINGLE_H

#include <cstddef>
#include <random>
#include <vector>

#include "mexhost.h"

inline mexhost::Array random_single(const std::vector<int> &dims, unsigned seed) {
  mexhost::Array a(mexhost::ClassId::Single, dims);
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  for (std::size_t i = 0; i < a.size(); ++i) a.data<float>()[i] = value(engine);
  return a;
}

#endif
