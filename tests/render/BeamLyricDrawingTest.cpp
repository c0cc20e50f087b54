// Beam groups and lyrics drawn on a staff row: beams as the polygons of their
// bars (plain GDI while drag feedback is on), every stem reaching the main
// beam's line, secondary and partial beams a level apart on it, groups
// continued into the next measure and across the rows of a staff, tuplet
// numbers and brackets; lyric syllables centred or left-aligned and their
// extender lines.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "NoteDrawingFixture.h"
#include "PageImages.h"
#include "../files/ScoreGenerator.h"

namespace {

// One beam of a group before packing. X values count from the measure's content start and heights
// are staff positions. Only the first entry's heights matter in these tests; later levels follow
// its line and leave them 0. The level byte also carries the bits 0x80 and 0x40 of a partial beam.
struct BeamEntry {
    int16_t startX, endX;
    int8_t startHeight, endHeight;
    uint8_t level, tuplet, side;
    int8_t partialLength;
};

// A beam group of staff 0, row `row`, voice 0 with its entries; `room`
// entries fit its length (the count byte says entries.size()).
std::vector<uint8_t> GroupRecord(uint8_t flags6, uint8_t flags7, const std::vector<BeamEntry>& entries, int room = -1,
                                 int row = 0)
{
    if (room < 0)
        room = static_cast<int>(entries.size());
    // The length the record claims, which can be shorter than its entries need. The buffer is
    // still sized for all of them, so the loop below stays in bounds: three entries with room for
    // one claim one segment but store three, and a reader trusting the count byte would draw the
    // extra two.
    const size_t length = kBeamSegmentsAt + kBeamSegmentLength * room;
    std::vector<uint8_t> group(std::max<size_t>(length, kBeamSegmentsAt + kBeamSegmentLength * entries.size()), 0);
    SetEventKindAndVoice(group.data(), KindBeamGroup, 0);
    // The length is stored in one byte, so header and segments together must stay within 255.
    group[3] = static_cast<uint8_t>(length);
    SetEventStaffRow(group.data(), 0, row);
    group[5] = static_cast<uint8_t>(entries.size());
    group[6] = flags6;
    group[7] = flags7;
    // Bytes of a segment that aren't set here keep the zeros the buffer was filled with.
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* at = group.data() + BeamSegmentAt(static_cast<int>(i));
        const BeamEntry& e = entries[i];
        SetEvI16(at, 0, e.startX);
        SetEvI16(at, 2, e.endX);
        at[4] = static_cast<uint8_t>(e.startHeight);
        at[5] = static_cast<uint8_t>(e.endHeight);
        at[8] = e.level;
        at[9] = e.tuplet;
        at[12] = static_cast<uint8_t>(e.partialLength);
        at[13] = e.side;
    }
    return group;
}

// Puts beamed notes (x, position, stem byte, row) into a measure of the open
// score.
void AddBeamedNotes(int16_t measure, const std::vector<std::vector<int>>& notes, uint8_t code = 4)
{
    uint16_t time = 0;
    for (const std::vector<int>& n : notes) {
        uint8_t* note = OpenEventSpace(measure, time, kNoteLength);
        ASSERT_NE(note, nullptr);
        const std::vector<uint8_t> record = NoteRecord(code, n[1], static_cast<uint8_t>(n[2]));
        // The copy overwrites the whole record, header included, so time, x, row and the beamed
        // flag have to be set after it.
        memcpy(note, record.data(), kNoteLength);
        SetEventTime(note, time);
        SetEventX(note, static_cast<int16_t>(n[0]));
        SetEventStaffRow(note, 0, n.size() > 3 ? n[3] : 0);
        note[6] = kNoteBeamed;
        time = static_cast<uint16_t>(time + 120);
    }
}

// The corners in the order recorded: p[0] and p[1] are the start and end of one long edge, and
// p[3] lies under p[0] by the bar's thickness.
struct Bar {
    POINT p[4];
};

class BeamDrawing : public NoteDrawing {
protected:
    void SetUp() override
    {
        NoteDrawing::SetUp();
        DragFeedbackFlag = 1;   // bars as plain GDI polygons
        // Some tests put notes into measure 1, either as a second case or as the continuation of a
        // group.
        ASSERT_TRUE(EnsureMeasure(1));
    }

