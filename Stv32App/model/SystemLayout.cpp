// Horizontal layout of systems: indents, clef and key carry-over, start
// widths and the sharing of a system's width among its measures.

#include "model/ScoreModel.h"

void LayOutPageSystems(int which)
{
    // interim: systems are not laid out horizontally yet
    (void)which;
}

int16_t ComputeSystemIndent(const SystemNode* system)
{
    // interim: bracket and brace room is not measured yet; the indent stays
    return system ? system->leftIndent : 0;
}
