#!/usr/bin/env bash
# A generated 16-staff score played live for about a minute as Stavio plays it:
# the program's rendering and feeding answer the real timing library's data
# requests, the library sends into the virtual MIDI device; with or without
# every processor kept busy beside it.
#   bash bench/playback/run-live.sh [--load none|all] [measures]
# BUILD_DIR as for tools/test.sh.
exec bash "$(dirname "$0")/../common/run-beside-virtualmidi.sh" PlaybackLiveBench "$@"
