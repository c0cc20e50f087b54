#!/usr/bin/env bash
# Standard MIDI File export of a generated 1000-measure, 16-staff score under wine64: the time
# with each staff track stepping its own voices and with every voice stepped, whether both give
# the same bytes, and the file size.
#   bash bench/midiexport/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" MidiExportBench.exe
