#!/usr/bin/env bash
# Measure spacing speed under wine64 with the program's music font installed.
#   bash bench/spacing/run.sh
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/build.sh" x86_64 >/dev/null
exe=$(find "$build" -name SpacingBench.exe | head -n 1)
[ -n "$exe" ] || { echo "no SpacingBench.exe under $build" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
"$build/wine-run.sh" "$exe"
