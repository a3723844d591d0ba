#!/usr/bin/env bash
# Runs every test: installs what is missing, then builds and tests these
# trees at once, each with its log in build-logs/<name>.log:
#   linux-x86_64        build/: the plain build and its tests, the Octave
#                       tests and the Octave package among them
#   linux-x86_64-asan   build-asan/: the AddressSanitizer +
#                       UndefinedBehaviorSanitizer build and its tests
#   fuzz                build-fuzz/: each libFuzzer target, a short bounded
#                       run from its seeds (clang; scripts/fuzz.sh)
#   <platform>          build-<platform>/: each other platform's modules and
#                       tests (scripts/test-<platform>.sh)
# The cores are shared out among the trees (ZELROT_JOBS compile jobs and
# ZELROT_TEST_JOBS tests at once in each). One line per tree as it passes,
# with its time; the whole log of a tree that fails. Then the download for
# MATLAB from the modules just tested, written twice, the same bytes, each
# module the tested one, and the docs' links. Exits non-zero if anything
# fails, naming each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cores=$(nproc)
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# share TWELFTHS: that many twelfths of the cores, at least one. The shares
# below add up to some 1.7 times the cores: a tree is not compiling all the
# time (it links, waits for one long test, or runs its tests on fewer cores),
# and the others take up what it leaves.
share() {
  local n=$(((cores * $1 + 6) / 12))
  echo $((n < 1 ? 1 : n))
}

# The Octave tests (label octave) build their modules from the sources with
# Octave's own mex: they run while the tree builds, their output after the
# rest's.
plain_tree() {
  scripts/configure-tree.sh build - -DCMAKE_BUILD_TYPE=Release
  ctest --test-dir build/tests/octave --output-on-failure -j "$ZELROT_TEST_JOBS" \
    >build/octave-tests.log 2>&1 &
  local octave=$! status=0 octave_status=0
  # The rest of the tree has time to spare: it leaves the cores to the
  # Octave tests first.
  { nice -n 10 cmake --build build -j "$ZELROT_JOBS" &&
      nice -n 10 ctest --test-dir build --output-on-failure -LE octave -j "$ZELROT_TEST_JOBS"; } ||
    status=$?
  wait "$octave" || octave_status=$?
  cat build/octave-tests.log
  ((status == 0 && octave_status == 0))
}
# Debugging information of -g1 (functions and lines, inlined calls among
# them: all that a sanitizer's report shows) in place of -g's, which doubles
# the time to compile the kernels with the sanitizers.
sanitizer_tree() {
  scripts/configure-tree.sh build-asan - -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELROT_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  cmake --build build-asan -j "$ZELROT_JOBS"
  ctest --test-dir build-asan --output-on-failure -j "$ZELROT_TEST_JOBS"
}
# The kernels target takes most of the fuzzing: its runs are shared out among
# ZELROT_TEST_JOBS processes (the same number of runs in all).
fuzz_tree() {
  scripts/fuzz.sh -j "$ZELROT_TEST_JOBS" --runs 30000
}

# start NAME BUILD_TWELFTHS TEST_TWELFTHS NICENESS COMMAND...: starts one
# tree in the background, its output into its log, with at least two tests
# at once. The two long chains of work that set the time of the whole (the
# Octave tests, each a series of builds on one core, and the ARM tree's build
# and its tests under qemu) run at niceness 0; the sanitizer tree, with some
# time to spare, at 5; the others, with more, at 10: they take the cores the
# chains leave.
declare -A pid_tree started command
start() {
  local name=$1 build=$2 tests=$3 niceness=$4
  shift 4
  started[$name]=$EPOCHREALTIME
  command[$name]="$*"
  (
    export ZELROT_JOBS ZELROT_TEST_JOBS
    ZELROT_JOBS=$(share "$build")
    ZELROT_TEST_JOBS=$(share "$tests")
    ((ZELROT_TEST_JOBS >= 2)) || ZELROT_TEST_JOBS=2
    echo "test: $name: $* with ZELROT_JOBS=$ZELROT_JOBS ZELROT_TEST_JOBS=$ZELROT_TEST_JOBS"
    status=0
    renice -n "$niceness" -p "$BASHPID" >/dev/null
    (set -e; "$@") || status=$?
    # The processor time of everything the tree ran (user and system).
    times >"$logs/$name.cpu"
    exit "$status"
  ) </dev/null >"$logs/$name.log" 2>&1 &
  pid_tree[$!]=$name
}

begin=$EPOCHREALTIME
# The longest first.
start linux-x86_64 3 6 0 plain_tree
start linux-aarch64 3 5 0 scripts/test-linux-aarch64.sh
start linux-x86_64-asan 4 3 5 sanitizer_tree
start fuzz 2 3 10 fuzz_tree
start windows-x86_64 2 3 10 scripts/test-windows-x86_64.sh
start windows-i386 2 2 10 scripts/test-windows-i386.sh
start linux-i386 2 2 10 scripts/test-linux-i386.sh
start macos-x86_64 1 1 10 scripts/test-macos-x86_64.sh
start macos-arm64 1 1 10 scripts/test-macos-arm64.sh

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
failed=()
passed=0
while ((${#pid_tree[@]} > 0)); do
  status=0
  wait -n -p done "${!pid_tree[@]}" || status=$?
  name=${pid_tree[$done]}
  unset "pid_tree[$done]"
  took=$(seconds "${started[$name]}" "$EPOCHREALTIME")
  summary=$(grep -E '^[0-9]+% tests passed' "$logs/$name.log" | paste -sd ';' - | sed 's/;/; /g' || true)
  cpu=$(awk 'NR == 2 { split($1 " " $2, t, /[ms]/); printf "%.0f", t[1] * 60 + t[2] + t[3] * 60 + t[4] }' \
            "$logs/$name.cpu" 2>/dev/null || true)
  if ((status == 0)); then
    passed=$((passed + 1))
    echo "test: $name: passed in $took s, ${cpu:-?} s of processor time${summary:+ ($summary)}"
  else
    failed+=("$name")
    echo "test: $name: FAILED (exit $status) in $took s: ${command[$name]}; its log, $logs/$name.log:"
    sed 's/^/  | /' "$logs/$name.log"
    echo "test: $name: FAILED (end of its log)"
  fi
done

# step NAME COMMAND...: runs one short check after the trees, its output
# into its log.
step() {
  local name=$1
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "test: $name: passed"
  else
    failed+=("$name")
    echo "test: $name: FAILED: $*; its log, $logs/$name.log:"
    sed 's/^/  | /' "$logs/$name.log"
  fi
}

# The download for MATLAB from the modules just tested: written twice, the
# same bytes, each module the tested one.
if ((${#failed[@]} == 0)); then
  step release tests/release/check-release.sh
else
  echo "test: release: not checked (its modules' trees did not all pass)"
fi
step links scripts/check-links.sh  # every relative link of README.md and docs/*.md resolves

took=$(seconds "$begin" "$EPOCHREALTIME")
echo "test: $passed passed, ${#failed[@]} failed"
if ((${#failed[@]} > 0)); then
  echo "test: FAILED in $took s: ${failed[*]}" >&2
  exit 1
fi
echo "test: all tests passed in $took s"
