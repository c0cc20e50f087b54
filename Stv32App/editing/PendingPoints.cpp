// Points clicked for a gesture of several clicks, kept relative to their
// measure and staff row so that they stay valid while the view scrolls.

#include "editing/Editing.h"

#include <algorithm>

#include "model/ScoreModel.h"

POINT MeasureRowOrigin(int16_t measure, int16_t entry)
{
    POINT origin = {0, 0};
    if (!CurrentDocument || !CurrentView)
        return origin;
    const MeasureNode* node = DocumentMeasure(measure);
    uint16_t systemIndex = 0;
    SystemNode* system = node ? SystemOfMeasure(measure, &systemIndex) : nullptr;
    if (!node || !system || system == &CurrentDocument->header.systemHead)
        return origin;
    origin.x = std::clamp<int64_t>(int64_t(node->attr.position) - CurrentView->leftOffset, -32767, 32767);
    // The row's reference line (staff position 0), as the crosses of the
    // pending points are drawn from it.
    if (system->entries && entry >= 0 && entry < SystemEntryCount(system) && (system->entries[entry].flags & 1))
        origin.y = system->entries[entry].lyricLine;
    return origin;
}
