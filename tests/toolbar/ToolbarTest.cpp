// The toolbar: its arrangement in the registry, the layout of its rows, the
// states it mirrors from the menus, clicks as a user makes them, the font
// size menu, and Toolbar Setup driven through its controls.

#include <string>
#include <vector>

#include "ToolWindowFixture.h"

#include <commctrl.h>

#include "frame/Frame.h"
#include "frame/RegistrySeam.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

namespace {

// The tools are stored here as DWORD values named by their position, "0" upward. The fixture
// deletes the key around each test.
const std::wstring kToolsKey = std::wstring(STAVIO_PREFERENCE_ROOT) + L"\\Tools";

// Tool 0 ends the arrangement; a full table has no such slot, so the index is bounded as well.
std::vector<uint16_t> SlotTools()
{
    std::vector<uint16_t> tools;
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k)
        tools.push_back(ToolbarSlots[k].tool);
    return tools;
}

// Clears the whole table before filling it, so no earlier tool follows the new ones. Tools beyond
// kToolbarSlots are dropped.
void SetSlots(const std::vector<uint16_t>& tools)
{
    for (ToolbarSlot& slot : ToolbarSlots)
        slot = ToolbarSlot{};
    for (size_t k = 0; k < tools.size() && k < static_cast<size_t>(kToolbarSlots); ++k)
        ToolbarSlots[k].tool = tools[k];
}

// Gives the first slot with the tool, or -1. The tests use the result as an index straight away,
// so they ask only for tools they have put on the toolbar.
int SlotOf(uint16_t tool)
{
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k)
        if (ToolbarSlots[k].tool == tool)
            return k;
    return -1;
}

// Relies on the last layout, so it must be asked again after the buttons have moved. A button from
// 27 to 54 across and 0 to 27 down gives the point (40, 13).
POINT Centre(int slot)
{
    const ToolbarSlot& s = ToolbarSlots[slot];
    return POINT{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
}

// The registry values "0", "1", ... as DWORDs (-1: missing, -2: another type).
std::vector<long long> StoredValues(int count)
{
    std::vector<long long> values;
    HKEY key = nullptr;
    // A missing key is not an error here: each requested value is then reported as -1.
    const bool open = RegOpenKeyExW(HKEY_CURRENT_USER, kToolsKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    for (int k = 0; k < count; ++k) {
        DWORD value = 0, type = 0, size = sizeof value;
        const std::wstring name = std::to_wstring(k);
        if (!open || RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                         ERROR_SUCCESS)
            values.push_back(-1);
        else
            values.push_back(type == REG_DWORD ? static_cast<long long>(value) : -2);
    }
    if (open)
        RegCloseKey(key);
    return values;
}

void StoreValues(const std::vector<DWORD>& values)
{
    // Deleting first removes higher-numbered values of a longer arrangement, which writing the new
    // ones would leave in place.
    RegDeleteTreeW(HKEY_CURRENT_USER, kToolsKey.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kToolsKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (size_t k = 0; k < values.size(); ++k) {
        const std::wstring name = std::to_wstring(k);
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[k]), sizeof(DWORD));
    }
    RegCloseKey(key);
}

// A window standing in for the in-place text editor while it is active.
struct RecorderLikeEditor {
    HWND window = nullptr;
    // With `make` false neither a window nor the view is touched, so one loop can cover both cases
    // with the same object.
    explicit RecorderLikeEditor(bool make)
    {
        if (!make)
            return;
        window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        CurrentView->textEditor = window;
    }
    ~RecorderLikeEditor()
    {
        if (!window)
            return;
        // CurrentView may be null if the score was closed meanwhile. The handle is cleared before
        // the window goes, so the view does not keep a destroyed window.
        if (CurrentView)
            CurrentView->textEditor = nullptr;
        DestroyWindow(window);
    }
};

// Gives each test the same start: no stored tools, score menus enabled, nothing selected and no
// text tool. Hooks, preference flags and slots that a test changes are put back in TearDown.
class Toolbar : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, kToolsKey.c_str());
        savedFlags_ = PreferenceFlags;
        EnableScoreMenus(1);
        // Sets the range count to zero, on which AddSelectionRange builds.
        memset(CurrentSelection, 0, sizeof *CurrentSelection);
        CurrentView->tool = 1;
    }
    void TearDown() override
    {
        // The replacement procedures are taken out first, so closing the windows does not go
        // through a test's own answer.
        SetPopupMenuProc(nullptr);
        SetRegistryWriteProc(nullptr);
        PreferenceFlags = savedFlags_;
        ToolWindowFixture::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, kToolsKey.c_str());
        SetSlots({});
    }
    // The toolbar open with these tools (the registry holds them first).
    HWND OpenWith(const std::vector<uint16_t>& tools)
    {
        // A closing 0 is stored behind the tools because loading stops there: {2, 42} becomes the
        // values 2, 42 and 0.
        std::vector<DWORD> values(tools.begin(), tools.end());
        values.push_back(0);
        StoreValues(values);
        return Open(kToolbarWindow);
    }
    // Gives the toolbar's client area a width; the buttons flow again.
    static void SetClientWidth(HWND window, int width)
    {
        RECT frame, client;
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        // The borders' share of the width: a window 110 wide with a client area of 100 has 10
        // extra, so asking for 20 sets the window to 30. The height is kept.
        const int extra = (frame.right - frame.left) - client.right;
        SetWindowPos(window, nullptr, 0, 0, width + extra, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(0);
    }
    static void AddSelectionRange()
    {
        // Takes the next free entry and raises the count in one step. First and last measure are
        // both 0, so the range covers a single measure.
        SelectionRange& range = CurrentSelection->ranges[CurrentSelection->rangeCount++];
        range = {};
        range.firstMeasure = 0;
        range.lastMeasure = 0;
        range.rangeByte1 = 1;
    }
    uint8_t savedFlags_ = 0;
};

