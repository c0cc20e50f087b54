#!/usr/bin/env bash
# Makes a PNG specimen of the generated fonts: every glyph of "Corvina" and "Stavio InkMusic" at
# staff size 24, the chord diagrams and the handwriting faces, drawn by font_specimen.exe under
# wine64 with a private Xvfb display.
#   tools/fonts/specimen.sh [out.png]     (default: <build>/font-specimen.png)
# The build tree is $BUILD_DIR/x86_64 (default build/x86_64); the PNG is not part of the sources.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
png=${1:-$build/font-specimen.png}
bash "$repo/tools/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  bash "$repo/tools/build.sh" x86_64
fi
cmake --build "$build" --target font_specimen >"$build/specimen-build.log" 2>&1 \
  || { tail -n 30 "$build/specimen-build.log" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
stv_start_display
trap stv_stop_display EXIT
stv_prepare_prefix "$build"
bmp="$build/font-specimen.bmp"
"$build/wine-run.sh" "$build/bin/font_specimen.exe" 'Z:'"$bmp"
convert "$bmp" -alpha off "$png"
rm -f "$bmp"
echo "specimen: $png"
