#!/usr/bin/env bash
# ARM Linux (aarch64): cross-builds the kernels, the module, the stand-in host
# and the tests of 64-bit Linux with clang and lld against Debian's arm64
# cross libraries in build-linux-aarch64/, and runs the tests under
# qemu-aarch64-static: the kernels against the oracle, the gateway tests on
# the aarch64 module, the batch function's tests (its threads against the raw
# kernels, and zelrot_batch.mexa64 through the stand-in host),
# zelrot_rotate_mex.mexa64 through the stand-in host beside the module, a
# fixed table of cases against the x86-64 reference, the module's source
# list against build_zelrot's and the package's, and no fused multiply-add
# in any module. Called by scripts/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-linux-aarch64
# ZELROT_JOBS compile jobs and ZELROT_TEST_JOBS tests at once (each
# defaults to the number of cores): the tests under qemu take one core each,
# so the long ones run side by side.
jobs=${ZELROT_JOBS:-$(nproc)}
test_jobs=${ZELROT_TEST_JOBS:-$jobs}

scripts/configure-tree.sh "$tree" cmake/toolchains/linux-aarch64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$tree" -j "$jobs"
ctest --test-dir "$tree" --output-on-failure -j "$test_jobs"
