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

void UpdateSystemIndents()
{
    if (!CurrentDocument)
        return;
    bool grown = false;
    for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next) {
        const int16_t indent = ComputeSystemIndent(system);
        if (indent > system->leftIndent) {
            system->leftIndent = indent;
            grown = true;
        }
    }
    if (grown)
        LayOutPageSystems(0);
}

int16_t GetMeasureStartWidth(int16_t measure)
{
    // interim: start decorations are not measured yet; no room
    (void)measure;
    return 0;
}

void MeasureStaffNames(int growOnly)
{
    // interim: staff names are not measured yet; the indents stay
    (void)growOnly;
}
