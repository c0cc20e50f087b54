// Notes drawn on a staff row, read back from a metafile: which glyph stands
// where and in which font size, ledger lines, accidentals, dots, stems,
// flags, grace slashes, tuplet numbers, marks and articulations, raw notes,
// rhythm-row notes, the picked marker and the dimming of other voices.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "NoteDrawingFixture.h"

// The tests build event records byte by byte, draw them through Record into a metafile, and
// compare the glyphs read back with places worked out from the same helpers the drawing is scaled
// by: X, ScaleX, ScaleY, StaffPositionY and Width. Record also fails a test whose drawing leaves
// the device context changed. Where glyphs alone do not show the result, a test hands Record its
// own MetafileRecorder and afterwards searches it for outlines, blends or text colours. Printing,
// colour, view and active-event settings are globals that the drawing reads, so a test sets them
// before it records and puts them back if the fixture does not.
struct GlyphCase {
    const char* name;
    uint8_t code;          // duration byte (shape in the high nibble)
    uint8_t stem;          // stem byte
    uint8_t flags6, flags7;
    wchar_t first;         // the first glyph written
    int firstSize;         // 1 the row's size, 2 twice it
    wchar_t also;          // another glyph that must be written (0 none)
    bool stems;            // stem glyphs follow
};

// Runs a table of notes through DrawNote, all at position 6 inside the staff, so that no ledger
// lines come in. The expected codes are those of the music font after Written has taken off
// 0xF000.
TEST_F(NoteDrawing, TheGlyphOfANoteFollowsItsValueShapeStemAndFlags)
{
    // In the stem byte 0x80 means down and the low bits are the length, so 0x87 is a stem down of
    // length 7. With length 0 a plain quarter is one ready-made glyph, 0x71 or 0x51; with a length
    // it becomes a bare head, 0xF6 or 0xCF, and separate stem pieces. The diamond and slash heads
    // get stem pieces even at length 0.
    const GlyphCase cases[] = {
        {"plain quarter up", 3, 0x00, 0, 0, 0x71, 1, 0, false},
        {"plain quarter down", 3, 0x80, 0, 0, 0x51, 1, 0, false},
        {"plain eighth up", 4, 0x00, 0, 0, 0x65, 1, 0, false},
        {"plain 128th down", 8, 0x80, 0, 0, 0x82, 1, 0, false},
        {"whole note", 1, 0x00, 0, 0, 0x77, 1, 0, false},
        {"quarter with a stem length", 3, 0x07, 0, 0, 0xF6, 1, 0, true},
        {"quarter with a stem length, down", 3, 0x87, 0, 0, 0xCF, 1, 0, true},
        {"half with a stem length", 2, 0x07, 0, 0, 0xFA, 1, 0, true},
        {"eighth with a stem length has its flag", 4, 0x07, 0, 0, 0xF6, 1, 0x6A, true},
        {"sixteenth down has two flags", 5, 0x87, 0, 0, 0xCF, 1, 0x4B, true},
        {"diamond half", 0x22, 0x00, 0, 0, 0xB1, 1, 0, true},
        {"diamond quarter", 0x23, 0x00, 0, 0, 0xD1, 1, 0, true},
        {"slash quarter", 0x73, 0x00, 0, 0, 0xF3, 1, 0, true},
        {"circled head", 0xF3, 0x07, 0, 0, 0xF6, 1, 0xC0, true},
        {"grace slash up", 3, 0x07, 0, kEventGrace, 0xF6, 1, 0xF8, true},
        {"grace slash down", 3, 0x87, 0, kEventGrace, 0xCF, 1, 0xF7, true},
        {"plain grace note takes the eighth glyph", 3, 0x00, 0, kEventGrace, 0x65, 1, 0xF8, false},
        {"stemless chord member", 3, 0x00, 0x40, 0, 0xF6, 1, 0, false},
        {"beamed note: its head only", 4, 0x07, kNoteBeamed, 0, 0xF6, 1, 0, false},
    };
    for (const GlyphCase& c : cases) {
        std::vector<uint8_t> note = NoteRecord(c.code, 6, c.stem);
        note[6] = c.flags6;
        note[7] = c.flags7;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
        // An assertion rather than an expectation, because the lines below index the first glyph.
        ASSERT_FALSE(glyphs.empty()) << c.name;
        EXPECT_EQ(glyphs[0].code, c.first) << c.name;
        // The mask takes off the shape nibble and leaves the duration. A whole note, duration 1,
        // starts two units further left than the other values.
        EXPECT_EQ(glyphs[0].x, (c.code & 0x0F) == 1 ? X() - ScaleX(2) : X()) << c.name;
        EXPECT_EQ(glyphs[0].y, StaffPositionY(6)) << c.name;
        EXPECT_EQ(glyphs[0].fontHeight, c.firstSize * F()) << c.name;
        if (c.also) {
            const std::vector<Glyph> also = OfCode(glyphs, c.also);
            EXPECT_FALSE(also.empty()) << c.name << ": glyph " << std::hex << int(c.also) << " missing";
            // The circle is written in a font twice the row's size and starts half a head's width
            // left of the head.
            if (c.also == 0xC0 && !also.empty()) {
                EXPECT_EQ(also[0].fontHeight, 2 * F()) << c.name;
                EXPECT_EQ(also[0].x, X() - Width(0xF6, F()) / 2) << c.name;
            }
        }
        // 0xC7 is the piece of an upward stem and 0xC8 of a downward one. They are counted
        // together, so this checks whether a stem is there, not which way it goes. A stem on a
        // beamed note or a ready-made glyph fails just as a missing one does.
        const size_t stems = OfCode(glyphs, 0xC7).size() + OfCode(glyphs, 0xC8).size();
        EXPECT_EQ(stems > 0, c.stems) << c.name;
    }
}

