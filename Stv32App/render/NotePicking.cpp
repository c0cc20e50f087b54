// Picking notes from the keyboard: the comma and period keys (and Ctrl with
// the arrows) walk the notes of the caret row and voice, measure by measure,
// and pick those at the insertion cursor.

#include "render/Render.h"

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// StepNoteSelection steps forward for this key code and backward for any other value it is given.
constexpr int kPeriodKey = 190;

// Rests and raw notes count as well, so a step also stops on them.
bool IsNoteEvent(const uint8_t* record)
{
    const uint8_t kind = EventKind(record);
    return kind == KindNote || kind == KindRest || kind == KindRawNote;
}

// Calls visit(record) for each live note, rest and raw note of the row and
// voice, in order, until it answers false.
template <typename Visit>
void WalkNotes(MeasureNode* measure, uint8_t staffRow, int voice, Visit visit)
{
    if (!measure)
        return;
    uint8_t* area = MeasureEvents(measure);
    // The length found for a record is also the step to the next one, and a length of 0 ends the
    // walk.
    for (size_t at = 0; size_t length = EventRecordAt(area, measure->attr.capacity, at); at += length) {
        uint8_t* record = area + at;
        // A negative voice accepts the notes of every voice.
        if (EventDeleted(record) || !IsNoteEvent(record) || record[4] != staffRow ||
            (voice >= 0 && EventVoice(record) != voice))
            continue;
        if (!visit(record))
            return;
    }
}

int CaretX()
{
    // Read back as signed, so a stored 0xFFFF is -1. CurrentView is not checked here; callers do
    // that first.
    return static_cast<int16_t>(CurrentView->caretPosition);
}

} // namespace

bool NoteAtCaretPicked(MeasureNode* measure, uint8_t staffRow, int voice)
{
    if (!CurrentView)
        return false;
    const int caretX = CaretX();
    bool picked = false;
    WalkNotes(measure, staffRow, voice, [&](const uint8_t* record) {
        const int x = EventX(record);
        // Relies on the records standing in order of x: past the caret no match can follow.
        if (x > caretX)
            return false;
        if (x == caretX && EventPicked(record)) {
            picked = true;
            return false;
        }
        return true;
    });
    return picked;
}

// True only if at least one note was newly picked. The walk runs to the end, so that all notes of
// a chord at the caret are taken.
bool PickNotesAtCaret(MeasureNode* measure, uint8_t staffRow, int voice)
{
    if (!CurrentView)
        return false;
    const int caretX = CaretX();
    bool any = false;
    WalkNotes(measure, staffRow, voice, [&](uint8_t* record) {
        if (EventX(record) == caretX && !EventPicked(record)) {
            record[7] |= kEventPicked;
            any = true;
        }
        return true;
    });
    return any;
}

// The x of the first unpicked note at or right of fromX, or -1. With unpicked notes at 10 and 40,
// fromX 11 gives 40. Voice comes before staffRow here, unlike in PreviousNoteX, and a swapped call
// would still compile.
int NextNoteX(MeasureNode* measure, int voice, uint8_t staffRow, int fromX)
{
    int found = -1;
    WalkNotes(measure, staffRow, voice, [&](const uint8_t* record) {
        if (EventPicked(record) || EventX(record) < fromX)
            return true;
        found = EventX(record);
        return false;
    });
    return found;
}

// The x of the nearest unpicked note strictly left of the caret, or -1 when there is none.
int PreviousNoteX(MeasureNode* measure, uint8_t staffRow, int voice)
{
    if (!CurrentView)
        return -1;
    const int caretX = CaretX();
    int found = -1;
    WalkNotes(measure, staffRow, voice, [&](const uint8_t* record) {
        const int x = EventX(record);
        if (x >= caretX)
            return false;
        if (!EventPicked(record) && x > found)
            found = x;
        return true;
    });
    return found;
}

// Without extend, the step ends at the first position where a note gets picked, crossing measures
// as needed. With extend, it picks everything from the caret to the end of the measure in that
// direction, then leaves the caret in the neighbouring measure. A nonzero add keeps the selection
// made so far.
void StepNoteSelection(int key, int extend, int add)
{
    if (MidiFunctions.PLClearQueue)
        MidiFunctions.PLClearQueue();
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const int16_t start = static_cast<int16_t>(view.caretMeasure);
    if (!GetMeasureNode(start))
        return;
    const int voice = view.singleVoiceMode ? static_cast<int>(view.currentVoice) : -1;
    const uint8_t staffRow = StaffRowByte(view.caretStaff, view.caretRow);
    const bool forward = key == kPeriodKey;
    const int16_t last = static_cast<int16_t>(CurrentDocument->header.measureCount - 1);

    // Asked before ResetSelection, which could change the picks. If the note at caret x 40 was
    // picked, the search starts at 41 and does not find it again.
    bool pickedAtCaret = false;
    if (forward && !extend)
        pickedAtCaret = NoteAtCaretPicked(GetMeasureNode(start), staffRow, voice);
    if (!add)
        ResetSelection(1);

    for (;;) {
        const int16_t measure = static_cast<int16_t>(view.caretMeasure);
        MeasureNode* node = GetMeasureNode(measure);
        int x;
        if (forward) {
            x = NextNoteX(node, voice, staffRow, CaretX() + (pickedAtCaret ? 1 : 0));
            // Holds for the first search only: in the next measure a note at x 0 must not be
            // skipped.
            pickedAtCaret = false;
        } else {
            x = PreviousNoteX(node, staffRow, voice);
        }
        if (x == -1) {
            if ((forward && measure >= last) || (!forward && measure <= 0))
                break;
            const int16_t next = static_cast<int16_t>(forward ? measure + 1 : measure - 1);
            RevealCaret(next);
            view.caretMeasure = static_cast<uint16_t>(next);
            MeasureNode* nextNode = GetMeasureNode(next);
            // Going back, the caret starts at the full width of the measure, since PreviousNoteX
            // looks strictly left of it.
            view.caretPosition = static_cast<uint16_t>(forward || !nextNode ? 0 : nextNode->attr.timeWidth);
            if (extend || !nextNode)
                break;
            continue;
        }
        // The caret must move first, because PickNotesAtCaret compares the notes with it.
        view.caretPosition = static_cast<uint16_t>(x);
        AddSelectionEntry(view.caretStaff, view.caretMeasure, view.currentSystemIndex, view.caretRow);
        if (PickNotesAtCaret(node, staffRow, voice) && !extend)
            break;
    }

    InvalidateVisibleRect(static_cast<int16_t>(view.caretMeasure), static_cast<uint8_t>(view.caretStaff),
                          static_cast<uint8_t>(view.caretRow));
    // When the caret has left its first measure, that one is repainted too.
    if (view.caretMeasure != static_cast<uint16_t>(start))
        InvalidateVisibleRect(start, static_cast<uint8_t>(view.caretStaff), static_cast<uint8_t>(view.caretRow));
}
