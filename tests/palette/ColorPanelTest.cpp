// The Color panel as a user meets it: clicks that colour the tool (all
// voices, the current voice or the objects), double clicks that edit a
// preset and never Black or White, the highlight that follows the tool, the
// swatches without a score, and all eleven panels open side by side.

#include "PaletteFixture.h"

#include <string>
#include <vector>

#include "frame/Frame.h"
#include "frame/Panels.h"
#include "render/Render.h"

namespace {

constexpr COLORREF kDefaults[16] = {
    RGB(0, 0, 0),       RGB(0xFF, 0xFF, 0xFF), RGB(0xC0, 0xC0, 0xC0), RGB(0x7F, 0x7F, 0x7F),
    RGB(0xFF, 0, 0xFF), RGB(0x7F, 0, 0x7F),    RGB(0xFF, 0xFF, 0),    RGB(0x7F, 0x7F, 0),
    RGB(0, 0xFF, 0),    RGB(0, 0x7F, 0),       RGB(0, 0xFF, 0xFF),    RGB(0, 0x7F, 0x7F),
    RGB(0, 0, 0xFF),    RGB(0, 0, 0x7F),       RGB(0xFF, 0, 0),       RGB(0x7F, 0, 0),
};

// Colour dialogs of this thread found (and cancelled) by a timer.
int ColourDialogs = 0;
void CALLBACK CancelColourDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"#32770", nullptr)))
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && IsWindowVisible(window)) {
            ++ColourDialogs;
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
}

POINT SwatchCentre(int button)
{
    const RECT r = PaletteButtonRect(ColorButtons[button]);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ColorPanel : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        ColourDialogs = 0;
        timer_ = SetTimer(nullptr, 0, 40, CancelColourDialogs);
        CurrentView->tool = 3;
        CurrentView->currentVoice = 2;
        CurrentView->singleVoiceMode = 0;
        for (int v = 0; v < 8; ++v)
            CurrentColors->choice[6 + v] = 0;
        CurrentColors->choice[4] = 0;
    }
    void TearDown() override
    {
        KillTimer(nullptr, timer_);
        PaletteFixture::TearDown();
    }
    std::vector<int> VoiceChoices() const
    {
        return std::vector<int>(CurrentColors->choice + 6, CurrentColors->choice + 14);
    }
    static std::vector<int> Eight(int value) { return std::vector<int>(8, value); }
    UINT_PTR timer_ = 0;
};

TEST_F(ColorPanel, AClickColoursTheToolByVoiceOrAsAnObject)
{
    HWND color = Open(kColorPanelWindow);
    ASSERT_NE(color, nullptr);
    HWND notes = Open(kNotesPanelWindow);
    PostClick(notes, 30, 69 + 14 + 11);               // the quarter note
    ASSERT_EQ(CurrentToolKind, 0);
    EXPECT_EQ(ColorPanelHighlight(), 15) << "black, the voice's colour, is shown pressed";

    // Red (index 14, button 1) for every voice while the view works on all.
    PostClick(color, SwatchCentre(1).x, SwatchCentre(1).y);
    EXPECT_EQ(VoiceChoices(), Eight(14));
    EXPECT_EQ(CurrentColors->choice[4], 0);
    EXPECT_EQ(ColorPanelHighlight(), 1);
    EXPECT_EQ(ColorButtons[1].pressed, 1);
    EXPECT_EQ(ColorButtons[15].pressed, 0);

    // Only the current voice while the view works on it alone.
    CurrentView->singleVoiceMode = 7;
    PostClick(color, SwatchCentre(12).x, SwatchCentre(12).y);    // index 3
    std::vector<int> expected = Eight(14);
    expected[2] = 3;
    EXPECT_EQ(VoiceChoices(), expected);

    // A box tool takes the object colour and leaves the voices.
    HWND graphics = Open(kGraphicsPanelWindow);
    PostClick(graphics, 10, 46 + 14 + 11);
    ASSERT_EQ(CurrentToolKind, 5);
    EXPECT_EQ(ColorPanelHighlight(), 15) << "the object colour is black";
    PostClick(color, SwatchCentre(7).x, SwatchCentre(7).y);      // index 8
    EXPECT_EQ(CurrentColors->choice[4], 8);
    EXPECT_EQ(VoiceChoices(), expected);

    // The clef tool shows no colour; the note tool again shows its voice's.
    HWND clefs = Open(kClefsPanelWindow);
    PostClick(clefs, 10, 14 + 20);
    ASSERT_EQ(CurrentToolKind, 4);
    EXPECT_EQ(ColorPanelHighlight(), -1);
    for (int b = 0; b < kColorButtonCount; ++b)
        EXPECT_EQ(ColorButtons[b].pressed, 0) << b;
    auto plain = Capture(color);
    EXPECT_EQ(plain->Pixel(2, 14 + 2), kRaisedFace);
    PostClick(notes, 30, 69 + 14 + 11);
    EXPECT_EQ(ColorPanelHighlight(), 12) << "voice 3's colour, index 3";
    auto shot = Capture(color);
    Save(*shot, L"palette-color.png");
    const RECT pressed = PaletteButtonRect(ColorButtons[12]);
    EXPECT_EQ(shot->Pixel(pressed.left + 2, pressed.top + 2), kPressedFace);
}

