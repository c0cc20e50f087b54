// The Watch Staves dialog of the on-screen keyboard, not built yet.

#include "midi/MidiServices.h"

INT_PTR CALLBACK WatchStavesDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    // interim: lists no staves and changes no watch bits; the Watch Staves dialog completes this
    if (message == WM_INITDIALOG) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
