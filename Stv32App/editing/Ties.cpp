// Tie records: making a tie between two notes, and unlinking it again; the
// side a tie takes at a chord.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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
