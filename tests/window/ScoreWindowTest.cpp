// The score window and its display pane as a user sees them: the page drawn
// where the page renderer puts it, the grey surround right of and below the
// page, a second score painted on its own document, a repaint during a print
// run, the caret's visibility, the Voices commands and what a resize repaints.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ScoreWindowFixture.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Pixels are compared with this value for equality, so the surround has to be exactly this shade;
// a near grey fails.
constexpr COLORREF kGrey = RGB(128, 128, 128);

class ScoreWindow : public ScoreWindowFixture {};

// Staff lines and barlines in a few columns of the page agree with the page
// renderer's picture at the same zoom and origin.
void ExpectPageAsDrawn(const DibCanvas& shown, const DibCanvas& reference, int pageRight, const char* label)
{
    // Counts the columns where the reference has dark rows. Two blank pictures would agree in
    // every column, so the test also needs at least one column with something to compare.
    int compared = 0;
    // Samples columns 40, 137, 234 and so on, stopping 4 pixels short of the page edge or canvas
    // edge, whichever comes first. With pageRight 600 on a wider canvas that gives six columns,
    // the last at 525.
    for (int x = 40; x < std::min(pageRight, shown.width()) - 4; x += 97) {
        const auto want = DarkRows(reference, x);
        const auto got = DarkRows(shown, x);
        EXPECT_EQ(got, want) << label << ": column " << x;
        compared += want.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 0) << label << ": no staff lines in the compared columns";
}

struct ViewCase {
    const char* label;
    int16_t zoom;
    // Scroll positions count steps of 18 pixels, so a scrollX of 12 puts the window origin at 216.
    int16_t scrollX, scrollY;
};

TEST_F(ScoreWindow, ThePaneShowsThePageAsThePageRendererDrawsItWithTheGreySurround)
{
    HWND window = OpenScore(2);
    ASSERT_NE(window, nullptr);
    // Starting from an empty string makes the comparison fail cleanly if GetClassNameW writes
    // nothing.
    wchar_t className[16] = L"";
    GetClassNameW(window, className, 16);
    EXPECT_STREQ(className, L"VERovuz");
    const ViewCase cases[] = {
        {"100 % from the top", kZoom100, 0, 0},
        {"100 % scrolled down", kZoom100, 0, 5},
        {"200 % scrolled right and down", 200, 12, 20},
        {"fit page", kZoomFitPage, 0, 0},
    };
    // The loop variable has to stay a reference into the array: the picture's file name takes its
    // number from the address difference, which a copy would break. The third case is saved as
    // score-window-2.png.
    for (const ViewCase& c : cases) {
        ApplyZoom(c.zoom, c.scrollX, c.scrollY);
        Pump();
        const auto shown = Capture(window);
        const auto reference = Reference(window);
        shown->SavePng(std::wstring(L"score-window-") + std::to_wstring(&c - cases) + L".png");
        const ViewState& view = *CurrentView;
        // The origin is checked against the scroll values the view holds, not those asked for in
        // the case, so this tests only that the two agree.
        EXPECT_EQ(view.windowOrigin[0], view.scrollX * 18) << c.label;
        EXPECT_EQ(view.windowOrigin[1], view.scrollY * 18) << c.label;
        // The page's right edge in pane pixels: its scaled width less the part scrolled off to the
        // left. It may lie beyond the pane, in which case no surround shows on that side.
        const int pageRight = ScaleX(view.pageWidth) - view.windowOrigin[0];
        ExpectPageAsDrawn(*shown, *reference, pageRight, c.label);
        // Two pixels past the edge keeps the sample clear of the page's own border, and the
        // condition keeps it inside the captured picture.
        if (pageRight + 2 < shown->width()) {
            EXPECT_EQ(shown->Pixel(pageRight + 2, shown->height() / 2), kGrey) << c.label;
            EXPECT_EQ(shown->Pixel(shown->width() - 1, 0), kGrey) << c.label;
        }
        const int pageBottom = ScaleY(view.pageHeight) - view.windowOrigin[1];
        if (pageBottom + 2 < shown->height()) {
            EXPECT_EQ(shown->Pixel(pageRight / 2, pageBottom + 2), kGrey) << c.label;
        }
        // A pane painted grey all over would pass the surround checks above, so one point near the
        // top of the page must differ.
        EXPECT_NE(shown->Pixel(pageRight / 2, 5), kGrey) << c.label << ": the page itself is not grey";
    }
}

