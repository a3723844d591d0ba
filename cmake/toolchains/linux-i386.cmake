# 32-bit Linux (i386) with the native GCC and Debian's g++-multilib:
#   cmake -S . -B build-linux-i386 --toolchain cmake/toolchains/linux-i386.cmake
# builds zelrot.mexglx, the stand-in host in 32-bit and the i386 tests.
# Floating-point arithmetic in the x87 unit (-mfpmath=387), as the 32-bit
# Linux module does it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686 -mfpmath=387")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686 -mfpmath=387")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# The 32-bit libraries live in the multiarch and lib32 directories; nothing of
# the 64-bit system may be found in their place.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB32_PATHS ON)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(ZELROT_PLATFORM linux-i386 CACHE STRING "" FORCE)
