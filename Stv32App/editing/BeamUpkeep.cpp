// Beam upkeep after edits: the beam commands of score editing build it; the
// bodies below keep the beams as they are until then.

#include "editing/Editing.h"

#include "model/EventTypes.h"

void CollectBeamedNotes(int16_t measure, uint8_t* group)
{
    // interim: the group's notes keep their beamed flags and chord layout, only the group goes; beam upkeep completes this
    (void)measure;
    if (group)
        MarkEventDeleted(group);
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
