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
# quietly with its prefix inside the tree, made (wineboot) while the tree
# builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-windows-x86_64
# ZELROT_JOBS compile jobs and ZELROT_TEST_JOBS tests at once (each
# defaults to the number of cores).
jobs=${ZELROT_JOBS:-$(nproc)}
test_jobs=${ZELROT_TEST_JOBS:-$jobs}

scripts/configure-tree.sh "$tree" cmake/toolchains/windows-x86_64.cmake -DCMAKE_BUILD_TYPE=Release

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
  echo "test-windows-x86_64: wineboot --init failed ($tree/wine-prefix.log):" >&2
  cat "$tree/wine-prefix.log" >&2
fi
ctest --test-dir "$tree" --output-on-failure -j "$test_jobs"
