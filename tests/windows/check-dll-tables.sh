#!/usr/bin/env bash
# check-dll-tables.sh OBJDUMP DLL [i386|x86-64]: reads a built zelrot.dll
# (i386, the default), zelrot.mexw64, zelrot_batch.mexw64 or
# zelrot_rotate_mex.mexw64 (x86-64) with
# MinGW's objdump -p, as a Windows loader sees it, and checks that it is a
# PE32 i386 DLL (a PE32+ x86-64 one) that
#   - names itself by its own file name in its export table (the .def's
#     LIBRARY line) and exports exactly one function, mexFunction, by name,
#     as ordinal 1;
#   - imports the host operations its gateway calls by name from libmx.dll
#     and libmex.dll (the _700 dimension operations in the 64-bit modules;
#     the own lists of zelrot_batch.* and zelrot_rotate_mex.*), and
#     nothing from any DLL but those, libmat.dll and Windows' own (KERNEL32,
#     msvcrt): no GCC, C++ or thread runtime DLL.
set -euo pipefail
objdump=$1
dll=$2
machine=${3:-i386}
case "$machine" in
  i386) format=pei-i386 magic=010b kind=PE32 dims='' ;;
  x86-64) format=pei-x86-64 magic=020b kind=PE32+ dims=_700 ;;
  *) echo "check-dll-tables: unknown machine $machine" >&2; exit 2 ;;
esac

failures=0
fail() {
  echo "check-dll-tables: $*" >&2
  failures=$((failures + 1))
}

header=$("$objdump" -f "$dll")
grep -q "file format $format\$" <<<"$header" || fail "not a $format image: $header"
tables=$("$objdump" -p "$dll")
grep -q $'^\tDLL$' <<<"$tables" || fail "not marked as a DLL"
grep -q $'^Magic\t*'"$magic"$'\t('"$kind"')$' <<<"$tables" || fail "not a $kind image"

# Exports: the address table (ordinals) and the name table.
ordinals=$(awk '/^Export Address Table -- Ordinal Base/ {on = 1; next}
                on && /^\t\[/ {print; next}
                on && !/^\t\[/ && NF > 0 {on = 0}' <<<"$tables")
names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
             on && /^\t\[/ {print $NF; next}
             on && NF == 0 {on = 0}' <<<"$tables")
own_name=$(awk -F'\t+' '/^Name[[:space:]]/ {print $2; exit}' <<<"$tables" | awk '{print $NF}')
[[ $own_name == "$(basename "$dll")" ]] || fail "the export table names the DLL '$own_name'"
grep -q '^Ordinal Base[[:space:]]*1$' <<<"$tables" || fail "ordinal base is not 1"
[[ $(grep -c . <<<"$ordinals") == 1 ]] || fail "not exactly one exported address: $ordinals"
grep -q '+base\[   1\]' <<<"$ordinals" || fail "the export is not ordinal 1: $ordinals"
[[ $names == mexFunction ]] || fail "exported names are not just mexFunction: $names"

# Imports: "DLL Name: X", then one line per function (vma, hint, name).
imports=$(awk '/^The Import Tables/ {on = 1}
               /^The Export Tables/ || /^PE File Base Relocations/ {on = 0}
               on && /DLL Name:/ {dll = $3; print dll " -"; next}
               on && dll != "" && /^\t[0-9a-f]+\t/ {print dll " " $NF}' <<<"$tables")
allowed='^(KERNEL32\.dll|msvcrt\.dll|libmx\.dll|libmex\.dll|libmat\.dll)$'
dlls=$(awk '$2 == "-" {print $1}' <<<"$imports")
while read -r name; do
  [[ -z $name ]] && continue
  [[ $name =~ $allowed ]] || fail "imports from $name"
done <<<"$dlls"

host_imports=$(awk '$2 != "-" && ($1 == "libmx.dll" || $1 == "libmex.dll")' <<<"$imports" | sort)
if [[ $(basename "$dll") == zelrot_batch.* ]]; then
  # The batch function: it checks its arguments, then makes its output or
  # writes into the one it was given; its threads end at the host's exit
  # hook.
  expected=$(sort <<LIST
libmex.dll mexAtExit
libmex.dll mexErrMsgIdAndTxt
libmx.dll mxCreateNumericArray$dims
libmx.dll mxGetData
libmx.dll mxGetDimensions$dims
libmx.dll mxGetNumberOfDimensions$dims
libmx.dll mxGetNumberOfElements
libmx.dll mxGetScalar
libmx.dll mxIsComplex
libmx.dll mxIsNumeric
libmx.dll mxIsSingle
libmx.dll mxIsSparse
LIST
)
elif [[ $(basename "$dll") == zelrot_rotate_mex.* ]]; then
  # zelrot_rotate's compiled part: it looks at its arguments' classes and a
  # trailing 'Threads', N, asks the host for its thread count for a large
  # array, converts them into an array of its own and raises nothing; its
  # threads end at the host's exit hook.
  expected=$(sort <<LIST
libmex.dll mexAtExit
libmex.dll mexCallMATLAB
libmx.dll mxArrayToString
libmx.dll mxCreateNumericArray$dims
libmx.dll mxDestroyArray
libmx.dll mxFree
libmx.dll mxGetClassID
libmx.dll mxGetData
libmx.dll mxGetDimensions$dims
libmx.dll mxGetNumberOfDimensions$dims
libmx.dll mxGetNumberOfElements
libmx.dll mxGetScalar
libmx.dll mxIsComplex
libmx.dll mxIsSingle
libmx.dll mxIsSparse
LIST
)
else
  expected=$(sort <<LIST
libmex.dll mexErrMsgTxt
libmex.dll mexPrintf
libmx.dll mxArrayToString
libmx.dll mxGetData
libmx.dll mxGetDimensions$dims
libmx.dll mxFree
libmx.dll mxGetNumberOfDimensions$dims
libmx.dll mxIsComplex
libmx.dll mxIsSingle
LIST
)
fi
[[ $host_imports == "$expected" ]] ||
  fail "host operations imported:"$'\n'"$host_imports"$'\n'"expected:"$'\n'"$expected"

if ((failures > 0)); then
  echo "check-dll-tables: $dll: $failures problem(s)" >&2
  exit 1
fi
echo "check-dll-tables: $dll: one export (mexFunction @1); imports only from" $dlls
