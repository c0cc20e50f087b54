#!/usr/bin/env bash
# Reflow and layout speed under wine64.
#   bash bench/layout/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" LayoutBench.exe
