// The Notes panel as a user meets it: the window start-up opens, its faces
// and the chosen button, and clicks and note keys with what they choose.

#include "PaletteFixture.h"
#include "../common/DialogWatcher.h"

#include <set>
#include <string>

#include "frame/Frame.h"
#include "render/Render.h"

namespace {

using NotesPanel = PaletteFixture;

// Where each button shows whether it is pressed: the upper band two pixels
// in from its left edge and two rows down (no glyph reaches there, and no
// neighbour's face covers it).
POINT FaceProbe(int button)
{
    const RECT r = PaletteButtonRect(NotesButtons[button]);
    if (button == 26)
        return POINT{r.left + 2, r.top + 7};
    return POINT{r.left + 2, r.top + 2};
}

// The buttons shown pressed; a face of neither colour is reported as -1 - button.
std::set<int> PressedFaces(const DibCanvas& canvas)
{
    std::set<int> pressed;
    for (int b = 0; b < kNotesButtonCount; ++b) {
        const POINT at = FaceProbe(b);
        const COLORREF c = canvas.Pixel(at.x, at.y);
        if (c == kPressedFace)
            pressed.insert(b);
        else if (c != kRaisedFace)
            pressed.insert(-1 - b);
    }
    return pressed;
}

std::string Describe(const std::set<int>& buttons)
{
    std::string text = "{";
    for (int b : buttons)
        text += std::to_string(b) + " ";
    return text + "}";
}

TEST_F(NotesPanel, TheWindowStartUpOpensShowsEveryFaceAtItsPlaceWithTheQuarterNotePressed)
{
    HWND window = Open(kNotesPanelWindow);
    ASSERT_NE(window, nullptr);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 47);
    EXPECT_EQ(outer.bottom - outer.top, 344);
    EXPECT_EQ(PanelShown(window), kNotesPanelWindow);
    // Creating the panel made its choice the tool.
    EXPECT_EQ(CurrentToolKind, 0);
    EXPECT_EQ(CurrentToolCode, 3);
    EXPECT_EQ(CurrentToolCursor, LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(885)));
    ASSERT_NE(CurrentToolCursor, nullptr);

    auto shot = Capture(window);
    Save(*shot, L"palette-notes.png");
    EXPECT_EQ(Describe(PressedFaces(*shot)), "{3 }");
    // Every glyph face covers its client rectangle one wider on each side
    // and two rows lower, upper band then lower band.
    for (int b = 0; b < 26; ++b) {
        SCOPED_TRACE("button " + std::to_string(b));
        const RECT r = PaletteButtonRect(NotesButtons[b]);
        const bool down = b == 3;
        const int upperRows = static_cast<int>((r.bottom + 2 - r.top) / 2.1);
        EXPECT_EQ(shot->Pixel(r.left + 2, r.top), down ? kPressedFace : kRaisedFace);
        EXPECT_EQ(shot->Pixel(r.left + 2, r.top + upperRows - 1), down ? kPressedFace : kRaisedFace);
        EXPECT_EQ(shot->Pixel(r.left + 2, r.top + upperRows), down ? RGB(190, 210, 230) : RGB(235, 235, 255));
        EXPECT_EQ(shot->Pixel(r.left + 2, r.bottom - 1), down ? RGB(190, 210, 230) : RGB(235, 235, 255));
        // Some ink of the glyph lies in the button.
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left + 3; x < r.right - 1; ++x) {
                const COLORREF c = shot->Pixel(x, y);
                if (GetRValue(c) < 150 && GetGValue(c) < 150)
                    ++ink;
            }
        EXPECT_GT(ink, 1) << "no glyph";
    }
    // The title strip: white above the buttons, the title's ink, and the
    // arrows in olive while some panels are closed.
    EXPECT_EQ(shot->Pixel(10, 1), RGB(255, 255, 255));
    EXPECT_EQ(shot->Pixel(0, 8), RGB(128, 128, 0));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(shot->Pixel(client.right - 1, 8), RGB(128, 128, 0));
    int titleInk = 0;
    for (int y = 2; y < 14; ++y)
        for (int x = 6; x < 35; ++x)
            if (shot->Pixel(x, y) != RGB(255, 255, 255))
                ++titleInk;
    EXPECT_GT(titleInk, 10) << "no title";
    // The tuplet button shows 3:2 in its middle.
    const RECT t = PaletteButtonRect(NotesButtons[26]);
    int ratioInk = 0;
    for (int y = t.top + 4; y < t.top + 14; ++y)
        for (int x = 14; x < 27; ++x) {
            const COLORREF c = shot->Pixel(x, y);
            if (GetRValue(c) < 200 && GetGValue(c) < 200)
                ++ratioInk;
        }
    EXPECT_GT(ratioInk, 6);
}

