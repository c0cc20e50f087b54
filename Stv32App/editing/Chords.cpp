// Note commands that rework the selected notes in place: Make Chord, Set to
// Voice and Revert to Raw, each one undoable walk of the selection iterator.

#include "editing/Editing.h"

#include <windows.h>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

// Reworks the selected notes through one shared iterator: each command fills in IteratorParams
// with its callbacks, argument and voice filter, then hands over to ApplyToSelection. Make Chord
// works in two stages: its event callback gathers offsets into Members, and its measure callback
// turns them into a chord and resets the count. The voice and raw commands change each record as
// it is visited. Records that go away are flagged as deleted and not removed here, so pointers and
// offsets into the measure stay usable during the walk.
constexpr uint16_t kSetVoiceOperation = 18;
constexpr uint16_t kMakeChordOperation = 19;
constexpr uint16_t kRevertToRawOperation = 32;
constexpr int kMaxChordMembers = 2048;
constexpr uint8_t kBeamFlags = 0x18;           // byte 6 bits 3-4
constexpr uint8_t kArticulationBits = 0xC0;    // byte 14 bits 6-7
constexpr int16_t kWholeMeasureEnd = 32767;
constexpr int16_t kNoUpperBound = 32767;
constexpr int16_t kNoLowerBound = -32767;

// Make Chord's collection: the offsets of the collected records in their
// measure's event area, in the locked work block, and their count in the
// iterator's caller field. Offsets rather than pointers so that the 2048
// entries fit the block on every build.
uint32_t* Members = nullptr;

void SetVoiceBits(uint8_t* record, uint16_t voice)
{
    // The kind sits in the upper five bits of the same byte and must survive: 0x4B with voice 5
    // becomes 0x4D.
    record[2] = static_cast<uint8_t>((record[2] & 0xF8) | (voice & 7));
}

// Clears the top three bits of byte 7 before setting the deleted flag; the low five bits are kept.
void FlagDeleted(uint8_t* record) { record[7] = static_cast<uint8_t>((record[7] & 0x1F) | kEventDeleted); }

// Takes a beamed note out of its group: the group (found at the note's x for
// that voice) is dissolved; the note's beam flags are cleared either way.
// Returns the group, or null when none was found.
uint8_t* ReleaseFromBeam(uint8_t* note, int16_t measure, uint8_t staff, uint8_t voice)
{
    uint8_t* group = nullptr;
    if (note[6] & kNoteBeamed) {
        // The group is looked up by the note's x and voice, so callers must release the note
        // before they change either.
        group = FindBeamGroupAtX(measure, staff, EventX(note), voice);
        if (group)
            DissolveBeamGroup(group, measure);
    }
    note[6] &= static_cast<uint8_t>(~kBeamFlags);
    return group;
}

// Stores a note's distance from the start of its measure's event area. Other kinds are passed
// over, and so are notes beyond the 2048th of a measure.
void CollectChordMember(uint8_t* event, uint16_t argument)
{
    (void)argument;
    const uint8_t kind = EventKind(event);
    if (!Members || (kind != KindNote && kind != KindRawNote))
        return;
    MeasureNode* node = DocumentMeasure(IteratorParams.measure);
    if (!node || IteratorParams.callerField >= kMaxChordMembers)
        return;
    const uint8_t* area = MeasureEvents(node);
    // An offset only makes sense for a record inside this measure's area, so a pointer outside it
    // is refused.
    if (event < area || event >= area + node->attr.capacity)
        return;
    Members[IteratorParams.callerField++] = static_cast<uint32_t>(event - area);
}

