// The Clefs, Graphics, Tools and mark panels as a user meets them: every
// button clicked at its centre, the first choices, a panel switched away and
// back, the line styles, the text tool message and the double clicks that
// ask about pedal marks or open Playback Settings.

#include "PaletteFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "frame/Panels.h"
#include "model/PlaybackDefaults.h"
#include "render/Render.h"

namespace {

using ToolPanels = PaletteFixture;

// Ties a panel's window-table index to its live button table, so one loop can drive all eight
// panels. The pointer is not const because the pressed flags are written back between tests.
struct Panel {
    const char* name;
    int index;
    PaletteButton* buttons;
    int count;
    // An index into buttons, not a tool code: the button pressed when the program starts.
    int firstChoice;
    int playbackButtons;       // double clicks below this open Playback Settings
};

// Position matters here as well as content. kStartFlags holds its rows in this order, and a later
// test takes Symbols as kPanels[6], so a row added or moved in the middle needs that number
// checked.
const Panel kPanels[] = {
    {"Clefs", 21, ClefsButtons, kClefsButtonCount, 0, 0},
    {"Graphics", 22, GraphicsButtons, kGraphicsButtonCount, 4, 0},
    {"Tools", 23, ToolsButtons, kToolsButtonCount, 0, 0},
    {"Dynamics", 24, DynamicsButtons, kDynamicsButtonCount, 0, 8},
    {"Marks 1", 25, Marks1Buttons, kMarks1ButtonCount, 0, 0},
    {"Marks 2", 26, Marks2Buttons, kMarks2ButtonCount, 4, kMarks2ButtonCount},
    {"Symbols", 27, SymbolsButtons, kSymbolsButtonCount, 22, 0},
    {"Guitar", 28, GuitarButtons, kGuitarButtonCount, 16, 0},
};

// The pressed flags as the program starts with them, taken before any test
// clicks (the tables are constant-initialised; this runs at start-up).
std::vector<std::vector<uint8_t>> PressedFlags()
{
    // The flags are copied by value, one inner vector for each row of kPanels, so later clicks in
    // the live tables cannot change the record.
    std::vector<std::vector<uint8_t>> flags;
    for (const Panel& panel : kPanels) {
        std::vector<uint8_t> row;
        for (int b = 0; b < panel.count; ++b)
            row.push_back(panel.buttons[b].pressed);
        flags.push_back(row);
    }
    return flags;
}
// Must stay below kPanels: objects in one source file are initialised from top to bottom, and
// PressedFlags walks that table.
const std::vector<std::vector<uint8_t>> kStartFlags = PressedFlags();

// The pressed flags are global and outlive both window and test, so they are put back one by one.
// The chosen line style is not among them, since clicking one leaves the flags as they were; a
// test that changes it must set it back itself.
void RestoreStartChoices()
{
    for (size_t p = 0; p < std::size(kPanels); ++p)
        for (int b = 0; b < kPanels[p].count; ++b)
            kPanels[p].buttons[b].pressed = kStartFlags[p][static_cast<size_t>(b)];
}

// Gives a point in the window's client coordinates, ready for PostClick. The integer division
// drops a half pixel: edges 0 and 19 give 9.
POINT Centre(const PaletteButton& button)
{
    const RECT r = PaletteButtonRect(button);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Returns the indices in ascending order. Comparing the result with a list of one index therefore
// checks two things at once: that button is down, and no other is.
std::vector<int> Pressed(const Panel& panel)
{
    std::vector<int> pressed;
    for (int b = 0; b < panel.count; ++b)
        if (panel.buttons[b].pressed)
            pressed.push_back(b);
    return pressed;
}

// Dialog windows of this thread that a timer found and closed.
int ClosedDialogs = 0;
// A timer procedure, so it also runs inside a modal dialog's own message loop, where the test
// itself is stuck until the dialog ends. A dialog still open at the next tick is counted again, so
// the count tells none from some, not how many.
void CALLBACK CloseDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    HWND window = nullptr;
    // Passing the last window found continues the search behind it. The thread check keeps dialogs
    // of other programs on the desktop out of it.
    while ((window = FindWindowExW(nullptr, window, L"#32770", nullptr)))
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && IsWindowVisible(window)) {
            ++ClosedDialogs;
            // Posted rather than sent, so the dialog is still there when the search goes on from
            // its handle.
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
}

// The boxes the message-box seam was asked for, answered with Answer.
std::vector<std::wstring> Boxes;
// Read at the moment a box is asked for, so a test sets it before the click. SetUp does not reset
// it.
int Answer = IDNO;
// Returns at once without showing a box, so no modal loop starts. Caption and text are joined into
// one string, which lets a single comparison check both.
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    Boxes.push_back(std::wstring(caption) + L": " + text);
    return Answer;
}

