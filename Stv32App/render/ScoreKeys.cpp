// The score window's one-key commands: transport, caret and page movement,
// tools, note values and note edits on the selection, voices and zoom; and
// the caret's steps from measure to measure and from row to row.

#include "render/Render.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EditServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// Turns a key press into an editing, playback or view command on the current document.
// ScoreKeyDown folds Shift into the key code and HandleKey picks the action; 1 comes back for a
// key that was taken, even if playback kept it from acting. Note keys edit the selection if there
// is one and otherwise go to the notes palette. V leaves a timestamp that changes what a following
// digit means. The caret steps settle their target first, then hide the caret, update the view,
// move the play start and show the caret again.
DWORD VoiceKeyTime = 0;
uint32_t DurationKeyFlag = 0;

namespace {

constexpr DWORD kVoiceKeyWindow = 1200;   // ms after V in which a voice key counts
constexpr int kCommaKey = VK_OEM_COMMA;   // 188
constexpr int kPeriodKey = VK_OEM_PERIOD; // 190
constexpr int kSemicolonKey = VK_OEM_1;   // 0xBA
// The shifted codes are the letter plus 0x4000, far above the virtual key codes, so they cannot
// clash with a real key: 'F' is 0x46 and becomes 0x4046.
constexpr int kShiftedF = 0x4046;
constexpr int kShiftedN = 0x404E;
constexpr int kShiftedS = 0x4053;
constexpr int kShiftedT = 0x4054;
constexpr UINT kAllVoicesCommand = 401;
constexpr UINT kStaffSheetTitle = 10601;
constexpr uint8_t kShowControlPoints = 0x01;
constexpr uint16_t kSelectionTool = 1;
constexpr uint16_t kSecondTool = 2;
constexpr uint16_t kObjectTool = 3;
constexpr uint16_t kDurationOperation = 10;

// Help topics of the keys' actions.
constexpr uint32_t kHelpSelectionTool = 20;
constexpr uint32_t kHelpSecondTool = 21;
constexpr uint32_t kHelpObjectTool = 22;
constexpr uint32_t kHelpRecord = 23;
constexpr uint32_t kHelpPlay = 24;
constexpr uint32_t kHelpJumpToMeasure = 27;
constexpr uint32_t kHelpZoom = 29;
constexpr uint32_t kHelpNotePicking = 311;

HWND Pane()
{
    return ActiveScoreWindow ? GetDlgItem(ActiveScoreWindow, kDisplayPaneId) : nullptr;
}

bool SelectionShown()
{
    return CurrentSelection && CurrentSelection->wholeScoreDisplay;
}

// Wider than SelectionShown: mode 1, the state BackspaceKey looks for after picking a note, counts
// as well.
bool HasSelection()
{
    return CurrentSelection && (CurrentSelection->wholeScoreDisplay || CurrentSelection->mode == 1);
}

void SelectionChanged(WPARAM invert)
{
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, kMsgSelectionRemoved, invert, 0);
}

void ShowCaretTempo()
{
    if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
        SendMessageW(WindowTable[kTempoWindow].window, kMsgShowCaretTempo, 0, 0);
}

void InvalidateHeaderMeasureBox()
{
    if (ActiveScoreWindow)
        InvalidateRect(ActiveScoreWindow, &HeaderItems[kMeasureItem].rect, FALSE);
}

