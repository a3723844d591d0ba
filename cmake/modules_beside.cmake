# The modules that sit beside each 64-bit platform's zelrot module: the batch
# function zelrot_batch, zelrot_rotate's compiled part zelrot_rotate_mex and
# the compiled part of its resampling options, zelrot_resample_mex.
# A platform adds them with one line each after defining its zelrot module
# target:
#
#   zelrot_add_batch_module(<zelrot module target>)
#   zelrot_add_rotate_mex_module(<zelrot module target>)
#   zelrot_add_resample_mex_module(<zelrot module target>)
#
# Each makes the target <name>_<suffix of that target's name> (for
# zelrot_mexa64: zelrot_batch_mexa64, zelrot_rotate_mex_mexa64), file
# <name>.<ext>, built and linked exactly as the zelrot module is (its host
# libraries, export list, include folders, definitions, suffix and output
# folder), with src/<name>.cpp in place of the zelrot gateway:
#   zelrot_batch       with the threads and their scheduling (library
#                      zelrot_batch_core), beside the kernels;
#   zelrot_rotate_mex  likewise: a large rotation runs on the same threads;
#   zelrot_resample_mex  likewise: its orientations and bands run on them.

# A module NAME (src/NAME.cpp) beside MODULE, linked with LIBRARY besides
# what MODULE links.
function(zelrot_add_module_beside module name library)
  string(REGEX REPLACE "^zelrot_" "${name}_" target ${module})
  zelrot_gateway(gateway ${name})
  add_library(${target} MODULE ${gateway})
  target_link_libraries(${target} PRIVATE ${library})
  foreach(property LINK_LIBRARIES LINK_OPTIONS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
                   COMPILE_OPTIONS)
    get_target_property(value ${module} ${property})
    if(value)
      set_property(TARGET ${target} APPEND PROPERTY ${property} ${value})
    endif()
  endforeach()
  foreach(property PREFIX SUFFIX LIBRARY_OUTPUT_DIRECTORY CXX_VISIBILITY_PRESET
                   VISIBILITY_INLINES_HIDDEN SKIP_BUILD_RPATH INSTALL_RPATH LINK_DEPENDS)
    get_target_property(value ${module} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${target} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
endfunction()

function(zelrot_add_batch_core)
  if(NOT TARGET zelrot_batch_core)
    # The thread pool and its scheduling; no host code.
    zelrot_sources(beside_sources beside)
    add_library(zelrot_batch_core STATIC ${beside_sources})
    target_link_libraries(zelrot_batch_core PUBLIC zelrot_kernels)
    if(NOT WIN32)
      set(THREADS_PREFER_PTHREAD_FLAG ON)
      find_package(Threads REQUIRED)
      target_link_libraries(zelrot_batch_core PUBLIC Threads::Threads)
    endif()
  endif()
endfunction()

function(zelrot_add_batch_module module)
  zelrot_add_batch_core()
  zelrot_add_module_beside(${module} zelrot_batch zelrot_batch_core)
endfunction()

function(zelrot_add_rotate_mex_module module)
  zelrot_add_batch_core()
  zelrot_add_module_beside(${module} zelrot_rotate_mex zelrot_batch_core)
endfunction()

function(zelrot_add_resample_mex_module module)
  zelrot_add_batch_core()
  zelrot_add_module_beside(${module} zelrot_resample_mex zelrot_batch_core)
endfunction()
