// Reading a built module file with the binary tools (readelf, objdump), for
// the tests of the module files of the Linux builds.
#ifndef ZELROT_TESTS_ELF_FILE_H
#define ZELROT_TESTS_ELF_FILE_H

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace elf_file

#endif
