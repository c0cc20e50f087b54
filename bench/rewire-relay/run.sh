#!/usr/bin/env bash
# Cost of the ReWire device's relay per audio block: the stand-in mixer host (ReWireHost.exe)
# drives ODLReWireDevice.dll through the stand-in engine while the stand-in panel runs as a
# separate process, 16 channels, panel blocks as long as host blocks. For each block size the
# host reports mean, median and 99th percentile per block, and whether the panel's ramp arrived
# unbroken. Usage: [BUILD_DIR=...] [BLOCKS=N] bash bench/rewire-relay/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
blocks=${BLOCKS:-5000}
bash "$repo/tools/build.sh" x86_64 >/dev/null
export STV_WINEPREFIX="$build/wineprefix"
"$build/wine-run.sh" cmd /c exit 0
status=0
for frames in 64 256 1024; do
  "$build/wine-run.sh" "$build/bin/ReWireHost.exe" --name "StvBench$$" --frames "$frames" \
    --channels 16 --blocks "$blocks" --panel || status=1
done
exit $status
