#!/usr/bin/env bash
# Rendering the performance of a generated 1000-measure, 16-staff score into
# the timing library's playback buffers under wine64: the whole performance,
# and the slowest data request (one lead time of measures).
#   bash bench/playback/run.sh
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../run-under-wine.sh" PlaybackBench.exe
