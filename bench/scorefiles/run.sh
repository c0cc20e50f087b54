#!/usr/bin/env bash
# Saving and opening generated 16-staff scores of 250, 1000 and 4000 measures
# (or the counts given) under wine64, side by side with a plain copy of the
# same file; each figure with its growth factor.
#   bash bench/scorefiles/run.sh [count...]
# BUILD_DIR as for tools/test.sh.
[ $# -gt 0 ] || set -- 250 1000 4000
exec bash "$(dirname "$0")/../growth.sh" ScoreFilesBench.exe "$@"
