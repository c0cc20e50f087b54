#!/usr/bin/env bash
# Building, reflow and layout speed under wine64 for scores of 250, 1000 and
# 4000 measures (or the counts given), each figure with its growth factor.
#   bash bench/layout/run.sh [count...]
# BUILD_DIR as for tools/test.sh.
[ $# -gt 0 ] || set -- 250 1000 4000
exec bash "$(dirname "$0")/../growth.sh" LayoutBench.exe "$@"
