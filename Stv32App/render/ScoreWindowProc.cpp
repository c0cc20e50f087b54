// The score window (an MDI child of class VERovuz): its messages, the
// commands of the header's popups, activation and closing.

#include "render/Render.h"

#include <windowsx.h>

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

namespace {

// Handles the messages of the score windows. Window word 0 holds the slot that ties a window to
// its document and its WindowTable entry. ScoreWndProc leaves windows marked kClosingSlot to the
// default handling, switches to the window's own document for the messages NeedsOwnDocument lists,
// and passes control to Dispatch. Other messages run on the current document, which
// ActivateScoreWindow selects when the window becomes active. Closing runs through OnClose, which
// can still refuse, and then CloseScoreWindow.
constexpr RECT kVoiceButton = {0, 0, 56, 22};
constexpr RECT kZoomBox = {309, 0, 348, 22};
constexpr UINT kMsgNoScoreLeft = WM_USER + 23;   // to the keyboard window
constexpr int kHeaderTailLeft = 468;

HWND PaneOf(HWND window)
{
    return GetDlgItem(window, kDisplayPaneId);
}

// Messages that run on the window's own document.
bool NeedsOwnDocument(UINT message)
{
    // These can reach a window whose document is not the current one, such as a paint of a score
    // in the background. A message whose handler relies on the window's own document belongs in
    // this list; without it the handler works on whichever document is current.
    switch (message) {
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case kMsgFontsRemapped:
    case kPulseBeatMessage:
    case kPulseStopMessage:
    case kPulseExternalStartMessage:
        return true;
    default:
        return false;
    }
}

void OnCreate(HWND window)
{
    // The window takes its slot from CurrentDocumentIndex, so its document must be the current one
    // before the window is created.
    const uint16_t slot = CurrentDocumentIndex;
    SetWindowWord(window, 0, static_cast<WORD>(slot));
    ActiveScoreWindow = window;
    // A window already entered for this slot is kept.
    if (slot < kMaxDocuments && !WindowTable[slot].window)
        WindowTable[slot].window = window;
    // The pane starts at 0 by 0; OnSize runs the layout and repaints it.
    CreateWindowExW(0, kDisplayPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDisplayPaneId)), GetModuleHandleW(nullptr),
                    nullptr);
    SetScoreWindowTitle();
}

void OnSize(HWND window, WPARAM kind)
{
    if (kind == SIZE_MINIMIZED)
        return;
    LayoutScoreWindow(1);
    if (HWND pane = PaneOf(window))
        InvalidateRect(pane, nullptr, FALSE);
    RECT client;
    GetClientRect(window, &client);
    // Covers the header from x = 468 to the right edge, the part that changes with the width: a
    // client 800 wide repaints 468 to 800.
    RECT tail = {kHeaderTailLeft, 0, client.right, 22};
    InvalidateRect(window, &tail, FALSE);
    if (ShowsRulers())
        InvalidateRulerStrips(window, true);
}

void OnSetFocus(HWND window)
{
    if (!CurrentView)
        return;
    // An open text editor takes the focus in place of the pane, and no score caret is made.
    if (CurrentView->textEditor && IsWindow(CurrentView->textEditor)) {
        SetFocus(CurrentView->textEditor);
        return;
    }
    HWND pane = PaneOf(window);
    if (!pane)
        return;
    // The caret belongs to the screen, so during a print run it is made with PrintingFlag cleared
    // and the view's own zoom. The scale must be copied before SetZoomScale, since it is put back
    // together with the flag at the end.
    const bool printRun = PrintingFlag != 0;
    const ScaleFactorSet printScale = ScreenScale;
    if (printRun) {
        PrintingFlag = 0;
        SetZoomScale(static_cast<int16_t>(CurrentView->zoom));
    }
    CreateScoreCaret(pane);
    // A first coordinate of -1000 leaves the caret created but hidden.
    if (CurrentView->caretPixel[0] != -1000)
        ShowCaret(pane);
    if (printRun) {
        ScreenScale = printScale;
        PrintingFlag = 1;
    }
}

LRESULT OnClose(HWND window, UINT message)
{
    // A document that is being played is not closed. For WM_QUERYENDSESSION the same 0 also
    // refuses the end of the session.
    if (CurrentPlaybackMode() != 0 && PlaybackDocumentSlot == static_cast<int16_t>(CurrentDocumentIndex))
        return 0;
    EndTextEntry();
    const int shuttingDown = message == WM_QUERYENDSESSION ? 1 : 0;
    if (!QuerySaveChanges(window, shuttingDown))
        return 0;
    CloseScoreWindow(window);
    // Gives 1 for WM_QUERYENDSESSION, which lets the session end, and 0 for a plain WM_CLOSE,
    // which is then fully handled.
    return shuttingDown;
}