    // The bars and glyphs of a beam group drawn on the fixture's row.
    std::vector<Glyph> Draw(std::vector<uint8_t>& group, std::vector<Bar>* bars, SystemStaffEntry* entry = nullptr,
                            int measure = 0)
    {
        MetafileRecorder rec;
        const std::vector<Glyph> glyphs = Record(
            [&](HDC dc) { DrawBeamGroup(dc, group.data(), DocumentMeasure(measure), entry ? entry : &entry_); }, &rec);
        // Bars are kept in drawing order, which the tests match to the order of the group's
        // entries. The vector is cleared first, so one can serve several drawings; null skips the
        // collection.
        if (bars) {
            bars->clear();
            for (const EmfRecord* r : rec.Of(EMR_POLYGON16))
                if (r->points.size() == 4)
                    bars->push_back({{r->points[0], r->points[1], r->points[2], r->points[3]}});
        }
        return glyphs;
    }

    // Widths of the up-stem glyph 0xC7 and the down-stem glyph 0xC8. Their difference moves an up
    // stem from the note's x to where it stands, and the beam's start with it.
    int WU() const { return Width(0xC7, F()); }
    int WD() const { return Width(0xC8, F()); }
    int Shift(bool above) const
    {
        // DrawThickLine moves a bar off the line by this much.
        const int h = MulDiv(9, ScaleY(static_cast<int16_t>(4 * 6)), 1000) / 2;
        const int t = Thickness();
        // A beam above has its lower edge h past the line and its body over it; one below has its
        // upper edge h before the line. With h 1 and a thickness of 4 the top edge moves by -3 or
        // -1.
        return above ? h - t : -h;
    }
    int Thickness() const
    {
        const int S = ScaleY(6);
        // Half a staff space rounded up, times the percentage in the settings, never under 1. A
        // space of 8 units gives 9 / 2 = 4, and at 50 percent 2. Multiplying before dividing keeps
        // the small values from vanishing.
        return std::max(1, ((S + 1) / 2 * CurrentSettings->beamThickness) / 100);
    }
};

int LineAt(int x1, int y1, int x2, int y2, int x)
{
    // Height of the beam line at x, the fraction cut off towards zero: from (0,10) to (40,20) at
    // 15 it is 10 + 150 / 40 = 13. Equal x values return y1 rather than divide by zero, and the
    // product is taken in 64 bits.
    return x2 == x1 ? y1 : y1 + static_cast<int>(int64_t(y2 - y1) * (x - x1) / (x2 - x1));
}

} // namespace

TEST_F(BeamDrawing, EveryStemOfAGroupReachesItsBeamUpAndDown)
{
    const struct {
        const char* name;
        uint8_t stem;
        uint8_t side;
        int8_t h0, h1;
    } cases[] = {
        {"stems up, beam above, rising", 0x00, 0x00, 12, 14},
        {"stems down, beam below, falling", 0x80, 0x0C, 0, -2},
    };
    // Each case uses a measure of its own; in a shared one the first case's notes would also be
    // found at the same places.
    int measure = 0;
    for (const auto& c : cases) {
        AddBeamedNotes(static_cast<int16_t>(measure), {{10, 4, c.stem}, {30, 6, c.stem}, {50, 5, c.stem}, {70, 7, c.stem}});
        std::vector<uint8_t> group = GroupRecord(0, 0, {{10, 70, c.h0, c.h1, 1, 0, c.side, 0}});
        std::vector<Bar> bars;
        const std::vector<Glyph> glyphs = Draw(group, &bars, nullptr, measure++);
        // Bit 0x08 of the side byte puts the beam's start below the notes, and bit 0x04 does the
        // same for its end.
        const bool above = !(c.side & 0x08);
        ASSERT_EQ(bars.size(), 1u) << c.name;
        // Content starts at 100 in the fixture, so a note at x 10 is at ScaleX(110).
        const int x1 = ScaleX(110) + (above ? WU() - WD() : 0), x2 = ScaleX(170);
        const int y1 = StaffPositionY(c.h0), y2 = StaffPositionY(c.h1);
        EXPECT_EQ(bars[0].p[0].x, x1) << c.name;
        EXPECT_EQ(bars[0].p[1].x, x2 + ((c.side & 0x04) ? WD() : WU())) << c.name;
        EXPECT_EQ(bars[0].p[0].y, y1 + Shift(above)) << c.name;
        EXPECT_EQ(bars[0].p[1].y, y2 + Shift(above)) << c.name;
        // One stem per note, each from its head to the beam line.
        const uint8_t stemGlyph = above ? 0xC7 : 0xC8;
        std::vector<Glyph> stems = OfCode(glyphs, stemGlyph);
        const int step = ScaleX(6);
        const int xs[] = {10, 30, 50, 70};
        const int ps[] = {4, 6, 5, 7};
        for (int i = 0; i < 4; ++i) {
            const int x = ScaleX(static_cast<int16_t>(100 + xs[i]));
            // A stem's glyphs are recorded at the note's x, but an up stem stands further right.
            // The column is therefore looked up by x, and the beam's height is taken at sx.
            const int sx = x + (above ? WU() - WD() : 0);
            // A long stem is several glyphs stacked at one x: the first sits at the head and the
            // last is the one that meets the beam.
            std::vector<Glyph> column;
            for (const Glyph& g : stems)
                if (g.x == x)
                    column.push_back(g);
            ASSERT_FALSE(column.empty()) << c.name << " note " << i;
            EXPECT_EQ(column.front().y, StaffPositionY(ps[i])) << c.name << " note " << i;
            const int beamY = LineAt(x1, y1, x2, y2, sx);
            // The origin of the last glyph stays a step short of the beam, since the glyph itself
            // covers the rest. Up stems add ScaleY(1) to that and down stems 2 device units.
            const int end = above ? beamY + ScaleY(1) + step : beamY - 2 - step;
            EXPECT_EQ(column.back().y, end) << c.name << " note " << i << ": the stem ends at the beam";
        }
    }
}

