#!/usr/bin/env bash
# Writes dist/zelrot-<version>-matlab.zip (into the folder given as the first
# argument instead, if any): the ready-built modules for MATLAB, as the test
# command built and tested them, with the functions and their help, so that
# MATLAB users need no compiler:
#
#   zelrot-<version>/zelrot.mexw64, zelrot.mexa64, zelrot.mexmaci64,
#                    zelrot.mexmaca64, the batch function's modules beside
#                    them (zelrot_batch.mexw64, ...), zelrot.m,
#                    zelrot_batch.m, zelrot_rotate.m, Contents.m, LICENSE,
#                    README.txt
#   zelrot-<version>/private/zelrot_rotate_mex.mexw64, .mexa64, .mexmaci64,
#                    .mexmaca64 (zelrot_rotate's compiled part) and
#                    zelrot_rotate_mex.m (its interpreted form, for the
#                    platforms without a compiled one); the same for
#                    zelrot_resample_mex (its resampling options; the
#                    interpreted form refuses them)
#   zelrot-<version>/32-bit/zelrot.mexglx, zelrot.dll (old 32-bit MATLAB,
#                    copied beside zelrot.m; no batch function there:
#                    zelrot_rotate loops over raw calls through
#                    private/zelrot_rotate_mex.m)
#
# The modules are taken from the build trees of scripts/test.sh (build/,
# build-windows-x86_64/, build-macos-x86_64/, build-macos-arm64/,
# build-linux-i386/, build-windows-i386/); it stops if one is missing. The
# same files give the same archive, byte for byte: fixed order, dates (the
# version's date in CHANGELOG.md), permissions and compression.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="$(realpath -m "${1:-$root/dist}")"

version="$(tr -d '[:space:]' < "$root/VERSION")"
if [[ ! "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "release: VERSION holds '$version', not MAJOR.MINOR.PATCH" >&2
  exit 1
fi
date="$(sed -n "s/^## \[${version//./\\.}\] - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)\$/\1/p" \
        "$root/CHANGELOG.md" | head -n 1)"
if [[ -z "$date" ]]; then
  echo "release: CHANGELOG.md has no heading '## [$version] - YYYY-MM-DD'" >&2
  exit 1
fi

# archive name <- file in the tree
top="zelrot-$version"
files=(
  "$top/zelrot.mexw64=build-windows-x86_64/zelrot.mexw64"
  "$top/zelrot.mexa64=build/zelrot.mexa64"
  "$top/zelrot.mexmaci64=build-macos-x86_64/zelrot.mexmaci64"
  "$top/zelrot.mexmaca64=build-macos-arm64/zelrot.mexmaca64"
  "$top/zelrot_batch.mexw64=build-windows-x86_64/zelrot_batch.mexw64"
  "$top/zelrot_batch.mexa64=build/zelrot_batch.mexa64"
  "$top/zelrot_batch.mexmaci64=build-macos-x86_64/zelrot_batch.mexmaci64"
  "$top/zelrot_batch.mexmaca64=build-macos-arm64/zelrot_batch.mexmaca64"
  "$top/private/zelrot_rotate_mex.mexw64=build-windows-x86_64/zelrot_rotate_mex.mexw64"
  "$top/private/zelrot_rotate_mex.mexa64=build/zelrot_rotate_mex.mexa64"
  "$top/private/zelrot_rotate_mex.mexmaci64=build-macos-x86_64/zelrot_rotate_mex.mexmaci64"
  "$top/private/zelrot_rotate_mex.mexmaca64=build-macos-arm64/zelrot_rotate_mex.mexmaca64"
  "$top/private/zelrot_rotate_mex.m=toolbox/private/zelrot_rotate_mex.m"
  "$top/private/zelrot_resample_mex.mexw64=build-windows-x86_64/zelrot_resample_mex.mexw64"
  "$top/private/zelrot_resample_mex.mexa64=build/zelrot_resample_mex.mexa64"
  "$top/private/zelrot_resample_mex.mexmaci64=build-macos-x86_64/zelrot_resample_mex.mexmaci64"
  "$top/private/zelrot_resample_mex.mexmaca64=build-macos-arm64/zelrot_resample_mex.mexmaca64"
  "$top/private/zelrot_resample_mex.m=toolbox/private/zelrot_resample_mex.m"
  "$top/zelrot.m=toolbox/zelrot.m"
  "$top/zelrot_batch.m=toolbox/zelrot_batch.m"
  "$top/zelrot_rotate.m=toolbox/zelrot_rotate.m"
  "$top/Contents.m=toolbox/Contents.m"
  "$top/LICENSE=LICENSE"
  "$top/README.txt=package/README-matlab.txt"
  "$top/32-bit/zelrot.mexglx=build-linux-i386/zelrot.mexglx"
  "$top/32-bit/zelrot.dll=build-windows-i386/zelrot.dll"
)
for entry in "${files[@]}"; do
  if [[ ! -f "$root/${entry#*=}" ]]; then
    echo "release: ${entry#*=} is missing: run scripts/test.sh first (it builds and tests every module)" >&2
    exit 1
  fi
done

mkdir -p "$dist"
archive="$dist/zelrot-$version-matlab.zip"
python3 - "$root" "$archive.partial" "$date" "$version" "${files[@]}" <<'PYTHON'
import sys
import zipfile

root, archive, date, version, *entries = sys.argv[1:]
year, month, day = (int(part) for part in date.split("-"))
stamp = (year, month, day, 0, 0, 0)


def info(name, mode):
    entry = zipfile.ZipInfo(name, date_time=stamp)
    entry.create_system = 3  # Unix, so that the permissions below count
    entry.external_attr = mode << 16
    entry.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
    return entry


members = sorted((entry.split("=", 1) for entry in entries), key=lambda pair: pair[0])
# Every folder that holds a member, and each folder above it.
folders = sorted({"/".join(parts[:depth]) + "/"
                  for parts in (name.split("/") for name, _ in members)
                  for depth in range(1, len(parts))})
with zipfile.ZipFile(archive, "w") as out:
    for folder in folders:
        out.writestr(info(folder, 0o40755), b"")
    for name, source in members:
        data = open(f"{root}/{source}", "rb").read()
        if name.endswith("README.txt"):
            data = data.replace(b"@VERSION@", version.encode())
        mode = 0o100755 if name.rsplit(".", 1)[-1].startswith("mex") or name.endswith(".dll") \
            else 0o100644
        out.writestr(info(name, mode), data, compresslevel=9)
PYTHON
mv "$archive.partial" "$archive"
echo "release: wrote $archive"
