// The header of a staff row on a laid-out score, recorded in metafiles: the
// staff name where and when it is shown (first system of the first or of
// every page, centred on a two-row staff on its first row only, the lift by
// line count, the room of brackets and braces, its alignment and offsets),
// the lines by row kind and the clef unless hidden or on a rhythm row.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// Records the header of one row at a time and checks what was drawn by sorting it into name lines,
// music glyphs and pixel lines. The tests change the score's flags, settings or staff data, look
// up the row with Entry, pass it to Draw, and compare the recorded places with ones built from
// LeftEdge, the row's top and bottom, and the text sizes from Extent. Draw loads the global row
// state and metrics afresh each time, so a test may change the staff kind between two calls.
class RowHeaders : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(GenerateLaidOutScore(LaidOutScoreShape{}));
        if (!GreyPen)
            CreateDrawingTools();
        // The clip reaches into negative coordinates because names stand left of the system's left
        // edge.
        PageClipRect = RECT{-2000, -2000, 4000, 4000};
        // Extent measures with the same font, size and style bits; change both together, or the
        // expected places of the names no longer match.
        CurrentSettings->staffNameStyle = TextStyleRecord{kTestTimes, 12, 0, 0, 12};
        CurrentDocument->header.flags |= kScoreShowsStaffNames;
        CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreStaffNamesEveryPage);
        SetName(0, L"Violin");
        SetName(1, L"Cello");
    }

    static void SetName(int staff, const wchar_t* name)
    {
        // wcsncpy writes no terminator when the name fills the whole count, so the last element is
        // set by hand.
        wcsncpy(CurrentStaves[staff].name, name, 1023);
        CurrentStaves[staff].name[1023] = 0;
    }

    // The entry of a staff's row in system s.
    static SystemStaffEntry* Entry(int s, int staff, int row = 0)
    {
        return FindRowEntry(GetSystemNode(static_cast<int16_t>(s)), static_cast<uint8_t>(staff),
                            static_cast<uint8_t>(row));
    }

    // The records are copies, so they stay usable after the recorder in Draw is gone.
    struct Drawn {
        std::vector<EmfRecord> texts;    // plain texts (the name's lines)
        std::vector<EmfRecord> glyphs;   // music glyphs
        int lines = 0;                   // EMR_LINETO
    };

    // Draws the header of a row as the page walk does (row state, size
    // metrics and the row's music font set) and sorts what was drawn.
    Drawn Draw(SystemStaffEntry* entry, int system, int firstOfPage, uint16_t page)
    {
        MetafileRecorder emf(3000, 3000);
        SetTextAlign(emf.dc(), TA_BASELINE);
        SetBkMode(emf.dc(), TRANSPARENT);
        // Comes before the music font is selected, which takes its size from these metrics.
        SetStaffSizeMetrics(entry->size & 3, emf.dc());
        HFONT previous = SelectMusicFont(emf.dc(), StaffSizeMetrics.fontSize);
        SetRowDrawRow(entry);
        // Taken after all preparation, so the comparison covers only what DrawRowHeader itself
        // changes.
        const DcState before = DcState::Of(emf.dc());
        emf.Mark();
        DrawRowHeader(entry, emf.dc(), GetSystemNode(static_cast<int16_t>(system)), firstOfPage, page);
        EXPECT_TRUE(DcState::Of(emf.dc()) == before) << "the row header puts the device context back";
        SelectObject(emf.dc(), previous);
        emf.Finish();
        Drawn drawn;
        for (const EmfRecord& r : emf.records()) {
            if (r.index < emf.MarkIndex())
                continue;
            if (r.type == EMR_LINETO)
                ++drawn.lines;
            // Empty texts are dropped here, which keeps the look at the first character below
            // valid.
            if (r.type != EMR_EXTTEXTOUTW || r.text.empty())
                continue;
            // Music glyphs are written as characters from 0xF000 up, while the names used here lie
            // far below that.
            if (r.text[0] >= 0xF000)
                drawn.glyphs.push_back(r);
            else
                drawn.texts.push_back(r);
        }
        return drawn;
    }

    // The width gives the expected left end of a name, and the height is the step from one of its
    // lines to the next.
    static SIZE Extent(const std::wstring& text)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT previous = SelectScoreFont(kTestTimes, dc, ScaleY(12), 0);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, previous);
        DeleteDC(dc);
        return size;
    }

    static int16_t LeftEdge(int system)
    {
        return static_cast<int16_t>(ClampScrollOffset(SystemLeftEdge(GetSystemNode(static_cast<int16_t>(system)))));
    }
};

