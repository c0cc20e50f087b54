// Mouse presses in the display pane: what lies under the point, the button,
// the modifier keys and the view's tool decide whether a note sounds, its
// velocity is picked from a popup, an object is dragged, an area of the
// score is selected or a tool's own click handler runs.

#include "editing/Editing.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/Dialogs.h"
#include "dialogs/MeasureDialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// The codes compared with view.tool. The first three are small numbers, while the text, lyric and
// chord tools are character codes, so '0' stands for 48 and not for zero.
constexpr uint8_t kSelectionTool = 1;
constexpr uint8_t kEraseTool = 2;
constexpr uint8_t kPlacementTool = 3;
constexpr uint8_t kTextTool = '0';
constexpr uint8_t kLyricTool = '1';
constexpr uint8_t kChordTool = '2';

constexpr int kLyricLineString = 15059;
constexpr int kChordLineString = 15072;
constexpr int kEntryLines = 8;
constexpr int kVelocityItems = 127;
constexpr int kVelocityColumn = 16;
// The popup part of the entry-line marker: its bottom points.
constexpr int kMarkerPopupHeight = 16;
constexpr int kPointingHandCursor = 880;
constexpr int kAuditionVelocity = 80;
// A value no real staff position is expected to take, so that the first pass of the audition loop
// finds a change and sounds a pitch.
constexpr int kNoStaffPosition = 0x7FFF;

// Made on first use and kept for the program's run.
HMENU VelocityPopup = nullptr;
HMENU LyricLinePopup = nullptr;
HMENU ChordLinePopup = nullptr;

// Brings a 32-bit score coordinate into the range of the 16-bit mouse points. A value beyond it
// stops at the limit instead of wrapping to the other side of the view: 40000 becomes 32767.
int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

// Accepts null, so the result of a hit test can be passed without a check of its own.
bool IsNote(const uint8_t* event)
{
    return event && (EventKind(event) == KindNote || EventKind(event) == KindRawNote);
}

bool IsNoteOrRest(const uint8_t* event)
{
    return IsNote(event) || (event && EventKind(event) == KindRest);
}

bool PickedMode()
{
    return CurrentSelection && CurrentSelection->mode == 1;
}

bool RangeSelectionActive()
{
    return CurrentSelection && HasSelection(*CurrentSelection);
}

// A note sounds at its own velocity; one that takes its velocity from the
// dynamics (0) sounds at the audition velocity, since a velocity of 0 would
// be heard as a note-off.
void SoundNote(const uint8_t* note)
{
    const int velocity = NoteVelocity(note) ? NoteVelocity(note) : kAuditionVelocity;
    AuditionNote(NotePitch(note), velocity);
}

// Item ids are the velocity plus one, so velocity 64 has id 65. Id 1 would be velocity 0, which
// has no item, and 0 stays free as the answer for a dismissed popup.
HMENU MakeVelocityPopup()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (int value = 1; value <= kVelocityItems; ++value) {
        wchar_t text[8];
        swprintf(text, 8, L"%d", value);
        // A new column starts before 17, 33, 49 and so on up to 113, which gives seven full
        // columns of 16 and a last one of 15.
        const UINT flags = MF_STRING | (value > 1 && (value - 1) % kVelocityColumn == 0 ? MF_MENUBREAK : 0);
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(value + 1), text);
    }
    return menu;
}

// Item ids run from 1 to 8 while the view stores lines from 0 to 7; PickEntryLine converts between
// the two.
HMENU MakeLinePopup(int stringId)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    wchar_t name[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(stringId), name, 64);
    for (int line = 1; line <= kEntryLines; ++line) {
        wchar_t text[96];
        swprintf(text, 96, L"%ls %d", name, line);
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(line), text);
    }
    return menu;
}

