# 32-bit Windows (MinGW-w64, i386): zelrot.dll, the stand-in host built as
# libmx.dll, libmex.dll and libmat.dll with a loader, and the tests, which run
# here under Wine. Included by the top-level CMakeLists for this platform.
#
# Every program and DLL lands in the top of the build tree, so that Windows'
# search order (the program's own directory first) finds the host's DLLs and
# zelrot.dll there.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

add_subdirectory(mexhost)

# zelrot.dll: the gateway and the 32-bit Windows kernels. The .def exports
# mexFunction alone, as ordinal 1. The host operations are imported by name
# from libmx.dll and libmex.dll; libmat is linked as on every platform, but a
# DLL is only imported when something of it is used, and nothing is.
set(zelrot_dll_def ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot.def)
add_library(zelrot_dll MODULE ${zelrot_gateway_source} ${zelrot_dll_def})
target_link_libraries(zelrot_dll PRIVATE zelrot_kernels mexhost_mx mexhost_mex mexhost_mat)
# The GCC, C++ and thread runtimes are linked in, so that the DLL needs no DLL
# beyond the host's and Windows' own (no libgcc_s_*.dll, libstdc++-6.dll or
# libwinpthread-1.dll), and exports nothing of them.
target_link_options(zelrot_dll PRIVATE -static -static-libgcc -static-libstdc++
  -Wl,--no-undefined -Wl,--exclude-all-symbols
  -Wl,--exclude-libs=libgcc.a:libgcc_eh.a:libstdc++.a:libpthread.a:libwinpthread.a:libmingwex.a)
set_target_properties(zelrot_dll PROPERTIES
  OUTPUT_NAME zelrot
  PREFIX ""
  SUFFIX .dll
  LINK_DEPENDS ${zelrot_dll_def})

