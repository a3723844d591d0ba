#!/usr/bin/env bash
# scripts/test-windows.sh i386|x86_64: builds that Windows platform's modules
# with MinGW-w64 in build-windows-<platform>/ and runs the tree's tests under
# Wine (scripts/test-windows-i386.sh and test-windows-x86_64.sh say what
# each tree tests). Wine runs quietly with its prefix inside the tree, made
# (wineboot) while the tree builds.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  i386 | x86_64) platform=windows-$1 ;;
  *) echo "usage: $0 i386|x86_64" >&2; exit 2 ;;
esac
tree=build-$platform
# ZELROT_JOBS compile jobs and ZELROT_TEST_JOBS tests at once (each
# defaults to the number of cores).
jobs=${ZELROT_JOBS:-$(nproc)}
test_jobs=${ZELROT_TEST_JOBS:-$jobs}

scripts/configure-tree.sh "$tree" "cmake/toolchains/$platform.cmake" -DCMAKE_BUILD_TYPE=Release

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
  echo "test-$platform: wineboot --init failed ($tree/wine-prefix.log):" >&2
  cat "$tree/wine-prefix.log" >&2
fi
ctest --test-dir "$tree" --output-on-failure -j "$test_jobs"
