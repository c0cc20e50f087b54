#!/usr/bin/env bash
# Runs the score reader's mutation harness (the test
# ReaderFixture.MutatedFilesAreReadOrRefusedWithAClearStatus) with many more
# damaged files than the test suite does.
#   bash tools/fuzz-reader.sh [count] [seed]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
count="${1:-20000}"
seed="${2:-$(date +%s)}"
bash "$repo/tools/build.sh" x86_64 >/dev/null
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
STV_READER_MUTATIONS="$count" STV_READER_SEED="$seed" \
  "$build/wine-run.sh" "$build/bin/files_test.exe" \
  --gtest_filter='ReaderFixture.MutatedFilesAreReadOrRefusedWithAClearStatus'
