# 64-bit ARM Linux (aarch64): what the cross tree needs beside the module and
# the tests of 64-bit Linux (the top-level CMakeLists builds both), which
# CMAKE_CROSSCOMPILING_EMULATOR runs under qemu. Included by the top level
# before tests/.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  message(FATAL_ERROR "linux-aarch64: configure with --toolchain cmake/toolchains/linux-aarch64.cmake")
endif()

# GoogleTest, built here for aarch64 from Debian's sources (package
# googletest); the installed libgtest is x86-64 only.
set(zelrot_googletest_source /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${zelrot_googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "linux-aarch64: no GoogleTest sources in ${zelrot_googletest_source} "
                      "(Debian package googletest; scripts/install-deps.sh installs it)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${zelrot_googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

# One fixed set of cases, written sample by sample: by this tree's module
# through the aarch64 stand-in host (under qemu), and by the 64-bit Linux
# reference form built for x86-64 with this machine's compiler. The two files
# must be identical (every NaN is written as the default NaN: aarch64 gives
# no other).
set(zelrot_src ${CMAKE_SOURCE_DIR}/src)
# The x86-64 build of the 64-bit Linux form, for this machine: every kernel
# source (the build host's compiler binds the entry points to that form).
zelrot_sources(zelrot_host_kernel_sources kernel)
set(zelrot_samples ${CMAKE_SOURCE_DIR}/tests/samples/samples_main.cpp)
add_executable(samples_aarch64 ${zelrot_samples})
target_link_libraries(samples_aarch64 PRIVATE mexhost_loader)
target_compile_definitions(samples_aarch64 PRIVATE ZELROT_MODULE_PATH="$<TARGET_FILE:zelrot_mexa64>")
add_dependencies(samples_aarch64 zelrot_mexa64)

find_program(ZELROT_HOST_CXX NAMES g++ c++ REQUIRED DOC "compiler for this machine (x86-64)")
set(zelrot_reference_samples ${CMAKE_BINARY_DIR}/samples_x86_64)
add_custom_command(
  OUTPUT ${zelrot_reference_samples}
  COMMAND ${ZELROT_HOST_CXX} -std=c++17 -O2 -ffp-contract=off -I${zelrot_src} ${zelrot_samples}
          ${zelrot_host_kernel_sources} -o ${zelrot_reference_samples}
  DEPENDS ${zelrot_samples} ${zelrot_host_kernel_sources} ${CMAKE_SOURCE_DIR}/tests/samples/sample_cases.h
          ${CMAKE_SOURCE_DIR}/tests/kernels/sample_bits.h
          ${zelrot_src}/platforms/platform_forms.h ${zelrot_src}/kernels/turn_common.h
          ${zelrot_src}/kernels/angle_table.h
  COMMENT "Building the x86-64 reference samples"
  VERBATIM)
add_custom_target(samples_x86_64 ALL DEPENDS ${zelrot_reference_samples})

add_test(NAME Aarch64Module.SamplesEqualTheX86_64Reference
         COMMAND sh -c "\"$1\" -L \"$2\" \"$3\" module.txt && \"$4\" reference.txt && cmp module.txt reference.txt && wc -l < module.txt"
                 samples ${ZELROT_QEMU_AARCH64} ${ZELROT_AARCH64_ROOT} $<TARGET_FILE:samples_aarch64>
                 ${zelrot_reference_samples}
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(Aarch64Module.SamplesEqualTheX86_64Reference PROPERTIES
  ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:mexhost_mx>")

# The sources this tree compiles into the module are those build_zelrot and
# the package's Makefile choose for ARM Linux.
find_program(ZELROT_OCTAVE_CLI octave-cli)
if(ZELROT_OCTAVE_CLI)
  add_test(NAME Aarch64Module.SourcesAreThoseOfBuildZelrotAndThePackage
           COMMAND sh -c "\"$1\" build_zelrot aarch64-unknown-linux-gnu | diff -u \"$2\" - && \"$1\" package \"$3\" --target=aarch64-linux-gnu | diff -u \"$2\" -"
                   check ${CMAKE_SOURCE_DIR}/scripts/module-sources.sh
                   ${CMAKE_BINARY_DIR}/module-sources.txt ${CMAKE_CXX_COMPILER})
endif()

# clang fuses a*b+c on aarch64 unless told not to: no fused instruction may
# be left in any module (zelrot.mexa64, zelrot_batch.mexa64,
# zelrot_rotate_mex.mexa64, zelrot_resample_mex.mexa64).
find_program(ZELROT_LLVM_OBJDUMP NAMES llvm-objdump llvm-objdump-14 REQUIRED)
add_test(NAME Aarch64Module.HasNoFusedMultiplyAdd
         COMMAND sh -c "\"$1\" -d \"$2\" > disassembly.txt && ! grep -Ew 'f(n)?m(add|sub)|fml[as]' disassembly.txt"
                 check ${ZELROT_LLVM_OBJDUMP} $<TARGET_FILE:zelrot_mexa64>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME Aarch64BatchModule.HasNoFusedMultiplyAdd
         COMMAND sh -c "\"$1\" -d \"$2\" > batch-disassembly.txt && ! grep -Ew 'f(n)?m(add|sub)|fml[as]' batch-disassembly.txt"
                 check ${ZELROT_LLVM_OBJDUMP} $<TARGET_FILE:zelrot_batch_mexa64>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME Aarch64RotateMexModule.HasNoFusedMultiplyAdd
         COMMAND sh -c "\"$1\" -d \"$2\" > rotate-mex-disassembly.txt && ! grep -Ew 'f(n)?m(add|sub)|fml[as]' rotate-mex-disassembly.txt"
                 check ${ZELROT_LLVM_OBJDUMP} $<TARGET_FILE:zelrot_rotate_mex_mexa64>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME Aarch64ResampleMexModule.HasNoFusedMultiplyAdd
         COMMAND sh -c "\"$1\" -d \"$2\" > resample-mex-disassembly.txt && ! grep -Ew 'f(n)?m(add|sub)|fml[as]' resample-mex-disassembly.txt"
                 check ${ZELROT_LLVM_OBJDUMP} $<TARGET_FILE:zelrot_resample_mex_mexa64>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
