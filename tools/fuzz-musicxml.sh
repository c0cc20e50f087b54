#!/usr/bin/env bash
# Runs the MusicXML import's mutation harness (the test
# XmlImportMutation.DamagedDocumentsImportOrFailCleanly) with many more damaged documents
# than the test suite does: flipped bits, cut documents and boundary numbers in the counting
# elements, each imported through the import dispatcher; and every document of the test material
# through the dispatcher (the suite takes a sample).
#   bash tools/fuzz-musicxml.sh [count] [seed]
# BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
STV_XML_MUTATIONS="${1:-5000}" STV_XML_SEED="${2:-$(date +%s)}" STV_XML_SWEEP=all \
  exec bash "$repo/bench/run-under-wine.sh" import_dispatch_test.exe \
  --gtest_filter='XmlImportMutation.DamagedDocumentsImportOrFailCleanly:ImportDispatch.EveryDocument*'
