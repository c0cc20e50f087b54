// The making and ending of the Please Wait box. Tests that only need to know which box a save or
// an import asked for put a recorder here, so that none of them pays for a real window; the
// program itself never changes it.
#pragma once

#include <windows.h>

struct PleaseWaitProcs {
    // Makes, shows and paints the box with string stringNumber; its window, or null.
    HWND (*show)(UINT stringNumber);
    // Ends the box show made.
    void (*close)(HWND box);
};

// Installs procs (a null member: the real box's) and returns the ones they replace.
PleaseWaitProcs SetPleaseWaitProcs(PleaseWaitProcs procs);
