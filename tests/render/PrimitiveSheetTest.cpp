// A sheet of every drawing primitive, painted by a real window under the X
// display at 25, 100 and 400 %: each cell inked at every zoom, the window's
// own painting equal to the sheet it prints into a DIB, and PNG copies of the
// sheets and the screen in the build tree for people to look at.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "DibCanvas.h"
#include "RenderFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// Cells in points: six columns of 150 by 95, the label in the top 14.
constexpr int kColumns = 6;
constexpr int kCellWidth = 150;
constexpr int kCellHeight = 95;
constexpr int kLabelHeight = 14;

// A cell scales its own points when it is drawn, so one list serves every zoom.
struct Cell {
    const wchar_t* label;
    std::function<void(HDC, int cx, int cy)> draw;   // cell origin in points
};

// Points are added before scaling, as in X(cx + 10), so that equal sums land on the same pixel.
// The result depends on the zoom at the moment of the call.
int X(int points) { return ScaleX(static_cast<int16_t>(points)); }
int Y(int points) { return ScaleY(static_cast<int16_t>(points)); }

// Takes left and right in pixels, but the heights come from RowDrawState, so the caller sets baseY
// and staffSpace first. The lines are at positions 2, 4, 6, 8 and 10.
void StaffLines(HDC dc, int left, int right)
{
    for (int line = 0; line < 5; ++line)
        DrawLineSegment(dc, left, StaffPositionY(2 + 2 * line), right, StaffPositionY(2 + 2 * line));
}

// The points are passed on unscaled, unlike those given to DrawSlurCurve, which the cells put
// through X and Y first. The mark's bytes live until this function returns.
void Slur(HDC dc, uint8_t code, int cx, int cy, POINT a, POINT b, POINT c)
{
    const std::vector<uint8_t> mark = LineMarkRecord(code);
    const POINT points[3] = {{cx + a.x, cy + a.y}, {cx + b.x, cy + b.y}, {cx + c.x, cy + c.y}};
    DrawSlur(dc, points, mark.data(), 1);
}