// Joins the collected notes at one x, and at one time if a member is not raw. Nothing is moved
// when the lengths differ, but the spelling pass at the end runs either way and compares
// neighbours in collection order.
void MakeChordInMeasure(int16_t measure, int hit)
{
    (void)hit;
    const int n = IteratorParams.callerField;
    // Reset before the early return, so that a measure with fewer than two notes does not leave
    // its count to the next one.
    IteratorParams.callerField = 0;
    MeasureNode* node = DocumentMeasure(measure);
    if (n < 2 || !node || !Members)
        return;
    uint8_t* area = MeasureEvents(node);
    uint8_t* members[kMaxChordMembers];
    for (int i = 0; i < n; ++i)
        members[i] = area + Members[i];
    const uint8_t staff = static_cast<uint8_t>(IteratorParams.staff);
    const uint8_t* first = members[0];
    const uint8_t* last = members[n - 1];

    const int16_t span = static_cast<int16_t>(EventX(last) - EventX(first));
    // The midpoint between the first and last collected notes, rounded by integer division: x 100
    // and 107 give a span of 7 and a common x of 103.
    const int16_t commonX = static_cast<int16_t>(EventX(first) + span / 2);
    // Zero switches the length comparison off, which is what happens when the last member is a raw
    // note.
    const uint16_t reference = EventKind(last) == KindRawNote ? 0 : GetEventTicks(last);

    bool mismatch = false;
    for (int i = 0; i < n && !mismatch; ++i) {
        uint8_t* e = members[i];
        if (reference && EventKind(e) != KindRawNote && GetEventTicks(e) != reference)
            mismatch = true;
        // Beams go first, because the group is found at the note's old x, which is overwritten
        // below.
        ReleaseFromBeam(e, measure, staff, EventVoice(e));
    }

    bool hasTime = false;
    uint16_t commonTime = 0;
    // The first member that is not raw supplies the time for the whole chord. If all are raw, each
    // keeps its own time.
    for (int i = 0; i < n && !hasTime; ++i)
        if (EventKind(members[i]) != KindRawNote) {
            hasTime = true;
            commonTime = EventTime(members[i]);
        }

    if (!mismatch) {
        for (int i = 0; i < n; ++i) {
            uint8_t* e = members[i];
            SetEventX(e, commonX);
            if (hasTime)
                SetEventTime(e, commonTime);
            // Only the first member keeps its articulation bits, so the chord does not carry them
            // several times.
            if (i > 0)
                e[14] &= static_cast<uint8_t>(~kArticulationBits);
            // Called for each member because members may belong to different voices; the last call
            // comes when all of them share the common x.
            SetChordStemDirection(staff, measure, commonX, EventVoice(e), 1, 1, 0, 0);
        }
        // Set only on this path, where x and time have changed and the stored order may no longer
        // hold.
        IteratorParams.resort = 1;
    }
    // Two notes of one pitch on one line: the later one takes its other spelling.
    for (int i = 1; i < n; ++i)
        if (EventStaffPosition(members[i]) == EventStaffPosition(members[i - 1]) &&
            NotePitch(members[i]) == NotePitch(members[i - 1]))
            UpdateNoteSpelling(IteratorParams.key, members[i], staff, measure, IteratorParams.clef);
}

// Moves one record to another voice together with the beam group and tie found for it, then has
// the stems set for both voices at that x.
void SetNoteVoice(uint8_t* event, uint16_t voice)
{
    const uint8_t kind = EventKind(event);
    if (kind == KindTempo || kind == KindMark) {
        SetVoiceBits(event, voice);
        return;
    }
    if (kind != KindNote && kind != KindRest && kind != KindRawNote)
        return;
    const int16_t measure = IteratorParams.measure;
    const uint8_t staff = EventStaff(event);
    // The old voice is kept because the beam lookup and the last stem call need it after the
    // record has changed.
    const uint8_t old = EventVoice(event);
    if (kind != KindRest) {
        // Keeps the stem direction bit alone; every other bit of byte 20 is cleared.
        event[20] &= kStemDown;
        if (uint8_t* group = ReleaseFromBeam(event, measure, staff, old))
            SetVoiceBits(group, voice);
        if (NoteStartsTie(event))
            if (uint8_t* tie = FindTieRecord(event, measure, 0, 0))
                SetVoiceBits(tie, voice);
    }
    SetVoiceBits(event, voice);
    // Both calls follow the change of voice: the new voice has gained a note at this x and the old
    // one has lost it.
    SetChordStemDirection(staff, measure, EventX(event), static_cast<uint8_t>(voice & 7), 0, 0, 0, 0);
    SetChordStemDirection(staff, measure, EventX(event), old, 0, 0, 0, 0);
}

} // namespace

