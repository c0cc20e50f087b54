// Times within a measure: of a horizontal offset, and where a voice ends.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

int16_t XToMeasureTime(int x, int16_t measure, int inside)
{
    const MeasureNode* node = CurrentDocument ? DocumentMeasure(measure) : nullptr;
    if (!node)
        return 0;
    if (!inside)
        x -= static_cast<uint8_t>(node->attr.leftOffset);
    // MulDiv rounds to the nearest tick and gives -1 for a zero width or an
    // overflow; both end at 0 below.
    const int time = MulDiv(x, node->attr.measureTicks, node->attr.timeWidth);
    return static_cast<int16_t>(std::clamp(time, 0, 32767));
}

uint16_t GetVoiceFillTime(int16_t measure, uint8_t staff, uint8_t voice)
{
    MeasureNode* node = CurrentDocument ? DocumentMeasure(measure) : nullptr;
    uint16_t filled = 0;
    // The last in list order counts: in a time-sorted list the voice's end.
    ForEachLive(node, [&](const uint8_t* r) {
        const uint8_t kind = EventKind(r);
        if ((kind != KindNote && kind != KindRest && kind != KindRawNote) || EventStaff(r) != (staff & 0x3F) ||
            EventVoice(r) != (voice & 7))
            return;
        if (kind != KindRest && NoteCueSize(r))
            filled = EventTime(r);
        else
            filled = static_cast<uint16_t>(EventTime(r) + GetEventTicks(r));
    });
    return filled;
}
