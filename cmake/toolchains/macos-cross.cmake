# The cross-build part of the macOS toolchain files (macos-x86_64.cmake,
# macos-arm64.cmake), not a toolchain of its own: each sets ZELROT_PLATFORM,
# the system and zelrot_macos_target (the clang triple), then includes this.
# It finds clang++ and ld64.lld, compiles against libc++'s and musl's headers
# and links against the stubs of cmake/macos-stubs/.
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
    message(FATAL_ERROR "${ZELROT_PLATFORM} cross-build: ${dir} not found (see scripts/install-deps.sh)")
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
