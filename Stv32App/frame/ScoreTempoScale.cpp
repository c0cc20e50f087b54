// The score's tempos scaled as a whole: what the tempo window does while
// stopped, and what a playing tempo scale leaves in the score at the stop.
// Every result stays within the program's tempo range 10..400, so that no
// scaling can leave a tempo of 0 for playback to divide by.

#include "frame/Frame.h"

#include <algorithm>
#include <cmath>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

int16_t Scaled(int tempo, float factor)
{
    const double value = std::trunc(static_cast<double>(tempo) * factor + 0.5);
    return static_cast<int16_t>(std::clamp(value, 10.0, 400.0));
}

} // namespace

void ScaleScoreTempo(float factor)
{
    if (!CurrentDocument)
        return;
    for (MeasureNode* node = DocumentMeasure(0); node; node = node->next) {
        node->attr.tempo = Scaled(node->attr.tempo, factor);
        ForEachLive(node, [&](uint8_t* ev) {
            if (EventKind(ev) == KindTempo && EventLength(ev) >= kTempoLength)
                SetTempoChangeValue(ev, Scaled(TempoChangeValue(ev), factor));
        });
    }
    CurrentDocument->header.modified = 1;
}
