// Rests, tablature numbers, symbol marks with their octave lines, tempo marks
// and chord symbols drawn on a staff row, read back from a metafile; a note
// drawn straight into a window outside a page paint.

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "DibCanvas.h"
#include "NoteDrawingFixture.h"
#include "PageImages.h"
#include "../files/ScoreGenerator.h"
#include "model/LabelTexts.h"

namespace {

// Tests patch single bytes of the returned record afterwards: byte 6 for the cue and hidden-number
// flags, byte 7 for the picked flag.
std::vector<uint8_t> RestRecord(uint8_t code, int position)
{
    return PlacedRecord(KindRest, kRestLength, code, position);
}

// All bytes not set here stay zero, so a mark starts full size and without flags. Byte 3 carries
// the record's own length and byte 5 the symbol code.
std::vector<uint8_t> MarkRecord(uint8_t code, int16_t x, int16_t position)
{
    std::vector<uint8_t> mark(kMarkLength, 0);
    SetEventKindAndVoice(mark.data(), KindMark, 0);
    mark[3] = kMarkLength;
    mark[5] = code;
    SetEventX(mark.data(), x);
    SetEvI16(mark.data(), kMarkVertical, position);
    return mark;
}

// A chord symbol with a custom text after the root (and a bass note).
std::vector<uint8_t> ChordRecord(uint8_t root, const wchar_t* custom, int bass)
{
    // The vector starts with the fixed part alone; a custom text is appended behind it, so the
    // fields at 12 to 15 keep their places.
    std::vector<uint8_t> chord(kChordSymbolLength, 0);
    SetEventKindAndVoice(chord.data(), KindChordSymbol, 0);
    chord[12] = root;
    // Bit 0 of byte 6 announces the text, stored as 16-bit characters, low byte first, and ended
    // by a zero character. "7(b9)" adds 5 * 2 + 2 = 12 bytes.
    if (custom) {
        chord[6] |= 0x01;
        for (const wchar_t* c = custom; *c; ++c) {
            chord.push_back(static_cast<uint8_t>(*c & 0xFF));
            chord.push_back(static_cast<uint8_t>(*c >> 8));
        }
        chord.push_back(0);
        chord.push_back(0);
    }
    // A negative bass means none, because 0 is a real note (C). Bit 1 of byte 6 tells that byte 13
    // counts.
    if (bass >= 0) {
        chord[6] |= 0x02;
        chord[13] = static_cast<uint8_t>(bass);
    }
    // The length can only be written once the text has been appended. It is a single byte, so the
    // whole record must stay within 255 bytes.
    chord[3] = static_cast<uint8_t>(chord.size());
    return chord;
}

// A nonzero second note makes the mark an equation of two notes; with 0 the tempo number is
// written instead. The words at 32 and 34 hold the font and the size 12, from which the tempo test
// derives its expected glyph size.
std::vector<uint8_t> TempoRecord(uint8_t note, uint8_t second, int16_t tempo)
{
    std::vector<uint8_t> mark(kMetronomeMarkLength, 0);
    SetEventKindAndVoice(mark.data(), KindMark, 0);
    mark[3] = kMetronomeMarkLength;
    mark[5] = kMarkMetronome;
    mark[28] = note;
    mark[29] = second;
    SetEvI16(mark.data(), 30, tempo);
    SetEvU16(mark.data(), 32, kTestTimes);
    SetEvU16(mark.data(), 34, 12);
    return mark;
}

// Splits a drawing into its music-font and its text-font characters, each in drawing order, so a
// mixed line such as a tempo mark can be compared as two plain strings.
std::wstring TextOf(const std::vector<Glyph>& glyphs, bool music)
{
    std::wstring text;
    for (const Glyph& g : glyphs)
        if (g.music == music)
            text += g.code;
    return text;
}

// Adds the three fret-diagram faces to the test font list.
void AddFretFaces()
{
    const wchar_t* faces[] = {L"FretsA", L"FretsB", L"FretsC"};
    // The old count is kept because it is the index of the first new entry: with 5 fonts in the
    // list the three faces become 5, 6 and 7.
    const int count = FontListCount;
    // The block may move when it grows, so the handle is stored again; the fonts already in the
    // list keep their contents and indexes.
    FontList = GlobalReAlloc(FontList, (count + 3) * sizeof(LOGFONTW), GMEM_MOVEABLE);
    auto* list = static_cast<LOGFONTW*>(GlobalLock(FontList));
    for (int i = 0; i < 3; ++i) {
        // Zeroed first, and at most LF_FACESIZE - 1 characters are copied, so the face name always
        // ends in a zero.
        LOGFONTW font = {};
        font.lfCharSet = SYMBOL_CHARSET;
        wcsncpy(font.lfFaceName, faces[i], LF_FACESIZE - 1);
        list[count + i] = font;
        // The drawing finds a diagram face through this index table, so an entry in the font list
        // alone would not be enough.
        RequiredFaceIndexes[kFaceFretsA + i] = static_cast<int16_t>(count + i);
    }
    GlobalUnlock(FontList);
    // The count grows only after the new entries are filled in. The cache is dropped so that fonts
    // are then made from the extended list.
    FontListCount = static_cast<int16_t>(count + 3);
    FreeFontCache();
}

} // namespace