// Puts the global state these tests touch into a known condition and gives it back: pressed flags,
// message-box procedure and default playback settings. It also keeps the dialog-closing timer
// running for the length of a test.
class ToolPanelsWithBoxes : public ToolPanels {
protected:
    void SetUp() override
    {
        ToolPanels::SetUp();
        RestoreStartChoices();
        Boxes.clear();
        ClosedDialogs = 0;
        previousBox_ = SetMessageBoxProc(RecordBox);
        // With no window the system ignores the id passed and returns a new one, which KillTimer
        // needs. Ticks arrive only while messages are dispatched, so a test that looks for dialogs
        // must pump for longer than 30 ms.
        timer_ = SetTimer(nullptr, 0, 30, CloseDialogs);
        // The pedal mark question writes into these global defaults, so the whole block is copied
        // and put back in TearDown.
        savedDefaults_.assign(DefaultPlaybackSettings, DefaultPlaybackSettings + kPlaybackSettingsBytes);
    }
    void TearDown() override
    {
        // The timer and the box procedure go before the base class takes its windows down.
        KillTimer(nullptr, timer_);
        SetMessageBoxProc(previousBox_);
        std::copy(savedDefaults_.begin(), savedDefaults_.end(), DefaultPlaybackSettings);
        ToolPanels::TearDown();
    }
    MessageBoxProc previousBox_ = nullptr;
    UINT_PTR timer_ = 0;
    std::vector<uint8_t> savedDefaults_;
};

TEST_F(ToolPanelsWithBoxes, EachPanelStartsWithItsFirstChoiceAsTheTool)
{
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        EXPECT_EQ(Pressed(panel), std::vector<int>{panel.firstChoice});
        // A stale value, so that a match below shows that opening the panel set the tool, not that
        // it was left over from the panel before.
        CurrentToolKind = 99;
        HWND window = Open(panel.index);
        ASSERT_NE(window, nullptr);
        const PaletteButton& first = panel.buttons[panel.firstChoice];
        EXPECT_EQ(CurrentToolKind, first.kind);
        EXPECT_EQ(CurrentToolCode, first.code);
        DestroyToolWindow(window);
        Pump(0);
    }
    // A few rows of the tables as they must read.
    struct Row {
        PaletteButton* buttons;
        int button, left, top, kind, code;
    };
    const Row rows[] = {
        {ClefsButtons, 7, 20, 120, 4, 7},      {GraphicsButtons, 3, 20, 23, 9, 9},
        {GraphicsButtons, 11, 17, 92, 5, 3},   {ToolsButtons, 10, 0, 115, 5, 165},
        {ToolsButtons, 18, 0, 207, 5, 52},     {DynamicsButtons, 11, 0, 220, 5, 170},
        {Marks1Buttons, 13, 20, 120, 8, 47},   {Marks2Buttons, 15, 0, 160, 8, 41},
        {SymbolsButtons, 21, 20, 200, 8, 78},  {SymbolsButtons, 26, 0, 264, 5, 163},
        {GuitarButtons, 15, 20, 140, 8, 64},   {GuitarButtons, 25, 20, 256, 5, 47},
    };
    for (const Row& row : rows) {
        const PaletteButton& b = row.buttons[row.button];
        EXPECT_EQ(b.left, row.left) << b.tip;
        EXPECT_EQ(b.top, row.top) << b.tip;
        EXPECT_EQ(b.kind, row.kind) << b.tip;
        EXPECT_EQ(b.code, row.code) << b.tip;
    }
}

