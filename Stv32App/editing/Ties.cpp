// Tie records: making a tie between two notes, and unlinking it again; the
// Tie Notes command that ties the selected notes to their next equal pitch.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

// A tie arches 4 staff steps; between ends closer than this, 2.
constexpr int8_t kTieCurve = 4;
constexpr int kShortTie = 64;
// A tie into the next measure counts this much more distance.
constexpr int kNextMeasureDistance = 256;

} // namespace

uint8_t* InsertTieRecord(uint8_t staff, uint8_t row, int16_t measureA, uint16_t timeA, int16_t xA, int16_t measureB,
                         uint16_t timeB, int16_t xB, int8_t staffPosition, uint8_t voice, int lower)
{
    if (measureB < measureA) {
        std::swap(measureA, measureB);
        std::swap(timeA, timeB);
        std::swap(xA, xB);
    }
    uint8_t* tie = OpenEventSpace(measureA, timeA, kTieLength);
    if (!tie) {
        LowMemoryFlag = 1;
        return nullptr;
    }
    voice &= 7;
    const bool intoNext = measureB == measureA + 1;
    int8_t curve = lower ? -kTieCurve : kTieCurve;
    if (xB - xA + (intoNext ? kNextMeasureDistance : 0) < kShortTie)
        curve = static_cast<int8_t>(curve / 2);
    SetEventTime(tie, timeA);
    SetEventKindAndVoice(tie, KindTie, voice);
    tie[3] = kTieLength;
    SetEventStaffRow(tie, staff, row);
    tie[5] = static_cast<uint8_t>(curve);
    tie[6] = intoNext ? kTieIntoNextMeasure : 0;
    tie[7] = 0;
    tie[8] = CurrentColors ? CurrentColors->choice[6 + voice] : 0;
    tie[9] = 0;
    SetEvI16(tie, kTieStartX, xA);
    SetEvI16(tie, kTieEndX, xB);
    tie[14] = static_cast<uint8_t>(staffPosition);
    tie[15] = static_cast<uint8_t>(staffPosition);
    SetTieEndTime(tie, timeB);
    return tie;
}

void MarkNoteTied(uint8_t staff, int16_t measure, uint8_t voice, uint16_t time, int16_t x, int8_t staffPosition,
                  int end)
{
    uint8_t* note = FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return IsNoteOrRawNote(r) && EventStaff(r) == (staff & 0x3F) && EventVoice(r) == (voice & 7) &&
               EventTime(r) == time && EventX(r) == x && EventStaffPosition(r) == staffPosition;
    });
    if (note)
        note[6] |= end ? kNoteTieEnds : kNoteTieStarts;
}

void UnlinkTieRecord(int16_t measure, uint8_t* tie)
{
    if (!tie)
        return;
    if (uint8_t* start = FindTiedNextNote(tie, measure, 1))
        start[6] &= static_cast<uint8_t>(~kNoteTieStarts);
    // A tie into the next measure ends there: the note at the same place in
    // this measure may end another tie.
    const int16_t endMeasure = TieIntoNextMeasure(tie) ? static_cast<int16_t>(measure + 1) : measure;
    if (uint8_t* end = FindTiedNextNote(tie, endMeasure, 0))
        end[6] &= static_cast<uint8_t>(~kNoteTieEnds);
    tie[7] = static_cast<uint8_t>((tie[7] & 0x1F) | kEventDeleted);
}

void RemoveTieAt(int16_t measure, uint8_t* note, int end)
{
    if (!note)
        return;
    // A head may carry two ties (one from each of two chords): up to two go.
    if (end == 0) {
        for (int pass = 0; pass < 2; ++pass)
            if (uint8_t* tie = FindTieRecord(note, measure, 0, 0))
                UnlinkTieRecord(measure, tie);
        return;
    }
    bool found = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (uint8_t* tie = FindTieRecord(note, measure, 1, 0)) {
            UnlinkTieRecord(measure, tie);
            found = true;
        }
    }
    // None ends here: a tie that began in the previous measure.
    if (!found && measure > 0) {
        if (uint8_t* tie = FindTieRecord(note, static_cast<int16_t>(measure - 1), 1, 1))
            UnlinkTieRecord(static_cast<int16_t>(measure - 1), tie);
    }
}

int GetChordEndSide(const uint8_t* note, int16_t measure)
{
    if (!note)
        return 0;
    const uint8_t staff = EventStaff(note);
    const int16_t x = EventX(note);
    const int position = EventStaffPosition(note);
    int count = 0;
    bool highest = true, lowest = true;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        if (!IsNoteOrRawNote(r) || EventStaff(r) != staff || EventX(r) != x)
            return;
        ++count;
        if (EventStaffPosition(r) > position)
            highest = false;
        if (EventStaffPosition(r) < position)
            lowest = false;
    });
    if (count >= 2 && highest)
        return 0;
    if (count >= 2 && lowest)
        return 1;
    // A single note, or one inside a chord: the tie goes opposite the stem.
    return NoteStemDown(note) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Tie Notes

