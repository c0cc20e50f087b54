#!/usr/bin/env bash
# Saving and opening a generated 1000-measure, 16-staff score under wine64,
# side by side with a plain copy of the same file.
#   bash bench/scorefiles/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" ScoreFilesBench.exe
