#!/usr/bin/env bash
# Builds zelrot.mexw64, zelrot_batch.mexw64 and zelrot_rotate_mex.mexw64, the
# modules for MATLAB on 64-bit Windows, with MinGW-w64 in
# build-windows-x86_64/, and runs their tests under 64-bit Wine: the kernels
# against their oracle, the AVX2 forms against the reference, bands of rows
# against the whole call, the batch rotation's Windows threads against the
# raw kernels, the three modules loaded and called through the stand-in
# host's DLLs, and a fixed table of cases against the 64-bit Linux form with
# the correctly rounded sines built for this machine; and each module's
# export and import tables and code, read with MinGW's objdump.
exec "$(dirname "$0")/test-windows.sh" x86_64
