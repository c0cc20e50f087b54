// Walks over the live records (those not flagged deleted) of a measure's
// event area, as far as its records are well formed.
#pragma once

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// EventRecordAt for the walks made for every measure of a pass: the same
// answer, without a call per record.
inline size_t RecordLengthAt(const uint8_t* area, size_t capacity, size_t offset)
{
    if (!area || offset + 4 > capacity || EventTime(area + offset) == kEventListEnd)
        return 0;
    const size_t length = EventLength(area + offset);
    if (length < 12 || (length & 1) || offset + length > capacity)
        return 0;
    return length;
}

// Calls `visit` on each live record of the measure; nothing for no measure.
template <typename Visit>
void ForEachLive(MeasureNode* node, Visit visit)
{
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = RecordLengthAt(area, node->attr.capacity, offset); offset += length)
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
    for (size_t offset = 0; size_t length = RecordLengthAt(area, node->attr.capacity, offset); offset += length) {
        uint8_t* record = area + offset;
        if (!EventDeleted(record) && test(record))
            return record;
    }
    return nullptr;
}