TEST_F(Toolbar, WithoutStoredToolsTheDefaultLayoutIsUsedAndWritten)
{
    LoadToolbarLayout();
    const std::vector<uint16_t> expected(DefaultToolbarLayout, DefaultToolbarLayout + kDefaultToolCount);
    EXPECT_EQ(SlotTools(), expected);
    // The 21 default tools take the values 0 to 20 and the closing zero is value 21. Value 22 is
    // read as well, to show that nothing is written behind it.
    const std::vector<long long> stored = StoredValues(23);
    for (int k = 0; k < kDefaultToolCount; ++k)
        EXPECT_EQ(stored[k], DefaultToolbarLayout[k]) << "value " << k;
    EXPECT_EQ(stored[21], 0) << "the value after the last tool";
    EXPECT_EQ(stored[22], -1);
}

TEST_F(Toolbar, StoredToolsAreReadUpToTheFirstZeroAndUnknownIdsArePassedOver)
{
    struct Row {
        const char* name;
        std::vector<DWORD> stored;
        std::vector<uint16_t> expected;
    };
    // An unknown id leaves no gap: in {5, 95, 7} tool 7 moves up to the second slot. 0x10005 is
    // cut to its low word, 5. A stored zero at the start means an empty toolbar, unlike a missing
    // key, which brings the defaults.
    const Row rows[] = {
        {"in order", {7, 9, 1, 1, 83, 0, 12}, {7, 9, 1, 1, 83}},
        {"an id past the table", {5, 95, 7, 0}, {5, 7}},
        {"the largest ids", {89, 90, 0xFFFF, 88, 0}, {89, 88}},
        {"only the low 16 bits count", {0x10005, 0}, {5}},
        {"nothing stored before the zero", {0, 4}, {}},
    };
    for (const Row& row : rows) {
        StoreValues(row.stored);
        LoadToolbarLayout();
        EXPECT_EQ(SlotTools(), row.expected) << row.name;
    }
    // Ninety tools fill every slot; more are not read.
    std::vector<DWORD> many(95, 10);
    // No zero is stored here, so only the size of the slot table can end the reading. The same
    // tool may fill all of it.
    StoreValues(many);
    LoadToolbarLayout();
    EXPECT_EQ(SlotTools().size(), static_cast<size_t>(kToolbarSlots));
}

// Has the signature of RegSetValueExW and passes everything on to it, except the value named "3",
// which is the fourth since names count from 0.
LSTATUS APIENTRY RefuseFourth(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (name && std::wstring(name) == L"3")
        return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
}

