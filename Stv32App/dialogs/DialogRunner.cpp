// The one routine that runs every modal dialog of the program: it keeps the
// floating tool windows out of the way while a dialog is up and counts how
// deeply dialogs are nested. Beside it the launchers' help-topic handling.

#include "dialogs/Dialogs.h"

#include "frame/Frame.h"
#include "render/Render.h"

uint32_t ModalDialogDepth = 0;

namespace {

// The window-table entries a dialog disables: the Staff Sheet, the keyboard,
// the tempo window, the toolbar, the eleven palette panels and the frame.
constexpr int kFirstDisabledEntry = kStaffSheetWindow;
constexpr int kLastDisabledEntry = kFrameWindow;

void EnableOpenEntries(HWND owner, BOOL enable)
{
    for (int index = kFirstDisabledEntry; index <= kLastDisabledEntry; ++index) {
        const WindowEntry& entry = WindowTable[index];
        if (entry.open && entry.window && entry.window != owner && IsWindow(entry.window))
            EnableWindow(entry.window, enable);
    }
}

} // namespace

int16_t RunModalDialog(HWND owner, uint16_t dialogId, DLGPROC proc, LPARAM param)
{
    ++ModalDialogDepth;
    if (!owner)
        owner = WindowTable[kFrameWindow].window;
    const bool outermost = ModalDialogDepth == 1;
    if (outermost) {
        EnableOpenEntries(owner, FALSE);
        EnableToolWindows(0);
    }
    // The system enables a modal dialog's owner when the dialog ends; inside
    // another dialog the owner stays as the outer dialog left it.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), owner, proc, param);
    if (!outermost && owner && !ownerWasEnabled)
        EnableWindow(owner, FALSE);
    if (outermost) {
        EnableToolWindows(1);
        EnableOpenEntries(owner, TRUE);
    }
    if (owner)
        SetFocus(owner);
    --ModalDialogDepth;
    return static_cast<int16_t>(result);
}

int16_t RunDialogWithHelp(uint16_t dialogId, DLGPROC proc, uint32_t helpTopic, HWND owner, LPARAM param)
{
    const uint32_t previous = HelpContext;
    if (helpTopic != kNoHelpTopic)
        HelpContext = helpTopic;
    const int16_t result = RunModalDialog(owner, dialogId, proc, param);
    HelpContext = previous;
    return result;
}

void PostDialogHelp()
{
    if (HWND frame = WindowTable[kFrameWindow].window)
        PostMessageW(frame, kDialogHelpMessage, 0, 0);
}

INT_PTR DialogCommonMessage(HWND dialog, UINT message, WPARAM wParam)
{
    if (message == WM_CTLCOLORDLG)
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case kDialogHelpButton:
        PostDialogHelp();
        return TRUE;
    default:
        return FALSE;
    }
}
