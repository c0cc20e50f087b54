// The button face, the 3D frame and the bitmap buttons drawn into a memory
// DIB: rows and colours of the two bands, the frame's edges and corner, and
// a pressed bitmap button against a raised one.

#include <gtest/gtest.h>

#include <string>

#include "../render/DibCanvas.h"
#include "../render/RenderFixture.h"
#include "frame/Frame.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

std::string Name(COLORREF c)
{
    return "RGB(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c)) + ")";
}

TEST(ButtonFace, FillsTwoBandsOneWiderOnEachSideAndTwoRowsLower)
{
    struct Row {
        RECT rect;
        int raised;
        int upperRows;      // the rest down to bottom + 2 is the lower band
        COLORREF upper, lower;
    };
    const Row rows[] = {
        // A palette button 23 high: 25 rows, 25 / 2.1 = 11.9 -> 11 upper.
        {{10, 10, 30, 33}, 1, 11, RGB(245, 245, 255), RGB(235, 235, 255)},
        {{10, 10, 30, 33}, 0, 11, RGB(200, 220, 250), RGB(190, 210, 230)},
        // Any raised flag but 0 is raised.
        {{10, 10, 30, 33}, 7, 11, RGB(245, 245, 255), RGB(235, 235, 255)},
        // 20 high: 22 rows, 10 upper.
        {{40, 5, 60, 25}, 1, 10, RGB(245, 245, 255), RGB(235, 235, 255)},
        // An empty rectangle still fills its two extra rows: 2 / 2.1 -> no upper band.
        {{5, 40, 15, 40}, 0, 0, RGB(200, 220, 250), RGB(190, 210, 230)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("rect top " + std::to_string(row.rect.top) + " raised " + std::to_string(row.raised));
        DibCanvas canvas(80, 60, kPaper);
        FillButtonFace(&row.rect, row.raised, canvas.dc());
        const int left = row.rect.left - 1, right = row.rect.right + 1;
        const int top = row.rect.top, bottom = row.rect.bottom + 2;
        for (int y = top; y < bottom; ++y) {
            const COLORREF want = y < top + row.upperRows ? row.upper : row.lower;
            EXPECT_EQ(canvas.Pixel(left, y), want) << "row " << y << " " << Name(canvas.Pixel(left, y));
            EXPECT_EQ(canvas.Pixel(right - 1, y), want) << "row " << y;
        }
        const RECT filled = {left, top, right, bottom};
        EXPECT_EQ(canvas.CountInk(filled), (right - left) * (bottom - top));
        EXPECT_EQ(canvas.CountInk(), (right - left) * (bottom - top)) << "nothing outside the face";
    }
}

TEST(ThreeDFrame, DrawsItsEdgesInsideWithTheBottomRightCornerOrNothingWhenTooSmall)
{
    for (int style : {1, 0}) {
        SCOPED_TRACE("style " + std::to_string(style));
        const COLORREF light = style == 1 ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(150, 150, 150);
        const COLORREF dark = style == 1 ? RGB(170, 170, 170) : GetSysColor(COLOR_BTNFACE);
        DibCanvas canvas(60, 40, RGB(1, 2, 3));
        const DcState before = DcState::Of(canvas.dc());
        const RECT rect = {10, 10, 30, 25};
        Draw3DFrame(&rect, canvas.dc(), style);
        EXPECT_TRUE(DcState::Of(canvas.dc()) == before) << DcState::Of(canvas.dc()).Describe();
        // Inset (11, 11, 29, 24): top and left light, right and bottom dark.
        for (int x = 11; x < 29; ++x)
            EXPECT_EQ(canvas.Pixel(x, 11), light) << "top x " << x;
        for (int y = 12; y < 24; ++y)
            EXPECT_EQ(canvas.Pixel(11, y), light) << "left y " << y;
        for (int y = 11; y < 24; ++y)
            EXPECT_EQ(canvas.Pixel(29, y), dark) << "right y " << y;
        for (int x = 11; x < 30; ++x)
            EXPECT_EQ(canvas.Pixel(x, 24), dark) << "bottom x " << x;
        EXPECT_EQ(canvas.Pixel(29, 24), dark) << "the bottom-right corner";
        EXPECT_EQ(canvas.CountInk(), 18 + 12 + 13 + 19) << "only the four edges";
    }
    // Two pixels wide or high: the inset rectangle is empty.
    for (RECT small : {RECT{10, 10, 12, 30}, RECT{10, 10, 30, 12}, RECT{10, 10, 9, 30}}) {
        DibCanvas canvas(40, 40, kPaper);
        Draw3DFrame(&small, canvas.dc(), 1);
        EXPECT_EQ(canvas.CountInk(), 0) << small.left << "," << small.top << "," << small.right << ","
                                        << small.bottom;
    }
}

// The Notes panel's tuplet button: bitmap 1000 + 23 at (0, 0) on its face.
class BitmapButton : public RenderFixture {};

TEST_F(BitmapButton, PressedShowsTheBitmapOneLowerInADarkFrameWithoutTheSeparator)
{
    const PaletteButton& tuplet = NotesButtons[26];
    ASSERT_EQ(tuplet.left, 0);
    ASSERT_EQ(tuplet.top, 287);
    // Client rectangle (0, 301, 40, 321); inset (1, 302, 39, 320).
    DibCanvas raised(48, 330, kPaper), pressed(48, 330, kPaper);
    const DcState before = DcState::Of(raised.dc());
    DrawPaletteButton(&tuplet, 1, raised.dc(), 1000);
    DrawPaletteButton(&tuplet, 0, pressed.dc(), 1000);
    EXPECT_TRUE(DcState::Of(raised.dc()) == before) << DcState::Of(raised.dc()).Describe();
    raised.SavePng(L"palette-tuplet-raised.png");
    pressed.SavePng(L"palette-tuplet-pressed.png");

    // The faces: the inset rectangle's face runs from x 0 to 39, rows 302 to 321.
    EXPECT_EQ(raised.Pixel(20, 303), RGB(245, 245, 255));
    EXPECT_EQ(pressed.Pixel(20, 303), RGB(200, 220, 250));
    EXPECT_EQ(raised.Pixel(20, 321), RGB(235, 235, 255));
    EXPECT_EQ(raised.Pixel(20, 300), kPaper);
    EXPECT_EQ(raised.Pixel(40, 310), kPaper);

    // The bracket of the picture: its rows of ink, one lower when pressed.
    auto inkRows = [](const DibCanvas& canvas, int x) {
        std::string rows;
        for (int y = 302; y < 322; ++y) {
            const COLORREF c = canvas.Pixel(x, y);
            if (GetRValue(c) < 120 && GetGValue(c) < 120)
                rows += std::to_string(y) + " ";
        }
        return rows;
    };
    const std::string up = inkRows(raised, 7);
    const std::string down = inkRows(pressed, 7);
    ASSERT_FALSE(up.empty()) << "the bitmap was not drawn";
    EXPECT_EQ(up, "305 ");
    EXPECT_EQ(down, "306 ");

    // Raised: the light separator one inside the left edge, from 301 to 320.
    for (int y = 301; y <= 320; ++y)
        EXPECT_EQ(raised.Pixel(1, y), RGB(225, 225, 225)) << "separator y " << y;
    // Pressed: no separator; grey on the left and top, blue-grey right and bottom.
    for (int y = 303; y <= 320; ++y)
        EXPECT_EQ(pressed.Pixel(1, y), RGB(190, 190, 190)) << "left edge y " << y;
    for (int x = 1; x < 39; ++x)
        EXPECT_EQ(pressed.Pixel(x, 302), RGB(190, 190, 190)) << "top edge x " << x;
    for (int y = 302; y < 320; ++y)
        EXPECT_EQ(pressed.Pixel(39, y), RGB(195, 195, 255)) << "right edge y " << y;
    for (int x = 2; x <= 39; ++x)
        EXPECT_EQ(pressed.Pixel(x, 320), RGB(195, 195, 255)) << "bottom edge x " << x;
    EXPECT_EQ(raised.Pixel(39, 310), RGB(245, 245, 255)) << "no frame when raised";
}

TEST_F(BitmapButton, TheFrameOfAnImageInsetsTheCallersRectangle)
{
    DibCanvas canvas(48, 48, kPaper);
    PaletteButton button = NotesButtons[26];
    RECT rect = {4, 4, 44, 28};
    DrawFrameWithImage(&rect, &button, 1000, 1, canvas.dc());
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right, 43);
    EXPECT_EQ(rect.bottom, 27);
    // A bitmap that does not exist draws the face alone.
    DibCanvas missing(48, 48, kPaper);
    RECT other = {4, 4, 44, 28};
    DrawFrameWithImage(&other, &button, 7000, 1, missing.dc());
    EXPECT_EQ(missing.Pixel(10, 8), RGB(245, 245, 255));
    EXPECT_EQ(missing.CountColor(RGB(40, 40, 40)), 0);
}

} // namespace
