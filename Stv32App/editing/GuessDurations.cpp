// Guess Durations: performed raw notes turned into notated rhythm.
#include "editing/Editing.h"

#include "model/ScoreModel.h"

namespace {

constexpr uint16_t kGuessDurationsOperation = 20;

}  // namespace

void GuessDurationsInRange(int16_t firstMeasure, int16_t lastMeasure, int16_t firstStaff, int16_t lastStaff,
                           int16_t firstRow, int16_t lastRow, int withUndo)
{
    // interim: only the selection over the range and its undo snapshot are made, the raw notes stay raw; the duration-guessing pass completes this
    (void)firstRow;
    (void)lastRow;
    if (!CurrentDocument || !CurrentSelection || CurrentDocument->header.measureCount == 0)
        return;
    if (withUndo)
        SelectStaffMeasureRange(kGuessDurationsOperation, firstMeasure, lastMeasure, firstStaff, lastStaff);
    *CurrentSelection = SelectionRecord{};
}
