# 64-bit macOS on x86-64: zelrot.mexmaci64 (cmake/macos-module.cmake).
set(zelrot_macos_suffix .mexmaci64)
set(zelrot_macos_arch maci64)
include(${CMAKE_CURRENT_LIST_DIR}/macos-module.cmake)
