#!/usr/bin/env bash
# Prints the generated block of src/kernels/sincos_correctly_rounded.cpp (the bits of
# 2/pi, pi/2 and the Taylor coefficients, from MPFR); with --check, fails
# unless the block in the source is exactly that.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++17 -O1 tools/trig/gen_sincos_constants.cpp -lmpfr -lgmp -o "$tmp/gen"
"$tmp/gen" > "$tmp/block"
if [[ "${1:-}" == --check ]]; then
  sed -n '/^\/\/ BEGIN GENERATED$/,/^\/\/ END GENERATED$/p' src/kernels/sincos_correctly_rounded.cpp \
    | sed '1d;$d' > "$tmp/source"
  diff -u "$tmp/block" "$tmp/source" && echo "gen-sincos-constants: the source holds the generated block"
else
  cat "$tmp/block"
fi
