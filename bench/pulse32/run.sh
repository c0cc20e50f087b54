#!/usr/bin/env bash
# Pulse32 timing under wine64 on the real timer, into the virtual MIDI device:
# 60 measures of 4/4 at tempo 120 (two minutes), 8 tracks of sixteenths on 2
# outputs, with or without every processor kept busy beside it.
#   bash bench/pulse32/run.sh [--load none|all] [--nice N] [measures]
#     --load none   nothing else is started (the default)
#     --load all    one busy loop on every processor for the whole run
#     --nice N      runs Wine at Linux niceness N (a negative N needs
#                   CAP_SYS_NICE): Wine 8 gives its threads no Linux priority
#                   of their own, so this shows what the timer thread's
#                   time-critical priority would be worth
# BUILD_DIR as for tools/test.sh.  The machine's load average is printed
# before and after: a machine shared with other work is not quiet.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
load=none
niceness=
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --load) load=${2:?--load none|all}; shift 2 ;;
    --nice) niceness=${2:?--nice N}; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
# Only the benchmark and what it runs with are built.
[ -f "$build/build.ninja" ] || bash "$repo/tools/build.sh" x86_64 >/dev/null || true
cmake --build "$build" --target Pulse32Bench >/dev/null
folder="$build/virtualmidi"
[ -f "$folder/Pulse32Bench.exe" ] || { echo "no $folder/Pulse32Bench.exe" >&2; exit 1; }

. "$repo/bench/common/load.sh"
trap stv_stop_load EXIT
stv_start_load "$load"
[ -z "$niceness" ] || echo "Wine at niceness $niceness"

export STV_WINEPREFIX="$build/wineprefix"
run=("$build/wine-run.sh" "$folder/Pulse32Bench.exe" "${args[@]}")
[ -z "$niceness" ] || run=(nice -n "$niceness" "${run[@]}")
status=0
WINEDLLOVERRIDES='winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d' "${run[@]}" || status=$?
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
