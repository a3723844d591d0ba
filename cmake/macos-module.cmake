# The module for MATLAB on 64-bit macOS, included by the platform files with
# zelrot_macos_suffix (.mexmaci64, .mexmaca64) and zelrot_macos_arch (maci64,
# maca64) set: zelrot.mexmaci64 (x86-64, macOS 10.9 and later) or
# zelrot.mexmaca64 (arm64, macOS 11 and later), a Mach-O bundle that exports
# _mexFunction and nothing else
# and loads libmx, libmex and libmat by @rpath, as MATLAB's own are named. It
# carries no run path of its own: @rpath resolves through the run paths of
# the MATLAB executable that loads it.
#
# On a Mac it is built against the MATLAB at Matlab_ROOT_DIR (its
# extern/include headers, the dylibs in bin/maci64 or bin/maca64), found by FindMatlab when
# not given. Elsewhere (the cross-builds of cmake/toolchains/macos-*.cmake)
# it is built against the stand-in host's mex.h and the stubs in
# cmake/macos-stubs/, and can only be inspected, not run.
set(zelrot_macos_exports ${CMAKE_CURRENT_SOURCE_DIR}/src/mex/exports/zelrot.exp-mac)

add_library(zelrot_macos_module MODULE ${zelrot_gateway_source})
target_link_libraries(zelrot_macos_module PRIVATE zelrot_kernels)

if(CMAKE_HOST_APPLE)
  if(NOT Matlab_ROOT_DIR)
    find_package(Matlab)
  endif()
  if(NOT Matlab_ROOT_DIR OR NOT EXISTS "${Matlab_ROOT_DIR}/extern/include/mex.h")
    message(FATAL_ERROR "zelrot: give the MATLAB installation with "
                        "-DMatlab_ROOT_DIR=/Applications/MATLAB_R20xxy.app")
  endif()
  set(zelrot_matlab_libraries)
  foreach(lib mx mex mat)
    find_library(ZELROT_MATLAB_LIB${lib} NAMES ${lib}
                 PATHS ${Matlab_ROOT_DIR}/bin/${zelrot_macos_arch} NO_DEFAULT_PATH REQUIRED)
    list(APPEND zelrot_matlab_libraries ${ZELROT_MATLAB_LIB${lib}})
  endforeach()
  target_include_directories(zelrot_macos_module PRIVATE ${Matlab_ROOT_DIR}/extern/include)
  # The interface with 32-bit dimensions (the _700 names), as mex
  # -compatibleArrayDims builds.
  target_compile_definitions(zelrot_macos_module PRIVATE MATLAB_MEX_FILE MX_COMPAT_32
                             MATLAB_DEFAULT_RELEASE=R2017b)
else()
  set(zelrot_macos_stubs ${CMAKE_CURRENT_SOURCE_DIR}/cmake/macos-stubs)
  set(zelrot_matlab_libraries ${zelrot_macos_stubs}/libmx.tbd ${zelrot_macos_stubs}/libmex.tbd
                              ${zelrot_macos_stubs}/libmat.tbd)
  target_include_directories(zelrot_macos_module PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mexhost/include)
endif()

# The exported-symbols list alone decides what is public: ld64 refuses to
# export a symbol compiled hidden, and MATLAB's mex.h does not mark
# mexFunction visible in every release, so nothing is compiled hidden here.
# -dead_strip drops what the module never calls: the other platforms' forms
# compiled into the kernel library (and the single-precision sine of the
# 64-bit Linux form with them). libmat is never called, but ld64 keeps every
# library it is given.
target_link_libraries(zelrot_macos_module PRIVATE ${zelrot_matlab_libraries})
target_link_options(zelrot_macos_module PRIVATE
                    "LINKER:-exported_symbols_list,${zelrot_macos_exports}"
                    "LINKER:-dead_strip" "LINKER:-undefined,error")
set_target_properties(zelrot_macos_module PROPERTIES
  OUTPUT_NAME zelrot
  PREFIX ""
  SUFFIX ${zelrot_macos_suffix}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  SKIP_BUILD_RPATH ON
  INSTALL_RPATH ""
  LINK_DEPENDS ${zelrot_macos_exports})

# zelrot_batch, zelrot_rotate_mex and zelrot_resample_mex beside it, linked
# alike.
zelrot_add_batch_module(zelrot_macos_module)
zelrot_add_rotate_mex_module(zelrot_macos_module)
zelrot_add_resample_mex_module(zelrot_macos_module)
