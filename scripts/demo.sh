#!/usr/bin/env bash
# The demo: installs what is missing (as root on Debian 12), builds the Octave
# module with build_zelrot.m into build-demo/ (toolbox/ is copied there too),
# and runs demo/zelrot_demo.m in octave-cli on a synthetic image and volume
# made in code. The pictures go to demo-output/ (or the folder given as the
# first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo
out="$(realpath -m "${1:-demo-output}")"
# The demo runs inside build-demo/: Octave searches the current folder first,
# and in the repository root zelrot.m would stand in front of the module.
octave-cli --norc --quiet --no-history --eval "
  build_zelrot('build-demo');
  cd('build-demo');
  addpath(fullfile('..', 'demo'));
  zelrot_demo('$out');
"
echo "demo: pictures in $out/"
