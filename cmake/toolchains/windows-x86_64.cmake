# 64-bit Windows with Debian's MinGW-w64 (x86_64-w64-mingw32): zelrot.mexw64,
# the stand-in host's DLLs and the tests, run here under 64-bit Wine.
#
#   cmake -S . -B build-windows-x86_64 --toolchain cmake/toolchains/windows-x86_64.cmake
#   cmake --build build-windows-x86_64
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELROT_PLATFORM windows-x86_64 CACHE STRING "" FORCE)

# The compilers of the posix thread model: GoogleTest needs std::mutex, which
# the win32 model of GCC 12 lacks. The module links every runtime in.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