TEST_F(Toolbar, SavingEndsAtTheFirstRefusedValue)
{
    SetSlots({2, 3, 4, 7, 9});
    SetRegistryWriteProc(RefuseFourth);
    // The refusal is not reported to the caller: the result is still success.
    EXPECT_EQ(SaveToolbarLayout(), ERROR_SUCCESS);
    const std::vector<long long> stored = StoredValues(6);
    // Five tools and the closing zero would fill the names 0 to 5. After the refusal of 3 the
    // later ones are not attempted, so all three are missing.
    EXPECT_EQ(stored, (std::vector<long long>{2, 3, 4, -1, -1, -1}));
}

TEST_F(Toolbar, ButtonsFlowIntoRowsOfTheClientWidth)
{
    HWND window = OpenWith(std::vector<uint16_t>(DefaultToolbarLayout, DefaultToolbarLayout + kDefaultToolCount));
    ASSERT_NE(window, nullptr);
    // The window took the size its buttons need.
    RECT client;
    GetClientRect(window, &client);
    // Whatever width the window chose, its height must be a whole number of rows.
    EXPECT_EQ(client.bottom % kToolRowHeight, 0);

    SetClientWidth(window, 100);
    // Three 27-pixel buttons fit in 100 pixels, the fourth starts a row.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ToolbarSlots[k].top, 0) << k;
        EXPECT_EQ(ToolbarSlots[k].left, 27 * k) << k;
    }
    // The third button ends at 81; a fourth would reach 108, past the width of 100.
    EXPECT_EQ(ToolbarSlots[3].top, 27);
    EXPECT_EQ(ToolbarSlots[3].left, 0);
    // The Font button is 81 wide and takes a row of its own.
    const int font = SlotOf(40);
    EXPECT_EQ(ToolbarSlots[font].right - ToolbarSlots[font].left, 81);
    EXPECT_EQ(ToolbarSlots[font].left, 0);
    const uint32_t size = BuildToolbar(0);
    // The returned size is packed, width in the low word and height in the high word. The height
    // ends at the bottom of the last button, with no empty row below.
    EXPECT_LE(LOWORD(size), 100);
    EXPECT_EQ(HIWORD(size), ToolbarSlots[kDefaultToolCount - 1].bottom);

    // A client narrower than one button starts it on the second row.
    SetClientWidth(window, 20);
    // Even the first button does not fit into 20 pixels, so it wraps like any other and leaves row
    // 0 empty. Every further button then takes a row of its own.
    EXPECT_EQ(ToolbarSlots[0].top, 27);
    EXPECT_EQ(ToolbarSlots[0].left, 0);
    EXPECT_EQ(ToolbarSlots[1].top, 54);

    // Blank Space is 12 wide.
    SetSlots({2, 1, 3});
    // Changing the slots moves nothing by itself; the new width makes the buttons flow again. Tool
    // 3 starts at 27 + 12 = 39.
    SetClientWidth(window, 400);
    EXPECT_EQ(ToolbarSlots[1].right - ToolbarSlots[1].left, 12);
    EXPECT_EQ(ToolbarSlots[2].left, 39);
}

TEST_F(Toolbar, EachButtonHasATooltipOfItsToolsName)
{
    HWND window = OpenWith({2, 1, 10, 83});
    ASSERT_NE(window, nullptr);
    int tips = 0;
    // Passing the last window found makes the search go on behind it, so the loop visits each
    // tooltip window once and ends at null.
    for (HWND tip = nullptr; (tip = FindWindowExW(nullptr, tip, L"tooltips_class32", L"TOOLBAR TIP"));) {
        TOOLINFOW info = {};
        // The size without the last, reserved member, which older versions of the common controls
        // also accept.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        // Entry 0 exists only if the tooltip has a tool registered, so an empty tooltip window is
        // not counted.
        if (SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)))
            ++tips;
    }
    EXPECT_EQ(tips, 3) << "Blank Space has none";
    // A rebuild makes them again rather than adding more.
    BuildToolbar(1);
    int again = 0;
    for (HWND tip = nullptr; (tip = FindWindowExW(nullptr, tip, L"tooltips_class32", L"TOOLBAR TIP"));)
        ++again;
    // Were the old windows left in place, there would be six.
    EXPECT_EQ(again, 3);
}