LRESULT OnKeyDown(WPARAM key, LPARAM lParam)
{
    // GetKeyState is negative while the key is down, because the high bit carries that state.
    CtrlWord = GetKeyState(VK_CONTROL) < 0 ? 0x8000 : 0;
    AltWord = GetKeyState(VK_MENU) < 0 ? 0x8000 : 0;
    ShiftWord = GetKeyState(VK_SHIFT) < 0 ? 0x8000 : 0;
    LRESULT result = 0;
    HWND keyboard = WindowTable[kKeyboardWindow].open ? WindowTable[kKeyboardWindow].window : nullptr;
    // With note entry from the computer keyboard on, the key goes to the open keyboard window,
    // unless the whole score is shown selected. If that window already has the focus, the key is
    // handled here instead of being sent back to it.
    if (keyboard && QwertyNoteEntry && !(CurrentSelection && CurrentSelection->wholeScoreDisplay) &&
        GetFocus() != keyboard) {
        SetFocus(keyboard);
        SendMessageW(keyboard, WM_KEYDOWN, key, lParam);
    } else {
        result = ScoreKeyDown(key);
    }
    CtrlWord = 0;
    ShiftWord = 0;
    UpdateToolbarStates();
    return result;
}

void VoiceCommand(HWND window, int id)
{
    ViewState& view = *CurrentView;
    // Commands 402 to 409 give voices 0 to 7, so 405 gives voice 3 with singleVoiceMode 7. Command
    // 401 sets the mode to 0 and takes voice 0 when the caret is in row 0, otherwise voice 4.
    const uint16_t voice = id == 401 ? (view.caretRow == 0 ? 0 : 4) : static_cast<uint16_t>(id - 402);
    const uint16_t only = id == 401 ? 0 : 7;
    if (voice == view.currentVoice && only == view.singleVoiceMode)
        return;
    view.currentVoice = voice;
    view.singleVoiceMode = only;
    // The caret keeps its measure and position, but its time is looked up again for the newly
    // chosen voice.
    view.caretTime = GetTimeX(static_cast<uint8_t>(view.caretStaff), static_cast<int16_t>(view.caretPosition),
                              static_cast<uint8_t>(voice), static_cast<int16_t>(view.caretMeasure), 0);
    InvalidateRect(window, &kVoiceButton, TRUE);
    if (HWND pane = PaneOf(window))
        InvalidateRect(pane, nullptr, FALSE);
    InvalidateStaffSheet();
}

void DrumCommand(int id)
{
    // Commands 1000 to 1015 become 0 to 15; a negative result ends the command before a slot or a
    // note is changed.
    const int note = FindDrumMapEntry(static_cast<uint8_t>(id - 1000));
    if (note < 0)
        return;
    SetUsedDrumSlot(DrumPopupPosition, note, CurrentView->currentDrumMap);
    // Cleared so that InsertNoteAtCaret does not see an earlier Ctrl state.
    CtrlWord = 0;
    InsertNoteAtCaret(CurrentToolCode, 0);
}

void ZoomCommand(int id)
{
    ViewState& view = *CurrentView;
    const int16_t current = static_cast<int16_t>(view.zoom);
    // Starting from the current code means that a command without a row in ZoomTable changes
    // nothing.
    int16_t code = current;
    if (id == 1111) {
        code = PromptZoomPercentage(current);
    } else {
        for (const ZoomTableRow& row : ZoomTable)
            if (row.command == id)
                code = row.code;
    }
    if (code == current)
        return;
    // Negative codes are applied at once at the present scroll position. Other codes are stored as
    // the chosen percentage and only armed; ActivateScoreWindow drops an armed zoom when another
    // document is activated.
    if (code < 0) {
        view.previousZoom = static_cast<uint16_t>(code);
        ApplyZoom(code, view.scrollX, view.scrollY);
    } else {
        view.chosenPercent = static_cast<uint16_t>(code);
        ArmZoom(code);
    }
}

void OnCommand(HWND window, int id)
{
    if (!CurrentView)
        return;
    if (id >= 401 && id <= 409)
        VoiceCommand(window, id);
    else if (id >= 1000 && id <= 1015)
        DrumCommand(id);
    else if (id >= 1101 && id <= 1111)
        ZoomCommand(id);
}

