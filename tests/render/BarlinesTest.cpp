// The frame of the systems of a score laid out by the program: start lines,
// barlines at each measure's right end, repeat and double bars, brackets and
// braces, time signatures, volta brackets and measure numbers, read back
// from a metafile; on screen thin lines are hair lines, on paper glyph
// columns.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// End points in device units, in drawing order, so y0 may lie below y1; checks of a line's extent
// take the min and max of the two.
struct Segment {
    int x0, y0, x1, y1;
};
using Glyph = MusicGlyph;

// Lines drawn with MoveTo and LineTo after the marker.
std::vector<Segment> Lines(const MetafileRecorder& rec)
{
    std::vector<Segment> out;
    // The current point, advanced by every MoveTo and LineTo after the marker, so chained LineTo
    // calls give connected segments. A LineTo with no MoveTo after the marker would start at 0,0.
    POINT at{};
    for (const EmfRecord& r : rec.records()) {
        // Records before the marker belong to the set-up; those without points are dropped because
        // r.points[0] is read below.
        if (r.index < rec.MarkIndex() || r.points.empty())
            continue;
        if (r.type == EMR_MOVETOEX)
            at = r.points[0];
        else if (r.type == EMR_LINETO) {
            out.push_back({int(at.x), int(at.y), int(r.points[0].x), int(r.points[0].y)});
            at = r.points[0];
        }
    }
    return out;
}

int VerticalLinesAt(const std::vector<Segment>& lines, int x)
{
    // The x must match exactly and a zero-length stroke doesn't count. Strokes are counted, not
    // places: a barline drawn twice at one x gives 2 and fails a check for 1.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const Segment& s) { return s.x0 == x && s.x1 == x && s.y0 != s.y1; }));
}

std::vector<std::wstring> Texts(const MetafileRecorder& rec)
{
    std::vector<std::wstring> out;
    // Music glyphs are text records too, with characters from 0xF000 up (a '1' is 0xF031), so the
    // first character tells a label from notation. Measure numbers and volta labels both pass this
    // filter.
    for (const EmfRecord* r : rec.Of(EMR_EXTTEXTOUTW))
        if (r->index >= rec.MarkIndex() && !r->text.empty() && r->text[0] < 0xF000)
            out.push_back(r->text);
    return out;
}

int GlyphsAt(const std::vector<Glyph>& glyphs, uint8_t code, int x)
{
    return static_cast<int>(
        std::count_if(glyphs.begin(), glyphs.end(), [&](const Glyph& g) { return g.code == code && g.x == x; }));
}

class Barlines : public RenderFixture {
protected:
    // Returns void because the ASSERT macros need it. Every test calls this first: system_ is null
    // until then, and the row and position helpers depend on it.
    void Generate(int staves)
    {
        LaidOutScoreShape shape;
        shape.staves = staves;
        shape.ties = false;
        shape.slurs = false;
        ASSERT_TRUE(GenerateLaidOutScore(shape));
        SetZoomPercent(100);
        // The clip and the view rectangle are made far larger than the system so that screen
        // culling drops nothing; tests of culling narrow one of them afterwards.
        PageClipRect = RECT{0, 0, 5000, 5000};
        CurrentView->secondRect[2] = 5000;
        CurrentView->secondRect[3] = 5000;
        system_ = GetSystemNode(0);
        ASSERT_NE(system_, nullptr);
        // The tests address measures 0 to 3 by number and take 3 as the system's last one.
        ASSERT_EQ(system_->measureCount, 4);
    }
    void TearDown() override
    {
        // The flag is global and some tests set it to 1; left set, it would switch later tests to
        // the printed form.
        PrintingFlag = 0;
        RenderFixture::TearDown();
    }

    SystemStaffEntry* FirstRow() { return &system_->entries[0]; }
    SystemStaffEntry* LastRow() { return &system_->entries[SystemEntryCount(system_) - 1]; }
    MeasureNode* Measure(int m) { return DocumentMeasure(m); }
    // The right end of a measure on the page, device units.
    int RightX(int m) { return ScaleX(static_cast<int16_t>(Measure(m)->attr.position + Measure(m)->attr.contentWidth)); }
    int LeftX(int m) { return ScaleX(static_cast<int16_t>(Measure(m)->attr.position)); }