// Adds nothing to the fixture; the name of its own makes these tests a separate suite.
class MarkDrawing : public NoteDrawing {};

// ---------------------------------------------------------------------------
// Rests

struct RestCase {
    const char* name;
    uint8_t code;
    int position;
    // 0 is the ordinary staff row of these cases and 2 the rhythm row.
    uint16_t rowKind;
    bool printing;
    wchar_t glyph;
    // Where the glyph is expected, which can differ from the record's position: a breve stored at
    // 6 is drawn at 7.
    int glyphPosition;
    int yShift;         // device units added to y(glyphPosition)
    int ledgerPosition; // 0 no ledger; 99: the ledger at the glyph's own y
};

// Positions count lines and spaces upwards, with the bottom line at 2, the middle line at 6 and
// the top line at 10. Position 12 is therefore the first ledger line above the staff and 0 the
// first one below.
TEST_F(MarkDrawing, ARestsGlyphAndLedgerStandAtItsPositionAndValue)
{
    // The half rest at 0 combines two rules: on screen it moves one device unit up, and its ledger
    // must move along, hence 99 instead of a position. Printed, the unit is left out.
    const RestCase cases[] = {
        {"breve on the middle line is drawn one higher", 0, 6, 0, false, 0xD0, 7, 0, 0},
        {"breve on a rhythm row gets its ledger", 0, 6, 2, false, 0xD0, 7, 0, 8},
        {"breve above the staff gets its ledger", 0, 10, 0, false, 0xD0, 11, 0, 12},
        {"whole rest at the top line, ledger above", 1, 10, 0, false, 0xB7, 10, 0, 12},
        {"whole rest inside the staff, no ledger", 1, 8, 0, false, 0xB7, 8, 0, 0},
        {"half rest on screen one unit higher", 2, 6, 0, false, 0xEE, 6, -1, 0},
        {"half rest printed", 2, 6, 0, true, 0xEE, 6, 0, 0},
        {"half rest below the staff: ledger on its own y", 2, 0, 0, false, 0xEE, 0, -1, 99},
        {"quarter rest", 3, 6, 0, false, 0xCE, 6, 0, 0},
        {"128th rest", 8, 6, 0, false, 0xE5, 6, 0, 0},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rest = RestRecord(c.code, c.position);
        // The row kind and the printing flag are globals read while drawing, so they must be set
        // before Record runs.
        RowDrawState.rowKind = c.rowKind;
        PrintingFlag = c.printing ? 1 : 0;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawRest(dc, rest.data()); });
        ASSERT_FALSE(glyphs.empty());
        EXPECT_EQ(glyphs[0].code, c.glyph);
        EXPECT_EQ(glyphs[0].x, X());
        // The shift is added after the conversion to device units, so it stays one pixel at any
        // scale.
        const int y = StaffPositionY(c.glyphPosition) + c.yShift;
        EXPECT_EQ(glyphs[0].y, y);
        // 0x5F is the short line glyph that serves as ledger; it is looked up by code because it
        // shares the recording with the rest's own glyph.
        const std::vector<Glyph> ledgers = OfCode(glyphs, 0x5F);
        if (!c.ledgerPosition) {
            EXPECT_TRUE(ledgers.empty());
        } else {
            ASSERT_EQ(ledgers.size(), 1u);
            EXPECT_EQ(ledgers[0].y, c.ledgerPosition == 99 ? y : StaffPositionY(c.ledgerPosition));
            // The ledger is centred on the rest: with a ledger 20 wide and a rest 12 wide it
            // starts (20 - 12) / 2 = 4 units left of the rest.
            EXPECT_EQ(ledgers[0].x, X() - (Width(0x5F, F()) - Width(c.glyph, F())) / 2);
        }
        // Each case sets both globals itself, so this matters to whatever runs after the last one.
        RowDrawState.rowKind = 0;
        PrintingFlag = 0;
    }
}

