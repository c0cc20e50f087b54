// The score window's services to the rest of the program.

#include "render/Render.h"

#include <cstring>
#include <string>

#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

void InvalidateScore()
{
    if (!ActiveScoreWindow)
        return;
    if (HWND pane = GetDlgItem(ActiveScoreWindow, kDisplayPaneId))
        InvalidateRect(pane, nullptr, TRUE);
}

void LayoutScoreWindow(int structureEdit)
{
    // interim: the display pane's layout and scroll ranges are not built; the score window completes this
    (void)structureEdit;
}

void UpdateToolCursor(int tool)
{
    // interim: the tool cursors, caret and header buttons are not built; the score window completes this
    (void)tool;
}

void ResetSelection(int repaint)
{
    if (!CurrentSelection)
        return;
    if (CurrentSelection->mode == 1) {
        IteratorParams.eventCallback = nullptr;
        IteratorParams.measureCallback = nullptr;
        IteratorParams.voiceFilter = kNone16;
        ApplyToSelection(0);
        if (repaint && ActiveScoreWindow)
            SendMessageW(ActiveScoreWindow, WM_USER + 3, 0, 0);
    } else if (repaint && CurrentSelection->wholeScoreDisplay && ActiveScoreWindow) {
        SendMessageW(ActiveScoreWindow, WM_USER + 5, 0, 0);
    }
    memset(CurrentSelection, 0, sizeof *CurrentSelection);
    if (ActiveScoreWindow && (!CurrentView || CurrentView->tool != 3))
        if (HWND pane = GetDlgItem(ActiveScoreWindow, kDisplayPaneId))
            SendMessageW(pane, WM_USER + 16, 0, 0);
}

void RevealCaret(int16_t measure)
{
    // interim: there is no score window to scroll; the score window completes this
    (void)measure;
}

void EndTextEntry()
{
    // interim: no in-place text or lyric entry can be in progress; the in-place lyric entry completes this
}

namespace {

constexpr UINT kUntitledString = 10209;

HWND ActiveDisplayPane()
{
    return ActiveScoreWindow ? GetDlgItem(ActiveScoreWindow, kDisplayPaneId) : nullptr;
}

void RepaintScore()
{
    if (HWND pane = ActiveDisplayPane())
        InvalidateRect(pane, nullptr, FALSE);
}

void RedrawUndoneMeasures()
{
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, WM_USER + 5, 0, 0);
}

void RedrawPickedEvents()
{
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, WM_USER + 3, 0, 0);
}

void FocusScore()
{
    if (HWND pane = ActiveDisplayPane())
        SetFocus(pane);
}

void RelayoutScoreWindow(uint16_t slot)
{
    if (slot >= kMaxDocuments || !WindowTable[slot].window)
        return;
    HWND window = WindowTable[slot].window;
    LayoutScoreWindow(1);
    InvalidateRect(window, nullptr, TRUE);
    if (HWND pane = GetDlgItem(window, kDisplayPaneId))
        InvalidateRect(pane, nullptr, TRUE);
}

void ActivateScoreWindow(uint16_t slot)
{
    HWND window = slot < kMaxDocuments ? WindowTable[slot].window : nullptr;
    if (!window)
        return;
    BringWindowToTop(window);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetFocus(window);
}

int TitleScoreWindow(uint16_t slot, const wchar_t* path, const wchar_t* suffix)
{
    if (slot >= kMaxDocuments || !WindowTable[slot].window)
        return 0;
    const WindowEntry& entry = WindowTable[slot];
    std::wstring title;
    if (path && path[0]) {
        title = path;
    } else {
        wchar_t format[256] = L"";
        LoadStringW(GetModuleHandleW(nullptr), kUntitledString, format, 256);
        wchar_t untitled[64];
        FormatString(untitled, 64, format, entry.untitledNumber + 1);
        title = untitled;
    }
    if (suffix)
        title += suffix;
    return SetWindowTextW(entry.window, title.c_str()) ? 1 : 0;
}

} // namespace

void ConnectScoreWindowNotifications()
{
    Notifications.invalidateScore = InvalidateScore;
    Notifications.repaintScore = RepaintScore;
    Notifications.resetSelection = ResetSelection;
    Notifications.redrawUndoneMeasures = RedrawUndoneMeasures;
    Notifications.redrawPickedEvents = RedrawPickedEvents;
    Notifications.focusScore = FocusScore;
    Notifications.relayoutScoreWindow = RelayoutScoreWindow;
    Notifications.activateScoreWindow = ActivateScoreWindow;
    Notifications.titleScoreWindow = TitleScoreWindow;
}