// The duration is the low nibble, so 9 to 15 are the codes left after the 128th note, 8. The note
// carries a stem length, a sharp and a dot as well, so an empty result shows that the whole note
// is skipped and not just its head.
TEST_F(NoteDrawing, DurationCodesPastTheTableDrawNothing)
{
    for (uint8_t code = 9; code < 16; ++code) {
        std::vector<uint8_t> note = NoteRecord(code, 6, 0x07);
        note[21] = 1;   // a sharp
        note[14] = 1;   // a dot
        EXPECT_TRUE(Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); }).empty()) << int(code);
    }
}

TEST_F(NoteDrawing, LedgerLinesStandOnEveryLineBetweenTheStaffAndTheHead)
{
    const struct {
        int position;
        std::vector<int> lines;
    } cases[] = {{13, {12}}, {14, {12, 14}}, {12, {12}}, {11, {}}, {1, {}}, {0, {0}}, {-1, {0}}, {-4, {0, -2, -4}}};
    // Repeated for screen and paper because the height of the lines differs between them. The flag
    // is still 1 when the loop ends, and TearDown clears it.
    for (int printing = 0; printing < 2; ++printing) {
        PrintingFlag = static_cast<uint8_t>(printing);
        for (const auto& c : cases) {
            std::vector<uint8_t> note = NoteRecord(3, c.position);
            const std::vector<Glyph> ledgers = OfCode(Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); }), 0x5F);
            ASSERT_EQ(ledgers.size(), c.lines.size()) << "position " << c.position;
            // The ledger glyph is centred on the bare head 0xF6, although this note, having no
            // stem length, is drawn as the ready-made glyph 0x71. With a ledger 14 wide and a head
            // 10 wide, the line starts (14 - 10) / 2 = 2 left of X.
            const int xl = X() - (Width(0x5F, F()) - Width(0xF6, F())) / 2;
            for (size_t i = 0; i < ledgers.size(); ++i) {
                // On screen the line stands one pixel higher than on paper.
                EXPECT_EQ(ledgers[i].y, StaffPositionY(c.lines[i]) - (printing ? 0 : 1)) << "position " << c.position;
                EXPECT_EQ(ledgers[i].x, xl) << "position " << c.position;
            }
        }
    }
}

