#!/usr/bin/env bash
# Configures and builds one target architecture: tools/build.sh x86_64|i686
# The tree is $BUILD_DIR/<arch> (default: build/ in the repository); STV_DEBUG_INFO=OFF leaves out
# debug information (a tree keeps its setting until the variable is given again).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: build.sh x86_64|i686}
build="${BUILD_DIR:-$repo/build}/$arch"
mkdir -p "$build"
# Configured on every run (a second or two): folders added since are picked up.
cmake -G Ninja -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-$arch.cmake" \
  -DSTV_CACHE="${STV_CACHE:-${HOME:-/root}/.cache/stavio}" ${STV_DEBUG_INFO:+-DSTV_DEBUG_INFO="$STV_DEBUG_INFO"} >"$build/configure.log" 2>&1 \
  || { tail -n 40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -- -k 0
