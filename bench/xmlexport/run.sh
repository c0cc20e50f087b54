#!/usr/bin/env bash
# MusicXML export of a generated 1000-measure, 16-staff score under wine64: the
# time, the file size and the share of the time spent writing lines.
#   bash bench/xmlexport/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" XmlExportBench.exe