// The picked flag is set so that a marker would appear as an alpha blend if the rest were only
// partly skipped; counting glyphs alone would miss it.
TEST_F(MarkDrawing, HiddenRestsAndDurationsPastTheTableDrawNothingNotEvenTheirMarker)
{
    std::vector<uint8_t> rest = RestRecord(3, 6);
    rest[7] = kEventPicked;
    // Voices count from 0, so voice 2 is the third and its hiding bit is 1 << 2 = 0x04.
    SetEventKindAndVoice(rest.data(), KindRest, 2);
    CurrentDocument->header.options = 0x04;   // the rests of the third voice are hidden
    MetafileRecorder hidden;
    EXPECT_TRUE(Record([&](HDC dc) { DrawRest(dc, rest.data()); }, &hidden).empty());
    EXPECT_EQ(hidden.Count(EMR_ALPHABLEND), 0) << "no picked marker either";

    CurrentDocument->header.options = 0x02;   // another voice hidden: this one shows, marker included
    MetafileRecorder shown;
    EXPECT_EQ(Record([&](HDC dc) { DrawRest(dc, rest.data()); }, &shown).size(), 1u);
    EXPECT_EQ(shown.Count(EMR_ALPHABLEND), 1);

    CurrentDocument->header.options = 0;
    std::vector<uint8_t> broken = RestRecord(9, 6);   // duration nibble 9: no glyph of the table
    EXPECT_TRUE(Record([&](HDC dc) { DrawRest(dc, broken.data()); }).empty());
    // 0x0F is the highest value the duration nibble can take, checked besides 9, the first one
    // past the table.
    broken[5] = 0x0F;
    EXPECT_TRUE(Record([&](HDC dc) { DrawRest(dc, broken.data()); }).empty());
}

// The dots and the number are placed one after the other, so each expected x is built on the one
// before it.
TEST_F(MarkDrawing, ADottedRestsTupletNumberStandsRightOfItsDotsAndCueRestsShrink)
{
    std::vector<uint8_t> rest = RestRecord(3, 6);
    // Two dots at a distance of 6 points from the rest; the expected D below is that distance in
    // device units.
    SetEventDots(rest.data(), 2, 6);
    // The upper digit of 0x32 is the number that gets written, here 3.
    SetEventTuplet(rest.data(), 0x32);
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawRest(dc, rest.data()); });
    const std::vector<Glyph> dots = OfCode(glyphs, 0x2E);
    ASSERT_EQ(dots.size(), 2u);
    const int D = ScaleX(6);
    // With D = 6 the half distance rounds up to 3, so the first dot stands 6 + 3 + 1 = 10 units
    // right of the rest and the second 3 + 1 = 4 further, at 14.
    EXPECT_EQ(dots[0].x, X() + D + (D + 1) / 2 + 1);
    EXPECT_EQ(dots[1].x, dots[0].x + (D + 1) / 2 + 1);
    EXPECT_EQ(dots[0].y, StaffPositionY(6));
    const std::vector<Glyph> three = OfCode(glyphs, 0xA3);
    ASSERT_EQ(three.size(), 1u) << "the tuplet digit 3";
    EXPECT_EQ(three[0].x, dots[1].x) << "the number starts where the last dot stands";
    EXPECT_EQ(three[0].y, StaffPositionY(6 + 4)) << "a quarter rest's number stands four positions above it";

    rest[6] = 0x10;   // the tuplet number is hidden
    EXPECT_TRUE(OfCode(Record([&](HDC dc) { DrawRest(dc, rest.data()); }), 0xA3).empty());

    std::vector<uint8_t> cue = RestRecord(1, 8);
    // Bit 0x20 of byte 6 asks for the cue size.
    cue[6] = 0x20;
    const std::vector<Glyph> small = Record([&](HDC dc) { DrawRest(dc, cue.data()); });
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(small[0].fontHeight, StaffSizeMetrics.cueSize);
    // A smaller glyph on the same baseline would no longer touch the line above. With a full size
    // of 24 and a cue size of 16 it moves up by (24 - 16 + 2) / 4 = 2 units.
    EXPECT_EQ(small[0].y, StaffPositionY(8) - (F() - StaffSizeMetrics.cueSize + 2) / 4)
        << "a cue whole rest is raised to hang from its line";
}

