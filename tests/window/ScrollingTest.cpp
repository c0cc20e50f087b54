// Scrolling the score window with its scroll bars: clicks on the arrows,
// posted scroll requests (the page keys send the same), thumb positions,
// the page change at the ends of a page and the linear view's measures.

#include <gtest/gtest.h>

#include <windows.h>

#include "ScoreWindowFixture.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class Scrolling : public ScoreWindowFixture {
protected:
    void Post(HWND window, UINT message, int code, int thumb = 0)
    {
        // The thumb position travels in the high word as 16 bits, so -3 is sent as 0xFFFD and the
        // window has to read it back as signed.
        PostMessageW(window, message, MAKEWPARAM(code, static_cast<uint16_t>(thumb)), 0);
        Pump(0);
    }
};

TEST_F(Scrolling, ALineStepRightMovesThePictureByExactly18Pixels)
{
    HWND window = OpenScore(1);
    // Starts at horizontal step 2, away from the left end, so that a step can be made in either
    // direction.
    ApplyZoom(200, 2, 3);
    Pump();
    const auto before = Capture(window);
    // With these arguments the click falls on the right arrow; the later call with true as its
    // last argument steps left again.
    ClickScrollBar(window, true, false);
    EXPECT_EQ(CurrentView->scrollX, 3);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 3);
    EXPECT_EQ(CurrentView->windowOrigin[0], 3 * 18);
    const auto after = Capture(window);
    int inked = 0, differing = 0;
    for (int y = 0; y < after->height(); y += 3)
        for (int x = 0; x + 18 < after->width(); x += 5) {
            const COLORREF now = after->Pixel(x, y);
            differing += now != before->Pixel(x + 18, y);
            inked += after->IsInk(x, y);
        }
    // Two empty pictures would also show no difference, so some ink must have been compared.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(differing, 0) << "the picture moved 18 pixels to the left";
    ClickScrollBar(window, true, true);
    EXPECT_EQ(CurrentView->scrollX, 2);
}

