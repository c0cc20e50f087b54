// Tie records: unlinking a tie from the two notes it joins.

#include "editing/Editing.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

void UnlinkTieRecord(int16_t measure, uint8_t* tie)
{
    if (!tie)
        return;
    if (uint8_t* start = FindTiedNextNote(tie, measure, 1))
        start[6] &= static_cast<uint8_t>(~kNoteTieStarts);
    if (uint8_t* end = FindTiedNextNote(tie, measure, 0))
        end[6] &= static_cast<uint8_t>(~kNoteTieEnds);
    tie[7] = static_cast<uint8_t>((tie[7] & 0x1F) | kEventDeleted);
}

void RemoveTieAt(int16_t measure, uint8_t* note, int end)
{
    if (!note)
        return;
    if (end == 0) {
        if (uint8_t* tie = FindTieRecord(note, measure, 0, 0))
            UnlinkTieRecord(measure, tie);
        return;
    }
    if (uint8_t* tie = FindTieRecord(note, measure, 1, 0)) {
        UnlinkTieRecord(measure, tie);
        return;
    }
    // A tie that began in the previous measure.
    if (measure > 0) {
        if (uint8_t* tie = FindTieRecord(note, static_cast<int16_t>(measure - 1), 1, 1))
            UnlinkTieRecord(static_cast<int16_t>(measure - 1), tie);
    }
}
