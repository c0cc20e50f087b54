// Spacing of the events inside measures.

#include "model/ScoreModel.h"

void SpaceMeasures(int16_t firstStaff, int16_t lastStaff, int16_t firstMeasure, int16_t lastMeasure,
                   int16_t firstVoice, int16_t lastVoice, int32_t exact, int32_t adjustWidths,
                   int32_t adjustMeasuresPerSystem, int32_t lyrics)
{
    // interim: events keep their positions until spacing is built
    (void)firstStaff, (void)lastStaff, (void)firstMeasure, (void)lastMeasure, (void)firstVoice;
    (void)lastVoice, (void)exact, (void)adjustWidths, (void)adjustMeasuresPerSystem, (void)lyrics;
}
