// Dragging a note, raw note or rest with the selection tool: up and down it
// changes the note's pitch along the staff positions, sounding each pitch;
// sideways it moves the note to another time in the system; with Ctrl it is
// copied. Ctrl with the right button stretches the measure's spacing so that
// the note lands at the new x instead.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EditServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint8_t kAutoBeam = 0x20;   // PreferenceFlags
constexpr uint8_t kAutoSpace = 0x40;
constexpr unsigned kDragNoPenMode = 0x04;
constexpr COLORREF kStartPlaceGrey = RGB(200, 200, 200);
constexpr int kAuditionVelocity = 80;
constexpr uint16_t kMoveOperation = 7;
// Lies outside the 0 to 127 pitch range, so one int can hold either the sounding pitch or "nothing
// sounds".
constexpr int kSilent = -1;

// Music font glyphs of the drag image by duration code (breve to 128th).
constexpr uint8_t kNoteUpGlyphs[9] = {'W', 'w', 'h', 'q', 'e', 'x', 'r', 0xC6, 0x8D};
// The first two glyphs equal those of the stem-up table, because breves and whole notes have no
// stem.
constexpr uint8_t kNoteDownGlyphs[9] = {'W', 'w', 'H', 'Q', 'E', 'X', 'R', 0xEF, 0x82};
constexpr uint8_t kRestGlyphs[9] = {0xD0, 0xB7, 0xEE, 0xCE, 0xE4, 0xC5, 0xA8, 0xF4, 0xE5};
constexpr uint8_t kRawNoteGlyph = 0xCF;

enum Axis { kUndecided, kHorizontal, kVertical };

bool AutoBeamOn() { return (PreferenceFlags & kAutoBeam) != 0; }
bool AutoSpaceOn() { return (PreferenceFlags & kAutoSpace) != 0; }

// The glyph comes from the record alone: a raw note has one glyph for every duration, a rest goes
// by duration, and a note goes by duration and by the stem bit in byte 20.
wchar_t DragGlyph(const uint8_t* event)
{
    // The glyph tables have nine entries, so a larger duration code is held at 8 to stay inside
    // them.
    const uint8_t code = std::min<uint8_t>(EventDurationCode(event), 8);
    uint8_t glyph;
    if (EventKind(event) == KindRawNote)
        glyph = kRawNoteGlyph;
    else if (EventKind(event) == KindRest)
        glyph = kRestGlyphs[code];
    else
        glyph = (event[20] & kStemDown) ? kNoteDownGlyphs[code] : kNoteUpGlyphs[code];
    // Windows symbol fonts put their 8-bit character codes in the private range that starts at
    // 0xF000.
    return static_cast<wchar_t>(0xF000 + glyph);
}

// Height of a staff position on a row: in score units, or in device units
// from the scaled reference line and the scaled four line spaces.
int PositionOffset(int fourSpaces, int position)
{
    // Eight positions make four spaces. The added constant rounds to the nearest unit and sends
    // exact halves upward on both sides of zero: with fourSpaces 28, position 3 gives 88 / 8 = 11
    // and position -3 gives -87 / 8 = -10, since C++ division drops the fraction toward zero.
    const int c = position > 0 ? 4 : position < 0 ? -3 : 0;
    return (position * fourSpaces + c) / 8;
}
int PositionY(const SystemStaffEntry& entry, int position)
{
    // Screen y grows downward while staff positions grow upward, hence the subtraction from the
    // line where position 0 lies.
    return entry.lyricLine - PositionOffset(4 * entry.lineSpace, position);
}
int PositionDeviceY(const SystemStaffEntry& entry, int position)
{
    // The line and the four spaces are scaled first and the position is applied in device units,
    // so a single position step is not rounded to whole score units before scaling.
    return ScaleY(entry.lyricLine) - PositionOffset(ScaleY(static_cast<int16_t>(4 * entry.lineSpace)), position);
}

