// The MIDIGrid control in the thru dialog and in MIDI Setup, driven by keys
// and clicks through SendInput, with the two-digit entry on a test clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"

using namespace dialog_driver;

namespace {

// Drives the grid control in two dialogs with real key and mouse input, then compares the
// selection it reports, the notifications it sends and the pixels it draws. GridFixture opens the
// thru dialog with CountingThruProc in front of its own procedure and puts TestClock in place of
// the grid's clock, so time passes only when a test adds to TestNow. The dialog has to be shown,
// in front and the grid focused before a key is sent, and Pump() has to run before the state is
// read, because the input arrives as queued messages.
constexpr int kThruGrid = 1300;
constexpr int kSetupGrid = 1042;

DWORD TestNow = 100000;
DWORD WINAPI TestClock()
{
    return TestNow;
}

int Notifications = 0;

// The thru dialog's own procedure, counting the grid's notifications.
INT_PTR CALLBACK CountingThruProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Counts only notification code 0 from the grid and still hands every message on, so the
    // dialog reacts as usual.
    if (message == WM_COMMAND && LOWORD(wParam) == kThruGrid && HIWORD(wParam) == 0)
        ++Notifications;
    return ThruSettingsDialogProc(dialog, message, wParam, lParam);
}

struct GridFixture : ::testing::Test {
    HWND dialog = nullptr;
    MidiGridClock previousClock = nullptr;

    static void SetUpTestSuite()
    {
        // A dialog cannot be created while the window class of one of its controls is
        // unregistered, so this runs before the first SetUp.
        RegisterWindowClasses(GetModuleHandleW(nullptr));
        CreateDrawingTools();
    }

    void SetUp() override
    {
        // Set before the dialog exists, so the grid starts on the test's time; the clock returned
        // here is put back in TearDown.
        previousClock = SetMidiGridClock(TestClock);
        ThruChannelChoice = 0;
        dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1650), nullptr, CountingThruProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        Pump();
        // SendInput delivers keys to the focused window of the foreground thread, so without this
        // they would miss the grid.
        SetFocus(GetDlgItem(dialog, kThruGrid));
        Pump();
    }

    void TearDown() override
    {
        DestroyWindow(dialog);
        SetMidiGridClock(previousClock);
        Pump();
    }

    std::pair<int, int> State() const
    {
        // -5 is no column or row of the grid, so values that were not filled in stand out.
        int column = -5, row = -5;
        GetMidiGridState(dialog, kThruGrid, &column, &row);
        return {column, row};
    }
};

TEST_F(GridFixture, KeysAndTheTwoDigitEntry)
{
    struct Step {
        WORD key;
        DWORD after;   // milliseconds since the step before
        int column, row;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int notifications;
    };
    // A second digit joins the first within 1.2 s: 1 and 1 at 1199 ms make 11, while 6 at 1300 ms
    // starts anew. A joined value above 16 is refused without a notification. A handled key
    // notifies even when nothing moves, as A does on row 0, which is why that case counts 3.
    const Case cases[] = {
        {"1 then 6 within 1.2 s", {{'1', 0, 1, 0}, {'6', 500, 16, 0}}, 2},
        {"1 then 7: 17 is refused", {{'1', 0, 1, 0}, {'7', 500, 1, 0}}, 1},
        {"6 after 1.3 s", {{'1', 0, 1, 0}, {'6', 1300, 6, 0}}, 2},
        {"a second 1 makes 11", {{'1', 0, 1, 0}, {'1', 1199, 11, 0}}, 2},
        {"after 17 was refused the entry has ended", {{'1', 0, 1, 0}, {'7', 100, 1, 0}, {'2', 100, 2, 0}}, 2},
        {"keypad digits", {{VK_NUMPAD1, 0, 1, 0}, {VK_NUMPAD0, 200, 10, 0}}, 2},
        {"0 is the keep-channel column", {{'0', 0, 0, 0}}, 1},
        {"B, Insert, A", {{'B', 0, 3, 1}, {VK_INSERT, 10, 0, 1}, {'A', 10, 0, 0}}, 3},
        {"A ends the entry", {{'1', 0, 1, 0}, {'A', 100, 1, 0}, {'2', 100, 2, 0}}, 3},
        {"other keys are not handled", {{'X', 0, 3, 0}, {VK_F2, 0, 3, 0}}, 0},
    };
    for (const Case& c : cases) {
        SetMidiGridState(dialog, kThruGrid, 3, 0);
        TestNow += 10000;   // any entry of the case before has run out
        // Cleared after the starting state is set, so that only the keys of this case count.
        Notifications = 0;
        int index = 0;
        for (const Step& step : c.steps) {
            TestNow += step.after;
            Key(step.key);
            Pump(60);
            EXPECT_EQ(State(), std::make_pair(step.column, step.row)) << c.name << ", step " << index++;
        }
        EXPECT_EQ(Notifications, c.notifications) << c.name;
    }
}

