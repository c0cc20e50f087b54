// Zooming the score window: the Zoom popup of the header bar (its checks and
// greyed items), the restore levels applied at once, the zoom levels armed
// until a click in the pane, the zoom box while a zoom is armed, and the
// zoom steps.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ScoreWindowFixture.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

struct MenuItemState {
    bool checked;
    bool grayed;
};

// What the Zoom popup showed, and the command the "user" picked in it.
std::vector<MenuItemState> ShownItems;
UINT PickedCommand = 0;
int PopupCount = 0;

BOOL RecordPopup(HMENU menu, UINT, int, int, HWND owner)
{
    ++PopupCount;
    ShownItems.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        ShownItems.push_back({(state & MF_CHECKED) != 0, (state & MF_GRAYED) != 0});
    }
    if (PickedCommand)
        PostMessageW(owner, WM_COMMAND, PickedCommand, 0);
    return TRUE;
}

constexpr POINT kZoomBoxPoint = {328, 11};
constexpr POINT kZoomArrowPoint = {356, 11};

class Zoom : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        SetPopupMenuProc(RecordPopup);
        PickedCommand = 0;
        PopupCount = 0;
    }
    // Picks a command from the Zoom popup by clicking the zoom arrow.
    void Pick(HWND window, UINT command)
    {
        PickedCommand = command;
        Click(window, kZoomArrowPoint);
        Pump();
        PickedCommand = 0;
    }
    int16_t ViewZoom() const { return static_cast<int16_t>(CurrentView->zoom); }
    // The zoom box's left frame edge: dark grey when sunken, light when raised.
    static COLORREF ZoomBoxEdge(HWND window)
    {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, 310, 12);
        ReleaseDC(window, dc);
        return c;
    }
};

TEST_F(Zoom, ThePopupChecksThePreviousLevelAndTheChosenPercentAndGreysByView)
{
    HWND window = OpenScore(1);
    struct Case {
        const char* label;
        bool linear;
        int16_t previous;
        int16_t chosen;
        const char* checked;   // one character per item: x checked
        const char* grayed;    // g greyed
    } cases[] = {
        {"new score", false, kZoom100, 200, "....x..x...", "g.....g...."},
        {"fit page and 400 %", false, kZoomFitPage, 400, ".x.......x.", "g.....g...."},
        {"a custom percent", false, kZoomFitWidth, 150, "..x.......x", "g.....g...."},
        {"linear view", true, kZoom100, 300, "....x...x..", "gggg..g...g"},
    };
    for (const Case& c : cases) {
        if (c.linear != (CurrentView->linearView != 0))
            ToggleLinearView();
        CurrentView->previousZoom = static_cast<uint16_t>(c.previous);
        CurrentView->chosenPercent = static_cast<uint16_t>(c.chosen);
        Click(window, kZoomArrowPoint);
        ASSERT_EQ(ShownItems.size(), 11u) << c.label;
        for (int i = 0; i < 11; ++i) {
            if (i == 5)
                continue;   // the separator
            EXPECT_EQ(ShownItems[i].checked, c.checked[i] == 'x') << c.label << ": item " << i;
            EXPECT_EQ(ShownItems[i].grayed, c.grayed[i] == 'g') << c.label << ": item " << i;
        }
    }
    if (CurrentView->linearView)
        ToggleLinearView();
    EXPECT_EQ(PopupCount, 4);
}