# ---------------------------------------------------------------------------
# Tests. GoogleTest is built from Debian's sources inside this tree.
#
# The stand-in host's DLLs and the test programs share MinGW's runtime DLLs,
# copied into the tree: the host's own calls throw C++ exceptions that the
# tests catch, and an exception crosses from one DLL into a program only when
# both use the one unwinder of libgcc_s.
foreach(runtime libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${runtime_path}" AND EXISTS "${runtime_path}")
    configure_file(${runtime_path} ${CMAKE_BINARY_DIR}/${runtime} COPYONLY)
  elseif(NOT CMAKE_HOST_WIN32)  # on Windows they are on the PATH, beside the compiler
    message(FATAL_ERROR "MinGW runtime ${runtime} not found")
  endif()
endforeach()
set(ZELROT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZELROT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The test programs do their own arithmetic (the oracle's double path, the
# random cases) in SSE, which is IEEE double precision whatever the x87
# setting; the kernels they check keep the x87 arithmetic of the module.
set(zelrot_windows_test_options -msse2 -mfpmath=sse)

# The 64-bit forms, which the tests compare the exact cases with, are single
# precision arithmetic as SSE does it; with x87 arithmetic they would not be
# themselves. zelrot.dll holds only the 32-bit Windows form.
set_source_files_properties(src/kernels/reference_turns.cpp src/kernels/float_turns.cpp
  src/platforms/linux64.cpp src/kernels/avx2/cpu_features.cpp src/kernels/avx2/avx2_rotate2d.cpp
  src/kernels/avx2/avx2_rotate3d.cpp PROPERTIES
  COMPILE_OPTIONS "${zelrot_windows_test_options}")

# The 32-bit Windows form against its oracle at both precision settings:
# its worked points, and the properties every form has over its rows (and
# those of the entry points, which are that form here).
add_executable(windows_kernel_tests
  tests/kernels/oracle_windows32.cpp
  tests/kernels/windows32_test.cpp
  tests/kernels/properties_test.cpp
  tests/kernels/rows_windows32.cpp)
target_compile_options(windows_kernel_tests PRIVATE ${zelrot_windows_test_options})
target_include_directories(windows_kernel_tests PRIVATE tests/kernels)
target_link_libraries(windows_kernel_tests PRIVATE zelrot_kernels GTest::gtest_main)

# A module importing what libmx.dll lacks, for the loader's import check.
find_program(ZELROT_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
set(missing_import_lib ${CMAKE_BINARY_DIR}/lib/libmissing_import.a)
add_custom_command(OUTPUT ${missing_import_lib}
  COMMAND ${ZELROT_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/missing_import.def
          -l ${missing_import_lib}
  DEPENDS tests/windows/missing_import.def VERBATIM)
add_custom_target(missing_import_lib DEPENDS ${missing_import_lib})
add_library(missing_import MODULE tests/windows/missing_import.cpp tests/windows/entry.def)
add_dependencies(missing_import missing_import_lib)
target_link_libraries(missing_import PRIVATE mexhost_mx ${missing_import_lib})
set_target_properties(missing_import PROPERTIES PREFIX "" SUFFIX .dll)

# zelrot.dll loaded and called through the stand-in host, as MATLAB does.
add_executable(windows_gateway_tests
  tests/gateway/gateway_test.cpp
  tests/gateway/host_test.cpp
  tests/windows/dll_test.cpp)
target_compile_options(windows_gateway_tests PRIVATE ${zelrot_windows_test_options})
target_include_directories(windows_gateway_tests PRIVATE tests/kernels)
target_compile_definitions(windows_gateway_tests PRIVATE ZELROT_MODULE_PATH="zelrot.dll")
target_link_libraries(windows_gateway_tests PRIVATE mexhost_loader zelrot_kernels GTest::gtest)
add_dependencies(windows_gateway_tests zelrot_dll missing_import)

# Here the test programs run under Wine: quiet, with its prefix inside this
# tree and no dialogs (no Mono or Gecko installers). The first test creates
# the prefix; the others need it. On Windows they run as they are.
find_program(ZELROT_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
enable_testing()
if(CMAKE_HOST_WIN32)
  set(zelrot_wine_run "")
else()
  find_program(ZELROT_WINE wine REQUIRED)
  set(ZELROT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(ZELROT_WINEARCH win32)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/wine-run.sh.in
                 ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY FILE_PERMISSIONS
                 OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
  set(zelrot_wine_run ${CMAKE_BINARY_DIR}/wine-run.sh)
  add_test(NAME windows_wine_prefix COMMAND ${zelrot_wine_run} wineboot --init)
  set_tests_properties(windows_wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
endif()
add_test(NAME windows_kernel_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows_kernel_tests> --gtest_brief=1)
add_test(NAME windows_gateway_tests
         COMMAND ${zelrot_wine_run} $<TARGET_FILE:windows_gateway_tests> --gtest_brief=1)
set_tests_properties(windows_kernel_tests windows_gateway_tests PROPERTIES
  FIXTURES_REQUIRED wine
  TIMEOUT 900
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The DLL's export and import tables, read here with MinGW's objdump.
add_test(NAME windows_dll_tables
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/check-dll-tables.sh ${ZELROT_OBJDUMP}
                 $<TARGET_FILE:zelrot_dll>)

# zelrot.dll against the 64-bit emulation of its form: the two sets of cases of
# tests/linux32/samples_main.cpp (the program the 32-bit Linux module is
# compared with too), written sample by sample by the DLL through the stand-in
# host under Wine, and by the 32-bit Windows form compiled for x86-64 with the
# flags of the DLL's kernels, each at both precision settings. The files of
# each set and setting must be identical.
add_executable(windows_samples tests/linux32/samples_main.cpp)
target_compile_options(windows_samples PRIVATE ${zelrot_windows_test_options})
target_include_directories(windows_samples PRIVATE tests/kernels)
target_compile_definitions(windows_samples PRIVATE ZELROT_MODULE_PATH="zelrot.dll")
target_link_libraries(windows_samples PRIVATE mexhost_loader)
add_dependencies(windows_samples zelrot_dll)

if(NOT CMAKE_HOST_WIN32)
  find_program(ZELROT_HOST_CXX NAMES g++ c++ REQUIRED)
  set(zelrot_src ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set(zelrot_emulation ${CMAKE_BINARY_DIR}/windows32_samples_x86_64)
  add_custom_command(
    OUTPUT ${zelrot_emulation}
    COMMAND ${ZELROT_HOST_CXX} -m64 -std=c++17 -O3 -DNDEBUG -ffp-contract=off -DZELROT_WINDOWS32
            -I${zelrot_src} -I${CMAKE_CURRENT_SOURCE_DIR}/tests/kernels
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/linux32/samples_main.cpp
            ${zelrot_src}/kernels/x87/x87_windows32.cpp -o ${zelrot_emulation}
    DEPENDS tests/linux32/samples_main.cpp tests/samples/sample_cases.h
            tests/kernels/sample_bits.h tests/kernels/x87_control.h
            ${zelrot_src}/kernels/x87/x87_windows32.cpp ${zelrot_src}/kernels/x87/x87_arithmetic.h
            ${zelrot_src}/kernels/angle_table.h ${zelrot_src}/platforms/platform_forms.h
            ${zelrot_src}/kernels/turn_common.h
    COMMENT "Building the 32-bit Windows form for x86-64 (the 64-bit emulation)"
    VERBATIM)
  add_custom_target(windows32_samples_x86_64 ALL DEPENDS ${zelrot_emulation})

  foreach(set fixed extreme)
    foreach(bits 53 64)
      if(bits EQUAL 53)
        set(word 0x027f)
      else()
        set(word 0x037f)
      endif()
      if(set STREQUAL "fixed")
        set(name WindowsDll.SamplesEqualThe64BitEmulationAt${bits}Bits)
      else()
        set(name WindowsDll.ExtremeCasesEqualThe64BitEmulationAt${bits}Bits)
      endif()
      add_test(NAME ${name}
               COMMAND sh -c "\"$1\" \"$2\" $4 dll-$4-$5.txt $5 && \"$3\" $4 emulation-$4-$5.txt $5 && cmp dll-$4-$5.txt emulation-$4-$5.txt && wc -l < dll-$4-$5.txt"
                       samples ${zelrot_wine_run} $<TARGET_FILE:windows_samples>
                       ${zelrot_emulation} ${set} ${word}
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
    endforeach()
  endforeach()
endif()
