// The shadow button and the colour button in a real dialog under the
// display: what they draw (pixels), what they tell their parent when clicked
// or keyed, and the colour button's palette followed by the mouse.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <vector>

#include "../common/DialogTemplate.h"
#include "DialogDriver.h"
#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"

namespace {

using namespace driver;

// The control number decides what a Shadow control draws. These first two numbers get the window
// text and a picture, while kPlainShadow stands for other numbers and gets the frame alone, so
// changing a value here changes the face under test.
constexpr int kMenuShadow = 1803;
constexpr int kMoreShadow = 1816;
constexpr int kPlainShadow = 500;
constexpr int kColourButton = 2522;
// Sizes in pixels. SetUp applies them over the template's dialog units, so the pixel positions
// checked below do not depend on the dialog font.
constexpr int kShadowWidth = 80, kShadowHeight = 24;
constexpr int kButtonSize = 28;

// Sixteen colours apart from each other and from the faces, frames and white.
const COLORREF kColours[16] = {
    RGB(0, 0, 0),     RGB(250, 250, 250), RGB(200, 0, 0),   RGB(0, 160, 0),   RGB(0, 0, 200),   RGB(200, 200, 0),
    RGB(200, 0, 200), RGB(0, 200, 200),   RGB(120, 60, 0),  RGB(60, 0, 120),  RGB(0, 120, 60),  RGB(255, 128, 0),
    RGB(128, 255, 0), RGB(0, 128, 255),   RGB(255, 0, 128), RGB(90, 90, 90)};

// One WM_COMMAND as the parent received it. The handle keeps the raw lParam, because the tests
// check its exact value.
struct Command {
    int id;
    int code;
    LPARAM handle;
};
// Global because ParentProc gets no pointer to the fixture. SetUp empties it, and a test that
// checks several actions empties it again between them.
std::vector<Command> Commands;

INT_PTR CALLBACK ParentProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // TRUE lets the dialog manager give the focus to the first tab stop.
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        Commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
        return TRUE;
    }
    // FALSE hands the message on to the default dialog handling.
    return FALSE;
}

// A dialog in memory with three shadow buttons and a colour button.
std::vector<WORD> ControlsTemplate()
{
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 200, 160}, 4, L"Controls");
    const struct {
        int id;
        const wchar_t* cls;
        const wchar_t* title;
    } items[] = {{kMenuShadow, L"Shadow", L"Menu"},
                 {kMoreShadow, L"Shadow", L"More"},
                 {kPlainShadow, L"Shadow", L"Plain"},
                 {kColourButton, L"ColorButton", L""}};
    WORD y = 4;
    for (const auto& item : items) {
        // Positions here are dialog units, with rows at y = 4, 24, 44 and 64. They serve for
        // creation alone, as SetUp moves each control to pixel positions.
        t.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {4, y, 50, 14}, static_cast<WORD>(item.id), item.cls, item.title);
        y = static_cast<WORD>(y + 20);
    }
    return t.words();
}

// Gives each test a new modeless dialog and resets the globals that the controls read. Since no
// modal loop runs, the test itself has to pump messages between its input and its checks.
class CustomControls : public ::testing::Test {
protected:
    HWND dialog = nullptr;
    std::vector<WORD> layout = ControlsTemplate();

