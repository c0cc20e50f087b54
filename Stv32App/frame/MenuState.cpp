// Menu state that follows the documents: the score menus and the Undo item.

#include "frame/Frame.h"

#include "model/ScoreModel.h"

namespace {

constexpr UINT kUndoVerbString = 10798;      // "&Undo"
constexpr UINT kRedoVerbString = 10799;      // "&Redo"
constexpr UINT kUndoFormatString = 10797;    // "%s %s \tCtrl+Z"
constexpr UINT kUndoLabelBase = 10701;       // plus the operation code

HMENU FrameMenu()
{
    HWND frame = WindowTable[kFrameWindow].window;
    return frame ? GetMenu(frame) : nullptr;
}

// 1 while the active score window is maximised: its system menu then takes
// the first position of the menu bar.
int MaximisedShift()
{
    HWND client = WindowTable[kMdiClientWindow].window;
    if (!client)
        return 0;
    BOOL maximised = FALSE;
    SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    return maximised ? 1 : 0;
}

} // namespace

void EnableScoreMenus(int enable)
{
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    int shift = MaximisedShift();
    for (int position = 1; position <= 6; ++position)
        EnableMenuItem(menu, position + shift, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, 7 + shift, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(menu, 8 + shift, MF_BYPOSITION | MF_ENABLED);
    DrawMenuBar(WindowTable[kFrameWindow].window);
}

void UpdateUndoMenuItem()
{
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    bool active = CurrentUndo && CurrentUndo->holdsUndo;

    wchar_t verb[32] = L"";
    wchar_t name[64] = L"";
    wchar_t format[64] = L"";
    LoadStringW(instance, active && CurrentUndo->redoState ? kRedoVerbString : kUndoVerbString, verb, 32);
    if (active)
        LoadStringW(instance, kUndoLabelBase + CurrentUndo->savedSelection.undoOperation, name, 64);
    if (!LoadStringW(instance, kUndoFormatString, format, 64))
        return;

    // wsprintfW writes at most 1024 characters.
    wchar_t text[1024];
    wsprintfW(text, format, verb, name);
    ModifyMenuW(menu, kUndoCommand, MF_BYCOMMAND | MF_STRING | (active ? MF_ENABLED : MF_GRAYED),
                kUndoCommand, text);
}
