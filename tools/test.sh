#!/usr/bin/env bash
# Sets up the machine, builds the 64-bit tree and runs every test under wine64 with a private
# Xvfb display. Extra arguments go to ctest (e.g. -R model). Exit status is ctest's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
bash "$repo/tools/setup.sh"
bash "$repo/tools/build.sh" x86_64
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
