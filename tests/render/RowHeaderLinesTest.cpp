// The lines of a staff row by its kind and the tablature clef, drawn on a row
// of a laid-out score into metafiles (what was drawn where) and DIBs (what a
// user sees): pixel staff lines up to 100 percent on screen, music-font
// segments above it and on paper; tablature strings as pixel lines or bars
// by the font size; the rhythm line absent from paper without its
// preference; "TAB" down the strings.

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

// Checks the line and clef drawers in two ways: a metafile tells which records a drawer made and
// at what coordinates, and a DIB tells which pixels end up inked. UseRow loads the global row
// state and size metrics for one row of the first system; a test then draws and compares the
// result with positions worked out from ScaleX, ScaleY and StaffPositionY. Those globals are
// filled from the row at the time of the call, so a change of staff kind needs a new UseRow, and a
// font size forced by hand has to be set after it.
class RowLines : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(GenerateLaidOutScore(LaidOutScoreShape{}));
        if (!GreyPen)
            CreateDrawingTools();
        // The left edge of 0 lies left of every x drawn in these tests, so no line is shortened
        // unless a case moves the edge.
        PageClipRect = RECT{0, 0, 4000, 4000};
        UseRow(0);
    }

    // The font size is scaled at the time of the call, so metrics loaded before a change of zoom
    // keep the old size; the clef test calls this again after going to 200 percent.
    void UseRow(int index)
    {
        entry = &GetSystemNode(0)->entries[index];
        SetRowDrawRow(entry);
        StaffSizeMetrics.code = entry->size & 3;
        StaffSizeMetrics.fontSize = ScaleY(StaffSizeTable[entry->kind][entry->size & 3].fontSize);
    }

    // The row's music font at its size into dc; returns the previous font.
    HFONT RowFont(HDC dc) { return SelectMusicFont(dc, ScaleY(StaffSizeTable[entry->kind][entry->size & 3].fontSize)); }

    // A DIB set up as the page walk leaves a device context.
    static void PrepareCanvas(DibCanvas& canvas)
    {
        SetTextAlign(canvas.dc(), TA_BASELINE);
        SetBkMode(canvas.dc(), TRANSPARENT);
    }

    SystemStaffEntry* entry = nullptr;
};

// Starts and ends are not paired: a move of the position draws nothing by itself, so the tests
// count lines by their ends.
struct LineRecords {
    std::vector<POINT> starts;   // EMR_MOVETOEX
    std::vector<POINT> ends;     // EMR_LINETO
};

LineRecords LinesOf(const MetafileRecorder& emf)
{
    LineRecords lines;
    for (const EmfRecord& r : emf.records()) {
        // Records before the mark come from preparing the context, such as selecting the music
        // font, and must not count as drawn.
        if (r.index < emf.MarkIndex())
            continue;
        if (r.type == EMR_LINETO)
            lines.ends.push_back(r.points[0]);
        else if (r.type == EMR_MOVETOEX)
            lines.starts.push_back(r.points[0]);
    }
    return lines;
}

std::vector<const EmfRecord*> TextsAfterMark(const MetafileRecorder& emf)
{
    std::vector<const EmfRecord*> out;
    for (const EmfRecord* r : emf.Of(EMR_EXTTEXTOUTW))
        if (r->index > emf.MarkIndex())
            out.push_back(r);
    return out;
}