// Returns the id of the chosen item, or 0 when the menu is null or the popup is dismissed.
// TPM_RETURNCMD makes the choice come back as the result, and TPM_NONOTIFY keeps the menu from
// sending notification messages to the owner.
int TrackPopupAtMouse(HMENU menu, UINT alignment)
{
    if (!menu)
        return 0;
    POINT mouse = {0, 0};
    GetCursorPos(&mouse);
    // Without an active score window the frame window owns the popup.
    HWND owner = ActiveScoreWindow ? ActiveScoreWindow : WindowTable[kFrameWindow].window;
    return static_cast<int>(ShowScorePopupMenu(
        menu, alignment | TPM_VCENTERALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, mouse.x, mouse.y, owner));
}

// Shift + right click on a note: a velocity picked from the popup goes to
// the selection through Change Velocity, or to the clicked note alone when
// no selection covers it.
void PickNoteVelocity(uint8_t* note)
{
    if (!VelocityPopup)
        VelocityPopup = MakeVelocityPopup();
    if (!VelocityPopup)
        return;
    // The same shift by one as in MakeVelocityPopup. A note with velocity 0 gives id 1, which
    // matches no item, so nothing is marked for it.
    const UINT item = NoteVelocity(note) + 1u;
    SetMenuDefaultItem(VelocityPopup, item, FALSE);
    CheckMenuItem(VelocityPopup, item, MF_BYCOMMAND | MF_CHECKED);
    const int chosen = TrackPopupAtMouse(VelocityPopup, TPM_CENTERALIGN);
    // The menu is kept for the next use, so the check mark has to come off again whether or not
    // something was chosen; otherwise marks would pile up from note to note.
    CheckMenuItem(VelocityPopup, item, MF_BYCOMMAND | MF_UNCHECKED);
    if (chosen <= 0)
        return;
    // Change Velocity takes its input from the global settings. They are borrowed for this one
    // call and put back at the end, so that the user's own settings survive.
    const VelocitySettingsRecord saved = VelocitySettings;
    VelocitySettings.changeOn = 1;
    VelocitySettings.mode = kVelocitySet;
    VelocitySettings.setValue = static_cast<int16_t>(chosen - 1);
    ApplyVelocityChange();
    // With neither a range nor a picked selection, the clicked note is set directly; its release
    // velocity is passed back unchanged.
    if (!CurrentSelection || (!RangeSelectionActive() && !PickedMode()))
        SetNoteVelocities(note, static_cast<uint8_t>(chosen - 1), NoteReleaseVelocity(note));
    SoundNote(note);
    VelocitySettings = saved;
}

// The lyric or chord line popup at the entry-line marker: another line
// chosen becomes the current one.
void PickEntryLine(bool lyric)
{
    // A reference to the global handle, not a copy: it is bound before the menus are made and
    // still sees the handle stored below.
    HMENU& popup = lyric ? LyricLinePopup : ChordLinePopup;
    if (!LyricLinePopup)
        LyricLinePopup = MakeLinePopup(kLyricLineString);
    if (!ChordLinePopup)
        ChordLinePopup = MakeLinePopup(kChordLineString);
    if (!popup)
        return;
    int16_t& line = lyric ? CurrentView->lyricLine : CurrentView->chordLine;
    const int current = line < 0 || line >= kEntryLines ? 0 : line;
    SetMenuDefaultItem(popup, static_cast<UINT>(current + 1), FALSE);
    const int chosen = TrackPopupAtMouse(popup, 0);
    // A dismissed popup, or the line that is already current, leaves the view as it is and causes
    // no redraw.
    if (chosen == 0 || chosen == current + 1)
        return;
    line = static_cast<int16_t>(chosen - 1);
    InvalidateScore();
}

// Where the view's hit test left the caret before a press moved it: the
// system and staff row the entry-line marker belongs to.
struct MarkerRow {
    uint16_t systemIndex;
    SystemNode* system;
    SystemStaffEntry* entry;
};