TEST_F(BeamDrawing, SecondLevelAndPartialBeamsLieOnTheMainBeamsLine)
{
    AddBeamedNotes(0, {{10, 4, 0}, {30, 6, 0}, {50, 5, 0}, {70, 7, 0}}, 5);
    std::vector<uint8_t> group = GroupRecord(0, 0,
                                             {{10, 70, 12, 14, 1, 0, 0, 0},
                                              {10, 30, 0, 0, 2, 0, 0, 0},
                                              {70, 70, 0, 0, 0x80 | 0x40 | 2, 0, 0, 6}});
    std::vector<Bar> bars;
    Draw(group, &bars);
    ASSERT_EQ(bars.size(), 3u);
    const int t = Thickness();
    // From one level to the next: a quarter space of gap plus the bar's thickness. A space of 8
    // and a thickness of 4 give 6.
    const int g = ScaleY(6) / 4 + t;
    const int x1 = ScaleX(110) + WU() - WD(), x2 = ScaleX(170);
    const int y1 = StaffPositionY(12), y2 = StaffPositionY(14);
    // The second level: a level distance under the main beam, from the
    // first stem to the second.
    const Bar& second = bars[1];
    EXPECT_EQ(second.p[0].x, x1);
    EXPECT_EQ(second.p[1].x, ScaleX(130) + WU());
    // The expected height is taken on the main line at the corner's own x, so the bar must run
    // parallel to the main beam although its entry's heights are 0.
    EXPECT_EQ(second.p[0].y, LineAt(x1, y1, x2, y2, second.p[0].x) + g + Shift(true));
    EXPECT_EQ(second.p[1].y, LineAt(x1, y1, x2, y2, second.p[1].x) + g + Shift(true));
    // The partial beam points back from the last stem by its length.
    const Bar& partial = bars[2];
    EXPECT_EQ(partial.p[0].x, ScaleX(170) + WU() - WD());
    // Start and end of this entry are both 70; its direction comes from the level bits and its
    // extent from the partial length of 6, so p[1] lies left of p[0].
    EXPECT_EQ(partial.p[1].x, partial.p[0].x - ScaleX(6));
    EXPECT_EQ(partial.p[0].y, LineAt(x1, y1, x2, y2, partial.p[0].x) + g + Shift(true));
}

