#!/usr/bin/env bash
# Builds the 64-bit tree and runs one program of it (a benchmark, or a test program that
# tools/fuzz-*.sh runs long) under wine64 with a private Xvfb display and the tree's own prefix
# (installed fonts included).
#   bash bench/run-under-wine.sh <Program.exe> [arguments]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
program=${1:?usage: run-under-wine.sh Program.exe [arguments]}
shift
bash "$repo/tools/build.sh" x86_64 >/dev/null
exe=$(find "$build" -name "$program" | head -n 1)
[ -n "$exe" ] || { echo "no $program under $build" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
"$build/wine-run.sh" "$exe" "$@"
