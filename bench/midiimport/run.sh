#!/usr/bin/env bash
# Standard MIDI File import under wine64: generated format 1 files of a conductor track and 16
# staff tracks (eight notes and a controller a measure each), 1000 and 2000 measures. Prints the
# time of the reader alone and of the whole import through the dispatcher (layout included), and
# the process's peak memory.
#   bash bench/midiimport/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" MidiImportBench.exe
