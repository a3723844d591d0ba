# 64-bit Windows (MinGW-w64, x86-64): zelrot.mexw64, the stand-in host built
# as libmx.dll, libmex.dll and libmat.dll with a loader, and the tests, which
# run here under 64-bit Wine. Included by the top-level CMakeLists for this
# platform.
#
# Every program and DLL lands in the top of the build tree, so that Windows'
# search order (the program's own directory first) finds the host's DLLs and
# zelrot.mexw64 there.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

add_subdirectory(mexhost)

# zelrot.mexw64: the gateway and the 64-bit Windows kernels. The .def exports
# mexFunction alone, as ordinal 1. The host operations (the _700 dimension
# names, 32-bit sizes) are imported from libmx.dll and libmex.dll; libmat is
# linked as on every platform, but nothing of it is used, so it is not
# imported.
set(zelrot_dll_def ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot-windows-x86_64.def)
add_library(zelrot_mexw64 MODULE ${zelrot_gateway_source} ${zelrot_dll_def})
target_link_libraries(zelrot_mexw64 PRIVATE zelrot_kernels mexhost_mx mexhost_mex mexhost_mat)
# The GCC, C++ and thread runtimes are linked in, so that the module needs no
# DLL beyond the host's and Windows' own, and exports nothing of them.
target_link_options(zelrot_mexw64 PRIVATE -static -static-libgcc -static-libstdc++
  -Wl,--no-undefined -Wl,--exclude-all-symbols
  -Wl,--exclude-libs=libgcc.a:libgcc_eh.a:libstdc++.a:libpthread.a:libwinpthread.a:libmingwex.a)
set_target_properties(zelrot_mexw64 PROPERTIES
  OUTPUT_NAME zelrot
  PREFIX ""
  SUFFIX .mexw64
  LINK_DEPENDS ${zelrot_dll_def})

# zelrot_batch.mexw64, beside it and linked alike (the runtimes linked in,
# nothing but mexFunction exported), with its own .def: mexFunction alone,
# as ordinal 1. Its threads are Windows' own (CreateThread, in KERNEL32), so
# it needs no thread runtime either.
set(zelrot_batch_dll_def ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot_batch-windows-x86_64.def)
zelrot_add_batch_module(zelrot_mexw64)
target_sources(zelrot_batch_mexw64 PRIVATE ${zelrot_batch_dll_def})
set_target_properties(zelrot_batch_mexw64 PROPERTIES LINK_DEPENDS ${zelrot_batch_dll_def})
# zelrot_rotate_mex.mexw64 the same way, with its own .def.
set(zelrot_rotate_mex_dll_def
    ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot_rotate_mex-windows-x86_64.def)
zelrot_add_rotate_mex_module(zelrot_mexw64)
target_sources(zelrot_rotate_mex_mexw64 PRIVATE ${zelrot_rotate_mex_dll_def})
set_target_properties(zelrot_rotate_mex_mexw64 PROPERTIES LINK_DEPENDS ${zelrot_rotate_mex_dll_def})
# zelrot_resample_mex.mexw64 likewise.
set(zelrot_resample_mex_dll_def
    ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot_resample_mex-windows-x86_64.def)
zelrot_add_resample_mex_module(zelrot_mexw64)
target_sources(zelrot_resample_mex_mexw64 PRIVATE ${zelrot_resample_mex_dll_def})
set_target_properties(zelrot_resample_mex_mexw64 PROPERTIES
                      LINK_DEPENDS ${zelrot_resample_mex_dll_def})

