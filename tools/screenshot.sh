#!/usr/bin/env bash
# Writes a PNG of the screen with Stavio started on the given score files (as tools/run.sh starts
# it), then ends the program: screenshot.sh <out.png> [score files...]
# On a private Xvfb display (1280x1024) unless STV_DISPLAY names one. STV_SHOT_WAIT: seconds to
# wait after the frame appeared (default 3), for the windows to settle.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
out=${1:?usage: screenshot.sh <out.png> [score files...]}
shift
out=$(realpath -m "$out")
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64 >/dev/null
. "$repo/tools/xvfb.sh"
. "$repo/tools/stavio-start.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
stv_start_with_files "$build" "$@"
stv_wait_for_frame "$build"
sleep "${STV_SHOT_WAIT:-3}"
mkdir -p "$(dirname "$out")"
import -window root "$out"
echo "wrote $out"
