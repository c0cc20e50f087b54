// Command dispatch: every menu item, accelerator and toolbar button reaches
// FrameCommand, which runs its action here or forwards it to the active
// score window.

#include "frame/Frame.h"

#include <cstring>

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EditServices.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

namespace {

// What follows a command: the selection display refreshed (keeping or first
// removing the old highlight) or the whole display pane invalidated.
enum AfterCommand : uint8_t { kAfterNothing = 0, kRefreshSelection, kRemoveAndRefreshSelection, kInvalidatePane };

// The command reads or changes the current document.
constexpr uint8_t kNeedsDocument = 0x01;
// The tool windows are disabled around the command.
constexpr uint8_t kModal = 0x02;

// Message numbers in the WM_USER range have no system-wide meaning; the receiving window procedure
// gives them one. The first two go to the active score window, kEditorTextAttributes to the
// TextEdit window and kKeyboardNewScore to the keyboard window, so a number may change only
// together with its receiver.
constexpr UINT kSelectAllMessage = WM_USER;
constexpr UINT kTextAttributesChanged = WM_USER + 7;
constexpr UINT kEditorTextAttributes = WM_USER + 17;
constexpr UINT kKeyboardNewScore = WM_USER + 23;

// Both ends are inclusive, giving seven ids, 111 to 117. They have no row in kCommandRows, so
// IsFrameCommand and FrameCommand each test this range themselves.
constexpr uint16_t kFirstRecentFile = 111;
constexpr uint16_t kLastRecentFile = 117;

// Maps an inclusive range of command ids to one handler and to what must happen around it. A range
// takes in each id that lies numerically between first and last, so renumbering ids in
// ResourceIds.h can add a command to a row or drop one. The search stops at the first match, so
// ranges should not overlap.
struct CommandRow {
    uint16_t first;
    uint16_t last;
    uint8_t flags;
    AfterCommand after;
    // While a TextEdit window is active in the current document the editor is
    // sent this message instead (WM_KEYDOWN with the key as wParam); 0: none.
    UINT editorMessage;
    // Sent along with editorMessage; it matters for the WM_KEYDOWN rows, where it holds the
    // virtual key, and is 0 in the others.
    WPARAM editorWParam;
    // Receives the id that was dispatched, so that one handler can serve a whole range. In the
    // voice row, for example, the id two above the first one gives SetNotesVoice(2).
    void (*run)(uint16_t id);
};

HWND FrameWindow()
{
    return WindowTable[kFrameWindow].window;
}

// Owner for the print and page setup dialogs: the active score window, or the frame when no score
// window is active.
HWND OwnerWindow()
{
    HWND child = ActiveChildWindow();
    return child ? child : FrameWindow();
}

// Returns the text editor of the current view, or null when there is no document, view or live
// editor window. Callers take null to mean that the command applies to the score itself.
HWND ActiveTextEditor()
{
    if (!CurrentDocument || !CurrentView)
        return nullptr;
    HWND editor = CurrentView->textEditor;
    // The view may still hold the handle of an editor that has been destroyed, so the handle is
    // checked before anyone sends to it.
    return editor && IsWindow(editor) ? editor : nullptr;
}

// Sends synchronously, so the score window has finished with the message when this returns.
// Without an active score window nothing happens, and callers are not told.
void SendToActiveChild(UINT message, WPARAM wParam)
{
    if (HWND child = ActiveChildWindow())
        SendMessageW(child, message, wParam, 0);
}

// A tool window of the window table: closed when it is open and visible,
// otherwise opened or shown.
void ToggleToolWindow(int index, UINT titleId)
{
    const WindowEntry& entry = WindowTable[index];
    // IsWindowVisible also takes the parent windows into account, so a tool window under a hidden
    // parent counts as not visible and takes the ShowToolWindow branch.
    if (entry.open && entry.window && IsWindowVisible(entry.window))
        DestroyToolWindow(entry.window);
    else
        ShowToolWindow(index, titleId, SW_SHOWNORMAL);
}

// Invalidates the first child (the display pane) of a window, with erase.
void InvalidateFirstChild(HWND window)
{
    // GW_CHILD yields the child at the top of the Z order, so this relies on the display pane
    // being that child. InvalidateActivePane looks the pane up by its control id instead.
    if (window && IsWindow(window))
        if (HWND pane = GetWindow(window, GW_CHILD))
            InvalidateRect(pane, nullptr, TRUE);
}

// Marks the pane of the active score window for repainting; the drawing itself comes with a later
// WM_PAINT. With erase FALSE this call does not ask for the background to be cleared first.
void InvalidateActivePane(BOOL erase)
{
    if (HWND child = ActiveChildWindow())
        if (HWND pane = GetDlgItem(child, kDisplayPaneId))
            InvalidateRect(pane, nullptr, erase);
}

// Staff of the first selected range, for the tablature staff command. Without a selection the
// answer is 0, so the command then works on staff 0.
uint16_t FirstRangeStaff()
{
    return CurrentSelection ? CurrentSelection->ranges[0].staff : 0;
}

// --- File -------------------------------------------------------------------

void NewScore(uint16_t)
{
    RunNewScoreDialog();
    // Sent whatever the outcome of the dialog, since its result is not looked at here.
    SendIfWindow(kKeyboardWindow, kKeyboardNewScore);
}

void OpenScore(uint16_t)
{
    OpenScoreFileDialog();
    // Looked up after the dialog has returned, because opening a score can change which window is
    // active; a handle fetched earlier could give the focus to the previous score.
    if (HWND child = ActiveChildWindow())
        SetFocus(child);
}

void SaveScore(uint16_t id)
{
    // The row spans the ids from Save to Save As, and anything other than IDM_FILE_SAVE is treated
    // as Save As.
    SaveScoreAsDialog(id == IDM_FILE_SAVE ? kSaveScore : kSaveScoreAs);
    if (HWND child = ActiveChildWindow())
        SetFocus(child);
}

// Asks for confirmation before the current state of the score is replaced; the text and the
// caption come from the string table.
void RevertToSaved(uint16_t)
{
    // Both buffers start out empty, so a string that fails to load shows as blank text instead of
    // uninitialised memory.
    wchar_t text[128] = L"";
    wchar_t caption[64] = L"";
    LoadStringW(ProgramInstance, 10213, text, 128);
    LoadStringW(ProgramInstance, 10212, caption, 64);
    MessageBeep(MB_ICONQUESTION);
    // Any answer other than IDYES leaves the score untouched.
    if (ShowMessageBox(FrameWindow(), text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    RevertScore();
    // Must follow RevertScore, so that the repaint shows the restored score.
    InvalidateScore();
}

void ExportScore(uint16_t id)
{
    // The last argument tells the save dialog which kind of export to make. The score template id
    // gives 2, the id after it 3, and so on, so the export ids must stay consecutive and in the
    // order of those kinds. The settings template has a row of its own and the fixed kind 6.
    SaveScoreAsDialog(id == IDM_FILE_EXPORT_SETTINGS_TO_DEFAULT_TEMPLATE ? 6 : 2 + (id - IDM_FILE_EXPORT_SCORE_TEMPLATE));
}

// --- Edit -------------------------------------------------------------------

void CopySelection(uint16_t)
{
    // Comes before the selection is copied, so that an edit still in progress is dealt with first.
    // This handler runs for the score only; with an active text editor the row sends WM_COPY there
    // instead.
    EndPendingEdit();
    TextPoolCompact();
    UpdateUndoMenuItem();
    CopySelectionToClipboard();
    // Records that the clipboard chain now has content. This is set after the copy and does not
    // depend on its result.
    ClipboardChain.holdsContent = 1;
    ClipboardChain.mode = 1;
    // The arrow lasts until the row is finished; FrameCommand then puts back the cursor it found
    // on entry.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// --- Notes ------------------------------------------------------------------

void ChangePitch(uint16_t)
{
    // One menu command serves two dialogs: a selection of a single range on a percussion staff
    // with a drum map changes the drum, anything else is transposed. The row refreshes the
    // selection after either dialog.
    if (ChangeDrumApplies())
        RunChangeDrumDialog();
    else
        RunTransposeDialog();
}

void MoveNotes(uint16_t id)
{
    // The two tests split four ids into a distance and a direction. Down an octave gives octave 1
    // and up 0, hence TransposeByHalfSteps(12, 0); up a half step gives TransposeByHalfSteps(1,
    // 1).
    const int octave = id == IDM_NOTES_MOVE_NOTES_UP_OCTAVE || id == IDM_NOTES_MOVE_NOTES_DOWN_OCTAVE;
    const int up = id == IDM_NOTES_MOVE_NOTES_UP_A_HALF_STEP || id == IDM_NOTES_MOVE_NOTES_UP_OCTAVE;
    TransposeByHalfSteps(octave ? 12 : 1, up);
}

// --- Text -------------------------------------------------------------------

TextStyleRecord ViewTextStyle()
{
    // The record is filled by position, so the order here must match its members: font, size,
    // style, then word4 for the alignment and word5 for the text field. The view must exist, as it
    // is read without a check.
    return {CurrentView->textFont, CurrentView->textSize, CurrentView->textStyle, CurrentView->textAlign,
            CurrentView->textField};
}

// Counterpart of ViewTextStyle. Both must cover the same five fields, or restoring a saved style
// would leave part of the view changed.
void SetViewTextStyle(const TextStyleRecord& style)
{
    CurrentView->textFont = style.font;
    CurrentView->textSize = style.size;
    CurrentView->textStyle = style.style;
    CurrentView->textAlign = style.word4;
    CurrentView->textField = style.word5;
}

// Finds the style to start from, puts it into the view, runs the font dialog and then leaves in
// one of three ways: cancelled, with the view restored; chord tool, with the result stored in the
// score settings; otherwise, with the result kept in the view and announced to the score window.
void ChooseFontForText(uint16_t)
{
    // Kept unchanged for the cancel and chord paths, which both put the view back as it was.
    const TextStyleRecord saved = ViewTextStyle();
    TextStyleRecord record = saved;
    // An open editor has priority over the tool. It gets the address of the local record to fill
    // in, which works because SendMessageW does not return until the editor has handled the
    // message. Without an editor or one of the two tools, the record stays as the view had it.
    if (HWND editor = ActiveTextEditor())
        SendMessageW(editor, kEditorTextAttributes, 0, reinterpret_cast<LPARAM>(&record));
    else if (CurrentView->tool == '1')
        record = CurrentSettings->lyricStyle;
    else if (CurrentView->tool == '2')
        record = CurrentSettings->chordStyle;
    // The view takes on the starting style before the dialog opens, so code that reads the view
    // meanwhile sees the same font as the dialog.
    SetViewTextStyle(record);

    // Cancelling must undo the line above, since the view already carries the starting style.
    if (!ChooseTextFont(FrameWindow(), &record)) {
        SetViewTextStyle(saved);
        return;
    }
    // Chord symbols share one style in the score settings, so a new font changes the score itself:
    // it is redrawn and marked as modified, while the view gets its own style back. The test looks
    // at the tool alone, so this path is also taken when the record came from an open editor.
    if (CurrentView->tool == '2') {
        CurrentSettings->chordStyle = record;
        // word5 of the chord style follows the chosen size: picking size 14 stores 14 in both size
        // and word5. It has to come after the whole record is copied, which would overwrite it.
        CurrentSettings->chordStyle.word5 = record.size;
        InvalidateScore();
        SetViewTextStyle(saved);
        CurrentDocument->header.modified = 1;
        return;
    }
    // The lyric tool ends here too: its style in the settings served as the starting point, but
    // the choice goes to the view, and the score window is told to pick it up.
    SetViewTextStyle(record);
    SendToActiveChild(kTextAttributesChanged, 0);
}

void AlignText(uint16_t id)
{
    // Left is 0, middle 6 and right 2, the same numbers as TA_LEFT, TA_CENTER and TA_RIGHT in GDI.
    // Right is the fallback for the remaining id of the row.
    CurrentView->textAlign = id == IDM_TEXT_ALIGN_LEFT ? 0 : id == IDM_TEXT_ALIGN_MIDDLE ? 6 : 2;
    SendToActiveChild(kTextAttributesChanged, 0);
}

// --- Score ------------------------------------------------------------------

void CenterPages(uint16_t id)
{
    // CenterStaves and CenterSystems both take a page number, so the choice is made once and the
    // page logic below is shared.
    void (*center)(uint16_t) = id == IDM_SCORE_CENTER_STAVES ? CenterStaves : CenterSystems;
    // Both flags must be set for the command to cover the whole score; with a pageCount of 3 it
    // then centers pages 0, 1 and 2. In any other case just the page shown in the view is
    // centered.
    if (CurrentSelection && CurrentSelection->wholeScore && CurrentSelection->wholeScoreDisplay) {
        for (uint16_t page = 0; page < CurrentDocument->header.pageCount; ++page)
            center(page);
    } else {
        center(CurrentView->currentPage);
    }
    // Done after the last page has been centered; the redraw follows from kInvalidatePane in the
    // row.
    ResetSelection(0);
}

// --- View -------------------------------------------------------------------

void ToggleControlPoints(uint16_t)
{
    // Flips the lowest bit and leaves the others alone, which matters because ToggleOption keeps
    // its settings in the same variable. The setting belongs to the program and not to one score,
    // so the display pane of each open document is repainted.
    PreferenceFlags ^= 0x01;
    for (int slot = 0; slot < kMaxDocuments; ++slot)
        if (WindowTable[slot].open)
            InvalidateFirstChild(WindowTable[slot].window);
}

void ToggleHandwrittenSymbols(uint16_t id)
{
    // The choice is stored in the document header, so it belongs to this score and marks it as
    // modified.
    CurrentDocument->header.flags ^= kScoreHandwrittenMusic;
    CurrentDocument->header.modified = 1;
    // Read back after the flip, so that the menu check and the music font both follow the new
    // state.
    const bool handwritten = (CurrentDocument->header.flags & kScoreHandwrittenMusic) != 0;
    SetMenuCheck(id, handwritten);
    // This index is global, not part of the document, so it has to be set along with the header
    // flag.
    MusicFontIndex = RequiredFaceIndexes[handwritten ? kFaceInkMusic : kFaceCorvina];
    // Repaints the open windows in this stretch of the table, from the tempo window through the
    // first ten palette entries. It depends on the order of the window table, so moving an entry
    // can take it out of the loop.
    for (int index = kTempoWindow; index <= kFirstPaletteWindow + 9; ++index)
        if (WindowTable[index].open && WindowTable[index].window)
            InvalidateRect(WindowTable[index].window, nullptr, TRUE);
    InvalidateActivePane(FALSE);
}

void RefreshScore(uint16_t)
{
    // Slots below kMaxDocuments hold the score windows; the test keeps an index outside them from
    // repainting some other window or reading past the table.
    if (CurrentDocumentIndex < kMaxDocuments)
        InvalidateFirstChild(WindowTable[CurrentDocumentIndex].window);
}

void LinearView(uint16_t)
{
    // A pending edit is ended while the old layout still applies, before the view is switched and
    // redrawn.
    EndPendingEdit();
    ToggleLinearView();
    InvalidateScore();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// --- Windows ----------------------------------------------------------------

void OpenAllPalettes(uint16_t)
{
    // Goes by the open flag and not by visibility, so a palette that is open but hidden is left as
    // it is, whereas ToggleToolWindow would show it.
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
        if (!WindowTable[index].open)
            ShowToolWindow(index, 0, SW_SHOWNORMAL);
}

void CloseAllPalettes(uint16_t)
{
    // Hidden palettes are destroyed as well, since visibility plays no part here.
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
        if (WindowTable[index].open && WindowTable[index].window)
            DestroyToolWindow(WindowTable[index].window);
}

void CloseAllScores(uint16_t)
{
    // WM_CLOSE is handled before SendMessageW returns and may change the window table, so the
    // entry is read afresh on each pass and its handle checked. A score window that stays open
    // does not stop the loop.
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        HWND window = WindowTable[slot].window;
        if (WindowTable[slot].open && window && IsWindow(window))
            SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

// Asks the MDI client to arrange its children. The wParam is 0, which for WM_MDITILE means
// MDITILE_VERTICAL, so the score windows are tiled side by side.
void SendToMdiClient(UINT message)
{
    if (HWND client = WindowTable[kMdiClientWindow].window)
        SendMessageW(client, message, 0, 0);
}

// --- Setup ------------------------------------------------------------------

void ToggleOption(uint16_t id)
{
    // The three options of the row each own one bit, with 0x40 for the id that is neither of the
    // two named. With PreferenceFlags at 0x21, Follow Playback gives 0x31 and a checked item;
    // choosing it again gives 0x21 and clears the check.
    const uint8_t bit = id == IDM_SETUP_FOLLOW_PLAYBACK ? 0x10 : id == IDM_SETUP_AUTO_GUESS_BEAM ? 0x20 : 0x40;
    PreferenceFlags ^= bit;
    SetMenuCheck(id, (PreferenceFlags & bit) != 0);
}

void ToggleClick(uint16_t id)
{
    // The flag changes even when the MIDI functions are not available, so the setting still works
    // as a plain on/off state. Both function pointers can be null and are tested before use.
    ClickOnFlag = !ClickOnFlag;
    if (MidiFunctions.PLTurnOnClick)
        MidiFunctions.PLTurnOnClick(ClickOnFlag);
    // Where the MIDI side can report its own state, the check mark shows that instead of the flag,
    // so the menu reflects what is really in force.
    SetMenuCheck(id, MidiFunctions.PLClickIsOn ? MidiFunctions.PLClickIsOn() : ClickOnFlag);
}

// clang-format off
const CommandRow kCommandRows[] = {
    // File
    {IDM_FILE_NEW, IDM_FILE_NEW, 0, kAfterNothing, 0, 0, NewScore},
    {IDM_FILE_NEW_DEFAULT_SCORE, IDM_FILE_NEW_DEFAULT_SCORE, 0, kAfterNothing, 0, 0,
     [](uint16_t) { NewScoreFromTemplate(); }},
    {IDM_FILE_OPEN, IDM_FILE_OPEN, kModal, kAfterNothing, 0, 0, OpenScore},
    {IDM_FILE_CLOSE, IDM_FILE_CLOSE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { SendIfWindow(CurrentDocumentIndex, WM_CLOSE); }},
    {IDM_FILE_SAVE, IDM_FILE_SAVE_AS, kNeedsDocument | kModal, kAfterNothing, 0, 0, SaveScore},
    {IDM_FILE_REVERT_TO_SAVED, IDM_FILE_REVERT_TO_SAVED, kNeedsDocument, kAfterNothing, 0, 0, RevertToSaved},
    {IDM_FILE_EXPORT_SCORE_TEMPLATE, IDM_FILE_EXPORT_QUILLON_SEQUENCER, kNeedsDocument, kAfterNothing, 0, 0, ExportScore},
    {IDM_FILE_EXPORT_SETTINGS_TO_DEFAULT_TEMPLATE, IDM_FILE_EXPORT_SETTINGS_TO_DEFAULT_TEMPLATE, kNeedsDocument,
     kAfterNothing, 0, 0, ExportScore},
    {IDM_FILE_EXTRACT_PARTS, IDM_FILE_EXTRACT_PARTS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunExtractPartsDialog(); }},
    {IDM_FILE_PRINT_SELECTION, IDM_FILE_PRINT_SELECTION, kNeedsDocument | kModal, kAfterNothing, 0, 0,
     [](uint16_t) { PrintScore(OwnerWindow(), 1); }},
    {IDM_FILE_PRINT, IDM_FILE_PRINT, kNeedsDocument | kModal, kAfterNothing, 0, 0,
     [](uint16_t) { PrintScore(OwnerWindow(), 0); }},
    {IDM_FILE_PAGE_SETUP, IDM_FILE_PAGE_SETUP, kNeedsDocument | kModal, kAfterNothing, 0, 0,
     [](uint16_t) { PageSetupCommand(OwnerWindow()); }},
    {IDM_FILE_EXIT, IDM_FILE_EXIT, 0, kAfterNothing, 0, 0,
     [](uint16_t) { SendMessageW(FrameWindow(), WM_CLOSE, 0, 0); }},
    {kPrintPreviewCommand, kPrintPreviewCommand, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { ShowPrintPreview(); }},
    // Edit
    {IDM_EDIT_UNDO, IDM_EDIT_UNDO, kNeedsDocument, kAfterNothing, WM_UNDO, 0, [](uint16_t) { UndoRedo(); }},
    {IDM_EDIT_CUT, IDM_EDIT_CUT, kNeedsDocument, kRemoveAndRefreshSelection, WM_CUT, 0,
     [](uint16_t) { EditCutCopyClear(0); }},
    {IDM_EDIT_COPY, IDM_EDIT_COPY, kNeedsDocument, kRefreshSelection, WM_COPY, 0, CopySelection},
    {IDM_EDIT_PASTE, IDM_EDIT_PASTE, kNeedsDocument, kAfterNothing, WM_PASTE, 0, [](uint16_t) { PasteScrap(); }},
    {IDM_EDIT_CLEAR, IDM_EDIT_CLEAR, kNeedsDocument, kRemoveAndRefreshSelection, WM_KEYDOWN, VK_DELETE,
     [](uint16_t) { EditCutCopyClear(2); }},
    {IDM_EDIT_SELECT_ALL, IDM_EDIT_SELECT_ALL, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { SendToActiveChild(kSelectAllMessage, 0); }},
    {IDM_EDIT_NUDGE_LEFT, IDM_EDIT_NUDGE_LEFT, kNeedsDocument, kRefreshSelection, WM_KEYDOWN, VK_LEFT,
     [](uint16_t) { NudgeSelection(0); }},
    {IDM_EDIT_NUDGE_RIGHT, IDM_EDIT_NUDGE_RIGHT, kNeedsDocument, kRefreshSelection, WM_KEYDOWN, VK_RIGHT,
     [](uint16_t) { NudgeSelection(1); }},
    {IDM_EDIT_NUDGE_UP, IDM_EDIT_NUDGE_DOWN, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t id) { NudgeSelection(id == IDM_EDIT_NUDGE_UP ? 2 : 3); }},
    {kSelectRangeCommand, kSelectRangeCommand, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunSelectRangeDialog(); }},
    // Notes
    {IDM_NOTES_ATTRIBUTES_NOTES, IDM_NOTES_ATTRIBUTES_NOTES, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunNoteAttributeDialog(); }},
    {IDM_NOTES_ATTRIBUTES_BEAMS, IDM_NOTES_ATTRIBUTES_BEAMS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunBeamAttributesDialog(); }},
    {IDM_NOTES_ATTRIBUTES_RESTS, IDM_NOTES_ATTRIBUTES_RESTS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunRestAttributeDialog(); }},
    {IDM_NOTES_VOICE_SET_TO_VOICE_1, IDM_NOTES_VOICE_SET_TO_VOICE_8, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t id) { SetNotesVoice(id - IDM_NOTES_VOICE_SET_TO_VOICE_1); }},
    {IDM_NOTES_ACCIDENTALS_ENHARMONICS, IDM_NOTES_ACCIDENTALS_ENHARMONICS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RespellEnharmonics(); }},
    {IDM_NOTES_ACCIDENTALS_SIMPLIFY_ACCIDENTALS, IDM_NOTES_ACCIDENTALS_SIMPLIFY_ACCIDENTALS, kNeedsDocument,
     kAfterNothing, 0, 0, [](uint16_t) { SimplifyAccidentals(); }},
    {IDM_NOTES_ACCIDENTALS_FLATS, IDM_NOTES_ACCIDENTALS_SHARPS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t id) { RespellSharpsOrFlats(id == IDM_NOTES_ACCIDENTALS_SHARPS); }},
    {IDM_NOTES_STEMS_STEMS_UP, IDM_NOTES_STEMS_STEMS_DOWN, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t id) { SetStemDirection(id == IDM_NOTES_STEMS_STEMS_UP); }},
    {IDM_NOTES_STEMS_NORMALIZE, IDM_NOTES_STEMS_NORMALIZE, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { NormalizeStems(1); }},
    {IDM_NOTES_MARKS_ADD, IDM_NOTES_MARKS_ADD, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunApplyMarkDialog(); }},
    {IDM_NOTES_MARKS_REMOVE, IDM_NOTES_MARKS_REMOVE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunRemoveMarksDialog(); }},
    {IDM_NOTES_MARKS_REMOVE_ALL_MARKS, IDM_NOTES_MARKS_REMOVE_ALL_MARKS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RemoveAllMarks(); }},
    {IDM_NOTES_TIE_NOTES, IDM_NOTES_TIE_NOTES, kNeedsDocument, kRefreshSelection, 0, 0, [](uint16_t) { TieNotes(); }},
    {IDM_NOTES_SLUR_NOTES, IDM_NOTES_SLUR_NOTES, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { SlurNotes(); }},
    {IDM_NOTES_BEAMS_BEAM_GROUP, IDM_NOTES_BEAMS_BEAM_ON_BEAT, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t id) { BeamGroup(id == IDM_NOTES_BEAMS_BEAM_ON_BEAT, 1); }},
    {IDM_NOTES_BEAMS_SUBGROUP, IDM_NOTES_BEAMS_SUBGROUP, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { Subgroup(); }},
    {IDM_NOTES_BEAMS_FLATTEN_BEAMS, IDM_NOTES_BEAMS_FLATTEN_BEAMS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { FlattenBeams(); }},
    {IDM_NOTES_CHANGE_PITCH_TRANSPOSE, IDM_NOTES_CHANGE_PITCH_TRANSPOSE, kNeedsDocument, kRefreshSelection, 0, 0,
     ChangePitch},
    {IDM_NOTES_CHANGE_DURATION, IDM_NOTES_CHANGE_DURATION, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunChangeDurationDialog(); }},
    {IDM_NOTES_CHANGE_VELOCITY, IDM_NOTES_CHANGE_VELOCITY, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunVelocityDialog(); }},
    {IDM_NOTES_MAKE_CHORD, IDM_NOTES_MAKE_CHORD, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { MakeChord(); }},
    {IDM_NOTES_MAKE_CUE_GRACE, IDM_NOTES_MAKE_CUE_GRACE, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunGraceCueDialog(); }},
    {IDM_NOTES_MAKE_TABLATURE, IDM_NOTES_MAKE_TABLATURE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunMakeTablatureDialog(); }},
    {IDM_NOTES_REVERT_TO_RAW, IDM_NOTES_REVERT_TO_RAW, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RevertToRaw(); }},
    {IDM_NOTES_GUESS_DURATIONS, IDM_NOTES_GUESS_DURATIONS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { GuessDurations(1); }},
    {IDM_NOTES_MOVE_NOTES_UP_A_HALF_STEP, IDM_NOTES_MOVE_NOTES_DOWN_OCTAVE, kNeedsDocument, kAfterNothing, 0, 0,
     MoveNotes},
    // Text
    {IDM_TEXT_FONT, IDM_TEXT_FONT, kNeedsDocument, kAfterNothing, 0, 0, ChooseFontForText},
    {IDM_TEXT_ALIGN_LEFT, IDM_TEXT_ALIGN_RIGHT, kNeedsDocument, kAfterNothing, 0, 0, AlignText},
    // Measures
    {IDM_MEASURES_ADD_MEASURE, IDM_MEASURES_DELETE_MEASURE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t id) { AddOrDeleteMeasures(id == IDM_MEASURES_ADD_MEASURE); }},
    {IDM_MEASURES_TEMPO, IDM_MEASURES_TEMPO, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunTempoDialog(); }},
    {IDM_MEASURES_TIME_SIGNATURE, IDM_MEASURES_TIME_SIGNATURE, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunTimeSignatureDialog(); }},
    {IDM_MEASURES_KEY_SIGNATURE, IDM_MEASURES_KEY_SIGNATURE, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunKeySignatureDialog(); }},
    {IDM_MEASURES_BARLINE_TYPES, IDM_MEASURES_BARLINE_TYPES, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunBarlineTypesDialog(); }},
    {IDM_MEASURES_ENDINGS, IDM_MEASURES_ENDINGS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunMeasureEndingsDialog(); }},
    {IDM_MEASURES_CODA_PHRASES, IDM_MEASURES_CODA_PHRASES, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunCodaPhrasesDialog(); }},
    {IDM_MEASURES_MEASURE_NUMBERS, IDM_MEASURES_MEASURE_NUMBERS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunMeasureNumbersDialog(); }},
    {IDM_MEASURES_COMPRESSED_RESTS, IDM_MEASURES_COMPRESSED_RESTS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunCompressedRestsDialog(); }},
    {IDM_MEASURES_ALIGN_PLAYBACK, IDM_MEASURES_ALIGN_PLAYBACK, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { AlignPlayback(); }},
    {IDM_MEASURES_SWING_PLAYBACK, IDM_MEASURES_SWING_PLAYBACK, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunSwingPlaybackDialog(); }},
    {IDM_MEASURES_ALIGN_SPACING, IDM_MEASURES_ALIGN_SPACING, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) {
         // Holding Shift skips the dialog and aligns the spacing at once.
         if (ShiftDown)
             AlignSpacingNow();
         else
             RunSpacingDialog();
     }},
    // Score
    {IDM_SCORE_ADD_PAGE, IDM_SCORE_ADD_PAGE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunInsertPageDialog(); }},
    {IDM_SCORE_DELETE_PAGE, IDM_SCORE_DELETE_PAGE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunDeletePageDialog(); }},
    {IDM_SCORE_ADD_STAFF, IDM_SCORE_ADD_STAFF, kNeedsDocument, kInvalidatePane, 0, 0,
     [](uint16_t) { RunAddStaffDialog(); }},
    {IDM_SCORE_DELETE_STAFF, IDM_SCORE_DELETE_STAFF, kNeedsDocument, kInvalidatePane, 0, 0,
     [](uint16_t) { DeleteStaffCommand(); }},
    {IDM_SCORE_SPLIT_THIS_STAFF, IDM_SCORE_SPLIT_THIS_STAFF, kNeedsDocument, kInvalidatePane, 0, 0,
     [](uint16_t) { RunSplitStaffDialog(); }},
    {IDM_SCORE_TABLATURE_STAFF, IDM_SCORE_TABLATURE_STAFF, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { MakeTablatureStaff(FirstRangeStaff()); }},
    {IDM_SCORE_PERCUSSION_STAFF, IDM_SCORE_PERCUSSION_STAFF, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { SetupPercussionStaff(); }},
    {IDM_SCORE_CONNECT_STAVES, IDM_SCORE_CONNECT_STAVES, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunConnectStavesDialog(); }},
    {IDM_SCORE_CENTER_STAVES, IDM_SCORE_CENTER_SYSTEMS, kNeedsDocument, kInvalidatePane, 0, 0, CenterPages},
    {IDM_SCORE_MEASURES_PER_SYSTEM, IDM_SCORE_MEASURES_PER_SYSTEM, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunMeasuresPerSystemDialog(CurrentView->currentSystemIndex); }},
    {IDM_SCORE_SYSTEMS_PER_PAGE, IDM_SCORE_SYSTEMS_PER_PAGE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunSystemsPerPageDialog(); }},
    {IDM_SCORE_ONE_LESS_MEASURE_ON_SYSTEM, IDM_SCORE_ONE_MORE_MEASURE_ON_SYSTEM, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t id) { SendToActiveChild(WM_KEYDOWN, id == IDM_SCORE_ONE_LESS_MEASURE_ON_SYSTEM ? VK_OEM_4 : VK_OEM_6); }},
    {IDM_SCORE_TEXT_ELEMENTS, IDM_SCORE_TEXT_ELEMENTS, kNeedsDocument, kInvalidatePane, 0, 0,
     [](uint16_t) { RunTextElementsDialog(); }},
    {IDM_SCORE_MIDI_DEVICE_INSTRUMENT_SETTINGS, IDM_SCORE_MIDI_DEVICE_INSTRUMENT_SETTINGS, kNeedsDocument,
     kAfterNothing, 0, 0, [](uint16_t) { RunStaffMidiDialog(ActiveChildWindow(), CurrentView ? CurrentView->caretStaff : 0); }},
    {IDM_SCORE_MIDI_PLAYBACK_SETTINGS, IDM_SCORE_MIDI_PLAYBACK_SETTINGS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunPlaybackSettingsDialog(); }},
    {IDM_SCORE_OPEN_VST_STAGE, IDM_SCORE_OPEN_VST_STAGE, 0, kAfterNothing, 0, 0,
     [](uint16_t) { LaunchVstHostProgram(); }},
    // View
    {IDM_VIEW_SHOW_HIDE, IDM_VIEW_SHOW_HIDE, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunShowHideDialog(); }},
    {IDM_VIEW_SHOW_CONTROL_POINTS, IDM_VIEW_SHOW_CONTROL_POINTS, 0, kAfterNothing, 0, 0, ToggleControlPoints},
    {IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, kNeedsDocument, kAfterNothing, 0,
     0, ToggleHandwrittenSymbols},
    {IDM_VIEW_SPACING_DEFAULTS, IDM_VIEW_SPACING_DEFAULTS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunSpacingDefaultsDialog(); }},
    {IDM_VIEW_CHANGE_SCORE_COLORS, IDM_VIEW_CHANGE_SCORE_COLORS, kNeedsDocument, kAfterNothing, 0, 0,
     [](uint16_t) { RunScoreColorsDialog(); }},
    {IDM_VIEW_GUITAR_FRETS, IDM_VIEW_GUITAR_FRETS, kNeedsDocument, kRefreshSelection, 0, 0,
     [](uint16_t) { RunGuitarFretsDialog(); }},
    {IDM_VIEW_SHOW_STAVES, IDM_VIEW_HIDE_STAVES, kNeedsDocument, kInvalidatePane, 0, 0,
     [](uint16_t id) { ShowHideStaves(id == IDM_VIEW_HIDE_STAVES); }},
    {IDM_VIEW_REFRESH_SCORE, IDM_VIEW_REFRESH_SCORE, kNeedsDocument, kAfterNothing, 0, 0, RefreshScore},
    {IDM_VIEW_LINEAR_VIEW, IDM_VIEW_LINEAR_VIEW, kNeedsDocument, kAfterNothing, 0, 0, LinearView},
    {IDM_VIEW_FLOATING_WINDOWS, IDM_VIEW_FLOATING_WINDOWS, 0, kAfterNothing, 0, 0,
     [](uint16_t) { ToggleFloatingWindows(); }},
    // Windows
    {IDM_WINDOWS_PALETTE_NOTES, IDM_WINDOWS_PALETTE_COLOR, 0, kAfterNothing, 0, 0,
     [](uint16_t id) { ToggleToolWindow(id - 220, 0); }},
    {IDM_WINDOWS_OPEN_ALL_PALETTES, IDM_WINDOWS_OPEN_ALL_PALETTES, 0, kAfterNothing, 0, 0, OpenAllPalettes},
    {IDM_WINDOWS_CLOSE_ALL_PALETTES, IDM_WINDOWS_CLOSE_ALL_PALETTES, 0, kAfterNothing, 0, 0, CloseAllPalettes},
    {IDM_WINDOWS_STAFF_SHEET, IDM_WINDOWS_STAFF_SHEET, 0, kAfterNothing, 0, 0,
     [](uint16_t) { ToggleToolWindow(kStaffSheetWindow, 10601); }},
    {IDM_WINDOWS_KEYBOARD, IDM_WINDOWS_KEYBOARD, 0, kAfterNothing, 0, 0,
     [](uint16_t) { ToggleToolWindow(kKeyboardWindow, 0); }},
    {IDM_WINDOWS_TEMPO, IDM_WINDOWS_TEMPO, 0, kAfterNothing, 0, 0,
     [](uint16_t) { ToggleToolWindow(kTempoWindow, 0); }},
    {IDM_WINDOWS_TOOLBAR, IDM_WINDOWS_TOOLBAR, 0, kAfterNothing, 0, 0,
     [](uint16_t) { ToggleToolWindow(kToolbarWindow, 0); }},
    {IDM_WINDOWS_TILE, IDM_WINDOWS_TILE, 0, kAfterNothing, 0, 0, [](uint16_t) { SendToMdiClient(WM_MDITILE); }},
    {IDM_WINDOWS_CASCADE, IDM_WINDOWS_CASCADE, 0, kAfterNothing, 0, 0,
     [](uint16_t) { SendToMdiClient(WM_MDICASCADE); }},
    {IDM_WINDOWS_ARRANGE_ICONS, IDM_WINDOWS_ARRANGE_ICONS, 0, kAfterNothing, 0, 0,
     [](uint16_t) { SendToMdiClient(WM_MDIICONARRANGE); }},
    {IDM_WINDOWS_CLOSE_ALL, IDM_WINDOWS_CLOSE_ALL, 0, kAfterNothing, 0, 0, CloseAllScores},
    // Setup
    {IDM_SETUP_CLICK_ON_OFF, IDM_SETUP_CLICK_ON_OFF, 0, kAfterNothing, 0, 0, ToggleClick},
    {IDM_SETUP_FOLLOW_PLAYBACK, IDM_SETUP_AUTO_SPACE, 0, kAfterNothing, 0, 0, ToggleOption},
    {IDM_SETUP_RECORD_SETUP, IDM_SETUP_RECORD_SETUP, 0, kAfterNothing, 0, 0,
     [](uint16_t) { RunRecordSetupDialog(); }},
    {IDM_SETUP_TRANSCRIPTION_SETUP, IDM_SETUP_TRANSCRIPTION_SETUP, 0, kAfterNothing, 0, 0,
     [](uint16_t) { RunTranscriptionSetupDialog(); }},
    {IDM_SETUP_CLICK_SETUP, IDM_SETUP_CLICK_SETUP, 0, kAfterNothing, 0, 0, [](uint16_t) { RunClickSetupDialog(); }},
    {IDM_SETUP_MIDI_SETUP, IDM_SETUP_MIDI_SETUP, 0, kAfterNothing, 0, 0, [](uint16_t) { RunMidiSetupDialog(); }},
    {IDM_SETUP_TOOLBAR_SETUP, IDM_SETUP_TOOLBAR_SETUP, 0, kAfterNothing, 0, 0, [](uint16_t) { RunToolbarSetup(); }},
    // Help and the commands without a menu item
    {IDM_HELP_TOPICS, IDM_HELP_TOPICS, 0, kAfterNothing, 0, 0, [](uint16_t) { OpenHelpTopic(0); }},
    {IDM_HELP_CURRENT_TOPIC, IDM_HELP_CURRENT_TOPIC, 0, kAfterNothing, 0, 0,
     [](uint16_t) { OpenHelpTopic(HelpContext); }},
    {IDM_HELP_WEXA_HOME_PAGE, IDM_HELP_WEXA_HOME_PAGE, 0, kAfterNothing, 0, 0, [](uint16_t) { OpenMakerHomePage(); }},
    {IDM_HELP_ABOUT_STAVIO, IDM_HELP_ABOUT_STAVIO, 0, kAfterNothing, 0, 0, [](uint16_t) { ShowAboutBox(); }},
    {kRestackToolWindowsCommand, kRestackToolWindowsCommand, 0, kAfterNothing, 0, 0,
     [](uint16_t) {
         // The two calls belong together: the first alone would leave the tool windows disabled.
         EnableToolWindows(0);
         EnableToolWindows(1);
     }},
};
// clang-format on