// Built once. The order decides both the place on the sheet and the number in a failure message.
// Some cells leave RowDrawState or StaffSizeMetrics changed, so a cell sets the fields it needs
// itself and does not count on its neighbours.
const std::vector<Cell>& Cells()
{
    static const std::vector<Cell> cells = {
        {L"slur (smooth)", [](HDC dc, int cx, int cy) {
             const POINT p[3] = {{X(cx + 10), Y(cy + 70)}, {X(cx + 75), Y(cy + 25)}, {X(cx + 140), Y(cy + 70)}};
             DrawSlurCurve(dc, p, 1, 2);
         }},
        {L"slur while dragging", [](HDC dc, int cx, int cy) {
             // The same three points as in the first cell, so the two forms can be compared by
             // eye. The flag goes back to 0, or later cells would be drawn as if dragging.
             DragFeedbackFlag = 1;
             const POINT p[3] = {{X(cx + 10), Y(cy + 70)}, {X(cx + 75), Y(cy + 25)}, {X(cx + 140), Y(cy + 70)}};
             DrawSlurCurve(dc, p, 1, 2);
             DragFeedbackFlag = 0;
         }},
        {L"vertical slur, thick row", [](HDC dc, int cx, int cy) {
             const POINT p[3] = {{X(cx + 90), Y(cy + 20)}, {X(cx + 50), Y(cy + 52)}, {X(cx + 90), Y(cy + 88)}};
             DrawSlurCurve(dc, p, 0, 3);
         }},
        {L"ties: short, into next system", [](HDC dc, int cx, int cy) {
             // RowDrawState is filled in points, not pixels; StaffPositionY turns staff positions
             // into pixels from it.
             RowDrawState.baseY = static_cast<int16_t>(cy + 75);
             RowDrawState.staffSpace = 6;
             RowDrawState.contentLeft = static_cast<int16_t>(cx + 10);
             RowDrawState.contentWidth = 130;
             // Makes this the last measure of its system, which the third tie needs to run on into
             // the next one.
             RowDrawState.nextLeftOffset = kLastMeasureOfSystem;
             HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(Y(24)), 0);
             StaffLines(dc, X(cx + 5), X(cx + 145));
             // The x values count from contentLeft, as in the tie records: heads at 10 and 40 end
             // the first tie, 60 and 68 the short one. The head at 100 has no partner, since its
             // tie leaves the system.
             for (auto [x, p] : {std::pair{10, 8}, std::pair{40, 8}, std::pair{60, 2}, std::pair{68, 2},
                                 std::pair{100, 5}})
                 DrawMusicGlyph(dc, X(cx + 10 + x), StaffPositionY(p), kGlyphFilledHead);
             const auto a = TieRecord(4, 0, 10, 40, 8), b = TieRecord(-4, 0, 60, 68, 2), c = TieRecord(4, 0x80, 100, 0, 5);
             DrawTie(dc, a.data());
             DrawTie(dc, b.data());
             DrawTie(dc, c.data());
             SelectObject(dc, previous);
         }},
        {L"arcs and arrow (41)", [](HDC dc, int cx, int cy) {
             Slur(dc, 41, cx, cy, {10, 80}, {70, 30}, {130, 75});
         }},
        {L"line, arc and arrow (43)", [](HDC dc, int cx, int cy) {
             Slur(dc, 43, cx, cy, {10, 80}, {70, 30}, {130, 75});
         }},
        {L"two segments (48), handles", [](HDC dc, int cx, int cy) {
             // The handles depend on bit 0x01. The other preferences stay as they are, and the
             // saved byte is put back for the cells that follow.
             const uint8_t saved = PreferenceFlags;
             PreferenceFlags |= 0x01;
             Slur(dc, 48, cx, cy, {10, 80}, {70, 30}, {130, 75});
             PreferenceFlags = saved;
         }},
        {L"slanted bars", [](HDC dc, int cx, int cy) {
             // Three slopes: mostly across (70 by 20 points), mostly down (15 by 60) and an even
             // 30 by 30.
             FillSlantedBar(dc, X(cx + 10), Y(cy + 30), X(cx + 80), Y(cy + 50), X(3));
             FillSlantedBar(dc, X(cx + 100), Y(cy + 25), X(cx + 115), Y(cy + 85), X(3));
             FillSlantedBar(dc, X(cx + 10), Y(cy + 60), X(cx + 40), Y(cy + 90), X(3));
         }},
        {L"beams above and below", [](HDC dc, int cx, int cy) {
             RowDrawState.staffSpace = 6;
             DrawThickLine(dc, X(cx + 10), X(cx + 140), Y(cy + 40), Y(cy + 30), 1, Y(3));
             DrawThickLine(dc, X(cx + 10), X(cx + 140), Y(cy + 70), Y(cy + 80), 0, Y(3));
         }},
        {L"dashes: phase 0, = dash, 0/0", [](HDC dc, int cx, int cy) {
             // The second line's phase equals its dash length. In the third, X(2) / 4 is a
             // whole-number division, so the gap is 0 whenever X(2) is below 4 pixels.
             DrawDashedLine(dc, X(cx + 10), X(cx + 140), Y(cy + 35), X(4), X(3), 0);
             DrawDashedLine(dc, X(cx + 10), X(cx + 140), Y(cy + 55), X(4), X(3), X(4));
             DrawDashedLine(dc, X(cx + 10), X(cx + 140), Y(cy + 75), X(2), X(2) / 4, 0);
         }},
        {L"quarter arcs below, above", [](HDC dc, int cx, int cy) {
             DrawQuarterArc(dc, 1, X(cx + 10), Y(cy + 30), X(cx + 60), Y(cy + 80));
             DrawQuarterArc(dc, 0, X(cx + 80), Y(cy + 30), X(cx + 140), Y(cy + 80));
         }},
        {L"arrowheads up, down", [](HDC dc, int cx, int cy) {
             DrawArrowHead(dc, X(cx + 50), Y(cy + 50), 1);
             DrawArrowHead(dc, X(cx + 100), Y(cy + 50), 0);
         }},
        {L"trill wave", [](HDC dc, int cx, int cy) {
             // Each wave cell sets the size code anew, so none depends on another having been
             // drawn before it.
             StaffSizeMetrics.code = 2;
             DrawWavyLine(dc, X(cx + 10), Y(cy + 55), X(cx + 140), Y(cy + 55), 1);
         }},
        {L"plain wave", [](HDC dc, int cx, int cy) {
             StaffSizeMetrics.code = 2;
             DrawWavyLine(dc, X(cx + 10), Y(cy + 55), X(cx + 140), Y(cy + 55), 0);
         }},
        {L"waves vertical, slanted", [](HDC dc, int cx, int cy) {
             StaffSizeMetrics.code = 2;
             DrawWavyLine(dc, X(cx + 20), Y(cy + 20), X(cx + 20), Y(cy + 90), 1);
             DrawWavyLine(dc, X(cx + 40), Y(cy + 85), X(cx + 140), Y(cy + 25), 1);
         }},
        {L"edit handles", [](HDC dc, int cx, int cy) {
             for (int i = 0; i < 4; ++i)
                 DrawEditHandle(dc, X(cx + 20 + 35 * i), Y(cy + 40 + 10 * i));
         }},
        {L"frames, shadow, inverted", [](HDC dc, int cx, int cy) {
             const RECT a = {X(cx + 10), Y(cy + 25), X(cx + 45), Y(cy + 60)};
             FrameRectInclusive(dc, &a);
             const RECT b = {X(cx + 55), Y(cy + 25), X(cx + 90), Y(cy + 60)};
             DrawShadowFrame(dc, &b);
             const RECT c = {X(cx + 100), Y(cy + 25), X(cx + 140), Y(cy + 85)};
             // The grey ground makes the inversion visible in both directions: 0xC0 turns into
             // 0x3F inside the inner rectangle, which is inset by 10 points on each side. A stock
             // brush needs no deleting.
             FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
             const RECT d = {X(cx + 110), Y(cy + 35), X(cx + 130), Y(cy + 75)};
             InvertRectInclusive(dc, &d);
         }},
        {L"centred text, header number", [](HDC dc, int cx, int cy) {
             HFONT previous = SelectScoreFont(kTestTimes, dc, static_cast<int16_t>(Y(14)), 0);
             // The vertical line marks the x the text has to be centred on.
             DrawLineSegment(dc, X(cx + 75), Y(cy + 20), X(cx + 75), Y(cy + 50));
             DrawTextString(dc, X(cx + 75), Y(cy + 45), L"Allegro");
             POINT origin;
             // DrawHeaderNumber is given a width but no position, so the viewport origin is moved
             // to the cell. It is put back afterwards, or every later cell would be shifted.
             SetViewportOrgEx(dc, X(cx), Y(cy + 40), &origin);
             DrawHeaderNumber(dc, 128, X(140));
             SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
             SelectObject(dc, previous);
         }},
        {L"smooth ellipse and fill", [](HDC dc, int cx, int cy) {
             DrawSmoothEllipse(dc, X(cx + 10), Y(cy + 25), X(cx + 70), Y(cy + 85));
             FillSmoothRect(dc, X(cx + 80), Y(cy + 30), X(cx + 140), Y(cy + 80));
         }},
        {L"music glyphs", [](HDC dc, int cx, int cy) {
             HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(Y(24)), 0);
             int x = cx + 10;
             // Seven glyphs 18 points apart start at 10 and end at 118, inside the cell's 150.
             for (uint8_t code : {0x26, 0x3F, 0x23, 0x62, 0xCF, 0x71, 0xCE}) {
                 DrawMusicGlyph(dc, X(x), Y(cy + 70), code);
                 x += 18;
             }
             SelectObject(dc, previous);
         }},
        {L"web-link picture", [](HDC dc, int cx, int cy) {
             // The coloured ground shows which parts of the masked picture let it through, next to
             // a plain copy that covers it.
             const RECT back = {X(cx + 10), Y(cy + 25), X(cx + 140), Y(cy + 85)};
             HBRUSH yellow = CreateSolidBrush(RGB(0xFF, 0xF0, 0xA0));
             FillRect(dc, &back, yellow);
             DeleteObject(yellow);
             DrawMaskedBitmap(dc, X(cx + 20), Y(cy + 40));
             DrawBitmapResource(dc, kWebLinkBitmap, X(cx + 80), Y(cy + 40), SRCCOPY);
         }},
        {L"colour classes of rows", [](HDC dc, int cx, int cy) {
             HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(Y(24)), 0);
             for (int row = 0; row < 4; ++row) {
                 // Each colour is restored before the next is selected, so the pairs never nest
                 // and the DC leaves the loop as it came.
                 SelectObjectColor(dc, kColorFirstStaffRow + row, 1);
                 DrawLineSegment(dc, X(cx + 10), Y(cy + 30 + 15 * row), X(cx + 100), Y(cy + 30 + 15 * row));
                 DrawMusicGlyph(dc, X(cx + 110 + 8 * row), Y(cy + 60), kGlyphFilledHead);
                 RestoreObjectColor(dc);
             }
             SelectObject(dc, previous);
         }},
    };
    return cells;
}

