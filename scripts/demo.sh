#!/usr/bin/env bash
# The demo: installs what is missing (as root on Debian 12: a C++ compiler,
# Octave and its headers, nothing else), builds the Octave module with
# build_zelrot.m into build-demo/ (the functions of toolbox/ are copied
# there too), and runs demo/zelrot_demo.m in octave-cli on a synthetic image
# and volume made in code. The pictures go to demo-output/ (or the folder
# given as the first argument; any name, relative or absolute).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo
out="${1:-demo-output}"
mkdir -p -- "$out"
out="$(cd -- "$out" && pwd)"
# The folder reaches Octave through the environment, never as Octave code,
# so no character in its name can end a string or run anything.
ZELROT_DEMO_OUTPUT="$out" octave-cli --norc --quiet --no-history --eval "
  build_zelrot('build-demo');
  addpath(fullfile(pwd, 'build-demo'));
  addpath(fullfile(pwd, 'demo'));
  zelrot_demo(getenv('ZELROT_DEMO_OUTPUT'));
"
echo "demo: pictures in $out/"
