#!/usr/bin/env bash
# scripts/configure-tree.sh TREE [TOOLCHAIN|-] [CMAKE OPTION...]: configures
# the build tree TREE from this source tree, the way every test script does:
# a new tree with Ninja when `ninja` is found (else CMake's default
# generator) and with the toolchain file TOOLCHAIN ("-" for none); a tree
# configured before keeps its generator and toolchain (CMake takes each only
# once) and only gets the options again.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# >= 2)) || { echo "usage: $0 TREE TOOLCHAIN|- [CMAKE OPTION...]" >&2; exit 2; }
tree=$1
toolchain=$2
shift 2

first=()
if [[ ! -f "$tree/CMakeCache.txt" ]]; then
  if command -v ninja >/dev/null; then
    first+=(-G Ninja)
  fi
  if [[ "$toolchain" != - ]]; then
    first+=(--toolchain "$toolchain")
  fi
fi
exec cmake -S . -B "$tree" "${first[@]}" "$@"
