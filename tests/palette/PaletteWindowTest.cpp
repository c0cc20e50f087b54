// The palette window as a user meets it: the title strip's arrows, the
// right-click menu, the tooltips after a switch, keys typed over a palette,
// closing and reopening, and the Graphics panel brought forward.

#include "PaletteFixture.h"

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

#include "frame/Frame.h"
#include "render/Render.h"

namespace {

using PaletteWindow = PaletteFixture;

constexpr COLORREF kArrow = RGB(128, 128, 0);

// This thread's tooltip windows of a title.
std::vector<HWND> Tooltips(const wchar_t* title)
{
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, TOOLTIPS_CLASSW, title)))
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            found.push_back(window);
    return found;
}

// Ends any menu loop a menu key started.
void CALLBACK EndAnyMenu(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// The text a tooltip window holds for a tool of a window.
std::wstring TipText(HWND tip, HWND owner, int id)
{
    wchar_t text[256] = L"";
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = owner;
    tool.uId = static_cast<UINT_PTR>(id);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return text;
}

TEST_F(PaletteWindow, WithEveryPanelOpenTheTitleStripHasNoArrowsAndAClickChangesNothing)
{
    std::vector<HWND> windows;
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
        windows.push_back(Open(index));
    HWND notes = windows[0];
    auto shot = Capture(notes);
    Save(*shot, L"palette-all-open.png");
    EXPECT_EQ(shot->CountColor(kArrow), 0);
    for (int x : {5, 19, 20, 35}) {
        PostClick(notes, x, 6);
        EXPECT_EQ(PanelShown(notes), kNotesPanelWindow) << x;
    }
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index) {
        EXPECT_EQ(WindowTable[index].open, 1) << index;
        EXPECT_EQ(WindowTable[index].window, windows[index - kFirstPaletteWindow]) << index;
    }
    // Closing one panel gives every other its arrows at the next paint.
    SendMessageW(windows[3], WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(WindowTable[23].open, 0);
    for (HWND window : {windows[0], windows[5], windows[10]}) {
        auto after = Capture(window);
        EXPECT_EQ(after->Pixel(0, 8), kArrow);
        EXPECT_GT(after->CountColor(kArrow), 6);
    }
}

TEST_F(PaletteWindow, TheTitleStripStepsToTheNextClosedPanelEitherWay)
{
    struct Row {
        const char* name;
        int start;
        std::vector<int> others;   // open in windows of their own
        int x;
        int expected;
    };
    const Row rows[] = {
        {"x 19 goes back; from Notes back wraps to Color", 20, {}, 19, 30},
        {"x 20 goes forward", 20, {}, 20, 21},
        {"a panel open elsewhere is passed over backwards", 20, {30, 29}, 0, 28},
        {"and forwards, wrapping from Color to Notes", 30, {20, 21}, 39, 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND window = Open(row.start);
        for (int other : row.others)
            Open(other);
        PostClick(window, row.x, 5);
        Pump();
        EXPECT_EQ(PanelShown(window), row.expected);
        EXPECT_EQ(WindowTable[row.expected].open, 1);
        EXPECT_EQ(WindowTable[row.expected].window, window);
        EXPECT_EQ(WindowTable[row.start].open, 0);
        EXPECT_EQ(WindowTable[row.start].window, nullptr);
        EXPECT_EQ(HelpContext, PaletteOf(row.expected)->helpTopic);
        // The window takes the size of the new panel's saved rectangle.
        RECT outer;
        GetWindowRect(window, &outer);
        const int32_t* saved = WindowTable[row.expected].rect;
        WINDOWINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetWindowInfo(window, &info));
        EXPECT_EQ(outer.right - outer.left, saved[2] - saved[0] + static_cast<int>(info.cxWindowBorders) - 3);
        EXPECT_EQ(outer.bottom - outer.top, saved[3] - saved[1] + static_cast<int>(info.cyWindowBorders) - 2);
        for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
            if (WindowTable[index].window)
                DestroyToolWindow(WindowTable[index].window);
        Pump();
    }
    // A real click on the title strip's left arrow.
    HWND window = Open(21);
    RealClick(window, 1, 8);
    EXPECT_EQ(PanelShown(window), 20);
    auto shot = Capture(window);
    Save(*shot, L"palette-switched-to-notes.png");
}

TEST_F(PaletteWindow, ThePaletteMenuChecksOpenPanelsRaisesOneOpenElsewhereAndSwitchesToAClosedOne)
{
    HWND notes = Open(kNotesPanelWindow);
    HWND marks = Open(25);
    static std::vector<UINT> checked;
    static UINT choose = 0;
    static HWND owner = nullptr;
    checked.clear();
    SetPopupMenuProc([](HMENU menu, UINT flags, int, int, HWND window) -> BOOL {
        EXPECT_EQ(flags & TPM_RIGHTBUTTON, static_cast<UINT>(TPM_RIGHTBUTTON));
        owner = window;
        checked.clear();
        for (UINT id = 2606; id <= 2616; ++id)
            if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)
                checked.push_back(id);
        if (choose)
            PostMessageW(window, WM_COMMAND, choose, 0);
        return TRUE;
    });

    // Marks 1, open in its own window: that window comes up, this one stays.
    // (Under Wine raising one topmost palette over another does not change
    // their stacking; the window raised is the active one.)
    SetActiveWindow(notes);
    Pump();
    ASSERT_EQ(GetActiveWindow(), notes);
    choose = 2611;
    PostMessageW(notes, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 100));
    Pump();
    EXPECT_EQ(owner, notes);
    EXPECT_EQ(checked, (std::vector<UINT>{2606, 2611}));
    EXPECT_EQ(PanelShown(notes), kNotesPanelWindow);
    EXPECT_EQ(PanelShown(marks), 25);
    EXPECT_EQ(GetActiveWindow(), marks);

    // The panel already shown: nothing.
    choose = 2606;
    PostMessageW(notes, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 100));
    Pump();
    EXPECT_EQ(PanelShown(notes), kNotesPanelWindow);

    // A closed panel: this window shows it, with its title and help topic.
    choose = 2615;
    PostMessageW(notes, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 100));
    Pump();
    EXPECT_EQ(PanelShown(notes), 29);
    EXPECT_EQ(WindowTable[29].window, notes);
    EXPECT_EQ(WindowTable[kNotesPanelWindow].open, 0);
    EXPECT_EQ(HelpContext, 152u);
    choose = 0;
    PostMessageW(notes, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 100));
    Pump();
    EXPECT_EQ(checked, (std::vector<UINT>{2611, 2615}));
    auto shot = Capture(notes);
    Save(*shot, L"palette-expressions-interim.png");
}

