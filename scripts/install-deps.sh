#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks for one job.
# Safe to run again: it installs nothing that is already there, and it never
# removes a package (apt-get install --no-remove; a conflict stops it with a
# message naming what apt would have removed).
#
#   scripts/install-deps.sh --demo     the demo: a C++ compiler, Octave and its
#                                      headers (mkoctfile)
#   scripts/install-deps.sh            build + every test: also CMake,
#                                      Ninja, GoogleTest, the 32-bit, MinGW-w64 and
#                                      clang/lld cross tools, Wine, qemu, the
#                                      arm64 cross libraries, MPFR, valgrind
#   scripts/install-deps.sh --bench    the tests' packages, plus Google
#                                      Benchmark, ITK and the Python packages of
#                                      the peer comparison
set -euo pipefail

mode="${1:---test}"
demo=(g++ octave liboctave-dev)
tests=("${demo[@]}" make cmake ninja-build pkg-config binutils libgtest-dev googletest
       g++-multilib g++-mingw-w64-i686 g++-mingw-w64-x86-64-posix wine wine32 wine64
       clang lld llvm libc++-dev musl-dev libclang-rt-14-dev valgrind
       qemu-user-static libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
       libgcc-12-dev-arm64-cross libmpfr-dev python3)
case "$mode" in
  --demo) packages=("${demo[@]}") ;;
  --test) packages=("${tests[@]}") ;;
  --bench) packages=("${tests[@]}" libbenchmark-dev python3-numpy python3-scipy python3-opencv
                     libinsighttoolkit5-dev) ;;
  *) echo "install-deps: unknown option '$mode' (use --demo, --bench or nothing)" >&2; exit 2 ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: would install these Debian packages: ${missing[*]}" >&2
  # The demo needs only the commands, however they were installed.
  if [[ "$mode" == --demo ]] && command -v octave-cli >/dev/null && command -v mkoctfile >/dev/null \
       && command -v "$(mkoctfile -p CXX | awk '{print $1}')" >/dev/null; then
    echo "install-deps: not root; octave-cli, mkoctfile and its compiler are here, so going on without them." >&2
    exit 0
  fi
  echo "install-deps: run this script as root (or install them yourself)." >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 and the 32-bit libraries come from Debian's i386 architecture.
if [[ " ${missing[*]} " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
# Ask apt first what it would do: if the set conflicts with something already
# installed, name it and stop rather than remove it. -s only simulates (it
# changes nothing); it runs without --no-remove on purpose, because only then
# does apt list what it would remove, which the message below names.
plan=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>&1 || true)
removals=$(grep '^Remv ' <<<"$plan" | awk '{print $2}' | tr '\n' ' ' || true)
if [[ -n "$removals" ]]; then
  echo "install-deps: installing ${missing[*]} would remove: $removals" >&2
  echo "install-deps: these conflict with what is asked for; nothing was installed or removed." >&2
  echo "install-deps: remove them yourself if you can do without them, then run this again." >&2
  exit 1
fi
apt-get install -y -qq --no-remove --no-install-recommends "${missing[@]}"
