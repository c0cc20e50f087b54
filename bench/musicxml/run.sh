#!/usr/bin/env bash
# MusicXML import under wine64: 32a-Notations of the test material and a generated 16-part,
# 1000-measure document with key and clef changes, partwise and timewise. Prints the parse,
# walk, conversion and layout times, the whole ImportFile time and the peak memory.
#   bash bench/musicxml/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" MusicXmlImportBench.exe
