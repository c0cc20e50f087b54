// The score window's header bar and rulers as a user meets them: the bar read
// back from the screen, its buttons clicked with real pointer input, the page
// strip held down and timed, the Voices popup, and the rulers with their
// markers.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ScoreWindowFixture.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr COLORREF kBar = RGB(148, 189, 239);
constexpr COLORREF kBarLine = RGB(175, 175, 175);
constexpr COLORREF kPressedFace = RGB(190, 190, 190);
constexpr COLORREF kRaisedFace = RGB(200, 225, 250);

// What the Voices popup showed and the command the "user" picks in it.
std::wstring CheckedItem;
UINT PickedVoice = 0;

BOOL RecordVoicesPopup(HMENU menu, UINT, int, int, HWND owner)
{
    CheckedItem.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) {
            wchar_t text[64] = L"";
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            CheckedItem = text;
        }
    if (PickedVoice)
        PostMessageW(owner, WM_COMMAND, PickedVoice, 0);
    return TRUE;
}

class HeaderBar : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        SetPopupMenuProc(RecordVoicesPopup);
        CheckedItem.clear();
        PickedVoice = 0;
    }
    void TearDown() override
    {
        if (CurrentDocument)
            CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreShowsRulers);
        ScoreWindowFixture::TearDown();
    }
    // A text item of the bar as it should look: its face and the text
    // centred on (x, 16) in the interface font.
    static std::unique_ptr<DibCanvas> TextItem(const wchar_t* text, int x, int width)
    {
        auto canvas = std::make_unique<DibCanvas>(width, 24);
        HDC dc = canvas->dc();
        DrawBitmapResource(dc, kTextFaceBitmap, 0, 0, SRCCOPY);
        if (UiFont)
            SelectObject(dc, UiFont);
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, x, 16, text, lstrlenW(text));
        SelectStockObjects(dc);
        GdiFlush();
        return canvas;
    }
    static int Differences(const DibCanvas& shown, int left, const DibCanvas& expected)
    {
        int count = 0;
        for (int y = 1; y < 23; ++y)
            for (int x = 0; x < expected.width() - 1; ++x)
                if (shown.Pixel(left + x, y) != expected.Pixel(x, y))
                    ++count;
        return count;
    }
};

TEST_F(HeaderBar, TheBarShowsItsColoursTheActiveToolPressedAndTheVoiceButtonsText)
{
    HWND window = OpenScore(2);
    CurrentView->singleVoiceMode = 0;
    auto shown = CaptureWindow(window);
    shown->SavePng(L"header-bar.png");
    // Between the object tool and Record: the bar's colour and its two lines.
    EXPECT_EQ(shown->Pixel(136, 10), kBar);
    EXPECT_EQ(shown->Pixel(136, 0), kBarLine);
    EXPECT_EQ(shown->Pixel(136, 23), kBarLine);
    // The selection tool is active: its pressed image; the others raised.
    EXPECT_EQ(shown->Pixel(59, 3), kPressedFace);
    EXPECT_EQ(shown->Pixel(84, 3), kRaisedFace);
    EXPECT_EQ(shown->Pixel(109, 3), kRaisedFace);
    EXPECT_EQ(HeaderItems[1].state, 1u);
    EXPECT_EQ(HeaderItems[2].state, 0u);
    // "Voice -" with the voice-only flag clear, "Voice 3" for voice 2 alone.
    EXPECT_EQ(Differences(*shown, 0, *TextItem(L"Voice -", 27, 56)), 0);
    EXPECT_GT(Differences(*shown, 0, *TextItem(L"Voice 3", 27, 56)), 0);
    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 2;
    shown = CaptureWindow(window);
    EXPECT_EQ(Differences(*shown, 0, *TextItem(L"Voice 3", 27, 56)), 0);
    // The measure box: "M" and the caret's measure number.
    EXPECT_EQ(Differences(*shown, 376, *TextItem(L"M1", 27, 56)), 0);
}

TEST_F(HeaderBar, TheVoiceButtonOpensTheVoicesPopupWithTheCurrentChoiceChecked)
{
    HWND window = OpenScore(1);
    CurrentView->singleVoiceMode = 0;
    PickedVoice = 404;
    Click(window, {27, 11});
    Pump();
    EXPECT_EQ(CheckedItem, L"&All Voices");
    EXPECT_EQ(CurrentView->currentVoice, 2);
    EXPECT_EQ(CurrentView->singleVoiceMode, 7);
    EXPECT_EQ(HelpContext, 19u);
    PickedVoice = 401;
    Click(window, {27, 11});
    Pump();
    EXPECT_EQ(CheckedItem, L"Voice &3");
    EXPECT_EQ(CurrentView->singleVoiceMode, 0);
}