TEST_F(BeamDrawing, TheEntryCountIsHeldAgainstTheRecordLength)
{
    AddBeamedNotes(0, {{10, 4, 0}, {30, 6, 0}}, 5);
    // Each entry spans both notes on a level of its own, so the number of bars equals the number
    // of entries the drawing accepted.
    const std::vector<BeamEntry> entries = {{10, 30, 12, 12, 1, 0, 0, 0}, {10, 30, 0, 0, 2, 0, 0, 0},
                                            {10, 30, 0, 0, 3, 0, 0, 0}};
    std::vector<Bar> bars;
    std::vector<uint8_t> whole = GroupRecord(0, 0, entries);
    Draw(whole, &bars);
    EXPECT_EQ(bars.size(), 3u);
    // The kind byte says three, the record holds one.
    std::vector<uint8_t> short1 = GroupRecord(0, 0, entries, 1);
    Draw(short1, &bars);
    EXPECT_EQ(bars.size(), 1u);
    // A record too short for its first entry draws nothing.
    std::vector<uint8_t> empty = GroupRecord(0, 0, entries, 0);
    // With no room for the first entry there is no beam line for stems to reach, so neither glyphs
    // nor bars may appear.
    EXPECT_TRUE(Draw(empty, &bars).empty());
    EXPECT_TRUE(bars.empty());
}

TEST_F(BeamDrawing, AGroupContinuedIntoTheNextMeasureReachesItsNotesThere)
{
    RowDrawState.nextLeftOffset = 10;
    RowDrawState.contentWidth = 200;
    AddBeamedNotes(0, {{150, 4, 0}, {180, 6, 0}});
    AddBeamedNotes(1, {{5, 5, 0}, {25, 7, 0}});
    // The start x of 150 belongs to measure 0, while the end x of 25 counts from the content start
    // of measure 1.
    std::vector<uint8_t> group = GroupRecord(0x03, 0, {{150, 25, 12, 13, 1, 0, 0, 0}});
    std::vector<Bar> bars;
    const std::vector<Glyph> glyphs = Draw(group, &bars);
    ASSERT_EQ(bars.size(), 1u);
    // The distance between the two content starts: a width of 200 plus the next measure's left
    // offset of 10. It is scaled by itself and then added, as the expected positions below do, to
    // keep the rounding the same.
    const int next = ScaleX(210);
    EXPECT_EQ(bars[0].p[1].x, ScaleX(125) + next + WU());
    // Four stems: two here, two in the next measure.
    std::vector<int> columns;
    for (const Glyph& g : OfCode(glyphs, 0xC7))
        if (std::find(columns.begin(), columns.end(), g.x) == columns.end())
            columns.push_back(g.x);
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<int>{ScaleX(250), ScaleX(280), ScaleX(105) + next, ScaleX(125) + next}));
}

TEST_F(BeamDrawing, AStemOnTheOtherRowReachesAcrossToTheBeam)
{
    const uint8_t staves = CurrentDocument->header.staffCount;
    // One staff with two rows, as in piano notation; both the staff count and the row count are
    // put back at the end because the document and the staves are global.
    CurrentDocument->header.staffCount = 1;
    CurrentStaves[0].rows = 2;
    SystemStaffEntry rows[2] = {entry_, entry_};
    // The second row lies 60 units lower. Its top and bottom lines are 24 apart, four spaces of 6.
    rows[1].lyricLine = 260;
    rows[1].top = 236;
    rows[1].bottom = 260;
    rows[1].index = 1;
    SetRowDrawRow(&rows[0]);
    RowDrawState.contentLeft = 100;
    // The lower note sits on the bass row with its stem up to a beam between
    // the rows.
    AddBeamedNotes(0, {{10, 2, 0x80}, {40, 8, 0x00, 1}});
    // The height of -3 is on the upper row's scale, under its bottom line at 0 and so between the
    // rows.
    std::vector<uint8_t> group = GroupRecord(0, 0, {{10, 40, -3, -3, 1, 0, 0, 0}});
    std::vector<Bar> bars;
    const std::vector<Glyph> glyphs = Draw(group, &bars, &rows[0]);
    ASSERT_EQ(bars.size(), 1u);
    const std::vector<Glyph> up = OfCode(glyphs, 0xC7);
    ASSERT_FALSE(up.empty());
    // The difference of two scaled values rather than ScaleY(60), which could round to another
    // number.
    const int rowDistance = ScaleY(260) - ScaleY(200);
    // StaffPositionY works for the upper row, the one made current, so the distance between the
    // rows is added for a head on the lower one.
    EXPECT_EQ(up.front().y, StaffPositionY(8) + rowDistance) << "from the head on the lower row";
    EXPECT_EQ(up.back().y, StaffPositionY(-3) + ScaleY(1) + ScaleX(6)) << "to the beam";
    const std::vector<Glyph> down = OfCode(glyphs, 0xC8);
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(down.front().y, StaffPositionY(2));
    CurrentStaves[0].rows = 1;
    CurrentDocument->header.staffCount = staves;
}