TEST_F(ToolPanelsWithBoxes, EveryButtonClickedAtItsCentreBecomesTheTool)
{
    for (const Panel& panel : kPanels) {
        HWND window = Open(panel.index);
        ASSERT_NE(window, nullptr) << panel.name;
        for (int b = 0; b < panel.count; ++b) {
            SCOPED_TRACE(std::string(panel.name) + " button " + std::to_string(b));
            const PaletteButton& button = panel.buttons[b];
            const POINT at = Centre(button);
            // Graphics buttons from 8 on choose a line thickness rather than a tool, so they
            // follow other rules below.
            const bool lineStyle = panel.index == kGraphicsPanelWindow && b >= 8;
            const std::vector<int> before = Pressed(panel);
            // Marks both values so that the click has to write them; zero left from an earlier
            // click would otherwise pass for a result.
            CurrentToolStyle = 77;
            CurrentToolExtra = 77;
            PostClick(window, at.x, at.y);
            if (lineStyle) {
                EXPECT_EQ(ChosenLineStyle(), button.code);
                EXPECT_EQ(Pressed(panel), before) << "a line style leaves the tool's button";
                EXPECT_EQ(CurrentToolStyle, button.code);
                // The tool is still that of the button pressed before. Buttons are clicked in
                // order, so for the line styles this is button 7.
                EXPECT_EQ(CurrentToolKind, GraphicsButtons[before[0]].kind);
                continue;
            }
            EXPECT_EQ(Pressed(panel), std::vector<int>{b});
            EXPECT_EQ(CurrentToolKind, button.kind);
            EXPECT_EQ(CurrentToolCode, button.code);
            const bool styled = panel.index == kGraphicsPanelWindow || panel.index == kToolsPanelWindow;
            if (panel.index != kClefsPanelWindow) {
                // Graphics and Tools carry the chosen line style into the tool; the mark panels
                // set it to 0, which must replace the 77.
                EXPECT_EQ(CurrentToolStyle, styled ? ChosenLineStyle() : 0);
                EXPECT_EQ(CurrentToolExtra, 0);
            } else {
                // A clef's cursor is resource 905 plus its image index, so index 2 gives 907.
                // LoadCursorW returns the same shared handle for the same resource, which makes
                // comparing handles valid.
                EXPECT_EQ(CurrentToolCursor,
                          LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(905 + button.imageIndex)));
                // Needed beside the comparison: if the resource were absent, both sides would be
                // null and equal.
                EXPECT_NE(CurrentToolCursor, nullptr);
            }
        }
        // The pressed face is where the choice is.
        auto shot = Capture(window);
        Save(*shot, L"panel-" + std::to_wstring(panel.index) + L".png");
        // The last tool button clicked: the end of the table for most panels, button 7 for
        // Graphics.
        const int chosen = Pressed(panel)[0];
        const RECT r = PaletteButtonRect(panel.buttons[chosen]);
        EXPECT_EQ(shot->Pixel(r.left + 2, r.top + 2), kPressedFace) << panel.name << " shows its choice raised";
        DestroyToolWindow(window);
        Pump(0);
    }
    // Clicks between the buttons choose nothing.
    HWND symbols = Open(kSymbolsPanelWindow);
    // The choice survives the closing of the window, so this is the last Symbols button clicked in
    // the loop above.
    const int before = Pressed(kPanels[6])[0];
    // Two pixels below table position 220, with the title strip's height added because the click
    // is in client coordinates.
    PostClick(symbols, 20, 220 + kPaletteTitleHeight + 2);
    EXPECT_EQ(Pressed(kPanels[6])[0], before) << "the gap above the segno group";
}

