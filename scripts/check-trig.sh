#!/usr/bin/env bash
# The exhaustive proof of zelrot's correctly rounded sine and cosine: builds
# tools/trig/check_trig.cpp with the source under test and compares both
# functions for all 2^32 float bit patterns with the correctly rounded single
# (a wide evaluation of our own, MPFR wherever that cannot decide). Prints a
# progress line, the mismatch counts (0 when it passes), how many inputs took
# the double-double path (none may be left undecided there) and the time.
# Several minutes on a dozen cores; not part of scripts/test.sh.
#   scripts/check-trig.sh [-j threads]    (default: every core)
#   scripts/check-trig.sh --validate N    the wide evaluation against MPFR on N random inputs
#   scripts/check-trig.sh --time          what one call costs, beside the host's sincosf
#   scripts/check-trig.sh --accurate-path the inputs of the double-double path, as the
#                                         block of tests/trig/accurate_path_inputs.h
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++17 -O2 -ffp-contract=off -Wall -Wextra -pthread -Isrc -Itests/trig \
  tools/trig/check_trig.cpp src/kernels/sincos_correctly_rounded.cpp -lmpfr -lgmp -o "$tmp/check_trig"
"$tmp/check_trig" "$@"
