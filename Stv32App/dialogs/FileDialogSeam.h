// The system calls behind the program's save-file dialog. Tests put stand-ins
// here to answer the dialog without a user (a name chosen, a cancel, a failure
// with a common-dialog error code); the program itself never changes them.
#pragma once

#include <windows.h>
#include <commdlg.h>

using SaveFileNameProc = BOOL(WINAPI*)(LPOPENFILENAMEW);
using DialogErrorProc = DWORD(WINAPI*)();

// Each installs proc (null: the system's GetSaveFileNameW or
// CommDlgExtendedError) and returns the one it replaces.
SaveFileNameProc SetSaveFileNameProc(SaveFileNameProc proc);
DialogErrorProc SetDialogErrorProc(DialogErrorProc proc);