TEST_F(NoteDrawing, AccidentalsStandLeftOfTheHeadUnlessTiedFromBefore)
{
    // Measured before the first recording, so SetUp must already have left the row's font size in
    // StaffSizeMetrics; Record only sets it again.
    const int sharp = Width(0x23, F());
    const int S = ScaleX(6);
    // Byte 21 holds the accidental in its low three bits and the column above them: 1 | (2 << 3)
    // is a sharp in column 2, which stands one space, ScaleX(6), further out. On a ledger line the
    // gap to the head grows from one unit to half a space. A tie ending on the note hides the
    // accidental unless the courtesy flag brings it back.
    const struct {
        const char* name;
        uint8_t flags6, shift;
        int position;
        bool shown;
        int offset;   // left of X
    } cases[] = {
        {"next to the head", 0, 1, 6, true, sharp + ScaleX(1)},
        {"in column 2", 0, 1 | (2 << 3), 6, true, S + sharp + ScaleX(1)},
        {"on a ledger line", 0, 1, 13, true, S / 2 + sharp},
        {"tied from before", kNoteTieEnds, 1, 6, false, 0},
        {"tied from before, shown", kNoteTieEnds | kNoteCourtesy, 1, 6, true, sharp + ScaleX(1)},
        {"an accidental code past the table", 0, 6, 6, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> note = NoteRecord(3, c.position);
        note[6] = c.flags6;
        note[21] = c.shift;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
        const std::vector<Glyph> sharps = OfCode(glyphs, 0x23);
        ASSERT_EQ(sharps.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            EXPECT_EQ(sharps[0].x, X() - c.offset) << c.name;
            EXPECT_EQ(sharps[0].y, StaffPositionY(c.position)) << c.name;
        }
    }
}

TEST_F(NoteDrawing, AParenthesisedAccidentalStandsBetweenItsBrackets)
{
    std::vector<uint8_t> note = NoteRecord(3, 6);
    note[21] = 2;   // a flat
    note[7] = kEventCautionary;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
    const std::vector<Glyph> open = OfCode(glyphs, 0x28), flat = OfCode(glyphs, 0x62), close = OfCode(glyphs, 0x29);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(flat.size(), 1u);
    ASSERT_EQ(close.size(), 1u);
    const int wOpen = Width(0x28, F()), wFlat = Width(0x62, F()), S = ScaleX(6);
    // Room is kept for two brackets of the opening one's width, the flat, and a gap of one unit.
    // With brackets 4 wide, a flat 6 wide and a unit of one pixel, the group starts at X - 15, the
    // flat at X - 11 and the closing bracket at X - 5.
    const int xl = X() - 2 * wOpen - (wFlat + ScaleX(1));
    EXPECT_EQ(open[0].x, xl);
    EXPECT_EQ(flat[0].x, xl + wOpen);
    EXPECT_EQ(close[0].x, xl + wOpen + wFlat);
    // The brackets' baseline lies one space below that of the flat, so the three glyphs do not
    // share a y.
    EXPECT_EQ(open[0].y, StaffPositionY(6) + S);
    EXPECT_EQ(flat[0].y, StaffPositionY(6));
    EXPECT_EQ(close[0].y, StaffPositionY(6) + S);
}

TEST_F(NoteDrawing, DotsFollowTheHeadASpaceApartAtTheirPlace)
{
    const int S = ScaleX(6);
    // Byte 14 holds the number of dots in bits 0 and 1 and their height in bits 2 to 4, where 6
    // means level with the head and 7 one position higher. Bit 0x20 doubles the space before the
    // first dot. A head shifted to the right does not take its dots along.
    const struct {
        const char* name;
        uint8_t code, dots, shift;
        int start;      // x of the first dot before its advance, from X
    } cases[] = {
        {"dotted quarter", 3, 1 | (6 << 2), 0, S},
        {"double-dotted quarter, a step higher", 3, 2 | (7 << 2), 0, S},
        {"dotted whole", 1, 1 | (6 << 2), 0, S * 3 / 2},
        {"wide gap", 3, 1 | (6 << 2) | 0x20, 0, 2 * S},
        {"head shifted right: the dots stay", 3, 1 | (6 << 2), kHeadShiftedRight, S},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> note = NoteRecord(c.code, 5);
        note[14] = c.dots;
        note[21] = c.shift;
        const std::vector<Glyph> dots = OfCode(Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); }), 0x2E);
        ASSERT_EQ(dots.size(), size_t(c.dots & 3)) << c.name;
        const int x0 = (c.code == 1 ? X() - ScaleX(2) : X()) + c.start;
        for (size_t i = 0; i < dots.size(); ++i) {
            // The advance is added before the first dot too. With S = 6 it is (6 + 1) / 2 + 1 = 4,
            // so the dots of a quarter stand at X + 10 and X + 14.
            EXPECT_EQ(dots[i].x, x0 + int(i + 1) * ((S + 1) / 2 + 1)) << c.name << " dot " << i;
            EXPECT_EQ(dots[i].y, StaffPositionY(5 + ((c.dots >> 2) & 7) - 6)) << c.name;
        }
    }
}

