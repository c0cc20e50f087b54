#!/usr/bin/env bash
# Runs the score reader's mutation harness (the test
# ReaderFixture.MutatedFilesAreReadOrRefusedWithAClearStatus) with many more
# damaged files than the test suite does.
#   bash tools/fuzz-reader.sh [count] [seed]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
STV_READER_MUTATIONS="${1:-20000}" STV_READER_SEED="${2:-$(date +%s)}" \
  exec bash "$repo/bench/run-under-wine.sh" files_test.exe \
  --gtest_filter='ReaderFixture.MutatedFilesAreReadOrRefusedWithAClearStatus'