TEST_F(Zoom, FitPageShowsThePageWholeAndAZoomLevelWaitsForAClickInThePane)
{
    HWND window = OpenScore(2);
    Pick(window, 1102);
    EXPECT_EQ(ViewZoom(), kZoomFitPage);
    EXPECT_EQ(static_cast<int16_t>(CurrentView->previousZoom), kZoomFitPage);
    // The fitting percent is rounded, so the page may pass the pane by a pixel.
    EXPECT_LE(ScaleY(CurrentView->pageHeight), CurrentView->displayRect[3] + 1);
    EXPECT_GE(ScaleY(CurrentView->pageHeight), CurrentView->displayRect[3] - 8);
    EXPECT_LE(ScaleX(CurrentView->pageWidth), CurrentView->displayRect[2]);
    const auto whole = Capture(window);
    whole->SavePng(L"score-window-fit-page.png");
    const COLORREF raised = ZoomBoxEdge(window);

    // x 2 arms: the box sinks, the scale stays.
    const ScaleFactorSet before = ScreenScale;
    Pick(window, 1108);
    EXPECT_EQ(ArmedZoom, 200);
    EXPECT_EQ(CurrentView->chosenPercent, 200);
    EXPECT_EQ(ViewZoom(), kZoomFitPage);
    EXPECT_EQ(ScreenScale.factorX, before.factorX);
    EXPECT_EQ(ZoomBoxEdge(window), RGB(150, 150, 150));
    EXPECT_NE(raised, RGB(150, 150, 150));

    // A click in the pane zooms there and is not an edit.
    const POINT at = {ScaleX(300), ScaleY(200)};
    Click(Pane(window), at);
    EXPECT_EQ(ArmedZoom, kZoomNone);
    EXPECT_EQ(ViewZoom(), 200);
    EXPECT_EQ(ScreenScale.factorX, 144);
    EXPECT_EQ(CurrentView->previousScrollX, 0);
    EXPECT_NEAR(CurrentView->scrollX * 18 + CurrentView->displayRect[2] / 2, 600, 18 + 1);
    EXPECT_EQ(ZoomBoxEdge(window), raised);

    // The next click leaves the zoom.
    const int16_t x = CurrentView->scrollX;
    Click(Pane(window), {100, 100});
    EXPECT_EQ(ViewZoom(), 200);
    EXPECT_EQ(CurrentView->scrollX, x);
}

TEST_F(Zoom, TheZoomBoxWhileArmedOnlyDisarmsAndThenTogglesBack)
{
    HWND window = OpenScore(1);
    Pick(window, 1108);
    Click(Pane(window), {200, 200});
    ASSERT_EQ(ViewZoom(), 200);
    Pick(window, 1109);
    ASSERT_EQ(ArmedZoom, 300);
    Click(window, kZoomBoxPoint);
    EXPECT_EQ(ArmedZoom, kZoomNone);
    EXPECT_EQ(ViewZoom(), 200);
    Click(window, kZoomBoxPoint);
    EXPECT_EQ(ViewZoom(), kZoom100);
    EXPECT_EQ(ArmedZoom, kZoomNone);
    // At a restore level the box arms the chosen percent.
    Click(window, kZoomBoxPoint);
    EXPECT_EQ(ArmedZoom, 300);
    EXPECT_EQ(ViewZoom(), kZoom100);
}

TEST_F(Zoom, StepsMoveThroughTheTableAndStopAtItsEnds)
{
    OpenScore(1);
    struct Case {
        const char* label;
        bool linear;
        int16_t zoom;
        int smaller;
        int16_t zoomAfter;
        int16_t armed;
    } cases[] = {
        {"smaller from fit page stays", false, kZoomFitPage, 1, kZoomFitPage, kZoomNone},
        {"smaller from 100 % takes the document's own zoom", false, kZoom100, 1, kZoomPrintScale, kZoomNone},
        {"larger from 100 % arms 200 %", false, kZoom100, 0, kZoom100, 200},
        {"smaller from 200 % skips the separators", false, 200, 1, kZoom100, kZoomNone},
        {"larger from 400 % stays", false, 400, 0, 400, kZoomNone},
        {"smaller from a custom percent arms 400 %", false, 150, 1, 150, 400},
        {"linear: smaller from 100 % stays", true, kZoom100, 1, kZoom100, kZoomNone},
        {"linear: larger from 400 % stays", true, 400, 0, 400, kZoomNone},
        {"linear: smaller from 200 % gives 100 %", true, 200, 1, kZoom100, kZoomNone},
    };
    for (const Case& c : cases) {
        if (c.linear != (CurrentView->linearView != 0))
            ToggleLinearView();
        ApplyZoom(c.zoom, 0, 0);
        ArmZoom(kZoomNone);
        StepZoom(c.smaller);
        EXPECT_EQ(ViewZoom(), c.zoomAfter) << c.label;
        EXPECT_EQ(ArmedZoom, c.armed) << c.label;
    }
    if (CurrentView->linearView)
        ToggleLinearView();
}

} // namespace
