#!/usr/bin/env bash
# Runs the MusicXML import's mutation harness (the test
# XmlImportMutation.DamagedDocumentsImportOrFailCleanly) with many more damaged documents
# than the test suite does: flipped bits, cut documents and boundary numbers in the counting
# elements, each imported through the import dispatcher; and every document of the test material
# through the dispatcher (the suite takes every 8th).
#   bash tools/fuzz-musicxml.sh [count] [seed]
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
STV_XML_MUTATIONS="$count" STV_XML_SEED="$seed" STV_XML_SWEEP=all \
  "$build/wine-run.sh" "$build/bin/import_dispatch_test.exe" \
  --gtest_filter='XmlImportMutation.DamagedDocumentsImportOrFailCleanly:ImportDispatch.EveryDocument*'
