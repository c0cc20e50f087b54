// The Tie Notes and Slur Notes commands: the selected notes tied to their
// next equal pitch, and a slur over each staff row or selection gesture.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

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
    CollectFromSelection(kTieNotesOperation, CollectTieNote);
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

// ---------------------------------------------------------------------------
// Slur Notes

namespace {

constexpr uint16_t kAddItemOperation = 5;

std::vector<SlurWorkEntry>* SlurWork = nullptr;
int SlurCount = 0;

void StartSlur(SlurWorkEntry& e, uint8_t* event, uint16_t gesture)
{
    e.gesture = gesture;
    e.firstMeasure = static_cast<uint16_t>(IteratorParams.measure);
    e.firstNote = event;
    e.lastMeasure = kNoSlurEnd;
    e.lastNote = nullptr;
}

void ExtendSlur(SlurWorkEntry& e, uint8_t* event)
{
    // Another head of the first note's chord does not end a slur.
    if (e.firstMeasure == static_cast<uint16_t>(IteratorParams.measure) && EventX(e.firstNote) == EventX(event))
        return;
    if (!e.lastNote)
        ++SlurCount;
    e.lastNote = event;
    e.lastMeasure = static_cast<uint16_t>(IteratorParams.measure);
}

} // namespace

void CollectSlurNote(uint8_t* event, uint16_t argument)
{
    (void)argument;
    const uint8_t kind = EventKind(event);
    if (!SlurWork || SlurWork->empty() || (kind != KindNote && kind != KindRest && kind != KindRawNote))
        return;
    std::vector<SlurWorkEntry>& entries = *SlurWork;
    const uint8_t staffRow = EventStaffRowByte(event);
    if (CurrentSelection->mode == 1) {
        SlurWorkEntry& e = entries[0];
        if (e.firstNote && EventStaffRowByte(e.firstNote) == staffRow)
            ExtendSlur(e, event);
        else
            StartSlur(e, event, 0);
        return;
    }
    const uint16_t gesture = IteratorParams.rangeByte2;
    if (gesture == 0) {
        for (SlurWorkEntry& e : entries) {
            if (e.firstNote && EventStaffRowByte(e.firstNote) == staffRow) {
                ExtendSlur(e, event);
                return;
            }
        }
        for (SlurWorkEntry& e : entries) {
            if (!e.firstNote) {
                StartSlur(e, event, 0);
                return;
            }
        }
        return;
    }
    for (SlurWorkEntry& e : entries) {
        if (!e.firstNote) {
            StartSlur(e, event, gesture);
            return;
        }
        if (e.gesture == gesture) {
            ExtendSlur(e, event);
            return;
        }
        if (e.gesture < gesture && !e.lastNote) {
            StartSlur(e, event, gesture);
            return;
        }
    }
}

void SlurNotes()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    // One slur per range; a whole-score selection has one range per staff row.
    const int ranges = CurrentSelection->wholeScore
                           ? std::max<int>(CurrentDocument->header.rowCount, 1)
                           : std::clamp<int>(CurrentSelection->rangeCount, 1, kMaxSelectionRanges);
    std::vector<SlurWorkEntry> entries(static_cast<size_t>(ranges));
    for (SlurWorkEntry& e : entries)
        e.lastMeasure = kNoSlurEnd;
    SlurWork = &entries;
    SlurCount = 0;
    CollectFromSelection(kAddItemOperation, CollectSlurNote);
    SlurWork = nullptr;
    if (SlurCount != 0)
        BuildSlurRecords(entries.data(), static_cast<int>(entries.size()), ShiftDown != 0);
}