TEST_F(ScoreWindow, AnInactiveScorePaintsItsOwnPageAndKeepsTheCurrentDocument)
{
    HWND first = OpenScore(2);
    const uint16_t firstSlot = CurrentDocumentIndex;
    // Taken before the second score opens and becomes the current document, so the picture shows
    // the first score.
    const auto firstPicture = Reference(first);
    HWND second = OpenAnotherScore(1);
    ASSERT_NE(second, nullptr);
    const uint16_t secondSlot = CurrentDocumentIndex;
    ASSERT_NE(firstSlot, secondSlot);
    ASSERT_EQ(ActiveScoreWindow, second);
    // Raises the first window so that its pane is not covered when it is captured. SWP_NOACTIVATE
    // leaves the second score active, which is the situation under test.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    InvalidateRect(Pane(first), nullptr, FALSE);
    // UpdateWindow sends WM_PAINT directly and returns after it is handled, so the two checks
    // below see the state the paint left behind.
    UpdateWindow(Pane(first));
    EXPECT_EQ(CurrentDocumentIndex, secondSlot);
    EXPECT_EQ(ActiveScoreWindow, second);

    DibCanvas shown(firstPicture->width(), firstPicture->height());
    // The blinking caret would add dark pixels to the capture. Hide calls add up, so each one
    // needs its matching ShowCaret.
    HideCaret(nullptr);
    shown.CaptureWindow(Pane(first));
    ShowCaret(nullptr);
    ExpectPageAsDrawn(shown, *firstPicture, 600, "the inactive score");

    // Its pane shows only the arrow, whatever its tool.
    SelectDocument(firstSlot);
    // CurrentView is the first score's view only between the two SelectDocument calls. The tool
    // and cross cursor set here belong to the inactive score, so a pane that used them would show
    // the cross.
    CurrentView->tool = 2;
    CurrentView->toolCursor = LoadCursorW(nullptr, IDC_CROSS);
    SelectDocument(secondSlot);
    SendMessageW(Pane(first), WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    // LoadCursorW returns the same shared handle for a system cursor each time, so comparing
    // handles is enough.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(CurrentDocumentIndex, secondSlot);
}

TEST_F(ScoreWindow, ARepaintDuringAPrintRunShowsTheScreenAndLeavesThePrintState)
{
    HWND window = OpenScore(1);
    const auto reference = Reference(window);
    // Sets up the state of a print run by hand: the flag is on and ScreenScale holds factors meant
    // for a printer. The paint must draw at the screen's scale and then put both back, or the rest
    // of the print run would come out at the wrong size.
    PrintingFlag = 1;
    const ScaleFactorSet printer = {300, 0, 300, 0};
    ScreenScale = printer;
    InvalidateRect(Pane(window), nullptr, FALSE);
    UpdateWindow(Pane(window));
    EXPECT_EQ(PrintingFlag, 1);
    EXPECT_EQ(ScreenScale.factorX, 300);
    EXPECT_EQ(ScreenScale.factorY, 300);
    DibCanvas shown(reference->width(), reference->height());
    HideCaret(nullptr);
    shown.CaptureWindow(Pane(window));
    ShowCaret(nullptr);
    // Ends the pretended print run and sets the screen scale again before the pictures are
    // compared.
    PrintingFlag = 0;
    SetZoomScale(kZoom100);
    ExpectPageAsDrawn(shown, *reference, 600, "painted during printing");
}

TEST_F(ScoreWindow, TheCaretShowsOnlyOnItsPageWithoutASelectionAndForTheCaretTools)
{
    HWND window = OpenScore(2);
    HWND pane = Pane(window);
    ViewState& view = *CurrentView;
    struct Case {
        const char* label;
        uint16_t page;
        uint8_t selectionShown;
        uint8_t tool;
        uint16_t toolKind;
        bool shown;
    } cases[] = {
        {"selection tool on the caret's page", 0, 0, 1, 0, true},
        {"an active selection", 0, 1, 1, 0, false},
        {"another page", 1, 0, 1, 0, false},
        {"object tool with a note", 0, 0, 3, 0, true},
        {"object tool with a rest", 0, 0, 3, 1, true},
        {"object tool with a clef", 0, 0, 3, 4, false},
    };
    for (const Case& c : cases) {
        view.currentPage = c.page;
        CurrentSelection->wholeScoreDisplay = c.selectionShown;
        view.tool = c.tool;
        CurrentToolKind = c.toolKind;
        ShowScoreCaret(pane, 1);
        // A coordinate of -1000 marks a hidden caret. It is written to both coordinates, while
        // CaretWindow names the pane whether the caret shows or not.
        EXPECT_EQ(view.caretPixel[0] != -1000, c.shown) << c.label;
        if (!c.shown) {
            EXPECT_EQ(view.caretPixel[1], -1000) << c.label;
        }
        EXPECT_EQ(CaretWindow, pane) << c.label;
    }
    CurrentToolKind = 0;
    CurrentSelection->wholeScoreDisplay = 0;
}

// Commands 402 and up pick a single voice counted from 0, so 405 gives voice 3 and 409 gives voice
// 7, with singleVoiceMode at 7. Command 401 clears that mode and takes the first voice of the
// caret's row: 0 on row 0, 4 on row 1. The last case picks voice 0 on row 1, so a single voice is
// not tied to the row.
TEST_F(ScoreWindow, TheVoicesCommandsSetTheVoiceAndAllVoicesTakesTheRowsFirstVoice)
{
    HWND window = OpenScore(1, true);
    ViewState& view = *CurrentView;
    struct Case {
        uint16_t row;
        int command;
        uint16_t voice;
        uint16_t voiceOnly;
    } cases[] = {
        {0, 405, 3, 7}, {1, 401, 4, 0}, {0, 401, 0, 0}, {1, 409, 7, 7}, {1, 402, 0, 7},
    };
    for (const Case& c : cases) {
        view.caretRow = c.row;
        PostMessageW(window, WM_COMMAND, c.command, 0);
        Pump(0);
        EXPECT_EQ(view.currentVoice, c.voice) << "command " << c.command << " on row " << c.row;
        EXPECT_EQ(view.singleVoiceMode, c.voiceOnly) << "command " << c.command << " on row " << c.row;
    }
}

TEST_F(ScoreWindow, AResizeRepaintsThePaneAndTheHeaderTailAndTheRulersOnlyWhenShown)
{
    HWND window = OpenScore(1);
    for (bool rulers : {false, true}) {
        if (rulers)
            CurrentDocument->header.flags |= kScoreShowsRulers;
        else
            CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreShowsRulers);
        Pump();
        // Empties both update regions, the window's and its child pane's, so that whatever is
        // found invalid later comes from the WM_SIZE message alone.
        ValidateRect(window, nullptr);
        ValidateRect(Pane(window), nullptr);
        RECT client;
        GetClientRect(window, &client);
        // The message carries the size the window already has. Nothing really changes size, so
        // Windows adds no invalid area of its own.
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        RECT update;
        ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
        if (rulers) {
            EXPECT_EQ(update.left, 0);
            EXPECT_EQ(update.bottom, client.bottom);
        } else {
            // Without rulers the invalid area is just the header from x 468 to the right edge, 22
            // pixels high. With rulers it has to reach the left and bottom edges too.
            EXPECT_EQ(update.left, 468);
            EXPECT_EQ(update.top, 0);
            EXPECT_EQ(update.right, client.right);
            EXPECT_EQ(update.bottom, 22);
        }
        EXPECT_TRUE(GetUpdateRect(Pane(window), nullptr, FALSE)) << "the pane repaints";
        RECT pane;
        GetWindowRect(Pane(window), &pane);
        // Converts the rectangle from screen to client coordinates by treating it as two points.
        // The rulers then move the pane by 14 pixels each way, from (0, 24) to (14, 38).
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&pane), 2);
        EXPECT_EQ(pane.left, rulers ? 14 : 0);
        EXPECT_EQ(pane.top, rulers ? 38 : 24);
    }
}

