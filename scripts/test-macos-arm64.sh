#!/usr/bin/env bash
# Cross-builds zelrot.mexmaca64, the module for MATLAB on Apple Silicon,
# and inspects it (scripts/test-macos.sh says what it checks).
exec "$(dirname "$0")/test-macos.sh" arm64
