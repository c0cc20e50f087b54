// Points and device units at every zoom, tempo and tick conversions, the
// measure time-to-position rule, system edges and the scroll clamp.

#include <gtest/gtest.h>

#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"

namespace {

// Checks the conversions between points, device units, ticks and positions against values worked
// out by hand. The scaling functions read the global ScreenScale, which SetZoomScale fills, so
// each test sets its zoom first. The fixture saves that global, clears PrintingFlag and closes all
// documents around each test. Tests that need a view open slot 0 themselves, and the others rely
// on none being open.
class Units : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = ScreenScale;
        PrintingFlag = 0;
        OpenScoreFixture::CloseAllDocuments();
    }
    void TearDown() override
    {
        ScreenScale = saved_;
        PrintingFlag = 0;
        OpenScoreFixture::CloseAllDocuments();
    }
    ScaleFactorSet saved_;
};

TEST_F(Units, ZoomFactorsAndScaling)
{
    // The factor is zoom x 72 / 100 and hundredths is the remainder: 101 gives 7272, so 72 and 72.
    // When the factor is raised to 1, the hundredths become 0. The clamp is symmetric, so the
    // lowest result is -32767.
    struct Row {
        int16_t zoom;
        int16_t factor;
        int16_t hundredths;
        int16_t points;
        int16_t device;
    } rows[] = {
        {100, 72, 0, 1000, 1000},
        {-1, 72, 0, 1000, 1000},       // 0xFFFF is 100 percent
        {101, 72, 72, 1000, 1010},     // (72000 + 720) / 72
        {50, 36, 0, -7, -3},           // truncation toward zero
        {1, 1, 0, 720, 10},            // 72/100 gives 0, raised to 1
        {200, 144, 0, 32000, 32767},   // clamped
        {200, 144, 0, -32000, -32767},
        {0, 1, 0, 72, 1},              // a percent below 1 counts as 1
    };
    for (const Row& row : rows) {
        SetZoomScale(row.zoom);
        EXPECT_EQ(ScreenScale.factorX, row.factor) << "zoom " << row.zoom;
        EXPECT_EQ(ScreenScale.hundredthsX, row.hundredths) << "zoom " << row.zoom;
        EXPECT_EQ(ScreenScale.factorY, row.factor) << "zoom " << row.zoom;
        EXPECT_EQ(ScaleX(row.points), row.device) << "zoom " << row.zoom;
        EXPECT_EQ(ScaleY(row.points), row.device) << "zoom " << row.zoom;
    }
}

TEST_F(Units, UnscalingAndRectangles)
{
    SetZoomScale(50);
    // -3 x 7200 / 3600. Since -7 points scaled to -3, scaling and unscaling do not always give
    // back the starting value.
    EXPECT_EQ(UnscaleX(-3), -6);
    EXPECT_EQ(UnscaleY(100), 200);
    SetZoomScale(101);
    EXPECT_EQ(UnscaleX(1010), 1000);   // 1010 * 7200 / 7272
    SetZoomScale(100);
    EXPECT_EQ(UnscaleX(1234), 1234);
    SetZoomScale(400);
    // -32767 x 72 / 288 is -8191.75, cut toward zero.
    EXPECT_EQ(UnscaleX(-32767), -8191);

    SetZoomScale(200);
    RECT rect = {10, 20, 0x10000 + 30, -40};   // only the low 16 bits count
    ScaleRect(&rect);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 40);
    // 0x10000 + 30 keeps only 30, which doubles to 60.
    EXPECT_EQ(rect.right, 60);
    EXPECT_EQ(rect.bottom, -80);
    UnscaleRect(&rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, -40);
    POINT point = {0xFFFF, 5};             // low 16 bits: -1
    ScalePoint(&point);
    EXPECT_EQ(point.x, -2);
    EXPECT_EQ(point.y, 10);

    RECT swapped = {50, 60, 10, 20};
    NormalizeRect(&swapped);
    EXPECT_EQ(swapped.left, 10);
    EXPECT_EQ(swapped.right, 50);
    EXPECT_EQ(swapped.top, 20);
    EXPECT_EQ(swapped.bottom, 60);
}

TEST_F(Units, PrintingKeepsThePrinterFactors)
{
    // At 600 units to 72 points, 72 points give 600 device units.
    ScreenScale = {600, 0, 600, 0};
    PrintingFlag = 1;
    // While PrintingFlag is set this call must leave the factors alone; 50 percent would otherwise
    // make the factor 36.
    SetZoomScale(50);
    EXPECT_EQ(ScreenScale.factorX, 600);
    EXPECT_EQ(ScaleX(72), 600);
}