TEST_F(ScoreWindow, PageButtonsFitFromAPaneWiderThan493Pixels)
{
    HWND window = OpenScore(3);
    struct Case {
        int width;
        int fit;
        int shown;
    } cases[] = {{493, 0, 0}, {494, 1, 1}, {517, 1, 1}, {541, 2, 2}, {700, 8, 3}};
    for (const Case& c : cases) {
        SizePane(window, c.width, 500);
        RECT pane;
        GetClientRect(Pane(window), &pane);
        // The limits are exact to the pixel, so the pane must really have the width asked for
        // before the counts mean anything.
        ASSERT_EQ(pane.right, c.width);
        EXPECT_EQ(CurrentView->pageButtonsFit, c.fit) << c.width;
        EXPECT_EQ(CurrentView->pageButtonsShown, c.shown) << c.width;
    }
}

TEST_F(ScoreWindow, ClosingTheWindowClosesItsDocument)
{
    HWND first = OpenScore(1);
    HWND second = OpenAnotherScore(1);
    // Counted with both scores open, so closing one must leave exactly one fewer, and the first
    // score becomes the active window.
    const int open = OpenDocumentCount;
    // Nothing to save: the window closes without the save question.
    CurrentDocument->header.modified = 0;
    SendMessageW(second, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(OpenDocumentCount, open - 1);
    EXPECT_EQ(ActiveScoreWindow, first);
    EXPECT_TRUE(IsWindow(first));
}

} // namespace
