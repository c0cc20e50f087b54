// The music-font glyphs of symbol marks, articulations and tempo marks. The
// page renderer draws with them and the layout measures object rectangles
// with the same glyphs.

#include "render/Render.h"

namespace {

struct PairRow {
    uint8_t index;
    MarkGlyphPair pair;
};

// Pairs not listed have no glyphs.
constexpr PairRow kMarkPairs[] = {
    {0, {0xB8, 0}},     {1, {0xB9, 0}},     {2, {0x70, 0}},     {3, {0x50, 0}},     {4, {0x46, 0}},
    {5, {0x66, 0}},     {6, {0xC4, 0}},     {7, {0xEC, 0}},     {8, {0x53, 0x7A}},  {9, {0x53, 0x5A}},
    {10, {0x66, 0x70}}, {16, {0xC3, 0}},    {17, {0x5F, 0xC8}}, {18, {0xD7, 0}},    {19, {0x5F, 0xC7}},
    {34, {0x25, 0}},    {35, {0xD4, 0}},    {36, {0xF2, 0}},    {37, {0xA1, 0}},    {38, {0xDE, 0}},
    {39, {0x22, 0}},    {40, {0x2C, 0}},    {41, {0x2A, 0}},    {42, {0x5A, 0}},    {43, {0x53, 0}},
};
// Bounds the lookup, not the number of rows: the list has gaps and ends at 43, and a smaller index
// without a row also yields the empty pair.
constexpr unsigned kMarkPairCount = 50;

// The row number is the kind, so a row inserted or removed in the middle would change the glyphs
// of every kind after it. Kind 5, for example, is {0xD9, 0x69, 4}. Rows with a single glyph leave
// the other two values at 0.
constexpr ArticulationGlyph kArticulations[kArticulationKinds] = {
    {0x69, 0, 0},    {0x49, 0, 0},    {0xE9, 0, 0},    {0xBE, 0, 0},    {0xD9, 0, 0},    {0xD9, 0x69, 4},
    {0xD9, 0x49, 4}, {0xD9, 0xE9, 4}, {0x54, 0, 0},    {0x7E, 0, 0},    {0x6D, 0, 0},    {0x4D, 0, 0},
    {0xB5, 0, 0},    {0x85, 0, 0},    {0x86, 0, 0},    {0x87, 0, 0},    {0x88, 0, 0},    {0x89, 0, 0},
    {0x3E, 0, 0},    {0x5E, 0, 0},    {0xE8, 0, 0},    {0xAC, 0, 0},    {0x3E, 0x2E, 3}, {0x3E, 0x2E, -1},
    {0xB2, 0, 0},    {0xB3, 0, 0},    {0x76, 0, 0},    {0x2B, 0, 0},    {0x2D, 0, 0},    {0x2E, 0, 0},
    {0x6F, 0, 0},    {0x4F, 0, 0},    {0x55, 0, 0},    {0x75, 0, 0},    {0x3E, 0x2D, 3}, {0x3E, 0x2D, -1},
    {0x2E, 0x2D, 1}, {0x2E, 0x2D, -1}, {0x76, 0x2D, 4}, {0x5E, 0x2D, -1}, {0xAE, 0, 0},   {0x27, 0, 0},
    {0x27, 0x3E, -2}, {0xAE, 0x3E, 1}, {0x27, 0x2D, 0}, {0xAE, 0x2D, 2}, {0x56, 0, 0},   {0xB5, 0x4D, 0},
    {0x9F, 0, 0},    {0x70, 0, 0},    {0x69, 0, 0},    {0x6D, 0, 0},    {0x61, 0, 0},    {0x63, 0, 0},
    {0x50, 0, 0},    {0x48, 0, 0},    {0x54, 0, 0},    {0x31, 0, 0},    {0x32, 0, 0},    {0x33, 0, 0},
    {0x34, 0, 0},    {0x35, 0, 0},    {0x36, 0, 0},    {0x37, 0, 0},    {0x38, 0, 0},    {0xE6, 0, 0},
    {0xE7, 0, 0},    {0xBF, 0, 0},    {0xF9, 0, 0},    {0xFE, 0, 0},    {0x84, 0, 0},    {0x74, 0, 0},
    {0x79, 0, 0},    {0x59, 0, 0},    {0x61, 0, 0},    {0x64, 0, 0},    {0x44, 0, 0},    {0x4E, 0, 0},
    {0x3C, 0, 0},
};

} // namespace

// Stored as plain codes, without the 0xF000 that DrawMusicGlyph adds to its glyph bytes.
const wchar_t TempoNoteGlyphs[kTempoNoteValues] = {0x77, 0x68, 0x71, 0x65, 0x78, 0x72, 0xC6, 0x8D};

MarkGlyphPair MarkGlyphs(unsigned code)
{
    // Codes repeat every 128: 136 gives index 8 and so the pair {0x53, 0x7A}.
    const unsigned index = code % 128;
    if (index >= kMarkPairCount)
        return {0, 0};
    // Searched by index because the rows are not contiguous; 11 to 15, for instance, are absent
    // and fall through to the empty pair.
    for (const PairRow& row : kMarkPairs)
        if (row.index == index)
            return row.pair;
    return {0, 0};
}

ArticulationGlyph ArticulationGlyphs(unsigned kind)
{
    // A kind past the table gives zeros instead of reading beyond it.
    return kind < kArticulationKinds ? kArticulations[kind] : ArticulationGlyph{0, 0, 0};
}
