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

# The GCC and C++ runtimes are linked in, so that every program and DLL of
# this build needs no DLL beyond its own and Windows' (no libgcc_s_*.dll,
# libstdc++-6.dll or libwinpthread-1.dll).
# A DLL exports nothing of those runtimes (--exclude-libs): only its own
# functions, or its .def list.
set(zelrot_runtime_libs libgcc.a:libgcc_eh.a:libstdc++.a:libwinpthread.a:libpthread.a:libmingwex.a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs=${zelrot_runtime_libs}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs=${zelrot_runtime_libs}")