// A rest on a line or in a space as its value wants it: breve to quarter on
// even positions, shorter values on odd ones.
int RestPosition(const uint8_t* rest, int position)
{
    // Odd positions go down by one and even ones stay: a quarter rest at 5 lands on 4, and one at
    // -3 lands on -4.
    if (EventDurationCode(rest) <= 3)
        return position - (position & 1);
    // Even positions go up by one and odd ones stay: an eighth rest at 4 lands on 5, and one at -4
    // lands on -3.
    return position | 1;
}

// A slur or line mark found at the note, kept as a copy so that it can be
// found again after the edits moved the records.
struct HeldSlur {
    int16_t measure;
    uint8_t end;
    uint8_t record[kGraphicMarkLength];
};

uint8_t* FindHeldSlur(const HeldSlur& held)
{
    // The search goes by content, not by address. The first two bytes are left out of the
    // comparison, so a mark still matches when nothing but those has changed; any change in the
    // bytes after them makes the search fail.
    return FindLive(DocumentMeasure(held.measure), [&](const uint8_t* r) {
        return EventKind(r) == KindMark && EventLength(r) >= kGraphicMarkLength &&
               memcmp(r + 2, held.record + 2, kGraphicMarkLength - 2) == 0;
    });
}

// A plain address test against the measure's event area, up to its capacity. It does not show that
// the record is live or of a certain kind, so DragNote tests the kind separately.
bool RecordInMeasure(const uint8_t* record, int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!record || !node || measure < 0)
        return false;
    const uint8_t* area = MeasureEvents(node);
    return record >= area && record < area + node->attr.capacity;
}

// Empties the selection and the copy the undo snapshot keeps of it.
void ClearSelectionRecords()
{
    if (CurrentSelection)
        memset(CurrentSelection, 0, sizeof *CurrentSelection);
    if (CurrentDocument)
        memset(&CurrentDocument->undoSelection, 0, sizeof CurrentDocument->undoSelection);
}

// Align Playback over the selection built after a copy, once per staff
// measure (a staff of several rows is one range per row).
int16_t AlignedStaff = -1;
// Together with AlignedStaff this remembers the last staff measure aligned. The value -1 means
// none yet, and TidyCopyTarget sets it before each run.
int16_t AlignedMeasure = -1;
void AlignCopiedMeasure(int16_t measure, int hit)
{
    (void)hit;
    if (AlignedStaff == static_cast<int16_t>(IteratorParams.staff) && AlignedMeasure == measure)
        return;
    AlignedStaff = static_cast<int16_t>(IteratorParams.staff);
    AlignedMeasure = measure;
    AlignMeasurePlayback(IteratorParams.staff, measure);
}

