// Moving the later records of a voice when a note's length changes.

#include "editing/Editing.h"

void ShiftGroupRecordsAfter(int difference, const uint8_t* note, int16_t measure)
{
    // interim: later records of the voice are not moved yet
    (void)difference;
    (void)note;
    (void)measure;
}
