# The modules' sources, as src/sources.txt lists them (a kind, then a path
# under src/, one a line). Every build reads that list; nothing globs src/.
#
#   zelrot_sources(<variable> <kind>...)
#       the absolute paths of the entries of those kinds, in the list's order
#   zelrot_gateway(<variable> <module name>)
#       the absolute path of the module's gateway, mex/<module name>.cpp
set(zelrot_source_root ${CMAKE_CURRENT_LIST_DIR}/../src)
get_filename_component(zelrot_source_root ${zelrot_source_root} ABSOLUTE)
set(zelrot_source_list ${zelrot_source_root}/sources.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${zelrot_source_list})

function(zelrot_sources variable)
  file(STRINGS ${zelrot_source_list} lines REGEX "^[a-z0-9-]+ +[^ #]+$")
  set(paths)
  foreach(line ${lines})
    string(REGEX MATCH "^([a-z0-9-]+) +([^ #]+)$" matched "${line}")
    if(CMAKE_MATCH_1 IN_LIST ARGN)
      list(APPEND paths ${zelrot_source_root}/${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${variable} ${paths} PARENT_SCOPE)
endfunction()

function(zelrot_gateway variable module)
  zelrot_sources(gateways gateway)
  set(path ${zelrot_source_root}/mex/${module}.cpp)
  if(NOT path IN_LIST gateways)
    message(FATAL_ERROR "src/sources.txt lists no gateway mex/${module}.cpp")
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()
