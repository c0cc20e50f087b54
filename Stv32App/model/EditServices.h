// The edit commands of the model that the menus run on the current score's
// selection.
#pragma once

#include <cstdint>

// Edit > Cut (0), Copy (1) and Clear (2) through the program's clipboard.
// Cut deletes only what it copied.
void EditCutCopyClear(int mode);
// Copies the selected events into the clipboard chain (at most 24576 bytes
// of events; a larger selection empties the clipboard with a beep). 0 when
// the copy failed and the clipboard is empty, else 1.
int CopySelectionToClipboard();
// Stems > Normalize over the selection (operation 21).
void NormalizeStems(int snapshot);
// What the score window shows when Clear of a single picked note leaves the
// note before it picked: that measure of the note's staff row repainted and
// the caret's measure brought into view. Filled by the score window; while
// null nothing is shown.
extern void (*ShowPickAfterClear)(int16_t measure, uint8_t staff, uint8_t row);
