#!/usr/bin/env bash
# Pictures of every page of the given scores, drawn by the page walk into a DIB at 100 % and at
# 300 dpi under Xvfb: PNG files in the build tree's test-output/render folder (their paths are
# printed). Scores: generated:plain, generated:piano, generated:ensemble, .stv files, MusicXML.
#   bash tools/render-pages.sh generated:ensemble path/to/score.stv path/to/doc.xml
# With no arguments the generated scores are drawn. BUILD_DIR as for tools/test.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- generated:plain generated:piano generated:ensemble
args=()
for a in "$@"; do
  case "$a" in
    generated:*) args+=("$a") ;;
    *) args+=("$(realpath -m "$a" | sed 's|^|Z:|; s|/|\\|g')") ;;
  esac
done
exec bash "$repo/bench/run-under-wine.sh" RenderPages.exe "${args[@]}"
