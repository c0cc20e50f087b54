#!/usr/bin/env bash
# Measure spacing speed under wine64 with the program's music font installed.
#   bash bench/spacing/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" SpacingBench.exe