TEST_F(RowHeaders, NamesShowOnTheFirstSystemOfTheFirstPageOrOfEveryPage)
{
    struct Case {
        const char* name;
        bool shown;        // the score's staff-names bit
        bool everyPage;
        int firstOfPage;
        uint16_t page;
        int row;
        bool drawn;
    };
    const Case cases[] = {
        {"first system of page 0", true, false, 1, 0, 0, true},
        {"second system of page 0", true, false, 0, 0, 0, false},
        {"first system of page 1, first page only", true, false, 1, 1, 0, false},
        {"first system of page 1, every page", true, true, 1, 1, 0, true},
        {"second system of page 1, every page", true, true, 0, 1, 0, false},
        {"names switched off", false, true, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A reference, so both assignments below change the score's own flags and leave its other
        // bits alone.
        uint8_t& flags = CurrentDocument->header.flags;
        flags = static_cast<uint8_t>(c.shown ? flags | kScoreShowsStaffNames : flags & ~kScoreShowsStaffNames);
        flags = static_cast<uint8_t>(c.everyPage ? flags | kScoreStaffNamesEveryPage
                                                 : flags & ~kScoreStaffNamesEveryPage);
        const Drawn drawn = Draw(Entry(0, 0), 0, c.firstOfPage, c.page);
        if (!c.drawn) {
            EXPECT_TRUE(drawn.texts.empty()) << c.name;
            // Without a name there is no record to look at, so the place checks are skipped.
            continue;
        }
        ASSERT_EQ(drawn.texts.size(), 1u) << c.name;
        EXPECT_EQ(drawn.texts[0].text, L"Violin") << c.name;
        const SystemStaffEntry* e = Entry(0, 0);
        const int centre = (e->top + e->bottom) / 2;
        // The baseline lies 4 below the middle of the row: a row from 176 to 200 has its middle at
        // 188 and the name at 192.
        EXPECT_EQ(drawn.texts[0].points[0].y, centre + 4) << c.name;
        // The name ends 4 left of the system: with the left edge at 100 and a width of 30 it
        // starts at 66.
        EXPECT_EQ(drawn.texts[0].points[0].x, LeftEdge(0) - 4 - Extent(L"Violin").cx) << c.name << ": right-aligned";
    }
}

TEST_F(RowHeaders, ATwoRowStaffHasItsNameCentredOnBothRowsOnTheFirstRowOnly)
{
    ASSERT_EQ(InsertStaffRow(0, 1, 0), 1);
    // Gives the rows their places after the insertion; the entries are looked up only afterwards,
    // and their tops and bottoms feed the expected centre.
    PositionPageStaves(0);
    SystemStaffEntry* first = Entry(0, 0, 0);
    SystemStaffEntry* second = Entry(0, 0, 1);
    ASSERT_TRUE(first && second);
    ASSERT_GT(second->top, first->bottom);

    const Drawn top = Draw(first, 0, 1, 0);
    ASSERT_EQ(top.texts.size(), 1u);
    // The centre spans both rows: with the first top at 176 and the second bottom at 260 the
    // baseline is at 222.
    EXPECT_EQ(top.texts[0].points[0].y, (first->top + second->bottom) / 2 + 4);
    const Drawn bottom = Draw(second, 0, 1, 0);
    EXPECT_TRUE(bottom.texts.empty()) << "the second row draws no name";
}

TEST_F(RowHeaders, NameLinesStandByTheirCountAThreeLineNameWithoutTheLift)
{
    const SystemStaffEntry* e = Entry(0, 0);
    const int c = (e->top + e->bottom) / 2;
    const int h = Extent(L"L1").cy;
    struct Case {
        const wchar_t* name;
        int lines;
        int firstY;
    };
    // Two to five lines move up by about half the height of the lines that follow the first; six
    // lines start where a single one does. With c 188 and h 18 the first baselines are 192, 183,
    // 170, 165, 156 and 192. The three-line name also shows that CR LF and a lone LF each end one
    // line.
    const Case cases[] = {
        {L"L1", 1, c + 4},
        {L"L1\rL2", 2, c + 4 - h / 2},
        {L"L1\r\nL2\nL3", 3, c - h},
        {L"L1\rL2\rL3\rL4", 4, c + 4 - h / 2 - h},
        {L"L1\rL2\rL3\rL4\rL5", 5, c + 4 - 2 * h},
        {L"L1\rL2\rL3\rL4\rL5\rL6", 6, c + 4},
    };
    for (const Case& k : cases) {
        SetName(0, k.name);
        const Drawn drawn = Draw(Entry(0, 0), 0, 1, 0);
        ASSERT_EQ(static_cast<int>(drawn.texts.size()), k.lines) << k.lines << " lines";
        for (int i = 0; i < k.lines; ++i) {
            EXPECT_EQ(drawn.texts[size_t(i)].text, L"L" + std::to_wstring(i + 1));
            EXPECT_EQ(drawn.texts[size_t(i)].points[0].y, k.firstY + i * h) << k.lines << " lines, line " << i;
        }
    }
}

TEST_F(RowHeaders, BracketsAndBracesMoveTheNameLeftAndItsAlignmentAndOffsetsApply)
{
    const int space = Entry(0, 0)->lineSpace;
    const int x0 = LeftEdge(0);
    struct Case {
        const char* name;
        uint8_t grouping;
        uint8_t align;
        int16_t offsetX, offsetY;
        int right;   // right edge of the name block
    };
    // Each bracket or brace moves the name left by one line space and again by the line space less
    // 2. With a space of 6 one sign moves it by 10 and two by 20. A positive x offset also moves
    // it left, while the y offset is added, so -3 raises it.
    const Case cases[] = {
        {"no group", 0x00, 0, 0, 0, x0 - 4},
        {"a bracket", 0x09, 0, 0, 0, x0 - 4 - space + (2 - space)},
        {"a brace", 0x0A, 0, 0, 0, x0 - 4 - space + (2 - space)},
        {"a bracket and a brace", 0xA9, 0, 0, 0, x0 - 4 - 2 * space + 2 * (2 - space)},
        {"offsets", 0x00, 0, 10, -3, x0 - 4 - 10},
    };
    for (const Case& c : cases) {
        CurrentStaves[0].grouping[0] = c.grouping;
        CurrentStaves[0].nameAlign = c.align;
        CurrentStaves[0].nameX = c.offsetX;
        CurrentStaves[0].nameY = c.offsetY;
        const Drawn drawn = Draw(Entry(0, 0), 0, 1, 0);
        ASSERT_EQ(drawn.texts.size(), 1u) << c.name;
        EXPECT_EQ(drawn.texts[0].points[0].x + Extent(L"Violin").cx, c.right) << c.name;
        const SystemStaffEntry* e = Entry(0, 0);
        EXPECT_EQ(drawn.texts[0].points[0].y, (e->top + e->bottom) / 2 + 4 + c.offsetY) << c.name;
    }

    // Alignment of a two-line name: right-aligned lines, a left-aligned
    // block, lines centred in the block.
    CurrentStaves[0].grouping[0] = 0;
    // The last case above left offsets of 10 and -3, which would shift every place expected below.
    CurrentStaves[0].nameX = CurrentStaves[0].nameY = 0;
    SetName(0, L"Violoncello\rI");
    const int wide = Extent(L"Violoncello").cx, narrow = Extent(L"I").cx;
    struct Align {
        uint8_t bits;
        int secondX;
    };
    // With x0 at 100, a wide line of 60 and a narrow one of 4, the second line starts at 92
    // right-aligned, 36 left-aligned and 64 centred.
    for (const Align& a : {Align{0, x0 - 4 - narrow}, Align{0x02, x0 - 4 - wide},
                           Align{0x04, x0 - 4 - wide + (wide - narrow) / 2}}) {
        CurrentStaves[0].nameAlign = a.bits;
        const Drawn drawn = Draw(Entry(0, 0), 0, 1, 0);
        ASSERT_EQ(drawn.texts.size(), 2u);
        // The first line is the widest and so fills the block, which puts it at the same x under
        // each alignment.
        EXPECT_EQ(drawn.texts[0].points[0].x, x0 - 4 - wide) << "bits " << int(a.bits);
        EXPECT_EQ(drawn.texts[1].points[0].x, a.secondX) << "bits " << int(a.bits);
    }
}

TEST_F(RowHeaders, LinesFollowTheRowKindAndTheClefIsLeftOffRhythmRowsAndWhenHidden)
{
    // Empty names keep the records down to lines and music glyphs.
    SetName(0, L"");
    SetName(1, L"");
    const int unit = CurrentView->largestLineSpace;
    // The first measure spacing counts in halves of the largest line space: a spacing of 3 with a
    // line space of 6 puts the clef 9 right of the left edge.
    const int clefX = LeftEdge(0) + CurrentSettings->measureSpacing[0] * unit / 2;
    // Finds the clef by its x alone, whatever glyph it is, so a change of clef does not matter
    // here.
    auto clefAt = [&](const Drawn& drawn) {
        for (const EmfRecord& g : drawn.glyphs)
            if (g.points[0].x == clefX)
                return true;
        return false;
    };
    // Notes: five pixel lines and the clef.
    Drawn drawn = Draw(Entry(0, 1), 0, 1, 0);
    // The count relies on a zoom of at most 100 percent on screen; above that the staff lines are
    // glyphs and leave no line records.
    EXPECT_EQ(drawn.lines, 5);
    EXPECT_TRUE(clefAt(drawn));

    // Initial clefs hidden: no clef.
    CurrentSettings->showHide |= 0x04;
    drawn = Draw(Entry(0, 1), 0, 1, 0);
    EXPECT_EQ(drawn.lines, 5);
    EXPECT_FALSE(clefAt(drawn));
    // Cleared again before the rhythm row is drawn; otherwise the missing clef there could be due
    // to this setting and prove nothing about the row kind.
    CurrentSettings->showHide &= static_cast<uint16_t>(~0x04);

    // Tablature: six string lines.
    SetLaidOutStaffKind(1, kStaffTablature, 6);
    drawn = Draw(Entry(0, 1), 0, 1, 0);
    EXPECT_EQ(drawn.lines, 6);

    // Rhythm: one line and no clef.
    SetLaidOutStaffKind(1, kStaffRhythm);
    drawn = Draw(Entry(0, 1), 0, 1, 0);
    EXPECT_EQ(drawn.lines, 1);
    EXPECT_FALSE(clefAt(drawn));
}

} // namespace
