#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests, the demo and
# the benchmarks need and this machine lacks. Safe to run again: it installs
# nothing that is already there.
#
#   scripts/install-deps.sh            build + tests + demo (compilers, CMake,
#                                      GoogleTest, Octave, the 32-bit, MinGW-w64
#                                      and clang/lld cross tools, Wine)
#   scripts/install-deps.sh --bench    also Google Benchmark and the Python
#                                      packages of the peer comparison
set -euo pipefail

packages=(g++ make cmake pkg-config binutils libgtest-dev googletest octave liboctave-dev
          g++-multilib g++-mingw-w64-i686 wine wine32 clang lld llvm libc++-dev musl-dev
          libclang-rt-14-dev valgrind)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev python3 python3-numpy python3-scipy python3-opencv)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  echo "install-deps: run this script as root (or install them yourself)." >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 and the 32-bit libraries come from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