TEST_F(GridFixture, OutsideValuesAreKeptInsideTheGrid)
{
    struct Case {
        int column, row;
        std::pair<int, int> state;
    };
    // The order matters, as -1 keeps what the row before left: {5, 7} gives 5,1, then {-1, 0}
    // changes only the row. A column past 16 becomes 0, but a row past 1 becomes 1.
    const Case cases[] = {
        {16, 1, {16, 1}}, {17, 0, {0, 0}}, {200, 1, {0, 1}}, {5, 7, {5, 1}}, {-1, -1, {5, 1}}, {-1, 0, {5, 0}},
        {9, -1, {9, 0}},
    };
    for (const Case& c : cases) {
        SetMidiGridState(dialog, kThruGrid, c.column, c.row);
        EXPECT_EQ(State(), c.state) << c.column << "," << c.row;
    }
}

TEST_F(GridFixture, ThePressedCellAndTheRowLightAreDrawn)
{
    SetMidiGridState(dialog, kThruGrid, 5, 1);
    HWND grid = GetDlgItem(dialog, kThruGrid);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    DibCanvas canvas(256, 36);
    ASSERT_TRUE(canvas.CaptureWindow(grid));
    canvas.SavePng(L"midi-grid.png");
    SaveDialogPng(dialog, L"thru-dialog.png");
    // The face colour follows the system's settings and is asked for; the pressed colour is fixed.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF pressed = RGB(190, 210, 230);
    // Cells are 12 x 11: column 5 starts at 96, row 1 at 22.
    EXPECT_EQ(canvas.Pixel(102, 28), pressed) << "the chosen cell";
    EXPECT_EQ(canvas.Pixel(90, 28), face) << "its neighbour on the left";
    EXPECT_EQ(canvas.Pixel(102, 17), face) << "the same column on output A";
    EXPECT_EQ(canvas.Pixel(2, 27), RGB(0, 0, 0)) << "the light of output B";
    EXPECT_EQ(canvas.Pixel(2, 16), face) << "no light on output A";

    // Moving the selection redraws what changed.
    SetMidiGridState(dialog, kThruGrid, 0, 0);
    // No RedrawWindow here, unlike above: the new pixels have to come from the grid's own
    // repainting after the change.
    Pump(60);
    ASSERT_TRUE(canvas.CaptureWindow(grid));
    EXPECT_EQ(canvas.Pixel(102, 28), face);
    EXPECT_EQ(canvas.Pixel(30, 17), pressed) << "the keep-channel cell of output A";
    EXPECT_EQ(canvas.Pixel(2, 16), RGB(0, 0, 0));
    EXPECT_EQ(canvas.Pixel(2, 27), face);
}

TEST(MidiSetupGrid, AClickBetweenCellsNotifiesAndChoosesAlwaysSendOut)
{
    RegisterWindowClasses(GetModuleHandleW(nullptr));
    // Both are set before the dialog is created, which then opens with 1039 checked and column 4
    // chosen.
    ThruFollowsStaff = 1;
    ThruChannelChoice = 4;
    HWND dialog =
        CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1044), nullptr, MidiSetupDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    Pump(100);
    EXPECT_TRUE(IsChecked(dialog, 1039)) << "following the staff";
    HWND grid = GetDlgItem(dialog, kSetupGrid);
    int column = 0, row = 0;

    // The click hits no cell, so the selection stays at 4, yet the dialog still switches from 1039
    // to 1038 and the grid takes the focus.
    ClickClient(grid, {42, 16});   // between the keep-channel cell and column 1
    Pump(100);
    GetMidiGridState(dialog, kSetupGrid, &column, &row);
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(4, 0)) << "the selection stays";
    EXPECT_TRUE(IsChecked(dialog, 1038)) << "Always send out";
    EXPECT_FALSE(IsChecked(dialog, 1039));
    EXPECT_EQ(GetFocus(), grid);

    ClickClient(grid, {162, 28});   // column 9 of output B
    Pump(100);
    GetMidiGridState(dialog, kSetupGrid, &column, &row);
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(9, 1));
    SaveDialogPng(dialog, L"midi-setup.png");
    DestroyWindow(dialog);
    Pump();
}

} // namespace
