// Beam upkeep after edits.

#include "editing/Editing.h"

#include "model/EventTypes.h"

void CollectBeamedNotes(int16_t measure, uint8_t* group)
{
    // interim: the group's notes keep their beamed flags and chord layout; only the group goes
    (void)measure;
    if (group)
        MarkEventDeleted(group);
}

void RebuildScoreBeams()
{
    // interim: beams are not constructed yet
}

void RelayoutMeasureBeams(int16_t measure, int16_t count, int flag)
{
    // interim: beam groups keep their layout until beam upkeep is built
    (void)measure, (void)count, (void)flag;
}

void AutoBeamCurrentMeasure()
{
    // interim: automatic beaming is not built yet
}

void LayoutMeasureBeams(int16_t measure, int hit)
{
    // interim: marked beam groups keep their layout until beam upkeep is built
    (void)measure, (void)hit;
}
