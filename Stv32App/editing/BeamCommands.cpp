// The beam commands: Beam Group and Beam on Beat over the selection.

#include "editing/Editing.h"

void BeamGroup(int16_t onBeat, int16_t fromMenu)
{
    // interim: no beam groups are built, the selection's notes stay unbeamed; beam group construction completes this
    (void)onBeat, (void)fromMenu;
}
