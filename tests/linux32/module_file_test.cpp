// The built zelrot.mexglx as MATLAB's 32-bit Linux loader sees it, read with
// readelf and objdump: an ELF32 i386 shared object that needs libmx, libmex
// and libmat and from them the nine host operations with the plain (32-bit)
// dimension names, exports exactly
// mexFunction and mexVersion, both bound to the symbol version MEX, keeps
// the kernels local, carries no run path and does its arithmetic in the x87
// unit; and mexVersion's text.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../gateway/elf_file.h"
#include "mexhost.h"

namespace {

const std::string module_path = ZELROT_MODULE_PATH;

using elf_file::Symbol;

std::string run(const std::string &tool, const std::string &options) {
  return elf_file::run(tool, options, module_path);
}
std::string readelf(const std::string &options) { return elf_file::readelf(options, module_path); }
std::vector<Symbol> symbols(const std::string &options) {
  return elf_file::symbols(options, module_path);
}

TEST(Linux32ModuleFile, IsElf32SharedObjectNamedForMatlab32BitLinux) {
  EXPECT_EQ(module_path.substr(module_path.rfind('/') + 1), "zelrot.mexglx");
  const std::string header = readelf("-h");
  EXPECT_NE(header.find("ELF32"), std::string::npos) << header;
  EXPECT_NE(header.find("DYN (Shared object file)"), std::string::npos) << header;
  EXPECT_NE(header.find("Intel 80386"), std::string::npos) << header;
}

TEST(Linux32ModuleFile, NeedsTheHostLibrariesAndHasNoRunPath) {
  const std::string dynamic = readelf("-d");
  for (const char *lib : {"libmx.so", "libmex.so", "libmat.so"})
    EXPECT_NE(dynamic.find(std::string("Shared library: [") + lib + "]"),
              std::string::npos)
        << lib << " missing from\n" << dynamic;
  EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
}

TEST(Linux32ModuleFile, ExportsMexFunctionAndMexVersionWithVersionMex) {
  std::vector<std::string> exported, imported;
  for (const Symbol &s : symbols("--dyn-syms")) {
    if (s.ndx == "UND") {
      imported.push_back(s.name);
      continue;
    }
    if (s.bind == "LOCAL") continue;
    if (s.ndx == "ABS" && s.name == "MEX") continue;  // the version definition itself
    exported.push_back(s.name + " " + s.type);
  }
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, (std::vector<std::string>{"mexFunction@@MEX FUNC", "mexVersion@@MEX FUNC"}));
  // Every host operation is named mx... or mex...: exactly the nine the
  // gateway uses, with the plain (32-bit) dimension names, not the _700 ones.
  std::vector<std::string> host;
  for (const std::string &name : imported)
    if (name.rfind("mx", 0) == 0 || name.rfind("mex", 0) == 0) host.push_back(name);
  std::sort(host.begin(), host.end());
  EXPECT_EQ(host, (std::vector<std::string>{"mexErrMsgTxt", "mexPrintf", "mxArrayToString",
                                            "mxFree", "mxGetData", "mxGetDimensions",
                                            "mxGetNumberOfDimensions", "mxIsComplex",
                                            "mxIsSingle"}));
}

TEST(Linux32ModuleFile, KernelsAreLocal) {
  for (const Symbol &s : symbols("--syms")) {
    const bool kernel = s.name.find("rot2d") != std::string::npos ||
                        s.name.find("rot3d") != std::string::npos ||
                        s.name.find("sincos") != std::string::npos;
    if (kernel && s.ndx != "UND") {
      EXPECT_EQ(s.bind, "LOCAL") << s.name;
    }
  }
}

// x87 arithmetic: the code uses the x87 unit and never an SSE register.
TEST(Linux32ModuleFile, ArithmeticIsX87) {
  const std::string code = run(ZELROT_OBJDUMP, "-d --no-show-raw-insn");
  EXPECT_EQ(code.find("%xmm"), std::string::npos);
  EXPECT_EQ(code.find("%ymm"), std::string::npos);
  EXPECT_NE(code.find("fld"), std::string::npos);
}

TEST(Linux32Module, MexVersionGivesItsConstantText) {
  void *handle = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  using Query = const char *(*)();
  const auto version = reinterpret_cast<Query>(dlsym(handle, "mexVersion"));
  ASSERT_NE(version, nullptr);
  const char *text = version();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "MATLAB R14 native");
  EXPECT_EQ(version(), text);  // the same constant on every call
  dlclose(handle);
}

}  // namespace