// After a copy moved sideways: the measure spaced again, its played lengths
// aligned and, with Auto Beam, beamed on the beat again.
void TidyCopyTarget(uint8_t staff, int16_t measure, uint16_t system)
{
    // The order counts: spacing comes first, then a temporary selection is built over the whole
    // measure, alignment and beaming work on that selection, and it is emptied at the end.
    ViewState& view = *CurrentView;
    const bool alt = AltWord != 0;
    if (AutoSpaceOn() && !alt) {
        // With a single voice being edited just that voice is spaced. A current voice above 7
        // names no single voice, so then the full span 0 to 7 is taken.
        const bool oneVoice = view.singleVoiceMode && view.currentVoice <= 7;
        const int16_t first = oneVoice ? static_cast<int16_t>(view.currentVoice) : 0;
        const int16_t last = oneVoice ? static_cast<int16_t>(view.currentVoice) : 7;
        SpaceMeasures(staff, staff, measure, measure, first, last, 0, 0, 0, 1);
    }
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || !CurrentSelection)
        return;
    SelectionRecord& selection = *CurrentSelection;
    memset(&selection, 0, sizeof selection);
    const int rows = std::clamp<int>(CurrentStaves[staff].rows, 1, 4);
    for (int row = 0; row < rows; ++row) {
        SelectionRange& range = selection.ranges[row];
        range.system = system;
        range.row = static_cast<uint16_t>(row);
        range.staff = staff;
        range.staffByte = StaffRowByte(staff, row);
        range.firstMeasure = static_cast<uint16_t>(measure);
        range.lastMeasure = static_cast<uint16_t>(measure);
        range.startTime = 0;
        // Time runs over the full measure and the positions and bounds are opened to their 16-bit
        // limits, so that no event is left out for where it stands.
        range.endTime = node->attr.measureTicks;
        range.startPosition = 0;
        range.endPosition = 32767;
        range.upperBound = 32767;
        range.lowerBound = -32767;
        range.displayOffset = view.leftOffset;
        // The count grows with the rows and ends at the number of ranges filled in, 1 to 4.
        selection.rangeCount = static_cast<uint16_t>(row + 1);
        InvalidateVisibleRect(measure, staff, static_cast<uint8_t>(row));
    }
    selection.mode = 0;
    selection.wholeScoreDisplay = 1;
    selection.firstMeasure = static_cast<uint16_t>(measure);
    selection.lastMeasure = static_cast<uint16_t>(measure);
    IteratorParams.operation = kAlignPlaybackOperation;
    IteratorParams.voiceFilter = kNone16;
    IteratorParams.eventCallback = nullptr;
    IteratorParams.measureCallback = AlignCopiedMeasure;
    // Without this reset, a second copy into the same staff measure would look already aligned and
    // be skipped.
    AlignedStaff = -1;
    AlignedMeasure = -1;
    ApplyToSelection(0);
    // Cleared so that a later pass through the shared IteratorParams does not call this callback
    // by accident.
    IteratorParams.measureCallback = nullptr;
    if (AutoBeamOn() && !alt)
        BeamGroup(1, 0);
    ClearSelectionRecords();
}

} // namespace