TEST_F(ToolPanelsWithBoxes, APanelSwitchedAwayAndBackMakesTheSameTool)
{
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        HWND window = Open(panel.index);
        // Takes the last button that chooses a tool. On Graphics the six line styles, 8 to 13, are
        // stepped over, which leaves 7.
        const int pick = panel.count - 1 - (panel.index == kGraphicsPanelWindow ? 6 : 0);
        const POINT at = Centre(panel.buttons[pick]);
        PostClick(window, at.x, at.y);
        // Kept in locals because the globals are overwritten below.
        const uint16_t kind = CurrentToolKind, code = CurrentToolCode, style = CurrentToolStyle;
        SelectPanelByMenu(window, kColorPanelWindow);
        Pump(0);
        // Spoils the tool while Color is shown, so the values compared afterwards must come from
        // the switch back.
        CurrentToolKind = 99;
        CurrentToolCode = 999;
        SelectPanelByMenu(window, panel.index);
        Pump(0);
        EXPECT_EQ(PanelShown(window), panel.index);
        EXPECT_EQ(Pressed(panel), std::vector<int>{pick});
        EXPECT_EQ(CurrentToolKind, kind);
        EXPECT_EQ(CurrentToolCode, code);
        EXPECT_EQ(CurrentToolStyle, style);
        DestroyToolWindow(window);
        Pump(0);
    }
}

// Black pixels of a marker's upper and lower triangle on a line-style button.
int MarkerInk(const DibCanvas& shot, int button)
{
    const RECT r = PaletteButtonRect(GraphicsButtons[button]);
    // The middle column, rounded up for odd widths: with edges 0 and 19 it is 10. Three pixels
    // around it are read in two rows, so a full marker gives 6 and a bare button 0.
    const int m = r.left + (r.right - r.left + 1) / 2;
    int ink = 0;
    for (int y : {r.top + 4, r.bottom - 4})
        for (int x = m - 1; x <= m + 1; ++x)
            if (shot.Pixel(x, y) == RGB(0, 0, 0))
                ++ink;
    return ink;
}

TEST_F(ToolPanelsWithBoxes, LineThicknessThreeMovesTheMarkerAndTheNextToolsTakeIt)
{
    HWND graphics = Open(kGraphicsPanelWindow);
    // Starts from a known state, thickness button 9 and the Box tool, whatever line style an
    // earlier test left behind.
    PostClick(graphics, Centre(GraphicsButtons[9]).x, Centre(GraphicsButtons[9]).y);
    PostClick(graphics, Centre(GraphicsButtons[4]).x, Centre(GraphicsButtons[4]).y);
    auto before = Capture(graphics);
    EXPECT_EQ(MarkerInk(*before, 9), 6);
    EXPECT_EQ(MarkerInk(*before, 11), 0);

    PostClick(graphics, Centre(GraphicsButtons[11]).x, Centre(GraphicsButtons[11]).y);
    // What the click drew, before any repaint.
    auto drawn = std::make_unique<DibCanvas>(60, 200);
    drawn->CaptureWindow(graphics);
    Save(*drawn, L"graphics-thickness-3.png");
    EXPECT_EQ(MarkerInk(*drawn, 11), 6);
    EXPECT_EQ(MarkerInk(*drawn, 9), 0) << "the old marker is gone";
    for (int b : {8, 10, 12, 13})
        EXPECT_EQ(MarkerInk(*drawn, b), 0) << b;
    // The sample line of thickness 3 is three pixels wide.
    const PaletteButton& three = GraphicsButtons[11];
    const int x = three.left + three.imageX;
    const int y = (PaletteButtonRect(three).top + PaletteButtonRect(three).bottom) / 2;
    int width = 0;
    // Scans nine pixels across the sample line, so a line that is too thick is noticed as well as
    // one that is too thin.
    for (int dx = -4; dx <= 4; ++dx)
        if (drawn->Pixel(x + dx, y) == RGB(0, 0, 0))
            ++width;
    EXPECT_EQ(width, 3);
    // Box stays pressed; its tool and the next ones have style 3.
    EXPECT_EQ(GraphicsButtons[4].pressed, 1);
    EXPECT_EQ(CurrentToolKind, 5);
    EXPECT_EQ(CurrentToolCode, 25);
    EXPECT_EQ(CurrentToolStyle, 3);
    HWND tools = Open(kToolsPanelWindow);
    PostClick(tools, Centre(ToolsButtons[0]).x, Centre(ToolsButtons[0]).y);
    EXPECT_EQ(CurrentToolCode, 33);
    EXPECT_EQ(CurrentToolStyle, 3) << "the slur takes the chosen thickness";
    // Chooses the thickness of button 9 again, since the line style is global and SetUp does not
    // restore it.
    PostClick(graphics, Centre(GraphicsButtons[9]).x, Centre(GraphicsButtons[9]).y);
}

