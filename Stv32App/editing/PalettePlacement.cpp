// A left click in the score with the palette placement tool: the palette's
// current item goes in at the entry caret, which the score window keeps under
// the mouse. Notes, rests and clefs go in at the caret; accidentals and
// articulations go onto the clicked note; symbols, graphic objects, tempo
// markings, MIDI events and user expressions are handed to their own
// placement (a drag, a dialog or a text block). Every placement is one
// undoable "Add Item".

#include "editing/Editing.h"

#include <windows.h>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kAddItemOperation = 5;
constexpr uint8_t kAutoSpace = 0x40;          // PreferenceFlags
constexpr int kSnapshotMeasuresAfter = 7;     // a placement may reach this far past the caret measure

// Palette item classes (CurrentToolKind).
constexpr uint16_t kClassNote = 0;
constexpr uint16_t kClassRest = 1;
constexpr uint16_t kClassAccidental = 3;
constexpr uint16_t kClassClef = 4;
constexpr uint16_t kClassObject = 5;
constexpr uint16_t kClassArticulation = 8;
constexpr uint16_t kClassDraggedObject = 10;

// Object codes of class 5 with a placement of their own.
constexpr uint16_t kUserExpressionCode = 255;
constexpr uint8_t kHalfPedalCode = kMarkPointList;   // a pedal line with notches
// Articulations placed away from a note become marks of this code offset.
constexpr uint16_t kArticulationMarkOffset = 172;

// Note bytes the accidental and articulation clicks change.
constexpr int kArticulationSides = 14;       // bit 7 one above, bit 6 one below
constexpr uint8_t kArticulationAbove = 0x80;
constexpr uint8_t kArticulationBelow = 0x40;
constexpr int kAccidentalByte = 21;          // bits 3-5: horizontal offset step
constexpr int kAboveDistance = 25;           // bits 0-4
constexpr int kBelowDistance = 27;           // bits 0-4
constexpr uint8_t kDistanceMask = 0x1F;
constexpr int kDistanceSteps = 16;

// Half-pedal lines: measures to the end (signed) and the end's x from its
// measure's left (signed).
constexpr int kSpanWord = 18;
constexpr int kEndXWord = 20;

bool AutoSpaceOn() { return (PreferenceFlags & kAutoSpace) != 0; }

// Redraws the caret measure of the caret staff: every row of a staff of
// several rows when `allRows`, else the caret row.
void RedrawCaretMeasure(int16_t measure, uint8_t staff, uint8_t row, bool allRows)
{
    const int rows = staff < kMaxStaves ? CurrentStaves[staff].rows : 1;
    if (allRows && rows > 1) {
        for (int r = 0; r < rows && r < 4; ++r)
            InvalidateObjectPair(staff, static_cast<uint8_t>(r), measure, measure);
        return;
    }
    InvalidateVisibleRect(measure, staff, row);
}

// The live note of a staff and voice with that time and pitch: a note found
// again after its measure was spaced (spacing may move the records).
uint8_t* FindNoteAgain(int16_t measure, uint8_t staffRow, uint8_t voice, uint16_t time, uint8_t pitch,
                       uint8_t kind)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return EventKind(r) == kind && EventStaffRowByte(r) == staffRow && EventVoice(r) == voice &&
               EventTime(r) == time && NotePitch(r) == pitch;
    });
}