TEST_F(RowLines, StaffLinesArePixelLinesUpTo100PercentOnScreenAndGlyphSegmentsAboveAndOnPaper)
{
    struct Case {
        const char* name;
        int percent;       // zoom on screen, or 0 when printing
        int factor;        // printing: the scale factor
        LONG clipLeft;
        bool pixelLines;
    };
    const Case cases[] = {
        {"100 percent on screen", 100, 0, 0, true},
        {"100 percent, the clip cuts the left end", 100, 0, 120, true},
        {"75 percent on screen", 75, 0, 0, true},
        {"150 percent on screen", 150, 0, 0, false},
        {"101 percent on screen", 101, 0, 0, false},
        {"printing at 300 dots per inch", 0, 300, 0, false},
    };
    const int16_t x1 = 60, x2 = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A percent of 0 marks the printing case, which takes its scale from factor instead.
        PrintingFlag = c.percent == 0;
        if (c.percent)
            SetZoomPercent(c.percent);
        else
            SetScaleFactor(c.factor);
        PageClipRect = RECT{c.clipLeft, 0, 4000, 4000};
        // Position 2 is the bottom line. Its y is read after the scale is set because the expected
        // coordinates are in scaled units.
        const int y = StaffPositionY(2);

        MetafileRecorder emf(3000, 3000);
        HFONT previous = RowFont(emf.dc());
        // Measured with the row's music font selected and before the mark, as the expected places
        // of the segments are multiples of this width.
        const int segment = GetGlyphWidth(emf.dc(), 0x3D);
        emf.Mark();
        DrawStaffLines(emf.dc(), x1, x2);
        SelectObject(emf.dc(), previous);
        emf.Finish();
        const LineRecords lines = LinesOf(emf);
        const auto glyphs = TextsAfterMark(emf);
        if (c.pixelLines) {
            EXPECT_TRUE(glyphs.empty()) << emf.Dump();
            ASSERT_EQ(lines.ends.size(), 5u) << emf.Dump();
            // The pixel lines start at the clip edge when it lies further right than the line's
            // own start.
            const int left = std::max<int>(ScaleX(x1), c.clipLeft);
            for (int i = 0; i < 5; ++i) {
                const POINT end = lines.ends[size_t(i)];
                EXPECT_EQ(end.x, ScaleX(x2)) << "line " << i;
                // Lines come from the bottom up, each one pixel above its staff position: with y
                // at 200 and a space of 6 they lie at 199, 193, 187, 181 and 175.
                EXPECT_EQ(end.y, y - 1 - i * ScaleY(RowDrawState.staffSpace)) << "line " << i;
            }
            // One matching start on the bottom line is enough, so other moves of the position
            // among the records do no harm.
            bool startsAtLeft = false;
            for (const POINT& start : lines.starts)
                startsAtLeft = startsAtLeft || (start.x == left && start.y == y - 1);
            EXPECT_TRUE(startsAtLeft) << emf.Dump();
        } else {
            EXPECT_TRUE(lines.ends.empty()) << emf.Dump();
            ASSERT_GT(segment, 0);
            // Where the last segment has to start to reach the right end, one pixel further on
            // screen than on paper. With a right end of 400 and segments 30 wide this is 371 on
            // screen and 370 on paper.
            const int end = ScaleX(x2) - segment + (PrintingFlag ? 0 : 1);
            // At least two glyphs are needed, since the checks below look at the last but one.
            ASSERT_GE(glyphs.size(), 2u) << emf.Dump();
            EXPECT_EQ(glyphs.front()->points[0].x, ScaleX(x1)) << "not clipped";
            // The last glyph is left out because it is set against the right end and may overlap
            // its neighbour instead of following the regular step.
            for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
                EXPECT_EQ(glyphs[i]->text, std::wstring(1, wchar_t(0xF03D)));
                EXPECT_EQ(glyphs[i]->points[0].y, y);
                EXPECT_EQ(glyphs[i]->points[0].x, ScaleX(x1) + int(i) * segment) << "segment " << i;
            }
            // Regular segments go on as long as they start at or before end. From 100 in steps of
            // 30 with end at 371, the last regular one starts at 370, and the closing one at 371
            // overlaps it almost wholly.
            EXPECT_LE(glyphs[glyphs.size() - 2]->points[0].x, end);
            EXPECT_GT(glyphs[glyphs.size() - 2]->points[0].x + segment, end);
            EXPECT_EQ(glyphs.back()->points[0].x, end) << "the last segment ends at the right end";
        }
    }
}

TEST_F(RowLines, StaffLinesLookRightInADib)
{
    const int16_t x1 = 40, x2 = 300;
    for (int percent : {100, 150}) {
        SetZoomPercent(percent);
        // The bitmap reaches past the right end of the lines and below the bottom line, so ink
        // drawn too far would show in the bounds.
        DibCanvas canvas(ScaleX(340), ScaleY(static_cast<int16_t>(RowDrawState.baseY + 20)));
        PrepareCanvas(canvas);
        HFONT previous = RowFont(canvas.dc());
        DrawStaffLines(canvas.dc(), x1, x2);
        SelectObject(canvas.dc(), previous);
        canvas.SavePng(L"staff-lines-" + std::to_wstring(percent) + L".png");
        // Five lines down the middle, one space apart: five runs of ink,
        // single pixels at 100 percent.
        const int middle = ScaleX(170);
        std::vector<int> runs;   // first row of each run
        std::vector<int> heights;
        for (int y = 0; y < canvas.height(); ++y) {
            if (!canvas.IsInk(middle, y))
                continue;
            // A row of ink opens a new run unless it directly follows the previous one. Ink at
            // rows 10, 11 and 16 gives runs at 10 and 16 with heights 2 and 1.
            if (runs.empty() || runs.back() + heights.back() != y) {
                runs.push_back(y);
                heights.push_back(0);
            }
            ++heights.back();
        }
        ASSERT_EQ(runs.size(), 5u) << percent << " percent";
        const int space = ScaleY(RowDrawState.staffSpace);
        for (size_t i = 0; i + 1 < runs.size(); ++i)
            EXPECT_NEAR(runs[i + 1] - runs[i], space, 1) << percent << " percent, line " << i;
        if (percent == 100) {
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_EQ(heights[i], 1);
                // Runs are found from the top down while staff lines count from the bottom, hence
                // 4 - i.
                EXPECT_EQ(runs[i], StaffPositionY(2) - 1 - int(4 - i) * space);
            }
        }
        const RECT ink = canvas.InkBounds();
        EXPECT_NEAR(ink.left, ScaleX(x1), 1) << percent << " percent";
        // Above 100 percent the closing segment ends one pixel past the scaled end, which the
        // added 1 allows for.
        EXPECT_NEAR(ink.right, ScaleX(x2) + (percent == 100 ? 0 : 1), 2) << percent << " percent";
    }
}

