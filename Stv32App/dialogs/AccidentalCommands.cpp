// Notes > Accidentals > Sharps, Flats and Enharmonics, which spell the
// selected notes again, and the one-key edits the score window passes on
// while notes are selected: accidentals, dots, and switching between notes
// and rests.

#include "dialogs/Dialogs.h"

#include <cstdint>
#include <cstring>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kAccidentalOperation = 31;
constexpr uint16_t kSwitchOperation = 28;
constexpr uint16_t kDotOperation = 29;
// NoteKeyCallback tests the accidental range first, so this value and the two dot values must stay
// outside kAccSharp to kAccDoubleFlat.
constexpr uint16_t kSwitchParameter = 0xFFFF;
constexpr uint16_t kOneDotParameter = 7;
constexpr uint16_t kTwoDotsParameter = 8;

// Default staff position of a rest by duration code (6 is the middle line).
constexpr int8_t kRestPosition[9] = {6, 6, 6, 6, 7, 5, 5, 3, 2};
constexpr int kWholeCode = 1;
constexpr int kHalfCode = 2;

// The records that R converts in one measure, inserted at the measure's end.
constexpr int kSwitchCapacity = 88;
// An entry must hold the longer of a rest and a note record, because InsertSwitchedCopies copies
// out as many bytes as the length byte of the converted record says.
constexpr int kSwitchEntryBytes = 94;
// SwitchNoteAndRest fills the list during the walk of a measure and NoteKeyMeasureCallback empties
// it afterwards, so the capacity counts for one measure, not for the whole selection.
uint8_t SwitchList[kSwitchCapacity][kSwitchEntryBytes];
int SwitchCount = 0;
// The previous measure's beams are laid out again with this one's.
bool PreviousMeasureBeams = false;

void RunAccidentalWalk(uint16_t operation, uint16_t parameter, EventCallback callback, MeasureCallback measureCallback)
{
    // The callbacks read their operation's argument, staff, clef and key from this shared block,
    // so it must be filled before ApplyToSelection starts the walk.
    IteratorParams.operation = operation;
    IteratorParams.argument = parameter;
    IteratorParams.eventCallback = callback;
    IteratorParams.measureCallback = measureCallback;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
}

void Respell(uint8_t* event)
{
    UpdateNoteSpelling(IteratorParams.key, event, static_cast<uint8_t>(IteratorParams.staff), IteratorParams.measure,
                       IteratorParams.clef);
}

// Flags for layout the beam group a switched event belongs to, or the group
// of the previous measure that continues into this one at its position.
void FlagBeamAt(const uint8_t* event, int16_t measure)
{
    const uint8_t staff = EventStaff(event);
    if (uint8_t* group = FindBeamGroupAtX(measure, staff, EventX(event), EventVoice(event))) {
        group[7] |= kEventTransient;
        return;
    }
    // The first measure has no predecessor to search.
    if (measure < 1)
        return;
    // A group of the previous measure counts only if its span bits say that it continues.
    // InsertSwitchedCopies then has to lay out both measures, which the flag set here tells it.
    if (uint8_t* group = FindBeamGroupAtX(static_cast<int16_t>(measure - 1), staff, EventX(event), EventVoice(event))) {
        if ((group[6] & kBeamSpanMask) == kBeamContinues) {
            group[7] |= kEventTransient;
            PreviousMeasureBeams = true;
        }
    }
}

