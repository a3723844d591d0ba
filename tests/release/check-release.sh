#!/usr/bin/env bash
# check-release.sh: writes the MATLAB download twice (scripts/release.sh, into
# two fresh folders) and checks that
#   - both runs give the same bytes;
#   - it holds exactly the expected files under zelrot-<version>/ (each
#     64-bit platform's zelrot and zelrot_batch modules, and in private/ its
#     zelrot_rotate_mex and zelrot_resample_mex modules with their .m
#     forms), the two 32-bit
#     modules in 32-bit/ (copied next to zelrot.m, they use private/zelrot_rotate_mex.m);
#   - unpacked (with Python's zipfile, as any unzip reads it), each module is
#     byte for byte the one the test command built and tested, and the
#     functions, their help and LICENSE are those of the tree;
#   - the files have fixed dates and permissions (modules 755, the rest 644);
#   - its README.txt names every 64-bit module it holds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
version="$(tr -d '[:space:]' < "$root/VERSION")"
name="zelrot-$version-matlab.zip"

"$root/scripts/release.sh" "$work/first" >/dev/null
"$root/scripts/release.sh" "$work/second" >/dev/null
if ! cmp "$work/first/$name" "$work/second/$name"; then
  echo "check-release: FAIL: two runs of release.sh give different archives" >&2
  exit 1
fi
echo "check-release: ok: two runs give the same $(stat -c %s "$work/first/$name") bytes"

python3 - "$root" "$work/first/$name" "$version" <<'PYTHON'
import sys
import zipfile

root, archive, version = sys.argv[1:]
top = f"zelrot-{version}/"
expected = {
    top + "zelrot.mexw64": "build-windows-x86_64/zelrot.mexw64",
    top + "zelrot.mexa64": "build/zelrot.mexa64",
    top + "zelrot.mexmaci64": "build-macos-x86_64/zelrot.mexmaci64",
    top + "zelrot.mexmaca64": "build-macos-arm64/zelrot.mexmaca64",
    top + "zelrot_batch.mexw64": "build-windows-x86_64/zelrot_batch.mexw64",
    top + "zelrot_batch.mexa64": "build/zelrot_batch.mexa64",
    top + "zelrot_batch.mexmaci64": "build-macos-x86_64/zelrot_batch.mexmaci64",
    top + "zelrot_batch.mexmaca64": "build-macos-arm64/zelrot_batch.mexmaca64",
    top + "private/zelrot_rotate_mex.mexw64": "build-windows-x86_64/zelrot_rotate_mex.mexw64",
    top + "private/zelrot_rotate_mex.mexa64": "build/zelrot_rotate_mex.mexa64",
    top + "private/zelrot_rotate_mex.mexmaci64": "build-macos-x86_64/zelrot_rotate_mex.mexmaci64",
    top + "private/zelrot_rotate_mex.mexmaca64": "build-macos-arm64/zelrot_rotate_mex.mexmaca64",
    top + "private/zelrot_rotate_mex.m": "toolbox/private/zelrot_rotate_mex.m",
    top + "private/zelrot_resample_mex.mexw64": "build-windows-x86_64/zelrot_resample_mex.mexw64",
    top + "private/zelrot_resample_mex.mexa64": "build/zelrot_resample_mex.mexa64",
    top + "private/zelrot_resample_mex.mexmaci64":
        "build-macos-x86_64/zelrot_resample_mex.mexmaci64",
    top + "private/zelrot_resample_mex.mexmaca64":
        "build-macos-arm64/zelrot_resample_mex.mexmaca64",
    top + "private/zelrot_resample_mex.m": "toolbox/private/zelrot_resample_mex.m",
    top + "zelrot.m": "toolbox/zelrot.m",
    top + "zelrot_batch.m": "toolbox/zelrot_batch.m",
    top + "zelrot_rotate.m": "toolbox/zelrot_rotate.m",
    top + "Contents.m": "toolbox/Contents.m",
    top + "LICENSE": "LICENSE",
    top + "32-bit/zelrot.mexglx": "build-linux-i386/zelrot.mexglx",
    top + "32-bit/zelrot.dll": "build-windows-i386/zelrot.dll",
}
failures = []
with zipfile.ZipFile(archive) as z:
    if z.testzip() is not None:
        failures.append(f"corrupt member {z.testzip()}")
    names = {i.filename for i in z.infolist() if not i.filename.endswith("/")}
    want = set(expected) | {top + "README.txt"}
    if names != want:
        failures.append(f"members {sorted(names ^ want)} unexpected or missing")
    for info in z.infolist():
        mode = (info.external_attr >> 16) & 0o777
        extension = info.filename.rsplit("/", 1)[-1].rsplit(".", 1)[-1]
        is_module = info.filename.endswith("/") or extension == "dll" or extension.startswith("mex")
        if mode != (0o755 if is_module else 0o644):
            failures.append(f"{info.filename}: mode {oct(mode)}")
        if info.date_time[3:] != (0, 0, 0):
            failures.append(f"{info.filename}: date {info.date_time}")
    for member, source in expected.items():
        if member in names and z.read(member) != open(f"{root}/{source}", "rb").read():
            failures.append(f"{member} is not the tested {source}")
    readme = z.read(top + "README.txt").decode()
    if f"zelrot {version}" not in readme or "addpath" not in readme:
        failures.append("README.txt lacks the version or the addpath step")
    for member in expected:
        if ".mex" in member and member.rsplit("/", 1)[-1] not in readme:
            failures.append(f"README.txt does not name {member.rsplit('/', 1)[-1]}")
for failure in failures:
    print(f"check-release: FAIL: {failure}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"check-release: ok: {len(names)} files, every module the tested one")
PYTHON
