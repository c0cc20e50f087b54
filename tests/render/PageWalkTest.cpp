// Whole pages of scores laid out by the program, drawn by the page walk into
// a DIB and a metafile: staff lines, clefs, barlines, brackets and braces
// where the layout put them, the update rectangle ending each row's events
// on screen, and the courtesy signatures at system ends. PNG copies of the
// pages go to the test-output folder for people.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "PageImages.h"
#include "RenderFixture.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

using Glyph = MusicGlyph;

// Matches on the code alone, so the glyphs of every row and system recorded on the page are
// counted together, wherever they stand.
int Count(const std::vector<Glyph>& glyphs, uint8_t code)
{
    return static_cast<int>(std::count_if(glyphs.begin(), glyphs.end(), [&](const Glyph& g) { return g.code == code; }));
}

// Generate comes before Record and Right, since both work from the view or the measures it sets up
// and at the zoom it sets.
class PageWalk : public RenderFixture {
protected:
    void Generate(const LaidOutScoreShape& shape)
    {
        ASSERT_TRUE(GenerateLaidOutScore(shape));
        PositionPageStaves(0);
        SetZoomPercent(100);
        CurrentView->secondRect[2] = 5000;
        CurrentView->secondRect[3] = 5000;
    }
    void TearDown() override
    {
        // PrintingFlag is a global that a test can leave at 1; clearing it lets the next test
        // start with the on-screen walk.
        PrintingFlag = 0;
        RenderFixture::TearDown();
    }

    // Page 0 into a metafile with the rectangle given (the whole page when
    // empty).
    void Record(MetafileRecorder& rec, RECT rect = RECT{})
    {
        // IsRectEmpty is true for a rectangle without width or height, so a zero-width one also
        // stands for the whole page.
        if (IsRectEmpty(&rect))
            rect = RECT{0, 0, ScaleX(CurrentView->pageWidth), ScaleY(CurrentView->pageHeight)};
        // With baseline alignment the point of a text call is the left end of its baseline, so
        // glyph positions can be compared with staff positions.
        SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
        SetBkMode(rec.dc(), TRANSPARENT);
        rec.Mark();
        DrawPage(&rect, rec.dc(), 0, 0);
        rec.Finish();
    }

    // The sum is narrowed and scaled once; scaling the two parts apart could round twice and miss
    // the barline by a pixel. The result holds for the current zoom only.
    static int Right(int m)
    {
        const MeasureNode* node = DocumentMeasure(m);
        return ScaleX(static_cast<int16_t>(node->attr.position + node->attr.contentWidth));
    }
};

TEST_F(PageWalk, RowsShowFiveLinesBarlinesAtMeasureEndsAndTheirGroups)
{
    LaidOutScoreShape shape;
    // Three staves make four rows here: two single staves and the piano's two.
    shape.staves = 3;
    shape.piano = true;
    shape.bracket = true;
    shape.endingMeasure = 1;
    Generate(shape);
    std::unique_ptr<DibCanvas> page = DrawPageImage(0, PageTarget{100, 0, false});
    ASSERT_TRUE(page);
    page->SavePng(L"page-walk-ensemble-100.png");

    const SystemNode* system = GetSystemNode(0);
    ASSERT_EQ(SystemEntryCount(system), 4);
    // Lines have even positions, 2 to 10. Position 5 lies in the space between the lines at 4 and
    // 6, so ink found there at a measure's end does not come from a staff line.
    for (int e = 0; e < 4; ++e) {
        const SystemStaffEntry& row = system->entries[e];
        // StaffPositionY answers for the current row, so the row is set before any position is
        // asked for.
        SetRowDrawRow(&row);
        // Five lines in the middle of the second measure.
        const int x = (Right(0) + Right(1)) / 2;
        int lines = 0;
        for (int p = 2; p <= 10; p += 2) {
            // One pixel up or down is accepted for rounding, yet a line adds at most one to the
            // count.
            const int y = StaffPositionY(p);
            if (page->IsInk(x, y) || page->IsInk(x, y - 1) || page->IsInk(x, y + 1))
                ++lines;
        }
        EXPECT_EQ(lines, 5) << "row " << e;
        // Barlines cross the row at every measure's right end.
        for (int m = 0; m < system->measureCount; ++m)
            EXPECT_TRUE(page->IsInk(Right(m), StaffPositionY(5)) || page->IsInk(Right(m) - 1, StaffPositionY(5)))
                << "row " << e << " measure " << m;
    }

    // The picture shows where ink is but not which glyph made it, so the same page is recorded
    // again for the glyph codes.
    MetafileRecorder rec;
    Record(rec);
    const std::vector<Glyph> glyphs = MusicGlyphs(rec);
    EXPECT_GE(Count(glyphs, 0xA7), 2) << "the piano staff's brace on both systems";
    EXPECT_GE(Count(glyphs, 0x5B), 2) << "the outer bracket's heavy line on both systems";
    // Treble clefs of the two single staves and the piano's upper row, a
    // bass clef on its lower row, on every system of the page.
    const int systems = GetPageNode(0)->systemCount;
    EXPECT_EQ(Count(glyphs, 0x26), 3 * systems);
    EXPECT_EQ(Count(glyphs, 0x3F), 1 * systems);
    for (int e = 0; e < 4; ++e) {
        const SystemStaffEntry& row = system->entries[e];
        // The first loop left row 3 current, so each row is set again before its clef height is
        // worked out.
        SetRowDrawRow(&row);
        const uint8_t clef = row.clef == 1 ? 0x3F : 0x26;
        EXPECT_TRUE(std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
            return g.code == clef && g.y == StaffPositionY(2) - 1;
        })) << "clef of row " << e << " at its table position";
    }
}