TEST_F(RowLines, TablatureStringsArePixelLinesAtSmallSizesAndRaisedBarsAtLarge)
{
    SetLaidOutStaffKind(1, kStaffTablature, 6);
    UseRow(1);
    ASSERT_EQ(entry->kind, kStaffTablature);

    // Font size 24: thickness 0, six pixel lines on the strings.
    {
        // Set after UseRow, which would otherwise replace it with the row's own size.
        StaffSizeMetrics.fontSize = 24;
        MetafileRecorder emf(2000, 2000);
        emf.Mark();
        DrawTablatureLines(emf.dc(), 50, 250);
        emf.Finish();
        const LineRecords lines = LinesOf(emf);
        ASSERT_EQ(lines.ends.size(), 6u) << emf.Dump();
        for (int i = 0; i < 6; ++i) {
            // Strings are two staff positions apart, from 2 for the lowest to 12 for the sixth.
            EXPECT_EQ(lines.ends[size_t(i)].y, StaffPositionY(2 + 2 * i)) << "string " << i;
            EXPECT_EQ(lines.ends[size_t(i)].x, ScaleX(250));
        }
        // Bars would show up as filled paths or polygons, so none may appear at this size.
        EXPECT_EQ(emf.Count(EMR_FILLPATH) + emf.Count(EMR_POLYGON16), 0) << emf.Dump();
    }
    // Printing at font size 200: bars three units thick, raised by one.
    {
        PrintingFlag = 1;
        SetScaleFactor(400);
        StaffSizeMetrics.fontSize = 200;
        DibCanvas canvas(ScaleX(300), ScaleY(static_cast<int16_t>(entry->lyricLine + 10)));
        PrepareCanvas(canvas);
        DrawTablatureLines(canvas.dc(), 50, 250);
        canvas.SavePng(L"tablature-strings-printed.png");
        const int x = ScaleX(150);
        for (int i = 0; i < 6; ++i) {
            const int y = StaffPositionY(2 + 2 * i);
            // With a string at y 100, rows 99 to 101 are inked and rows 98 and 102 stay clear,
            // which fixes both the thickness and the height of the bar.
            EXPECT_FALSE(canvas.IsInk(x, y - 2)) << "string " << i;
            EXPECT_TRUE(canvas.IsInk(x, y - 1)) << "string " << i;
            EXPECT_TRUE(canvas.IsInk(x, y)) << "string " << i;
            EXPECT_TRUE(canvas.IsInk(x, y + 1)) << "string " << i;
            EXPECT_FALSE(canvas.IsInk(x, y + 2)) << "string " << i;
        }
    }
}

