// Moving the later records of a voice when a note's length changes.

#include "editing/Editing.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

// Times stay inside 16 bits, short of the end marker 0xFFFF that would end
// the measure's list there.
constexpr int kLatestTime = 0xFFFE;

uint16_t Shifted(uint16_t time, int difference)
{
    const int moved = time + difference;
    return static_cast<uint16_t>(moved < 0 ? 0 : moved > kLatestTime ? kLatestTime : moved);
}

} // namespace

void ShiftGroupRecordsAfter(int difference, const uint8_t* note, int16_t measure)
{
    MeasureNode* node = note && CurrentDocument ? GetChainMeasureNode(kDocumentList, measure) : nullptr;
    if (!node || difference == 0)
        return;
    const uint8_t staff = EventStaff(note);
    const uint8_t voice = EventVoice(note);
    const int16_t x = EventX(note);
    const uint16_t time = EventTime(note);
    const int leftOffset = static_cast<uint8_t>(node->attr.leftOffset);

    ForEachLive(node, [&](uint8_t* r) {
        if (r == note || EventStaff(r) != staff || EventVoice(r) != voice)
            return;
        bool moves = false;
        switch (EventKind(r)) {
        case KindBeamGroup:
            // By its first segment: its start, and its last note's time too
            // when that segment ends after the note.
            if (EventLength(r) >= kBeamSegmentsAt + kBeamSegmentLength && BeamStartX(r) > x) {
                moves = true;
                if (BeamEndX(r) > x)
                    SetBeamLastTime(r, Shifted(BeamLastTime(r), difference));
            }
            break;
        case KindTie:
            // Its end too when it lies after the note and in this measure.
            if (TieStartX(r) > x) {
                moves = true;
                if (TieEndX(r) > x && !TieIntoNextMeasure(r))
                    SetTieEndTime(r, Shifted(TieEndTime(r), difference));
            }
            break;
        case KindMidiData:
        case KindLyric:
        case KindClef:
        case KindKey:
            moves = EventTime(r) > time;
            break;
        case KindMark:
            moves = EventX(r) - leftOffset > x;
            break;
        default:
            moves = EventX(r) > x;
            break;
        }
        if (!moves)
            return;
        const int moved = EventTime(r) + difference;
        SetEventTime(r, Shifted(EventTime(r), difference));
        // A time held at 0 moves the records after it by that much less.
        if (moved < 0)
            difference -= moved;
    });
}