// A display pane that counts its paints.
int PanePaints = 0;
// BeginPaint and EndPaint clear the update region. Without them Windows would keep sending
// WM_PAINT, the count would mean nothing and the message loop would not run dry.
LRESULT CALLBACK CountingPane(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++PanePaints;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ToolPanelsWithBoxes, LyricsRepaintsTheScorePaneAndBoxDoesNot)
{
    WNDCLASSW paneClass = {};
    paneClass.lpfnWndProc = CountingPane;
    paneClass.hInstance = GetModuleHandleW(nullptr);
    paneClass.lpszClassName = L"StvCountingPane";
    RegisterClassW(&paneClass);
    // For a child window the menu argument is its control id, so this pane stands under the score
    // window with the id of a display pane.
    HWND pane = CreateWindowExW(0, L"StvCountingPane", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, score_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDisplayPaneId)), nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    HWND graphics = Open(kGraphicsPanelWindow);
    struct Case {
        int button;
        bool repaints;
    };
    // Buttons that repaint alternate with those that do not, so each case begins from a tool of
    // the other sort.
    for (const Case& c : {Case{0, true}, Case{4, false}, Case{2, true}, Case{1, false}, Case{3, true}}) {
        SCOPED_TRACE(c.button);
        // The first click may change the view's mode, which repaints on its
        // own; the second (the select routine runs again) shows the panel's.
        const POINT at = Centre(GraphicsButtons[c.button]);
        PostClick(graphics, at.x, at.y);
        Pump();
        // Reset after the first click's messages are handled, so what is counted belongs to the
        // second click.
        PanePaints = 0;
        PostClick(graphics, at.x, at.y);
        Pump();
        EXPECT_EQ(PanePaints > 0, c.repaints);
    }
    // The text tool message chooses the Text tool as a click on it does.
    PostClick(graphics, Centre(GraphicsButtons[4]).x, Centre(GraphicsButtons[4]).y);
    SendMessageW(graphics, WM_USER + 14, 0, 0);
    EXPECT_EQ(CurrentToolKind, 6);
    EXPECT_EQ(CurrentToolCode, 7);
    EXPECT_EQ(GraphicsButtons[1].pressed, 1);
    EXPECT_EQ(GraphicsButtons[4].pressed, 0);
    DestroyWindow(pane);
}

