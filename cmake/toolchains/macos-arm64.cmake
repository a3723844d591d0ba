# Apple Silicon macOS (arm64): zelrot.mexmaca64, a Mach-O bundle for macOS 11
# and later (cmake/macos-module.cmake describes the module).
#
#   cmake -S . -B build-macos-arm64 --toolchain cmake/toolchains/macos-arm64.cmake
#
# On a Mac this takes the system's compiler and SDK and builds against the
# MATLAB given by -DMatlab_ROOT_DIR=/Applications/MATLAB_R20xxy.app.
# Anywhere else it cross-builds with Debian's packages only: clang with
# -target arm64-apple-macos11, ld64.lld, the C++ headers of libc++ and the
# C headers of musl for compiling (the few C functions the module calls have
# the same C interface on macOS), and text-based stubs of the libraries the
# module links (cmake/macos-stubs/) in place of the SDK's and MATLAB's.
set(ZELROT_PLATFORM macos-arm64 CACHE STRING "Platform this tree builds for" FORCE)
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "Architecture of the module" FORCE)

if(CMAKE_HOST_APPLE)
  set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0 CACHE STRING "Oldest macOS the module runs on" FORCE)
  return()
endif()

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
# Darwin 20 is macOS 11. The triple carries the deployment target.
set(CMAKE_SYSTEM_VERSION 20)
set(zelrot_macos_target arm64-apple-macos11)

include(${CMAKE_CURRENT_LIST_DIR}/macos-cross.cmake)
