#!/usr/bin/env bash
# Recording under wine64 on the real timer, from the virtual MIDI device: notes
# played into its input at known times while a 4/4 score at 120 records, the
# transcribed ticks against the times played (median, p99, max), with or
# without every processor kept busy beside it.
#   bash bench/playback/run-recording.sh [--load none|all] [--nice N] [measures]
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
case "$load" in none|all) ;; *) echo "--load none|all, not $load" >&2; exit 2 ;; esac
# Every processor the machine has online, whatever nproc is told to report.
processors=$(getconf _NPROCESSORS_ONLN)

# Only the benchmark and what it runs with are built.
[ -f "$build/build.ninja" ] || bash "$repo/tools/build.sh" x86_64 >/dev/null || true
cmake --build "$build" --target RecordingBench >/dev/null
folder="$build/virtualmidi"
[ -f "$folder/RecordingBench.exe" ] || { echo "no $folder/RecordingBench.exe" >&2; exit 1; }

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap stop_load EXIT
if [ "$load" = all ]; then
  for _ in $(seq "$processors"); do
    ( while :; do :; done ) &
    load_pids+=("$!")
  done
fi
echo "load: $load (${#load_pids[@]} busy loops on $processors processors)${niceness:+, Wine at niceness $niceness}"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

export STV_WINEPREFIX="$build/wineprefix"
run=("$build/wine-run.sh" "$folder/RecordingBench.exe" "${args[@]}")
[ -z "$niceness" ] || run=(nice -n "$niceness" "${run[@]}")
status=0
WINEDLLOVERRIDES='winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d' "${run[@]}" || status=$?
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
