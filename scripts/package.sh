#!/usr/bin/env bash
# Writes the Octave package dist/zelrot-<version>.tar.gz (into the folder
# given as the first argument instead, if any). Octave builds it from source:
#   pkg install dist/zelrot-<version>.tar.gz     (no network needed)
#   pkg load zelrot
# The version comes from VERSION, the date from that version's heading in
# CHANGELOG.md. The archive's inst/ is also a complete folder for MATLAB:
# build_zelrot there builds the module from inst/src.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The output folder, made absolute (portably: no realpath -m).
dist="${1:-$root/dist}"
mkdir -p -- "$dist"
dist="$(cd -- "$dist" && pwd)"

version="$(tr -d '[:space:]' < "$root/VERSION")"
if [[ ! "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package: VERSION holds '$version', not MAJOR.MINOR.PATCH" >&2
  exit 1
fi
date="$(sed -n "s/^## \[${version//./\\.}\] - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)\$/\1/p" \
        "$root/CHANGELOG.md" | head -n 1)"
if [[ -z "$date" ]]; then
  echo "package: CHANGELOG.md has no heading '## [$version] - YYYY-MM-DD'" >&2
  exit 1
fi

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
top="$stage/zelrot-$version"
mkdir -p "$top/inst/src" "$top/src"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$root/package/DESCRIPTION.in" \
    > "$top/DESCRIPTION"
cp "$root/package/INDEX" "$top/INDEX"
cp "$root/LICENSE" "$top/COPYING"
cp "$root/CHANGELOG.md" "$top/NEWS"
year="${date%%-*}"
cat > "$top/CITATION" <<TEXT
To cite zelrot in publications, please use:

  The zelrot developers. zelrot: bit-reproducible rotation of images and
  volumes for MATLAB and GNU Octave, version $version ($date).

A BibTeX entry for LaTeX users:

  @software{zelrot,
    author  = {{The zelrot developers}},
    title   = {zelrot: bit-reproducible rotation of images and volumes for
               {MATLAB} and {GNU Octave}},
    version = {$version},
    date    = {$date},
    year    = {$year},
    license = {BSD-3-Clause}
  }

The same in the Citation File Format is the file CITATION.cff in the
package's folder: fullfile(pkg('list', 'zelrot'){1}.dir, 'CITATION.cff').
TEXT

# The module's sources, every one that src/sources.txt lists, in their
# folders, with the list itself: for pkg's build in src/ and for
# build_zelrot in inst/src.
sources=(sources.txt)
while read -r kind path; do
  [[ -z $kind || $kind == \#* ]] && continue
  sources+=("$path")
done < "$root/src/sources.txt"
for dest in "$top/src" "$top/inst/src"; do
  (cd "$root/src" && cp --parents "${sources[@]}" "$dest/")
done
cp "$root/package/Makefile" "$top/src/Makefile"
cp "$root/package/post_install.m" "$top/post_install.m"
cp "$root/toolbox/zelrot.m" "$root/toolbox/zelrot_batch.m" "$root/toolbox/zelrot_rotate.m" \
   "$root/toolbox/Contents.m" "$root/build_zelrot.m" \
   "$root/CITATION.cff" "$top/inst/"
mkdir -p "$top/inst/private"
cp "$root/toolbox/private/zelrot_rotate_mex.m" "$root/toolbox/private/zelrot_resample_mex.m" \
   "$top/inst/private/"

# With GNU tar (tar on Linux, gtar elsewhere) the same tree gives the same
# archive, byte for byte: names sorted, owner, times and modes fixed. Any
# other tar writes a package that installs the same, but whose bytes carry
# this machine's owners and times.
archive="$dist/zelrot-$version.tar.gz"
gnutar=""
for t in tar gtar; do
  if command -v "$t" >/dev/null && "$t" --version 2>/dev/null | grep -q 'GNU tar'; then
    gnutar="$t"
    break
  fi
done
if [[ -n "$gnutar" ]]; then
  "$gnutar" -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
      --mtime="$date 00:00:00Z" --mode='u+rwX,go+rX,go-w' -cf - "zelrot-$version" \
    | gzip -9 -n > "$archive.partial"
else
  echo "package: no GNU tar (tar or gtar) here; the archive is not byte-for-byte reproducible" >&2
  chmod -R u+rwX,go+rX,go-w "$top"
  (cd "$stage" && tar -cf - "zelrot-$version") | gzip -9 -n > "$archive.partial"
fi
mv "$archive.partial" "$archive"
echo "package: wrote $archive"