TEST_F(PaletteWindow, AfterASwitchTheOldTooltipsAreGoneAndTheNewOnesHoldTheirTexts)
{
    HWND window = Open(21);
    EXPECT_TRUE(Tooltips(L"NOTE TIP").empty());
    SendMessageW(window, WM_COMMAND, 2606, 0);
    Pump();
    ASSERT_EQ(PanelShown(window), kNotesPanelWindow);
    const std::vector<HWND> tips = Tooltips(L"NOTE TIP");
    ASSERT_EQ(tips.size(), 27u);
    struct Row {
        int button;
        std::wstring text;
    };
    const std::wstring accidental =
        L". Click on notehead to attach to note. Hold control key down for a courtesy accidental. Hold shift key "
        L"while clicking on notehead to adjust spacing.";
    const Row rows[] = {
        {0, L"Double Whole Note"},      {3, L"Quarter Note"},       {17, L"128th Rest"},
        {18, L"Sharp" + accidental},    {23, L"Double Flat" + accidental},
        {21, L"Augmentation Dot"},      {24, L"Parentheses"},
        {26, L"Tuplet. Double-click tool to change value."},
    };
    // Each button has its own tooltip window; some window holds each text.
    for (const Row& row : rows) {
        bool found = false;
        for (HWND tip : tips)
            found = found || TipText(tip, window, row.button) == row.text;
        EXPECT_TRUE(found) << "button " << row.button;
        EXPECT_EQ(std::wstring(NotesButtons[row.button].tip), row.text);
    }
    for (HWND tip : tips) {
        EXPECT_TRUE(GetWindowLongPtrW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    }
    // Away from Notes again: its tooltip windows go.
    SendMessageW(window, WM_COMMAND, 2614, 0);
    Pump();
    EXPECT_EQ(PanelShown(window), 28);
    EXPECT_TRUE(Tooltips(L"NOTE TIP").empty());
    for (HWND tip : tips)
        EXPECT_FALSE(IsWindow(tip));
    // Back to Notes and closed: the tooltip windows go with the window.
    SendMessageW(window, WM_COMMAND, 2606, 0);
    Pump();
    EXPECT_EQ(Tooltips(L"NOTE TIP").size(), 27u);
    SendMessageW(window, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(Tooltips(L"NOTE TIP").empty());
}

TEST_F(PaletteWindow, KeysGoToTheScoreWindowAndMenuKeysToTheFrame)
{
    HWND window = Open(kNotesPanelWindow);
    // Menu keys that end in the palette's own (empty) menu mode must not
    // hold the test: any menu loop is ended at once.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, EndAnyMenu);
    SendMessageW(window, WM_KEYDOWN, 'A', 0x001E0001);
    SendMessageW(window, WM_CHAR, 'a', 0x001E0001);
    SendMessageW(window, WM_KEYDOWN, '5', 0x00060001);
    for (WPARAM key : {WPARAM('n'), WPARAM(' '), WPARAM('s'), WPARAM('S'), WPARAM('w')})
        SendMessageW(window, WM_SYSCHAR, key, 0x20000001);
    Pump();
    const std::vector<std::pair<UINT, WPARAM>> keys = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYDOWN, '5'}};
    EXPECT_EQ(TestPaletteLog.scoreKeys, keys);
    EXPECT_EQ(TestPaletteLog.frameMenuKeys, (std::vector<WPARAM>{'n', 'S', 'w'}));

    // While the colour chooser runs nothing is passed on, and clicks do nothing.
    TestPaletteLog.Clear();
    PaletteBusy = 1;
    SendMessageW(window, WM_KEYDOWN, 'B', 0);
    SendMessageW(window, WM_SYSCHAR, 'n', 0x20000001);
    PostClick(window, 10, 100);
    PostClick(window, 19, 5);
    Pump();
    PaletteBusy = 0;
    KillTimer(nullptr, timer);
    EXPECT_TRUE(TestPaletteLog.scoreKeys.empty());
    EXPECT_TRUE(TestPaletteLog.frameMenuKeys.empty());
    EXPECT_EQ(PanelShown(window), kNotesPanelWindow);
    EXPECT_EQ(CurrentToolCode, 3);

    // Without an active score window keys go nowhere.
    ActiveScoreWindow = nullptr;
    SendMessageW(window, WM_KEYDOWN, 'C', 0);
    EXPECT_TRUE(TestPaletteLog.scoreKeys.empty());
}

