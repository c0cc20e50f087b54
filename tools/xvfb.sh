# Sourced by the tools scripts: starts a private Xvfb display unless one is given, and stops it
# (with this tree's wineserver, which keeps the display it started with) when the script ends.
stv_start_display() {
  if [ -n "${STV_DISPLAY:-}" ]; then export DISPLAY=$STV_DISPLAY; return; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    stv_xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$stv_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$stv_xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; return; fi
  done
  echo "could not start Xvfb" >&2; return 1
}
stv_stop_display() {
  WINEPREFIX=$STV_WINEPREFIX /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
  [ -n "${stv_xvfb_pid:-}" ] && kill "$stv_xvfb_pid" 2>/dev/null && wait "$stv_xvfb_pid" 2>/dev/null
  return 0
}
# Makes the tree's Wine prefix ready for this display: a server started without it is ended first,
# then the prefix is created if new, and the project's fonts are installed into it.
stv_prepare_prefix() {
  local build=$1
  export STV_WINEPREFIX="$build/wineprefix"
  WINEPREFIX=$STV_WINEPREFIX /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
  "$build/wine-run.sh" cmd /c exit 0
  # Windows are not handed to a window manager (there is none): hiding or destroying a top-level
  # window then does not wait a second for one to withdraw it.
  "$build/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  if [ -f "$repo/tools/fonts/install-fonts.sh" ]; then
    bash "$repo/tools/fonts/install-fonts.sh" "${STV_CACHE:-${HOME:-/root}/.cache/stavio}" "$STV_WINEPREFIX"
  fi
}