TEST_F(BeamDrawing, ABracketedTripletLeavesAGapAroundItsNumber)
{
    AddBeamedNotes(0, {{10, 4, 0}, {40, 6, 0}, {70, 5, 0}});
    for (int bracket = 0; bracket < 2; ++bracket) {
        // Bit 0x02 of the second flag byte asks for the bracket; the tuplet value 3 asks for the
        // number in both rounds.
        std::vector<uint8_t> group = GroupRecord(0, bracket ? 0x02 : 0, {{10, 70, 13, 13, 1, 3, 0, 0}});
        MetafileRecorder rec;
        const std::vector<Glyph> glyphs =
            Record([&](HDC dc) { DrawBeamGroup(dc, group.data(), DocumentMeasure(0), &entry_); }, &rec);
        const std::vector<Glyph> three = OfCode(glyphs, 0xA3);
        ASSERT_EQ(three.size(), 1u) << "bracket " << bracket;
        // Midway between the outer notes: (10 + 70) / 2 = 40 from the content start at 100.
        const int cx = ScaleX(100 + 40);
        const int w = WU();
        const int S = ScaleY(6);
        const int beamY = StaffPositionY(13);
        if (!bracket) {
            // Without a bracket the number moves right by half a stem glyph's width and stands
            // half a space over the beam, and no lines are drawn.
            EXPECT_EQ(three[0].x, cx + w / 2);
            EXPECT_EQ(three[0].y, beamY - S / 2) << "above a level beam";
            EXPECT_EQ(rec.Count(EMR_LINETO), 0);
            continue;
        }
        EXPECT_EQ(three[0].x, cx);
        // Horizontal bracket pieces: none crosses the number.
        const int numberWidth = Width(0xA3, F());
        int pieces = 0;
        POINT from = {};
        for (const EmfRecord& r : rec.records()) {
            if (r.type == EMR_MOVETOEX && !r.points.empty())
                from = r.points[0];
            // Only horizontal pieces count; the bracket's vertical ends change y and are passed
            // over.
            if (r.type != EMR_LINETO || r.points.empty() || r.points[0].y != from.y)
                continue;
            ++pieces;
            const int a = std::min<int>(from.x, r.points[0].x), b = std::max<int>(from.x, r.points[0].x);
            // The gap reaches half the number's width and 2 units past the number on either side.
            // For a width of 10 at 200 no piece may enter the stretch from 193 to 217.
            EXPECT_TRUE(b <= cx - numberWidth / 2 - 2 || a >= cx + numberWidth * 3 / 2 + 2)
                << "piece " << a << ".." << b << " crosses the number at " << cx;
            EXPECT_EQ(from.y, beamY - S) << "a space above the beam";
        }
        EXPECT_EQ(pieces, 2) << rec.Dump();
        // The number's baseline is three quarters of a space below the bracket line, so the digit
        // straddles it: with a space of 8 that is 2 units above the beam.
        EXPECT_EQ(three[0].y, beamY - S + 3 * S / 4);
    }
}

TEST_F(BeamDrawing, ACueGroupIsDrawnAtSevenTenths)
{
    AddBeamedNotes(0, {{10, 4, 0}, {30, 6, 0}});
    std::vector<uint8_t> group = GroupRecord(0x20, 0, {{10, 30, 12, 12, 1, 0, 0, 0}});
    std::vector<Bar> bars;
    const std::vector<Glyph> glyphs = Draw(group, &bars);
    ASSERT_EQ(bars.size(), 1u);
    const int t = std::max(1, ((ScaleY(6) + 1) / 2 * CurrentSettings->beamThickness) / 100);
    // Seven tenths of the normal thickness, rounded to the nearest unit: 4 gives (28 + 5) / 10 =
    // 3.
    EXPECT_EQ(bars[0].p[3].y - bars[0].p[0].y, (t * 7 + 5) / 10);
    for (const Glyph& g : OfCode(glyphs, 0xC7))
        EXPECT_EQ(g.fontHeight, StaffSizeMetrics.cueSize);
}

