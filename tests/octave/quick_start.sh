#!/usr/bin/env bash
# The README's Quick start as a newcomer meets it: the code blocks of that
# section, taken from README.md as they stand, run line for line from the
# root folder of a fresh copy of the source tree, each route in a clean
# Octave (no startup files) whose home folder is a temporary one, so that
# neither pkg nor savepath reaches the real user's files.
#   the package route: the shell block, then the Octave block, with the
#     package prefix and both package lists in the work folder;
#   the folder route: the first MATLAB block (its folder lies in that home
#     folder), and then a second session with the startup files, in which
#     the folder savepath kept must still be on the path;
#   the raw call: the last MATLAB block, after each route.
# Usage: quick_start.sh SOURCE_ROOT WORK_FOLDER
set -euo pipefail
root="$(cd "$1" && pwd)"
work="$2"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# A copy of the tracked files, as a clone has them (the working tree's
# contents, so uncommitted edits are tested too).
repo="$work/zelrot"
mkdir -p "$repo"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z) | while IFS= read -r -d '' f; do
    if [[ -e "$root/$f" ]]; then
      mkdir -p "$repo/$(dirname "$f")"
      cp -p "$root/$f" "$repo/$f"
    fi
  done
else
  cp -R "$root/." "$repo/"
  rm -rf "$repo"/build* "$repo/dist" "$repo/demo-output"
fi

# The Quick start's code blocks, in order, one file each: blockN.LANGUAGE.
blocks="$work/blocks"
mkdir -p "$blocks"
awk -v dir="$blocks" '
  /^## Quick start$/ { inside = 1; next }
  inside && /^## / { inside = 0 }
  inside && /^```[a-z]+$/ { n++; file = sprintf("%s/block%d.%s", dir, n, substr($0, 4)); printf "" > file; next }
  inside && /^```$/ { file = ""; next }
  inside && file != "" { print >> file }
' "$root/README.md"
found="$(cd "$blocks" && ls | sort -t k -k 2 -n | tr '\n' ' ')"
if [[ "$found" != "block1.sh block2.octave block3.matlab block4.matlab " ]]; then
  echo "quick_start: expected the blocks sh, octave, matlab, matlab in the Quick start; found: $found" >&2
  exit 1
fi
raw="$blocks/block4.matlab"

octave=(octave-cli --norc --quiet --no-history)

echo "quick_start: package route"
home="$work/home-package"
mkdir -p "$home"
(cd "$repo" && HOME="$home" bash -euo pipefail "$blocks/block1.sh")
{
  cat <<OCTAVE
pkg('prefix', '$work/packages', '$work/packages');
pkg('local_list', '$work/octave_packages');
pkg('global_list', '$work/octave_packages_global');
OCTAVE
  cat "$blocks/block2.octave"
  cat <<'OCTAVE'
assert(strncmp(which('zelrot_rotate'), pkg('prefix'), numel(pkg('prefix'))), ...
       'zelrot_rotate resolves to %s', which('zelrot_rotate'));
assert(exist('zelrot') == 3, 'zelrot resolves to %s', which('zelrot'));
assert(isa(out, 'single') && isequal(size(out), size(img)) && any(out(:) ~= 0), 'the package route gave no image');
[passed, total] = test('zelrot_rotate', 'quiet');
assert(total > 0 && passed == total, 'test zelrot_rotate: %d of %d passed', passed, total);
OCTAVE
  cat "$raw"
  cat <<'OCTAVE'
assert(isa(out, 'single') && isequal(size(out), size(img)) && any(out(:) ~= 0), 'the raw call wrote nothing');
OCTAVE
} > "$work/package_route.m"
(cd "$repo" && HOME="$home" "${octave[@]}" "$work/package_route.m")

echo "quick_start: folder route"
home="$work/home-folder"
mkdir -p "$home"
{
  cat "$blocks/block3.matlab"
  cat <<OCTAVE
assert(strncmp(folder, '$home', numel('$home')), 'the folder %s is not in the temporary home folder', folder);
OCTAVE
  cat <<'OCTAVE'
assert(strcmp(which('zelrot_rotate'), fullfile(folder, 'zelrot_rotate.m')), ...
       'zelrot_rotate resolves to %s', which('zelrot_rotate'));
assert(exist('zelrot') == 3, 'zelrot resolves to %s', which('zelrot'));
assert(isa(out, 'single') && isequal(size(out), size(vol)) && any(out(:) ~= 0), 'the folder route gave no volume');
OCTAVE
  cat "$raw"
  cat <<'OCTAVE'
assert(isa(out, 'single') && isequal(size(out), size(img)) && any(out(:) ~= 0), 'the raw call wrote nothing');
OCTAVE
} > "$work/folder_route.m"
(cd "$repo" && HOME="$home" "${octave[@]}" "$work/folder_route.m")
if [[ ! -f "$home/.octaverc" ]]; then
  echo "quick_start: savepath wrote no $home/.octaverc" >&2
  exit 1
fi
# A later session, with the startup files savepath wrote: the folder is
# still on the path, ahead of anything in the clone.
(cd "$repo" && HOME="$home" octave-cli --quiet --no-history --eval "
  folder = fileparts(which('zelrot_rotate'));
  assert(strncmp(folder, '$home', numel('$home')), 'zelrot_rotate resolves to %s', which('zelrot_rotate'));
  assert(exist('zelrot') == 3, 'zelrot resolves to %s', which('zelrot'));
  out = zelrot_rotate(single(magic(8)), 90);
  assert(any(out(:) ~= 0));
")
echo "quick_start: every Quick-start snippet ran as written"
