#!/usr/bin/env bash
# Benchmarks: installs what is missing (Google Benchmark, Debian's Python with
# NumPy, SciPy and OpenCV), builds with the benchmarks in build-bench/, runs
# them, and prints the side-by-side table with the other libraries.
#
#   scripts/bench.sh                 everything (peers skip 512^3)
#   scripts/bench.sh --all-peers     the peers on 512^3 too (slow)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZELROT_BENCH=ON
cmake --build build-bench -j "$(nproc)" --target zelrot_bench

results=build-bench/bench-results.json
# Three repetitions of each benchmark; the table takes their median.
build-bench/bench/zelrot_bench --benchmark_repetitions=3 --benchmark_out="$results" \
  --benchmark_out_format=json
echo
/usr/bin/python3 bench/peers.py --results "$results" "$@"

# zelrot_rotate's fixed cost over the raw call, in Octave (bench/rotate_overhead.m).
echo
octave-cli --norc --quiet --no-history --eval "build_zelrot('build-bench/octave-module');"
octave-cli --norc --quiet --no-history --path build-bench/octave-module --path bench --eval rotate_overhead
