#!/usr/bin/env bash
# Builds zelrot.dll, the module for MATLAB on 32-bit Windows, with MinGW-w64
# in build-windows-i386/, and runs its tests: the 32-bit Windows kernels
# against their oracle at both x87 precision settings, and zelrot.dll loaded
# and called through the stand-in host's DLLs, both under Wine; its samples of
# the fixed and the extreme cases at both settings against the 32-bit Windows
# form compiled for x86-64; and the DLL's export and import tables, read with
# MinGW's objdump. Wine runs quietly with
# its prefix inside the tree, made (wineboot) while the tree builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-windows-i386
# ZELROT_JOBS compile jobs and ZELROT_TEST_JOBS tests at once (each
# defaults to the number of cores).
jobs=${ZELROT_JOBS:-$(nproc)}
test_jobs=${ZELROT_TEST_JOBS:-$jobs}

scripts/configure-tree.sh "$tree" cmake/toolchains/windows-i386.cmake -DCMAKE_BUILD_TYPE=Release

# Wine's prefix (some seconds to make) is made while the tree builds, by the
# tree's own wine-run.sh, so that the first test finds it ready; the tests'
# own wineboot then only starts Wine in it. Whatever way this script ends,
# it waits for that run and for this prefix's Wine server to go, so that
# nothing of the run stays behind.
"$tree/wine-run.sh" wineboot --init >"$tree/wine-prefix.log" 2>&1 &
prefix=$!
finish() {
  wait "$prefix" 2>/dev/null || true
  WINEPREFIX="$PWD/$tree/wine-prefix" wineserver -w || true
}
trap finish EXIT

cmake --build "$tree" -j "$jobs"
if ! wait "$prefix"; then
  echo "test-windows-i386: wineboot --init failed ($tree/wine-prefix.log):" >&2
  cat "$tree/wine-prefix.log" >&2
fi
ctest --test-dir "$tree" --output-on-failure -j "$test_jobs"