namespace {

constexpr uint16_t kTieNotesOperation = 22;
// The notes one Tie Notes takes (as many as the edit work block holds).
constexpr int kMaxTieNotes = 186;

// A collected note: where it stood and a copy of its record as it was when
// collected (the insertions move the records themselves).
struct TieWorkEntry {
    uint16_t staff;
    uint16_t row;
    uint16_t measure;
    uint16_t time;
    int16_t x;
    int16_t position;
    uint8_t voice;
    uint8_t chordSide;
    uint16_t gesture;
    uint8_t record[kNoteLength];
};

std::vector<TieWorkEntry>* TieWork = nullptr;

// The smallest x greater than `after` among the live notes and rests of the
// voice and staff row in the measure; `found` false when there is none.
int16_t NextVoiceX(int16_t measure, uint8_t staffRow, uint8_t voice, int after, bool& found)
{
    found = false;
    int16_t best = 0;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        const uint8_t kind = EventKind(r);
        if ((kind != KindNote && kind != KindRest) || r[4] != staffRow || EventVoice(r) != voice || EventX(r) <= after)
            return;
        if (!found || EventX(r) < best)
            best = EventX(r);
        found = true;
    });
    return best;
}

// The live note or raw note a work entry was taken from.
uint8_t* EntryNote(const TieWorkEntry& e)
{
    return FindLive(DocumentMeasure(static_cast<int16_t>(e.measure)), [&](const uint8_t* r) {
        return IsNoteOrRawNote(r) && r[4] == e.record[4] && EventVoice(r) == e.voice && EventTime(r) == e.time &&
               EventX(r) == e.x && EventStaffPosition(r) == e.position;
    });
}

} // namespace

void CollectTieNote(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (!TieWork || !IsNoteOrRawNote(event) || EventLength(event) < kNoteLength ||
        TieWork->size() >= static_cast<size_t>(kMaxTieNotes))
        return;
    TieWorkEntry e{};
    e.staff = EventStaff(event);
    e.row = EventRow(event);
    e.measure = static_cast<uint16_t>(IteratorParams.measure);
    e.time = EventTime(event);
    e.x = EventX(event);
    e.position = EventStaffPosition(event);
    e.voice = EventVoice(event);
    e.chordSide = static_cast<uint8_t>(GetChordEndSide(event, IteratorParams.measure));
    e.gesture = IteratorParams.rangeByte2;
    std::memcpy(e.record, event, kNoteLength);
    // In order of measure, then x; equal places keep the order met.
    auto at = std::find_if(TieWork->begin(), TieWork->end(), [&](const TieWorkEntry& o) {
        return o.measure > e.measure || (o.measure == e.measure && o.x > e.x);
    });
    TieWork->insert(at, e);
}

void TieNotes()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    std::vector<TieWorkEntry> work;
    work.reserve(kMaxTieNotes);
    TieWork = &work;
    IteratorParams.operation = kTieNotesOperation;
    IteratorParams.eventCallback = CollectTieNote;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = CurrentView && CurrentView->singleVoiceMode ? CurrentView->currentVoice : kNone16;
    ApplyToSelection(1);
    IteratorParams.eventCallback = nullptr;
    TieWork = nullptr;
    if (work.size() < 2)
        return;

    const bool shift = ShiftDown != 0;
    for (size_t i = 0; i + 1 < work.size(); ++i) {
        const TieWorkEntry& a = work[i];
        const TieWorkEntry* partner = nullptr;
        for (size_t j = i + 1; j < work.size(); ++j) {
            const TieWorkEntry& b = work[j];
            if (b.voice == a.voice && b.position == a.position && b.record[15] == a.record[15] &&
                b.record[4] == a.record[4]) {
                partner = &b;
                break;
            }
        }
        if (!partner || partner->measure > a.measure + 1)
            continue;
        // The partner must be the next note or rest of the voice on the row.
        bool hasNext = false;
        int16_t next = NextVoiceX(static_cast<int16_t>(a.measure), a.record[4], a.voice, a.x, hasNext);
        if (partner->measure != a.measure) {
            if (hasNext)
                continue;
            next = NextVoiceX(static_cast<int16_t>(partner->measure), a.record[4], a.voice, -32768, hasNext);
        }
        if (hasNext && partner->x > next)
            continue;

        if ((a.record[6] & kNoteTieStarts) && (partner->record[6] & kNoteTieEnds)) {
            uint8_t* note = EntryNote(a);
            if (!note)
                continue;
            if (shift) {
                if (uint8_t* tie = FindTieRecord(note, static_cast<int16_t>(a.measure), 0, 0))
                    tie[5] = static_cast<uint8_t>(-static_cast<int8_t>(tie[5]));
                continue;
            }
            // Tied already: untie. Twice, so that a second tie on the head goes too.
            RemoveTieAt(static_cast<int16_t>(a.measure), note, 0);
            continue;
        }

        uint8_t* tie = InsertTieRecord(static_cast<uint8_t>(a.staff), static_cast<uint8_t>(a.row),
                                       static_cast<int16_t>(a.measure), a.time, a.x,
                                       static_cast<int16_t>(partner->measure), partner->time, partner->x,
                                       static_cast<int8_t>(partner->position), partner->voice, a.chordSide);
        if (!tie)
            continue;
        tie[8] = a.record[8];
        MarkNoteTied(static_cast<uint8_t>(a.staff), static_cast<int16_t>(a.measure), a.voice, a.time, a.x,
                     static_cast<int8_t>(a.position), 0);
        MarkNoteTied(static_cast<uint8_t>(partner->staff), static_cast<int16_t>(partner->measure), partner->voice,
                     partner->time, partner->x, static_cast<int8_t>(partner->position), 1);
        RespellMeasurePitches(static_cast<uint8_t>(a.staff), static_cast<uint8_t>(a.row),
                              static_cast<int16_t>(a.measure), 0);
        if (partner->measure != a.measure)
            RespellMeasurePitches(static_cast<uint8_t>(a.staff), static_cast<uint8_t>(a.row),
                                  static_cast<int16_t>(partner->measure), 0);
    }
    if (Notifications.invalidateScore)
        Notifications.invalidateScore();
}
