#!/usr/bin/env bash
# Runs one benchmark built beside the virtual MIDI device (the real timing library and the
# device's winmm) under wine64 with a private Xvfb display, with or without every processor
# kept busy beside it.
#   bash bench/common/run-beside-virtualmidi.sh <Target> [--load none|all] [arguments]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
target=${1:?usage: run-beside-virtualmidi.sh Target [--load none|all] [arguments]}
shift
load=none
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --load) load=${2:?--load none|all}; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ -f "$build/build.ninja" ] || bash "$repo/tools/build.sh" x86_64 >/dev/null || true
cmake --build "$build" --target "$target" >/dev/null
exe="$build/virtualmidi/$target.exe"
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
