#!/usr/bin/env bash
# The 32-bit Linux module: configures and builds the i386 tree (zelrot.mexglx,
# the stand-in host in 32-bit, GoogleTest from Debian's sources) and runs its
# tests. Called by scripts/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
# ZELROT_JOBS compile jobs and ZELROT_TEST_JOBS tests at once (each
# defaults to the number of cores).
jobs=${ZELROT_JOBS:-$(nproc)}
test_jobs=${ZELROT_TEST_JOBS:-$jobs}

scripts/configure-tree.sh build-linux-i386 cmake/toolchains/linux-i386.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-linux-i386 -j "$jobs"
ctest --test-dir build-linux-i386 --output-on-failure -j "$test_jobs"
