// Placing notes again after a clef change.

#include "editing/Editing.h"

void RepositionNotesForClef(int mode, uint8_t staff, uint8_t row)
{
    // interim: notes are not placed again after a clef or drum-map change; score editing's clef entry completes this
    (void)mode, (void)staff, (void)row;
}
