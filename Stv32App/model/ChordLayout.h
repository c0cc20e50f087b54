// Chord layout and articulations: the stored stem, seconds, dots and
// accidental columns of chords, and the two articulation slots of a note.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include <cstdint>

constexpr int kMarkTableRows = 128;
constexpr int kMaxChordNotes = 64;

// One row of the mark table: glyphs (drawing), four placement offsets in
// steps (above stem up, below default, above default, below stem down), the
// placement rule (0 above, 1 below, 2 below when the stem is up, 3 below when
// it is down, 4/5 the above/below member of a pair) and the partner code.
struct MarkTableRow {
    uint8_t glyph[2];
    uint8_t count;
    int8_t offset[4];
    int32_t rule;
    int32_t partner;
};
const MarkTableRow& MarkTable(unsigned code);

// The steps of chord layout on notes sorted from the bottom up.
int DecideChordStem(uint8_t** notes, int count, int16_t measure);
void ShiftChordSeconds(uint8_t** notes, int count, bool up);
void PlaceChordDots(uint8_t** notes, int count, bool wideGap);
void AssignAccidentalColumns(uint8_t** notes, int count);
// Lays the note's chord out with the automatic stem direction.
void NormalizeChordStem(uint8_t* note, int16_t measure);

// Stems > Normalize over the selection (operation 21).
void NormalizeStems(int snapshot);

