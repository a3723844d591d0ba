# 32-bit Linux: zelrot.mexglx, the stand-in host in 32-bit and the i386 tests.
# Configured with cmake/toolchains/linux-i386.cmake (g++ -m32 -mfpmath=387);
# the kernels library of the top level is built with the same flags, so its
# entry points are the 32-bit Linux form.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "linux-i386: configure with --toolchain cmake/toolchains/linux-i386.cmake")
endif()

# The x87 form's integer parts use lrint, which without errno handling is one
# instruction; -fno-math-errno changes no result.
set_source_files_properties(src/kernels/x87/x87_linux32.cpp PROPERTIES COMPILE_OPTIONS -fno-math-errno)

# The stand-in host: libmx, libmex, libmat with the plain (32-bit) dimension
# names, and the loader.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/mexhost ${CMAKE_BINARY_DIR}/mexhost)

# zelrot.mexglx: exports mexFunction and mexVersion, both bound to the symbol
# version MEX, everything else local; needs libmx, libmex and libmat (libmat
# is never called, so only --no-as-needed keeps it); no run path.
zelrot_sources(zelrot_mexglx_sources mexglx)
add_library(zelrot_mexglx MODULE ${zelrot_gateway_source} ${zelrot_mexglx_sources})
set(zelrot_mexglx_map ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot-linux-i386.map)
target_link_libraries(zelrot_mexglx PRIVATE zelrot_kernels
                      -Wl,--no-as-needed mexhost_mx mexhost_mex mexhost_mat)
target_link_options(zelrot_mexglx PRIVATE -Wl,--version-script=${zelrot_mexglx_map}
                    -Wl,--no-undefined)
set_target_properties(zelrot_mexglx PROPERTIES
  OUTPUT_NAME zelrot
  PREFIX ""
  SUFFIX .mexglx
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  SKIP_BUILD_RPATH ON
  INSTALL_RPATH ""
  LINK_DEPENDS ${zelrot_mexglx_map})

# GoogleTest, built here for i386 from Debian's sources (package googletest);
# the installed libgtest is 64-bit only.
set(zelrot_googletest_source /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${zelrot_googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "linux-i386: no GoogleTest sources in ${zelrot_googletest_source} "
                      "(Debian package googletest; scripts/install-deps.sh installs it)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${zelrot_googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own sources are not held to this project's warnings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

enable_testing()
include(GoogleTest)
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests/linux32 ${CMAKE_BINARY_DIR}/tests/linux32)

# Speed of the 32-bit kernels (not a test): build-linux-i386/zelrot_speed_i386.
add_executable(zelrot_speed_i386 bench/linux32_speed.cpp)
target_link_libraries(zelrot_speed_i386 PRIVATE zelrot_kernels)
set_target_properties(zelrot_speed_i386 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