// A press outside the marker rectangle goes to the tool's own click handler. One inside it works
// on the entry line itself, through the popup at the bottom of the marker or by dragging the rest
// of it.
void LyricOrChordClick(HDC dc, uint8_t* hit, const MarkerRow& marker, int16_t x, int16_t y)
{
    ViewState& view = *CurrentView;
    const uint8_t tool = view.tool;
    const int32_t* rect = view.lineMarkerRect;
    const bool inMarker = x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
    if (!inMarker) {
        if (tool == kChordTool) {
            UpdateToolCursor(kSelectionTool);
            HitTestScoreAreas(hit, dc, x, y);
            UpdateToolCursor(kPlacementTool);
            // Only a note or an existing chord symbol is handed on as the target; a hit on
            // anything else is passed as null.
            const bool chordTarget = hit && (EventKind(hit) == KindNote || EventKind(hit) == KindChordSymbol);
            ClickChordSymbol(chordTarget ? hit : nullptr, dc, x, y);
        } else {
            TextToolClick(hit, dc, x, y);
            InvalidateScore();
        }
        return;
    }
    if (tool == kLyricTool)
        FinishLyricEntry();
    // The hit test of this press may have moved the caret to another system or row. The marker
    // belongs to the row that was current before, so that row is put back before the line is
    // picked or dragged.
    view.currentSystemIndex = marker.systemIndex;
    view.currentSystem = marker.system;
    view.currentEntry = marker.entry;
    SetCursorFromPoint(x, y);
    // With the rectangle's bottom at 200, a press at y 185 to 200 opens the popup and one at 184
    // or higher up drags the line.
    if (y > rect[3] - kMarkerPopupHeight)
        PickEntryLine(tool == kLyricTool);
    else
        DragEntryLine(dc, tool == kLyricTool ? 1 : 0, x, y);
}

// Sorts a press into three cases: a corner of a two-corner selection, a press on an area of the
// score, or the drag of an object.
void SelectionToolClick(HDC dc, uint8_t* hit, int ctrlRight, int16_t x, int16_t y)
{
    ViewState& view = *CurrentView;
    const bool pendingPoint = view.pendingPointCount == 1;
    // The first corner has to be on an empty place, but the second may fall on an object, hence
    // the test for a pending point beside the one for no hit.
    if (ShiftWord && !PickedMode() && !RangeSelectionActive() && (!hit || pendingPoint)) {
        // The marks are drawn by XOR, so drawing them a second time removes them. This has to
        // happen before SelectByTwoCorners changes the points.
        if (pendingPoint)
            XorPointMarks(dc);
        SelectByTwoCorners(dc, x, y);
        // One point pending after the call means that this press set the first corner: its mark is
        // drawn and the next press is awaited.
        if (view.pendingPointCount == 1) {
            XorPointMarks(dc);
            return;
        }
        InvalidateScore();
        return;
    }
    // Shift on a note or rest extends the selection, which HitTestScoreAreas does. With Ctrl held
    // as well, the press goes on to the drag below.
    if (!hit || (IsNoteOrRest(hit) && ShiftWord && !CtrlWord)) {
        HitTestScoreAreas(hit, dc, x, y);
        return;
    }
    ResetSelection(1);
    DragObjectUnderCursor(dc, hit, ctrlRight, x, y);
}

} // namespace

void ScoreClick(HDC dc, int right, int ctrlRight, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    // Taken before the hit test, which moves the caret; LyricOrChordClick needs the earlier row.
    const MarkerRow marker = {view.currentSystemIndex, view.currentSystem, view.currentEntry};
    uint8_t* hit = HitTestScorePoint(x, y);

    // The right button only auditions or picks a velocity, and is done here whatever the tool.
    if (right) {
        if (IsNote(hit)) {
            SoundNote(hit);
            if (ShiftWord)
                PickNoteVelocity(hit);
            else
                ShowPitchTip(hit, x, y);
            return;
        }
        AuditionPitchAtPoint(dc, x, y);
        return;
    }

    const uint8_t tool = view.tool;
    // Page text is tried only after the score itself gave no hit, and not for the chord and note
    // entry tools, for which an empty place is a valid target.
    if (!hit && tool != kChordTool && tool != kPlacementTool)
        hit = HitTestPageText(x, y);

    switch (tool) {
    case kSelectionTool:
        SelectionToolClick(dc, hit, ctrlRight, x, y);
        break;
    case kEraseTool:
        ClickScoreObject(hit, x, y);
        break;
    case kPlacementTool:
        ClickNoteEntry(dc, hit, x, y);
        break;
    case kTextTool:
        TextToolClick(hit, dc, x, y);
        break;
    case kLyricTool:
    case kChordTool:
        LyricOrChordClick(dc, hit, marker, x, y);
        break;
    default:
        break;
    }
}

