#!/usr/bin/env bash
# Cross-builds zelrot.mexmaci64, the module for MATLAB on Intel macOS,
# and inspects it (scripts/test-macos.sh says what it checks).
exec "$(dirname "$0")/test-macos.sh" x86_64