TEST_F(NoteDrawing, ACueNoteIsDrawnInTheCueFontAndSpacedBySevenTenths)
{
    std::vector<uint8_t> note = NoteRecord(3, 13, 0x07);
    note[6] = kNoteCueSize;
    note[21] = 1;                 // a sharp, on a ledger line: half a cue space out
    note[14] = 1 | (6 << 2);      // a dot
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
    const int C = StaffSizeMetrics.cueSize;
    // The seven tenths are taken in whole units before scaling: 6 * 7 / 10 is 4, so a cue space is
    // ScaleX(4). Scaling first and reducing afterwards could round to another pixel.
    const int S = ScaleX(6 * 7 / 10);
    const std::vector<Glyph> head = OfCode(glyphs, 0xF6), sharp = OfCode(glyphs, 0x23), dot = OfCode(glyphs, 0x2E);
    ASSERT_EQ(head.size(), 1u);
    ASSERT_EQ(sharp.size(), 1u);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(head[0].fontHeight, C);
    EXPECT_EQ(sharp[0].fontHeight, C);
    EXPECT_EQ(dot[0].fontHeight, C);
    // Vertical places in full staff spaces.
    EXPECT_EQ(head[0].y, StaffPositionY(13));
    EXPECT_EQ(sharp[0].y, StaffPositionY(13));
    EXPECT_EQ(sharp[0].x, X() - (S / 2 + Width(0x23, C)));
    // The same rule as for a full-size dot, with the cue space: if S is 4, the dot stands at X + 4
    // + 2 + 1 = X + 7.
    EXPECT_EQ(dot[0].x, X() + S + (S + 1) / 2 + 1);
    for (const Glyph& g : OfCode(glyphs, 0xC7))
        EXPECT_EQ(g.fontHeight, C) << "stem";
}

TEST_F(NoteDrawing, TupletNumbersUseTheDigitGlyphs)
{
    // From 10 on, two glyphs are written: 0xC1 for the leading one and then the units digit, 0xAA
    // for 2 and 0xB0 for 5. The number is a nibble, so 15 is the largest there can be.
    const struct {
        unsigned number;
        std::vector<wchar_t> glyphs;
    } cases[] = {{3, {0xA3}}, {12, {0xC1, 0xAA}}, {0, {0xBC}}, {15, {0xC1, 0xB0}}};
    for (const auto& c : cases) {
        std::vector<uint8_t> note = NoteRecord(3, 4, 0x07);
        // The number goes into the high nibble of byte 13: 3 gives 0x32.
        note[13] = static_cast<uint8_t>(c.number << 4 | 2);
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawTupletNumber(dc, note.data(), 77, 4); });
        ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.number;
        for (size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_EQ(glyphs[i].code, c.glyphs[i]) << c.number;
        EXPECT_EQ(glyphs[0].x, 77);
        // One position beyond the stem's end: head 4, length 7, number at 12.
        EXPECT_EQ(glyphs[0].y, StaffPositionY(4 + 7 + 1)) << "above the stem's end";
    }
    // Below a stem-down note, and on a single note drawn by DrawNote.
    std::vector<uint8_t> down = NoteRecord(3, 8, 0x87);
    down[13] = 0x32;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, down.data(), nullptr); });
    const std::vector<Glyph> three = OfCode(glyphs, 0xA3);
    ASSERT_EQ(three.size(), 1u);
    // Position 10 is two above the head at 8, on the side away from the stem.
    EXPECT_EQ(three[0].y, StaffPositionY(10));
    // A beamed note leaves its number to the group.
    down[6] = kNoteBeamed;
    EXPECT_TRUE(OfCode(Record([&](HDC dc) { DrawNote(dc, down.data(), nullptr); }), 0xA3).empty());
}