// One user action on the Notes panel and what the panel then holds.
enum Action { kClick, kRealClick, kDoubleClick, kKey };
struct Step {
    Action action;
    int value;                  // button, or key code
    int kind, code;             // the tool afterwards
    int dots, tuplet, parentheses, restMode, tie;
    std::set<int> pressed;      // faces shown pressed afterwards
};
struct Story {
    const char* name;
    std::vector<Step> steps;
};

TEST_F(NotesPanel, ClicksAndKeysChooseTheToolAndTheModifiers)
{
    const Story stories[] = {
        {"the dot stays from quarter note to quarter rest and goes with the eighth note",
         {{kRealClick, 21, 0, 3, 1, 0, 0, 0, 0, {3, 21}},
          {kRealClick, 12, 1, 3, 1, 0, 0, 1, 0, {12, 21}},
          {kClick, 4, 0, 4, 0, 0, 0, 0, 0, {4}}}},
        {"the single dot releases the double dot and the other way round",
         {{kClick, 25, 0, 3, 2, 0, 0, 0, 0, {3, 25}},
          {kClick, 21, 0, 3, 1, 0, 0, 0, 0, {3, 21}},
          {kKey, 0xBA, 0, 3, 2, 0, 0, 0, 0, {3, 25}},
          {kKey, 0xBA, 0, 3, 0, 0, 0, 0, 0, {3}}}},
        {"R, 4 and R again with a sixteenth note",
         {{kClick, 5, 0, 5, 0, 0, 0, 0, 0, {5}},
          {kKey, 'R', 1, 5, 0, 0, 0, 1, 0, {14}},
          {kKey, '4', 1, 4, 0, 0, 0, 1, 0, {13}},
          {kKey, 'R', 0, 4, 0, 0, 0, 0, 0, {4}}}},
        {"R on an accidental chooses the quarter rest",
         {{kClick, 18, 3, 1, 0, 0, 0, 0, 0, {18}},
          {kKey, 'R', 1, 3, 0, 0, 0, 1, 0, {12}}}},
        {"a click ends rest mode: after the dot a digit chooses a note",
         {{kClick, 12, 1, 3, 0, 0, 0, 1, 0, {12}},
          {kClick, 21, 1, 3, 1, 0, 0, 0, 0, {12, 21}},
          {kKey, '5', 0, 5, 0, 0, 0, 0, 0, {5}}}},
        {"a click that hits no button ends rest mode and changes nothing else",
         {{kKey, 'R', 1, 3, 0, 0, 0, 1, 0, {12}},
          {kClick, -1, 1, 3, 0, 0, 0, 0, 0, {12}},
          {kKey, 'R', 1, 3, 0, 0, 0, 1, 0, {12}}}},
        {"Shift+T sets only the pending tie",
         {{kKey, 0x4054, 0, 3, 0, 0, 0, 0, 1, {3}}}},
        {"a double-click on the tuplet toggles it twice",
         {{kDoubleClick, 26, 0, 3, 0, 0, 0, 0, 0, {3}},
          {kClick, 26, 0, 3, 0, 1, 0, 0, 0, {3, 26}}}},
        {"the tuplet stays for the same value and its rest, goes with another value",
         {{kKey, 'T', 0, 3, 0, 1, 0, 0, 0, {3, 26}},
          {kKey, '3', 0, 3, 0, 1, 0, 0, 0, {3, 26}},
          {kKey, 'R', 1, 3, 0, 1, 0, 1, 0, {12, 26}},
          {kKey, '2', 1, 2, 0, 0, 0, 1, 0, {11}}}},
        {"any accidental drops the dot, even the one chosen; parentheses stay",
         {{kKey, 'S', 3, 1, 0, 0, 0, 0, 0, {18}},
          {kKey, 0x404E, 3, 1, 0, 0, 1, 0, 0, {18, 24}},
          {kKey, 'D', 3, 1, 1, 0, 1, 0, 0, {18, 21, 24}},
          {kKey, 'S', 3, 1, 0, 0, 1, 0, 0, {18, 24}},
          {kKey, '6', 0, 6, 0, 0, 1, 0, 0, {6, 24}}}},
        {"the accidental keys",
         {{kKey, 'F', 3, 2, 0, 0, 0, 0, 0, {19}},
          {kKey, 'N', 3, 3, 0, 0, 0, 0, 0, {20}},
          {kKey, 0x4046, 3, 5, 0, 0, 0, 0, 0, {23}},
          {kKey, 0x4053, 3, 4, 0, 0, 0, 0, 0, {22}},
          {kKey, 'R', 1, 3, 0, 0, 0, 1, 0, {12}}}},
        {"digits 0 to 8 and a key outside the table",
         {{kKey, '0', 0, 0, 0, 0, 0, 0, 0, {0}},
          {kKey, '8', 0, 8, 0, 0, 0, 0, 0, {8}},
          {kKey, '9', 0, 8, 0, 0, 0, 0, 0, {8}},
          {kKey, 'A', 0, 8, 0, 0, 0, 0, 0, {8}},
          {kKey, 0x4044, 0, 8, 0, 0, 0, 0, 0, {8}}}},
    };
    HWND window = Open(kNotesPanelWindow);
    ASSERT_NE(window, nullptr);
    for (const Story& story : stories) {
        SCOPED_TRACE(story.name);
        ResetNotesPanel();
        InvalidateRect(window, nullptr, TRUE);
        Pump(0);
        int n = 0;
        for (const Step& step : story.steps) {
            SCOPED_TRACE("step " + std::to_string(n++));
            if (step.action == kKey) {
                RefreshNotesPalette(static_cast<uint16_t>(step.value));
            } else if (step.value < 0) {
                PostClick(window, 30, 330);
            } else {
                const RECT r = PaletteButtonRect(NotesButtons[step.value]);
                const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
                // A double-click on the tuplet opens Choose Tuplet, which the user cancels.
                bool tupletDialog = false;
                if (step.action == kDoubleClick && step.value == 26)
                    dialog_watch::OnDialog(L"Choose Tuplet", [&](HWND dialog) {
                        tupletDialog = true;
                        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                    });
                if (step.action == kRealClick)
                    RealClick(window, x, y);
                else
                    PostClick(window, x, y, step.action == kDoubleClick);
                if (step.action == kDoubleClick && step.value == 26) {
                    EXPECT_TRUE(tupletDialog) << "a double-click on the tuplet opens Choose Tuplet";
                    dialog_watch::StopWatching();
                }
            }
            EXPECT_EQ(CurrentToolKind, step.kind);
            EXPECT_EQ(CurrentToolCode, step.code);
            EXPECT_EQ(EntryDots, step.dots);
            EXPECT_EQ(EntryTuplet, step.tuplet);
            EXPECT_EQ(EntryParentheses, step.parentheses);
            EXPECT_EQ(NotesRestMode, step.restMode);
            EXPECT_EQ(TiePending, step.tie);
            EXPECT_EQ(EntryTupletRatio, 0x32) << "the dialog was cancelled";
            auto shot = Capture(window);
            EXPECT_EQ(Describe(PressedFaces(*shot)), Describe(step.pressed));
        }
    }
    // A picture of a panel with a rest, the dot and the tuplet chosen.
    ResetNotesPanel();
    RefreshNotesPalette('R');
    RefreshNotesPalette('D');
    RefreshNotesPalette('T');
    auto shot = Capture(window);
    Save(*shot, L"palette-notes-rest-dot-tuplet.png");
    EXPECT_EQ(Describe(PressedFaces(*shot)), "{12 21 26 }");
}

