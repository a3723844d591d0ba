#!/usr/bin/env bash
# valgrind memcheck over the module as its hosts run it:
#   1. the gateway tests: the built zelrot.mexa64 called through the stand-in
#      host (build-memcheck/, with debugging information);
#   2. an Octave session that loads zelrot.mex, goes through every message,
#      makes a 2-D and a 3-D call, calls zelrot_rotate with arguments of
#      every class its compiled part takes or declines, and zelrot_batch in
#      both forms (tests/memcheck/memcheck_session.m).
# Invalid reads and writes, uses of undefined values, bad frees and memory
# definitely lost all count. Octave's own start-up allocations, which it never
# frees, are suppressed by tests/memcheck/octave.supp (each entry says why);
# nothing else is. Exits non-zero on any error that remains.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tree=build-memcheck

cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tree" -j 4 --target gateway_tests >/dev/null
# Octave's own mex command, with Octave's flags (which include -g).
# The folder reaches Octave through the environment, never inside the code.
ZELROT_MODULE_DIR="$root/$tree/octave" \
  octave-cli --norc --quiet --no-history --eval "build_zelrot(getenv('ZELROT_MODULE_DIR'));" >/dev/null

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite --errors-for-leak-kinds=definite
          --keep-debuginfo=yes --num-callers=30)
status=0

echo "memcheck: gateway tests through the stand-in host"
if LD_LIBRARY_PATH="$root/$tree/mexhost" "${memcheck[@]}" --child-silent-after-fork=yes --log-file="$tree/gateway.memcheck" \
     "$tree/tests/gateway/gateway_tests" --gtest_brief=1 >"$tree/gateway.out" 2>&1; then
  echo "memcheck: gateway tests: $(grep 'ERROR SUMMARY' "$tree/gateway.memcheck" | sed 's/^==[0-9]*== //')"
else
  status=1
  echo "memcheck: gateway tests: FAILED (see $tree/gateway.memcheck, $tree/gateway.out)"
  grep -E 'ERROR SUMMARY|^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|[0-9,]+ .*definitely)' \
    "$tree/gateway.memcheck" | head -20 || true
  tail -5 "$tree/gateway.out"
fi

echo "memcheck: Octave session"
# Outside the repository, whose zelrot.m would stand in front of the module.
if (cd "$tree" && ZELROT_MODULE_DIR="$root/$tree/octave" \
      "${memcheck[@]}" --suppressions="$root/tests/memcheck/octave.supp" \
      --log-file=octave.memcheck \
      octave-cli --norc --quiet --no-history --path "$root/tests/octave" \
        --path "$root/tests/memcheck" --eval "memcheck_session(getenv('ZELROT_MODULE_DIR'))" \
      >octave.out 2>&1); then
  echo "memcheck: Octave session: $(grep 'ERROR SUMMARY' "$tree/octave.memcheck" | sed 's/^==[0-9]*== //')"
else
  status=1
  echo "memcheck: Octave session: FAILED (see $tree/octave.memcheck, $tree/octave.out)"
  grep -E 'ERROR SUMMARY|^==[0-9]+== (Invalid|Conditional|Use of|Mismatched|[0-9,]+ .*definitely)|mexFunction|zelrot' \
    "$tree/octave.memcheck" | head -20 || true
  tail -5 "$tree/octave.out"
fi

exit "$status"
