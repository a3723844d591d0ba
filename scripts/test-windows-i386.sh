#!/usr/bin/env bash
# Builds zelrot.dll, the module for MATLAB on 32-bit Windows, with MinGW-w64
# in build-windows-i386/, and runs its tests: the 32-bit Windows kernels
# against their oracle at both x87 precision settings, and zelrot.dll loaded
# and called through the stand-in host's DLLs, both under Wine; its samples of
# the fixed and the extreme cases at both settings against the 32-bit Windows
# form compiled for x86-64; and the DLL's export and import tables, read with
# MinGW's objdump.
exec "$(dirname "$0")/test-windows.sh" i386
