// Step entry of notes and rests at the caret.

#include "editing/Editing.h"

int InsertNoteAtCaret(uint16_t duration, uint8_t tuplet)
{
    // interim: step entry is not built; caret entry completes this
    (void)duration;
    (void)tuplet;
    return 0;
}

void HandleCaretEdit()
{
    // interim: played chords are not entered at the caret; step entry of played chords completes this
}
