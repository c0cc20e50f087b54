// Step entry of played chords at the caret.

#include "editing/Editing.h"

void HandleCaretEdit()
{
    // interim: played chords are not entered at the caret; step entry of played chords completes this
}
