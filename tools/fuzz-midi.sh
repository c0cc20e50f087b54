#!/usr/bin/env bash
# Runs the damaged-file harness of the Standard MIDI File and sequencer file imports (the test
# MidiDispatch.DamagedFilesImportOrFailCleanly) with many more files than the test suite does:
# the fixtures of tests/data/midi and the sequencer files the test builds, with bits flipped, cut
# short, pieces of them spliced in, length fields and header words rewritten, each imported
# through the import dispatcher.
#   bash tools/fuzz-midi.sh [count] [seed]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
count="${1:-5000}"
seed="${2:-$(date +%s)}"
bash "$repo/tools/build.sh" x86_64 >/dev/null
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
STV_MIDI_MUTATIONS="$count" STV_MIDI_SEED="$seed" \
  "$build/wine-run.sh" "$build/bin/midi_import_test.exe" \
  --gtest_filter='MidiDispatch.DamagedFilesImportOrFailCleanly'
