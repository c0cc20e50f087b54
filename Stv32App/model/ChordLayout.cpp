// Chord layout: stems and accidental columns of the notes sharing a position.

#include "model/ScoreModel.h"

void SetChordStemDirection(uint8_t staff, int16_t measure, int16_t position, uint8_t voice, int keepDirection,
                           int followBeam, int keepLengths, int keepColumns)
{
    // interim: stems and accidental columns are not laid out yet
    (void)staff, (void)position, (void)voice, (void)keepDirection, (void)followBeam;
    (void)keepLengths, (void)keepColumns, (void)measure;
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}
