// How the program spells pitches in a key: the spelling table, and the
// accidental a pitch needs in a key, relative to the key signature (a pitch
// the signature already alters shows none).
#include "editing/Editing.h"

// Per key code: the signature's alteration of C D E F G A B, its number of
// accidentals, the tonic's pitch class, the letter of each pitch class (-1 B
// of the octave below, 7 C of the octave above) and its alteration (0 as the
// signature gives it, 1 sharp, -1 flat, 2 double sharp, -2 double flat, 3
// natural).
const int16_t KeySpellingTable[kKeySpellingRows][kKeySpellingColumns] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0},
    {0, 0, 0, 0, 0, 0, -1, 1, 5, 0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 0, 1, 0, -1, 0, 0, 1, 0, -1, 0, 0, 3},
    {0, 0, -1, 0, 0, 0, -1, 2, 10, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 0, -1, 0, 0, 3, 0, 1, 0, -1, 0, 0, 3},
    {0, 0, -1, 0, 0, -1, -1, 3, 3, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 0, -1, 0, 0, 3, 0, -1, 0, 0, 3, 0, 3},
    {0, -1, -1, 0, 0, -1, -1, 4, 8, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7, 0, 0, 3, 0, 3, 0, -1, 0, 0, 3, 0, -1},
    {0, -1, -1, 0, -1, -1, -1, 5, 1, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 7, 0, 0, 3, 0, -1, 0, 0, 3, 0, 3, 0, -1},
    {-1, -1, -1, 0, -1, -1, -1, 6, 6, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7, 3, 0, 3, 0, -1, 0, 0, 3, 0, -2, 0, 0},
    {-1, -1, -1, -1, -1, -1, -1, 7, 11, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 3, 0, -2, 0, 0, 3, 0, 3, 0, -2, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 1, 7, 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 0, 1, 0, 1, 0, 3, 0, 0, 1, 0, -1, 0},
    {1, 0, 0, 1, 0, 0, 0, 2, 2, 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 3, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0},
    {1, 0, 0, 1, 1, 0, 0, 3, 9, 0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 3, 0, 0, 1, 0, 1, 0, 3, 0, 0, 1, 0},
    {1, 1, 0, 1, 1, 0, 0, 4, 4, -1, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 1, 0, 3, 0, 0, 1, 0, 3, 0, 0, 1, 0},
    {1, 1, 0, 1, 1, 1, 0, 5, 11, -1, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 1, 0, 3, 0, 0, 1, 0, 2, 0, 3, 0, 0},
    {1, 1, 1, 1, 1, 1, 0, 6, 6, -1, 0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 1, 0, 2, 0, 3, 0, 0, 2, 0, 3, 0, 0},
    // B sharp is in the signature of seven sharps: pitch class 0 shows no
    // accidental there, as the model's key table has it.
    {1, 1, 1, 1, 1, 1, 1, 7, 1, -1, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 0, 0, 2, 0, 3, 0, 0, 2, 0, 2, 0, 3},
};

uint8_t KeyAccidentalCode(unsigned key, int pitch)
{
    const int16_t* row = KeySpellingTable[key < kKeySpellingRows ? key : 0];
    const int pitchClass = ((pitch % 12) + 12) % 12;
    switch (row[kKeySpellingAlterations + pitchClass]) {
    case -2: return 5;
    case -1: return 2;
    case 1: return 1;
    case 2: return 4;
    case 3: return 3;
    default: return 0;
    }
}