TEST_F(Toolbar, ButtonsMirrorTheMenusAndTheTextTool)
{
    HWND window = OpenWith({2, 3, 4, 83, 10, 18, 27, 40, 42, 45, 79, 82});
    ASSERT_NE(window, nullptr);
    // Both helpers read what UpdateToolbarStates last stored, so it has to run after each change
    // to the view or the preferences. In a slot `up` is 1 for a raised button and 0 for a pressed
    // one.
    auto enabled = [](uint16_t tool) { return ToolbarSlots[SlotOf(tool)].enabled != 0; };
    auto pressed = [](uint16_t tool) { return ToolbarSlots[SlotOf(tool)].up == 0; };

    // With a selection the Notes commands apply.
    AddSelectionRange();
    UpdateToolbarStates();
    EXPECT_TRUE(enabled(18));
    EXPECT_TRUE(enabled(27));
    EXPECT_FALSE(enabled(40)) << "Font needs a text tool";
    EXPECT_FALSE(enabled(45));
    EXPECT_TRUE(enabled(82));
    // The text tool greys the Notes tools although the selection is there.
    CurrentView->tool = '0';
    // Alignment 6 is centred, for which tool 45 is not pressed; alignment 0 presses it.
    CurrentView->textAlign = 6;
    UpdateToolbarStates();
    EXPECT_FALSE(enabled(18));
    EXPECT_FALSE(enabled(27));
    EXPECT_TRUE(enabled(40));
    EXPECT_TRUE(enabled(45));
    EXPECT_FALSE(pressed(45)) << "centred text";
    CurrentView->textAlign = 0;
    CurrentView->textStyle = 1;
    UpdateToolbarStates();
    EXPECT_TRUE(pressed(45));
    EXPECT_TRUE(pressed(42)) << "bold text";
    CurrentView->textStyle = 0;
    CurrentView->tool = 1;

    // A checked menu item shows pressed.
    PreferenceFlags |= 0x40;
    // Tool 79 follows the checked menu item behind the 0x40 flag, set here directly and not by a
    // click.
    UpdateToolbarStates();
    EXPECT_TRUE(pressed(79));
    PreferenceFlags &= static_cast<uint8_t>(~0x40);
    UpdateToolbarStates();
    EXPECT_FALSE(pressed(79));

    // Without a score only File New, File Open and the web link are enabled.
    CloseAllDocuments();
    UpdateToolbarStates();
    for (int k = 0; ToolbarSlots[k].tool; ++k) {
        const uint16_t tool = ToolbarSlots[k].tool;
        // Compares two truth values, so one line checks both that the three tools are enabled and
        // that all the others on the bar are grey.
        EXPECT_EQ(ToolbarSlots[k].enabled != 0, tool == 2 || tool == 3 || tool == 83) << tool;
        EXPECT_EQ(ToolbarSlots[k].up, 1) << tool;
    }
    auto canvas = Capture(window);
    Save(*canvas, L"toolbar-no-score.png");
}

TEST_F(Toolbar, ABitmapsBlackTakesTheTextColourOrTheShadowColourWhenGrey)
{
    for (int enabled : {1, 0}) {
        // The magenta ground is a colour the drawing is not expected to use, so the pixel counts
        // come from the button alone.
        DibCanvas canvas(27, 27, RGB(255, 0, 255));
        const RECT rect = {0, 0, 27, 27};
        DrawBitmapTool(&rect, 9, 1, enabled, canvas.dc());
        const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
        const COLORREF other = GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
        EXPECT_GT(canvas.CountColor(ink), 20) << enabled;
        // Some colour schemes give both system colours the same value; the second count would then
        // find the ink itself.
        if (ink != other) {
            EXPECT_EQ(canvas.CountColor(other), 0) << enabled;
        }
        // The white of the picture leaves the face: no white pixels.
        EXPECT_EQ(canvas.CountColor(RGB(255, 255, 255)), 0) << enabled;
    }
    // Pressed: sunken, and the picture one pixel lower right.
    DibCanvas up(27, 27, RGB(255, 0, 255)), down(27, 27, RGB(255, 0, 255));
    const RECT rect = {0, 0, 27, 27};
    DrawBitmapTool(&rect, 9, 1, 1, up.dc());
    DrawBitmapTool(&rect, 9, 0, 1, down.dc());
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    // `right` only marks whether ink has been found: 0 until the first hit, then 1. From then on a
    // pixel counts only if it lies further left, so `left` ends as the leftmost ink column.
    RECT a = {}, b = {};
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x) {
            if (up.Pixel(x, y) == ink && (a.right == 0 || x < a.left))
                a = RECT{x, y, 1, 1};
            if (down.Pixel(x, y) == ink && (b.right == 0 || x < b.left))
                b = RECT{x, y, 1, 1};
        }
    // If neither picture held any ink both columns would be 0, and this check would fail as it
    // should.
    EXPECT_EQ(b.left, a.left + 1);
}