TEST_F(RowLines, TheRhythmLineIsGreyOnScreenAndOnPaperOnlyWithItsPreference)
{
    SetLaidOutStaffKind(1, kStaffRhythm);
    UseRow(1);
    ASSERT_EQ(entry->kind, kStaffRhythm);
    const uint8_t savedFlags = PreferenceFlags;
    struct Case {
        const char* name;
        bool printing;
        bool preference;
        bool drawn;
    };
    const Case cases[] = {
        {"on screen", false, false, true},
        {"on screen, preference set", false, true, true},
        {"printing without the preference", true, false, false},
        {"printing with the preference", true, true, true},
    };
    for (const Case& c : cases) {
        PrintingFlag = c.printing;
        // Only bit 0x04 changes; the other preferences keep their saved values.
        PreferenceFlags = static_cast<uint8_t>(c.preference ? savedFlags | 0x04 : savedFlags & ~0x04);
        DibCanvas canvas(300, entry->lyricLine + 10);
        PrepareCanvas(canvas);
        const DcState before = DcState::Of(canvas.dc());
        DrawRhythmLine(canvas.dc(), 20, 280);
        // Compared with EXPECT, not ASSERT, like the other checks in this loop: an ASSERT would
        // return from the test and skip putting PreferenceFlags back.
        EXPECT_TRUE(DcState::Of(canvas.dc()) == before) << c.name;
        const int y = StaffPositionY(10);
        if (c.drawn) {
            EXPECT_EQ(canvas.Pixel(150, y), RGB(192, 192, 192)) << c.name;
            // LineTo leaves out its end point, so the line covers x 20 to 279, which is 260
            // pixels. Counting the whole bitmap also rules out a second line or a thicker one.
            EXPECT_EQ(canvas.CountInk(), 260) << c.name << ": one line from 20 to 280";
        } else {
            EXPECT_EQ(canvas.CountInk(), 0) << c.name;
        }
    }
    PreferenceFlags = savedFlags;
}

TEST_F(RowLines, TheTablatureClefWritesTABDownTheMiddleOfTheStrings)
{
    for (int strings : {4, 6}) {
        SetLaidOutStaffKind(1, kStaffTablature, strings);
        UseRow(1);
        const int f = StaffSizeMetrics.fontSize;
        // Up to four strings leave less height, so the letters are smaller: a font size of 24
        // gives 12 on four strings and 16 on six.
        const int size = strings <= 4 ? 2 * f / 4 : 2 * f / 3;
        HDC probe = CreateCompatibleDC(nullptr);
        HFONT font = SelectScoreFont(kTestTahoma, probe, static_cast<int16_t>(size), 0);
        TEXTMETRICW metrics{};
        GetTextMetricsW(probe, &metrics);
        // The variable holds the font that was selected before; it goes back in before the context
        // is deleted.
        SelectObject(probe, font);
        DeleteDC(probe);
        const int h = metrics.tmAscent - 2;

        MetafileRecorder emf(2000, 2000);
        const DcState before = DcState::Of(emf.dc());
        emf.Mark();
        DrawTablatureClef(emf.dc(), 30);
        EXPECT_TRUE(DcState::Of(emf.dc()) == before);
        emf.Finish();
        const auto texts = TextsAfterMark(emf);
        ASSERT_EQ(texts.size(), 3u) << emf.Dump();
        // Position strings + 1 is the middle of the strings: 5 for strings at 2 to 8, 7 for
        // strings at 2 to 12. With the middle at y 100 and h 12 the baselines are 94, 106 and 118,
        // so the three letters fill 82 to 118 evenly about it.
        const int y0 = StaffPositionY(strings + 1) - h / 2;
        const wchar_t* letters[3] = {L"T", L"A", L"B"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[size_t(i)]->text, letters[i]) << strings << " strings";
            EXPECT_EQ(texts[size_t(i)]->points[0].x, ScaleX(30));
            EXPECT_EQ(texts[size_t(i)]->points[0].y, y0 + i * h) << strings << " strings, letter " << i;
        }
        const auto fonts = emf.Of(EMR_EXTCREATEFONTINDIRECTW);
        ASSERT_FALSE(fonts.empty());
        EXPECT_STREQ(fonts.back()->font.lfFaceName, L"Tahoma");
        // A negative lfHeight asks GDI for a character height, not a cell height with internal
        // leading.
        EXPECT_EQ(fonts.back()->font.lfHeight, -size) << strings << " strings";
    }

    // A picture of the clef on six strings with their lines.
    SetZoomPercent(200);
    SetLaidOutStaffKind(1, kStaffTablature, 6);
    UseRow(1);
    DibCanvas canvas(ScaleX(200), ScaleY(static_cast<int16_t>(entry->lyricLine + 10)));
    PrepareCanvas(canvas);
    DrawTablatureLines(canvas.dc(), 20, 190);
    DrawTablatureClef(canvas.dc(), 24);
    canvas.SavePng(L"tablature-clef.png");
    // Higher staff positions have smaller y, so position 12 gives the top of the rectangle and
    // position 1 its bottom.
    EXPECT_GT(canvas.CountInk(RECT{ScaleX(24), StaffPositionY(12), ScaleX(40), StaffPositionY(1)}), 40);
}

} // namespace
