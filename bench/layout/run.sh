#!/usr/bin/env bash
# Reflow and layout speed under wine64.
#   bash bench/layout/run.sh
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/build.sh" x86_64 >/dev/null
exe=$(find "$build" -name LayoutBench.exe | head -n 1)
[ -n "$exe" ] || { echo "no LayoutBench.exe under $build" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
"$build/wine-run.sh" "$exe"