// The cursor and the ledger guides follow a new tool: the pane is told the
// pointer moved to where it is.
void RefreshPointer()
{
    HWND pane = Pane();
    if (!pane)
        return;
    POINT point;
    if (!GetCursorPos(&point))
        return;
    ScreenToClient(pane, &point);
    // Mouse messages carry client coordinates, hence the conversion above.
    SendMessageW(pane, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

// Takes the measure as it is given, with no range check; HandleKey passes the first or the last
// one.
void GoToMeasure(int16_t measure)
{
    HWND pane = Pane();
    if (pane)
        HideCaret(pane);
    CurrentView->caretMeasure = static_cast<uint16_t>(measure);
    RevealCaret(measure);
    ShowCaretTempo();
    if (pane)
        ShowScoreCaret(pane, 1);
}

// The caret moved to another measure: the play start follows it.
void RestartPlayFromCaret()
{
    CurrentView->playRange[0] = 0;
    CurrentView->playRange[1] = 0;
    SetPlaybackCaret();
}

void NoteKey(int key)
{
    RefreshNotesPalette(static_cast<uint16_t>(key));
    RefreshPointer();
}

// The flag is one shared preference, so the panes of all open documents are repainted, not just
// the active one.
void ToggleControlPoints()
{
    PreferenceFlags ^= kShowControlPoints;
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        HWND window = WindowTable[slot].open ? WindowTable[slot].window : nullptr;
        if (HWND pane = window ? GetDlgItem(window, kDisplayPaneId) : nullptr)
            InvalidateRect(pane, nullptr, TRUE);
    }
}

void PageKey(bool down, bool recording)
{
    if (recording)
        return;
    ViewState& view = *CurrentView;
    // Ctrl turns whole pages and stops at the first and last; the window is repainted along with
    // the pane because its page strip marks the current page. Without Ctrl the keys scroll.
    if (CtrlWord) {
        const int page = view.currentPage + (down ? 1 : -1);
        if (page < 0 || page >= CurrentDocument->header.pageCount)
            return;
        GoToPage(static_cast<int16_t>(page));
        if (HWND pane = Pane())
            InvalidateRect(pane, nullptr, FALSE);
        if (ActiveScoreWindow)
            InvalidateRect(ActiveScoreWindow, nullptr, FALSE);
        return;
    }
    ScrollScore(view.linearView ? 1 : 0, down ? SB_PAGEDOWN : SB_PAGEUP, 0);
}

void BackspaceKey()
{
    if (HasSelection()) {
        EditCutCopyClear(2);
        SelectionChanged(1);
        return;
    }
    // With nothing selected, the step that the comma key makes picks a note first, and that note
    // is then cleared.
    StepNoteSelection(kCommaKey, 0, 0);
    // The step may find nothing to pick, so the range count is tested before clearing.
    if (CurrentSelection && CurrentSelection->mode == 1 && CurrentSelection->rangeCount > 0)
        EditCutCopyClear(2);
    SelectionChanged(0);
}

// T with the selection shown: the selected notes and rests take the
// palette's tuplet and keep their note values.
void ApplyTupletKey()
{
    // These records are shared with other edits, so all the fields are filled in before
    // ApplyToSelection reads them. Code -1 leaves the note value alone, and with no tuplet in the
    // palette the ratio is 0.
    DurationChange.code = -1;
    DurationChange.tuplet = EntryTuplet ? static_cast<uint8_t>(EntryTupletRatio) : 0;
    DurationChange.dots = 0;
    DurationChange.ticks = 0;
    IteratorParams.operation = kDurationOperation;
    IteratorParams.argument = 0;
    IteratorParams.eventCallback = SetEventDuration;
    IteratorParams.measureCallback = RelayoutFlaggedBeams;
    // In single voice mode the change is limited to the current voice; kNone16 lets all voices
    // through.
    IteratorParams.voiceFilter = CurrentView->singleVoiceMode ? CurrentView->currentVoice : kNone16;
    ApplyToSelection(1);
    SelectionChanged(0);
}

void ToolKey(uint16_t tool, uint32_t topic)
{
    UpdateToolCursor(tool);
    HelpContext = topic;
    RefreshPointer();
}

void BracketKey(bool open, bool recording)
{
    // Tested before plain Ctrl, which would otherwise take the key. Ctrl+Alt with the closing
    // bracket is not caught here and nudges.
    if (CtrlWord && AltWord && open) {
        RunConnectStavesDialog();
        SelectionChanged(0);
        return;
    }
    if (CtrlWord) {
        // The code runs from 0 to 3: the closing bracket adds 1 and Shift adds 2, so Ctrl+Shift+]
        // sends 3.
        NudgeSelection((open ? 0 : 1) + (ShiftWord ? 2 : 0));
        SelectionChanged(0);
        return;
    }
    if (CurrentView->linearView || recording)
        return;
    // Plain brackets take a measure from the current system or add one, in page view and not while
    // recording.
    ChangeSystemMeasureCount(CurrentView->currentSystemIndex, open ? -1 : 1);
    InvalidateScore();
}

void ToggleStaffSheet()
{
    const WindowEntry& sheet = WindowTable[kStaffSheetWindow];
    if (sheet.open && sheet.window)
        DestroyToolWindow(sheet.window);
    else
        ShowToolWindow(kStaffSheetWindow, kStaffSheetTitle, SW_SHOWNORMAL);
}

// Works only while the keyboard window is open. Turning note entry on gives that window the focus,
// so that typed keys reach it; turning it off leaves the focus where it is.
void QwertyKey()
{
    HWND keyboard = WindowTable[kKeyboardWindow].open ? WindowTable[kKeyboardWindow].window : nullptr;
    if (!keyboard)
        return;
    QwertyNoteEntry = QwertyNoteEntry ? 0 : 1;
    InvalidateRect(keyboard, nullptr, TRUE);
    if (QwertyNoteEntry)
        SetFocus(keyboard);
}

void ZoomKey()
{
    HelpContext = kHelpZoom;
    if (!ShiftWord)
        ToggleZoomBack();
    else
        StepZoom(CtrlWord ? 1 : 0);
}

// Digits (main row or keypad, already turned into the main row's codes), A
// and minus.
void DigitKey(int key)
{
    const bool minus = key == VK_OEM_MINUS;
    if (CtrlWord && minus) {
        TransposeByHalfSteps(ShiftWord ? 12 : 1, 0);
        SelectionChanged(0);
        return;
    }
    // The unsigned difference holds across a wrap of the tick count. The time is cleared on use,
    // so one V serves one key.
    if (VoiceKeyTime && GetTickCount() - VoiceKeyTime <= kVoiceKeyWindow) {
        VoiceKeyTime = 0;
        // V then 3 sends 404, the third voice; 0, A and minus send 401, all voices. HandleKey lets
        // digits up to 8 through, so the highest command is 409.
        const UINT command = (minus || key == 'A' || key == '0') ? kAllVoicesCommand : kAllVoicesCommand + (key - '0');
        if (ActiveScoreWindow)
            SendMessageW(ActiveScoreWindow, WM_COMMAND, command, 0);
        return;
    }
    if (minus)
        return;
    if (key == 'A') {
        // A leads from the selection tool to the object tool and from other tools back to
        // selection. P in HandleKey goes the other way: from the second tool it picks the object
        // tool.
        if (CurrentView->tool == kSelectionTool)
            ToolKey(kObjectTool, kHelpObjectTool);
        else
            ToolKey(kSelectionTool, kHelpSelectionTool);
        return;
    }
    if (HasSelection()) {
        ApplyDurationChange(0, key - '0', 0, ShiftWord ? 1 : 0);
        SelectionChanged(0);
        return;
    }
    NoteKey(key);
}

// Keypad 0 to 8 become the characters '0' to '8' and keypad minus the main row's minus; keypad 9
// is not turned, and 9 has no action on the main row either.
int KeypadToMainRow(int key)
{
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD8)
        return '0' + (key - VK_NUMPAD0);
    if (key == VK_SUBTRACT)
        return VK_OEM_MINUS;
    return key;
}

