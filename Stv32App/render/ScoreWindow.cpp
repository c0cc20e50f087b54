// The score window's services to the rest of the program.

#include "render/Render.h"

#include <cstring>
#include <string>

#include "frame/Frame.h"
#include "model/EditServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

namespace {

// Fills the Notifications table and ShowPickAfterClear with functions of the score window, so that
// callers holding only these pointers can redraw, focus, lay out, raise or title a score.
// ConnectScoreWindowNotifications has to run before a call through the pointers can arrive here.
// Some of the functions work on ActiveScoreWindow and do nothing while it is null. The others take
// a document slot and check its range and its window in WindowTable first.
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
    // Sent rather than posted, so the inversion is done before this returns; the handler acts only
    // while wholeScoreDisplay is set.
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, kMsgInvertSelection, 0, 0);
}

void RedrawPickedEvents()
{
    // The zero wParam makes the handler skip the inversion and leave wholeScoreDisplay alone.
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, kMsgSelectionRemoved, 0, 0);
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
    // The pane is a window of its own and needs its own invalidation.
    if (HWND pane = GetDlgItem(window, kDisplayPaneId))
        InvalidateRect(pane, nullptr, TRUE);
}

void BringScoreWindowForward(uint16_t slot)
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
        // untitledNumber counts from 0 and the title from 1, so a stored 2 is shown as 3.
        FormatString(untitled, 64, format, entry.untitledNumber + 1);
        title = untitled;
    }
    // The suffix follows a path and an untitled name alike; null adds nothing.
    if (suffix)
        title += suffix;
    return SetWindowTextW(entry.window, title.c_str()) ? 1 : 0;
}

void ShowPickedNoteMeasure(int16_t measure, uint8_t staff, uint8_t row)
{
    InvalidateVisibleRect(measure, staff, row);
    RevealCaret(measure);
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
    Notifications.activateScoreWindow = BringScoreWindowForward;
    Notifications.titleScoreWindow = TitleScoreWindow;
    ShowPickAfterClear = ShowPickedNoteMeasure;
}