TEST_F(MarkDrawing, ACompressedRestsBarFillsItsShareOfTheMeasureWithTheCountCentred)
{
    // The measure is 200 points wide from a content left of 100. A fill of 80 percent makes the
    // bar 160 points long and leaves 20 at either end, so it runs from 20 to 180; 100 percent runs
    // from 0 to 200.
    RowDrawState.tickWidth = 200;
    struct Case {
        int16_t fill;
        int x1, x2;   // points from the content left x
    } cases[] = {{80, 20, 180}, {100, 0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        CurrentSettings->compressedRestWidth = c.fill;
        // Code 0x20 is the compressed rest; byte 15 holds the count that is written over the bar.
        std::vector<uint8_t> rest = RestRecord(0x20, 6);
        rest[15] = 12;
        MetafileRecorder rec;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawRest(dc, rest.data()); }, &rec);
        ASSERT_EQ(TextOf(glyphs, false), L"12");
        // The text's width is measured in a context of its own, with the font the style names at
        // the scaled size, so the centring is checked against real font metrics rather than a
        // fixed number.
        HDC measure = CreateCompatibleDC(nullptr);
        const TextStyleRecord& style = CurrentSettings->restNumberStyle;
        HFONT old = SelectScoreFont(static_cast<int16_t>(style.font), measure, ScaleY(style.size), style.style);
        SIZE extent = {};
        GetTextExtentPoint32W(measure, L"12", 2, &extent);
        // The former font goes back in before the context is deleted, so the score font is no
        // longer selected anywhere.
        SelectObject(measure, old);
        DeleteDC(measure);
        // The centre is the content left 100 plus half the measure's 200 points.
        EXPECT_EQ(glyphs[0].x, ScaleX(100 + 100) - extent.cx / 2) << "centred over the measure";
        EXPECT_EQ(glyphs[0].y, StaffPositionY(8) - ScaleY(9));
        // Records up to the mark are passed over. What remains must be exactly two pen moves, the
        // left and then the right end of the bar.
        std::vector<int> strokes;
        for (const EmfRecord* r : rec.Of(EMR_MOVETOEX))
            if (r->index > rec.MarkIndex())
                strokes.push_back(r->points[0].x);
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[0], ScaleX(100 + c.x1));
        EXPECT_EQ(strokes[1], ScaleX(100 + c.x2));
    }
}

// ---------------------------------------------------------------------------
// Tablature numbers

TEST_F(MarkDrawing, ATabNumberIsWrittenCentredAndADeadNoteIsItsGlyphAlone)
{
    std::vector<uint8_t> tab(kTabNoteLength, 0);
    SetEventKindAndVoice(tab.data(), KindTabNote, 0);
    tab[3] = kTabNoteLength;
    SetEventX(tab.data(), 40);
    // Byte 12 is the staff position and byte 13 the fret number.
    tab[12] = 4;
    tab[13] = 12;
    const std::vector<Glyph> number = Record([&](HDC dc) { DrawTabNumber(dc, tab.data()); });
    EXPECT_EQ(TextOf(number, false), L"12");
    EXPECT_TRUE(TextOf(number, true).empty());
    ASSERT_FALSE(number.empty());
    EXPECT_LT(number[0].x, X()) << "centred on the event's x";

    // This code turns the same record into a dead note: its fret 12 is still stored but must not
    // be written.
    tab[5] = 0x30;
    const std::vector<Glyph> dead = Record([&](HDC dc) { DrawTabNumber(dc, tab.data()); });
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_TRUE(dead[0].music);
    EXPECT_EQ(dead[0].code, 0xC0);
    // Unlike the number, the dead note's glyph starts at the event's x and is not centred on it.
    EXPECT_EQ(dead[0].x, X());
    EXPECT_EQ(dead[0].y, StaffPositionY(4));
}

// ---------------------------------------------------------------------------
// Symbol marks

