#!/usr/bin/env bash
# scripts/test-macos.sh x86_64|arm64: cross-builds zelrot.mexmaci64 (x86_64)
# or zelrot.mexmaca64 (arm64), the module for MATLAB on macOS, and beside it
# the batch function zelrot_batch and zelrot_rotate's compiled part
# zelrot_rotate_mex, and inspects each with LLVM's tools (it cannot run
# here): a Mach-O bundle of that architecture for macOS 10.9 (arm64: 11.0)
# and later that loads libmx, libmex and libmat by @rpath, exports
# _mexFunction alone, needs nothing the stubs of cmake/macos-stubs/ do not
# provide, calls the double-precision sine and cosine and the _700 dimension
# operations, and holds no fused multiply-add; the arm64 modules also carry
# a valid ad hoc signature, every page hash recomputed
# (tests/macos/check_code_signature.py).
# scripts/test-macos-x86_64.sh and test-macos-arm64.sh call it.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
case "$arch" in
  x86_64)
    ext=mexmaci64 cpu=X86_64 min_macos=10.9
    # vfmadd231ps, vfnmsub132ss ... and their non-VEX names
    fused_pattern='\bv?f(n)?m(add|sub)[0-9a-z]*' ;;
  arm64)
    ext=mexmaca64 cpu=ARM64 min_macos=11.0
    # the scalar and vector fused multiply-adds of AArch64
    fused_pattern='\b(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)\b' ;;
  *) echo "usage: $0 x86_64|arm64" >&2; exit 2 ;;
esac
tree=build-macos-$arch
stubs=cmake/macos-stubs
# ZELROT_JOBS compile jobs (default: the number of cores).
jobs=${ZELROT_JOBS:-$(nproc)}

scripts/configure-tree.sh "$tree" "cmake/toolchains/macos-$arch.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build "$tree" -j "$jobs"

tool() {
  local name
  for name in "$1" "$1-14" "$1-15" "$1-16" "$1-13"; do
    if command -v "$name" >/dev/null; then
      echo "$name"
      return
    fi
  done
  echo "test-macos: $1 not found (Debian package llvm)" >&2
  exit 1
}
objdump=$(tool llvm-objdump)
nm=$(tool llvm-nm)

failures=0
fail() {
  echo "test-macos: FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "test-macos: ok: $*"; }

# One module's checks; $2 lists the _700 operations it must call.
inspect() {
  local module=$1
  local headers minimum loaded exports provided undefined missing single fused op lib signature
  echo "test-macos: $module"
  headers=$("$objdump" --macho --private-headers "$module")

  # The Mach-O header: 64-bit, this architecture, file type bundle.
  if grep -Eq "^ *MH_MAGIC_64 +$cpu +[A-Z0-9_]+ +0x[0-9a-f]+ +BUNDLE " <<<"$headers"; then
    pass "$cpu MH_BUNDLE"
  else
    fail "not an $cpu Mach-O bundle: $(grep -A1 -m1 'magic' <<<"$headers" | tail -1)"
  fi

  # The oldest macOS: LC_VERSION_MIN_MACOSX (version) or LC_BUILD_VERSION (minos).
  minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }
                 /cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }' <<<"$headers")
  if [[ "$minimum" == "$min_macos" || "$minimum" == "$min_macos.0" ]]; then
    pass "minimum macOS $minimum"
  else
    fail "minimum macOS is '${minimum}', not $min_macos"
  fi

  # The libraries it loads, and no run path of its own.
  loaded=$(awk '/cmd LC_LOAD_DYLIB/ { d = 1 } d && $1 == "name" { print $2; d = 0 }' <<<"$headers")
  for lib in libmx libmex libmat; do
    if grep -qx "@rpath/$lib.dylib" <<<"$loaded"; then
      pass "LC_LOAD_DYLIB @rpath/$lib.dylib"
    else
      fail "no LC_LOAD_DYLIB @rpath/$lib.dylib (loads: $(echo $loaded))"
    fi
  done
  if grep -q 'cmd LC_RPATH' <<<"$headers"; then
    fail "carries an LC_RPATH"
  else
    pass "no LC_RPATH"
  fi

  # Exports: _mexFunction and nothing else.
  exports=$("$objdump" --macho --exports-trie "$module" | awk '/^0x[0-9A-Fa-f]+ / { print $2 }')
  if [[ "$exports" == "_mexFunction" ]]; then
    pass "exports _mexFunction alone"
  else
    fail "exports are: $(echo $exports)"
  fi

  # Every undefined symbol is one that a stub library provides.
  provided=$(sed -n '/symbols:/,/\]/p' "$stubs"/*.tbd | tr '[],' '   ' |
             tr -s ' ' '\n' | grep -v -e '^symbols:$' -e '^$' | sort -u)
  undefined=$("$nm" -u "$module" | awk 'NF { print $NF }' | sort -u)
  missing=$(comm -23 <(echo "$undefined") <(echo "$provided"))
  if [[ -z "$missing" ]]; then
    pass "every undefined symbol is provided by the stubs ($(echo $undefined | wc -w) symbols)"
  else
    fail "undefined symbols no stub provides: $(echo $missing)"
  fi

  # The double-precision sine and cosine, and no single-precision one.
  if grep -qx '___sincos_stret' <<<"$undefined" ||
     { grep -qx '_sin' <<<"$undefined" && grep -qx '_cos' <<<"$undefined"; }; then
    pass "calls the double-precision sine and cosine"
  else
    fail "does not call the double-precision sine and cosine"
  fi
  single=$(grep -Ex '_sinf|_cosf|_sincosf|___sincosf_stret' <<<"$undefined" || true)
  if [[ -z "$single" ]]; then
    pass "calls no single-precision sine or cosine"
  else
    fail "calls the single-precision $(echo $single)"
  fi

  # The dimension operations of the 64-bit interface.
  for op in $2; do
    if grep -qx "${op}_700" <<<"$undefined" && ! grep -qx "$op" <<<"$undefined"; then
      pass "calls ${op}_700"
    else
      fail "does not call ${op}_700 (alone)"
    fi
  done

  # No fused multiply-add anywhere in the code.
  fused=$("$objdump" -d "$module" | grep -Ec "$fused_pattern" || true)
  if [[ "$fused" == "0" ]]; then
    pass "no fused multiply-add instruction"
  else
    fail "$fused fused multiply-add instructions"
  fi

  # macOS on arm64 runs no unsigned code: the ad hoc signature ld64.lld writes
  # must hold for every page.
  if [[ $arch == arm64 ]]; then
    if signature=$(python3 tests/macos/check_code_signature.py "$module"); then
      pass "${signature#check_code_signature: }"
    else
      fail "the code signature does not hold"
    fi
  fi
}

for name in zelrot zelrot_batch zelrot_rotate_mex zelrot_resample_mex; do
  ops="_mxGetNumberOfDimensions _mxGetDimensions"
  [[ $name != zelrot ]] && ops="$ops _mxCreateNumericArray"
  inspect "$tree/$name.$ext" "$ops"
done

# The tree's own tests (its source list against build_zelrot's and the
# package's).
if [[ $arch == arm64 ]]; then
  ctest --test-dir "$tree" --output-on-failure -j "$jobs" || fail "the tree's tests"
fi

if ((failures > 0)); then
  echo "test-macos: $failures check(s) failed" >&2
  exit 1
fi
echo "test-macos: $tree/zelrot.$ext, zelrot_batch.$ext, zelrot_rotate_mex.$ext and zelrot_resample_mex.$ext passed every check"