const CommandRow* FindCommandRow(uint16_t id)
{
    // A linear search in table order with both ends of the range included; the first row that
    // contains the id wins.
    for (const CommandRow& row : kCommandRows)
        if (id >= row.first && id <= row.last)
            return &row;
    // Null means the frame has no action of its own for this id, and FrameCommand then considers
    // forwarding it.
    return nullptr;
}

// Carries out one row in a fixed order: document check, hand-over to an active text editor, tool
// windows disabled for modal commands, the handler, tool windows enabled again, and last the
// display update.
void RunCommandRow(const CommandRow& row, uint16_t id)
{
    // The command is dropped silently, yet FrameCommand still reports it as handled.
    if ((row.flags & kNeedsDocument) && !CurrentDocument)
        return;
    // While text is being edited, the editor gets the command in place of the score. Clear, for
    // example, becomes WM_KEYDOWN with VK_DELETE, and neither the handler nor the display update
    // of the row runs.
    if (row.editorMessage)
        if (HWND editor = ActiveTextEditor()) {
            SendMessageW(editor, row.editorMessage, row.editorWParam, 0);
            return;
        }
    // Placed after both early returns, so each disabling call is matched by the enabling one
    // below. A new return between the two would leave the tool windows disabled.
    if (row.flags & kModal)
        EnableToolWindows(0);
    // Handlers return nothing, so the step after the command also takes place when the user
    // cancelled a dialog.
    row.run(id);
    if (row.flags & kModal)
        EnableToolWindows(1);
    switch (row.after) {
    // A wParam of 0 keeps the old highlight while the selection display is refreshed.
    case kRefreshSelection:
        SendToActiveChild(kMsgSelectionRemoved, 0);
        break;
    // A wParam of 1 has the old highlight removed first. Cut and Clear use this, because the notes
    // it was drawn around may be gone.
    case kRemoveAndRefreshSelection:
        SendToActiveChild(kMsgSelectionRemoved, 1);
        break;
    // Used by commands that can change the layout beyond the selection, such as adding a staff or
    // centering systems.
    case kInvalidatePane:
        InvalidateScore();
        break;
    case kAfterNothing:
        break;
    }
}

} // namespace

