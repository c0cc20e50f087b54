// The system call behind CWinFile::WriteFileBytes. Tests put a stand-in here
// to play a disk that fills up; the program itself never changes it.
#pragma once

#include <windows.h>

using SystemWriteProc = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

// Installs proc (null: the system's WriteFile) and returns the one it replaces.
SystemWriteProc SetSystemWriteProc(SystemWriteProc proc);
