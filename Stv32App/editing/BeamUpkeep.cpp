// Beam upkeep after edits: taking a group apart; the other bodies below keep
// the beams as they are until beam upkeep is built.

#include "editing/Editing.h"

#include <algorithm>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

void DissolveBeamGroup(uint8_t* group, int16_t measure)
{
    if (!group)
        return;
    const uint8_t staff = EventStaff(group);
    const uint8_t voice = EventVoice(group);
    const int16_t firstX = BeamStartX(group);
    const int16_t lastX = BeamEndX(group);
    const bool continues = BeamContinues(group);
    const int keepLengths = (group[6] & 0x04) ? 1 : 0;
    for (int step = 0; step < (continues ? 2 : 1); ++step) {
        const int16_t m = static_cast<int16_t>(measure + step);
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        std::vector<int16_t> released;
        ForEachLive(node, [&](uint8_t* r) {
            if (EventKind(r) != KindNote || !NoteBeamed(r) || EventStaff(r) != staff || EventVoice(r) != voice)
                return;
            const int16_t x = EventX(r);
            const bool inside = step == 0 ? x >= firstX && (continues || x <= lastX) : x <= lastX;
            if (!inside)
                return;
            r[6] = static_cast<uint8_t>(r[6] & ~(kNoteBeamed | kNoteFlagWithBeam));
            if (x >= 0 && x < 2048 && std::find(released.begin(), released.end(), x) == released.end())
                released.push_back(x);
        });
        for (int16_t x : released)
            if (x < node->attr.contentWidth)
                SetChordStemDirection(staff, m, x, voice, 1, 1, keepLengths, 0);
    }
    MarkEventDeleted(group);
}

void CollectBeamedNotes(int16_t measure, uint8_t* group)
{
    DissolveBeamGroup(group, measure);
}

void RebuildScoreBeams()
{
    // interim: beams are not constructed; beam upkeep completes this
}

void RelayoutMeasureBeams(int16_t measure, int16_t count, int flag)
{
    // interim: beam groups keep their layout; beam upkeep completes this
    (void)measure, (void)count, (void)flag;
}

void AutoBeamCurrentMeasure()
{
    // interim: automatic beaming is not built; beam upkeep completes this
}

void LayoutMeasureBeams(int16_t measure, int hit)
{
    // interim: marked beam groups keep their layout; beam upkeep completes this
    (void)measure, (void)hit;
}

void RelayoutFlaggedBeams(int16_t measure, int hit)
{
    // interim: flagged beam groups keep their layout; beam upkeep completes this
    (void)measure, (void)hit;
}
