// The system sound behind the corrections of dialog fields. Tests put a
// stand-in here to count the sounds; the program itself never changes it.
#pragma once

#include <windows.h>

using BeepProc = BOOL(WINAPI*)(UINT);

// Installs proc (null: the system's MessageBeep) and returns the one it replaces.
BeepProc SetFieldBeepProc(BeepProc proc);