TEST_F(Scrolling, PageUpFromTheTopOfPageThreeLandsOnPageTwoAtTheOldMaximum)
{
    HWND window = OpenScore(3);
    GoToPage(2);
    // The scroll value is written straight into the view, so the layout has to run afterwards to
    // bring the scroll bars into line before their range is read.
    CurrentView->scrollY = 0;
    LayoutScoreWindow(1);
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    ASSERT_GT(maximum, 0) << "the page is taller than the pane";
    Post(window, WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(CurrentView->currentPage, 1);
    // Going back a page lands at its bottom, which is the same maximum as on page three, so the
    // reading continues without a gap.
    EXPECT_EQ(CurrentView->scrollY, maximum);
    // Down at the bottom of page two goes on to the top of page three.
    Post(window, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(CurrentView->scrollY, 0);
    // Down at the bottom of the last page stays there.
    CurrentView->scrollY = static_cast<int16_t>(maximum);
    LayoutScoreWindow(0);
    Post(window, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(CurrentView->scrollY, maximum);
    // A line step up from the top of a page does not change the page.
    CurrentView->scrollY = 0;
    LayoutScoreWindow(0);
    Post(window, WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(CurrentView->scrollY, 0);
}

TEST_F(Scrolling, OnlyTheFinalThumbPositionScrollsAndItStaysInTheRange)
{
    HWND window = OpenScore(1);
    int minimum = 0, vertical = 0, horizontal = 0;
    GetScrollRange(window, SB_VERT, &minimum, &vertical);
    ApplyZoom(200, 0, 0);
    GetScrollRange(window, SB_HORZ, &minimum, &horizontal);
    GetScrollRange(window, SB_VERT, &minimum, &vertical);
    // Both ranges must exceed 5, or the thumb positions 4 and 5 below would be cut to the range
    // and prove nothing.
    ASSERT_GT(vertical, 5);
    ASSERT_GT(horizontal, 5);
    // The cases run in order on one view and each expects what the previous ones left: the
    // vertical 5 stays while the horizontal thumb moves. A position of 30000 is cut to the
    // maximum, and -3 goes to 0; read as unsigned it would be 65533 and land at the maximum
    // instead.
    struct Case {
        UINT message;
        int code;
        int thumb;
        int16_t expectX, expectY;
    } cases[] = {
        {WM_VSCROLL, SB_THUMBTRACK, 5, 0, 0},
        {WM_VSCROLL, SB_THUMBPOSITION, 5, 0, 5},
        {WM_HSCROLL, SB_THUMBTRACK, 4, 0, 5},
        {WM_HSCROLL, SB_THUMBPOSITION, 4, 4, 5},
        {WM_VSCROLL, SB_THUMBPOSITION, 30000, 4, static_cast<int16_t>(vertical)},
        {WM_VSCROLL, SB_THUMBPOSITION, -3, 4, 0},
        {WM_HSCROLL, SB_THUMBPOSITION, 0x7FFF, static_cast<int16_t>(horizontal), 0},
        {WM_HSCROLL, SB_THUMBPOSITION, -1, 0, 0},
        {WM_VSCROLL, SB_ENDSCROLL, 0, 0, 0},
        {WM_VSCROLL, SB_BOTTOM, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Post(window, c.message, c.code, c.thumb);
        EXPECT_EQ(CurrentView->scrollX, c.expectX) << "code " << c.code << " thumb " << c.thumb;
        EXPECT_EQ(CurrentView->scrollY, c.expectY) << "code " << c.code << " thumb " << c.thumb;
        EXPECT_EQ(CurrentView->windowOrigin[1], CurrentView->scrollY * 18);
    }
}

TEST_F(Scrolling, APageThatFitsThePaneIgnoresVerticalRequests)
{
    HWND window = OpenScore(2);
    ApplyZoom(50, 0, 0);
    Pump();
    // These preconditions make the case: the whole page height fits in the pane, so there is no
    // vertical range to scroll.
    ASSERT_LE(ScaleY(CurrentView->pageHeight), CurrentView->displayRect[3]);
    ASSERT_EQ(VerticalScrollMaximum(), 0);
    // Without the check on the range, the page requests would change the page, since the scroll
    // position is at the top and the bottom at once.
    for (int code : {SB_LINEDOWN, SB_PAGEDOWN, SB_THUMBPOSITION, SB_LINEUP, SB_PAGEUP}) {
        Post(window, WM_VSCROLL, code, 3);
        EXPECT_EQ(CurrentView->currentPage, 0) << code;
        EXPECT_EQ(CurrentView->scrollY, 0) << code;
    }
    // The page step itself still moves on to the next page.
    PageScroll(1);
    EXPECT_EQ(CurrentView->currentPage, 1);
}

TEST_F(Scrolling, InLinearViewTheHorizontalRangeCountsMeasures)
{
    HWND window = OpenScore(2);
    ToggleLinearView();
    ASSERT_TRUE(CurrentView->linearView);
    LayoutScoreWindow(1);
    int minimum = -1, maximum = -1;
    GetScrollRange(window, SB_HORZ, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    // The range holds measure indexes from 0, so its end is the last measure, one less than the
    // count.
    EXPECT_EQ(maximum, CurrentDocument->header.measureCount - 1);
    EXPECT_EQ(CurrentView->windowOrigin[0], 0);

    Post(window, WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(CurrentView->scrollX, 1);
    EXPECT_EQ(CurrentView->firstMeasureShown, 1);
    // In this view the horizontal shift is held in leftOffset, as the position of the first
    // measure shown, and the window origin stays at 0.
    EXPECT_EQ(CurrentView->leftOffset, DocumentMeasure(1)->attr.position);
    EXPECT_EQ(CurrentView->windowOrigin[0], 0);

    // A page step right makes the first measure not wholly shown the first one.
    int expected = 1;
    for (int m = 1; m < CurrentDocument->header.measureCount; ++m) {
        const MeasureNode* node = DocumentMeasure(m);
        if (ScaleX(static_cast<int16_t>(node->attr.position + node->attr.contentWidth - CurrentView->leftOffset)) >=
            CurrentView->displayRect[2])
            break;
        ++expected;
    }
    Post(window, WM_HSCROLL, SB_PAGERIGHT);
    // If all the remaining measures fit, the loop ends one past the last index, so the expected
    // value is held to the maximum.
    EXPECT_EQ(CurrentView->scrollX, std::min(expected, maximum));
    Post(window, WM_HSCROLL, SB_THUMBPOSITION, 500);
    EXPECT_EQ(CurrentView->scrollX, maximum);
    ToggleLinearView();
}

} // namespace