TEST_F(PageWalk, OnScreenARowsEventsEndAtTheFirstMeasureStartingRightOfTheRectangle)
{
    LaidOutScoreShape shape;
    shape.staves = 1;
    shape.ties = false;
    shape.slurs = false;
    Generate(shape);
    // A clef change in every measure of the first system: one glyph each.
    const SystemNode* system = GetSystemNode(0);
    // Only the first system gets these clefs, so the full page height of the rectangle below adds
    // nothing to the count from other systems.
    for (int m = 0; m < system->measureCount; ++m) {
        uint8_t* clef = OpenEventSpace(static_cast<int16_t>(m), 480, kClefLength);
        ASSERT_NE(clef, nullptr);
        SetEventTime(clef, 480);
        SetEventKindAndVoice(clef, KindClef, 0);
        // Byte 3 repeats the length the space was opened with.
        clef[3] = kClefLength;
        clef[5] = 7;   // percussion: a glyph no row header draws
        SetEventX(clef, 10);
    }
    // Measures 0 and 1 start left of this x and measure 2 right of it. On screen that gives three
    // clefs: 0, 1 and the one measure past the edge. When printing, the same rectangle does not
    // shorten the row.
    const int half = (Right(0) + Right(1)) / 2;   // inside measure 1
    for (int printing = 0; printing < 2; ++printing) {
        PrintingFlag = static_cast<uint8_t>(printing);
        MetafileRecorder rec;
        Record(rec, RECT{0, 0, half, ScaleY(CurrentView->pageHeight)});
        // Measure 2 starts right of the rectangle: drawn, the walk then ends.
        EXPECT_EQ(Count(MusicGlyphs(rec), 0x2F), printing ? system->measureCount : 3) << "printing " << printing;
    }
}

TEST_F(PageWalk, ACourtesyKeyFollowsTheDoubleBarUnlessTheScoreSuppressesIt)
{
    LaidOutScoreShape shape;
    shape.staves = 1;
    shape.ties = false;
    shape.slurs = false;
    Generate(shape);
    const SystemNode* second = GetSystemNode(1);
    ASSERT_NE(second, nullptr);
    InsertKeyRecord(second->firstMeasure, StaffRowByte(0, 0), 10);   // three sharps
    // The key record alone changes no system flags; the page is laid out again, then its staves
    // are positioned, before the first system is looked at.
    LayOutPageSystems(0);
    PositionPageStaves(0);
    const SystemNode* first = GetSystemNode(0);
    ASSERT_TRUE(first->flags & 0x04) << "the layout marks the key change at the next system";
    const int last = first->firstMeasure + first->measureCount - 1;
    // Scaled first, then halved in whole pixels: a space of 7 gives 3.
    const int thin = ScaleX(first->entries[0].lineSpace) / 2;
    for (int suppressed = 0; suppressed < 2; ++suppressed) {
        // The whole flag byte is assigned, so bit 0x20 is the only one that differs between the
        // two passes.
        CurrentDocument->header.flags = static_cast<uint8_t>(suppressed ? 0x20 : 0);
        MetafileRecorder rec;
        Record(rec);
        const std::vector<Glyph> glyphs = MusicGlyphs(rec);
        // The x test leaves out sharps inside the system, and the band of 20 pixels around the row
        // leaves out those at the ends of other systems.
        const int sharpsAfterBar = static_cast<int>(std::count_if(glyphs.begin(), glyphs.end(), [&](const Glyph& g) {
            return g.code == 0x23 && g.x >= Right(last) && g.y < ScaleY(first->entries[0].bottom) + 20 &&
                   g.y > ScaleY(first->entries[0].top) - 20;
        }));
        EXPECT_EQ(sharpsAfterBar, suppressed ? 0 : 3) << "suppressed " << suppressed;
        // The double bar stays: a hair line half a space left of the end.
        int lines = 0;
        // A LINETO record holds only its end point, so the start is kept from the MOVETOEX before
        // it. With the end at 500 and thin 3, a line that starts and ends at x 497 counts.
        POINT at{};
        for (const EmfRecord& r : rec.records()) {
            if (r.type == EMR_MOVETOEX && !r.points.empty())
                at = r.points[0];
            if (r.type == EMR_LINETO && !r.points.empty() && at.x == Right(last) - thin && r.points[0].x == at.x)
                ++lines;
        }
        EXPECT_EQ(lines, 1) << "suppressed " << suppressed;
    }
}

