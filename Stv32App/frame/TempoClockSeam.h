// The clock behind the tempo window's held buttons: milliseconds since some
// start. Tests put a stand-in here to time the steps; the program itself never
// changes it.
#pragma once

#include <windows.h>

using TempoClockProc = DWORD (*)();

// Installs proc (null: the system's GetTickCount) and returns the one it
// replaces.
TempoClockProc SetTempoClockProc(TempoClockProc proc);
