// Note commands of the menus that are not built yet: each leaves the score
// as it is.

#include "editing/Editing.h"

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