void SelectWholeScore(HWND window)
{
    HWND pane = PaneOf(window);
    // The old selection is reset before the whole-score fields are set below.
    ResetSelection(1);
    UpdateToolCursor(1);
    // The caret is hidden while the pane is drawn outside WM_PAINT; otherwise the inversion could
    // leave traces of it.
    if (pane)
        HideCaret(pane);
    CurrentSelection->wholeScore = 1;
    CurrentSelection->mode = 0;
    CurrentSelection->wholeScoreDisplay = 1;
    if (HDC dc = PaneContext(pane)) {
        const RECT visible = {CurrentView->secondRect[0], CurrentView->secondRect[1], CurrentView->secondRect[2],
                              CurrentView->secondRect[3]};
        InvertSelection(&visible, dc);
        ReleasePaneContext(pane, dc);
    }
    if (pane)
        ShowScoreCaret(pane, 1);
}

void InvertShownSelection(HWND window)
{
    HWND pane = PaneOf(window);
    // Without a pane there is no device context, and nothing is drawn. The same inversion serves
    // to mark the selection and to take the mark off.
    if (HDC dc = PaneContext(pane)) {
        const RECT visible = {CurrentView->secondRect[0], CurrentView->secondRect[1], CurrentView->secondRect[2],
                              CurrentView->secondRect[3]};
        InvertSelection(&visible, dc);
        ReleasePaneContext(pane, dc);
    }
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        OnSize(window, wParam);
        // Sizing and focus messages go on to DefMDIChildProcW, which needs them to keep the MDI
        // child's state right.
        break;
    case WM_SETFOCUS:
        OnSetFocus(window);
        break;
    case WM_KILLFOCUS:
        // Clearing CaretWindow keeps a second loss of focus from destroying a caret that is no
        // longer ours.
        if (CaretWindow) {
            HideCaret(CaretWindow);
            DestroyCaret();
            CaretWindow = nullptr;
        }
        break;
    case WM_PAINT:
        PaintScoreHeader(window);
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        return OnClose(window, message);
    case WM_KEYDOWN:
        return OnKeyDown(wParam, lParam);
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollScore(message == WM_HSCROLL, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        DoubleClickFlag = message == WM_LBUTTONDBLCLK ? 1 : 0;
        ShiftWord = static_cast<uint16_t>(wParam & MK_SHIFT);   // Shift as it was at the click
        ScoreHeaderClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ShiftWord = 0;
        UpdateToolbarStates();
        return 0;
    case WM_MDIACTIVATE:
        // Windows sends this message to the child losing activation as well as to the one gaining
        // it; lParam names the one gaining it.
        if (reinterpret_cast<HWND>(lParam) == window)
            ActivateScoreWindow(window);
        return 0;
    case kPulseBeatMessage:
    case kPulseStopMessage:
    case kPulseInputMessage:
    case kPulseSongPositionMessage:
    case kPulseExternalStartMessage:
    case kPulseDataRequestMessage: {
        HWND pane = PaneOf(window);
        // Only the beat and input messages get a device context. The others pass null, which
        // ReleasePaneContext ignores.
        const bool drawing = message == kPulseBeatMessage || message == kPulseInputMessage;
        HDC dc = drawing ? PaneContext(pane) : nullptr;
        HandlePulseNotification(window, message, wParam, lParam, dc);
        ReleasePaneContext(pane, dc);
        return 0;
    }
    case kMsgSelectWholeScore:
        if (CurrentView && CurrentSelection)
            SelectWholeScore(window);
        return 0;
    case kMsgSelectionRemoved:
        if (CurrentSelection) {
            // With a nonzero wParam the mark is inverted away while wholeScoreDisplay is still
            // set, and only then is the flag cleared.
            if (wParam) {
                InvertShownSelection(window);
                CurrentSelection->wholeScoreDisplay = 0;
            }
            InvalidateSelection();
        }
        return 0;
    case kMsgTextAttributes:   // the Text menu stored font, size or style in the view
        if (CurrentView) {
            // An open editor under tool '0' receives the new attributes itself. Any other open
            // editor, or tool '1' without one, goes to the lyric font, and in the remaining cases
            // the pane is just repainted.
            const bool editing = CurrentView->textEditor && IsWindow(CurrentView->textEditor);
            if (editing && CurrentView->tool == '0')
                PushTextAttributesToEditor();
            else if (editing || CurrentView->tool == '1')
                ApplyLyricFont();
            else if (HWND pane = PaneOf(window))
                InvalidateRect(pane, nullptr, FALSE);
        }
        return 0;
    case kMsgFontsRemapped:   // the font list was built again
        // The order matters: fonts are remapped before the document is resized, and the paper list
        // and page metrics are renewed before the systems are laid out on the pages.
        RemapDocumentFonts(reinterpret_cast<HGLOBAL>(wParam));
        ResizeDocument();
        if (CurrentDocument) {
            ReadPaperList(DocumentPrintRecord(CurrentDocument));
            ComputePageMetrics();
            LayOutPageSystems(0);
        }
        UpdateToolbarStates();
        if (HWND pane = PaneOf(window))
            InvalidateRect(pane, nullptr, FALSE);
        return 0;
    case kMsgEditorAttributes:   // an in-place editor's attributes at its caret
        if (CurrentView) {
            CurrentView->textFont = static_cast<uint16_t>(wParam);
            // lParam packs two values: 0x0001000C gives size 12 and style 1.
            CurrentView->textSize = LOWORD(lParam);
            CurrentView->textStyle = HIWORD(lParam);
        }
        UpdateToolbarStates();
        return 0;
    case kMsgInvertSelection:
        if (CurrentSelection && CurrentSelection->wholeScoreDisplay) {
            HWND pane = PaneOf(window);
            // Hiding adds up in Windows, so this call must stay paired with the ShowCaret after
            // the inversion.
            HideCaret(pane);
            InvertShownSelection(window);
            ShowCaret(pane);
        }
        return 0;
    default:
        break;
    }
    return DefMDIChildProcW(window, message, wParam, lParam);
}

} // namespace


