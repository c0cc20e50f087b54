// The system call behind every preference value written to the registry.
// Tests put a stand-in here to play a registry that refuses writes; the
// program itself never changes it.
#pragma once

#include <windows.h>

using RegistryWriteProc = LSTATUS(APIENTRY*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);

// Installs proc (null: the system's RegSetValueExW) and returns the one it
// replaces.
RegistryWriteProc SetRegistryWriteProc(RegistryWriteProc proc);
