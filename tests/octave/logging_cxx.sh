#!/bin/sh
# Stands in for the compiler during the Octave build test: records the
# command line, then runs the real compiler with it unchanged.
printf '%s\n' "$*" >> "$ZELROT_CXX_LOG"
exec ${ZELROT_REAL_CXX:-g++} "$@"