TEST_F(ToolPanelsWithBoxes, DoubleClickingAPedalMarkAsksWhetherPedalMarksArePlayed)
{
    HWND tools = Open(kToolsPanelWindow);
    const POINT down = Centre(ToolsButtons[10]);
    const POINT up = Centre(ToolsButtons[11]);

    // No: silent pedal marks in this score and in scores made afterwards.
    CurrentSettings->PlaybackFlags &= static_cast<uint8_t>(~0x10);
    CurrentDocument->header.modified = 0;
    Answer = IDNO;
    PostClick(tools, down.x, down.y, true);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], L"Play Pedal Marks: Would you like to hear the pedal marks?");
    EXPECT_EQ(CurrentSettings->PlaybackFlags & 0x10, 0x10);
    EXPECT_EQ(DefaultPlaybackSettings[9] & 0x10, 0x10);
    EXPECT_EQ(CurrentDocument->header.modified, 1) << "the score changed";
    EXPECT_EQ(CurrentToolCode, 165);
    // Settings for a new score, starting from zero: what they hold afterwards comes from the
    // defaults, which shows the answer reaching later scores.
    ScoreSettings fresh{};
    SetDefaultPlaybackSettings(fresh);
    EXPECT_EQ(fresh.PlaybackFlags & 0x10, 0x10);
    EXPECT_EQ(fresh.PlaybackVelocities[0], 31);
    EXPECT_EQ(fresh.HumanizeVelocities, 255);

    // Yes plays them again; the other bits stay.
    const uint8_t others = CurrentSettings->PlaybackFlags & static_cast<uint8_t>(~0x10);
    Answer = IDYES;
    PostClick(tools, up.x, up.y, true);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(CurrentSettings->PlaybackFlags, others);
    EXPECT_EQ(DefaultPlaybackSettings[9] & 0x10, 0);
    EXPECT_EQ(CurrentToolCode, 169);

    // A single click asks nothing; the slur's double click opens Playback
    // Settings, not the question.
    PostClick(tools, down.x, down.y);
    // Playback Settings is a dialog, so the timer is what closes it and lets the test go on.
    PostClick(tools, Centre(ToolsButtons[0]).x, Centre(ToolsButtons[0]).y, true);
    Pump();
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(CurrentToolCode, 33);

    // Without a score the double click only chooses.
    ScoreDocument* document = CurrentDocument;
    ScoreSettings* settings = CurrentSettings;
    CurrentDocument = nullptr;
    CurrentSettings = nullptr;
    PostClick(tools, down.x, down.y, true);
    CurrentDocument = document;
    CurrentSettings = settings;
    EXPECT_EQ(Boxes.size(), 2u);
    // The tool before this was the slur, 33, so 165 shows that the double click still chose its
    // button.
    EXPECT_EQ(CurrentToolCode, 165);
}

TEST_F(ToolPanelsWithBoxes, DoubleClicksOnTheMarkPanelsOnlyChooseWhereNoSettingsBelong)
{
    // Sforzando (button 8) of the dynamics and every Marks 1, Symbols and
    // Guitar button: a double click with a score open only chooses.
    struct Case {
        int index;
        PaletteButton* buttons;
        int button;
    };
    for (const Case& c : {Case{24, DynamicsButtons, 8}, Case{24, DynamicsButtons, 12}, Case{25, Marks1Buttons, 3},
                          Case{27, SymbolsButtons, 0}, Case{28, GuitarButtons, 20}}) {
        SCOPED_TRACE(c.buttons[c.button].tip);
        HWND window = Open(c.index);
        const POINT at = Centre(c.buttons[c.button]);
        PostClick(window, at.x, at.y, true);
        // Long enough for the 30 ms timer to tick, so a dialog that did open would be found and
        // counted before the check.
        Pump(80);
        EXPECT_EQ(ClosedDialogs, 0);
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(CurrentToolCode, c.buttons[c.button].code);
        EXPECT_EQ(c.buttons[c.button].pressed, 1);
        DestroyToolWindow(window);
        Pump(0);
    }
    // Without a score no double click opens anything.
    ScoreDocument* document = CurrentDocument;
    CurrentDocument = nullptr;
    HWND marks2 = Open(kMarks2PanelWindow);
    // Button 1 is not the panel's starting choice, 4, so code 29 below shows that the double click
    // did choose it although no score was open.
    PostClick(marks2, Centre(Marks2Buttons[1]).x, Centre(Marks2Buttons[1]).y, true);
    Pump(80);
    CurrentDocument = document;
    EXPECT_EQ(ClosedDialogs, 0);
    EXPECT_EQ(CurrentToolCode, 29);
    EXPECT_EQ(CurrentToolKind, 8);
}

} // namespace