TEST_F(NoteDrawing, ArticulationsTakeTheirGlyphsFontsAndCircles)
{
    struct Case {
        int kind;
        wchar_t first;
        bool music;
        const wchar_t* face;
        int size;
        wchar_t second;
    };
    // A size of 0 means the row's music font size; other sizes go through ScaleY. The second
    // glyph, where there is one, is drawn after the first and always in the music font.
    const Case cases[] = {
        {0, 0x69, true, L"Corvina", 0, 0},
        {69, 0xFE, true, L"Corvina", 0, 0},    // tune up, as its button
        {68, 0xF9, true, L"Corvina", 0, 0},    // tune down
        {40, 0xAE, true, L"Corvina", 0, 0},
        {5, 0xD9, true, L"Corvina", 0, 0x69},
        {47, 0xB5, true, L"Corvina", 0, 0x4D},
        {49, 0x70, false, L"Times New Roman", 11, 0},
        {55, 0x48, false, L"Tahoma", 10, 0},
        {60, L'4', false, L"Times New Roman", 10, 0},
    };
    for (const Case& c : cases) {
        MetafileRecorder rec;
        // The recorder is passed in so that it outlives the call: the outlines are counted from it
        // below.
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawArticulation(dc, 150, 12, c.kind, 0); }, &rec);
        ASSERT_GE(glyphs.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(glyphs[0].code, c.first) << "kind " << c.kind;
        EXPECT_EQ(glyphs[0].music, c.music) << "kind " << c.kind;
        EXPECT_EQ(glyphs[0].face, c.face) << "kind " << c.kind;
        EXPECT_EQ(glyphs[0].fontHeight, c.size ? ScaleY(static_cast<int16_t>(c.size)) : F()) << "kind " << c.kind;
        EXPECT_EQ(glyphs[0].y, StaffPositionY(12));
        if (c.second) {
            ASSERT_EQ(glyphs.size(), 2u) << "kind " << c.kind;
            EXPECT_EQ(glyphs[1].code, c.second);
            const int half = Width(static_cast<uint8_t>(c.first), F()) / 2;
            if (c.kind == 47) {
                // The first glyph is centred on x 150, so its right edge is at 150 plus half its
                // width, and the second glyph must end there.
                EXPECT_EQ(glyphs[1].x, 150 + half - Width(0x4D, F())) << "right-aligned to the first";
                EXPECT_EQ(glyphs[1].y, StaffPositionY(12));
            } else {
                EXPECT_EQ(glyphs[1].x, 150 - Width(static_cast<uint8_t>(c.second), F()) / 2);
                EXPECT_EQ(glyphs[1].y, StaffPositionY(12 + 4));
            }
        }
        // String numbers in a circle 12 points wide.
        const int outlines = rec.Count(EMR_POLYDRAW16) + rec.Count(EMR_ELLIPSE) + rec.Count(EMR_POLYBEZIER16);
        if (c.kind == 60) {
            EXPECT_GT(outlines, 0) << rec.Dump();
            // The limits start inverted so that the first point replaces both. Bezier control
            // points may be counted with the rest: when a circle is split into quarters at its
            // axes, they stay within its bounding box.
            int left = INT32_MAX, right = INT32_MIN;
            for (const EmfRecord& r : rec.records())
                for (const POINT& p : r.points)
                    if (r.type == EMR_POLYDRAW16 || r.type == EMR_POLYBEZIER16) {
                        left = std::min<int>(left, p.x);
                        right = std::max<int>(right, p.x);
                    }
            for (const EmfRecord* r : rec.Of(EMR_ELLIPSE)) {
                left = std::min<int>(left, r->box.left);
                right = std::max<int>(right, r->box.right);
            }
            // Two pixels are allowed for rounding in the outline and in halving the width.
            EXPECT_NEAR(right - left, ScaleX(12), 2);
            EXPECT_NEAR((left + right) / 2, 150, 2);
        } else {
            EXPECT_EQ(outlines, 0) << "kind " << c.kind;
        }
    }
    // Kinds past the table (mark codes up to 254 reach kind 82) draw nothing.
    for (int kind : {79, 80, 82, 127})
        EXPECT_TRUE(Record([&](HDC dc) { DrawArticulation(dc, 150, 12, kind, 0); }).empty()) << kind;
    // A cue request draws at seven tenths.
    const std::vector<Glyph> cue = Record([&](HDC dc) { DrawArticulation(dc, 150, 12, 0, 1); });
    // This size is worked out directly from the row's size, in whole numbers: a font size of 24
    // would give 168 / 10 = 16.
    ASSERT_EQ(cue.size(), 1u);
    EXPECT_EQ(cue[0].fontHeight, F() * 7 / 10);
}

