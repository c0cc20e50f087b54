// Command dispatch, the living menus, the recent-file list, the toolbar's
// states and the on-screen keyboard's played keys, as far as the frame needs
// them now.

#include "frame/Frame.h"

#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

int FrameCommand(WPARAM wParam, LPARAM lParam)
{
    // interim: only Exit and the window arrangement run here, every other command goes to the active score window; the command dispatch completes this
    const UINT id = LOWORD(wParam);
    HWND frame = WindowTable[kFrameWindow].window;
    HWND client = WindowTable[kMdiClientWindow].window;
    switch (id) {
    case IDM_FILE_EXIT:
        if (frame)
            PostMessageW(frame, WM_CLOSE, 0, 0);
        return 1;
    case IDM_WINDOWS_TILE:
        if (client)
            SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0);
        return 1;
    case IDM_WINDOWS_CASCADE:
        if (client)
            SendMessageW(client, WM_MDICASCADE, 0, 0);
        return 1;
    case IDM_WINDOWS_ARRANGE_ICONS:
        if (client)
            SendMessageW(client, WM_MDIICONARRANGE, 0, 0);
        return 1;
    default:
        break;
    }
    // The window list of the Windows menu belongs to the MDI frame.
    if (id >= IDM_FIRST_CHILD && id < IDM_FIRST_CHILD + kMaxDocuments)
        return 0;
    if (!ActiveScoreWindow)
        return 0;
    SendMessageW(ActiveScoreWindow, WM_COMMAND, wParam, lParam);
    return 1;
}

void UpdateToolbarStates()
{
    // interim: there are no toolbar buttons to update; the toolbar completes this
}

void EnableMenus(int position)
{
    // interim: the items keep the states of the menu resource and of the score menus; the menu state completes this
    (void)position;
}

void SetMenuHelpContext(WPARAM wParam, HMENU menu)
{
    // interim: no help context is taken from a menu item; the menu help completes this
    (void)wParam;
    (void)menu;
}

void ShowMenuHelp(WPARAM wParam, HMENU menu)
{
    // interim: the status bar shows no description of the highlighted item; the menu help completes this
    (void)wParam;
    (void)menu;
}

void SetTextMenuMode(int textMode)
{
    // interim: the Notes menu stays in place; the menu state completes this
    (void)textMode;
}

void KeyboardNoteOn(uint8_t note, uint8_t colour)
{
    // interim: the on-screen keyboard shows no played keys; the on-screen keyboard completes this
    (void)note;
    (void)colour;
}

void KeyboardNoteOff(uint8_t note)
{
    // interim: the on-screen keyboard shows no played keys; the on-screen keyboard completes this
    (void)note;
}
