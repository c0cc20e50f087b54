// The music faces hold every glyph code the drawing code uses, draw each one where the size
// convention puts it (the font size is the staff height), and measure the same whether a code is
// asked for as c or as U+F000 + c. The chord-diagram faces hold the diagrams the program knows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "GlyphCanvas.h"

namespace {

// Glyph codes named by the drawing code, by where they are used.
const unsigned char kNoteGlyphs[] = {  // one-glyph notes, stem up and down, breve to 128th
    0x57, 0x77, 0x68, 0x71, 0x65, 0x78, 0x72, 0xC6, 0x8D,
    0x48, 0x51, 0x45, 0x58, 0x52, 0xEF, 0x82};
const unsigned char kHeads[] = {  // plain heads, head shapes 1-9, circle of shape 15
    0xFA, 0xF6, 0xCF, 0xE2, 0xE1, 0xD1, 0xB1, 0xD0, 0xAD, 0xC0, 0xEB, 0x9F, 0xF3, 0xF5, 0x20};
const unsigned char kNoteParts[] = {  // accidentals, parentheses, dot, ledger, stems, flags, slashes
    0x23, 0x62, 0x6E, 0xDC, 0xBA, 0x28, 0x29, 0x2E, 0x5F, 0xC7, 0xC8,
    0x6A, 0x4A, 0x6B, 0x4B, 0xF7, 0xF8};
const unsigned char kTupletDigits[] = {0xBC, 0xC1, 0xAA, 0xA3, 0xA2, 0xB0, 0xA4, 0xA6, 0xA5, 0xBB};
const unsigned char kClefs[] = {0x26, 0x3F, 0x42, 0x2F, 0xA5};
const unsigned char kRests[] = {0xD0, 0xB7, 0xEE, 0xCE, 0xE4, 0xC5, 0xA8, 0xF4, 0xE5};
const unsigned char kSystemFrame[] = {  // staff, barlines, repeat dots, brackets, braces, time signatures
    0x3D, 0x6C, 0xD2, 0xD3, 0x5B, 0x5D, 0x7B, 0xF1, 0xC2, 0x4C, 0xA7, 0xEA,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x63, 0x43, 0x2C};
const unsigned char kSymbolMarks[] = {  // dynamics, octave lines, segno and the other symbol marks
    0xB8, 0xB9, 0x70, 0x50, 0x46, 0x66, 0xC4, 0xEC, 0x53, 0x7A, 0x5A, 0xC3, 0xD7,
    0x25, 0xD4, 0xF2, 0xA1, 0xDE, 0x22, 0x2A};
const unsigned char kArticulations[] = {  // the music-font glyphs of the articulation table
    0x69, 0x49, 0xE9, 0xBE, 0xD9, 0x54, 0x7E, 0x6D, 0x4D, 0xB5, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x3E, 0x5E, 0xE8, 0xAC, 0xB2, 0xB3, 0x76, 0x2B, 0x2D, 0x6F, 0x4F, 0x55, 0x75, 0xAE, 0x27,
    0x56, 0x9F, 0xE6, 0xE7, 0xBF, 0xFE, 0xF9, 0x84, 0x74, 0x79, 0x59, 0x61, 0x64, 0x44, 0x4E, 0x3C};
const unsigned char kLines[] = {0x60, 0x67};  // trill sign of trill lines, vertical wavy element

constexpr int kSize = 24;  // the staff height of a normal staff at 100 percent
constexpr int kOriginX = 50, kOriginY = 100;

bool HasGlyph(HDC dc, unsigned code) {
    wchar_t ch = static_cast<wchar_t>(0xF000 + code);
    WORD index = 0;
    return GetGlyphIndicesW(dc, &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF;
}

std::string Hex(unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

}  // namespace

// A music face under test (a gtest parameter type, so outside the unnamed namespace).
struct Face {
    const wchar_t* name;
    const char* label;
};
const Face kMusicFaces[] = {{L"Corvina", "Corvina"}, {L"Stavio InkMusic", "InkMusic"}};

class MusicFace : public testing::TestWithParam<Face> {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        ASSERT_TRUE(canvas_.SelectFace(GetParam().name, kSize, SYMBOL_CHARSET));
        ASSERT_EQ(canvas_.SelectedFace(), GetParam().name) << "the face is not installed";
    }
    std::vector<unsigned> CodesInFont() {
        std::vector<unsigned> codes;
        for (unsigned c = 0x20; c <= 0xFF; ++c)
            if (HasGlyph(canvas_.dc(), c)) codes.push_back(c);
        return codes;
    }
    GlyphCanvas canvas_{160, 160};
};

TEST_P(MusicFace, HoldsEveryCodeTheDrawingCodeUses) {
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> groups = {
        {"notes", {std::begin(kNoteGlyphs), std::end(kNoteGlyphs)}},
        {"heads", {std::begin(kHeads), std::end(kHeads)}},
        {"note parts", {std::begin(kNoteParts), std::end(kNoteParts)}},
        {"tuplet digits", {std::begin(kTupletDigits), std::end(kTupletDigits)}},
        {"clefs", {std::begin(kClefs), std::end(kClefs)}},
        {"rests", {std::begin(kRests), std::end(kRests)}},
        {"system frame", {std::begin(kSystemFrame), std::end(kSystemFrame)}},
        {"symbol marks", {std::begin(kSymbolMarks), std::end(kSymbolMarks)}},
        {"articulations", {std::begin(kArticulations), std::end(kArticulations)}},
        {"lines", {std::begin(kLines), std::end(kLines)}},
    };
    for (const auto& group : groups) {
        for (unsigned char code : group.second)
            EXPECT_TRUE(HasGlyph(canvas_.dc(), code)) << group.first << ": no glyph " << Hex(code);
    }
}

TEST_P(MusicFace, EveryGlyphDrawsInkAndMeasuresTheSameByCodeAndCharacter) {
    const std::vector<unsigned> codes = CodesInFont();
    ASSERT_GT(codes.size(), 100u);
    for (unsigned code : codes) {
        SCOPED_TRACE(Hex(code));
        const InkBox ink = canvas_.Draw(static_cast<wchar_t>(0xF000 + code), kOriginX, kOriginY);
        ABC byCode = {}, byChar = {};
        ASSERT_TRUE(GetCharABCWidthsW(canvas_.dc(), code, code, &byCode));
        ASSERT_TRUE(GetCharABCWidthsW(canvas_.dc(), 0xF000 + code, 0xF000 + code, &byChar));
        INT width = 0;
        ASSERT_TRUE(GetCharWidth32W(canvas_.dc(), 0xF000 + code, 0xF000 + code, &width));
        const int codeWidth = byCode.abcA + static_cast<int>(byCode.abcB) + byCode.abcC;
        EXPECT_EQ(codeWidth, byChar.abcA + static_cast<int>(byChar.abcB) + byChar.abcC);
        EXPECT_EQ(codeWidth, width);
        if (code == 0x20) {
            EXPECT_EQ(ink.count, 0) << "the blank head has no ink";
            EXPECT_GT(codeWidth, 0) << "the blank head keeps a head's width";
        } else {
            EXPECT_GT(ink.count, 0) << "no ink";
        }
    }
}

// Where the glyphs stand relative to the baseline, in staff spaces (a quarter of the font size);
// negative is above the baseline.
TEST_P(MusicFace, GlyphsFollowTheStaffSizeConvention) {
    const struct {
        unsigned code;
        double top, bottom;
        const char* what;
    } rows[] = {
        {0x3D, -4.0, 0.0, "staff: five lines from the baseline up one em"},
        {0x6C, -4.0, 0.0, "thin barline: bottom to top line"},
        {0x5B, -4.0, 0.0, "heavy barline"},
        {0xCF, -0.55, 0.55, "filled head centred on the baseline"},
        {0xD0, -0.5, 0.5, "breve rest fills one space"},
        {0xB7, -1.0, -0.4, "whole rest hangs from the line above"},
        {0xEE, -0.6, 0.0, "half rest stands on the baseline"},
        {0x26, -5.8, 1.55, "treble clef on the bottom line"},
        {0x3F, -4.05, -0.95, "bass clef: dots around the fourth line"},
        {0x42, -4.0, 0.0, "C clef centred two spaces up"},
        {0x2F, -2.0, 0.0, "percussion clef from its baseline up two spaces"},
        {0x30, -1.0, 1.0, "time-signature digit centred"},
        {0x63, -1.05, 1.05, "common time centred"},
        {0x7B, -2.72, -1.28, "repeat dots in the second and third spaces"},
        {0xA7, -4.0, 4.0, "brace half, two em tall"},
        {0xEA, -4.0, 4.0, "brace half, two em tall"},
        {0x71, -3.5, 0.55, "quarter note, stem up three and a half spaces"},
        {0x51, -0.55, 3.5, "quarter note, stem down"},
        {0x5F, -0.1, 0.1, "ledger line on the baseline"},
        {0xC7, -1.04, 0.0, "stem segment going up"},
        {0xC8, 0.0, 1.04, "stem segment going down"},
    };
    const double space = kSize / 4.0;
    const double tolerance = 2.0;  // pixels
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.code) + " " + row.what);
        const InkBox ink = canvas_.Draw(static_cast<wchar_t>(0xF000 + row.code), kOriginX, kOriginY);
        ASSERT_GT(ink.count, 0);
        EXPECT_NEAR(ink.top, row.top * space, tolerance);
        EXPECT_NEAR(ink.bottom, row.bottom * space, tolerance);
    }
    // Stems join heads: the up stem at the right end of a head's width, the down stem at its left.
    ABC up = {}, head = {};
    ASSERT_TRUE(GetCharABCWidthsW(canvas_.dc(), 0xC7, 0xC7, &up));
    ASSERT_TRUE(GetCharABCWidthsW(canvas_.dc(), 0xCF, 0xCF, &head));
    const int upWidth = up.abcA + static_cast<int>(up.abcB) + up.abcC;
    EXPECT_EQ(upWidth, head.abcA + static_cast<int>(head.abcB) + head.abcC);
    EXPECT_NEAR(canvas_.Draw(0xF0C7, kOriginX, kOriginY).right, upWidth - 1, 1.0);
    EXPECT_NEAR(canvas_.Draw(0xF0C8, kOriginX, kOriginY).left, 0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Faces, MusicFace, testing::ValuesIn(kMusicFaces),
                         [](const testing::TestParamInfo<Face>& info) { return std::string(info.param.label); });

