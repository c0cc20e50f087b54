// Step entry of a played chord.
#pragma once

// Replaces the selected note or rest at the caret by the chord in the note
// input buffer (operation 3, "Paste").
void InsertChordAtCursor();