// Starts switched on. It has external linkage, unlike the helpers above, so other code can share
// the click state that ToggleClick flips.
uint32_t ClickOnFlag = 1;
uint32_t FloatingWindowsFlag = 0;

// Asks the MDI client each time instead of remembering a handle, so the answer stays right when
// the user switches or closes scores. Returns null before the client window exists, when no child
// is active or when the handle is no longer valid.
HWND ActiveChildWindow()
{
    HWND client = WindowTable[kMdiClientWindow].window;
    if (!client)
        return nullptr;
    HWND child = reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0));
    return child && IsWindow(child) ? child : nullptr;
}

// Tells whether FrameCommand would act on the id itself. It must accept the same ids: those in the
// table plus the recent files. Window list ids and commands forwarded to a score window give 0.
int IsFrameCommand(uint16_t id)
{
    return FindCommandRow(id) != nullptr || (id >= kFirstRecentFile && id <= kLastRecentFile);
}

// Entry point for commands. Recent files are opened directly, ids with a table row are run here,
// window list ids are left alone and the rest go to the active score window. The result is 1 for a
// table row and 0 on the other paths, including an opened recent file.
int FrameCommand(WPARAM wParam, LPARAM lParam)
{
    // Saved before dispatch, because handlers such as CopySelection and LinearView set a cursor of
    // their own.
    HCURSOR cursor = GetCursor();
    // The low word holds the id. The high word, which tells a menu choice from an accelerator, is
    // dropped, so both take the same path.
    const uint16_t id = LOWORD(wParam);
    if (id >= kFirstRecentFile && id <= kLastRecentFile) {
        OpenRecentFile(id);
        return 0;
    }
    const CommandRow* row = FindCommandRow(id);
    if (!row) {
        // The window list of the Windows menu belongs to the MDI frame.
        if (id >= IDM_FIRST_CHILD && id < IDM_FIRST_CHILD + kMaxDocuments)
            return 0;
        // The score window receives the bare id as wParam, without the notification code, and the
        // original lParam. Without an active score window the command is dropped.
        if (HWND child = ActiveChildWindow())
            SendMessageW(child, WM_COMMAND, id, lParam);
        return 0;
    }
    RunCommandRow(*row, id);
    SetCursor(cursor);
    // Comes last, since the command may have changed the document, the selection or an option that
    // the buttons depend on.
    UpdateToolbarStates();
    return 1;
}

// True when the selection is exactly one range, that range lies on a staff and row with a
// percussion clef, and the staff has a drum map. ChangePitch uses it to choose between the two
// pitch dialogs.
int ChangeDrumApplies()
{
    // The function is visible outside this file and so cannot count on the document check of a
    // command row; it tests the pointers itself before using them.
    if (!CurrentDocument || !CurrentSelection || !CurrentStaves || CurrentSelection->rangeCount != 1)
        return 0;
    const SelectionRange& range = CurrentSelection->ranges[0];
    // Guards the array accesses below: the staff must be under kMaxStaves and the row from 0 to 3.
    // A row of 4 is refused before clef is indexed.
    if (range.staff >= kMaxStaves || range.row >= 4)
        return 0;
    // The clef is looked up for the selected row, while the drum map is checked for the staff as a
    // whole.
    return CurrentStaves[range.staff].clef[range.row] == kPercussionClef &&
           IsDrumMapAssigned(static_cast<uint8_t>(range.staff));
}
