#!/usr/bin/env bash
# Screenshots of Stavio showing scores in its score windows: a generated two-page score and any
# files given (e.g. a MusicXML document of ../shared/corpus), each in a start of its own
# (tools/screenshot.sh), as PNG files in the build tree's test-output/score-window folder.
#   bash tools/score-window-shots.sh [file ...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64 >/dev/null
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
out="$build/test-output/score-window"
mkdir -p "$out"
winpath() { realpath -m "$1" | sed 's|^|Z:|; s|/|\\|g'; }
maker=$(find "$build" -name MakeScoreFixture.exe | head -n 1)
fixture="$out/two-pages.stv"
"$build/wine-run.sh" "$maker" "$(winpath "$fixture")" 2 >/dev/null
export STV_DISPLAY=$DISPLAY STV_SHOT_WAIT=${STV_SHOT_WAIT:-8}
bash "$repo/tools/screenshot.sh" "$out/two-pages.png" "$fixture"
for f in "$@"; do
  bash "$repo/tools/screenshot.sh" "$out/$(basename "${f%.*}").png" "$f"
done
