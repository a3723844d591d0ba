#!/usr/bin/env bash
# Runs every test: installs what is missing, then the plain build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, and the Octave tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELROT_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The libFuzzer targets, a short bounded run each from their seeds (clang).
scripts/fuzz.sh --runs 30000

# The other platforms' modules, each in its own tree (scripts/test-<platform>.sh).
scripts/test-macos-x86_64.sh
scripts/test-macos-arm64.sh
scripts/test-windows-i386.sh
scripts/test-windows-x86_64.sh
scripts/test-linux-i386.sh
scripts/test-linux-aarch64.sh

# The download for MATLAB from the modules just tested: written twice, the
# same bytes, each module the tested one.
tests/release/check-release.sh

scripts/check-links.sh  # every relative link of README.md and docs/*.md resolves
echo "test: all tests passed"
