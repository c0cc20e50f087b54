// The display pane's drawing helpers: the view origin on a device context and
// the ghost ledger lines under the pointer, checked pixel by pixel.

#include "../model/OpenScoreFixture.h"
#include "../render/DibCanvas.h"

#include <string>
#include <vector>

#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class ViewHelpersTest : public OpenScoreFixture {
protected:
    void TearDown() override
    {
        SetZoomScale(kZoom100);
        OpenScoreFixture::TearDown();
    }

    // A notation row whose position 0 lies at y 100 with 6-point line spaces.
    static SystemStaffEntry Row()
    {
        SystemStaffEntry entry = {};
        entry.flags = 1;
        entry.lineSpace = 6;
        entry.lyricLine = 100;
        entry.top = 70;
        entry.bottom = 94;
        return entry;
    }

    // The rows of the canvas that hold ink in column x.
    static std::vector<int> InkRows(const DibCanvas& canvas, int x)
    {
        std::vector<int> rows;
        for (int y = 0; y < canvas.height(); ++y)
            if (canvas.IsInk(x, y))
                rows.push_back(y);
        return rows;
    }
};

TEST_F(ViewHelpersTest, TheViewOriginIsSetOnlyWhenItIsNotZero)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SetWindowOrgEx(dc, 5, 7, nullptr);
    CurrentView->windowOrigin[0] = 0;
    CurrentView->windowOrigin[1] = 0;
    ApplyViewOrigin(dc);
    POINT origin;
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 7);

    CurrentView->windowOrigin[0] = 0;
    CurrentView->windowOrigin[1] = 180;
    ApplyViewOrigin(dc);
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 180);

    CurrentView->windowOrigin[0] = -36;
    CurrentView->windowOrigin[1] = 18;
    ApplyViewOrigin(dc);
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, -36);
    EXPECT_EQ(origin.y, 18);
    DeleteDC(dc);
}

TEST_F(ViewHelpersTest, LedgerGuidesAreDrawnOnlyOutsideTheStaffAsFarAsThePoint)
{
    const SystemStaffEntry entry = Row();
    // y of position p: 100 - 3p (line space 6 points, half a space per step).
    struct Row {
        int zoom;
        int y;                  // points
        std::vector<int> rows;  // pixel rows of the lines
    };
    const Row rows[] = {
        // Position 14: lines at 12 and 14; pixel y = 100 - (24p + 4) / 8 - 1.
        {kZoom100, 100 - 3 * 14, {57, 63}},
        // Position 13 still draws only the line at 12.
        {kZoom100, 100 - 3 * 13, {63}},
        // Inside the staff (positions 1..11): nothing.
        {kZoom100, 100 - 3 * 1, {}},
        {kZoom100, 100 - 3 * 11, {}},
        // Position 0: the first line below; -3 also the one at -2 (rounding -3 for p < 0).
        {kZoom100, 100, {99}},
        {kZoom100, 100 + 3 * 3, {99, 105}},
        // At 200 %: base 200, step 48: p 12 -> 200 - 580 / 8 - 1 = 127.
        {200, 100 - 3 * 12, {127}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("zoom " + std::to_string(row.zoom) + ", y " + std::to_string(row.y));
        SetZoomScale(static_cast<int16_t>(row.zoom));
        DibCanvas canvas(300, 300);
        const int x = 40;
        XorLedgerGuides(&entry, canvas.dc(), x, row.y);
        const int left = ScaleX(x - 2), right = ScaleX(x + 8);
        EXPECT_EQ(InkRows(canvas, left), row.rows);
        EXPECT_EQ(InkRows(canvas, right - 1), row.rows);
        EXPECT_TRUE(InkRows(canvas, left - 1).empty());
        EXPECT_TRUE(InkRows(canvas, right).empty());
        EXPECT_EQ(LedgerGuideBaseY, 100);
        EXPECT_EQ(LedgerGuideSpace, 6);
        // Drawn again they are gone, and the context is as it was.
        XorLedgerGuides(&entry, canvas.dc(), x, row.y);
        EXPECT_EQ(canvas.CountInk(), 0);
        EXPECT_EQ(GetROP2(canvas.dc()), R2_COPYPEN);
    }
}

TEST_F(ViewHelpersTest, LedgerGuidesXorOverWhatIsDrawnAndStopAtTheClampedPosition)
{
    const SystemStaffEntry entry = Row();
    DibCanvas canvas(300, 500);
    // A black band across the first line above: the guide turns it white there.
    RECT band = {0, 60, 300, 66};
    FillRect(canvas.dc(), &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    XorLedgerGuides(&entry, canvas.dc(), 40, 100 - 3 * 12);
    EXPECT_EQ(canvas.Pixel(40, 63), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(40, 62), RGB(0, 0, 0));

    // Far below the staff: the position clamps at -127, lines at 0, -2, ..., -126.
    DibCanvas deep(60, 1000);
    XorLedgerGuides(&entry, deep.dc(), 20, 2000);
    EXPECT_EQ(InkRows(deep, 20).size(), 64u);
}

} // namespace