// Picks the drag routine by the event's kind. The feedback flag is raised for the length of the
// drag and lowered on the single way out, so a new case must break and not return.
void DragObjectUnderCursor(HDC dc, uint8_t* event, int ctrlRight, int16_t x, int16_t y)
{
    if (!event)
        return;
    DragFeedbackFlag = 1;
    // Remembered once, so that the restore at the end matches the colour selected here even if the
    // display flag changes during the drag.
    const bool coloured = ColorDisplayFlag != 0;
    if (coloured)
        SelectIndexColor(dc, EventColour(event));
    switch (EventKind(event)) {
    case KindNote:
    case KindRawNote:
        DragNote(dc, event, ctrlRight, x, y);
        break;
    case KindRest:
        if (RestShape(event) != kRestCompressed)
            DragNote(dc, event, ctrlRight, x, y);
        break;
    case KindBeamGroup:
        DragBeam(dc, event, x, y);
        break;
    case KindTie:
        DragTie(dc, event);
        break;
    case KindMark:
        if (IsLineMarkCode(MarkCode(event)))
            DragCurveMark(event, dc, x, y);
        else if (IsGraphicMarkCode(MarkCode(event)))
            DragGraphicObject(dc, event, x, y);
        else
            DragSymbolMark(dc, event, x, y);
        break;
    case KindLyric:
        DragLyricOrChordSymbol(event, dc, 1, x, y);
        break;
    case KindChordSymbol:
        DragLyricOrChordSymbol(event, dc, 0, x, y);
        break;
    default:
        break;
    }
    if (coloured)
        RestoreObjectColor(dc);
    DragFeedbackFlag = 0;
}

