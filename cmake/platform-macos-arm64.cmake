# Apple Silicon macOS (arm64): zelrot.mexmaca64 (cmake/macos-module.cmake),
# ad hoc signed by ld64.lld, as macOS on arm64 loads no unsigned code.
set(zelrot_macos_suffix .mexmaca64)
set(zelrot_macos_arch maca64)
include(${CMAKE_CURRENT_LIST_DIR}/macos-module.cmake)

# The sources this tree compiles into the module are those build_zelrot and
# the package's Makefile choose for Apple Silicon.
find_program(ZELROT_OCTAVE_CLI octave-cli)
if(ZELROT_OCTAVE_CLI AND NOT CMAKE_HOST_APPLE)
  enable_testing()
  add_test(NAME macos_arm64_sources_are_those_of_build_zelrot_and_the_package
           COMMAND sh -c "\"$1\" build_zelrot maca64 | diff -u \"$2\" - && \"$1\" package \"$3\" --target=${CMAKE_CXX_COMPILER_TARGET} | diff -u \"$2\" -"
                   check ${CMAKE_SOURCE_DIR}/scripts/module-sources.sh
                   ${CMAKE_BINARY_DIR}/module-sources.txt ${CMAKE_CXX_COMPILER})
endif()