TEST_F(HeaderBar, TheToolButtonsSwitchTools)
{
    HWND window = OpenScore(1);
    struct Case {
        POINT at;
        uint8_t tool;
        int pressedX;   // a pixel of the button that shows pressed
    };
    const Case cases[] = {{{92, 11}, 2, 84}, {{117, 11}, 3, 109}, {{67, 11}, 1, 59}};
    for (const Case& c : cases) {
        Click(window, c.at);
        Pump();
        EXPECT_EQ(CurrentView->tool, c.tool);
        auto shown = CaptureWindow(window);
        EXPECT_EQ(shown->Pixel(c.pressedX, 3), kPressedFace) << int(c.tool);
        for (int other : {59, 84, 109}) {
            if (other != c.pressedX) {
                EXPECT_EQ(shown->Pixel(other, 3), kRaisedFace) << int(c.tool) << " at " << other;
            }
        }
    }
}

TEST_F(HeaderBar, APageButtonShowsItsPageFromTheTopLeftUnlessShiftIsHeld)
{
    HWND window = OpenScore(3);
    ASSERT_EQ(CurrentView->pageButtonsShown, 3);
    SizePane(window, 760, 300);
    ASSERT_GT(ScrollMaximum[1], 4);
    // Page 2's button with Shift held keeps the scroll position.
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), 0);
    ASSERT_EQ(CurrentView->scrollY, 4);
    // The click as it arrives with Shift held (the display's synthetic Shift key does not reach
    // the click's key flags under every X server, so the message carries them).
    const LPARAM at = MAKELPARAM(468 + 24 + 12, 11);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at);
    SendMessageW(window, WM_LBUTTONUP, MK_SHIFT, at);
    Pump();
    EXPECT_EQ(CurrentView->currentPage, 1);
    EXPECT_EQ(CurrentView->scrollY, 4);
    // Page 3's button without Shift: the page from its top-left corner.
    Click(window, {468 + 48 + 12, 11});
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(CurrentView->scrollY, 0);
    EXPECT_EQ(CurrentView->scrollX, 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    EXPECT_EQ(HelpContext, 36u);
}

TEST_F(HeaderBar, HoldingTheRightArrowMovesTheStripFasterAndFaster)
{
    HWND window = OpenScore(9);
    SizePane(window, 520, 400);   // room for one page button
    ASSERT_EQ(CurrentView->pageButtonsShown, 1);
    ASSERT_EQ(CurrentView->firstPageButton, 0);
    const int16_t* first = &CurrentView->firstPageButton;
    std::vector<DWORD> moves;
    std::atomic<bool> pressed{false};
    // The watcher times each step of the strip and lets go after the last.
    std::thread watcher([&] {
        while (!pressed)
            Sleep(1);
        const DWORD start = GetTickCount();
        int16_t seen = 0;
        while (GetTickCount() - start < 2500 && moves.size() < 8) {
            const int16_t now = *first;
            if (now != seen) {
                seen = now;
                moves.push_back(GetTickCount());
            }
            Sleep(1);
        }
        Sleep(100);
        INPUT up = {};
        up.type = INPUT_MOUSE;
        up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &up, sizeof(INPUT));
    });
    POINT arrow = {468 + 24 + 12, 11};
    ClientToScreen(window, &arrow);
    SetCursorPos(arrow.x, arrow.y);
    Pump(20);
    INPUT down = {};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    const DWORD pressedAt = GetTickCount();
    SendInput(1, &down, sizeof(INPUT));
    pressed = true;
    Pump(100);
    watcher.join();
    Pump();
    EXPECT_EQ(CurrentView->firstPageButton, 8);   // the last page's button shows
    ASSERT_EQ(moves.size(), 8u);
    EXPECT_LT(moves[0] - pressedAt, 100u);
    const int expected[] = {330, 150, 130, 110, 90, 70, 70};
    for (int i = 0; i < 7; ++i) {
        const int gap = static_cast<int>(moves[i + 1] - moves[i]);
        EXPECT_NEAR(gap, expected[i], 25) << "step " << i + 1;
    }
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(HeaderBar, LinearViewHasNoPageStripAndClicksOutsideTheItemsChangeNothing)
{
    HWND window = OpenScore(3);
    // A click between two items keeps the help topic.
    HelpContext = 777;
    Click(window, {136, 11});
    EXPECT_EQ(HelpContext, 777u);
    ToggleLinearView();
    LayoutScoreWindow(1);
    auto shown = CaptureWindow(window);
    EXPECT_EQ(shown->Pixel(480, 11), kBar);
    EXPECT_EQ(shown->Pixel(455, 11), kBar);
    const uint16_t page = CurrentView->currentPage;
    Click(window, {468 + 24 + 12, 11});
    Click(window, {455, 11});
    EXPECT_EQ(CurrentView->currentPage, page);
    EXPECT_EQ(HelpContext, 777u);
    ToggleLinearView();
}