// Rounds up, so a partly filled row counts: 22 cells give (22 + 5) / 6 = 4 rows, the last with
// four cells.
int Rows() { return (static_cast<int>(Cells().size()) + kColumns - 1) / kColumns; }
// Width and height are in pixels at the current zoom, so they are asked for after SetZoomPercent.
int SheetWidth() { return X(kColumns * kCellWidth); }
int SheetHeight() { return Y(Rows() * kCellHeight); }

// Starts below the label strip, so that the label's text is not taken for the cell's drawing. Cell
// 8 is column 2, row 1: from 300 to 450 points across and from 95 + 14 = 109 to 190 down.
RECT CellDrawingArea(size_t i)
{
    const int cx = static_cast<int>(i % kColumns) * kCellWidth, cy = static_cast<int>(i / kColumns) * kCellHeight;
    return RECT{X(cx), Y(cy + kLabelHeight), X(cx + kCellWidth), Y(cy + kCellHeight)};
}

// Window and DIB are both painted through here, which is what makes them comparable. Text
// alignment and background mode stay changed on return.
void PaintSheet(HDC dc)
{
    const RECT all = {0, 0, SheetWidth(), SheetHeight()};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HPEN grey = CreatePen(PS_DOT, 1, RGB(0xA0, 0xA0, 0xA0));
    for (size_t i = 0; i < Cells().size(); ++i) {
        const int cx = static_cast<int>(i % kColumns) * kCellWidth, cy = static_cast<int>(i / kColumns) * kCellHeight;
        HGDIOBJ previousPen = SelectObject(dc, grey);
        // One pixel is taken off so that the last row's and last column's lines still fall inside
        // the sheet.
        DrawLineSegment(dc, X(cx), Y(cy + kCellHeight) - 1, X(cx + kCellWidth), Y(cy + kCellHeight) - 1);
        DrawLineSegment(dc, X(cx + kCellWidth) - 1, Y(cy), X(cx + kCellWidth) - 1, Y(cy + kCellHeight));
        // The grey pen is taken out before the cell draws, so the cell starts with the DC's own
        // pen, and the grey one is not selected when it is deleted at the end.
        SelectObject(dc, previousPen);
        HFONT previous = SelectScoreFont(kTestTahoma, dc, static_cast<int16_t>(Y(10)), 0);
        TextOutW(dc, X(cx + 4), Y(cy + 11), Cells()[i].label, static_cast<int>(wcslen(Cells()[i].label)));
        SelectObject(dc, previous);
        Cells()[i].draw(dc, cx, cy);
    }
    DeleteObject(grey);
}

