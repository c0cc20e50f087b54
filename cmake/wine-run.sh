#!/bin/sh
# Runs a Windows program under wine64 with the project's own, quiet prefix. Used as the
# cross-compiling emulator by CTest and by the tools scripts. The prefix is STV_WINEPREFIX
# (each build tree sets its own); the wineserver lingers briefly so repeated starts are fast.
: "${STV_WINEPREFIX:=${HOME:-/tmp}/.cache/stavio/wineprefix}"
WINEPREFIX=$STV_WINEPREFIX
export WINEPREFIX WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d}"
export WINESERVER=/usr/lib/wine/wineserver64
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null 9>&-
    /usr/lib/wine/wineserver64 -w 9>&-
    ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  if /usr/lib/wine/wineserver64 -p"${WINE_LINGER:-30}" >/dev/null 2>&1 </dev/null 9>&-; then
    /usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 </dev/null 9>&-
  fi
) 9>"$WINEPREFIX.lock"
# Wine starts helper processes that inherit stdout and outlive the program: collect the output in
# files so that a caller reading a pipe is not kept waiting.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err" &
pid=$!
trap 'kill "$pid" 2>/dev/null' TERM INT HUP
wait "$pid"; rc=$?
cat "$out"; cat "$err" >&2
exit $rc