TEST_F(PageWalk, ATwoDigitNumeratorWidensTheTimeSignatureOffset)
{
    LaidOutScoreShape shape;
    shape.staves = 1;
    shape.ties = false;
    shape.slurs = false;
    Generate(shape);
    for (int beats : {3, 12}) {
        MeasureNode* node = DocumentMeasure(2);
        node->attr.beats = static_cast<uint8_t>(beats);
        node->attr.beatValue = 8;
        node->attr.flags |= kMeasureShowsMeter;
        MetafileRecorder rec;
        Record(rec);
        const int unit = CurrentView->largestLineSpace;
        // k counts half line spaces, and a second digit adds two. With a unit of 6 and a spacing
        // setting of 2, 3/8 stands 6 * 5 / 2 = 15 left of the content and 12/8 stands 6 * 7 / 2 =
        // 21.
        const int k = CurrentSettings->measureSpacing[2] + (beats > 9 ? 5 : 3);
        // The cast reads the offset as 0 to 255, so the byte 0xC8 adds 200 and not -56.
        const int contentLeft = node->attr.position + static_cast<uint8_t>(node->attr.leftOffset);
        const int x = ScaleX(static_cast<int16_t>(contentLeft - unit * k / 2));
        bool found = false;
        // Digits are recorded as 0xF000 plus their ASCII code. Only the first character is
        // compared: the 1 of 12, or the 3.
        for (const EmfRecord* r : rec.Of(EMR_EXTTEXTOUTW))
            if (!r->points.empty() && !r->text.empty() && r->text[0] == (beats > 9 ? 0xF031 : 0xF033) &&
                std::abs(r->points[0].x - x) <= 3)
                found = true;
        EXPECT_TRUE(found) << beats << "/8 at " << x;
    }
}

TEST_F(PageWalk, PagesOfGeneratedScoresArePictured)
{
    struct Picture {
        const wchar_t* name;
        LaidOutScoreShape shape;
    };
    LaidOutScoreShape piano;
    piano.staves = 1;
    piano.piano = true;
    LaidOutScoreShape ensemble;
    ensemble.staves = 4;
    ensemble.piano = true;
    ensemble.bracket = true;
    ensemble.endingMeasure = 2;
    ensemble.measures = 12;
    for (const Picture& p : {Picture{L"piano", piano}, Picture{L"ensemble", ensemble}}) {
        // Each score gets a freshly opened slot, so the ensemble is not built on top of the
        // piano's measures.
        CloseCurrentDocument();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        ASSERT_TRUE(GenerateLaidOutScore(p.shape));
        for (int page = 0; page < CurrentDocument->header.pageCount; ++page) {
            for (int dpi : {0, 300}) {
                std::unique_ptr<DibCanvas> image = DrawPageImage(static_cast<uint16_t>(page), PageTarget{100, dpi, dpi == 0});
                ASSERT_TRUE(image);
                EXPECT_GT(image->CountInk(), 0);
                // Page 0 of the piano score becomes page-piano-1-100.png and
                // page-piano-1-300dpi.png.
                image->SavePng(std::wstring(L"page-") + p.name + L"-" + std::to_wstring(page + 1) +
                               (dpi ? L"-300dpi.png" : L"-100.png"));
            }
        }
    }
}

} // namespace
