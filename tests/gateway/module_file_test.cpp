// The built module file as MATLAB's loader sees it, read with readelf: an ELF
// shared object named zelrot.mexa64 that needs libmx, libmex and libmat and
// from them exactly the nine host operations the gateway uses, exports
// mexFunction@@MEX and nothing else, keeps the kernels local and carries no
// run path. Where objdump is given (the shipped x86-64 module), also that
// MATLAB's bundled libraries cannot refuse it: no glibc symbol version newer
// than 2.17 and no C++ runtime version (GLIBCXX, CXXABI) at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "elf_file.h"

namespace {

const std::string module_path = ZELROT_MODULE_PATH;

using elf_file::Symbol;

std::string readelf(const std::string &options) { return elf_file::readelf(options, module_path); }
std::vector<Symbol> symbols(const std::string &options) {
  return elf_file::symbols(options, module_path);
}

bool names_kernel(const std::string &name) {
  return name.find("rot2d") != std::string::npos || name.find("rot3d") != std::string::npos ||
         name.find("sincos") != std::string::npos;
}

TEST(ModuleFile, IsSharedObjectNamedForMatlab64BitLinux) {
  EXPECT_EQ(module_path.substr(module_path.rfind('/') + 1), "zelrot.mexa64");
  const std::string header = readelf("-h");
  EXPECT_NE(header.find("ELF64"), std::string::npos) << header;
  EXPECT_NE(header.find("DYN (Shared object file)"), std::string::npos) << header;
  EXPECT_NE(header.find(ZELROT_ELF_MACHINE), std::string::npos) << header;
}

TEST(ModuleFile, NeedsTheHostLibrariesAndHasNoRunPath) {
  const std::string dynamic = readelf("-d");
  for (const char *lib : {"libmx.so", "libmex.so", "libmat.so"})
    EXPECT_NE(dynamic.find(std::string("(NEEDED)             Shared library: [") + lib + "]"),
              std::string::npos)
        << lib << " missing from\n" << dynamic;
  EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
}

// Every operation of the host's libraries is named mx... or mex...: those the
// module leaves undefined are what it needs of the host.
TEST(ModuleFile, NeedsExactlyTheNineHostOperations) {
  std::vector<std::string> needed;
  for (const Symbol &s : symbols("--dyn-syms"))
    if (s.ndx == "UND" && (s.name.rfind("mx", 0) == 0 || s.name.rfind("mex", 0) == 0))
      needed.push_back(s.name);
  std::sort(needed.begin(), needed.end());
  EXPECT_EQ(needed, (std::vector<std::string>{
                        "mexErrMsgTxt", "mexPrintf", "mxArrayToString", "mxFree", "mxGetData",
                        "mxGetDimensions_700", "mxGetNumberOfDimensions_700", "mxIsComplex",
                        "mxIsSingle"}));
}

TEST(ModuleFile, ExportsOnlyMexFunctionWithVersionMex) {
  std::vector<std::string> exported;
  for (const Symbol &s : symbols("--dyn-syms")) {
    if (s.ndx == "UND" || s.bind == "LOCAL") continue;
    // The linker's marker for the version definition itself.
    if (s.ndx == "ABS" && s.name == "MEX") continue;
    exported.push_back(s.name + " " + s.type);
  }
  EXPECT_EQ(exported, std::vector<std::string>{"mexFunction@@MEX FUNC"});
}

TEST(ModuleFile, KernelsAreLocal) {
  for (const Symbol &s : symbols("--dyn-syms"))
    EXPECT_FALSE(names_kernel(s.name) && s.ndx != "UND") << s.name << " is exported";
  for (const Symbol &s : symbols("--syms"))
    if (names_kernel(s.name) && s.ndx != "UND") {
      EXPECT_EQ(s.bind, "LOCAL") << s.name;
    }
}

#ifdef ZELROT_OBJDUMP
TEST(ModuleFile, NeedsNoGlibcNewerThan217AndNoCxxRuntimeVersion) {
  const std::string table = elf_file::run(ZELROT_OBJDUMP, "-T", module_path);
  const std::regex version(R"(\((GLIBC|GLIBCXX|CXXABI)_([0-9]+)\.([0-9]+)[^)]*\))");
  int versions = 0;
  for (std::sregex_iterator it(table.begin(), table.end(), version), end; it != end; ++it) {
    ++versions;
    const std::string library = (*it)[1];
    const int major = std::stoi((*it)[2]), minor = std::stoi((*it)[3]);
    EXPECT_EQ(library, "GLIBC") << it->str();
    EXPECT_TRUE(major < 2 || (major == 2 && minor <= 17)) << it->str();
  }
  EXPECT_GT(versions, 0) << table;  // the C library's functions are versioned
}
#endif

}  // namespace
