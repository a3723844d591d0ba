#!/usr/bin/env bash
# Builds zelrot.dll, the module for MATLAB on 32-bit Windows, with MinGW-w64
# in build-windows-i386/, and runs its tests: the 32-bit Windows kernels
# against their oracle at both x87 precision settings, and zelrot.dll loaded
# and called through the stand-in host's DLLs, both under Wine; its samples of
# the fixed and the extreme cases at both settings against the 32-bit Windows
# form compiled for x86-64; and the DLL's export and import tables, read with
# MinGW's objdump. Wine runs quietly with
# its prefix inside the tree; its first start there creates the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-windows-i386

# A tree configured before keeps its toolchain (CMake names it only once).
if [[ -f "$tree/CMakeCache.txt" ]]; then
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release
else
  cmake -S . -B "$tree" --toolchain cmake/toolchains/windows-i386.cmake -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$tree" -j "$(nproc)"

status=0
ctest --test-dir "$tree" --output-on-failure -j "$(nproc)" || status=$?
# Wait for this prefix's Wine server to go, so that nothing of the run stays
# behind.
WINEPREFIX="$PWD/$tree/wine-prefix" wineserver -w || true
exit "$status"