TEST_F(NotesPanel, EachChoiceLoadsItsCursor)
{
    struct Row {
        int button;
        int cursor;
    };
    const Row rows[] = {{0, 882}, {8, 890}, {9, 891}, {17, 899}, {18, 900}, {22, 901}, {19, 902}, {23, 903}, {20, 904}};
    for (const Row& row : rows) {
        NotesSelectButton(row.button);
        const HCURSOR expected = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(row.cursor));
        EXPECT_NE(expected, nullptr) << row.cursor;
        EXPECT_EQ(CurrentToolCursor, expected) << "button " << row.button;
    }
    // A modifier keeps the cursor of the choice.
    NotesSelectButton(21);
    EXPECT_EQ(CurrentToolCursor, LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(904)));
}

TEST_F(NotesPanel, NoteKeysWorkWithoutAnyPaletteOpenAndBringTheNotesPanelForward)
{
    // Nothing open: the key is applied all the same.
    HelpContext = 0;
    RefreshNotesPalette('5');
    EXPECT_EQ(CurrentToolKind, 0);
    EXPECT_EQ(CurrentToolCode, 5);
    EXPECT_EQ(HelpContext, 39u);
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
        EXPECT_EQ(WindowTable[index].window, nullptr) << index;

    // Clefs and Symbols open: the first of them shows Notes after the key.
    HWND clefs = Open(21);
    HWND symbols = Open(27);
    RefreshNotesPalette('R');
    Pump();
    EXPECT_EQ(PanelShown(clefs), kNotesPanelWindow);
    EXPECT_EQ(WindowTable[kNotesPanelWindow].window, clefs);
    EXPECT_EQ(WindowTable[21].open, 0);
    EXPECT_EQ(PanelShown(symbols), 27);
    EXPECT_EQ(CurrentToolKind, 1);
    EXPECT_EQ(CurrentToolCode, 5);
    auto shot = Capture(clefs);
    EXPECT_EQ(Describe(PressedFaces(*shot)), "{14 }");
}

} // namespace
