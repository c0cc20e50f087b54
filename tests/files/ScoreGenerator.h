// Generated scores for the score-file tests and benchmarks: a layout of pages,
// systems and measures built straight from the records, with events of every
// kind and text blocks in several fonts.
#pragma once

#include <cstdint>
#include <vector>

struct GeneratedScoreShape {
    int staves = 2;             // the first staff has two rows, the others one
    int measures = 6;
    int measuresPerSystem = 3;
    int systemsPerPage = 2;
    int notesPerStaff = 2;      // notes of each staff in each measure
    bool everyKind = true;      // one record of every kind in every measure
};

// Fonts of the test font list, by index; the generated texts use indexes 1 to
// 7 of it.
extern const wchar_t* const kGeneratedFaces[8];

// Replaces the program's font list by faces in the given order (restored by
// RestoreFontList) so that font indexes are known to the test.
void InstallFontList(const std::vector<const wchar_t*>& faces);
void RestoreFontList();

// Fills the current document, which must be new and empty, with the shape.
// Returns how many text blocks were left out because the text pool refused
// their texts (past its limit); the others are all there.
int GenerateScore(const GeneratedScoreShape& shape);

// A styled-text record of the given runs: each run one style of its own font.
std::vector<uint8_t> StyledTextRecord(const std::vector<uint16_t>& fonts, const wchar_t* text);

// A score laid out by the program itself: staves, pages and systems made as a
// new score makes them, quarter notes in every measure of every staff, ties
// and slurs between them, the measures spaced and the systems laid out.
// Page 0 is positioned last.
struct LaidOutScoreShape {
    int staves = 2;
    int measures = 8;
    int measuresPerSystem = 4;
    int systemsPerPage = 2;
    bool ties = true;    // in every measure, over every barline after an odd measure
    bool slurs = true;   // inside measures, over a barline and over a system break
};

// Notes of the laid-out score: staff position of note `n` (0-3) of a measure.
int LaidOutNotePosition(int staff, int measure, int n);

// Fills the current document, which must be new and empty; false when the
// program could not make a piece of it.
bool GenerateLaidOutScore(const LaidOutScoreShape& shape);
