#!/usr/bin/env bash
# Pulse32 timing under wine64 on the real multimedia timer, into the virtual
# MIDI device, with every processor kept busy by a CPU load beside it.
#   bash bench/pulse32/run.sh [measures]      (60 measures: two minutes)
# BUILD_DIR as for tools/test.sh; LOAD=<n> runs n busy loops (default: one per
# processor), LOAD=0 none.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/build.sh" x86_64 >/dev/null || true   # other targets may be broken
folder="$build/virtualmidi"
[ -f "$folder/Pulse32Bench.exe" ] || { echo "no $folder/Pulse32Bench.exe" >&2; exit 1; }

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap stop_load EXIT
loops=${LOAD:-$(nproc)}
if [ "$loops" -gt 0 ]; then
  for _ in $(seq "$loops"); do
    ( while :; do :; done ) &
    load_pids+=("$!")
  done
  echo "CPU load: ${#load_pids[@]} busy loops on $(nproc) processors"
fi

export STV_WINEPREFIX="$build/wineprefix"
WINEDLLOVERRIDES='winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d' \
  "$build/wine-run.sh" "$folder/Pulse32Bench.exe" "$@"
