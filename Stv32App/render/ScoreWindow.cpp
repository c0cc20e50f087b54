// The score window's services to the rest of the program.

#include "render/Render.h"

#include <cstring>

#include "frame/Frame.h"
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
    // interim: the score window's pane layout and scroll ranges are not built yet
    (void)structureEdit;
}

void UpdateToolCursor(int tool)
{
    // interim: the tool cursors, caret and header buttons of the score window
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

void OpenScoreView(int show)
{
    // interim: the score window is not built; the document stays without one
    (void)show;
}

void RevealCaret(int16_t measure)
{
    // interim: the score window is not built; there is nothing to scroll
    (void)measure;
}

void EndTextEntry()
{
    // interim: in-place text entry is not built; no entry can be in progress
}
