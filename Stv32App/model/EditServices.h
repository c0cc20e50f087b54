// The edit commands of the model that the menus run on the current score's
// selection.
#pragma once

// Edit > Cut (0), Copy (1) and Clear (2) through the program's clipboard.
// Cut deletes only what it copied.
void EditCutCopyClear(int mode);
// Copies the selected events into the clipboard chain (at most 24576 bytes
// of events; a larger selection empties the clipboard with a beep). 0 when
// the copy failed and the clipboard is empty, else 1.
int CopySelectionToClipboard();
// Stems > Normalize over the selection (operation 21).
void NormalizeStems(int snapshot);