TEST_F(Toolbar, BoldSwitchesOnlyWhenReleasedOverItself)
{
    HWND window = OpenWith({2, 42, 43, 44});
    ASSERT_NE(window, nullptr);
    const int bold = SlotOf(42);
    struct Row {
        const char* name;
        uint8_t tool;
        bool editor;
    };
    const Row rows[] = {{"chord symbols", '2', false}, {"text with an editor", '0', true}};
    for (const Row& row : rows) {
        // Lives for one round of the loop, so the editor is gone and the view's handle cleared
        // before the next row.
        RecorderLikeEditor editor(row.editor);
        CurrentView->tool = row.tool;
        CurrentView->textStyle = 0;
        CurrentSettings->chordStyle.style = 0;
        UpdateToolbarStates();
        // With tool '2' the style belongs to the chord symbols in the settings, otherwise to the
        // view. It is read at each call, after the click has changed it.
        auto style = [&]() { return row.tool == '2' ? CurrentSettings->chordStyle.style : CurrentView->textStyle; };
        // Pressed and released outside: nothing.
        PostDrag(window, Centre(bold), POINT{Centre(bold).x, 200});
        // The press alone must not switch anything, and the button has to come up again after the
        // release outside.
        EXPECT_EQ(style(), 0) << row.name;
        EXPECT_EQ(ToolbarSlots[bold].up, 1) << row.name;
        // Released inside: bold, and the button stays pressed.
        PostClick(window, Centre(bold).x, Centre(bold).y);
        // Bold is bit 0 of the style; the other bits are left out of the comparison.
        EXPECT_EQ(style() & 1, 1) << row.name;
        EXPECT_EQ(ToolbarSlots[bold].up, 0) << row.name;
        // Again: off.
        PostClick(window, Centre(bold).x, Centre(bold).y);
        EXPECT_EQ(style() & 1, 0) << row.name;
        EXPECT_EQ(ToolbarSlots[bold].up, 1) << row.name;
    }
    // The real pointer does the same.
    CurrentView->tool = '2';
    CurrentSettings->chordStyle.style = 0;
    UpdateToolbarStates();
    // The style was set to 0 just before, so a single click has to turn bold on.
    RealClick(window, Centre(bold).x, Centre(bold).y);
    EXPECT_EQ(CurrentSettings->chordStyle.style & 1, 1);
    EXPECT_EQ(ToolbarSlots[bold].up, 0);
    CurrentView->tool = 1;
}

TEST_F(Toolbar, ACommandToolReachesTheFrameCommand)
{
    HWND window = OpenWith({2, 79, 77});
    ASSERT_NE(window, nullptr);
    // Starts with the flag off, so the first click has to set it and the second to clear it.
    PreferenceFlags &= static_cast<uint8_t>(~0x40);
    UpdateToolbarStates();
    const int autoSpace = SlotOf(79);
    PostClick(window, Centre(autoSpace).x, Centre(autoSpace).y);
    EXPECT_EQ(PreferenceFlags & 0x40, 0x40) << "Setup > Auto Space ran";
    // The test does not call UpdateToolbarStates after the click, so the button's state has
    // followed the command by itself.
    EXPECT_EQ(ToolbarSlots[autoSpace].up, 0) << "its item is checked now";
    RealClick(window, Centre(autoSpace).x, Centre(autoSpace).y);
    EXPECT_EQ(PreferenceFlags & 0x40, 0);
    EXPECT_EQ(ToolbarSlots[autoSpace].up, 1);
    // A grey button does nothing.
    CloseAllDocuments();
    UpdateToolbarStates();
    PostClick(window, Centre(autoSpace).x, Centre(autoSpace).y);
    // The flag was off before this click, so a command that ran in spite of the grey button would
    // show as a set bit.
    EXPECT_EQ(PreferenceFlags & 0x40, 0);
}

