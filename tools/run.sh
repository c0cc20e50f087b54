#!/usr/bin/env bash
# Sets up the machine, builds the 64-bit tree and starts Stavio under wine64 with the given files.
# Uses the user's display, or a private Xvfb display when there is none.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64
if [ ! -f "$build/bin/Stavio.exe" ]; then
  echo "Stavio is not built yet: the program's window arrives with the application frame."
  exit 0
fi
. "$repo/tools/xvfb.sh"
if [ -n "${DISPLAY:-}" ]; then STV_DISPLAY=$DISPLAY; fi
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
args=()
for f in "$@"; do args+=("$(realpath -m "$f" | sed 's|^|Z:|; s|/|\\|g')"); done
"$build/wine-run.sh" "$build/bin/Stavio.exe" "${args[@]}"
