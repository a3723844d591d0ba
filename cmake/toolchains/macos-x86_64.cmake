# 64-bit macOS on x86-64: zelrot.mexmaci64, a Mach-O bundle for macOS 10.9
# and later (cmake/macos-module.cmake describes the module).
#
#   cmake -S . -B build-macos-x86_64 --toolchain cmake/toolchains/macos-x86_64.cmake
#
# On a Mac this takes the system's compiler and SDK and builds against the
# MATLAB given by -DMatlab_ROOT_DIR=/Applications/MATLAB_R20xxy.app.
# Anywhere else it cross-builds with Debian's packages only: clang with
# -target x86_64-apple-macos10.9, ld64.lld, the C++ headers of libc++ and the
# C headers of musl for compiling (the few C functions the module calls have
# the same C interface on macOS), and text-based stubs of the libraries the
# module links (cmake/macos-stubs/) in place of the SDK's and MATLAB's.
set(ZELROT_PLATFORM macos-x86_64 CACHE STRING "Platform this tree builds for" FORCE)
set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "Architecture of the module" FORCE)

if(CMAKE_HOST_APPLE)
  set(CMAKE_OSX_DEPLOYMENT_TARGET 10.9 CACHE STRING "Oldest macOS the module runs on" FORCE)
  return()
endif()

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# Darwin 13 is macOS 10.9. The triple carries the deployment target.
set(CMAKE_SYSTEM_VERSION 13)
set(zelrot_macos_target x86_64-apple-macos10.9)

find_program(ZELROT_MACOS_CLANGXX NAMES clang++-14 clang++ REQUIRED
             DOC "clang++ that compiles for the macOS target")
find_program(ZELROT_MACOS_LD64 NAMES ld64.lld-14 ld64.lld REQUIRED
             DOC "the Mach-O linker of lld")
set(CMAKE_CXX_COMPILER ${ZELROT_MACOS_CLANGXX})
set(CMAKE_CXX_COMPILER_TARGET ${zelrot_macos_target})

# Header directories: libc++'s, then clang's own, then the C library's, the
# order in which libc++'s wrappers expect them.
find_path(ZELROT_MACOS_LIBCXX_HEADERS __config
          PATHS /usr/lib/llvm-14/include/c++/v1 /usr/include/c++/v1 NO_DEFAULT_PATH
          DOC "libc++ headers (Debian: libc++-dev)")
execute_process(COMMAND ${ZELROT_MACOS_CLANGXX} -print-resource-dir
                OUTPUT_VARIABLE zelrot_clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
find_path(ZELROT_MACOS_C_HEADERS math.h
          PATHS /usr/include/x86_64-linux-musl /usr/lib/musl/include NO_DEFAULT_PATH
          DOC "C library headers (Debian: musl-dev)")
foreach(dir ZELROT_MACOS_LIBCXX_HEADERS ZELROT_MACOS_C_HEADERS)
  if(NOT ${dir})
    message(FATAL_ERROR "macos-x86_64 cross-build: ${dir} not found (see scripts/install-deps.sh)")
  endif()
endforeach()
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc -nostdinc++ -isystem ${ZELROT_MACOS_LIBCXX_HEADERS} -isystem ${zelrot_clang_resource_dir}/include -isystem ${ZELROT_MACOS_C_HEADERS}")

# Linking: ld64.lld, told to write the load commands of a current ld64
# (-platform_version), with no libraries of this machine (-nostdlib; the
# compile flags that CMake repeats on the link line are unused there); the
# stub of libSystem stands in for the SDK's.
set(zelrot_macos_link_flags
    "--ld-path=${ZELROT_MACOS_LD64} -mlinker-version=711 -nostdlib -Wno-unused-command-line-argument")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${zelrot_macos_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${zelrot_macos_link_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${zelrot_macos_link_flags}")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "${CMAKE_CURRENT_LIST_DIR}/../macos-stubs/libSystem.tbd")
# There is no C++ runtime to link a test program against; CMake's compiler
# checks build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
