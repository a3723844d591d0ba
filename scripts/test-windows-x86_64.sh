#!/usr/bin/env bash
# Builds zelrot.mexw64, zelrot_batch.mexw64 and zelrot_rotate_mex.mexw64, the
# modules for MATLAB on 64-bit Windows, with MinGW-w64 in
# build-windows-x86_64/, and runs their tests under 64-bit Wine: the kernels
# against their oracle, the AVX2 forms against the reference, bands of rows
# against the whole call, the batch rotation's Windows threads against the
# raw kernels, the three modules loaded and called through the stand-in
# host's DLLs, and a fixed table of cases against the 64-bit Linux form with
# the correctly rounded sines built for this machine; and each module's
# export and import tables and code, read with MinGW's objdump. Wine runs
# quietly with its prefix inside the tree; its first start there creates the
# prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-windows-x86_64
jobs=${ZELROT_JOBS:-$(nproc)}

# A tree configured before keeps its toolchain (CMake names it only once).
if [[ -f "$tree/CMakeCache.txt" ]]; then
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release
else
  cmake -S . -B "$tree" --toolchain cmake/toolchains/windows-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$tree" -j "$jobs"

status=0
ctest --test-dir "$tree" --output-on-failure -j "$jobs" || status=$?
# Wait for this prefix's Wine server to go, so that nothing of the run stays
# behind.
WINEPREFIX="$PWD/$tree/wine-prefix" wineserver -w || true
exit "$status"
