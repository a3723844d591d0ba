# 32-bit Windows with Debian's MinGW-w64 (i686-w64-mingw32): zelrot.dll, the
# stand-in host's DLLs and the tests, run here under Wine.
#
#   cmake -S . -B build-windows-i386 --toolchain cmake/toolchains/windows-i386.cmake
#   cmake --build build-windows-i386
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZELROT_PLATFORM windows-i386 CACHE STRING "" FORCE)

# The compilers of the posix thread model: GoogleTest needs std::mutex, which
# the win32 model of GCC 12 lacks. Nothing of the thread library is a DLL
# here: it is linked in like the other runtimes (below).
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