TEST_F(ColorPanel, DoubleClickingBlackOpensNoDialogButAPresetDoes)
{
    HWND color = Open(kColorPanelWindow);
    HWND notes = Open(kNotesPanelWindow);
    PostClick(notes, 30, 69 + 14 + 11);
    PostClick(color, SwatchCentre(1).x, SwatchCentre(1).y);
    ASSERT_EQ(VoiceChoices(), Eight(14));

    for (int button : {15, 14}) {
        SCOPED_TRACE(button);
        PostClick(color, SwatchCentre(button).x, SwatchCentre(button).y, true);
        Pump(100);
        EXPECT_EQ(ColourDialogs, 0);
        EXPECT_EQ(VoiceChoices(), Eight(ColorButtons[button].code));
        EXPECT_EQ(PaletteBusy, 0);
    }
    // A preset's double click opens the colour dialog; cancelled, it acts as
    // a click on the preset.
    const COLORREF before = CurrentColors->custom[13];
    PostClick(color, SwatchCentre(2).x, SwatchCentre(2).y, true);
    Pump(100);
    EXPECT_EQ(ColourDialogs, 1);
    EXPECT_EQ(VoiceChoices(), Eight(13));
    EXPECT_EQ(CurrentColors->custom[13], before);
    EXPECT_EQ(PaletteBusy, 0);
    EXPECT_TRUE(IsWindowEnabled(color));
}

TEST_F(ColorPanel, WithTheSelectionToolTheSwatchFlashesAndTheToolKeepsItsColour)
{
    HWND color = Open(kColorPanelWindow);
    CurrentView->tool = 1;
    const DWORD start = GetTickCount();
    PostClick(color, SwatchCentre(3).x, SwatchCentre(3).y);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 480u) << "the swatch stays pressed for half a second";
    EXPECT_EQ(ColorButtons[3].pressed, 0);
    EXPECT_EQ(VoiceChoices(), Eight(0));
    EXPECT_EQ(CurrentColors->choice[4], 0);
}

TEST_F(ColorPanel, WithoutAScoreClicksDoNothingAndTheDefaultColoursShow)
{
    HWND color = Open(kColorPanelWindow);
    ColorSettings* colours = CurrentColors;
    ScoreDocument* document = CurrentDocument;
    ViewState* view = CurrentView;
    // The score's own colours differ from the defaults, so that the picture
    // shows which were drawn.
    const COLORREF saved = colours->custom[15];
    colours->custom[15] = RGB(1, 2, 3);
    CurrentColors = nullptr;
    CurrentDocument = nullptr;
    CurrentView = nullptr;
    SyncColorPanel();
    EXPECT_EQ(ColorPanelHighlight(), -1);
    PostClick(color, SwatchCentre(1).x, SwatchCentre(1).y, true);
    Pump(100);
    auto shot = Capture(color);
    CurrentColors = colours;
    CurrentDocument = document;
    CurrentView = view;
    colours->custom[15] = saved;
    Save(*shot, L"palette-color-no-score.png");
    EXPECT_EQ(ColourDialogs, 0);
    EXPECT_EQ(VoiceChoices(), Eight(0));
    for (int b = 0; b < kColorButtonCount; ++b) {
        const POINT at = SwatchCentre(b);
        EXPECT_EQ(shot->Pixel(at.x, at.y), kDefaults[ColorButtons[b].code]) << "swatch " << b;
    }
    // The swatch's square fills from 4 pixels inside the edge, framed in black.
    const RECT r = PaletteButtonRect(ColorButtons[1]);
    EXPECT_EQ(shot->Pixel(r.left + 4, r.top + 8), RGB(0, 0, 0));
    EXPECT_EQ(shot->Pixel(r.left + 5, r.top + 8), kDefaults[14]);
    EXPECT_EQ(shot->Pixel(r.left + 3, r.top + 8), kRaisedFace);
}

// All eleven panels side by side, as one picture for people.
TEST_F(ColorPanel, AllElevenPanelsOpen)
{
    std::vector<HWND> windows;
    int x = 4;
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index) {
        HWND window = Open(index);
        ASSERT_NE(window, nullptr);
        SetWindowPos(window, HWND_TOPMOST, x, 4, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        RECT outer;
        GetWindowRect(window, &outer);
        x = outer.right + 6;
        windows.push_back(window);
    }
    Pump(100);
    for (HWND window : windows)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    Pump(100);
    const int width = x, height = 490;
    DibCanvas canvas(width, height, RGB(64, 64, 64));
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
    Save(canvas, L"palette-all-eleven.png");
    // Each panel shows its own face: the Notes panel's pressed quarter note,
    // and no panel is an empty window.
    for (HWND window : windows) {
        auto shot = Capture(window);
        RECT client;
        GetClientRect(window, &client);
        const RECT buttons = {0, 16, client.right, client.bottom};
        EXPECT_GT(shot->CountInk(buttons), 200) << PanelShown(window);
    }
}

} // namespace