TEST(ChordDiagramFaces, HoldTheKnownDiagramsStandingOnTheBaseline) {
    // Major and minor chords of the twelve roots (C to B), the palette's button face, and the
    // blank diagram of a chord with a custom name.
    const unsigned char majors[] = {67, 81, 68, 82, 69, 70, 83, 71, 84, 65, 85, 66};
    const unsigned char minors[] = {99, 113, 100, 114, 101, 102, 115, 103, 116, 97, 117, 98};
    std::vector<std::pair<const wchar_t*, unsigned>> rows = {{L"FretsA", 0x40}, {L"FretsB", 0xE1}};
    for (unsigned char c : majors) rows.push_back({L"FretsA", c});
    for (unsigned char c : minors) rows.push_back({L"FretsA", c});
    GlyphCanvas canvas(120, 120);
    ASSERT_TRUE(canvas.ok());
    std::set<std::uint64_t> chordShapes;
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.second));
        ASSERT_TRUE(canvas.SelectFace(row.first, 30, SYMBOL_CHARSET));
        ASSERT_EQ(canvas.SelectedFace(), row.first);
        ASSERT_TRUE(HasGlyph(canvas.dc(), row.second));
        const InkBox ink = canvas.Draw(static_cast<wchar_t>(0xF000 + row.second), 20, 90);
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.bottom, -1);
        EXPECT_LE(ink.bottom, 1) << "stands on the baseline";
        EXPECT_GE(ink.top, -27) << "fits under the chord name, 25 points above";
        if (row.second != 0x40 && row.second != 0xE1) chordShapes.insert(ink.shape);
    }
    EXPECT_EQ(chordShapes.size(), 24u) << "every chord has a diagram of its own";
}

TEST(MusicFaces, TheHandwrittenFaceDrawsItsOwnShapes) {
    GlyphCanvas corvina(160, 160), ink(160, 160);
    ASSERT_TRUE(corvina.ok() && ink.ok());
    ASSERT_TRUE(corvina.SelectFace(L"Corvina", kSize, SYMBOL_CHARSET));
    ASSERT_TRUE(ink.SelectFace(L"Stavio InkMusic", kSize, SYMBOL_CHARSET));
    int compared = 0, different = 0;
    for (unsigned code = 0x21; code <= 0xFF; ++code) {
        if (!HasGlyph(corvina.dc(), code)) continue;
        ASSERT_TRUE(HasGlyph(ink.dc(), code)) << Hex(code) << " is missing from the handwritten face";
        const wchar_t ch = static_cast<wchar_t>(0xF000 + code);
        ++compared;
        if (corvina.Draw(ch, kOriginX, kOriginY).shape != ink.Draw(ch, kOriginX, kOriginY).shape) ++different;
    }
    ASSERT_GT(compared, 100);
    EXPECT_GE(different * 10, compared * 9) << "most glyphs look different in the handwritten face";
}