    void SetUp() override
    {
        // Must come before the dialog is created: a template naming an unregistered window class
        // makes the creation fail.
        RegisterCustomControlClasses();
        Commands.clear();
        // Set before creation because the dialog is visible at once and may paint. An index of -1
        // means that no item is selected.
        ColorButtonColours = kColours;
        ColorButtonFaceIndex = -1;
        dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                            reinterpret_cast<const DLGTEMPLATE*>(layout.data()), nullptr,
                                            ParentProc, 0);
        ASSERT_NE(dialog, nullptr);
        // The size leaves room for the open palette and for a click beside it. The button's left
        // edge is 150 into the client area, the palette's right edge 194, and the outside point 60
        // further at 254, still within the 320 of the dialog.
        SetWindowPos(dialog, HWND_TOP, 60, 60, 320, 300, SWP_SHOWWINDOW);
        int y = 10;
        for (int id : {kMenuShadow, kMoreShadow, kPlainShadow}) {
            SetWindowPos(GetDlgItem(dialog, id), nullptr, 10, y, kShadowWidth, kShadowHeight, SWP_NOZORDER);
            // A step of 34 leaves 10 pixels between the 24 pixel high controls: tops at 10, 44 and
            // 78.
            y += 34;
        }
        SetWindowPos(Button(), nullptr, 150, 10, kButtonSize, kButtonSize, SWP_NOZORDER);
        // Keys sent as real input go to the foreground window, so the dialog has to be in front
        // before a test starts.
        SetForegroundWindow(dialog);
        UpdateWindow(dialog);
        Pump(100);
    }

    void TearDown() override
    {
        // The dialog goes first, so that it cannot paint after its colours are taken away. This
        // also runs when SetUp's assertion failed; destroying a null window then simply fails.
        DestroyWindow(dialog);
        ColorButtonColours = nullptr;
        ColorButtonFaceIndex = -1;
        // Cleared so that a later test's palette does not ask for the window of a test that has
        // ended.
        MidiFunctions.PLGetMessageWindow = nullptr;
        Pump(30);
    }

    HWND Control(int id) const { return GetDlgItem(dialog, id); }
    HWND Button() const { return GetDlgItem(dialog, kColourButton); }

    // Repaints the control completely before reading it, so it shows what the paint code draws
    // from stored state. Tests of what a control draws by itself call CaptureWindow directly. It
    // returns void because ASSERT_TRUE needs that.
    static void Capture(HWND window, DibCanvas& canvas)
    {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump(30);
        ASSERT_TRUE(canvas.CaptureWindow(window));
    }
};

// ---------------------------------------------------------------------------
// Shadow

TEST_F(CustomControls, ShadowFacesDependOnTheControlNumber)
{
    const struct {
        int id;
        bool text;
        // A pixel the picture makes black and one of its own white pixels
        // beside it (client coordinates); none for a face without a picture.
        POINT ink, paper;
    } rows[] = {
        {kMenuShadow, true, {kShadowWidth - 8 + 2, 7}, {kShadowWidth - 8, 7}},    // 786 at right - 8, top + 5
        {kMoreShadow, true, {kShadowWidth - 12 + 1, 6}, {kShadowWidth - 12, 6}},  // 787 at right - 12, top + 5
        {kPlainShadow, false, {-1, -1}, {-1, -1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        DibCanvas canvas(kShadowWidth, kShadowHeight);
        Capture(Control(row.id), canvas);
        canvas.SavePng(row.id == kMenuShadow ? L"shadow-menu.png" : row.id == kMoreShadow ? L"shadow-more.png"
                                                                                          : L"shadow-plain.png");
        // The frame, and its shadow one pixel right and below from the third pixel on.
        EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 0, 0));
        // The frame is one pixel smaller than the control each way, 79 by 23, so its right side is
        // at x = 78 and the shadow takes x = 79.
        EXPECT_EQ(canvas.Pixel(kShadowWidth - 2, 10), RGB(0, 0, 0));
        EXPECT_EQ(canvas.Pixel(kShadowWidth - 1, 10), RGB(0, 0, 0));
        EXPECT_NE(canvas.Pixel(kShadowWidth - 1, 1), RGB(0, 0, 0)) << "the shadow starts lower";
        EXPECT_EQ(canvas.Pixel(10, kShadowHeight - 1), RGB(0, 0, 0));
        EXPECT_EQ(canvas.Pixel(kShadowWidth - 20, 12), RGB(255, 255, 255)) << "the face inside is white";
        // Ends at x = 66, left of both pictures, which start at 68 and 72, so that ink found here
        // can come from the text alone.
        const RECT textArea = {2, 3, kShadowWidth - 14, kShadowHeight - 3};
        int ink = 0;
        for (int y = textArea.top; y < textArea.bottom; ++y)
            for (int x = textArea.left; x < textArea.right; ++x)
                ink += canvas.Pixel(x, y) != RGB(255, 255, 255);
        if (row.text) {
            EXPECT_GT(ink, 10) << "the window text is drawn";
            EXPECT_EQ(canvas.Pixel(row.ink.x, row.ink.y), RGB(0, 0, 0));
            EXPECT_EQ(canvas.Pixel(row.paper.x, row.paper.y), RGB(255, 255, 255));
        } else {
            EXPECT_EQ(ink, 0) << "other control numbers draw no text";
            // For 80 by 24: the frame has 158 + 46 - 4 = 200 pixels, its corners counted once, and
            // the shadow 21 + 77 = 98, together 298.
            EXPECT_EQ(canvas.CountColor(RGB(0, 0, 0)), 2 * (kShadowWidth - 1) + 2 * (kShadowHeight - 1) - 4 +
                                                             (kShadowHeight - 3) + (kShadowWidth - 3))
                << "only the frame and its shadow are black";
        }
    }
}

