#!/usr/bin/env bash
# Prints, one a line, the source files that a build of the module compiles for
# a target, as each of the two source builds would choose them:
#
#   scripts/module-sources.sh build_zelrot TARGET
#       build_zelrot.m's choice (run in octave-cli) for TARGET, a MATLAB
#       architecture (maca64, win64 ...) or a GNU host type
#       (aarch64-unknown-linux-gnu ...), or host for the Octave running it
#   scripts/module-sources.sh package COMPILER [OPTION...]
#       the Octave package's Makefile's choice when COMPILER (with its target
#       options) is the compiler: it reads the compiler's predefined macros
#
# The cross trees compare their own list (module-sources.txt) with both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
  build_zelrot)
    [[ $# == 2 ]] || { echo "usage: $0 build_zelrot TARGET" >&2; exit 2; }
    if [[ $2 == host ]]; then call="build_zelrot('-sources')"; else call="build_zelrot('-sources', '$2')"; fi
    octave-cli --norc --quiet --no-history --path "$root" \
      --eval "printf('%s\n', $call{:});" 2>/dev/null
    ;;
  package)
    shift
    (($# >= 1)) || { echo "usage: $0 package COMPILER [OPTION...]" >&2; exit 2; }
    make -s -C "$root/src" -f "$root/package/Makefile" print-sources TARGET_CXX="$*"
    ;;
  *)
    echo "usage: $0 build_zelrot TARGET | package COMPILER [OPTION...]" >&2
    exit 2
    ;;
esac
