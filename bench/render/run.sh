#!/usr/bin/env bash
# Page drawing speed under wine64 and Xvfb: every page of the 1000-measure, 16-staff score at
# 100 % and at 300 dpi, milliseconds per page.
#   bash bench/render/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" RenderBench.exe "$@"