TEST_F(Units, ZoomCodesOfTheCurrentDocument)
{
    // Needs no document: -1 stands for 100 percent, positive values pass through, and a negative
    // value that is no known code ends at 1.
    EXPECT_EQ(ResolveZoomPercent(-1), 100);
    EXPECT_EQ(ResolveZoomPercent(137), 137);
    EXPECT_EQ(ResolveZoomPercent(-7), 1);

    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ViewState& view = *CurrentView;
    // Elements 0 and 2 are the horizontal edges and 1 and 3 the vertical ones, giving an area 500
    // wide and 300 high.
    view.displayRect[0] = 0;
    view.displayRect[2] = 500;
    view.displayRect[1] = 0;
    view.displayRect[3] = 300;
    view.pageWidth = 612;
    view.pageHeight = 792;
    EXPECT_EQ(ResolveZoomPercent(-3), 82) << "500 x 100 / 612 rounded";
    EXPECT_EQ(ResolveZoomPercent(-4), 38) << "the smaller of 82 and 300 x 100 / 792";
    CurrentDocument->header.printScale = 75;
    EXPECT_EQ(ResolveZoomPercent(-2), 75);
    // A width of 0 cannot be divided by, so the result falls to the minimum.
    view.pageWidth = 0;
    EXPECT_EQ(ResolveZoomPercent(-3), 1) << "no page yet: at least 1";
}

TEST_F(Units, TempoAndTicks)
{
    // The result is tempo x 240 / beatTicks: 100 x 240 / 360 = 66.67, so 67.
    struct Row {
        int beatTicks;
        int tempo;
        int quarterTempo;
    } rows[] = {
        {240, 100, 100},
        {480, 60, 30},     // half-note beat
        {120, 60, 120},
        {360, 100, 67},    // 66.67 rounds to 67
        {480, 1, 1},       // one half rounds away from zero
        {480, -1, -1},
        {0, 100, -1},      // no beat length: -1
    };
    for (const Row& row : rows)
        EXPECT_EQ(TempoFromTicks(row.beatTicks, row.tempo), row.quarterTempo)
            << row.tempo << " beats of " << row.beatTicks << " ticks";
    // The opposite direction, value x ticks / 240: 100 x 480 / 240 = 200.
    EXPECT_EQ(TicksScale(480, 100), 200);
    EXPECT_EQ(TicksScale(360, 99), 149);   // 148.5 rounds up

    // Both limits, 10 and 400, are themselves allowed.
    EXPECT_EQ(ClampTempo(5), 10);
    EXPECT_EQ(ClampTempo(10), 10);
    EXPECT_EQ(ClampTempo(400), 400);
    EXPECT_EQ(ClampTempo(401), 400);
}

TEST_F(Units, TimeToMeasureX)
{
    MeasureNode measure{};
    measure.attr.measureTicks = 960;
    // The first 8 units are kept free, so 100 remain for 960 ticks: time 480 gives 8 + 480 x 100 /
    // 960 = 58.
    measure.attr.timeWidth = 108;
    EXPECT_EQ(TimeToMeasureX(480, &measure), 58);
    EXPECT_EQ(TimeToMeasureX(0, &measure), 8) << "the first event stands at 8";
    EXPECT_EQ(TimeToMeasureX(1, &measure), 8);    // 100/960 rounds down
    EXPECT_EQ(TimeToMeasureX(5, &measure), 9);    // 0.52 rounds up
    // Without a usable measure the time comes back unchanged. The same holds below for a width
    // under 8 and for a length of 0 ticks, which could not be divided by.
    EXPECT_EQ(TimeToMeasureX(480, nullptr), 480);
    measure.attr.timeWidth = 7;
    EXPECT_EQ(TimeToMeasureX(480, &measure), 480);
    // Restores a valid width, so that the zero length alone causes the next result.
    measure.attr.timeWidth = 108;
    measure.attr.measureTicks = 0;
    EXPECT_EQ(TimeToMeasureX(480, &measure), 480);
}

TEST_F(Units, EdgesAndScrollClamp)
{
    EXPECT_EQ(ClampScrollOffset(100), 0) << "no view";
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ViewState& view = *CurrentView;
    view.leftOffset = 1000;
    // The view's left offset is subtracted before the clamp: 1500 - 1000 = 500, while 99000 is cut
    // to 32767.
    EXPECT_EQ(ClampScrollOffset(1500), 500);
    EXPECT_EQ(ClampScrollOffset(100000), 32767);
    EXPECT_EQ(ClampScrollOffset(-100000), -32767);

    SystemNode system{};
    system.leftIndent = 30;
    system.rightIndent = 4;
    view.pageFrame[0] = 18;
    view.pageFrame[2] = 594;
    view.secondOffset = 5000;
    // Page frame plus indent plus 2: 18 + 30 + 2. The right edge mirrors it: 594 - 4 - 2.
    EXPECT_EQ(SystemLeftEdge(&system), 50);
    EXPECT_EQ(SystemRightEdge(&system), 588);
    view.linearView = 1;
    EXPECT_EQ(SystemLeftEdge(&system), 36);
    // In the linear view the right edge is measured from secondOffset instead of the page frame:
    // 5000 - 4 - 2.
    EXPECT_EQ(SystemRightEdge(&system), 4994);

    SystemStaffEntry entry{};
    entry.lyricLine = 200;
    entry.lineSpace = 6;
    for (int verse = 0; verse < 8; ++verse)
        entry.verseLine[verse] = int8_t(-4 * (verse + 1));
    // Verse offsets count half line spaces and negative ones lie lower: 200 + 4 x 6 / 2 = 212, and
    // verse 2 at -12 gives 200 + 36 = 236.
    EXPECT_EQ(StaffLineY(0, &entry), 212);
    EXPECT_EQ(StaffLineY(0xFFFF, &entry), 212) << "0xFFFF means verse 0";
    EXPECT_EQ(StaffLineY(2, &entry), 236);
}

} // namespace
