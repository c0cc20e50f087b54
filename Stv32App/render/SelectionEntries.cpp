// The ranges the keyboard and Clear add to the selection: one measure of one
// staff row each. Linked with the model alone, so it needs nothing of the
// windows.

#include "render/Render.h"

#include <algorithm>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

void AddSelectionEntry(uint16_t staff, uint16_t measure, uint16_t system, uint16_t row)
{
    if (!CurrentSelection || !CurrentView)
        return;
    SelectionRecord& selection = *CurrentSelection;
    selection.mode = 1;
    selection.field1[0] = CurrentView->currentPage;
    const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
    for (int i = 0; i < count; ++i) {
        const SelectionRange& range = selection.ranges[i];
        if (range.firstMeasure == measure && range.staff == staff && range.row == row && range.system == system)
            return;
    }
    if (count >= kMaxSelectionRanges)
        return;
    SelectionRange& range = selection.ranges[count];
    range = SelectionRange{};
    range.system = system;
    range.row = row;
    range.staff = staff;
    range.staffByte = StaffRowByte(staff, row);
    range.firstMeasure = measure;
    range.lastMeasure = measure;
    range.displayOffset = CurrentView->leftOffset;
    selection.rangeCount = static_cast<uint16_t>(count + 1);
}
