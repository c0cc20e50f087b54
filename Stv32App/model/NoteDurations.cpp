// Written durations: ticks of a note or rest from its duration code, dots and
// tuplet.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"

namespace {

uint16_t CodeTicks(uint8_t code)
{
    static const uint16_t kTicks[9] = {1920, 960, 480, 240, 120, 60, 30, 15, 7};
    if (code < 9)
        return kTicks[code];
    if (code == 14)
        return 20;
    return 0;
}

} // namespace

uint16_t GetEventTicks(const uint8_t* event)
{
    uint16_t ticks = CodeTicks(EventDurationCode(event));
    switch (EventDots(event)) {
    case 1:
        ticks = static_cast<uint16_t>(ticks * 3 / 2);
        break;
    case 2:
        ticks = static_cast<uint16_t>(ticks * 7 / 4);
        break;
    default:
        break;
    }
    uint8_t normal = event[13] & 0x0F;
    uint8_t actual = event[13] >> 4;
    // A tuplet byte without an actual count (it can come from files) is no tuplet.
    if (event[13] != 0 && actual != 0)
        ticks = static_cast<uint16_t>(static_cast<uint16_t>(normal * ticks) / actual);
    return ticks;
}
