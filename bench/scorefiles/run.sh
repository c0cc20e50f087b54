#!/usr/bin/env bash
# Saving and opening a generated 1000-measure, 16-staff score under wine64,
# side by side with a plain copy of the same file.
#   bash bench/scorefiles/run.sh
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/build.sh" x86_64 >/dev/null
exe=$(find "$build" -name ScoreFilesBench.exe | head -n 1)
[ -n "$exe" ] || { echo "no ScoreFilesBench.exe under $build" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
"$build/wine-run.sh" "$exe"