// Keypad codes are listed too, because ScoreKeyDown asks before KeypadToMainRow has been applied.
bool IsDurationKey(int key)
{
    return (key >= '0' && key <= '8') || key == 'D' || key == 'T' || (key >= VK_NUMPAD0 && key <= VK_NUMPAD8);
}

// Expects the current view, document and selection to be set, as ScoreKeyDown makes sure.
// Returning 0 leaves the key to the caller.
int HandleKey(int key)
{
    const int mode = CurrentPlaybackMode();
    const bool stopped = mode == 0;
    const bool recording = mode == 2;
    // Another document owns the playback; Space and Enter are then swallowed, so this window does
    // not start or stop it.
    const bool playingOther = mode != 0 && PlaybackDocumentSlot != static_cast<int16_t>(CurrentDocumentIndex);
    ViewState& view = *CurrentView;

    switch (key) {
    case VK_OEM_7:
        if (!CtrlWord)
            return 0;
        ToggleControlPoints();
        return 1;
    case VK_PRIOR:
    case VK_NEXT:
        PageKey(key == VK_NEXT, recording);
        return 1;
    case VK_BACK:
        BackspaceKey();
        return 1;
    case VK_SPACE:
        if (!playingOther) {
            HelpContext = kHelpPlay;
            TogglePlayback(0);
        }
        return 1;
    case VK_RETURN:
        if (playingOther)
            return 1;
        if (RecordSettings.EnterKeyRecords) {
            HelpContext = kHelpRecord;
            TogglePlayback(1);
        } else if (!recording) {
            GoToMeasure(0);
        }
        return 1;
    case VK_HOME:
        if (!recording)
            GoToMeasure(0);
        return 1;
    case VK_END:
        if (!recording)
            GoToMeasure(static_cast<int16_t>(CurrentDocument->header.measureCount - 1));
        return 1;
    case kCommaKey:
    case kPeriodKey:
        if (!recording) {
            HelpContext = kHelpNotePicking;
            StepNoteSelection(key, CtrlWord ? 1 : 0, ShiftWord ? 1 : 0);
        }
        return 1;
    case VK_UP:
    case VK_DOWN:
        if (!stopped)
            return 1;
        // The object tool survives up and down while CurrentToolKind is 0 or 1; otherwise moving
        // the caret brings back the selection tool.
        if (view.tool != kSelectionTool && !(view.tool == kObjectTool && CurrentToolKind <= 1))
            UpdateToolCursor(kSelectionTool);
        StepCaretStaffRow(key == VK_UP ? 1 : 0);
        ShowCaretTempo();
        return 1;
    case VK_LEFT:
    case VK_RIGHT:
        if (!stopped)
            return 1;
        if (view.tool != kSelectionTool)
            UpdateToolCursor(kSelectionTool);
        // Ctrl makes the arrows do what the comma and period keys do: step from note to note
        // instead of from measure to measure.
        if (CtrlWord)
            StepNoteSelection(key == VK_LEFT ? kCommaKey : kPeriodKey, 0, ShiftWord ? 1 : 0);
        else
            StepCaretMeasure(key == VK_LEFT ? 1 : 0);
        ShowCaretTempo();
        return 1;
    case VK_OEM_PLUS:
    case VK_ADD:
        if (!CtrlWord)
            return 0;
        if (AltWord) {
            SetupPercussionStaff();
        } else {
            TransposeByHalfSteps(ShiftWord ? 12 : 1, 1);
            SelectionChanged(0);
        }
        return 1;
    case VK_ESCAPE:
        ToolKey(kSelectionTool, kHelpSelectionTool);
        return 1;
    case 'T':
        if (SelectionShown())
            ApplyTupletKey();
        else
            NoteKey(key);
        return 1;
    case 'E':
        ToolKey(kSecondTool, kHelpSecondTool);
        return 1;
    case 'P':
        if (view.tool == kObjectTool)
            ToolKey(kSelectionTool, kHelpSelectionTool);
        else
            ToolKey(kObjectTool, kHelpObjectTool);
        return 1;
    case 'V':
        VoiceKeyTime = GetTickCount();
        // 0 means that no V is waiting, so a tick count that happens to be 0 is stored as 1.
        if (!VoiceKeyTime)
            VoiceKeyTime = 1;
        return 1;
    case 'M':
        HelpContext = kHelpJumpToMeasure;
        RunJumpToMeasureDialog();
        return 1;
    case VK_OEM_4:
    case VK_OEM_6:
        BracketKey(key == VK_OEM_4, recording);
        return 1;
    case VK_OEM_2:
        if (!CtrlWord)
            return 0;
        ToggleStaffSheet();
        return 1;
    case 'Q':
        QwertyKey();
        return 1;
    case 'Z':
        ZoomKey();
        return 1;
    case 'D':
    case 'F':
    case 'N':
    case 'R':
    case 'S':
    case kSemicolonKey:
    case kShiftedF:
    case kShiftedN:
    case kShiftedS:
    case kShiftedT:
        if (HasSelection()) {
            ApplyNoteKeyCommand(key);
            SelectionChanged(0);
        } else {
            NoteKey(key);
        }
        return 1;
    default:
        break;
    }
    // Reached by keys the switch does not name; keypad and main row are brought together here so
    // that DigitKey sees one set of codes.
    const int main = KeypadToMainRow(key);
    if ((main >= '0' && main <= '8') || main == 'A' || main == VK_OEM_MINUS) {
        DigitKey(main);
        return 1;
    }
    return 0;
}

} // namespace

