# The batch function, zelrot_batch, as a module beside each 64-bit platform's
# zelrot module. A platform adds it with one line after defining its zelrot
# module target:
#
#   zelrot_add_batch_module(<zelrot module target>)
#
# which makes the target zelrot_batch_<suffix of that target's name> (for
# zelrot_mexa64: zelrot_batch_mexa64), file zelrot_batch.<ext>, built and
# linked exactly as the zelrot module is (its host libraries, export list,
# include folders, definitions, suffix and output folder), with the batch
# gateway and the thread pool (library zelrot_batch_core) in place of the
# zelrot gateway.
set(zelrot_batch_source_dir ${CMAKE_CURRENT_LIST_DIR}/..)

function(zelrot_add_batch_module module)
  if(NOT TARGET zelrot_batch_core)
    # The thread pool and its scheduling; no host code.
    add_library(zelrot_batch_core STATIC ${zelrot_batch_source_dir}/src/batch.cpp)
    target_link_libraries(zelrot_batch_core PUBLIC zelrot_kernels)
    if(NOT WIN32)
      set(THREADS_PREFER_PTHREAD_FLAG ON)
      find_package(Threads REQUIRED)
      target_link_libraries(zelrot_batch_core PUBLIC Threads::Threads)
    endif()
  endif()
  string(REGEX REPLACE "^zelrot_" "zelrot_batch_" target ${module})
  add_library(${target} MODULE ${zelrot_batch_source_dir}/src/zelrot_batch.cpp)
  target_link_libraries(${target} PRIVATE zelrot_batch_core)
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
  set_target_properties(${target} PROPERTIES OUTPUT_NAME zelrot_batch)
endfunction()