TEST_F(HeaderBar, ARulerCountsPrintedInchesAndCentimetres)
{
    OpenScore(1);
    struct Case {
        uint16_t percent;
        bool metric;
        int32_t thousandths;
    };
    const Case cases[] = {{100, false, 72000}, {600, false, 12000}, {0, false, 72000}, {50, false, 144000},
                          {100, true, 28346}, {200, true, 14173}};
    const uint8_t display = PreferenceDisplay;
    for (const Case& c : cases) {
        CurrentDocument->header.printScale = c.percent;
        PreferenceDisplay = static_cast<uint8_t>(c.metric ? display | 0x08 : display & ~0x08);
        EXPECT_EQ(RulerUnitThousandths(), c.thousandths) << c.percent << (c.metric ? " cm" : " in");
    }
    PreferenceDisplay = display;
    CurrentDocument->header.printScale = 100;
}

TEST_F(HeaderBar, RulerMarkersFollowThePointerInsideTheRulersOnly)
{
    HWND window = OpenScore(1);
    CurrentDocument->header.printScale = 100;
    CurrentDocument->header.flags |= kScoreShowsRulers;
    LayoutScoreWindow(1);
    auto before = CaptureWindow(window);
    before->SavePng(L"header-rulers.png");
    // The top ruler: the end of the first inch lies 72 pixels right of the strip's start.
    EXPECT_EQ(before->Pixel(14 + 72, 37), RGB(0, 0, 0));
    EXPECT_EQ(before->Pixel(5, 30), RGB(255, 255, 255));   // the corner
    ViewState& view = *CurrentView;
    const int ox = view.windowOrigin[0];
    const int oy = view.windowOrigin[1];
    view.rulerMarker[0] = view.rulerMarker[1] = -1;
    DrawRulerMarker(ox + 100, oy + 50);
    EXPECT_EQ(view.rulerMarker[0], 114);
    EXPECT_EQ(view.rulerMarker[1], 88);
    {
        auto marked = std::make_unique<DibCanvas>(before->width(), before->height());
        marked->CaptureWindow(window);
        EXPECT_NE(marked->Pixel(114, 30), before->Pixel(114, 30));
        EXPECT_NE(marked->Pixel(6, 88), before->Pixel(6, 88));
    }
    // A pointer at the pane's left or top edge (window x 14, y 38) hides them.
    struct Case {
        int x, y;
        int32_t horizontal, vertical;
    };
    const Case cases[] = {{0, 50, -1, 88}, {100, 0, 114, -1}, {-1, -1, -1, -1}, {30, 30, 44, 68}};
    for (const Case& c : cases) {
        DrawRulerMarker(ox + c.x, oy + c.y);
        EXPECT_EQ(view.rulerMarker[0], c.horizontal) << c.x << "," << c.y;
        EXPECT_EQ(view.rulerMarker[1], c.vertical) << c.x << "," << c.y;
    }
    // Erased again when moved away: the strips are as before.
    DrawRulerMarker(ox - 5, oy - 5);
    {
        auto cleared = std::make_unique<DibCanvas>(before->width(), before->height());
        cleared->CaptureWindow(window);
        EXPECT_EQ(cleared->Pixel(44, 30), before->Pixel(44, 30));
        EXPECT_EQ(cleared->Pixel(6, 68), before->Pixel(6, 68));
    }
    // Rulers hidden: nothing drawn and the positions kept.
    DrawRulerMarker(ox + 30, oy + 30);
    CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreShowsRulers);
    DrawRulerMarker(ox + 200, oy + 200);
    EXPECT_EQ(view.rulerMarker[0], 44);
    EXPECT_EQ(view.rulerMarker[1], 68);
}

} // namespace
