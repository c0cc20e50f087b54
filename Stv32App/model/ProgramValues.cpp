// Program-wide values the model reads: the preferences that new documents
// copy (the frame's preferences load and save them) and the modes the palette
// panels set.

#include "model/ScoreModel.h"

uint8_t PreferenceFlags = 0x74;
uint8_t PreferenceRestMask = 0xEE;
uint8_t PreferenceMeasureNumbers[5] = {0, 0, 0, 0, 0};
int16_t PreferenceRestFill = 80;
TablatureSetup PreferenceTablature = {6, {52, 57, 62, 67, 71, 76, 88, 88}};
SpacingDefaults PreferenceSpacing = {7, 100, 0, 3, {2, 2, 2, 2}};
// Choices: 3 inactive voices grey, 4 other symbols black, 5 background white;
// the sixteen colours: black, white, the two greys, then the full and half
// intensity pairs of magenta, yellow, green, cyan, blue and red.
ColorSettings PreferenceColors = {
    {0x08, 0x40, 0x10, 0x02, 0x00, 0x01},
    {RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF), RGB(0xC0, 0xC0, 0xC0), RGB(0x7F, 0x7F, 0x7F), RGB(0xFF, 0, 0xFF),
     RGB(0x7F, 0, 0x7F), RGB(0xFF, 0xFF, 0), RGB(0x7F, 0x7F, 0), RGB(0, 0xFF, 0), RGB(0, 0x7F, 0),
     RGB(0, 0xFF, 0xFF), RGB(0, 0x7F, 0x7F), RGB(0, 0, 0xFF), RGB(0, 0, 0x7F), RGB(0xFF, 0, 0), RGB(0x7F, 0, 0)},
};

// Font 0 until the font list is known; the line height equals the size.
TextStyleRecord PreferenceTextStyles[kPrefTextStyleCount] = {
    {0, 9, 0, 0, 9},    // Lyric: Times New Roman 9
    {0, 12, 0, 0, 12},  // Chord
    {0, 12, 0, 0, 12},  // Staff
    {0, 9, 0, 0, 9},    // Measure: Tahoma 9
    {0, 24, 0, 0, 24}, {0, 24, 0, 0, 24}, {0, 24, 0, 0, 24},                      // Title1-3
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                      // LCredit1-3
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},   // RCredit1-4
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                                         // Header1-2
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                                         // Footer1-2
    {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9},
    {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9},                            // Copyright1-6: Tahoma 9
    {0, 12, 2, 0, 12},  // Coda: italic
    {0, 16, 1, 0, 16},  // Ending: bold
    {0, 26, 0, 0, 26},  // Rest: the music face
    {0, 10, 0, 0, 10},  // Tab: Tahoma 10
    {0, 9, 0, 0, 9},    // MIDI: Tahoma 9
    {0, 9, 0, 0, 9},    // Tempo: Tahoma 9
};

uint16_t CurrentToolKind = 0;
uint16_t CurrentToolCode = 0;
uint8_t EntryParentheses = 0;

