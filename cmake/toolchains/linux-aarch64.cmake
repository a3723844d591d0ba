# 64-bit ARM Linux (aarch64), cross-built with clang and lld against Debian's
# arm64 cross libraries (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross,
# libgcc-12-dev-arm64-cross, in /usr/aarch64-linux-gnu); the tests run under
# qemu-aarch64-static. Debian's g++-aarch64-linux-gnu is not used: it
# conflicts with gcc-multilib, which the 32-bit trees need.
#
#   cmake -S . -B build-linux-aarch64 --toolchain cmake/toolchains/linux-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELROT_PLATFORM linux-aarch64 CACHE STRING "" FORCE)

find_program(ZELROT_CLANG NAMES clang clang-14 REQUIRED)
find_program(ZELROT_CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_C_COMPILER ${ZELROT_CLANG})
set(CMAKE_CXX_COMPILER ${ZELROT_CLANGXX})
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)

set(ZELROT_AARCH64_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${ZELROT_AARCH64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# binfmt is not registered here: every aarch64 program runs through qemu,
# which finds the dynamic loader and libraries under the cross root.
find_program(ZELROT_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELROT_QEMU_AARCH64} -L ${ZELROT_AARCH64_ROOT})