TEST_F(CustomControls, ShadowTextChangesRepaintTheFace)
{
    SetWindowTextW(Control(kMenuShadow), L"");
    Pump(50);
    DibCanvas canvas(kShadowWidth, kShadowHeight);
    // Read without Capture, whose forced redraw would hide a control that fails to repaint on a
    // text change.
    ASSERT_TRUE(canvas.CaptureWindow(Control(kMenuShadow)));
    const RECT textArea = {2, 3, kShadowWidth - 14, kShadowHeight - 3};
    EXPECT_EQ(canvas.CountInk(textArea), 0) << "the old text is gone without another repaint";
}

TEST_F(CustomControls, ShadowPressedStateInvertsTheFaceAndSurvivesARepaint)
{
    HWND shadow = Control(kPlainShadow);
    DibCanvas canvas(kShadowWidth, kShadowHeight);
    // Sets the pressed look without mouse input. SendMessage returns after the control has handled
    // it, so the pixels can be read straight away.
    SendMessageW(shadow, BM_SETSTATE, 1, 0);
    ASSERT_TRUE(canvas.CaptureWindow(shadow));
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(0, 0, 0)) << "the face inverted at once";
    EXPECT_EQ(canvas.Pixel(2, 10), RGB(255, 255, 255)) << "the pressed area is shifted one pixel right";

    // The forced redraw tells a remembered state from pixels that were merely inverted once.
    Capture(shadow, canvas);
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(0, 0, 0)) << "a repaint keeps the pressed look";

    // Checked in both ways again: first the immediate change, then a redraw, which would bring the
    // pressed look back if the state had stayed set.
    SendMessageW(shadow, BM_SETSTATE, 0, 0);
    ASSERT_TRUE(canvas.CaptureWindow(shadow));
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(255, 255, 255));
    Capture(shadow, canvas);
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(255, 255, 255)) << "released again";
}

TEST_F(CustomControls, ShadowTellsItsParentOfClicksAndTheSpaceBar)
{
    HWND shadow = Control(kMoreShadow);
    ClickScreen(CentreOf(shadow));
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].id, kMoreShadow);
    EXPECT_EQ(Commands[0].code, 0);
    // The parent gets the low 16 bits of the window handle, not the whole of it: a handle
    // 0x00120A3C arrives as 0x0A3C.
    EXPECT_EQ(Commands[0].handle, static_cast<LPARAM>(reinterpret_cast<UINT_PTR>(shadow) & 0xFFFF));

    // Pressed elsewhere and released over the control: no click.
    Commands.clear();
    RECT rect;
    GetWindowRect(dialog, &rect);
    // A point inside the dialog's lower right corner, clear of the four controls.
    SetCursorPos(rect.right - 20, rect.bottom - 20);
    Pump(20);
    // Press and release are sent apart, so that the cursor can move onto the control in between.
    INPUT down = {};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &down, sizeof down);
    Pump(30);
    const POINT over = CentreOf(shadow);
    SetCursorPos(over.x, over.y);
    INPUT up = {};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &up, sizeof up);
    Pump();
    EXPECT_TRUE(Commands.empty());

    // The space bar always clicks the focused control.
    SetFocus(shadow);
    Pump(20);
    PressKeys({VK_SPACE});
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].id, kMoreShadow);
}

