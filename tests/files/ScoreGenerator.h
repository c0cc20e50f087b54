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
    // The last staff is a piano staff: two rows, treble over bass, braced,
    // with notes on both rows.
    bool piano = false;
    // The single-row staves are bracketed together (one level further out
    // when a piano staff holds the inner level).
    bool bracket = false;
    // Endings: "1." over this measure and the next (closed by a repeat
    // barline), "2." over the measure after them; -1 none.
    int endingMeasure = -1;
    // The first staff shows notation of every kind instead of quarter notes:
    // every note value, dots, chords, accidentals, ledger lines, grace and
    // cue notes, beams with second levels and partial beams, a beam over a
    // barline, bracketed triplets, note marks and a verse of lyrics with an
    // extender (no ties or slurs on it).
    bool notation = false;
};

// Notes of the laid-out score: staff position of note `n` (0-3) of a measure.
int LaidOutNotePosition(int staff, int measure, int n);

// Fills the current document, which must be new and empty; false when the
// program could not make a piece of it.
bool GenerateLaidOutScore(const LaidOutScoreShape& shape);

// Tablature and rhythm rows, titles, headers and footers for the laid-out
// score (after GenerateLaidOutScore).

// Makes a staff a tablature staff of `strings` strings (kind 1) or a rhythm
// staff (kind 2), or back to notes (0), and positions page 0 again.
void SetLaidOutStaffKind(int staff, uint8_t kind, int strings = 6);

// One line of text per title, instructions, composer and copyright item that
// has one (empty texts leave the item empty), in Times New Roman (copyright:
// Tahoma) and measured as the Text Elements dialog measures them; header 1 and footer 1 take the
// given texts (with their tags) and the header's first page and page offset.
struct LaidOutPageTexts {
    const wchar_t* title[3] = {L"Generated Score", nullptr, nullptr};
    const wchar_t* instructions[3] = {L"Allegro", nullptr, nullptr};
    const wchar_t* composer[4] = {L"Stavio Tests", L"arr. Generator", nullptr, nullptr};
    const wchar_t* copyright[6] = {L"Copyright notice line", nullptr, nullptr, nullptr, nullptr, nullptr};
    const wchar_t* header = L"Page #P";
    const wchar_t* footer = L"Footer #P";
    int16_t headerFirstPage = 0;
    int16_t headerPageOffset = 0;
};
void SetLaidOutPageTexts(const LaidOutPageTexts& texts);
