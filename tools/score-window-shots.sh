#!/usr/bin/env bash
# Screenshots of Stavio showing scores in its score windows under a private Xvfb display: a
# generated two-page score and any files given (e.g. a MusicXML document of ../shared/corpus),
# each started alone, as PNG files in the build tree's test-output/score-window folder (out of git).
#   bash tools/score-window-shots.sh [file ...]
# STV_SHOT_WAIT: seconds to let Stavio open a file before the picture (default 15).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64 >/dev/null
if [ ! -f "$build/bin/Stavio.exe" ]; then
  echo "Stavio is not built yet: the program's window arrives with the application frame."
  exit 0
fi
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
out="$build/test-output/score-window"
mkdir -p "$out"
winpath() { realpath -m "$1" | sed 's|^|Z:|; s|/|\\|g'; }
maker=$(find "$build" -name MakeScoreFixture.exe | head -n 1)
fixture="$out/two-pages.stv"
"$build/wine-run.sh" "$maker" "$(winpath "$fixture")" 2
shoot() {
  local file=$1 name=$2
  "$build/wine-run.sh" "$build/bin/Stavio.exe" "$(winpath "$file")" >/dev/null 2>&1 &
  local pid=$!
  sleep "${STV_SHOT_WAIT:-15}"
  import -window root "$out/$name.png"
  echo "$out/$name.png"
  WINEPREFIX=$STV_WINEPREFIX /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
}
shoot "$fixture" two-pages
for f in "$@"; do
  shoot "$f" "$(basename "${f%.*}")"
done
