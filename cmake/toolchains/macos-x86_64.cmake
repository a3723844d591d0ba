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

include(${CMAKE_CURRENT_LIST_DIR}/macos-cross.cmake)
