#!/usr/bin/env bash
# A generated 16-staff score played live for about a minute as Stavio plays it:
# the program's rendering and feeding answer the real timing library's data
# requests, the library sends into the virtual MIDI device; with or without
# every processor kept busy beside it.
#   bash bench/playback/run-live.sh [--load none|all] [measures]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
load=none
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --load) load=${2:?--load none|all}; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ -f "$build/build.ninja" ] || bash "$repo/tools/build.sh" x86_64 >/dev/null || true
cmake --build "$build" --target PlaybackLiveBench >/dev/null
exe="$build/virtualmidi/PlaybackLiveBench.exe"
[ -f "$exe" ] || { echo "no $exe" >&2; exit 1; }

. "$repo/tools/xvfb.sh"
. "$repo/bench/common/load.sh"
trap 'stv_stop_load; stv_stop_display' EXIT
stv_start_display
stv_prepare_prefix "$build"
stv_start_load "$load"
status=0
WINEDLLOVERRIDES='winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d' "$build/wine-run.sh" "$exe" "${args[@]}" || status=$?
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