// ---------------------------------------------------------------------------
// ColorButton

TEST_F(CustomControls, ColorButtonFaceShowsTheSelectedItemsColour)
{
    DibCanvas canvas(kButtonSize, kButtonSize);
    Capture(Button(), canvas);
    canvas.SavePng(L"color-button-empty.png");
    const COLORREF empty = canvas.Pixel(kButtonSize / 2, kButtonSize / 2);
    // The colour of the empty face is not fixed here; it just has to differ from all sixteen,
    // which tells "nothing selected" from a square of some colour.
    for (COLORREF c : kColours)
        EXPECT_NE(empty, c) << "no item selected: no square";

    // Index 0 shows that the first item counts as a selection, unlike -1. It comes last so that
    // the picture saved after the loop is the black one.
    for (int index : {4, 11, 0}) {
        SCOPED_TRACE(index);
        // Changing the global sends the button no message; the redraw in Capture makes the new
        // colour visible.
        ColorButtonFaceIndex = index;
        Capture(Button(), canvas);
        EXPECT_EQ(canvas.Pixel(kButtonSize / 2, kButtonSize / 2), kColours[index]);
        EXPECT_EQ(canvas.Pixel(6, kButtonSize / 2), RGB(0, 0, 0)) << "framed in black six pixels in";
        EXPECT_NE(canvas.Pixel(4, kButtonSize / 2), kColours[index]) << "the face shows round the square";
    }
    canvas.SavePng(L"color-button-black.png");
}

TEST_F(CustomControls, PaletteShowsTheSixteenColoursAndPicksTheClickedCell)
{
    // Screen coordinates. The 40 by 160 area holds two columns of eight cells, 20 pixels each way,
    // numbered down the columns: index 10 is 1 * 8 + 2.
    const RECT palette = ColorPaletteRect(Button());
    ASSERT_EQ(palette.right - palette.left, 40);
    ASSERT_EQ(palette.bottom - palette.top, 160);
    RECT button;
    GetWindowRect(Button(), &button);
    EXPECT_EQ(palette.left, button.left + 4);
    EXPECT_EQ(palette.top, button.bottom + 1);

    // Differs from the expected 10, so the final check proves that the palette wrote the choice.
    ColorButtonChoice = 0;
    // One pixel larger on each side than the palette, to include its outer frame. Positions within
    // the palette therefore get + 1 in these pictures.
    DibCanvas open(42, 162), highlighted(42, 162);
    const POINT target = PaletteCellCentre(palette, 10);   // column 1, row 2
    // Prepared before the click that opens the palette, because the steps must run while it is
    // open. The last step picks a cell and so ends it. The first picture is taken with the cursor
    // still on the button, so no cell is highlighted in it.
    InputLater later({{300, [&] { CaptureScreen(open, palette.left - 1, palette.top - 1); }},
                      {0, [&] { SetCursorPos(target.x, target.y); }},
                      {250, [&] { CaptureScreen(highlighted, palette.left - 1, palette.top - 1); }},
                      {0, [&] { SendClick(target); }}});
    ClickScreen(CentreOf(Button()));
    // The steps write to local variables by reference, so they must be finished before the
    // pictures are read or the function returns.
    later.Join();
    Pump();
    open.SavePng(L"color-palette.png");
    highlighted.SavePng(L"color-palette-highlight.png");

    for (int index = 0; index < 16; ++index) {
        const POINT centre = PaletteCellCentre(palette, index);
        EXPECT_EQ(open.Pixel(centre.x - palette.left + 1, centre.y - palette.top + 1), kColours[index])
            << "cell of colour " << index;
    }
    EXPECT_EQ(open.Pixel(0, 0), RGB(0, 0, 0)) << "a black frame one pixel outside";
    // The cell under the cursor is drawn sunken (its top-left frame dark, its
    // square one pixel further right and down), the others raised.
    const int cellX = target.x - 10 - palette.left + 1, cellY = target.y - 10 - palette.top + 1;
    EXPECT_EQ(highlighted.Pixel(cellX + 1, cellY + 1), RGB(150, 150, 150));
    EXPECT_NE(open.Pixel(cellX + 1, cellY + 1), RGB(150, 150, 150));
    EXPECT_EQ(highlighted.Pixel(cellX + 5, cellY + 5), RGB(0, 0, 0)) << "the black frame moved in by one";

    // Two clicks, one command: opening the palette tells the parent nothing, the pick does. The
    // chosen index travels in ColorButtonChoice, not in the command.
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].id, kColourButton);
    EXPECT_EQ(Commands[0].code, 0);
    EXPECT_EQ(ColorButtonChoice, 10);
}

