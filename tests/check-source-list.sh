#!/usr/bin/env bash
# src/sources.txt is the one list every build reads: it must name each source
# and header under src/ once, name nothing that is missing, and keep base
# names unique (the host's mex commands name object files by base name).
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
failed=0
listed=$(sed -n 's/^[a-z0-9-]\{1,\}  *\([^ #]*\) *$/\1/p' "$src/sources.txt" | sort)
present=$(cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's#^\./##' | sort)
if [[ -n $(uniq -d <<<"$listed") ]]; then
  echo "source list: named twice: $(uniq -d <<<"$listed" | tr '\n' ' ')"
  failed=1
fi
missing=$(comm -13 <(uniq <<<"$listed") <(echo "$present"))
absent=$(comm -23 <(uniq <<<"$listed") <(echo "$present"))
[[ -z $missing ]] || { echo "source list: not listed: $(tr '\n' ' ' <<<"$missing")"; failed=1; }
[[ -z $absent ]] || { echo "source list: listed but absent: $(tr '\n' ' ' <<<"$absent")"; failed=1; }
same=$(grep '\.cpp$' <<<"$listed" | sed 's#.*/##' | sort | uniq -d)
[[ -z $same ]] || { echo "source list: base names shared: $(tr '\n' ' ' <<<"$same")"; failed=1; }
if ((failed == 0)); then echo "source list: $(wc -l <<<"$listed") files, each under src/ once"; fi
exit "$failed"