// ---------------------------------------------------------------------------
// Lyrics

namespace {

std::vector<uint8_t> LyricRecord(const wchar_t* text, uint8_t flags, int verse = 0, int16_t x = 40)
{
    // The count includes the terminating zero, which the copying loop writes as well. "love" takes
    // 5 characters, 10 bytes.
    const size_t chars = wcslen(text) + 1;
    size_t length = kLyricText + 2 * chars;
    // Makes the record length even.
    length += length & 1;
    std::vector<uint8_t> lyric(length, 0);
    // A lyric keeps its verse number in the place where other events keep their voice.
    SetEventKindAndVoice(lyric.data(), KindLyric, static_cast<uint8_t>(verse));
    lyric[3] = static_cast<uint8_t>(length);
    lyric[6] = flags;
    SetEventX(lyric.data(), x);
    SetEvU16(lyric.data(), kLyricStyle, kTestTimes);
    SetEvU16(lyric.data(), kLyricStyle + 2, 12);
    for (size_t i = 0; i < chars; ++i)
        SetEvU16(lyric.data(), static_cast<int>(kLyricText + 2 * i), text[i]);
    return lyric;
}

int TimesWidth(const wchar_t* text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The same face and size that LyricRecord stores, scaled at the current zoom; any difference
    // would shift the expected centring and the extender's start.
    HFONT previous = SelectScoreFont(kTestTimes, dc, ScaleY(12), 0);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return size.cx;
}

struct Line {
    POINT from, to;
};

// A LineTo doesn't move the start point here, so each line is measured from the last MoveTo. That
// suits extenders, which are single strokes.
std::vector<Line> Lines(const MetafileRecorder& rec)
{
    std::vector<Line> out;
    POINT from = {};
    for (const EmfRecord& r : rec.records()) {
        if (r.index < rec.MarkIndex() || r.points.empty())
            continue;
        if (r.type == EMR_MOVETOEX)
            from = r.points[0];
        if (r.type == EMR_LINETO)
            out.push_back({from, r.points[0]});
    }
    return out;
}

} // namespace