    // Draws the labels of system 0 into a metafile.
    void DrawLabels(MetafileRecorder& rec)
    {
        SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
        HFONT previous = SelectMusicFont(rec.dc(), 24);
        // The marker comes after the alignment and font are set, so the readers see only what
        // DrawMeasureLabels itself records. Finish has to come before anything is read back.
        rec.Mark();
        DrawMeasureLabels(FirstRow(), LastRow(), rec.dc(), system_);
        SelectObject(rec.dc(), previous);
        rec.Finish();
    }

    SystemNode* system_ = nullptr;
};

TEST_F(Barlines, ThinBarlinesStandAtEachMeasuresRightEndFromTopLineToBottomLine)
{
    Generate(2);
    MetafileRecorder rec;
    DrawLabels(rec);
    const std::vector<Segment> lines = Lines(rec);
    // Only the barlines of measures 0 to 2 are checked; the last measure's right end is left out
    // here.
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(VerticalLinesAt(lines, RightX(m)), 1) << "measure " << m << "\n" << rec.Dump();
        for (const Segment& s : lines)
            if (s.x0 == RightX(m)) {
                EXPECT_EQ(std::min(s.y0, s.y1), ScaleY(FirstRow()->top));
                // The lower end recorded is one device unit short of the bottom line's y, while
                // the upper end is exactly on the top line.
                EXPECT_EQ(std::max(s.y0, s.y1), ScaleY(LastRow()->bottom) - 1);
            }
    }
    // Two rows: a start line joins them at the first measure's left end.
    EXPECT_EQ(VerticalLinesAt(lines, LeftX(0)), 1);
}

TEST_F(Barlines, ASingleRowHasAStartLineOnlyWithTheLayoutFlag)
{
    Generate(1);
    ASSERT_EQ(CurrentDocument->header.rowCount, 1);
    // The flag doubles as the expected count: 0 clears bit 0x02 and expects no start line, 1 sets
    // it and expects one.
    for (int flag = 0; flag < 2; ++flag) {
        CurrentSettings->showHide = static_cast<uint16_t>(flag ? 0x02 : 0);
        MetafileRecorder rec;
        DrawLabels(rec);
        EXPECT_EQ(VerticalLinesAt(Lines(rec), LeftX(0)), flag) << "flag " << flag;
    }
}

TEST_F(Barlines, ASingleRightBarlineGivesWayToTheNextMeasuresLeftBarline)
{
    Generate(2);
    // Measure 1 begins where measure 0 ends, so both barlines claim the same x. The left one wins:
    // the thin line at RightX(0) goes and glyph 0xD2 is written, while RightX(1) keeps its line.
    Measure(1)->attr.leftBarline = 1;   // heavy-thin
    MetafileRecorder rec;
    DrawLabels(rec);
    EXPECT_EQ(VerticalLinesAt(Lines(rec), RightX(0)), 0) << rec.Dump();
    EXPECT_EQ(VerticalLinesAt(Lines(rec), RightX(1)), 1);
    const std::vector<Glyph> glyphs = MusicGlyphs(rec);
    EXPECT_TRUE(std::any_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.code == 0xD2; }));
}

TEST_F(Barlines, ADoubleBarBeforeADoubleLeftBarlineIsDrawnOnce)
{
    Generate(2);
    // The premise of the test: only when the two measures touch can the right and left double bars
    // fall on the same place and be drawn twice.
    ASSERT_EQ(LeftX(1), RightX(0));
    Measure(0)->attr.rightBarline = 6;
    Measure(1)->attr.leftBarline = 3;
    MetafileRecorder rec;
    DrawLabels(rec);
    const std::vector<Segment> lines = Lines(rec);
    // The second line of a double bar stands half a line space left of the measure's end. The
    // space is scaled before it is halved, so a space of 9 device units gives 4.
    const int thin = RightX(0) - ScaleX(FirstRow()->lineSpace) / 2;
    // Drawing both measures' double bars would make each of these counts 2.
    EXPECT_EQ(VerticalLinesAt(lines, RightX(0)), 1) << rec.Dump();
    EXPECT_EQ(VerticalLinesAt(lines, thin), 1);
}

TEST_F(Barlines, ASingleBarBeforeAKeyChangeAtTheSystemEndBecomesDouble)
{
    Generate(2);
    // This system flag alone makes the change: measure 3's own barline is left as generated, yet a
    // second line appears half a space to the left of its end.
    system_->flags |= 0x04;
    MetafileRecorder rec;
    DrawLabels(rec);
    const std::vector<Segment> lines = Lines(rec);
    EXPECT_EQ(VerticalLinesAt(lines, RightX(3)), 1);
    EXPECT_EQ(VerticalLinesAt(lines, RightX(3) - ScaleX(FirstRow()->lineSpace) / 2), 1);
}