TEST_F(MarkDrawing, SymbolMarksDrawTheirGlyphPairsCentredOnTheirX)
{
    // A second glyph of 0 stands for a mark of one glyph. Codes 2 and 130 are both listed because
    // they draw the same glyph.
    struct Case {
        uint8_t code;
        wchar_t first, second;
    } cases[] = {{2, 0x70, 0}, {130, 0x70, 0}, {8, 0x53, 0x7A}, {10, 0x66, 0x70}, {6, 0xC4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        std::vector<uint8_t> mark = MarkRecord(c.code, 50, 12);
        // The x argument is already the place on the row, 90 for the measure plus the mark's own
        // 50, which is why 140 is expected below and not the record's 50.
        const std::vector<Glyph> glyphs = Record(
            [&](HDC dc) { DrawSymbolMark(dc, mark.data(), static_cast<int16_t>(90 + 50), MarkVertical(mark.data()), 0); });
        ASSERT_EQ(glyphs.size(), c.second ? 2u : 1u);
        const int w1 = Width(static_cast<uint8_t>(c.first), F());
        const int w2 = c.second ? Width(static_cast<uint8_t>(c.second), F()) : 0;
        EXPECT_EQ(glyphs[0].code, c.first);
        // A pair is centred as one unit: with widths 10 and 6 the first glyph starts 8 left of x
        // and the second follows 10 further on.
        EXPECT_EQ(glyphs[0].x, ScaleX(140) - (w1 + w2) / 2);
        EXPECT_EQ(glyphs[0].y, StaffPositionY(12));
        if (c.second) {
            EXPECT_EQ(glyphs[1].code, c.second);
            EXPECT_EQ(glyphs[1].x, glyphs[0].x + w1);
        }
    }
    // An articulation code draws its row of the articulation table.
    std::vector<uint8_t> fermata = MarkRecord(172 + 3, 50, 12);
    // Code 172 is the first row of the table, so 175 stands for row 3, the fermata.
    const std::vector<Glyph> glyphs =
        Record([&](HDC dc) { DrawSymbolMark(dc, fermata.data(), 140, 12, 0); });
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].code, 0xBE);
    // A cue mark is drawn at the cue size.
    std::vector<uint8_t> cue = MarkRecord(2, 50, 12);
    cue[6] = 0x20;
    EXPECT_EQ(Record([&](HDC dc) { DrawSymbolMark(dc, cue.data(), 140, 12, 0); })[0].fontHeight,
              StaffSizeMetrics.cueSize);
}

TEST_F(MarkDrawing, OctaveLinesJoinOnlyOnTheirOwnRowAndAnEndAloneDrawsItsHook)
{
    // The table remembers, for each row the cursor selects, an octave line that has been started
    // but not ended. It is cleared so that no start left by earlier drawing can pair with an end
    // here.
    memset(ExtensionLineTable, 0, sizeof ExtensionLineTable);
    ExtensionLineCursor = 0;
    // Code 16 starts the octave-up line and 17 ends it.
    std::vector<uint8_t> start = MarkRecord(16, 0, 14), end = MarkRecord(17, 0, 14);
    MetafileRecorder joined;
    const std::vector<Glyph> both = Record(
        [&](HDC dc) {
            // The start only notes itself in the table; the dashed line is drawn when the end
            // arrives on the same row, so the order of the two calls matters.
            DrawSymbolMark(dc, start.data(), 100, 14, 0);
            DrawSymbolMark(dc, end.data(), 300, 14, 0);
        },
        &joined);
    ASSERT_EQ(both.size(), 3u) << "8va, then the end's hook of two glyphs";
    EXPECT_EQ(both[0].code, 0xC3);
    EXPECT_EQ(both[1].code, 0x5F);
    EXPECT_EQ(both[2].code, 0xC8);
    // The hook's two glyphs are centred on x together, and the corner overlaps the line by one
    // unit. With widths 10 and 6 around 300 the line starts at 292 and the corner at 292 + 10 - 1
    // = 301.
    const int endX1 = ScaleX(300) - (Width(0x5F, F()) + Width(0xC8, F())) / 2;
    EXPECT_EQ(both[2].x, endX1 + Width(0x5F, F()) - 1);
    EXPECT_GT(joined.Count(EMR_LINETO), 0) << "the dashed line between them";
    EXPECT_FALSE(ExtensionLineTable[0].open);

    // A start on one row and an end on the next: no line, the end still has its hook.
    Record([&](HDC dc) { DrawSymbolMark(dc, start.data(), 100, 14, 0); });
    // The open entry is the precondition for the next step: without it, the missing line would
    // prove nothing about rows.
    ASSERT_TRUE(ExtensionLineTable[0].open);
    // Moving the cursor stands in for going on to the next row.
    ExtensionLineCursor = 1;
    MetafileRecorder apart;
    const std::vector<Glyph> hook = Record([&](HDC dc) { DrawSymbolMark(dc, end.data(), 300, 14, 0); }, &apart);
    EXPECT_EQ(hook.size(), 2u);
    EXPECT_EQ(apart.Count(EMR_LINETO), 0);
    EXPECT_TRUE(ExtensionLineTable[0].open) << "the first row's line stays open";

    // The octave-down end's hook moves left by the width of 0x71 less one.
    std::vector<uint8_t> down = MarkRecord(19, 0, -4);
    // Code 19 ends an octave-down line. The cursor is still on row 1, where nothing has been
    // started, so only the hook is drawn.
    const std::vector<Glyph> downHook = Record([&](HDC dc) { DrawSymbolMark(dc, down.data(), 300, -4, 0); });
    ASSERT_EQ(downHook.size(), 2u);
    EXPECT_EQ(downHook[1].code, 0xC7);
    const int downX1 = ScaleX(300) - (Width(0x5F, F()) + Width(0xC7, F())) / 2;
    // The one-unit overlap and the "less one" of the shift cancel out; both are written so that
    // each rule can be seen.
    EXPECT_EQ(downHook[1].x, downX1 + Width(0x5F, F()) - 1 + 1 - Width(0x71, F()));

    // Drawn as a drag image, a start opens nothing.
    ExtensionLineCursor = 2;
    // The last argument, 1 here and 0 elsewhere, marks the drag image.
    Record([&](HDC dc) { DrawSymbolMark(dc, start.data(), 100, 14, 1); });
    EXPECT_FALSE(ExtensionLineTable[2].open);
    // The first row's line was left open on purpose above, so the table is cleared again for later
    // drawing.
    ExtensionLineCursor = 0;
    memset(ExtensionLineTable, 0, sizeof ExtensionLineTable);
}