void MakeChord()
{
    if (!CurrentDocument || !EditWorkBuffer)
        return;
    // The block stays locked for the whole walk, since both callbacks use Members. There is no
    // return between here and the unlock.
    Members = static_cast<uint32_t*>(GlobalLock(EditWorkBuffer));
    if (!Members)
        return;
    static_assert(kMaxChordMembers * sizeof(uint32_t) <= kEditWorkBufferBytes, "the collection fits the work block");
    IteratorParams.operation = kMakeChordOperation;
    IteratorParams.callerField = 0;
    IteratorParams.argument = 0;
    IteratorParams.eventCallback = CollectChordMember;
    IteratorParams.measureCallback = MakeChordInMeasure;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
    IteratorParams.callerField = 0;
    GlobalUnlock(EditWorkBuffer);
    // The collector and the measure callback test this pointer, so neither can use the block once
    // it is unlocked.
    Members = nullptr;
}

void SetNotesVoice(int voice)
{
    // The voice is stored in three bits, hence the range 0 to 7.
    if (!CurrentDocument || voice < 0 || voice > 7)
        return;
    IteratorParams.operation = kSetVoiceOperation;
    IteratorParams.argument = static_cast<uint16_t>(voice);
    IteratorParams.eventCallback = SetNoteVoice;
    IteratorParams.measureCallback = RelayoutFlaggedBeams;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
}

// Turns a note into a raw note and drops the notation around it: rests and beam groups are flagged
// deleted, and tied notes are folded into the first. A raw note goes through the tie steps but
// skips the conversion at the end.
void RevertNoteToRaw(uint8_t* event, uint16_t argument)
{
    (void)argument;
    const uint8_t kind = EventKind(event);
    if (kind == KindRest || kind == KindBeamGroup) {
        FlagDeleted(event);
        return;
    }
    if (kind != KindNote && kind != KindRawNote)
        return;
    const int16_t measure = IteratorParams.measure;
    if (NoteEndsTie(event))
        RemoveTieAt(measure, event, 1);
    if (NoteStartsTie(event)) {
        // The tied chain folds into this note: its played lengths add up.
        uint8_t* current = event;
        int16_t at = measure;
        // Played lengths of 100, 200 and 50 tied together leave the first note with 300 after one
        // pass and 350 after the next. The second and third notes and both ties end up flagged
        // deleted.
        for (;;) {
            // The tie is looked up before the current note is flagged, and the last note of the
            // chain is flagged on the pass that finds no further tie.
            uint8_t* tie = FindTieRecord(current, at, 0, 0);
            if (current == event)
                event[6] &= static_cast<uint8_t>(~kNoteTieStarts);
            else
                FlagDeleted(current);
            if (!tie)
                break;
            // The next note is searched for in the measure the tie leads to, so the measure number
            // must advance first.
            if (TieIntoNextMeasure(tie))
                ++at;
            uint8_t* next = FindTiedNextNote(tie, at, 0);
            if (next) {
                SetNotePlayedTicks(event, static_cast<uint16_t>(NotePlayedTicks(event) + NotePlayedTicks(next)));
                next[6] &= static_cast<uint8_t>(~kNoteTieEnds);
            }
            FlagDeleted(tie);
            if (!next)
                break;
            current = next;
        }
    }
    if (kind == KindNote) {
        event[14] &= static_cast<uint8_t>(~kArticulationBits);
        // The current voice is passed back in, so only the kind changes.
        SetEventKindAndVoice(event, KindRawNote, EventVoice(event));
        event[6] &= static_cast<uint8_t>(~(kBeamFlags | kNoteCueSize));
    }
}

// Widens every selected range to whole measures and to all heights before the walk. The stored
// selection itself is changed and is not put back here.
void RevertToRaw()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    SelectionRecord& selection = *CurrentSelection;
    for (uint16_t i = 0; i < selection.rangeCount && i < kMaxSelectionRanges; ++i) {
        SelectionRange& range = selection.ranges[i];
        range.startPosition = 0;
        range.endPosition = kWholeMeasureEnd;
        range.upperBound = kNoUpperBound;
        range.lowerBound = kNoLowerBound;
    }
    IteratorParams.operation = kRevertToRawOperation;
    IteratorParams.argument = 0;
    IteratorParams.eventCallback = RevertNoteToRaw;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
}