TEST_F(PaletteWindow, ClosingKeepsTheRectangleAndTheChoiceForTheNextOpening)
{
    HWND window = Open(kNotesPanelWindow);
    SetWindowPos(window, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT eighth = PaletteButtonRect(NotesButtons[4]);
    PostClick(window, eighth.left + 5, eighth.top + 5);
    EXPECT_EQ(HelpContext, 39u);
    ASSERT_EQ(CurrentToolCode, 4);
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    Pump();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(HelpContext, 0u);
    EXPECT_EQ(WindowTable[kNotesPanelWindow].open, 0);
    EXPECT_EQ(WindowTable[kNotesPanelWindow].window, nullptr);
    const int32_t* saved = WindowTable[kNotesPanelWindow].rect;
    EXPECT_EQ(saved[0], 200);
    EXPECT_EQ(saved[1], 150);
    EXPECT_EQ(saved[2], 247);
    EXPECT_EQ(saved[3], 494);

    // Another tool meanwhile; reopening makes the eighth note the tool again.
    CurrentToolKind = 5;
    CurrentToolCode = 40;
    HWND again = Open(kNotesPanelWindow);
    RECT outer;
    GetWindowRect(again, &outer);
    EXPECT_EQ(outer.left, 200);
    EXPECT_EQ(outer.top, 150);
    EXPECT_EQ(CurrentToolKind, 0);
    EXPECT_EQ(CurrentToolCode, 4);
    auto shot = Capture(again);
    EXPECT_EQ(shot->Pixel(eighth.left + 2, eighth.top + 2), kPressedFace);

    // Ending the session closes it as well and answers yes.
    EXPECT_EQ(SendMessageW(again, WM_QUERYENDSESSION, 0, 0), 1);
    Pump();
    EXPECT_FALSE(IsWindow(again));
}

TEST_F(PaletteWindow, TheGraphicsPanelIsBroughtForwardForItsTextTool)
{
    // Nothing open: the Graphics panel gets a window of its own.
    EnsureGraphicsPalette();
    Pump();
    HWND graphics = WindowTable[kGraphicsPanelWindow].window;
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(PanelShown(graphics), kGraphicsPanelWindow);
    EXPECT_EQ(HelpContext, 78u);
    DestroyToolWindow(graphics);

    // Tools and Color open: the first of them switches to Graphics.
    HWND tools = Open(23);
    HWND color = Open(30);
    EnsureGraphicsPalette();
    Pump();
    EXPECT_EQ(PanelShown(tools), kGraphicsPanelWindow);
    EXPECT_EQ(PanelShown(color), 30);
    EXPECT_EQ(WindowTable[kGraphicsPanelWindow].window, tools);

    // Already open: it stays where it is.
    EnsureGraphicsPalette();
    Pump();
    EXPECT_EQ(WindowTable[kGraphicsPanelWindow].window, tools);
}

TEST_F(PaletteWindow, APanelIndexOutsideThePalettesMakesNoWindow)
{
    HWND window = CreateWindowExW(0, L"CLPal", L"", WS_POPUP, 0, 0, 47, 100, frame_, nullptr,
                                  GetModuleHandleW(nullptr), reinterpret_cast<LPVOID>(static_cast<INT_PTR>(31)));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(NextClosedPanel(19, 1), 0);
    EXPECT_EQ(NextClosedPanel(20, 2), 0);
}

} // namespace
