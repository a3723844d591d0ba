#!/usr/bin/env bash
# Coverage-guided fuzzing of the kernels, the gateway, zelrot_batch's gateway
# and zelrot_rotate's compiled parts (tests/fuzz) with libFuzzer, built with
# clang and the address and undefined-behaviour sanitizers in build-fuzz/.
#
#   scripts/fuzz.sh [SECONDS]        every target for SECONDS (default 300)
#   scripts/fuzz.sh --runs N         every target for N executions (the test
#                                    command's short bounded runs)
#   -j N (before either form)        N fuzzing processes per target: with
#                                    SECONDS each runs that long; with
#                                    --runs the N executions are shared out
#                                    among them (the same total per target)
#
# The build takes ZELROT_JOBS compile jobs (default: the number of cores).
# Each target starts from its seeds in tests/fuzz/corpus/<target>/ and keeps
# what it learns in build-fuzz/corpus/<target>/; the repository is never
# written. Prints one line per target with its executions and a total line.
# Exits non-zero on any finding and prints the reproducer's path (under
# build-fuzz/findings/<target>/); replay it with
#   build-fuzz/fuzz_<target> <reproducer>        (ZELROT_FUZZ_SHOW=1 shows the case)
set -euo pipefail
cd "$(dirname "$0")/.."

processes=1
if [[ "${1:-}" == "-j" ]]; then
  processes=$2
  shift 2
fi
runs=
if [[ "${1:-}" == "--runs" ]]; then
  runs=$2
  what="$2 runs"
else
  seconds=${1:-300}
  limit=(-max_total_time="$seconds")
  what="$seconds s"
fi
targets=(kernels gateway rotate_mex batch resample_mex)

# The build's output is shown only if it fails.
mkdir -p build-fuzz
if ! { scripts/configure-tree.sh build-fuzz - -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELROT_FUZZ=ON &&
       cmake --build build-fuzz -j "${ZELROT_JOBS:-$(nproc)}"; } >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log
  echo "fuzz: the build failed (build-fuzz/build.log)" >&2
  exit 1
fi

logs=build-fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"
echo "fuzz: ${targets[*]}, $processes process(es) each, $what"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  for ((p = 0; p < processes; ++p)); do
    if [[ -n "$runs" ]]; then
      # Process p's share of the runs: together exactly $runs.
      limit=(-runs=$(( (runs * (p + 1)) / processes - (runs * p) / processes )))
    fi
    # The first folder takes the new inputs; the seeds are only read.
    build-fuzz/"fuzz_$target" "${limit[@]}" -max_len=8192 -timeout=20 -reload=1 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target/" \
        "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        >"$logs/$target.$p.log" 2>&1 &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
total=0
for target in "${targets[@]}"; do
  runs=0
  time=0
  for log in "$logs/$target".*.log; do
    line=$(grep -E '^stat::number_of_executed_units:' "$log" | tail -1 || true)
    count=${line##*: }
    runs=$((runs + ${count:-0}))
    line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    seconds_used=$(echo "$line" | awk '{print $5}')
    ((${seconds_used:-0} > time)) && time=$seconds_used
    found=$(grep -oE 'Test unit written to [^ ]+' "$log" | awk '{print $5}' || true)
    if [[ -n "$found" ]] || ! grep -qE '^Done [0-9]+ runs' "$log"; then
      status=1
      echo "fuzz: $target: FINDING (log $log)"
      grep -E '^(==[0-9]+==ERROR|SUMMARY|kernels fuzz|gateway fuzz|rotate_mex fuzz|batch fuzz|  case|  call)' "$log" | head -5
      for f in $found; do echo "fuzz: $target: reproducer $f"; done
    fi
  done
  total=$((total + runs))
  echo "fuzz: $target: $runs executions in ${time} s"
done
echo "fuzz: total: $total executions"
exit "$status"