LRESULT CALLBACK SheetWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // BeginPaint also marks the window as valid; without it Windows would go on sending
        // WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintSheet(dc);
        EndPaint(window, &paint);
        return 0;
    }
    // The caller's DC arrives in wParam and is drawn on directly, without BeginPaint, so the sheet
    // may be larger than the window.
    case WM_PRINTCLIENT:
        PaintSheet(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Says the background is done, because PaintSheet whitens the whole sheet itself; erasing
        // first would only flicker.
        return 1;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

class PrimitiveSheet : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // The four staff rows get different colours, so that the cell of row colours shows four
        // distinct ones.
        ColorSettings& colors = *CurrentColors;
        for (int row = 0; row < 4; ++row)
            colors.choice[kColorFirstStaffRow + row] = static_cast<uint8_t>(12 + row);   // blue, navy, red, maroon
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = SheetWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"StavioPrimitiveSheet";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
    }
    void TearDown() override
    {
        // The window goes before its class, since a class with an open window cannot be
        // unregistered. It is null if the test stopped before creating it.
        if (window)
            DestroyWindow(window);
        UnregisterClassW(L"StavioPrimitiveSheet", GetModuleHandleW(nullptr));
        RenderFixture::TearDown();
    }
    HWND window = nullptr;
};

// Handles what is queued and returns once the queue is empty; it never waits for new messages.
void PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TEST_F(PrimitiveSheet, EveryPrimitiveAtTwentyFiveOneHundredAndFourHundredPercent)
{
    // The zoom is set before the window is created, because the sheet size passed there depends on
    // it.
    SetZoomPercent(100);
    // A popup without a frame has a client area as large as the window, so its pixels match the
    // sheet one to one. Topmost keeps other windows from covering it during the capture.
    window = CreateWindowExW(WS_EX_TOPMOST, L"StavioPrimitiveSheet", L"Primitives", WS_POPUP | WS_VISIBLE, 0, 0,
                             SheetWidth(), SheetHeight(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << GetLastError();
    ShowWindow(window, SW_SHOW);
    // UpdateWindow paints at once. The pause gives the display time to show the result, and the
    // second pump handles paint messages that came meanwhile.
    UpdateWindow(window);
    PumpMessages();
    Sleep(200);
    PumpMessages();

    // What the window shows on the screen at 100 %.
    DibCanvas screen(SheetWidth(), SheetHeight());
    // Taken before the loop changes the zoom, and kept for the comparison at 100 %.
    ASSERT_TRUE(screen.CaptureWindow(window));
    EXPECT_FALSE(screen.SavePng(L"primitives-window.png").empty());

    for (int percent : {25, 100, 400}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        SetZoomPercent(percent);
        DibCanvas sheet(SheetWidth(), SheetHeight());
        ASSERT_TRUE(sheet.ok());
        const DcState before = DcState::Of(sheet.dc());
        // SendMessage returns only when the sheet is painted, so the DC's state and the pixels can
        // be read straight after.
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(sheet.dc()), PRF_CLIENT);
        DcState after = DcState::Of(sheet.dc());
        // The pen position, text alignment and background mode are expected to change, so they are
        // levelled out; a difference in any other compared field means that a primitive did not
        // restore the DC.
        after.position = before.position;
        after.textAlign = before.textAlign;
        after.backgroundMode = before.backgroundMode;
        EXPECT_TRUE(after == before) << after.Describe();
        for (size_t i = 0; i < Cells().size(); ++i) {
            const RECT area = CellDrawingArea(i);
            EXPECT_GT(sheet.CountInk(area), 0) << "cell " << i << " is drawn";
        }
        EXPECT_FALSE(sheet.SavePng(L"primitives-" + std::to_wstring(percent) + L".png").empty());
        if (percent == 100) {
            // The window painted on the screen what it prints into a DIB.
            int different = 0;
            for (int y = 0; y < sheet.height(); ++y)
                for (int x = 0; x < sheet.width(); ++x)
                    different += sheet.Pixel(x, y) == screen.Pixel(x, y) ? 0 : 1;
            // Less than one pixel in a thousand may differ: on a sheet of 1200 by 500, at most
            // 599.
            EXPECT_LT(different, sheet.width() * sheet.height() / 1000) << different << " pixels differ";
        }
    }
}

} // namespace
