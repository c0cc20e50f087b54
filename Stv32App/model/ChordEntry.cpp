// Step entry of a played chord over the selected note or rest.

#include "model/ChordEntry.h"

#include <cstring>

#include "editing/Editing.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// What the selection pass hands to InsertChordAtCursor. It is kept at file level because the
// callback has no parameter to carry it.
struct Replacement {
    bool found;
    uint8_t head[16];        // the template's first 16 bytes
    int16_t measure;
    int16_t x;
};
Replacement Pending;

// Called for the selected events. The first note, rest or raw note becomes the template and is
// deleted; later events at the same measure and x are deleted too, so the new chord replaces the
// whole old one.
void TakeTemplate(uint8_t* event, uint16_t argument)
{
    (void)argument;
    const int16_t measure = IteratorParams.measure;
    if (!Pending.found) {
        uint8_t kind = EventKind(event);
        if (kind != KindNote && kind != KindRest && kind != KindRawNote)
            return;
        // The copy must come before DeleteEvent, since the record is gone afterwards.
        memcpy(Pending.head, event, 16);
        // A rest is turned into a note's head here, keeping its voice, so that the new notes can
        // be built from it in the same way.
        if (kind == KindRest) {
            Pending.head[2] = static_cast<uint8_t>(KindNote | EventVoice(event));
            Pending.head[3] = kRestLength;
            Pending.head[5] &= 0x0F;
        }
        Pending.found = true;
        Pending.measure = measure;
        Pending.x = EventX(event);
        // The caret moves to the template because InsertChordAtCursor takes the chord's measure
        // and x from it.
        if (CurrentView) {
            CurrentView->caretMeasure = static_cast<uint16_t>(measure);
            CurrentView->caretPosition = static_cast<uint16_t>(EventX(event));
        }
        DeleteEvent(event, measure, EventStaff(event));
        return;
    }
    if (measure == Pending.measure && EventX(event) == Pending.x)
        DeleteEvent(event, measure, EventStaff(event));
}

// Renews accidentals and beams in a visited measure, as both can depend on the events just
// deleted.
void RespellVisitedMeasure(int16_t measure, int hit)
{
    (void)hit;
    RespellMeasurePitches(static_cast<uint8_t>(IteratorParams.staff), static_cast<uint8_t>(IteratorParams.row),
                          measure, 0);
    RelayoutMeasureBeams(measure, 1, 1);
}

} // namespace

// Works in two passes: the selection is searched for a template, which is removed, then one note
// per played pitch is written at its time and x. Spelling, stems and beams follow once all the
// notes are in place.
void InsertChordAtCursor()
{
    if (!CurrentDocument || !CurrentView)
        return;
    const uint8_t savedKeep = KeepEventTimes;
    KeepEventTimes = 1;
    // Clears the last call's template, which would otherwise count as found.
    Pending = Replacement{};

    IteratorParams.operation = 3;
    IteratorParams.eventCallback = TakeTemplate;
    IteratorParams.measureCallback = RespellVisitedMeasure;
    IteratorParams.voiceFilter = CurrentView->singleVoiceMode ? CurrentView->currentVoice : kNone16;
    ApplyToSelection(1);
    // The played-note buffer holds at most 16 notes, whatever its count says.
    const int count = PlayedChord.count < kNoteInputCapacity ? PlayedChord.count : kNoteInputCapacity;
    if (!Pending.found || count == 0) {
        KeepEventTimes = savedKeep;
        return;
    }

    const ViewState& view = *CurrentView;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    // Byte 4 holds the staff in its low six bits and the row in the top two: 0x45 is staff 5, row
    // 1.
    const uint8_t staff = static_cast<uint8_t>(Pending.head[4] & 0x3F);
    const uint8_t row = static_cast<uint8_t>(Pending.head[4] >> 6);
    const uint8_t voice = Pending.head[2] & 7;
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, measure, static_cast<int16_t>(view.caretPosition), &clef, &key);

    // Room for the whole chord is opened as one block, so the records lie side by side and the
    // loop can step through them by kNoteLength.
    uint8_t* notes = OpenEventSpace(measure, EventTime(Pending.head), static_cast<uint16_t>(kNoteLength * count));
    if (!notes) {
        KeepEventTimes = savedKeep;
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t* n = notes + i * kNoteLength;
        // Only 16 bytes come from the template; the rest of the record starts at zero.
        memset(n, 0, kNoteLength);
        memcpy(n, Pending.head, 16);
        n[2] = static_cast<uint8_t>(KindNote | voice);
        n[3] = kNoteLength;
        n[15] = PlayedChord.pitches[i] & 0x7F;
        n[18] = PlayedChord.velocities[i];
        n[19] = PlayedChord.releases[i];
        // Needs the pitch already stored in byte 15.
        n[12] = static_cast<uint8_t>(PitchToStaffPosition(staff, row, n[15], clef, key));
        n[14] = static_cast<uint8_t>((n[14] & ~0xDC) | (6 << 2));
        // Marks that belonged to the replaced event must not pass to the new notes.
        n[7] &= static_cast<uint8_t>(~(kEventCautionary | kEventDeleted | kEventPicked));
        // The played length is 90 percent of the written one, so 480 ticks give 432. The ticks are
        // worked out from the copied template bytes, which must be in place first.
        SetEvU16(n, 16, static_cast<uint16_t>(MulDiv(GetEventTicks(n), 90, 100)));
        // True for every voice but 0 and 4.
        if (voice & 3)
            n[20] |= 0x80;
        if (CurrentColors)
            n[8] = CurrentColors->choice[6 + voice];
        // All notes share the caret's x, by which the stem call and the search below find the
        // chord.
        SetEvI16(n, 10, static_cast<int16_t>(view.caretPosition));
    }

    // Accidentals are settled first, because the loop below compares those the notes show.
    RespellMeasurePitches(staff, row, measure, 0);
    SetChordStemDirection(staff, measure, static_cast<int16_t>(view.caretPosition), voice, 0, 1, 0, 0);
    // Two notes of the chord showing different accidentals: the later is respelled.
    if (MeasureNode* node = DocumentMeasure(measure)) {
        uint8_t* area = MeasureEvents(node);
        uint8_t firstShown = 0;
        // A record length of 0 ends the walk.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (EventDeleted(r) || EventKind(r) != KindNote || r[4] != Pending.head[4] || EventVoice(r) != voice ||
                EventX(r) != static_cast<int16_t>(view.caretPosition))
                continue;
            uint8_t shown = NoteAccidental(r);
            // Notes showing no accidental or a natural neither set the first accidental nor
            // conflict with it.
            if (shown == 0 || shown == kAccNatural)
                continue;
            if (!firstShown)
                firstShown = shown;
            else if (shown != firstShown)
                UpdateNoteSpelling(key, r, staff, measure, clef);
        }
    }
    // This preference bit chooses automatic beaming from the chord's time; without it the
    // measure's existing beams are only laid out again.
    if (PreferenceFlags & 0x20)
        AutoBeamCurrentMeasure(EventTime(Pending.head));
    else
        RelayoutMeasureBeams(measure, 1, 1);
    // The selected events were deleted, so the selection is reset before the score is redrawn.
    Notifications.resetSelection(1);
    Notifications.invalidateScore();
    KeepEventTimes = savedKeep;
}
