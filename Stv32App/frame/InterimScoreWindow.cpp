// The score window and its display pane as far as the frame needs them: a
// window per document that is titled, activated, asked before closing and
// closed with its document. Nothing of the score is drawn yet.

#include "frame/Frame.h"

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr LONG kNoSlot = 0xFFFF;

uint16_t WindowSlot(HWND window)
{
    return static_cast<uint16_t>(GetWindowLongW(window, 0) & 0xFFFF);
}

void CloseScoreWindow(HWND window)
{
    EndTextEntry();
    CloseCurrentDocument();
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(nullptr);
    ActiveScoreWindow = CurrentDocumentIndex < kMaxDocuments ? WindowTable[CurrentDocumentIndex].window : nullptr;
    DestroyToolWindow(window);
    if (OpenDocumentCount == 0)
        ActiveScoreWindow = nullptr;
    UpdateToolbarStates();
}

// Closing or the end of the session: the score is asked whether to save
// first. 1 when the window closed.
int CloseAsked(HWND window, uint16_t slot, int sessionEnd)
{
    const uint16_t previous = CurrentDocumentIndex;
    if (previous != slot)
        SelectDocument(slot);
    EndTextEntry();
    if (!QuerySaveChanges(window, sessionEnd ? kSaveBeforeQuitting : kSaveBeforeClosing)) {
        if (previous != slot && previous < kMaxDocuments && DocumentSlots[previous])
            SelectDocument(previous);
        return 0;
    }
    CloseScoreWindow(window);
    if (previous != slot && previous < kMaxDocuments && DocumentSlots[previous]) {
        SelectDocument(previous);
        ActiveScoreWindow = WindowTable[previous].window;
    }
    return 1;
}

} // namespace

LRESULT CALLBACK ScoreWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the score window has its display pane, activation and closing only; the score window completes this
    if (message == WM_CREATE) {
        SetWindowLongW(window, 0, CurrentDocumentIndex < kMaxDocuments ? LONG(CurrentDocumentIndex) : kNoSlot);
        ActiveScoreWindow = window;
        CreateWindowExW(0, L"CLDisplay", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDisplayPaneId)), GetModuleHandleW(nullptr),
                        nullptr);
        return 0;
    }
    const uint16_t slot = WindowSlot(window);
    if (slot >= kMaxDocuments)
        return DefMDIChildProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            if (HWND pane = GetDlgItem(window, kDisplayPaneId))
                MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        break;
    case WM_CLOSE:
        CloseAsked(window, slot, 0);
        return 0;
    case WM_QUERYENDSESSION:
        return CloseAsked(window, slot, 1);
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lParam) == window) {
            SelectDocument(slot);
            ActiveScoreWindow = window;
            UpdateToolbarStates();
        }
        return 0;
    default:
        break;
    }
    return DefMDIChildProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the pane is blank; the display pane completes this
    return DefWindowProcW(window, message, wParam, lParam);
}

void OpenScoreView(int show)
{
    // interim: the window is made or shown and titled, without layout, caret or header buttons; the score window completes this
    if (!CurrentDocument || CurrentDocumentIndex >= kMaxDocuments)
        return;
    CurrentView->tool = 1;
    const bool wasOpen = WindowTable[CurrentDocumentIndex].open != 0;
    ShowToolWindow(CurrentDocumentIndex, 0, show);
    SetScoreWindowTitle();
    if (wasOpen)
        InvalidateScore();
}
