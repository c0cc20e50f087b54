// Note rules: clefs and keys, pitch and staff position, spelling, accidentals
// and transposition. Clef codes 0-7 and key codes 0-14 index fixed tables;
// a code from outside that range (a damaged file) is read as 0.
#pragma once

#include <cstdint>

#include "model/DrumMaps.h"
#include "model/ScoreTypes.h"

constexpr int kClefCount = 8;
constexpr int kKeyCount = 15;
constexpr uint8_t kPercussionClef = 7;

// Accidental codes shown on a note (byte 21, bits 0-2).
constexpr uint8_t kAccNone = 0;
constexpr uint8_t kAccSharp = 1;
constexpr uint8_t kAccFlat = 2;
constexpr uint8_t kAccNatural = 3;
constexpr uint8_t kAccDoubleSharp = 4;
constexpr uint8_t kAccDoubleFlat = 5;

struct ClefInfo {
    uint16_t glyph;          // music-font glyph
    int16_t glyphPosition;   // staff position of the glyph's reference point
    int16_t pitchOffset;     // in staff steps
};
extern const ClefInfo ClefTable[kClefCount];

struct KeySpelling {
    int8_t step;             // letter step; -1 for B sharp, 7 for C flat
    int8_t shown;            // 0 as the key, 3 natural, else the alteration (+-1, +-2)
};
struct KeyInfo {
    int8_t alteration[7];    // per letter C..B: -1, 0 or +1
    uint8_t accidentals;     // number of accidentals in the signature
    uint8_t tonic;           // pitch class of the tonic
    uint8_t tonicLetter;     // letter of the tonic, 0 = C
    KeySpelling spelling[12];
};
const KeyInfo& KeyTable(unsigned key);
const ClefInfo& ClefOf(unsigned clef);


void GetClefAndKeyAt(uint8_t row, uint8_t staff, int16_t measure, int16_t x, uint16_t* clef, uint16_t* key);
int PitchToStaffPosition(uint8_t staff, uint8_t row, int pitch, unsigned clef, unsigned key);
int StaffPositionToPitch(uint8_t staff, uint8_t row, int position, unsigned clef, unsigned key);
int SpellPitch(unsigned clef, unsigned key, int position, int pitch, int* stepChange, int* accidental);
void UpdateNoteSpelling(unsigned key, uint8_t* record, uint8_t staff, int16_t measure, unsigned clef);
void ToggleChordLetterSpelling(int* letter, int* alteration);
uint8_t CombineAccidentalCode(int letter, int alteration);
// The accidental code of an alteration: -2 double flat, -1 flat, 1 sharp,
// 2 double sharp, 3 natural; 0 (and anything else) none.
uint8_t AlterationAccidentalCode(int alteration);
void ToggleNoteAccidental(uint8_t* note, uint8_t code);
void RespellMeasurePitches(uint8_t staff, uint8_t row, int16_t measure, int reposition);
int PositionNoteFromPitch(uint8_t* note, uint8_t staff, int16_t measure, unsigned clef, unsigned key, int offset,
                          int fromPitch);
int MoveNoteSteps(uint8_t* note, uint8_t staff, int16_t measure, int steps);
void ToggleNoteDots(uint8_t* note, int16_t measure, int dots);
// What a note shows by the accidental rule, given the needed accidental, the
// key's accidental k at its position and the accidental remembered there in
// the measure (updated; null when the position lies outside the memory).
uint8_t ApplyAccidentalRule(uint8_t needed, uint8_t k, uint8_t* remembered, bool courtesy, bool tieEnd);
// The note at the other end of the tie that starts at `note`, and its measure.
uint8_t* NextTiedNote(uint8_t* note, int16_t measure, int16_t* nextMeasure);

inline int FloorMod(int value, int modulus)
{
    int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// The accidental code the rule gives a note at `position` with `pitch`,
// given the accidental remembered there in the measure.
uint8_t NeededAccidental(uint8_t staff, uint8_t row, int position, int pitch, unsigned clef, unsigned key);

void RecomputeNotePitch(uint8_t* record, int semitones, int16_t measure, unsigned key);
int TransposeNote(uint8_t* note, int semitones, uint8_t staff, int16_t measure, unsigned clef, unsigned key);
int KeyTonicStepDistance(unsigned a, unsigned b);
int TransposeStepDelta(unsigned newKey, unsigned oldKey, int semitones);
uint16_t TransposeKeyCode(unsigned key, int semitones, int steps);
void TransposeChordSymbol(uint8_t* record, int semitones, unsigned key, int steps);
int LetterFitsPitchClass(int pitchClass, int letter);
void UpdateChordDiagram(uint8_t* record);
void SetChordDiagramDefault(uint8_t* record);