TEST_F(NoteDrawing, LyricsAreCentredUnderTheirNoteOrLeftAligned)
{
    // The table is global and carries pending extenders from one syllable to the next. It is
    // cleared before, so that nothing old joins in, and after, because the extender case leaves an
    // entry behind.
    memset(ExtenderLineTable, 0, sizeof ExtenderLineTable);
    entry_.verseLine[1] = -6;
    const int X = ScaleX(140);
    // A centred syllable has its middle ScaleX(2) right of the note's x. A syllable that starts an
    // extender is left-aligned even without the 0x04 flag.
    const struct {
        const char* name;
        uint8_t flags;
        int verse;
        int x;
    } cases[] = {
        {"centred", 0, 0, X + ScaleX(2) - TimesWidth(L"love") / 2},
        {"left-aligned", 0x04, 0, X},
        {"followed by an extender", 0x01, 0, X},
        {"second verse", 0, 1, X + ScaleX(2) - TimesWidth(L"love") / 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> lyric = LyricRecord(L"love", c.flags, c.verse);
        const std::vector<Glyph> text = Record([&](HDC dc) { DrawLyric(&entry_, dc, lyric.data()); });
        ASSERT_EQ(text.size(), 4u) << c.name;
        EXPECT_EQ(text[0].code, L'l') << c.name;
        EXPECT_EQ(text[0].face, L"Times New Roman") << c.name;
        EXPECT_EQ(text[0].x, c.x) << c.name;
        // Verse lines are counted in half spaces, negative downwards: -6 * 6 / 2 is -18, so the
        // second verse stands at ScaleY(218).
        EXPECT_EQ(text[0].y, ScaleY(static_cast<int16_t>(200 - entry_.verseLine[c.verse] * 6 / 2))) << c.name;
    }
    memset(ExtenderLineTable, 0, sizeof ExtenderLineTable);
}

TEST_F(NoteDrawing, AnExtenderRunsToTheNextSyllableOrIsFlushedAtTheSystemsEnd)
{
    memset(ExtenderLineTable, 0, sizeof ExtenderLineTable);
    const int X = ScaleX(140);
    const int Y = ScaleY(200);
    std::vector<uint8_t> first = LyricRecord(L"Ah", 0x01);
    Record([&](HDC dc) { DrawLyric(&entry_, dc, first.data()); });
    // The extender starts 2 units after the end of the text.
    const int end = X + TimesWidth(L"Ah") + ScaleX(2);
    ASSERT_TRUE(ExtenderLineTable[0].pending);
    EXPECT_EQ(ExtenderLineTable[0].x0, end);
    // Until another syllable arrives the line is provisionally ended half a head's width before x
    // 500, and the flush below uses that end.
    EXPECT_EQ(ExtenderLineTable[0].x1, ScaleX(500) - StaffSizeMetrics.headWidth / 2);

    // "_" continuing the extender draws only its line, up to the next head.
    std::vector<uint8_t> under = LyricRecord(L"_", 0x02, 0, 90);
    MetafileRecorder rec;
    const std::vector<Glyph> text = Record([&](HDC dc) { DrawLyric(&entry_, dc, under.data()); }, &rec);
    EXPECT_TRUE(text.empty());
    std::vector<Line> lines = Lines(rec);
    ASSERT_EQ(lines.size(), 1u) << rec.Dump();
    // When half of a scaled unit comes to 0 the line is raised by one device unit: ScaleX(1) of 1
    // gives a lift of 1, ScaleX(1) of 3 gives none.
    const int lift = ScaleX(1) / 2 < 1 ? 1 : 0;
    EXPECT_EQ(lines[0].from.x, end);
    // A lone "_" lets the line run on under its own note, past the head by one unit.
    EXPECT_EQ(lines[0].to.x, ScaleX(190) + StaffSizeMetrics.headWidth + ScaleX(1));
    EXPECT_EQ(lines[0].from.y, Y - lift);
    EXPECT_FALSE(ExtenderLineTable[0].pending) << "the pending line was taken";

    // An extender still pending at the system's end is drawn there.
    Record([&](HDC dc) { DrawLyric(&entry_, dc, first.data()); });
    MetafileRecorder flush;
    Record([&](HDC dc) { FlushExtenderLines(dc); }, &flush);
    lines = Lines(flush);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from.x, end);
    EXPECT_EQ(lines[0].to.x, ScaleX(500) - StaffSizeMetrics.headWidth / 2);
    EXPECT_FALSE(ExtenderLineTable[0].pending);

    // A syllable continuing the extender with text of its own: the line up to
    // it, the text after the marker written at its place.
    Record([&](HDC dc) { DrawLyric(&entry_, dc, first.data()); });
    std::vector<uint8_t> more = LyricRecord(L"_men", 0x02, 0, 90);
    MetafileRecorder both;
    const std::vector<Glyph> men = Record([&](HDC dc) { DrawLyric(&entry_, dc, more.data()); }, &both);
    // The leading "_" is only a marker and isn't written, which leaves the three letters of "men".
    ASSERT_EQ(men.size(), 3u);
    EXPECT_EQ(men[0].code, L'm');
    EXPECT_EQ(men[0].x, ScaleX(190));
    lines = Lines(both);
    ASSERT_EQ(lines.size(), 1u);
    // The line stops 4 units before the syllable so that it doesn't touch the text.
    EXPECT_EQ(lines[0].to.x, ScaleX(190) - ScaleX(4));
    memset(ExtenderLineTable, 0, sizeof ExtenderLineTable);
}

// ---------------------------------------------------------------------------
// A generated page of notation

namespace {

// Calls visit with each live note on row 0 of staff 0, in storage order; a measure that doesn't
// exist gives no calls.
template <typename Visit>
void ForEachNoteOfStaff0(int m, Visit visit)
{
    MeasureNode* node = DocumentMeasure(m);
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    // Records have varying lengths, so the walk steps by the length just read. A length of 0 means
    // there is no further record and ends the loop; without that test the offset would stop
    // advancing.
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        const uint8_t* r = area + offset;
        if (!EventDeleted(r) && EventKind(r) == KindNote && EventStaff(r) == 0 && EventRow(r) == 0)
            visit(r);
    }
}

class NotationPage : public RenderFixture {
protected:
    void TearDown() override
    {
        PrintingFlag = 0;
        RenderFixture::TearDown();
    }
};

} // namespace

