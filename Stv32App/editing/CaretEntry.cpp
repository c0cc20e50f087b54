// Step entry of notes and rests at the caret.

#include "editing/Editing.h"

int InsertNoteAtCaret(uint16_t duration, uint8_t tuplet)
{
    // interim: step entry is not built; caret entry completes this
    (void)duration;
    (void)tuplet;
    return 0;
}