TEST_F(Barlines, PrintedThinBarlinesAreGlyphColumnsTwoUnitsRight)
{
    Generate(2);
    // The scale must be set before any expected position is worked out, since RightX and ScaleY
    // use the scale in force when they are called.
    SetScaleFactor(300);
    PrintingFlag = 1;
    MetafileRecorder rec;
    DrawLabels(rec);
    EXPECT_TRUE(Lines(rec).empty()) << rec.Dump();
    const std::vector<Glyph> glyphs = MusicGlyphs(rec);
    for (int m = 0; m < 3; ++m) {
        const int x = RightX(m) + 2;
        // A column may be built of several glyphs stacked at one x, hence at least one rather than
        // exactly one; the check below pins one of them to the bottom line.
        EXPECT_GE(GlyphsAt(glyphs, 0x6C, x), 1) << "measure " << m;
        // The column reaches the last row's bottom line.
        EXPECT_TRUE(std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
            return g.code == 0x6C && g.x == x && g.y == ScaleY(LastRow()->bottom);
        }));
    }
}

TEST_F(Barlines, RepeatBarlinesPutDotsOnEveryShownRow)
{
    Generate(2);
    // Barline 4 writes glyph 0xD3 and one dot glyph, 0x7B, for each row. With two rows that makes
    // two, each placed on a row's bottom line.
    Measure(1)->attr.rightBarline = 4;
    MetafileRecorder rec;
    DrawLabels(rec);
    const std::vector<Glyph> glyphs = MusicGlyphs(rec);
    int dots = 0;
    for (const Glyph& g : glyphs)
        if (g.code == 0x7B) {
            ++dots;
            EXPECT_TRUE(g.y == ScaleY(FirstRow()->bottom) || g.y == ScaleY(LastRow()->bottom));
        }
    EXPECT_EQ(dots, 2);
    EXPECT_GE(std::count_if(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.code == 0xD3; }), 1);
}

TEST_F(Barlines, NothingIsDrawnPastTheVisiblePageRectangleOnScreen)
{
    Generate(2);
    // The rectangle ends one unit past measure 1's left end. Measure 2 is still drawn because its
    // predecessor, 1, starts inside; measure 3 is not, because measure 2 starts outside.
    CurrentView->secondRect[2] = LeftX(1) + 1;
    MetafileRecorder rec;
    DrawLabels(rec);
    const std::vector<Segment> lines = Lines(rec);
    // The walk ends at the first measure whose predecessor starts right of
    // the rectangle.
    EXPECT_EQ(VerticalLinesAt(lines, RightX(1)), 1) << "the measure starting inside is drawn";
    EXPECT_EQ(VerticalLinesAt(lines, RightX(2)), 1) << "so is the one after it";
    EXPECT_EQ(VerticalLinesAt(lines, RightX(3)), 0) << "but not the next";
    // The rectangle stays narrowed for this second drawing, so the printing flag alone brings
    // measure 3 back, now as glyphs two units to the right.
    PrintingFlag = 1;
    MetafileRecorder printed;
    DrawLabels(printed);
    EXPECT_GE(GlyphsAt(MusicGlyphs(printed), 0x6C, RightX(3) + 2), 1) << "printing culls nothing";
}

// One numbering set-up and the labels expected in drawing order. The loop stores first, mode and
// interval in bytes 1, 2 and 3 of the header's numbering, and the offset in the settings.
struct NumberCase {
    const char* name;
    uint8_t mode, interval, first;
    int16_t offset;
    std::vector<std::wstring> expected;
};