// Accidental tools: without Shift the note takes (or loses) the accidental
// and its chord is laid out again; with Shift the accidental steps one
// place further left, the eighth step coming back to where it started.
// Returns whether the measure was spaced again.
bool ClickAccidental(uint8_t* note, uint16_t code, int16_t measure, uint8_t staff)
{
    const uint8_t pitch = NotePitch(note);
    const uint8_t velocity = NoteVelocity(note);
    bool respaced = false;
    if (!ShiftWord) {
        const uint8_t staffRow = EventStaffRowByte(note);
        const uint8_t voice = EventVoice(note);
        const uint16_t time = EventTime(note);
        const uint8_t kind = EventKind(note);
        ToggleNoteAccidental(note, static_cast<uint8_t>(code));
        if (AutoSpaceOn()) {
            RespaceCurrentMeasure(measure, staff);
            respaced = true;
            note = FindNoteAgain(measure, staffRow, voice, time, pitch, kind);
        }
        const uint16_t current = CurrentView->currentVoice;
        if (note)
            SetChordStemDirection(staff, measure, EventX(note), static_cast<uint8_t>(current <= 7 ? current : 0), 1,
                                  1, 1, 0);
    } else {
        const uint8_t step = static_cast<uint8_t>((((note[kAccidentalByte] >> 3) & 7) + 1) & 7);
        note[kAccidentalByte] = static_cast<uint8_t>((note[kAccidentalByte] & ~0x38) | (step << 3));
        CurrentDocument->header.modified = 1;
    }
    AuditionNote(pitch, velocity);
    return respaced;
}

// One step further from the note for the articulation distance in a byte's
// low five bits; 16 steps come back to the note.
void StepArticulationDistance(uint8_t* note, int byte)
{
    int distance = (note[byte] & kDistanceMask) + 1;
    if (distance >= kDistanceSteps)
        distance = 0;
    note[byte] = static_cast<uint8_t>((note[byte] & ~kDistanceMask) | distance);
}

// Articulation tools: the clicked note, or one found a staff space or two
// above or below the point, takes the articulation (or loses it when it
// has it); Shift moves the articulation further out. Away from any note the
// articulation goes in as a mark at the caret.
void ClickArticulation(uint8_t* hit, uint16_t code, int16_t x, int16_t y)
{
    const bool tried = hit == nullptr;
    if (tried) {
        const int s = StaffGeometry.lineSpace > 0 ? StaffGeometry.lineSpace : CurrentView->caretLineSpace;
        const int offsets[] = {-s, -2 * s, s, 2 * s};
        for (int offset : offsets)
            if ((hit = HitTestScorePoint(x, y + offset)) != nullptr)
                break;
    }
    if (!hit || EventKind(hit) != KindNote) {
        if (tried) {
            // The tries moved the caret: the mark goes in where the user clicked.
            FindStaffAtPoint(x, y);
            SetCursorFromPoint(x, y);
        }
        InsertMarkAtCaret(static_cast<uint8_t>(code + kArticulationMarkOffset));
        return;
    }
    const int side = (AltWord && CtrlWord) ? 1 : CtrlWord ? 2 : 0;
    if (!ShiftWord) {
        if (!RemoveArticulation(hit, static_cast<uint8_t>(code), side))
            PlaceArticulation(hit, side, static_cast<uint8_t>(code));
    } else {
        if (side != 1 && (hit[kArticulationSides] & kArticulationBelow))
            StepArticulationDistance(hit, kBelowDistance);
        if (side != 2 && (hit[kArticulationSides] & kArticulationAbove))
            StepArticulationDistance(hit, kAboveDistance);
    }
    CurrentDocument->header.modified = 1;
}

bool IsHalfPedalLine(const uint8_t* r)
{
    return EventKind(r) == KindMark && MarkCode(r) == kHalfPedalCode && EventLength(r) >= kEndXWord + 2;
}

// A half-pedal line of the caret staff that the click at x continues: from
// the first measure of the caret's system to the caret measure, the first
// line that runs on past the caret measure or ends in it at or right of x.
// Its measure becomes the caret measure.
uint8_t* FindOpenHalfPedalLine(int16_t x)
{
    ViewState& view = *CurrentView;
    const int16_t caret = static_cast<int16_t>(view.caretMeasure);
    const int16_t first = view.currentSystem ? view.currentSystem->firstMeasure : caret;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    for (int16_t m = first < 0 ? 0 : first; m <= caret; ++m) {
        uint8_t* found = FindLive(DocumentMeasure(m), [&](const uint8_t* r) {
            if (EventStaff(r) != staff || EventKind(r) == KindMidiData || !IsHalfPedalLine(r))
                return false;
            const int end = m + EvI16(r, kSpanWord);
            return end > caret || (end == caret && EvI16(r, kEndXWord) + view.measureLeft >= x);
        });
        if (found) {
            view.caretMeasure = static_cast<uint16_t>(m);
            return found;
        }
    }
    return nullptr;
}

