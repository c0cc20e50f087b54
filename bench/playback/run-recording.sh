#!/usr/bin/env bash
# Recording live as Stavio records: notes played into the virtual MIDI device's
# input at known times while a 4/4 score at 120 records on the real timing library,
# the transcribed ticks against the times played (median, p99, max); with or without
# every processor kept busy beside it.
#   bash bench/playback/run-recording.sh [--load none|all] [measures]
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../common/run-beside-virtualmidi.sh" RecordingBench "$@"
