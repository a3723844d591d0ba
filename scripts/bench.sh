#!/usr/bin/env bash
# Benchmarks: installs what is missing (Google Benchmark, ITK, Debian's Python
# with NumPy, SciPy and OpenCV), builds the benchmarks in build-bench/ and the
# Octave module in build-bench/octave/ (with build_zelrot), runs them all and
# prints the tables: zelrot on one and on every thread beside OpenCV, ITK,
# SciPy and a copy, with the ratios we aim for; then the batch work as Octave
# users call it (allocating, in place, zelrot_rotate, a loop of raw calls)
# beside the same work from C++; and the resampling methods of zelrot_rotate
# beside SciPy and OpenCV (bench/resample_peers.py).
#
#   scripts/bench.sh                 one run (a few minutes)
#   scripts/bench.sh --runs 3        three runs: medians and their spread
#   scripts/bench.sh --all-peers     SciPy on 512^3 too (tens of seconds a call)
#
# BENCH_JOBS sets the build's parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench

jobs="${BENCH_JOBS:-$(nproc)}"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZELROT_BENCH=ON
cmake --build build-bench -j "$jobs" --target zelrot_bench zelrot_threads zelrot_itk \
  zelrot_call_cost zelrot_batch_speed zelrot_resample_bench

rm -rf build-bench/octave
octave-cli --no-gui --norc --eval "build_zelrot('build-bench/octave')"
echo
# The time per call on small arrays beside that of one CPUID.
build-bench/bench/zelrot_call_cost
echo
/usr/bin/python3 bench/peers.py --build build-bench --octave build-bench/octave "$@"

# zelrot_rotate's fixed cost over the raw call, in Octave (bench/rotate_overhead.m).
echo
octave-cli --norc --quiet --no-history --path build-bench/octave --path bench --eval rotate_overhead

# The batch work from Octave, call by call, beside C++ (bench/octave_speed.m):
# a 256^3 volume, a 4096^2 image, 64 x 512^2 and 1000 x 64^3 (1 GiB of output),
# on one thread and on every thread; a minute or two.
echo
octave-cli --norc --quiet --no-history --path build-bench/octave --path bench \
  --eval "octave_speed('build-bench/bench/zelrot_batch_speed')"

# zelrot_rotate's resampling methods beside SciPy and OpenCV, one thread.
echo
/usr/bin/python3 bench/resample_peers.py build-bench