TEST_F(NoteDrawing, MarksStoredWithANoteStandAboveAndBelowIt)
{
    // Mark 0 above at offset 2, mark 3 (stem-side) below at offset 1.
    std::vector<uint8_t> note = NoteRecord(3, 6, 0x07);
    // The two top bits of byte 14 belong to the marks; the dot bits below them stay 0. From byte
    // 24 on, each mark is a pair of bytes, its code and then its offset from the head.
    note[14] = 0xC0;
    note[24] = 0;
    note[25] = 2;
    note[26] = 3;
    note[27] = 1;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
    // Marks are placed by the width of the ready-made quarter 0x71, although this note, having a
    // stem length, is drawn with the head 0xF6. With w = 11, h is 5: the mark below is centred on
    // X + 5 and the one above on X + 10.
    const int w = Width(0x71, F());
    const int h = (w - 1) / 2;
    const std::vector<Glyph> above = OfCode(glyphs, 0x69), below = OfCode(glyphs, 0xBE);
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(above[0].x, X() + 2 * h - Width(0x69, F()) / 2) << "beside the stem of a stem-up note";
    EXPECT_EQ(above[0].y, StaffPositionY(6 + 2 + 1));
    // Below a stem-up note, p = 6 - 1 - 1 = 4 lies on a line: one lower.
    EXPECT_EQ(below[0].x, X() + h - Width(0xBE, F()) / 2);
    EXPECT_EQ(below[0].y, StaffPositionY(3));
}

TEST_F(NoteDrawing, StemsReachTheirLengthAndFlagsHangFromTheEnd)
{
    // A stem-up eighth of length 7 on position 4: the stem from y(4) to
    // y(11), the flag at y(4 + 7 - 7).
    std::vector<uint8_t> note = NoteRecord(4, 4, 0x07);
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); });
    const std::vector<Glyph> stems = OfCode(glyphs, 0xC7);
    ASSERT_FALSE(stems.empty());
    const int step = ScaleX(6);
    EXPECT_EQ(stems.front().y, StaffPositionY(4));
    // The stem is a column of glyphs, and the baseline of the last one lies one space and one unit
    // below the height the stem reaches.
    EXPECT_EQ(stems.back().y, StaffPositionY(11) + ScaleY(1) + step);
    const std::vector<Glyph> flags = OfCode(glyphs, 0x6A);
    ASSERT_EQ(flags.size(), 1u);
    // The flag's baseline is seven positions back from the stem's end, which falls on the head
    // only because the length is 7 as well.
    EXPECT_EQ(flags[0].y, StaffPositionY(4));
    // A 32nd down: three flags one spacing apart going up.
    note = NoteRecord(6, 8, 0x89);
    // The stem byte 0x89 is down with length 9, so the stem ends at 8 - 9 = -1 and the first flag
    // stands seven positions back from there, at 6. Only glyph 0x4B is picked out here, and it
    // must occur twice.
    const std::vector<Glyph> down = OfCode(Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); }), 0x4B);
    ASSERT_EQ(down.size(), 2u);
    const int g = ScaleY(5);
    EXPECT_EQ(down[0].y, StaffPositionY(8 - 9 + 7));
    EXPECT_EQ(down[1].y, down[0].y - g);
}

