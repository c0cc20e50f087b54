# Sourced by tools/run.sh and tools/screenshot.sh: starts Stavio.exe under wine64 the way a user
# starts it. The program runs from <build>/run, beside the virtual MIDI device, so that its MIDI
# ports open as on a machine with a synthesizer; STV_REAL_MIDI=1 runs it from <build>/bin with the
# system's own MIDI instead (under Wine without sound that shows the port errors at start-up).

# The program to start, made ready in its folder: sets stv_program_file (and the DLL overrides
# that let the program use the virtual device).
stv_prepare_program() {
  local build=$1
  if [ "${STV_REAL_MIDI:-0}" = 1 ] || [ ! -f "$build/virtualmidi/winmm.dll" ]; then
    stv_program_file="$build/bin/Stavio.exe"; return
  fi
  mkdir -p "$build/run"
  cp -u "$build/bin/Stavio.exe" "$build/bin/Pulse32.dll" "$build/virtualmidi/winmm.dll" "$build/run/"
  export WINEDLLOVERRIDES="winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d"
  stv_program_file="$build/run/Stavio.exe"
}

# A file of this machine as the program sees it.
stv_windows_path() { realpath -m "$1" | sed 's|^|Z:|; s|/|\\|g'; }

# Waits (at most $2 seconds, default 60) until the program's frame is on the display.
stv_wait_for_frame() {
  local limit=${2:-60} i
  if ! command -v xwininfo >/dev/null; then sleep 10; return 0; fi
  for i in $(seq $((limit * 4))); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Stavio"'; then return 0; fi
    sleep 0.25
  done
  echo "Stavio's frame did not appear" >&2; return 1
}

# Starts the program with the first file (or none) in the background, then one further start per
# file: each hands its file to the first. Sets stv_program_pid. On a private Xvfb display, which
# has no window manager to maximise or decorate windows, the program runs in a Wine desktop of the
# display's size.
stv_start_with_files() {
  local build=$1; shift
  stv_prepare_program "$build"
  local program=(); [ -n "${stv_xvfb_pid:-}" ] && program=(explorer "/desktop=Stavio,1280x1024")
  program+=("$stv_program_file")
  if [ $# -eq 0 ]; then
    "$build/wine-run.sh" "${program[@]}" &
    stv_program_pid=$!
    return
  fi
  "$build/wine-run.sh" "${program[@]}" "$(stv_windows_path "$1")" &
  stv_program_pid=$!
  shift
  [ $# -eq 0 ] && return
  stv_wait_for_frame "$build"
  local f
  for f in "$@"; do
    "$build/wine-run.sh" "${program[@]}" "$(stv_windows_path "$f")"
  done
}