TEST_F(Barlines, MeasureNumbersFollowTheNumberingMode)
{
    Generate(2);
    // One measure node then stands for 1 + 3 measures: node 2 is numbered 3 to 6 and node 3
    // becomes 7.
    Measure(2)->attr.extraMeasures = 3;   // a compressed rest of four measures
    CurrentSettings->measureNumberStyle = TextStyleRecord{kTestTahoma, 10, 0, 0, 0};
    // The nodes start at numbers 1, 2, 3 and 7, so an interval of 2 leaves only 2. With an
    // interval of 0 the compressed rest shows just its first number, 3, without the range, and the
    // next is still 7.
    const std::vector<NumberCase> cases = {
        {"every measure", 1, 1, 0, 0, {L" 2 ", L" 3 - 6 ", L" 7 "}},
        {"every measure from the first", 1, 1, 1, 0, {L" 1 ", L" 2 ", L" 3 - 6 ", L" 7 "}},
        {"every second measure", 1, 2, 0, 0, {L" 2 "}},
        {"each system", 2, 1, 1, 0, {L" 1 "}},
        {"every measure with an offset", 1, 1, 0, 100, {L" 102 ", L" 103 - 106 ", L" 107 "}},
        {"an interval of 0 counts as 1", 1, 0, 0, 0, {L" 2 ", L" 3 ", L" 7 "}},
        {"none", 0, 1, 1, 0, {}},
    };
    for (const NumberCase& c : cases) {
        uint8_t* numbering = CurrentDocument->header.numbering;
        // All these bytes are written for each case, since the header keeps the values of the case
        // before.
        numbering[1] = c.first;
        numbering[2] = c.mode;
        numbering[3] = c.interval;
        numbering[4] = 1;
        CurrentSettings->numberingOption = static_cast<uint16_t>(c.offset);
        MetafileRecorder rec;
        DrawLabels(rec);
        EXPECT_EQ(Texts(rec), c.expected) << c.name;
    }
}

TEST_F(Barlines, BoxedNumbersAreFramedAboveTheStaff)
{
    Generate(2);
    CurrentSettings->measureNumberStyle = TextStyleRecord{kTestTahoma, 10, 0, 0, 0};
    uint8_t* numbering = CurrentDocument->header.numbering;
    // Bit 0x02 asks for the frame. Mode 2 with the first number shown yields a single label for
    // the system, so exactly one rectangle is expected.
    numbering[0] = 0x02;
    numbering[2] = 2;
    numbering[1] = 1;
    numbering[4] = 2;
    MetafileRecorder rec;
    DrawLabels(rec);
    const auto boxes = rec.Of(EMR_RECTANGLE);
    ASSERT_EQ(boxes.size(), 1u) << rec.Dump();
    // In page units: the frame's lower edge is two line spaces and 3 units above the staff. Its
    // top is 11 units higher, the text size of 10 plus 1.
    const int bottom = FirstRow()->top - 2 * FirstRow()->lineSpace - 3;
    // A metafile keeps a rectangle's box inclusive of its right and bottom edges.
    EXPECT_EQ(boxes[0]->box.bottom + 1, ScaleY(static_cast<int16_t>(bottom)));
    EXPECT_EQ(boxes[0]->box.top, ScaleY(static_cast<int16_t>(bottom - 10 - 1)));
    EXPECT_EQ(boxes[0]->box.left, LeftX(0));
}

TEST_F(Barlines, BracketsAndBracesOfRowGroups)
{
    Generate(2);
    // The first field picks the shape, 1 for a bracket and 2 for a brace; the second is 1 for the
    // inner bracket. All three span both rows.
    PageStaffSpan bracket{1, 0, FirstRow(), LastRow()};
    PageStaffSpan inner{1, 1, FirstRow(), LastRow()};
    PageStaffSpan brace{2, 0, FirstRow(), LastRow()};
    MetafileRecorder rec;
    SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
    rec.Mark();
    DrawGroupBracket(rec.dc(), 100, &bracket);
    DrawGroupBracket(rec.dc(), 100, &inner);
    DrawGroupBracket(rec.dc(), 100, &brace);
    rec.Finish();
    const std::vector<Glyph> glyphs = MusicGlyphs(rec);
    auto has = [&](uint8_t code) {
        return std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) { return g.code == code; });
    };
    EXPECT_TRUE(has(0xD2)) << "the bracket's line";
    EXPECT_TRUE(has(0xC2)) << "its top hook";
    EXPECT_TRUE(has(0x4C)) << "its bottom hook";
    EXPECT_TRUE(has(0x5B)) << "the inner bracket's heavy line";
    EXPECT_TRUE(has(0xA7)) << "the brace's upper half";
    EXPECT_TRUE(has(0xEA)) << "the brace's lower half";
    // The inner bracket's ends are horizontal lines at the top and bottom lines.
    const std::vector<Segment> lines = Lines(rec);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Segment& s) {
        return s.y0 == s.y1 && s.y0 == ScaleY(FirstRow()->top) && s.x1 == ScaleX(100);
    }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Segment& s) {
        return s.y0 == s.y1 && s.y0 == ScaleY(LastRow()->bottom) && s.x1 == ScaleX(100);
    }));
}

