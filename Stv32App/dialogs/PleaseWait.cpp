// The modeless Please Wait box of long operations: dialog 1001 with the
// operation's message in its static 1000, owned by the frame window.

#include "dialogs/Dialogs.h"
#include "dialogs/PleaseWaitSeam.h"

#include <windows.h>

#include "frame/Frame.h"

HWND PleaseWaitWindow = nullptr;

namespace {

constexpr int kPleaseWaitDialog = 1001;
constexpr int kPleaseWaitText = 1000;
constexpr UINT kPleaseWaitStrings = 10200;

INT_PTR CALLBACK PleaseWaitDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        wchar_t text[256] = {};
        LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(lParam), text, 256);
        SetDlgItemTextW(dialog, kPleaseWaitText, text);
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(dialog);
        // An older box closing leaves the newer box's handle alone.
        if (PleaseWaitWindow == dialog)
            PleaseWaitWindow = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

HWND MakePleaseWaitBox(UINT stringNumber)
{
    HWND box = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPleaseWaitDialog),
                                  WindowTable[kFrameWindow].window, PleaseWaitDialogProc,
                                  static_cast<LPARAM>(stringNumber));
    if (!box)
        return nullptr;
    // The operation runs without a message loop: the box paints now.
    ShowWindow(box, SW_SHOWNORMAL);
    UpdateWindow(box);
    return box;
}

void EndPleaseWaitBox(HWND box)
{
    SendMessageW(box, WM_CLOSE, 0, 0);
}

PleaseWaitProcs g_procs = {MakePleaseWaitBox, EndPleaseWaitBox};

} // namespace

PleaseWaitProcs SetPleaseWaitProcs(PleaseWaitProcs procs)
{
    const PleaseWaitProcs previous = g_procs;
    g_procs.show = procs.show ? procs.show : MakePleaseWaitBox;
    g_procs.close = procs.close ? procs.close : EndPleaseWaitBox;
    return previous;
}

void ShowPleaseWait(int textNumber)
{
    HWND box = g_procs.show(kPleaseWaitStrings + static_cast<UINT>(textNumber));
    if (box)
        PleaseWaitWindow = box;
}

void ClosePleaseWait()
{
    HWND box = PleaseWaitWindow;
    if (!box)
        return;
    g_procs.close(box);
    // The real box forgets itself as it is destroyed; a stand-in is forgotten here.
    if (PleaseWaitWindow == box)
        PleaseWaitWindow = nullptr;
}
