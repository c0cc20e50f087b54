// Position queries on the events of a measure.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"

int HasChordPartner(int16_t measure, uint8_t staff, const uint8_t* note)
{
    MeasureNode* node = measure < 0 ? nullptr : GetChainMeasureNode(kDocumentList, measure);
    if (!node || !note)
        return 0;
    const uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        const uint8_t* other = area + offset;
        uint8_t kind = EventKind(other);
        if (other != note && !EventDeleted(other) && (kind == KindNote || kind == KindRawNote) &&
            EventStaff(other) == staff && EventVoice(other) == EventVoice(note) && EventX(other) == EventX(note))
            return 1;
    }
    return 0;
}