uint16_t ScoreWindowSlot(HWND window)
{
    if (!window || !IsWindow(window))
        return kClosingSlot;
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    // Word 0 means a slot only in windows of this class. Another window gets kClosingSlot, as a
    // null or dead handle does, and callers can test for that one value.
    if (lstrcmpW(name, kScoreWindowClass) != 0)
        return kClosingSlot;
    return static_cast<uint16_t>(GetWindowWord(window, 0));
}

LRESULT CALLBACK ScoreWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The creation messages are let through because the slot is not stored until OnCreate runs.
    if (message != WM_CREATE && message != WM_NCCREATE && message != WM_NCCALCSIZE &&
        static_cast<uint16_t>(GetWindowWord(window, 0)) == kClosingSlot)
        return DefMDIChildProcW(window, message, wParam, lParam);
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
    }
    if (NeedsOwnDocument(message)) {
        // The object must live until Dispatch returns, so the call stays inside this block.
        ScopedScoreDocument own(window);
        return Dispatch(window, message, wParam, lParam);
    }
    return Dispatch(window, message, wParam, lParam);
}

void ActivateScoreWindow(HWND window)
{
    const uint16_t slot = ScoreWindowSlot(window);
    if (slot >= kMaxDocuments || !DocumentSlots[slot])
        return;
    // Must come before SelectDocument, while CurrentDocumentIndex still names the score being
    // left. Its zoom box is repainted because the armed zoom is dropped.
    if (CurrentDocumentIndex < kMaxDocuments && CurrentDocumentIndex != slot && ArmedZoom != kZoomNone) {
        ArmedZoom = kZoomNone;
        if (HWND previous = WindowTable[CurrentDocumentIndex].window)
            InvalidateRect(previous, &kZoomBox, TRUE);
    }
    SelectDocument(slot);
    ActiveScoreWindow = window;
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
    SetTextMenuMode(CurrentView ? CurrentView->entryActive : 0);
    // Open tool windows from the tempo window to the tenth palette are repainted for the newly
    // selected document.
    for (int index = kTempoWindow; index <= kFirstPaletteWindow + 9; ++index)
        if (WindowTable[index].open && WindowTable[index].window)
            InvalidateRect(WindowTable[index].window, nullptr, TRUE);
    InvalidateStaffSheet();
    // During playback the message window stays as it was, so activating another score does not
    // divert the player's messages. The function pointer may be null and is tested first.
    if (CurrentPlaybackMode() == 0 && MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(window);
    UpdateToolbarStates();
}

void CloseScoreWindow(HWND window)
{
    EndTextEntry();
    CloseCurrentDocument();
    // The player is detached before the window is destroyed, so it does not keep a dead handle.
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(nullptr);
    // Read after the document is closed, so that the index no longer stands for the closing score
    // but for the one current now, if there is one.
    if (CurrentDocumentIndex < kMaxDocuments)
        ActiveScoreWindow = WindowTable[CurrentDocumentIndex].window;
    DestroyToolWindow(window);
    // After the last score the staff sheet is destroyed too, ActiveScoreWindow becomes null, which
    // the notification functions test for, and the keyboard window is told.
    if (OpenDocumentCount == 0) {
        if (WindowTable[kStaffSheetWindow].open && WindowTable[kStaffSheetWindow].window)
            DestroyToolWindow(WindowTable[kStaffSheetWindow].window);
        ActiveScoreWindow = nullptr;
        SendIfWindow(kKeyboardWindow, kMsgNoScoreLeft);
    }
    UpdateToolbarStates();
}
