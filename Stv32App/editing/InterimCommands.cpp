// Note commands of the menus that are not built yet: each leaves the score
// as it is.

#include "editing/Editing.h"

void PasteScrap()
{
    // interim: nothing is pasted; the paste command completes this
}

void GuessDurations(int withUndo)
{
    // interim: no duration is guessed from the selection; the duration-guessing command completes this
    (void)withUndo;
}