int ScoreKeyCode(WPARAM key, uint16_t shift)
{
    const int code = static_cast<int>(key);
    if (!shift)
        return code;
    switch (code) {
    case 'F':
        return kShiftedF;
    case 'N':
        return kShiftedN;
    case 'S':
        return kShiftedS;
    case 'T':
        return kShiftedT;
    // Shift+D shares the code of the semicolon key, and with it its action.
    case 'D':
        return kSemicolonKey;
    default:
        return code;
    }
}

int ScoreKeyDown(WPARAM wParam)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return 0;
    const int key = ScoreKeyCode(wParam, ShiftWord);
    // Set only with a selection and cleared after the key is handled, so it marks just the edits
    // made during this one key press.
    if (HasSelection())
        DurationKeyFlag = IsDurationKey(key) ? 1 : 0;
    const int result = HandleKey(key);
    DurationKeyFlag = 0;
    return result;
}

void StepCaretMeasure(int backward)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    int16_t target;
    if (backward) {
        if (measure <= 0) {
            MessageBeep(0);
            return;
        }
        target = static_cast<int16_t>(measure - 1);
    } else {
        // Going past the last measure may need the score extended; a negative answer means the
        // caret stays. It is asked before the caret is hidden, so the early return leaves the
        // caret as it was.
        target = ConfirmExtendScore(static_cast<int16_t>(measure + 1));
        if (target < 0)
            return;
    }
    HWND pane = Pane();
    if (pane)
        HideCaret(pane);
    view.caretMeasure = static_cast<uint16_t>(target);
    RevealCaret(target);
    InvalidateHeaderMeasureBox();
    RestartPlayFromCaret();
    if (pane)
        ShowScoreCaret(pane, 1);
}

