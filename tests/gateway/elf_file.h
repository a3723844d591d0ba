// Reading a built module file with the binary tools (readelf, objdump), for
// the tests of the module files of the Linux builds.
#ifndef ZELROT_TESTS_ELF_FILE_H
#define ZELROT_TESTS_ELF_FILE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace elf_file {

// What `tool options 'file'` prints; the tool must succeed.
inline std::string run(const std::string &tool, const std::string &options,
                       const std::string &file) {
  const std::string command = tool + " " + options + " '" + file + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << text;
  return text;
}

inline std::string readelf(const std::string &options, const std::string &file) {
  return run(ZELROT_READELF, "-W " + options, file);
}

// One row of a readelf symbol table: Num Value Size Type Bind Vis Ndx Name.
struct Symbol {
  std::string type, bind, ndx, name;
};

inline std::vector<Symbol> symbols(const std::string &options, const std::string &file) {
  std::vector<Symbol> table;
  std::istringstream lines(readelf(options, file));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    std::string num, value, size, visibility;
    Symbol s;
    if (!(row >> num >> value >> size >> s.type >> s.bind >> visibility >> s.ndx)) continue;
    if (num == "Num:" || num.back() != ':') continue;
    row >> s.name;  // the first entry has no name
    table.push_back(s);
  }
  return table;
}

// What MATLAB's loader needs of a 64-bit Linux module that sits beside
// zelrot.mexa64 (zelrot_batch.mexa64, zelrot_rotate_mex.mexa64): the file
// name, the host's libraries needed, no run path, only mexFunction@@MEX
// exported, and no symbol version of the C++ runtime or of a glibc newer
// than 2.17.
inline void expect_module_beside_zelrot(const std::string &path, const std::string &name) {
  EXPECT_EQ(path.substr(path.rfind('/') + 1), name);
  const std::string dynamic = readelf("-d", path);
  for (const char *lib : {"libmx.so", "libmex.so", "libmat.so"}) {
    EXPECT_NE(dynamic.find(std::string("Shared library: [") + lib + "]"), std::string::npos)
        << lib << " missing from\n" << dynamic;
  }
  EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
  // The sanitizers' runtime brings C++ runtime symbols of its own: the
  // versions are those of the shipped build.
#if defined(__SANITIZE_ADDRESS__)
  const bool check_versions = false;
#else
  const bool check_versions = true;
#endif
  std::vector<std::string> exported;
  for (const Symbol &s : symbols("--dyn-syms", path)) {
    EXPECT_TRUE(!check_versions || s.name.find("GLIBCXX") == std::string::npos) << s.name;
    EXPECT_TRUE(!check_versions || s.name.find("CXXABI") == std::string::npos) << s.name;
    const std::size_t at = s.name.find("@GLIBC_");
    if (check_versions && at != std::string::npos) {
      // GLIBC_2.x[.y]: no x beyond 17.
      const std::string version = s.name.substr(at + 7);
      const int minor = std::atoi(version.c_str() + 2);
      EXPECT_TRUE(version.rfind("2.", 0) == 0 && minor <= 17) << s.name;
    }
    if (s.ndx == "UND" || s.bind == "LOCAL" || (s.ndx == "ABS" && s.name == "MEX")) continue;
    exported.push_back(s.name + " " + s.type);
  }
  EXPECT_EQ(exported, std::vector<std::string>{"mexFunction@@MEX FUNC"});
}

}  // namespace elf_file

#endif
