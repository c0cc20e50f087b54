// Transposition of the music of a staff row and key changes.

#include "model/ScoreModel.h"

int16_t TransposeRangeLastMeasure = 0;

void TransposeRange(uint8_t staff, uint8_t row, int16_t firstMeasure, int16_t startPosition, int keyFlag,
                    int semitones, uint16_t oldKey, uint16_t oldClef, int marksFlag)
{
    // interim: notes are not moved or respelled yet
    (void)staff, (void)row, (void)firstMeasure, (void)startPosition, (void)keyFlag;
    (void)semitones, (void)oldKey, (void)oldClef, (void)marksFlag;
}

void ChangeKeySignature(uint8_t staff, uint8_t row, int16_t measure, uint16_t key, uint16_t direction,
                        int passThrough)
{
    // interim: key records and the transposition that follows them are not built yet
    (void)staff, (void)row, (void)measure, (void)key, (void)direction, (void)passThrough;
}