TEST_F(NoteDrawing, RawNotesAreFilledHeadsGreyWhenInactive)
{
    // Built as an ordinary note and then given the raw kind, since both keep position and
    // accidental in the same bytes. Position -2 is chosen to need two ledger lines.
    std::vector<uint8_t> raw = NoteRecord(3, -2);
    SetEventKindAndVoice(raw.data(), KindRawNote, 0);
    raw[21] = 2 | (1 << 3);   // a flat in column 1
    for (int active = 0; active < 2; ++active) {
        EventActiveFlag = static_cast<uint8_t>(active);
        MetafileRecorder rec;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawRawNote(dc, raw.data()); }, &rec);
        ASSERT_EQ(OfCode(glyphs, 0xCF).size(), 1u);
        ASSERT_EQ(OfCode(glyphs, 0x62).size(), 1u);
        // A raw note's accidental is placed by its column alone, not by the width of its glyph:
        // column 1 is 3 * 6 / 2 = 9 units left of the head.
        EXPECT_EQ(OfCode(glyphs, 0x62)[0].x, X() - ScaleX(3 * 6 / 2));
        EXPECT_EQ(OfCode(glyphs, 0x5F).size(), 2u) << "ledger lines at 0 and -2";
        bool grey = false;
        for (const EmfRecord* r : rec.Of(EMR_SETTEXTCOLOR))
            grey = grey || r->color == RGB(127, 127, 127);
        EXPECT_EQ(grey, active == 0);
    }
    // The fixture's TearDown in NoteDrawing does not touch this flag, so the test leaves it set
    // for those that follow.
    EventActiveFlag = 1;
}

TEST_F(NoteDrawing, ARhythmRowNoteBecomesASlashWithTheDefaultStem)
{
    entry_.kind = kStaffRhythm;
    // SetUp has already handed the row over with its former kind, so it is handed over again after
    // the change.
    SetRowDrawRow(&entry_);
    // Stem down with length 11, a length that must not survive the drawing.
    std::vector<uint8_t> note = NoteRecord(3, 6, 0x80 | 0x0B);
    note[14] = 1;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawRhythmNote(dc, note.data(), 0); });
    // DrawRhythmNote writes to the event itself, so these two checks must come after the
    // recording. Only the length is cleared: 0x8B becomes 0x80 and the direction stays.
    EXPECT_EQ(note[20], 0x80) << "the stem length is reset in the event";
    EXPECT_EQ(NoteHead(note.data()), 7) << "the slash head stays in the event";
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs[0].code, 0xF3);
    EXPECT_FALSE(OfCode(glyphs, 0xC8).empty());
    const std::vector<Glyph> dot = OfCode(glyphs, 0x2E);
    ASSERT_EQ(dot.size(), 1u);
    // The stored dot height is 0, which for an ordinary note at position 6 would mean 6 + 0 - 6 =
    // 0. On a rhythm row the dot stands at position 10 instead.
    EXPECT_EQ(dot[0].y, StaffPositionY(10));
}

TEST_F(NoteDrawing, PickedNotesGetTheMarkerOnScreenOnly)
{
    std::vector<uint8_t> note = NoteRecord(3, 6);
    note[7] = kEventPicked;
    for (int printing = 0; printing < 2; ++printing) {
        PrintingFlag = static_cast<uint8_t>(printing);
        MetafileRecorder rec;
        Record([&](HDC dc) { DrawNote(dc, note.data(), nullptr); }, &rec);
        // The marker is a translucent fill, which shows up in the metafile as a blend. Comparing
        // the two conditions checks both that it is there on screen and that it is missing on
        // paper.
        EXPECT_EQ(rec.Count(EMR_ALPHABLEND) > 0, printing == 0) << rec.Dump();
    }
}