// ---------------------------------------------------------------------------
// Tempo marks

TEST_F(MarkDrawing, ATempoMarkWritesItsNoteEqualsAndTempoOrSecondNote)
{
    // Bit 0x80 of a note byte adds the dot and the low bits choose the note: 0x81 is the dotted
    // half and 0x83 the dotted eighth. The music and text columns are compared apart because the
    // two fonts are recorded separately.
    struct Case {
        const char* name;
        uint8_t note, second;
        int16_t tempo;
        std::wstring music, text;
    } cases[] = {
        {"quarter = 120", 2, 0, 120, L"\x71", L" = 120"},
        {"dotted half: a space before the dot", 0x81, 0, 60, L"\x68\x20\x2E", L" = 60"},
        {"dotted eighth: the dot alone", 0x83, 0, 90, L"\x65\x2E", L" = 90"},
        {"a note code past the table is the quarter", 9, 0, 100, L"\x71", L" = 100"},
        {"metric equation", 2, 0x81, 0, L"\x71\x68\x20\x2E", L" = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> mark = TempoRecord(c.note, c.second, c.tempo);
        // The position is given straight in device units, so 200 and 300 are expected without
        // scaling.
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawTempoMark(dc, mark.data(), 200, 300); });
        EXPECT_EQ(TextOf(glyphs, true), c.music);
        EXPECT_EQ(TextOf(glyphs, false), c.text);
        ASSERT_FALSE(glyphs.empty());
        // The note is a quarter larger than its text: a text size of 16 device units gives 16 * 5
        // / 4 = 20, and the note then stands 20 / 8 = 2 units higher.
        const int gs = ScaleY(12) * 5 / 4;
        EXPECT_EQ(glyphs[0].x, 200);
        EXPECT_EQ(glyphs[0].y, 300 - gs / 8) << "the note stands an eighth of its size higher";
        EXPECT_EQ(glyphs[0].fontHeight, gs);
    }
    // Only the length byte is lowered while the bytes of the tempo fields remain, so the record's
    // own length must be what stops the drawing.
    std::vector<uint8_t> shortMark = TempoRecord(2, 0, 120);
    shortMark[3] = kGraphicMarkLength;
    EXPECT_TRUE(Record([&](HDC dc) { DrawTempoMark(dc, shortMark.data(), 200, 300); }).empty())
        << "a record too short to hold the tempo fields";
}

// ---------------------------------------------------------------------------
// Chord symbols