TEST_F(NotationPage, EveryNoteOfThePageIsDrawnAtItsPlaceWithItsLyrics)
{
    LaidOutScoreShape shape;
    shape.notation = true;
    shape.measures = 8;
    ASSERT_TRUE(GenerateLaidOutScore(shape));
    // Done before the rows are read below, because the expected heights come from the positions
    // stored in the system's entries.
    PositionPageStaves(0);
    SetZoomPercent(100);
    CurrentView->secondRect[2] = 5000;
    CurrentView->secondRect[3] = 5000;
    MetafileRecorder rec;
    // Depends on the zoom set above, as the page size is scaled with it.
    const RECT rect{0, 0, ScaleX(CurrentView->pageWidth), ScaleY(CurrentView->pageHeight)};
    SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
    SetBkMode(rec.dc(), TRANSPARENT);
    rec.Mark();
    DrawPage(&rect, rec.dc(), 0, 0);
    rec.Finish();
    const std::vector<Glyph> glyphs = Written(rec);

    // Each note of the first staff: a glyph written at its x and staff position.
    const PageNode* page = GetPageNode(0);
    ASSERT_NE(page, nullptr);
    SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem));
    int checked = 0;
    std::wstring text;
    for (int s = 0; s < page->systemCount && system; ++s, system = system->next) {
        const SystemStaffEntry& row = system->entries[0];
        for (int m = system->firstMeasure; m < system->firstMeasure + system->measureCount; ++m) {
            const MeasureNode* node = DocumentMeasure(m);
            // The left offset is read as an unsigned byte, so 0xC8 adds 200 instead of subtracting
            // 56.
            const int contentLeft = int(node->attr.position) + static_cast<uint8_t>(node->attr.leftOffset);
            ForEachNoteOfStaff0(m, [&](const uint8_t* note) {
                int x = ScaleX(static_cast<int16_t>(contentLeft + EventX(note)));
                // Notes of duration code 1 are expected 2 units further left than their stored x.
                if (EventDurationCode(note) == 1)
                    x -= ScaleX(2);
                const int p = EventStaffPosition(note);
                // Rounds the division by 8 to the nearest unit on both sides of zero, where C++
                // would cut towards zero. With four spaces scaled to 33, position 5 gives (165 +
                // 4) / 8 = 21 and -5 gives (-165 - 3) / 8 = -21.
                const int r = p > 0 ? 4 : p < 0 ? -3 : 0;
                const int y = ScaleY(row.lyricLine) - (p * ScaleY(static_cast<int16_t>(4 * row.lineSpace)) + r) / 8;
                const int shift = ScaleX(row.lineSpace);
                const bool found = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
                    // The height must match exactly, but x may be off by up to one line space.
                    // Codes 0x5F and 0x2E aren't accepted as evidence of the note.
                    return g.music && g.y == y && std::abs(g.x - x) <= shift && g.code != 0x5F && g.code != 0x2E;
                });
                EXPECT_TRUE(found) << "measure " << m << " note at x " << EventX(note) << " position " << p;
                ++checked;
            });
        }
    }
    // Keeps the test from passing on an empty walk, in which no note would have been compared.
    EXPECT_GT(checked, 20);
    // Letters are joined in drawing order, so a syllable is found only if its characters were
    // written one after another.
    for (const Glyph& g : glyphs)
        if (!g.music)
            text += g.code;
    for (const wchar_t* syllable : {L"Sing", L"long", L"notes", L"high"})
        EXPECT_NE(text.find(syllable), std::wstring::npos) << "lyric syllable missing";
    // Beams: the bars of the groups are filled shapes.
    EXPECT_GT(rec.Count(EMR_FILLPATH) + rec.Count(EMR_POLYGON16), 3);

    // A dpi of 0 renders the screen form at zoom 100, with the target's last field true; 300
    // renders the second image with it false. Each is saved under its own name.
    for (int dpi : {0, 300}) {
        std::unique_ptr<DibCanvas> image = DrawPageImage(0, PageTarget{100, dpi, dpi == 0});
        ASSERT_TRUE(image);
        EXPECT_GT(image->CountInk(), 0);
        image->SavePng(dpi ? L"page-notation-1-300dpi.png" : L"page-notation-1-100.png");
    }
}
