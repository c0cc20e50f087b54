// Step entry of a played chord.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

// Replaces the selected note or rest at the caret by the chord in the note
// input buffer (operation 3, "Paste").
void InsertChordAtCursor();