TEST_F(MarkDrawing, AChordNameWritesSuperscriptsAndMusicFontFlatsBeforeItsBass)
{
    std::vector<uint8_t> chord = ChordRecord(0x00, L"7(b9)", 2);   // C, custom "7(b9)", bass E
    wchar_t name[64];
    // The result counts the name without its bass: "C7(b9)" has 6 characters, though the buffer
    // goes on with "/E".
    ASSERT_EQ(FormatChordName(chord.data(), name, 64), 6);
    ASSERT_STREQ(name, L"C7(b9)/E");
    const TextStyleRecord style = CurrentSettings->chordStyle;
    const int s = ScaleY(style.size);
    const int Y = 300;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawChordSymbolText(dc, 200, Y, chord.data()); });
    ASSERT_EQ(glyphs.size(), 8u);
    struct Expect {
        // Everything between the root and the bass is superscript at three quarters of the size, a
        // quarter of it higher; the flat keeps the full size in the music font and rises by half.
        // With s = 16 the 7 is 12 high at Y - 4 and the flat 16 high at Y - 8. The slash and the
        // bass return to the name's size and baseline.
        wchar_t c;
        bool music;
        int size, y;
    } expect[] = {{L'C', false, s, Y},          {L'7', false, 3 * s / 4, Y - s / 4}, {L'(', false, 3 * s / 4, Y - s / 4},
                  {0x62, true, s, Y - s / 2},   {L'9', false, 3 * s / 4, Y - s / 4}, {L')', false, 3 * s / 4, Y - s / 4},
                  {L'/', false, s, Y},          {L'E', false, s, Y}};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(glyphs[i].code, expect[i].c);
        EXPECT_EQ(glyphs[i].music, expect[i].music);
        EXPECT_EQ(glyphs[i].fontHeight, expect[i].size);
        EXPECT_EQ(glyphs[i].y, expect[i].y);
    }
    EXPECT_LT(glyphs[0].x, 200) << "the name starts a fifth of its width left of x";

    // A root with a sharp: the music-font sharp at the larger accidental size.
    std::vector<uint8_t> sharp = ChordRecord(0x13, nullptr, -1);   // F#
    // In the root byte the low digit is the note, 3 for F, and the high digit 1 is the sharp.
    const std::vector<Glyph> fSharp = Record([&](HDC dc) { DrawChordSymbolText(dc, 200, Y, sharp.data()); });
    ASSERT_GE(fSharp.size(), 2u);
    EXPECT_TRUE(fSharp[1].music);
    EXPECT_EQ(fSharp[1].code, 0x23);
    // With s = 18 the sharp is 14 * 18 / 9 = 28 high and stands 5 * 18 / 12 = 7 units above the
    // baseline.
    EXPECT_EQ(fSharp[1].fontHeight, 14 * s / 9);
    EXPECT_EQ(fSharp[1].y, Y - 5 * s / 12);
}

TEST_F(MarkDrawing, FretDiagramsComeFromTheFaceTheirFieldNames)
{
    // The faces must be registered before the first drawing, since each diagram is checked by the
    // face name it was drawn with.
    AddFretFaces();
    struct Case {
        const char* name;
        // The low byte is the diagram's glyph and bits 8-9 pick the face: 0x0143 is glyph 0x43 of
        // the second face. A custom name overrides both and gives glyph 0xE1 of the second face.
        uint16_t field;
        bool custom;
        const wchar_t* face;
        wchar_t glyph;
    } cases[] = {
        {"bits 8-9 clear: the first face", 0x0043, false, L"FretsA", 0x43},
        {"bit 8: the second face", 0x0143, false, L"FretsB", 0x43},
        {"bit 9: the third face", 0x0243, false, L"FretsC", 0x43},
        {"a custom name: the blank diagram", 0x0043, true, L"FretsB", 0xE1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> chord = ChordRecord(0x00, c.custom ? L"?" : nullptr, -1);
        // Bit 2 of byte 6 asks for the diagram; the field at 14 alone draws nothing.
        chord[6] |= 0x04;
        SetEvU16(chord.data(), 14, c.field);
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawChordSymbolText(dc, 200, 300, chord.data()); });
        ASSERT_FALSE(glyphs.empty());
        // The diagram is drawn after the name, so it is the last glyph however long the name is.
        const Glyph& diagram = glyphs.back();
        EXPECT_EQ(diagram.face, c.face);
        EXPECT_EQ(diagram.code, c.glyph);
        EXPECT_EQ(diagram.x, 200 - ScaleX(10));
        EXPECT_EQ(diagram.y, 300 + ScaleY(25));
        EXPECT_EQ(diagram.fontHeight, ScaleY(30));
        EXPECT_EQ(glyphs[0].y, 300 - ScaleY(25)) << "the name moves up over the diagram";
    }
    // Without the diagram flag: no diagram, the name on its own line.
    std::vector<uint8_t> plain = ChordRecord(0x00, nullptr, -1);
    // Just the root C is left, a single glyph on the baseline that was passed in.
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawChordSymbolText(dc, 200, 300, plain.data()); });
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].y, 300);
}

// Drawing changes the record here: a negative offset is set to 0 in the event and not merely
// clipped for this one drawing.
TEST_F(MarkDrawing, AChordSymbolLeftOfItsMeasureIsDrawnAndKeptAtOffsetZero)
{
    std::vector<uint8_t> chord = ChordRecord(0x04, nullptr, -1);   // G
    SetEventX(chord.data(), -15);
    entry_.chordLine = 20;
    const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawChordSymbol(chord.data(), &entry_, dc); });
    EXPECT_EQ(EventX(chord.data()), 0) << "the event itself keeps offset 0";
    std::vector<uint8_t> atZero = ChordRecord(0x04, nullptr, -1);
    // A second symbol stored at 0 serves as reference, so the x can be compared without repeating
    // how a name is centred.
    const std::vector<Glyph> reference = Record([&](HDC dc) { DrawChordSymbol(atZero.data(), &entry_, dc); });
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(glyphs[0].x, reference[0].x);
    // The chord line is counted in half line spaces above the row: 20 * 6 / 2 = 60 up from 200
    // gives 140.
    EXPECT_EQ(glyphs[0].y, ScaleY(200 - 20 * 6 / 2));
}

