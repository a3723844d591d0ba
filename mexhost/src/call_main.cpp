// mexhost-call MODULE [N]: opens MODULE with the stand-in host's loader and
// calls its mexFunction once with N inputs (empty double arrays, default 0)
// and no outputs requested. Prints what the call printed, then its error
// message if it raised one, and how many text copies it left unreleased; the
// exit status is 1 after an error or when any text is left.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "mexhost.h"

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s MODULE [N]\n", argv[0]);
    return 2;
  }
  try {
    const mexhost::Module module(argv[1]);
    const int nrhs = argc == 3 ? std::atoi(argv[2]) : 0;
    std::vector<mexhost::Array> inputs;
    std::vector<const mxArray *> prhs;
    for (int i = 0; i < nrhs; ++i) {
      inputs.emplace_back(mexhost::ClassId::Double, std::vector<int>{0, 0});
      prhs.push_back(inputs.back().get());
    }
    mxArray *plhs[1] = {nullptr};
    const mexhost::CallResult result = module.call(0, plhs, nrhs, prhs.data());
    std::printf("printed: \"%s\"\n", result.printed.c_str());
    if (result.unreleased_texts > 0)
      std::printf("unreleased texts: %zu\n", result.unreleased_texts);
    if (result.error) {
      std::printf("error: \"%s\"\n", result.message.c_str());
      return 1;
    }
    return result.unreleased_texts > 0 ? 1 : 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}