// A rest becomes a note at its staff position, a note a rest at the default
// position of its value; the copy waits in the list, the record is deleted.
void SwitchNoteAndRest(uint8_t* event)
{
    // With 88 copies already waiting the event is neither copied nor deleted, so it stays in the
    // score as it was.
    if (SwitchCount >= kSwitchCapacity)
        return;
    const int16_t measure = IteratorParams.measure;
    const bool isNote = EventKind(event) == KindNote;
    // Ties go before the copy is made, while the note is still a live record that RemoveTieAt can
    // work on. A note can be at both ends, the end of one tie and the start of the next.
    if (isNote && (NoteStartsTie(event) || NoteEndsTie(event))) {
        if (NoteStartsTie(event))
            RemoveTieAt(measure, event, 0);
        if (NoteEndsTie(event))
            RemoveTieAt(measure, event, 1);
        InvalidateScore();
    }
    uint8_t* copy = SwitchList[SwitchCount++];
    memset(copy, 0, kSwitchEntryBytes);
    // Both directions copy just the length of a rest. What a note needs beyond that is zero from
    // the memset or set below.
    memcpy(copy, event, kRestLength);
    const uint8_t voice = EventVoice(event);
    if (isNote) {
        copy[3] = kRestLength;
        SetEventKindAndVoice(copy, KindRest, voice);
        copy[5] &= 0x0F;
        copy[15] = 0;
        SetNotePlayedTicks(copy, GetEventTicks(event));
        const int code = EventDurationCode(event);
        const int position = EventStaffPosition(event);
        // A code above 8 falls back to the quarter rest's place. Notes at positions 3 to 8 take
        // the default; higher or lower ones push the rest outward: a half note at position 10
        // gives 6 + 6 = 12, a whole note at position 1 gives 6 - 8 = -2.
        int rest = kRestPosition[code <= 8 ? code : 3];
        if (position >= 9)
            rest += code == kHalfCode ? 6 : code == kWholeCode ? 4 : 8;
        else if (position < 3)
            rest -= code == kHalfCode ? 6 : 8;
        SetEventStaffPosition(copy, rest);
    } else {
        copy[3] = kNoteLength;
        SetEventKindAndVoice(copy, KindNote, voice);
        const int pitch = StaffPositionToPitch(static_cast<uint8_t>(IteratorParams.staff), EventRow(event),
                                               EventStaffPosition(event), IteratorParams.clef, IteratorParams.key);
        // A staff position far from the staff can give a pitch outside the MIDI range, so it is
        // held to 0 to 127 before it is cut to a byte.
        copy[15] = static_cast<uint8_t>(pitch < 0 ? 0 : pitch > 127 ? 127 : pitch);
        copy[16] = 0;
        copy[17] = 0;
        copy[18] = 80;
        copy[19] = 64;
    }
    // The low six bits, with the dot count and dot placement, survive the switch; the two
    // articulation bits above them are dropped.
    copy[14] &= 0x3F;
    copy[7] &= 0x1F;
    // The beam is looked up by the original's position and voice. The copy was taken before the
    // deletion mark, so it does not carry it.
    FlagBeamAt(event, measure);
    MarkEventDeleted(event);
}

// The converted copies go into the measure at their times.
void InsertSwitchedCopies(int16_t measure)
{
    for (int i = 0; i < SwitchCount; ++i) {
        const uint8_t* copy = SwitchList[i];
        uint8_t* made = OpenEventSpace(measure, EventTime(copy), EventLength(copy));
        if (!made)
            continue;
        memcpy(made, copy, EventLength(copy));
        // The stem is decided once the note stands in the measure, since the call finds the chord
        // by staff, x and voice.
        if (EventKind(made) == KindNote)
            SetChordStemDirection(EventStaff(made), measure, EventX(made), EventVoice(made), 0, 0, 0, 0);
    }
    // Beams are laid out after the last copy is in, so that the groups flagged by FlagBeamAt see
    // the final set of notes and rests.
    RelayoutMeasureBeams(measure, 1, 1);
    if (PreviousMeasureBeams && measure > 0)
        RelayoutMeasureBeams(static_cast<int16_t>(measure - 1), 1, 1);
    PreviousMeasureBeams = false;
}

} // namespace