// ---------------------------------------------------------------------------
// A generated score of every kind and a note drawn straight into a window

TEST_F(MarkDrawing, AScoreOfEveryKindIsDrawnAtEveryScale)
{
    GeneratedScoreShape shape;
    shape.staves = 2;
    shape.measures = 4;
    GenerateScore(shape);
    // The page size is set after the score has been generated and before a page image is drawn
    // from the view.
    ViewState& view = *CurrentView;
    view.pageWidth = 612;
    view.pageHeight = 792;
    ASSERT_GT(CurrentDocument->header.pageCount, 0);
    // Two screen scales and one print resolution. The check is only that each page gets some ink,
    // as exact places are the business of the other tests.
    for (PageTarget target : {PageTarget{100, 0}, PageTarget{25, 0}, PageTarget{100, 300}}) {
        // The trace shows the resolution for a printed page and the percentage for a screen page,
        // whose dpi is 0.
        SCOPED_TRACE(target.dpi ? target.dpi : target.percent);
        std::unique_ptr<DibCanvas> page = DrawPageImage(0, target);
        ASSERT_TRUE(page);
        EXPECT_GT(page->CountInk(), 0);
    }
}

TEST_F(MarkDrawing, ANoteDrawnDirectlyLandsInThePaneWhereItsMeasureIs)
{
    LaidOutScoreShape shape;
    // Ties and slurs are left out of the score.
    shape.ties = shape.slurs = false;
    ASSERT_TRUE(GenerateLaidOutScore(shape));
    // A whole note in the second measure of the first staff, below the staff.
    std::vector<uint8_t> note = NoteRecord(1, -4);
    SetEventX(note.data(), 10);
    SystemNode* system = SystemOfMeasure(1);
    ASSERT_TRUE(system);
    SystemStaffEntry* entry = FindRowEntry(system, 0, 0);
    ASSERT_TRUE(entry);
    // Where it lands on the page: the view's origin puts that place into a
    // small window in the screen's corner (other tests look at the middle).
    {
        MetafileRecorder probe;
        // This first drawing goes into a metafile only to make DrawEventDirect fill RowDrawState,
        // from which the note's place on the page is computed before a window exists.
        DrawEventDirect(probe.dc(), 1, note.data());
    }
    EXPECT_EQ(RowDrawState.entry, entry) << "the row is set up as the page walk sets it";
    EXPECT_EQ(RowDrawState.rowKind, entry->kind);
    const int x = ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + 10));
    const int y = StaffPositionY(-4);
    // The origin is subtracted from page coordinates: a note at x = 340 gets the origin 300 and
    // lands at 40 in the pane.
    CurrentView->windowOrigin[0] = x - 40;
    CurrentView->windowOrigin[1] = y - 40;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StvDirectPane";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&wc);
    HWND pane = CreateWindowW(L"StvDirectPane", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_TRUE(pane);
    HDC dc = GetDC(pane);
    // The y passed for a glyph is its baseline, so the context needs this alignment, and a
    // transparent background keeps the text's cell from being painted.
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    RECT all = {0, 0, 100, 80};
    // The pane is filled directly, without waiting for a paint message, so any ink found later
    // comes from the note.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawEventDirect(dc, 1, note.data());
    DibCanvas screen(100, 80);
    ASSERT_TRUE(screen.CaptureWindow(pane));
    // A box around (40, 40), from 36 to 56 across and from 28 to 44 down. A handful of dark pixels
    // is enough, so the test does not hang on the glyph's exact shape.
    const RECT head = {40 - 4, 40 - 12, 40 + 16, 40 + 4};
    EXPECT_GT(screen.CountInk(head), 5) << "the note's head at its place in the pane";
    screen.SavePng(L"direct-note-pane.png");
    // The view outlives this test's window, so its origin is put back.
    CurrentView->windowOrigin[0] = CurrentView->windowOrigin[1] = 0;

    // A measure without a system draws nothing and leaves the context as it was.
    const DcState before = DcState::Of(dc);
    // Measure 500 lies past the end of the score, so no system is found for it.
    DrawEventDirect(dc, 500, note.data());
    DcState after = DcState::Of(dc);
    EXPECT_TRUE(after == before);
    // The context belongs to the window and is given back before the window goes.
    ReleaseDC(pane, dc);
    DestroyWindow(pane);
}