TEST_F(Barlines, BracesOutsideTheClipAreNotDrawnOnScreen)
{
    Generate(2);
    // The clip ends ten device units above the first row's top line, so the whole brace lies below
    // it. The printing flag is 0 here, which makes this the screen case.
    PageClipRect = RECT{0, 0, 5000, ScaleY(FirstRow()->top) - 10};
    MetafileRecorder rec;
    rec.Mark();
    DrawBrace(rec.dc(), 100, static_cast<int16_t>(FirstRow()->top), LastRow()->bottom);
    rec.Finish();
    EXPECT_TRUE(MusicGlyphs(rec).empty());
}

TEST_F(Barlines, TwoDigitTimeSignaturesAreCentredOnTheWiderNumber)
{
    Generate(2);
    // StaffPositionY takes no row, so the row must be made current before the expected heights are
    // worked out.
    SetRowDrawRow(FirstRow());
    MeasureNode* m = Measure(0);
    m->attr.beats = 12;
    m->attr.beatValue = 8;
    m->attr.timeSymbol = 0;
    MetafileRecorder rec;
    SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
    HFONT previous = SelectMusicFont(rec.dc(), 24);
    // Widths depend on the selected font, so they are taken while the music font is in the dc, and
    // before the marker.
    const int wide = GetGlyphWidth(rec.dc(), '1') + GetGlyphWidth(rec.dc(), '2');
    const int narrow = GetGlyphWidth(rec.dc(), '8');
    rec.Mark();
    DrawTimeSignature(m, rec.dc(), 100);
    SelectObject(rec.dc(), previous);
    rec.Finish();
    const auto texts = rec.Of(EMR_EXTTEXTOUTW);
    std::vector<const EmfRecord*> drawn;
    for (const EmfRecord* r : texts)
        if (r->index > rec.MarkIndex())
            drawn.push_back(r);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->text, std::wstring(L"\xF031\xF032"));
    EXPECT_EQ(drawn[0]->points[0].y, StaffPositionY(8));
    EXPECT_EQ(drawn[0]->points[0].x, 100);
    EXPECT_EQ(drawn[1]->text, std::wstring(L"\xF038"));
    EXPECT_EQ(drawn[1]->points[0].y, StaffPositionY(4));
    // The narrower number moves right by half the difference: widths of 20 and 10 put the 8 at
    // 105. One unit is allowed for rounding.
    EXPECT_NEAR(drawn[1]->points[0].x, 100 + (wide - narrow) / 2, 1);
}

TEST_F(Barlines, EndingBracketsCloseByTheirClosingMode)
{
    Generate(2);
    CurrentSettings->endingStyle = TextStyleRecord{kTestTimes, 10, 0, 0, 0};
    MeasureNode* m = Measure(1);
    // Start and stop in the same measure put both ends of the volta bracket there, so one
    // measure's bars tell whether it is closed.
    m->attr.flags |= kMeasureEndingStarts | kMeasureEndingStops;
    m->attr.endingPasses = 1;
    m->attr.endingDisplay[0] = 6;
    m->attr.endingDisplay[1] = 1;
    m->attr.endingText[0] = 2;
    m->attr.endingText[2] = 3;
    const struct {
        uint8_t closing;
        // The filled paths expected: a closed bracket has one bar more than an open one.
        int bars;
    } cases[] = {{2, 3}, {1, 2}, {0, 2}};   // closed; open; automatic before a measure without an ending
    for (const auto& c : cases) {
        m->attr.endingText[3] = c.closing;
        MetafileRecorder rec;
        DrawLabels(rec);
        EXPECT_EQ(rec.Count(EMR_FILLPATH), c.bars) << "closing " << int(c.closing) << "\n" << rec.Dump();
        const std::vector<std::wstring> texts = Texts(rec);
        // Texts would also return measure numbers, so a single text means the volta label is the
        // only one written.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(L'1'), std::wstring::npos);
    }
    // Despite its name, setting this flag suppresses the label.
    m->attr.flags |= kMeasureEndingText;
    MetafileRecorder hidden;
    DrawLabels(hidden);
    EXPECT_TRUE(Texts(hidden).empty()) << "a hidden label";
}

} // namespace