TEST_F(CustomControls, AClickOutsideThePalettePicksNothingAndTheDialogRepaints)
{
    const RECT palette = ColorPaletteRect(Button());
    // A value that must survive: closing without a pick leaves the earlier choice.
    ColorButtonChoice = 3;
    RECT frame;
    GetWindowRect(dialog, &frame);
    const POINT outside = {palette.right + 60, palette.top + 30};
    // The point has to lie on the dialog, or the click would land on some other window.
    ASSERT_LT(outside.x, frame.right);
    InputLater later({{300, [&] { SendClick(outside); }}});
    ClickScreen(CentreOf(Button()));
    later.Join();
    Pump(100);
    EXPECT_TRUE(Commands.empty());
    EXPECT_EQ(ColorButtonChoice, 3);

    // Exactly the palette's area without a margin, so the positions below need no + 1.
    DibCanvas after(40, 160);
    CaptureScreen(after, palette.left, palette.top);
    for (int index = 0; index < 16; ++index) {
        const POINT centre = PaletteCellCentre(palette, index);
        EXPECT_NE(after.Pixel(centre.x - palette.left, centre.y - palette.top), kColours[index])
            << "the palette is gone where cell " << index << " was";
    }
}

// The MIDI timing library's notices reach their window while the palette is
// open, so that playback stays fed.
std::atomic<int> LibraryNotices{0};
HWND LibraryWindow = nullptr;
// Takes the place of the library's own function in MidiFunctions. It has no parameter for context,
// hence the global window.
HWND PLAPI TestMessageWindow() { return LibraryWindow; }

// Counts the one notice and passes the rest on; without DefWindowProcW the window could not even
// be created.
LRESULT CALLBACK LibraryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 105)
        ++LibraryNotices;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(CustomControls, LibraryNoticesAreServedWhileThePaletteIsOpen)
{
    WNDCLASSW info{};
    info.lpfnWndProc = LibraryProc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = L"LibraryNotices";
    RegisterClassW(&info);
    // Never shown, so it covers nothing and takes no clicks.
    LibraryWindow = CreateWindowExW(0, L"LibraryNotices", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(LibraryWindow, nullptr);
    MidiFunctions.PLGetMessageWindow = TestMessageWindow;
    LibraryNotices = 0;
    // Tells a step that never ran, -1, from a notice that was not served, 0.
    int servedWhileOpen = -1;
    const RECT palette = ColorPaletteRect(Button());
    const POINT outside = {palette.right + 60, palette.top + 30};
    // A posted message waits until the thread that owns the window fetches it. The count is read
    // before the click that closes the palette, because afterwards ordinary pumping would deliver
    // the notice too and the test would prove nothing.
    InputLater later({{300, [&] { PostMessageW(LibraryWindow, WM_USER + 105, 0, 0); }},
                      {200, [&] { servedWhileOpen = LibraryNotices; }},
                      {0, [&] { SendClick(outside); }}});
    ClickScreen(CentreOf(Button()));
    later.Join();
    EXPECT_EQ(servedWhileOpen, 1);
    DestroyWindow(LibraryWindow);
    LibraryWindow = nullptr;
}

} // namespace