// Runs in three stages: it records the start state, follows the pointer with a drag image until
// the button is released, and then edits the score once. The score's event records stay untouched
// while the pointer moves; a release outside the visible area or without movement ends the call
// before any edit.
void DragNote(HDC dc, uint8_t* event, int ctrlRight, int16_t x, int16_t y)
{
    if (!dc || !event || !CurrentDocument || !CurrentView || !CurrentStaves || !CurrentView->currentEntry)
        return;
    const uint8_t kind = EventKind(event);
    const bool isNote = kind == KindNote || kind == KindRawNote;
    if (!isNote && kind != KindRest)
        return;
    // A record shorter than its kind requires is refused here, before the fixed byte offsets of a
    // note, such as 20, 25 and 27, are read.
    if (EventLength(event) < (isNote ? kNoteLength : kRestLength))
        return;
    ViewState& view = *CurrentView;
    // Taken by value, so the start staff's geometry holds through the drag even if the view's
    // current entry changes.
    const SystemStaffEntry entry = *view.currentEntry;
    const bool ctrl = CtrlWord != 0;
    const bool shift = ShiftWord != 0;
    const bool alt = AltWord != 0;
    const bool left = ctrlRight == 0;

    // What the drag remembers from its start.
    uint8_t saved[kNoteLength] = {};
    // The rest branch deletes the event before entering it again, so it needs these bytes after
    // the record itself is gone. Bytes beyond a shorter rest stay zero.
    memcpy(saved, event, EventLength(event) < kNoteLength ? EventLength(event) : kNoteLength);
    const int16_t startMeasure = static_cast<int16_t>(view.caretMeasure);
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    if (staff >= kMaxStaves || staff >= CurrentDocument->header.staffCount)
        return;
    const uint8_t voice = EventVoice(event);
    const bool startStemDown = isNote && (event[20] & kStemDown);
    const uint8_t startStemLength = isNote ? event[20] & kStemLengthMask : 0;
    // The low five bits of bytes 25 and 27 are kept so that they can be put back if the stem ends
    // up pointing the same way as before.
    const uint8_t startSlots[2] = {static_cast<uint8_t>(isNote ? event[25] & 0x1F : 0),
                                   static_cast<uint8_t>(isNote ? event[27] & 0x1F : 0)};
    const bool tied = (event[6] & (kNoteTieStarts | kNoteTieEnds)) != 0 && isNote;
    const int startPosition = EventStaffPosition(event);
    HeldSlur slurs[kMaxLineMarksAtNote];
    int slurCount = 0;
    {
        LineMarkRef found[kMaxLineMarksAtNote];
        const int n = std::min(CollectLineMarksAtNote(found, event, startMeasure), kMaxLineMarksAtNote);
        for (int i = 0; i < n; ++i) {
            // A shorter mark is passed over because the copy below reads the full
            // kGraphicMarkLength bytes.
            if (!found[i].mark || EventLength(found[i].mark) < kGraphicMarkLength)
                continue;
            slurs[slurCount].measure = found[i].measure;
            slurs[slurCount].end = found[i].end;
            memcpy(slurs[slurCount].record, found[i].mark, kGraphicMarkLength);
            ++slurCount;
        }
    }

    // On a percussion row the note's drum-map place stands for its own
    // pitch while the drag lasts.
    DrumMap* drumMap = nullptr;
    int drumSlot = -1;
    int8_t drumSlotWas = -1;
    if (CurrentStaves[staff].clef[row] == kPercussionClef && IsDrumMapAssigned(staff)) {
        drumMap = const_cast<DrumMap*>(StaffDrumMap(staff));
        // Slots are shifted by one: position -1 is slot 0 and position 14 is slot 15. A negative
        // slot value means that no instrument is mapped there.
        if (startPosition >= -1 && startPosition <= 14 && drumMap->slot[startPosition + 1] >= 0) {
            drumSlot = startPosition + 1;
            drumSlotWas = drumMap->slot[drumSlot];
            if (isNote)
                drumMap->slot[drumSlot] = static_cast<int8_t>(NotePitch(event) & 0x7F);
        }
    }
    // The drum map is changed in place for the drag, so each way out from here on must call this.
    // It does nothing when no slot was taken over.
    auto restoreDrumMap = [&] {
        if (drumMap && drumSlot >= 0)
            drumMap->slot[drumSlot] = drumSlotWas;
    };

    BeginDrag(EventColour(event), dc, kDragNoPenMode);
    const StaffSize& size = StaffSizeTable[std::min<int>(entry.kind, 2)][entry.size & 3];
    HFONT oldFont = SelectScoreFont(MusicFontIndex, dc, ScaleY(size.fontSize), 0);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // Text is placed by its top edge, so the ascent is subtracted to bring the glyph's baseline
    // onto the staff position.
    const int ascent = metrics.tmAscent;
    const wchar_t glyph[2] = {DragGlyph(event), 0};

    const int16_t refX = static_cast<int16_t>(view.contentLeft + EventX(event));
    const int16_t refY = static_cast<int16_t>(PositionY(entry, startPosition));
    // The distance between pointer and note is kept, so the note does not jump when it is grabbed.
    // With the note at 200 and the click at 205, a pointer at 215 puts the note at 210.
    const int grabX = x - refX;
    const int grabY = y - refY;
    view.pointStaffPosition = static_cast<int16_t>(startPosition);
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, startMeasure, static_cast<int16_t>(view.caretPosition), &clef, &key);

    // A stored velocity of 0 is replaced, since MIDI treats a note-on with velocity 0 as a
    // note-off and nothing would be heard.
    const int velocity = isNote && NoteVelocity(event) ? NoteVelocity(event) : kAuditionVelocity;
    const int release = isNote ? NoteReleaseVelocity(event) : 0;
    int sounding = kSilent;
    // Shift leaves out this first sound, but a vertical drag still sounds the pitches it reaches.
    if (isNote && !shift) {
        SendStaffNote(NotePitch(event), 1, velocity);
        sounding = NotePitch(event);
    }
    bool silenced = false;

    Axis axis = kUndecided;
    bool moved = false;
    bool lastOutside = false;
    int16_t lastX = refX, lastY = refY;
    int lastPosition = startPosition;
    // The pointer is handled before the messages are polled, so even a very short drag gets one
    // pass.
    for (;;) {
        int16_t cx, cy;
        CursorToScorePoint(&cx, &cy);
        // Held within 16 bits because the values are cast to int16_t below and would otherwise
        // wrap around.
        int px = std::clamp(cx - grabX, -32767, 32767);
        int py = std::clamp(cy - grabY, -32767, 32767);
        // Once the axis is chosen, the other coordinate stays at its last value, which is the
        // start value, so the drag cannot turn a corner.
        if (moved) {
            if (axis == kHorizontal)
                py = lastY;
            else
                px = lastX;
        }
        // Set anew on each pass, so leaving the visible area cancels nothing by itself; what
        // counts is where the pointer is at release.
        lastOutside = !DragPointVisible(static_cast<int16_t>(px), static_cast<int16_t>(py));
        if (!lastOutside && !(px == lastX && py == lastY)) {
            if (!moved) {
                // The larger distance decides, and a tie goes to vertical: 5 across and 3 down is
                // horizontal, 3 and 3 is vertical. The coordinate of the other axis is then put
                // back to its start.
                axis = std::abs(px - refX) > std::abs(py - refY) ? kHorizontal : kVertical;
                if (axis == kHorizontal)
                    py = refY;
                else
                    px = refX;
            }
            DrawRulerMarker(ScaleX(static_cast<int16_t>(px)), ScaleY(static_cast<int16_t>(py)));
            // With Ctrl the start place is not greyed.
            if (!moved && !ctrl) {
                // The note at its start place turns light grey.
                const COLORREF back = SetBkColor(dc, kStartPlaceGrey);
                const int sx = ScaleX(refX);
                const int sy = PositionDeviceY(entry, startPosition) - ascent;
                if (HBITMAP grey = DrawObjectImage(dc, kImageText, 0, 0, sx, sy, 3, glyph)) {
                    BlitBitmap(dc, grey, sx, sy, SRCCOPY);
                    DeleteObject(grey);
                }
                SetBkColor(dc, back);
            }
            SetCursorFromPoint(px, py);
            if (axis == kVertical) {
                // Pitches are sounded when the position changes, not for each pixel, and just for
                // notes dragged with the left button.
                if (view.pointStaffPosition != lastPosition && isNote && left) {
                    const int position = view.pointStaffPosition;
                    if (drumMap && (position < -1 || position > 14 || drumMap->slot[position + 1] < 0)) {
                        // An unmapped percussion place is refused by going back to the last valid
                        // position, so the image stays there and the drop cannot use it.
                        view.pointStaffPosition = static_cast<int16_t>(lastPosition);
                    } else {
                        lastPosition = position;
                        const int pitch = StaffPositionToPitch(staff, row, position, clef, key);
                        if (pitch != sounding) {
                            // The old pitch is stopped before the new one starts, and two
                            // positions with the same pitch do not strike it again.
                            if (sounding != kSilent)
                                SendStaffNote(sounding, 0, release);
                            SendStaffNote(pitch, 1, velocity);
                            sounding = pitch;
                        }
                    }
                } else if (!isNote || !left) {
                    lastPosition = view.pointStaffPosition;
                }
            } else if (sounding != kSilent && !silenced) {
                // A sideways move keeps its pitch, so the starting sound ends with the first step.
                SendStaffNote(sounding, 0, release);
                sounding = kSilent;
                silenced = true;
            }
            // The image's y comes from the staff position, not from the pointer, so it snaps to
            // lines and spaces.
            MoveDragImage(dc, kImageText, 0, 0, glyph, ScaleX(static_cast<int16_t>(px)),
                          PositionDeviceY(entry, view.pointStaffPosition) - ascent);
            lastX = static_cast<int16_t>(px);
            lastY = static_cast<int16_t>(py);
            moved = true;
        }
        if (PollDragMessage(left ? 1 : 0))
            break;
    }

    FreeDragImage(dc, 1);
    if (oldFont)
        SelectObject(dc, oldFont);
    EndDrag(dc);
    // Comes before the early returns below, so a cancelled drag leaves no note hanging.
    if (sounding != kSilent)
        SendStaffNote(sounding, 0, release);

    // Release outside the view cancels the drag. The repaint removes what was drawn, such as the
    // grey start image.
    if (lastOutside) {
        restoreDrumMap();
        InvalidateScore();
        return;
    }
    if (!moved) {
        restoreDrumMap();
        return;
    }

    // The drop.
    CurrentDocument->header.modified = 1;
    const int16_t viewMeasure = static_cast<int16_t>(view.caretMeasure);
    // Ordered with min and max because the note may have been dragged to an earlier measure. The
    // range is set before any record is edited.
    const int16_t firstMeasure = std::min(startMeasure, viewMeasure);
    const int16_t lastMeasure = std::max(startMeasure, viewMeasure);
    SelectStaffMeasureRange(kMoveOperation, firstMeasure, lastMeasure, staff, staff);
    const bool horizontal = axis == kHorizontal;
    // Sideways moves must not change the pitch, so the starting position is put back whatever the
    // pointer tracking left in the view.
    if (horizontal)
        view.pointStaffPosition = static_cast<int16_t>(startPosition);
    const int16_t caretX = static_cast<int16_t>(view.caretPosition);
    // A vertical drag within its own measure never counts as a change of time.
    const bool changesTime =
        viewMeasure != startMeasure ||
        (horizontal && !FindPrecedingVoiceTime(startMeasure, staff, voice, event, caretX));

    uint8_t* result = nullptr;
    bool undone = false;
    if (!left) {
        // The measure's spacing stretched so that the note stands at the new x.
        MeasureNode* node = DocumentMeasure(viewMeasure);
        if (node) {
            const int oldX = EventX(event);
            const int width = node->attr.contentWidth - node->attr.leftOffset;
            // With Shift, kNone16 takes the place of the staff and row filters, and the repaint
            // below then covers the whole score.
            const uint16_t filterStaff = shift ? kNone16 : staff;
            const uint16_t filterRow = shift ? kNone16 : row;
            // Each stretch needs a positive length before and after, so a note or target at the
            // measure's edge or beyond is left alone. With oldX 100, caretX 150 and width 400, the
            // front goes from 100 to 150 and the tail from 300 to 250, so the sum stays 400.
            if (oldX > 0 && caretX > 0 && oldX < width && caretX < width) {
                StretchMeasureEvents(viewMeasure, filterStaff, filterRow, kNone16, 0, oldX, caretX);
                StretchMeasureEvents(viewMeasure, filterStaff, filterRow, kNone16, static_cast<uint16_t>(caretX),
                                     width - oldX, width - caretX);
            }
            UpdateFlaggedTextMarks(viewMeasure);
        }
    } else if (!isNote) {
        if (ctrl) {
            // The original stays and a copy is entered at the caret. EnterEventAtCaret adds
            // nothing if a live rest of the same staff and voice already has that x, or if Auto
            // Space is on and the voice is full.
            EnterEventAtCaret(0, saved, 0);
        } else if (changesTime) {
            DeleteEvent(event, startMeasure, staff);
            EnterEventAtCaret(0, saved, 0);
        } else {
            // Without a change of time the record is edited in place, and the position is moved to
            // a line or space that suits the value.
            SetEventX(event, caretX);
            SetEventStaffPosition(event, RestPosition(event, view.pointStaffPosition));
        }
    } else {
        // An undo that was held before the call and is gone after it is taken as a sign that the
        // edit was rolled back; the steps that follow then work on no note.
        const bool held = CurrentUndo && CurrentUndo->holdsUndo;
        result = PlaceNoteAtPoint(event, staff, row, startMeasure, changesTime ? 1 : 0, ctrl ? 0 : 1, refX, refY);
        undone = held && !CurrentUndo->holdsUndo;
        // The pointer is tested before anything is written through it. A null result also switches
        // off the later stem and slur work.
        if (undone || !result || !RecordInMeasure(result, viewMeasure) || !IsNoteOrRawNote(result)) {
            result = nullptr;
        } else {
            // The time is tested as signed 16 bits: a stored 0xFFFF reads as -1 and becomes 0.
            if (static_cast<int16_t>(EventTime(result)) < 0)
                SetEventTime(result, 0);
            // The old stem direction is kept for sideways moves or when Auto Beam is not in force.
            // Otherwise NormalizeStems is run on the note below.
            if (horizontal || !AutoBeamOn() || alt)
                SetNoteStemDown(result, startStemDown);
            result[20] = static_cast<uint8_t>((result[20] & ~kStemLengthMask) | startStemLength);
        }
    }

    // Repaint.
    if ((shift && !left) || tied || undone) {
        // Here the change may reach past the two measures: ties, a stretch over other staves, or
        // an edit that was rolled back.
        InvalidateScore();
    } else {
        InvalidateVisibleRect(viewMeasure, staff, row);
        if (viewMeasure != startMeasure)
            InvalidateVisibleRect(startMeasure, staff, row);
        if (static_cast<uint8_t>(view.caretStaff) != staff)
            InvalidateVisibleRect(viewMeasure, static_cast<uint8_t>(view.caretStaff), row);
    }
    restoreDrumMap();
    if (undone)
        return;

    if (result && !horizontal && AutoBeamOn() && !alt) {
        // The picked flag and a one-measure selection are set up just for NormalizeStems and are
        // both removed afterwards, so no selection is left behind.
        result[7] |= kEventPicked;
        ClearSelectionRecords();
        AddSelectionEntry(staff, static_cast<uint16_t>(viewMeasure), MeasureToSystemIndex(viewMeasure), row);
        NormalizeStems(0);
        if (result[14] & 0xC0) {
            UpdateArticulationsForStem(result);
            if (((result[20] & kStemDown) != 0) == startStemDown) {
                // The stem points as it did at the start, so the old low five bits return; the
                // upper three bits of each byte keep their present value.
                result[25] = static_cast<uint8_t>((result[25] & ~0x1F) | startSlots[0]);
                result[27] = static_cast<uint8_t>((result[27] & ~0x1F) | startSlots[1]);
            }
        }
        result[7] &= static_cast<uint8_t>(~kEventPicked);
        ClearSelectionRecords();
    }

    if (left && horizontal && ctrl)
        TidyCopyTarget(staff, viewMeasure, MeasureToSystemIndex(viewMeasure));

    if (slurCount > 0 && left && AutoBeamOn() && !alt && !ctrl && result) {
        const bool up = !startStemDown;
        for (int i = 0; i < slurCount; ++i)
            if (uint8_t* slur = FindHeldSlur(slurs[i]))
                PlaceSlurEndpoints(result, refX - lastX, startPosition - view.pointStaffPosition, up ? 1 : 0, slur,
                                   slurs[i].end, slurs[i].measure);
        InvalidateScore();
    }

    // Compacting comes last because it can move records; the pointers taken above must not be used
    // after it.
    CompactMeasure(viewMeasure);
    // The measure before is compacted too when the note was tied, and measure 0 has none before
    // it.
    if (tied && viewMeasure > 0)
        CompactMeasure(static_cast<int16_t>(viewMeasure - 1));
    if (startMeasure != viewMeasure && startMeasure != viewMeasure - 1)
        CompactMeasure(startMeasure);
    CurrentDocument->header.modified = 1;
}