// Filled by AnswerMenu at each menu, together with MenuChecked; MenuAnswer is set by the test
// beforehand.
std::vector<std::wstring> MenuTexts;
UINT MenuChecked = 0;
UINT MenuAnswer = 0;
// Takes the place of showing the popup menu, which would wait for a user. It notes the texts and
// the checked item, then answers at once.
BOOL AnswerMenu(HMENU menu, UINT, int, int, HWND owner)
{
    MenuTexts.clear();
    MenuChecked = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[16] = L"";
        GetMenuStringW(menu, i, text, 16, MF_BYPOSITION);
        MenuTexts.push_back(text);
        if (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED)
            MenuChecked = GetMenuItemID(menu, i);
    }
    // The choice is sent as the command a real menu would deliver to its owner, and is handled
    // before this returns. With 0 the menu closes without a choice.
    if (MenuAnswer)
        SendMessageW(owner, WM_COMMAND, MenuAnswer, 0);
    return TRUE;
}

TEST_F(Toolbar, TheFontSizeButtonOffersTheSizesAndSetsTheChosenOne)
{
    HWND window = OpenWith({40, 41});
    ASSERT_NE(window, nullptr);
    SetPopupMenuProc(AnswerMenu);
    CurrentView->tool = '0';
    CurrentView->textSize = 14;
    UpdateToolbarStates();
    // The commands follow the menu's order from 0, so the offsets 0, 4 and 9 used in this test
    // mean 8, 14 and 24 points.
    MenuAnswer = kFirstFontSizeCommand + 9;   // 24
    const int size = SlotOf(41);
    PostClick(window, Centre(size).x, Centre(size).y);
    // Ends the test if the number is wrong; front() and back() below must not be called on an
    // empty vector.
    ASSERT_EQ(MenuTexts.size(), 16u);
    EXPECT_EQ(MenuTexts.front(), L"8");
    EXPECT_EQ(MenuTexts.back(), L"72");
    EXPECT_EQ(MenuChecked, kFirstFontSizeCommand + 4) << "14 points";
    EXPECT_EQ(CurrentView->textSize, 24);
    EXPECT_EQ(ToolbarSlots[size].up, 1);
    // With the chord-symbol tool the chord symbols' size and spacing change.
    CurrentView->tool = '2';
    UpdateToolbarStates();
    MenuAnswer = kFirstFontSizeCommand;
    PostClick(window, Centre(size).x, Centre(size).y);
    EXPECT_EQ(CurrentSettings->chordStyle.size, 8);
    // The size chosen for chord symbols is written to two fields; both have to become 8.
    EXPECT_EQ(CurrentSettings->chordStyle.word5, 8);
    CurrentView->tool = 1;
}

TEST_F(Toolbar, TheDefaultToolbarAsShown)
{
    HWND window = OpenWith(std::vector<uint16_t>(DefaultToolbarLayout, DefaultToolbarLayout + kDefaultToolCount));
    ASSERT_NE(window, nullptr);
    SetClientWidth(window, 640);
    // At the end of a drag of its edge the window snaps to what its buttons need.
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    Pump(0);
    RECT client;
    GetClientRect(window, &client);
    // Twenty plain buttons take 540 pixels and Font 81, together 621. That fits into the 640 set
    // above, so one row is enough and the spare 19 pixels are cut off.
    EXPECT_EQ(client.right, 20 * 27 + 81);
    EXPECT_EQ(client.bottom, 27);
    AddSelectionRange();
    UpdateToolbarStates();
    auto canvas = Capture(window);
    Save(*canvas, L"toolbar-default.png");
    // The raised face on the buttons, up to the last one's edge.
    EXPECT_EQ(canvas->Pixel(Centre(0).x, 2), RGB(245, 245, 255));
    // Column 619 lies in the Font button, the last one, so the face must reach to the end of the
    // row.
    EXPECT_EQ(canvas->Pixel(canvas->width() - 2, 2), RGB(245, 245, 255));
    // Every tool of the table drawn once, for people to look at.
    std::vector<uint16_t> all;
    // Starts at 2, as 0 would end the arrangement and 1 is the Blank Space, which has no picture.
    for (uint16_t tool = 2; tool < kToolCount; ++tool)
        all.push_back(tool);
    SetSlots(all);
    // Sixteen plain buttons fill a row of 432 pixels; a wide one such as Font takes the room of
    // three.
    SetClientWidth(window, 27 * 16);
    SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
    Pump(0);
    UpdateToolbarStates();
    // Apart from the capture and the saving nothing is checked here: the picture itself is the
    // result.
    auto every = Capture(window);
    Save(*every, L"toolbar-every-tool.png");
}

} // namespace
