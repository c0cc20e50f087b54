// Walks over the live records (those not flagged deleted) of a measure's
// event area, as far as its records are well formed.
#pragma once

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// Calls `visit` on each live record of the measure; nothing for no measure.
template <typename Visit>
void ForEachLive(MeasureNode* node, Visit visit)
{
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length)
        if (!EventDeleted(area + offset))
            visit(area + offset);
}

// The first live record of the measure for which `test` answers true, or null.
template <typename Test>
uint8_t* FindLive(MeasureNode* node, Test test)
{
    if (!node)
        return nullptr;
    uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        uint8_t* record = area + offset;
        if (!EventDeleted(record) && test(record))
            return record;
    }
    return nullptr;
}
