// Note commands of the menus that are not built yet: each leaves the score
// as it is.

#include "editing/Editing.h"

#include "model/EventTypes.h"

void TieNotes()
{
    // interim: no tie is made; the tie and slur commands complete this
}

void SlurNotes()
{
    // interim: no slur is made; the tie and slur commands complete this
}

void Subgroup()
{
    // interim: no beam subgroup is made; the beam commands complete this
}

int FlattenBeams()
{
    // interim: no beam is flattened; the beam commands complete this
    return 0;
}

void PasteScrap()
{
    // interim: nothing is pasted; the paste command completes this
}

void GuessDurations(int withUndo)
{
    // interim: no duration is guessed from the selection; the duration-guessing command completes this
    (void)withUndo;
}

void SelectPageRows(HDC dc)
{
    // interim: no staff row is selected; the area selections complete this
    (void)dc;
}

int GetChordEndSide(const uint8_t* note, int16_t measure)
{
    // interim: the side away from the stem, chords not looked at; the tie and slur services complete this
    (void)measure;
    return note && NoteStemDown(note) ? 0 : 1;
}

void PlaceSlurEndpoints(uint8_t* moved, int shiftX, int shiftY, int flag, uint8_t* slur, int which,
                        int16_t startMeasure)
{
    // interim: the slur keeps its points; the tie and slur services complete this
    (void)moved;
    (void)shiftX;
    (void)shiftY;
    (void)flag;
    (void)slur;
    (void)which;
    (void)startMeasure;
}

void LayoutStaffBeams(uint8_t staff, uint8_t row, uint16_t voice, int16_t measure)
{
    // interim: the beam groups keep their layout; the beam upkeep completes this
    (void)staff;
    (void)row;
    (void)voice;
    (void)measure;
}