// An event's own colour byte names one of the score's sixteen colours (the
// colour that the choices gave its voice when it was made), not a colour
// class; clefs and keys take their row's class. In a new score's colours the
// voices' byte 0 is black on screen as on paper, while class 0 holds green.
TEST_F(NoteDrawing, AnEventsColourByteIsAColourOfTheScore)
{
    ColorDisplayFlag = 1;
    *CurrentColors = PreferenceColors;
    // Must follow the copy above, which would overwrite it. It makes the row's colour differ from
    // colour 14, so the clef case shows which of the two was used.
    CurrentColors->choice[kColorFirstStaffRow + entry_.index] = 12;   // blue row
    // Guards the test's premise: if class 0 were black too, reading the byte as a class would give
    // the same result as reading it as a colour.
    ASSERT_EQ(CurrentColors->custom[CurrentColors->choice[0]], RGB(0, 0xFF, 0));
    struct Case {
        uint8_t kind;
        uint8_t colour;
        COLORREF expected;
    } cases[] = {
        {KindNote, 0, RGB(0, 0, 0)},
        {KindNote, 14, RGB(0xFF, 0, 0)},
        {KindNote, 200, RGB(0, 0, 0)},      // damaged: colour 0
        {KindClef, 14, RGB(0, 0, 0xFF)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> event = c.kind == KindClef ? PlacedRecord(KindClef, 16, 0, 0) : NoteRecord(3, 6);
        SetEventColour(event.data(), c.colour);
        for (int printing = 0; printing < 2; ++printing) {
            PrintingFlag = static_cast<uint8_t>(printing);
            MetafileRecorder rec;
            Record([&](HDC dc) { DrawEvent(event.data(), &entry_, dc, nullptr, 0); }, &rec);
            const std::vector<const EmfRecord*> colours = rec.Of(EMR_SETTEXTCOLOR);
            ASSERT_FALSE(colours.empty()) << rec.Dump();
            // The first text colour set is the one that counts; later changes within the same
            // event are not looked at.
            EXPECT_EQ(colours.front()->color, c.expected)
                << "kind " << int(c.kind) << " colour " << int(c.colour) << " printing " << printing;
        }
    }
    PrintingFlag = 0;
}

TEST_F(NoteDrawing, OtherVoicesAreDimmedOnScreenAndFullColourWhenPrinted)
{
    ColorDisplayFlag = 1;
    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 0;
    std::vector<uint8_t> note = NoteRecord(3, 6);
    // Voice 1 while the view's current voice is 0, so the note belongs to a voice that is not
    // being edited.
    SetEventKindAndVoice(note.data(), KindNote, 1);
    SetEventColour(note.data(), 0);
    const COLORREF dimmed = ScoreClassColor(kColorInactiveVoice);
    const COLORREF own = ScoreClassColor(0);
    // Without a difference between the two colours, finding the dimmed one would prove nothing.
    ASSERT_NE(dimmed, own) << "the colour classes of the test score must differ";
    for (int printing = 0; printing < 2; ++printing) {
        PrintingFlag = static_cast<uint8_t>(printing);
        MetafileRecorder rec;
        Record([&](HDC dc) { DrawEvent(note.data(), &entry_, dc, nullptr, 0); }, &rec);
        bool sawDimmed = false;
        for (const EmfRecord* r : rec.Of(EMR_SETTEXTCOLOR))
            sawDimmed = sawDimmed || r->color == dimmed;
        // The whole recording is searched for the dimmed colour, so on paper it may not turn up
        // even once.
        EXPECT_EQ(sawDimmed, printing == 0);
    }
    // View settings are not reset by NoteDrawing's TearDown, and a mode left on would dim notes in
    // later tests.
    CurrentView->singleVoiceMode = 0;
}