// Looks for the next staff row in one direction, across systems if need be. The view is not
// touched until a row is found, so running out of rows beeps and leaves the caret in place.
void StepCaretStaffRow(int up)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const uint16_t startSystem = view.currentSystemIndex;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(startSystem));
    if (!system)
        return;
    const int step = up ? -1 : 1;
    uint16_t systemIndex = startSystem;
    SystemNode* at = system;
    int entry = view.caretEntryIndex;
    for (;;) {
        entry += step;
        // Past the end of a system the search enters the neighbour at its near side: its last
        // entry going up, its first going down. A missing or empty neighbour ends it.
        if (entry < 0 || entry >= SystemEntryCount(at)) {
            const int nextIndex = int(systemIndex) + step;
            SystemNode* next = nextIndex >= 0 && nextIndex < CurrentDocument->header.systemCount
                                   ? GetSystemNode(static_cast<int16_t>(nextIndex))
                                   : nullptr;
            if (!next || SystemEntryCount(next) == 0) {
                MessageBeep(0);
                return;
            }
            systemIndex = static_cast<uint16_t>(nextIndex);
            at = next;
            entry = up ? SystemEntryCount(at) - 1 : 0;
        }
        // Entries with bit 0 clear are passed over.
        if (at->entries[entry].flags & 1)
            break;
    }

    HWND pane = Pane();
    if (pane)
        HideCaret(pane);
    SystemStaffEntry& row = at->entries[entry];
    view.caretEntryIndex = static_cast<uint16_t>(entry);
    view.caretStaffRow = row.staffRow;
    // Staff and row share one value, the staff in the low six bits: 0x42 is staff 2, row 1.
    view.caretStaff = row.staffRow & 0x3F;
    view.caretRow = row.staffRow >> 6;
    // The view keeps a pointer into the system's own entries, not a copy, so it has to be set
    // again when those entries are rebuilt.
    view.currentEntry = &row;
    view.caretTop = row.top;
    view.caretBottom = row.bottom;
    view.caretLineSpace = row.lineSpace;
    view.caretLyricLine = row.lyricLine;
    if (!view.singleVoiceMode)
        view.currentVoice = view.caretRow == 0 ? 0 : 4;

    if (ThruFollowsStaff && view.caretStaff < kMaxStaves) {
        const StaffRecord& staff = CurrentStaves[view.caretStaff];
        const uint8_t channel = staff.channel[0];
        ThruSettings thru = {};
        thru.Output = staff.port;
        // The low four bits of a MIDI channel message's status byte hold the channel. Masking with
        // 0xF0 clears them and the OR sets the staff's: 0x93 becomes 0x94 for channel 4. A staff
        // channel of 16 or more gets masks that change nothing, and the choice is 0.
        if (channel < 16) {
            thru.OrMask = channel;
            thru.AndMask = 0xF0;
            ThruChannelChoice = static_cast<uint8_t>(channel + 1);
        } else {
            thru.OrMask = 0;
            thru.AndMask = 0xFF;
            ThruChannelChoice = 0;
        }
        if (MidiFunctions.PLSetupThru)
            MidiFunctions.PLSetupThru(&thru);
        InvalidateScoreWindows();
    }

    if (systemIndex != startSystem) {
        // The caret keeps its place within the system, cut to the new system's length. From
        // measure 14 in a system starting at 12 the offset is 2; a system starting at 16 gives 18,
        // or 17 if it holds two measures.
        const int offset = int(view.caretMeasure) - system->firstMeasure;
        int measure = at->firstMeasure + (offset > 0 ? offset : 0);
        if (measure > at->firstMeasure + at->measureCount - 1)
            measure = at->firstMeasure + at->measureCount - 1;
        view.currentSystemIndex = systemIndex;
        view.currentSystem = at;
        view.caretMeasure = static_cast<uint16_t>(measure);
        InvalidateHeaderMeasureBox();
    }
    RevealCaret(static_cast<int16_t>(view.caretMeasure));
    RestartPlayFromCaret();
    if (pane)
        ShowScoreCaret(pane, 1);
}