// The argument is the accidental to get rid of, not the one wanted.
void RespellCallback(uint8_t* event, uint16_t argument)
{
    if (!event || !IsNoteOrRawNote(event) || EventLength(event) < kNoteLength)
        return;
    if (NoteAccidental(event) == argument) {
        Respell(event);
        return;
    }
    // This is the pitch the staff position has under the clef and key alone. A mapped drum note is
    // given its own pitch, so the comparison below can't find a difference for it.
    const int implied = IsDrumNoteMapped(event)
                            ? NotePitch(event)
                            : StaffPositionToPitch(static_cast<uint8_t>(IteratorParams.staff), EventRow(event),
                                                   EventStaffPosition(event), IteratorParams.clef, IteratorParams.key);
    // The note shows no accidental but sounds altered, so it is respelled too. If that lands on
    // the unwanted accidental, a second step moves it on.
    if (NoteAccidental(event) == kAccNone && NotePitch(event) != implied) {
        Respell(event);
        if (NoteAccidental(event) == argument)
            Respell(event);
    }
}

void RespellMeasureCallback(int16_t measure, int hit)
{
    if (hit)
        RespellMeasurePitches(static_cast<uint8_t>(IteratorParams.staff), static_cast<uint8_t>(IteratorParams.row),
                              measure, 0);
}

void EnharmonicCallback(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (!event)
        return;
    if ((IsNoteOrRawNote(event) && EventLength(event) >= kNoteLength) || EventKind(event) == KindChordSymbol)
        Respell(event);
}

void RespellSharpsOrFlats(int sharps)
{
    // The accidental passed is the opposite of the one asked for: choosing sharps hands over
    // kAccFlat, so that notes written with flats are respelled.
    RunAccidentalWalk(kAccidentalOperation, sharps ? kAccFlat : kAccSharp, RespellCallback, RespellMeasureCallback);
}

void RespellEnharmonics()
{
    RunAccidentalWalk(kAccidentalOperation, 0, EnharmonicCallback, RespellMeasureCallback);
}

void NoteKeyCallback(uint8_t* event, uint16_t argument)
{
    if (!event)
        return;
    const uint8_t kind = EventKind(event);
    const bool note = kind == KindNote && EventLength(event) >= kNoteLength;
    const bool rest = kind == KindRest && EventLength(event) >= kRestLength;
    if (!note && !rest)
        return;
    if (argument >= kAccSharp && argument <= kAccDoubleFlat) {
        if (note)
            ToggleNoteAccidental(event, static_cast<uint8_t>(argument));
    } else if (argument == kOneDotParameter || argument == kTwoDotsParameter) {
        // Dots change the length of the event, so the measure is marked for sorting again.
        ToggleNoteDots(event, IteratorParams.measure, argument == kOneDotParameter ? 1 : 2);
        IteratorParams.resort = 1;
    } else if (argument == kSwitchParameter) {
        SwitchNoteAndRest(event);
    }
}

void NoteKeyMeasureCallback(int16_t measure, int hit)
{
    if (hit) {
        // The converted notes must be in the measure before its pitches are respelled, or they
        // would be left out.
        if (IteratorParams.argument == kSwitchParameter)
            InsertSwitchedCopies(measure);
        RespellMeasurePitches(static_cast<uint8_t>(IteratorParams.staff), static_cast<uint8_t>(IteratorParams.row),
                              measure, 0);
    }
    // Compacting and the reset run even for a measure without a hit, and after the insertion, so
    // that the next measure starts with an empty list.
    CompactMeasure(measure);
    SwitchCount = 0;
    PreviousMeasureBeams = false;
}

void ApplyNoteKeyCommand(int key)
{
    uint16_t operation = kAccidentalOperation;
    uint16_t parameter = 0;
    switch (key) {
    case 'S': parameter = kAccSharp; break;
    case 'F': parameter = kAccFlat; break;
    case 'N': parameter = kAccNatural; break;
    case 0x4000 + 'S': parameter = kAccDoubleSharp; break;
    case 0x4000 + 'F': parameter = kAccDoubleFlat; break;
    case 'D': operation = kDotOperation; parameter = kOneDotParameter; break;
    case 186: operation = kDotOperation; parameter = kTwoDotsParameter; break;
    case 'R': operation = kSwitchOperation; parameter = kSwitchParameter; break;
    default: break;
    }
    SwitchCount = 0;
    PreviousMeasureBeams = false;
    RunAccidentalWalk(operation, parameter, NoteKeyCallback, NoteKeyMeasureCallback);
}
