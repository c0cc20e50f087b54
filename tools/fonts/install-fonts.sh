#!/usr/bin/env bash
# Installs the program's fonts into a Wine prefix: install-fonts.sh <cache-dir> <wineprefix>
#
# The fonts are generated once per set of generator inputs (this folder's Python files and the
# source fonts from Debian's packages) into <cache-dir>/fonts-<hash>, then copied into the
# prefix's Fonts folder when they differ. The text faces "Times New Roman" and "Tahoma" are
# mapped to open fonts through Wine's font replacements: Liberation Serif (metric-compatible with
# Times New Roman) and Wine's own Tahoma. Quiet and quick when everything is in place.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${1:?usage: install-fonts.sh <cache-dir> <wineprefix>}
prefix=${2:?usage: install-fonts.sh <cache-dir> <wineprefix>}
python=/usr/bin/python3            # Debian's python has fontTools; another one on PATH may not
export PYTHONDONTWRITEBYTECODE=1

fonts=(Corvina.ttf StavioInkMusic.ttf FretsA.ttf FretsB.ttf FretsC.ttf
       StavioInkScript.ttf StavioInkScriptCased.ttf)
texts=(LICENSE-OFL-1.1.txt FONTS-NOTICE.txt)

# --- generate (cached by a hash of everything the output depends on) ----------------------------
inputs=$(cd "$here" && ls ./*.py licenses/*)
sources=$("$python" -c 'import sys; sys.path.insert(0, sys.argv[1]); import make_fonts; print("\n".join(make_fonts.source_files()))' "$here")
key=$( { (cd "$here" && sha256sum $inputs); for f in $sources; do
           [ -f "$f" ] && sha256sum "$f" || echo "missing $f"; done; } | sha256sum | cut -c1-16)
out="$cache/fonts-$key"
if [ ! -f "$out/.complete" ]; then
  rm -rf "$out.tmp"
  mkdir -p "$out.tmp"
  "$python" "$here/make_fonts.py" "$out.tmp"
  touch "$out.tmp/.complete"
  rm -rf "$out"
  mv "$out.tmp" "$out"
  # older generations are of no further use
  for old in "$cache"/fonts-*; do
    [ "$old" = "$out" ] || rm -rf "$old"
  done
fi

# --- copy into the prefix ------------------------------------------------------------------------
dest="$prefix/drive_c/windows/Fonts"
if [ ! -d "$dest" ]; then
  echo "install-fonts: $dest does not exist (create the prefix first)" >&2
  exit 1
fi
for f in "${fonts[@]}" "${texts[@]}"; do
  cmp -s "$out/$f" "$dest/$f" 2>/dev/null || cp -f "$out/$f" "$dest/$f"
done
# Liberation Serif, linked from the Debian package so that the replacement below always finds it
for f in /usr/share/fonts/truetype/liberation2/LiberationSerif-*.ttf; do
  [ -e "$dest/$(basename "$f")" ] || ln -sf "$f" "$dest/"
done

# --- font replacements ---------------------------------------------------------------------------
# Wine lists a replacement as a family of its own, so "Times New Roman" enumerates as TrueType.
# Wine's Tahoma (fonts-wine) is linked into every prefix by the project's Wine runner.
want='"Times New Roman"="Liberation Serif"'
if ! grep -qF "$want" "$prefix/user.reg" 2>/dev/null; then
  STV_WINEPREFIX=$prefix "$repo/cmake/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' \
    /v 'Times New Roman' /t REG_SZ /d 'Liberation Serif' /f >/dev/null
fi
