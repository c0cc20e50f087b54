#!/usr/bin/env bash
# Sets up the machine, builds the 64-bit tree and starts Stavio under wine64 with the given score
# files: the first start opens the first file, each further file is handed over by a further start,
# as when a user opens files one after another. Uses the user's display, or a private Xvfb display
# when there is none. The script ends when the program ends.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64
if [ ! -f "$build/bin/Stavio.exe" ]; then
  echo "Stavio is not built." >&2
  exit 1
fi
. "$repo/tools/xvfb.sh"
. "$repo/tools/stavio-start.sh"
if [ -n "${DISPLAY:-}" ]; then STV_DISPLAY=$DISPLAY; fi
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
stv_start_with_files "$build" "$@"
wait "$stv_program_pid"
