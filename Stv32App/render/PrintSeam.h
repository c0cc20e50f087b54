// The system calls behind printing and page setup: the common Print and Page
// Setup dialogs and the calls of a print job. Tests put stand-ins here to
// answer the dialogs, make a job fail at a chosen call or record the escapes
// sent; the program itself never changes them.
#pragma once

#include <windows.h>
#include <commdlg.h>

struct PrintProcs {
    BOOL(WINAPI* printDialog)(PRINTDLGW*);
    BOOL(WINAPI* pageSetupDialog)(PAGESETUPDLGW*);
    DWORD(WINAPI* dialogError)();
    int(WINAPI* setAbortProc)(HDC, ABORTPROC);
    int(WINAPI* startDoc)(HDC, const DOCINFOW*);
    int(WINAPI* startPage)(HDC);
    int(WINAPI* endPage)(HDC);
    int(WINAPI* endDoc)(HDC);
    int(WINAPI* abortDoc)(HDC);
    int(WINAPI* escape)(HDC, int, int, LPCSTR, LPVOID);
};

// The system's own calls.
PrintProcs SystemPrintProcs();
// The calls in use.
const PrintProcs& CurrentPrintProcs();
// Installs procs (null: the system's own) and returns the set it replaces.
PrintProcs SetPrintProcs(const PrintProcs* procs);

// A moveable, zero-filled block of at least `size` bytes holding the first `bytes`
// bytes of `source` (no more than `size`): the dialogs' device names and modes.
HGLOBAL CopyIntoBlock(const void* source, size_t bytes, size_t size);
// A copy of a whole moveable block; null for none or on failure.
HGLOBAL DuplicateBlock(HGLOBAL source);
