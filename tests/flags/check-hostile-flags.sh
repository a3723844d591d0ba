#!/usr/bin/env bash
# The arithmetic holds whatever the compiler flags:
#   check-hostile-flags.sh NORMAL SOURCE_ROOT COMPILER...
# NORMAL is flags_results linked with the kernels as the project builds them.
# For each COMPILER (g++, clang++), the kernels, the correctly rounded sine and
# cosine and the batch threads are built again with the project's own flags
# followed by hostile ones (-march=native -ffp-contract=fast: fused
# multiply-adds wherever the compiler likes), linked with the same
# flags_results, and must print exactly NORMAL's lines. Then every source that
# holds such arithmetic must include fixed_arithmetic.h before anything else,
# and stop the build under -ffast-math and -ffinite-math-only with the message
# saying why.
set -euo pipefail
(($# >= 3)) || { echo "usage: $0 NORMAL SOURCE_ROOT COMPILER..." >&2; exit 2; }
normal=$1
root=$2
shift 2
src=$root/src
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

project_flags=(-std=c++17 -O3 -DNDEBUG -ffp-contract=off)
hostile_flags=(-march=native -ffp-contract=fast)
# The kernels and the threads as src/sources.txt lists them; every listed
# source is checked for the guards below.
kernels=()
guarded=()
while read -r kind path; do
  case $kind in
    kernel | kernel-x87 | beside) kernels+=("$src/$path"); guarded+=("$src/$path") ;;
    gateway) guarded+=("$src/$path") ;;
  esac
done < "$src/sources.txt"

"$normal" >"$tmp/normal.txt"
failed=0
for cxx in "$@"; do
  name=$(basename "$cxx")
  mkdir -p "$tmp/$name"
  objects=()
  pids=()
  for source in "${kernels[@]}"; do
    object=$tmp/$name/$(basename "$source" .cpp).o
    "$cxx" "${project_flags[@]}" "${hostile_flags[@]}" -I"$src" -c "$source" -o "$object" &
    pids+=($!)
    objects+=("$object")
  done
  "$cxx" "${project_flags[@]}" -I"$src" -c "$root/tests/flags/flags_results.cpp" \
    -o "$tmp/$name/flags_results.o" &
  pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid"; done
  "$cxx" "$tmp/$name/flags_results.o" "${objects[@]}" -pthread -o "$tmp/$name/flags_results"
  "$tmp/$name/flags_results" >"$tmp/$name.txt"
  if cmp -s "$tmp/normal.txt" "$tmp/$name.txt"; then
    echo "hostile flags: $name ${hostile_flags[*]}: the same $(wc -l <"$tmp/normal.txt") results as the normal build"
  else
    echo "hostile flags: $name ${hostile_flags[*]}: results differ from the normal build:"
    diff "$tmp/normal.txt" "$tmp/$name.txt" | head -20 || true
    failed=1
  fi
done

for source in "${guarded[@]}"; do
  first=$(grep -m1 '^#include' "$source")
  if [[ $first != '#include "fixed_arithmetic.h"'* ]]; then
    echo "hostile flags: $(basename "$source") includes $first before fixed_arithmetic.h"
    failed=1
  fi
done

for cxx in "$@"; do
  for flag in -ffast-math -ffinite-math-only; do
    for source in "${guarded[@]}"; do
      if "$cxx" -std=c++17 "$flag" -fsyntax-only -I"$src" -I"$root/mexhost/include" "$source" \
        >"$tmp/out.txt" 2>&1; then
        echo "hostile flags: $(basename "$cxx") $flag compiles $(basename "$source")"
        failed=1
      elif ! grep -q "zelrot: built with $flag" "$tmp/out.txt"; then
        echo "hostile flags: $(basename "$cxx") $flag stops $(basename "$source") without saying why:"
        head -5 "$tmp/out.txt" || true
        failed=1
      fi
    done
  done
  echo "hostile flags: $(basename "$cxx") refuses -ffast-math and -ffinite-math-only in ${#guarded[@]} sources"
done
exit "$failed"