// Tries the areas from the most specific to the most general: margin, note extension, highlighted
// range, barlines, system edges, ending and coda handles, then the measures. The first match ends
// the search, so the order decides where the areas overlap. It relies on the caret fields already
// describing the pressed point.
void HitTestScoreAreas(uint8_t* event, HDC dc, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    if (MidiFunctions.PLClearQueue)
        MidiFunctions.PLClearQueue();

    SystemNode* system = view.currentSystem;
    const SystemStaffEntry* entry = view.currentEntry;
    if (!system || !entry)
        return;
    const int32_t offset = view.leftOffset;
    // In page view the edges are measured from the page frame. With the frame at 50, an indent of
    // 20 and a scroll offset of 30, the left edge is 50 + 20 + 2 - 30 = 42.
    const int32_t left = view.linearView ? system->leftIndent + 6 : view.pageFrame[0] + system->leftIndent + 2;
    const int32_t right = (view.linearView ? view.secondOffset : view.pageFrame[2]) - system->rightIndent - 2;
    const int leftEdge = Clamp16(left - offset);
    const int rightEdge = Clamp16(right - offset);
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow);
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    const bool inRow = x >= leftEdge && x <= rightEdge && y >= entry->top && y <= entry->bottom;

    // The left margin: a staff row of the system (or the score).
    if (x < leftEdge - 2) {
        if (PickedMode() || !ShiftWord)
            ResetSelection(1);
        // A margin press above or below the row falls through to the later tests.
        if (y >= entry->top - 3 && y <= entry->bottom + 3) {
            SelectStaffFromMargin(dc, view.currentSystemIndex, staff, row, DoubleClickFlag);
            return;
        }
    }
    if (ShiftWord && event) {
        ExtendNoteSelection(event, dc, x, y);
        return;
    }
    // A press inside the only highlighted range just takes the selection away.
    if (RangeSelectionActive() && CurrentSelection->rangeCount == 1) {
        const int32_t* box = CurrentSelection->ranges[0].highlight;
        if (x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]) {
            ResetSelection(1);
            return;
        }
    }

    const int entries = SystemEntryCount(system);
    const SystemStaffEntry* first = nullptr;
    const SystemStaffEntry* last = nullptr;
    // Finds the first and last rows with flag bit 0 set; together they bound the height in which
    // barlines and edges can be caught.
    for (int i = 0; system->entries && i < entries; ++i) {
        if (!(system->entries[i].flags & 1))
            continue;
        if (!first)
            first = &system->entries[i];
        last = &system->entries[i];
    }
    if (!first)
        return;
    const int top = first->top;
    const int bottom = last->bottom;

    if (y >= top - 2 && y <= bottom + 2) {
        // Starts at the second measure, since the system's left edge has its own test below. A
        // barline at 200 is caught from 198 to 202.
        for (int m = system->firstMeasure + 1; m < system->firstMeasure + system->measureCount; ++m) {
            const MeasureNode* node = DocumentMeasure(m);
            if (!node)
                break;
            const int barline = Clamp16(node->attr.position - offset);
            if (x >= barline - 2 && x <= barline + 2) {
                DragBarline(dc, static_cast<int16_t>(m), x, y);
                return;
            }
        }
    }
    if (y >= top - 3 && y <= bottom + 3) {
        // The left edge reaches further into the system than out of it: an edge at 42 is caught
        // from 40 to 46.
        if (x > leftEdge - 3 && x < leftEdge + 5) {
            ResetSelection(1);
            DragSystemEdge(dc, 0, x, y);
            return;
        }
        if (x > rightEdge - 3 && x < rightEdge + 3) {
            ResetSelection(1);
            DragSystemEdge(dc, 1, x, y);
            return;
        }
    }
    uint16_t handleSystem = 0;
    int16_t handleMeasure = 0;
    int part = -1;
    if (FindSystemAtPoint(x, y, &handleSystem, &handleMeasure, &part)) {
        DragEndingOrCodaPhrase(dc, handleSystem, handleMeasure, part, x, y);
        return;
    }
    // Shift keeps the existing ranges, so that the measures chosen next can be added to them; a
    // picked selection is reset even then.
    if (!ShiftWord || PickedMode())
        ResetSelection(1);
    if (!DoubleClickFlag) {
        SelectMeasuresByDrag(dc, x, y);
        return;
    }
    if (inRow) {
        // A double click in a row adds that one measure of the row, unless it is already selected
        // or the table of ranges is full.
        if (!IsStaffRowSelected(staff, row, measure) && CurrentSelection &&
            CurrentSelection->rangeCount < kMaxSelectionRanges)
            SelectRowMeasures(dc, staff, row, measure, view.currentSystemIndex, measure);
        return;
    }
    // A double click between or outside the rows takes the measure through the whole system.
    SelectSystemColumn(dc, view.currentSystemIndex, measure);
}

// Sounds the pitch under the mouse and goes on while the mouse is dragged, until PollDragMessage
// reports the end.
void AuditionPitchAtPoint(HDC dc, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    uint16_t clef = 0;
    uint16_t key = 0;
    // Clef and key are read once, at the press, and serve for the whole drag.
    GetClefAndKeyAt(static_cast<uint8_t>(view.caretRow), static_cast<uint8_t>(view.caretStaff),
                    static_cast<int16_t>(view.caretMeasure), static_cast<int16_t>(view.caretPosition), &clef, &key);
    if (HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPointingHandCursor)))
        SetCursor(hand);
    BeginDrag(-1, dc, 0);
    int sounded = kNoStaffPosition;
    (void)x;
    (void)y;
    for (;;) {
        int16_t px, py;
        CursorToScorePoint(&px, &py);
        SetCursorFromPoint(px, py);
        // Sounds only when the staff position changes; otherwise each pass of the loop would
        // strike the same pitch again.
        if (view.pointStaffPosition != sounded) {
            sounded = view.pointStaffPosition;
            AuditionNote(StaffPositionToPitch(static_cast<uint8_t>(view.caretStaff), static_cast<uint8_t>(view.caretRow),
                                              sounded, clef, key),
                         kAuditionVelocity);
        }
        // Polled after the sounding, so even the shortest click is heard once.
        if (PollDragMessage(0))
            break;
    }
    EndDrag(dc);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}
