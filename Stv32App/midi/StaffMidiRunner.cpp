// How the staff MIDI dialogs run and ask for help.

#include "midi/StaffMidiDialogs.h"

#include "frame/Frame.h"

int16_t RunStaffMidiTemplate(HWND owner, uint16_t dialogId, DLGPROC proc, LPARAM param)
{
    // interim: runs through DialogBoxParam without disabling the tool windows; the dialog runner completes this
    if (!owner)
        owner = WindowTable[kFrameWindow].window;
    return static_cast<int16_t>(
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId), owner, proc, param));
}

void PostStaffMidiHelp()
{
    if (HWND frame = WindowTable[kFrameWindow].window)
        PostMessageW(frame, kDialogHelpMessage, 0, 0);
}
