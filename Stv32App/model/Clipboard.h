// The program's own clipboard (ClipboardChain): copies of selected events
// with the staff, measure, time and position range they cover.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

// Edit > Cut (0), Copy (1) and Clear (2). Cut deletes only what it copied.
void EditCutCopyClear(int mode);
// Copies the selected events into the clipboard chain (at most 24576 bytes
// of events; a larger selection empties the clipboard with a beep). 0 when
// the copy failed and the clipboard is empty, else 1.
int CopySelectionToClipboard();
// Deletes the selected events (operation 2).
void ClearSelection();
void FreeClipboard();