// Class 5 items. Returns false when the placement redraws for itself.
bool ClickObject(HDC dc, uint8_t* hit, uint16_t code, int16_t x, int16_t y)
{
    if (code == kUserExpressionCode) {
        PlaceUserExpressionText(x, y);
        return false;
    }
    if (IsLineMarkCode(static_cast<uint8_t>(code))) {
        EnterSlurOrLine(dc, static_cast<uint8_t>(code), x, y);
        return true;
    }
    if (code == kHalfPedalCode) {
        uint8_t* line = hit && IsHalfPedalLine(hit) ? hit : nullptr;
        if (!line && !hit)
            line = FindOpenHalfPedalLine(x);
        if (line)
            AddObjectPointSorted(line, x, y);
        else
            PlaceGraphicObject(dc, static_cast<uint8_t>(code), x, y);
        return true;
    }
    if (code == kMarkMetronome) {
        RunTempoMarkingDialog(x, y);
        return true;
    }
    if (code == kMarkMidiEvent) {
        RunMidiEventDialog(nullptr, x, y);
        return true;
    }
    if (IsGraphicMarkCode(static_cast<uint8_t>(code > 255 ? 0 : code))) {
        PlaceGraphicObject(dc, static_cast<uint8_t>(code), x, y);
        return true;
    }
    InsertMarkAtCaret(static_cast<uint8_t>(code));
    return true;
}

} // namespace

void ClickNoteEntry(HDC dc, uint8_t* event, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument || !CurrentStaves)
        return;
    if (CurrentPlaybackMode() != 0)
        return;
    ViewState& view = *CurrentView;
    if (!PointInPageArea(x, y))
        return;
    ResetSelection(1);
    EndPendingEdit();

    const uint16_t kind = CurrentToolKind;
    const uint16_t code = CurrentToolCode;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    if (staff >= CurrentDocument->header.staffCount || staff >= kMaxStaves)
        return;
    const int16_t last = kind == kClassClef ? static_cast<int16_t>(CurrentDocument->header.measureCount)
                                            : static_cast<int16_t>(measure + kSnapshotMeasuresAfter);
    SelectStaffMeasureRange(kAddItemOperation, measure, last, staff, staff);

    bool allRows = false;
    switch (kind) {
    case kClassNote:
    case kClassRest: {
        const uint8_t tuplet = EntryTuplet ? static_cast<uint8_t>(EntryTupletRatio) : 0;
        if (kind == kClassNote)
            InsertNoteAtCaret(code, tuplet);
        else
            EnterEventAtCaret(code, nullptr, tuplet);
        RelayoutMeasureBeams(measure, 1, 1);
        if (AutoSpaceOn())
            RespaceCurrentMeasure(measure, staff);
        allRows = true;
        break;
    }
    case kClassAccidental:
        if (event && IsNoteOrRawNote(event))
            allRows = ClickAccidental(event, code, measure, staff);
        break;
    case kClassClef:
        if (event && EventKind(event) == KindClef)
            MarkEventDeleted(event);
        if (InsertClefAtCaret(static_cast<uint8_t>(code)) == 1)
            InvalidateDisplayRect(nullptr);
        if (AutoSpaceOn())
            RespaceCurrentMeasure(measure, staff);
        break;
    case kClassObject:
        if (!ClickObject(dc, event, code, x, y))
            return;
        break;
    case kClassArticulation:
        ClickArticulation(event, code, x, y);
        break;
    case kClassDraggedObject:
        PlaceGraphicObject(dc, static_cast<uint8_t>(code), x, y);
        return;
    default:
        break;
    }
    RedrawCaretMeasure(measure, staff, row, allRows);
}