# ---------------------------------------------------------------------------
# Tests. GoogleTest is built from Debian's sources inside this tree.
#
# The stand-in host's DLLs and the test programs share MinGW's runtime DLLs,
# copied into the tree: the host's own calls throw C++ exceptions that the
# tests catch, and an exception crosses from one DLL into a program only when
# both use the one unwinder of libgcc_s.
foreach(runtime libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${runtime_path}" AND EXISTS "${runtime_path}")
    configure_file(${runtime_path} ${CMAKE_BINARY_DIR}/${runtime} COPYONLY)
  elseif(NOT CMAKE_HOST_WIN32)
    message(FATAL_ERROR "MinGW runtime ${runtime} not found")
  endif()
endforeach()
set(ZELROT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZELROT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The kernels against the oracle (every form but the x87 ones, which belong
# to the 32-bit builds), and the AVX2 forms against the reference.
add_executable(windows64_kernel_tests
  tests/kernels/oracle.cpp
  tests/kernels/properties_test.cpp
  tests/kernels/rows_float.cpp
  tests/kernels/angles_test.cpp
  tests/kernels/rot2d_test.cpp
  tests/kernels/rot3d_test.cpp
  tests/kernels/long_axis_test.cpp
  tests/kernels/numerics_test.cpp
  tests/kernels/macos_test.cpp
  tests/kernels/forms_test.cpp
  tests/kernels/resample_test.cpp)
target_include_directories(windows64_kernel_tests PRIVATE tests/kernels)
target_link_libraries(windows64_kernel_tests PRIVATE zelrot_kernels GTest::gtest_main)
add_executable(windows64_fast_tests tests/fast/fast_test.cpp)
target_include_directories(windows64_fast_tests PRIVATE tests/kernels)
target_link_libraries(windows64_fast_tests PRIVATE zelrot_kernels GTest::gtest_main)
add_executable(windows64_resample_fast_tests tests/fast/resample_fast_test.cpp)
target_link_libraries(windows64_resample_fast_tests PRIVATE zelrot_kernels GTest::gtest_main)

# The batch rotation (its Windows threads) against the raw kernels at
# several thread counts, and bands of rows against the whole call for every
# 64-bit form, as built by MinGW.
add_executable(windows64_batch_tests tests/fast/batch_test.cpp)
target_link_libraries(windows64_batch_tests PRIVATE zelrot_batch_core GTest::gtest_main)
add_executable(windows64_band_tests tests/fast/band_test.cpp)
target_link_libraries(windows64_band_tests PRIVATE zelrot_kernels GTest::gtest_main)

# zelrot.mexw64 loaded and called through the stand-in host, as MATLAB does:
# every message and its order, untouched outputs on a refusal, the results
# of this tree's kernels (the 64-bit Windows form).
add_executable(windows64_gateway_tests tests/gateway/gateway_test.cpp tests/gateway/host_test.cpp)
target_include_directories(windows64_gateway_tests PRIVATE tests/kernels)
target_compile_definitions(windows64_gateway_tests PRIVATE ZELROT_MODULE_PATH="zelrot.mexw64")
target_link_libraries(windows64_gateway_tests PRIVATE mexhost_loader zelrot_kernels
                      GTest::gtest_main)
add_dependencies(windows64_gateway_tests zelrot_mexw64)
# zelrot_batch.mexw64 the same way: every refusal before anything is made,
# and each orientation's output the raw kernels' result.
add_executable(windows64_batch_gateway_tests tests/gateway/batch_gateway_test.cpp)
target_compile_definitions(windows64_batch_gateway_tests PRIVATE
                           ZELROT_BATCH_MODULE_PATH="zelrot_batch.mexw64")
target_link_libraries(windows64_batch_gateway_tests PRIVATE mexhost_loader zelrot_kernels
                      GTest::gtest_main)
add_dependencies(windows64_batch_gateway_tests zelrot_batch_mexw64)
# zelrot_rotate_mex.mexw64 the same way, beside zelrot.mexw64: each call it
# takes writes the raw call's result, each it declines leaves OUT untouched.
add_executable(windows64_rotate_mex_gateway_tests tests/gateway/rotate_mex_gateway_test.cpp)
target_compile_definitions(windows64_rotate_mex_gateway_tests PRIVATE
                           ZELROT_ROTATE_MEX_MODULE_PATH="zelrot_rotate_mex.mexw64"
                           ZELROT_MODULE_PATH="zelrot.mexw64")
target_link_libraries(windows64_rotate_mex_gateway_tests PRIVATE mexhost_loader GTest::gtest_main)
add_dependencies(windows64_rotate_mex_gateway_tests zelrot_rotate_mex_mexw64 zelrot_mexw64)
# zelrot_resample_mex.mexw64 the same way, against the reference kernels with
# this tree's sines and cosines.
add_executable(windows64_resample_mex_gateway_tests tests/gateway/resample_mex_gateway_test.cpp)
target_compile_definitions(windows64_resample_mex_gateway_tests PRIVATE
                           ZELROT_RESAMPLE_MEX_MODULE_PATH="zelrot_resample_mex.mexw64")
target_link_libraries(windows64_resample_mex_gateway_tests PRIVATE mexhost_loader zelrot_kernels
                      GTest::gtest_main)
add_dependencies(windows64_resample_mex_gateway_tests zelrot_resample_mex_mexw64)

# One fixed set of cases, written sample by sample: by zelrot.mexw64 through
# the stand-in host under Wine, and by the 64-bit Linux reference form with
# the correctly rounded sine and cosine in place of glibc's, built for this
# machine. The two files must be identical.
set(zelrot_src ${CMAKE_SOURCE_DIR}/src)
# The x86-64 build of the 64-bit Linux form, for this machine: every kernel
# source (the build host's compiler binds the entry points to that form).
zelrot_sources(zelrot_host_kernel_sources kernel)
set(zelrot_samples ${CMAKE_SOURCE_DIR}/tests/samples/samples_main.cpp)
add_executable(samples_windows64 ${zelrot_samples})
target_link_libraries(samples_windows64 PRIVATE mexhost_loader)
target_compile_definitions(samples_windows64 PRIVATE ZELROT_MODULE_PATH="zelrot.mexw64")
add_dependencies(samples_windows64 zelrot_mexw64)
find_program(ZELROT_HOST_CXX NAMES g++ c++ REQUIRED DOC "compiler for this machine (x86-64)")
set(zelrot_reference_samples ${CMAKE_BINARY_DIR}/samples_linux64_correctly_rounded)
add_custom_command(
  OUTPUT ${zelrot_reference_samples}
  COMMAND ${ZELROT_HOST_CXX} -std=c++17 -O2 -ffp-contract=off -DZELROT_SAMPLES_CORRECTLY_ROUNDED
          -I${zelrot_src} ${zelrot_samples}
          ${zelrot_host_kernel_sources} -o ${zelrot_reference_samples}
  DEPENDS ${zelrot_samples} ${zelrot_host_kernel_sources}
          ${zelrot_src}/platforms/platform_forms.h ${zelrot_src}/kernels/turn_common.h
          ${zelrot_src}/kernels/angle_table.h ${zelrot_src}/kernels/sincos_correctly_rounded.h
          ${CMAKE_SOURCE_DIR}/tests/samples/sample_cases.h
          ${CMAKE_SOURCE_DIR}/tests/kernels/sample_bits.h
  COMMENT "Building the 64-bit Linux reference with the correctly rounded sines"
  VERBATIM)
add_custom_target(samples_linux64_correctly_rounded ALL DEPENDS ${zelrot_reference_samples})

# Here the test programs run under 64-bit Wine: quiet, with its prefix inside
# this tree and no dialogs. The first test creates the prefix; the others
# need it. On Windows they run as they are.
find_program(ZELROT_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
enable_testing()
if(CMAKE_HOST_WIN32)
  set(zelrot_wine_run "")
else()
  find_program(ZELROT_WINE wine REQUIRED)
  set(ZELROT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(ZELROT_WINEARCH win64)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/wine-run.sh.in
                 ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY FILE_PERMISSIONS
                 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
  set(zelrot_wine_run ${CMAKE_BINARY_DIR}/wine-run.sh)
  add_test(NAME windows64_wine_prefix COMMAND ${zelrot_wine_run} wineboot --init)
  set_tests_properties(windows64_wine_prefix PROPERTIES FIXTURES_SETUP wine64 TIMEOUT 600)
endif()
# Left out here: the random cases that need the C library's sincosf to
# differ from the double routine (MinGW's does not, where glibc's does).
set(zelrot_windows64_kernel_filter
    "MacosAngles.DiffersFromTheSinglePrecisionRoutineAtMostInTheLastBit:Forms/MacosKernels.*")
# The long-axis rows each run as a test of their own, side by side (the
# names of tests/kernels/long_axis_test.cpp; the entry points have rows where
# the processor has AVX2); the rest of the program is one test.
set(zelrot_long_axis_rows)
foreach(form reference entry)
  foreach(length exact_last rounded_last)
    foreach(axis x y z)
      if(NOT axis STREQUAL "z")
        list(APPEND zelrot_long_axis_rows Rows/LongAxis2d.TakesRoundedPositions/${form}_${length}_${axis})
      endif()
      list(APPEND zelrot_long_axis_rows Rows/LongAxis3d.TakesRoundedPositions/${form}_${length}_${axis})
    endforeach()
  endforeach()
endforeach()
set(zelrot_windows64_kernel_tests windows64_kernel_tests)
foreach(row ${zelrot_long_axis_rows})
  string(REPLACE "Rows/" "" name ${row})
  string(REPLACE ".TakesRoundedPositions/" "." name ${name})
  add_test(NAME windows64_kernel_tests.${name}
           COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_kernel_tests> --gtest_brief=1
                   --gtest_filter=${row})
  list(APPEND zelrot_windows64_kernel_tests windows64_kernel_tests.${name})
  string(APPEND zelrot_windows64_kernel_filter ":${row}")
endforeach()
add_test(NAME windows64_kernel_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_kernel_tests> --gtest_brief=1
                 --gtest_filter=-${zelrot_windows64_kernel_filter})
add_test(NAME windows64_fast_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_fast_tests> --gtest_brief=1)
add_test(NAME windows64_gateway_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_gateway_tests> --gtest_brief=1)
add_test(NAME windows64_batch_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_batch_tests> --gtest_brief=1)
add_test(NAME windows64_band_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_band_tests> --gtest_brief=1)
add_test(NAME windows64_batch_gateway_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_batch_gateway_tests> --gtest_brief=1)
add_test(NAME windows64_rotate_mex_gateway_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_rotate_mex_gateway_tests> --gtest_brief=1)
add_test(NAME windows64_resample_fast_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_resample_fast_tests> --gtest_brief=1)
add_test(NAME windows64_resample_mex_gateway_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows64_resample_mex_gateway_tests>
                 --gtest_brief=1)
add_test(NAME windows64_samples_equal_the_linux64_form_with_correctly_rounded_sines
         COMMAND sh -c "$1 \"$2\" module.txt && \"$3\" reference.txt && cmp module.txt reference.txt && wc -l < module.txt"
                 samples "${zelrot_wine_run}" $<TARGET_FILE:samples_windows64>
                 ${zelrot_reference_samples})
set_tests_properties(${zelrot_windows64_kernel_tests} windows64_fast_tests windows64_gateway_tests
  windows64_batch_tests windows64_band_tests windows64_batch_gateway_tests
  windows64_rotate_mex_gateway_tests windows64_resample_fast_tests
  windows64_resample_mex_gateway_tests
  windows64_samples_equal_the_linux64_form_with_correctly_rounded_sines PROPERTIES
  FIXTURES_REQUIRED wine64
  TIMEOUT 900
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# Each module's export and import tables, read with MinGW's objdump, and its
# code: no fused multiply-add instruction.
#
# 64-bit Windows keeps the stack 16-byte aligned only, and GCC does not
# realign it for 32-byte spills (GCC bug 54412): an aligned AVX move of a ymm
# register to or from the stack could fault. None may be in any module.
foreach(module zelrot_mexw64 zelrot_batch_mexw64 zelrot_rotate_mex_mexw64
               zelrot_resample_mex_mexw64)
  string(REPLACE "zelrot_" "" name ${module})
  string(REPLACE "mexw64" "" name ${name})
  set(name windows64_${name})
  add_test(NAME ${name}dll_tables
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check-dll-tables.sh ${ZELROT_OBJDUMP}
                   $<TARGET_FILE:${module}> x86-64)
  add_test(NAME ${name}no_fused_multiply_add
           COMMAND sh -c "\"$1\" -d \"$2\" > \"$3\" && ! grep -E '\\bv?f(n)?m(add|sub)[0-9a-z]*' \"$3\""
                   check ${ZELROT_OBJDUMP} $<TARGET_FILE:${module}> ${module}-disassembly.txt
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME ${name}no_aligned_ymm_stack_access
           COMMAND sh -c "\"$1\" -d \"$2\" > \"$3\" && ! grep -E 'vmov(aps|apd|dqa).*(%ymm.*\\(%r[sb]p\\)|\\(%r[sb]p\\).*%ymm)' \"$3\""
                   check ${ZELROT_OBJDUMP} $<TARGET_FILE:${module}> ${module}-disassembly-stack.txt
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()

# The sources this tree compiles into the module are those build_zelrot and
# the package's Makefile choose for 64-bit Windows with MinGW.
find_program(ZELROT_OCTAVE_CLI octave-cli)
if(ZELROT_OCTAVE_CLI)
  add_test(NAME windows64_sources_are_those_of_build_zelrot_and_the_package
           COMMAND sh -c "\"$1\" build_zelrot x86_64-w64-mingw32 | diff -u \"$2\" - && \"$1\" package \"$3\" | diff -u \"$2\" -"
                   check ${CMAKE_SOURCE_DIR}/scripts/module-sources.sh
                   ${CMAKE_BINARY_DIR}/module-sources.txt ${CMAKE_CXX_COMPILER})
endif()
