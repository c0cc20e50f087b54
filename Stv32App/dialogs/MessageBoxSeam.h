// The system call behind the program's message boxes. Tests put a stand-in
// here to read a box's text without a user to close it; the program itself
// never changes it.
#pragma once

#include <windows.h>

using MessageBoxProc = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// Installs proc (null: the system's MessageBoxW) and returns the one it replaces.
MessageBoxProc SetMessageBoxProc(MessageBoxProc proc);
