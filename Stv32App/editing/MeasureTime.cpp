// Times of horizontal offsets within a measure.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>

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
