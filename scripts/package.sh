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
dist="$(realpath -m "${1:-$root/dist}")"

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
cat > "$top/CITATION" <<TEXT
To cite zelrot in publications, please use:

  The zelrot developers. zelrot: bit-reproducible rotation of images and
  volumes for MATLAB and GNU Octave, version $version ($date).

The source tree's CITATION.cff holds the same in the Citation File Format.
TEXT

# The module's sources: the gateway, every form of the kernels and every
# header, for pkg's build in src/ and for build_zelrot in inst/src.
sources=("$root/src/zelrot.cpp" "$root/src/zelrot_batch.cpp" "$root/src/batch.cpp"
         "$root"/src/rotation*.cpp "$root"/src/*.h)
cp "${sources[@]}" "$top/src/"
cp "${sources[@]}" "$top/inst/src/"
cp "$root/package/Makefile" "$top/src/Makefile"
cp "$root/package/post_install.m" "$top/post_install.m"
cp "$root/zelrot.m" "$root/zelrot_rotate.m" "$root/build_zelrot.m" "$root/Contents.m" "$top/inst/"

# The same tree gives the same archive, byte for byte.
mkdir -p "$dist"
archive="$dist/zelrot-$version.tar.gz"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="$date 00:00:00Z" --mode='u+rwX,go+rX,go-w' -cf - "zelrot-$version" \
  | gzip -9 -n > "$archive.partial"
mv "$archive.partial" "$archive"
echo "package: wrote $archive"
