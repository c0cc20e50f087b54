// Menu state as the frame runs it when a menu opens (WM_INITMENUPOPUP) and
// when an item is highlighted (WM_MENUSELECT): grey and checked items, the
// relabelled items, the Undo item, the Text menu swap and the menu help.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

namespace {

// Plays the part of Windows for the frame's menus: it sends the messages that go with opening a
// menu or highlighting an item, then reads the outcome from the menu bar, HelpContext and the
// status bar. Tests first write selection, staff, undo or view state straight into the program's
// globals. The frame brings a menu's items up to date when the menu opens, so a menu is opened
// again after each change; the Undo item and the Text menu swap have calls of their own. Tests
// that need a score hold a OneScore, which closes everything when the test ends.
HWND Frame()
{
    return WindowTable[kFrameWindow].window;
}

// Asked anew on each call, so it follows whatever menu bar the frame has at that moment.
HMENU Menu()
{
    return GetMenu(Frame());
}

// A maximised MDI child puts its own system menu at the front of the frame's menu bar, which moves
// each menu one place to the right. The state comes back through the BOOL that lParam points to;
// it starts as FALSE, so without a child the shift is 0.
int Shift()
{
    BOOL maximised = FALSE;
    SendMessageW(WindowTable[kMdiClientWindow].window, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    return maximised ? 1 : 0;
}

// Opens the top-level menu at a position of the menu bar as the system does.
void OpenMenu(int position)
{
    // The frame has to see real bar positions, so the shift goes into both the submenu handle and
    // lParam: OpenMenu(2) sends position 3 while a score is maximised. The high word 0 says that
    // this is not the window menu.
    const int bar = position + Shift();
    SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(Menu(), bar)), MAKELPARAM(bar, 0));
}

bool Grey(UINT id)
{
    const UINT state = GetMenuState(Menu(), id, MF_BYCOMMAND);
    // GetMenuState gives -1 for an id that is not on the menu. That value has the grey bit set
    // too, so without this check a missing item would pass as a grey one.
    EXPECT_NE(state, static_cast<UINT>(-1)) << id;
    return (state & MF_GRAYED) != 0;
}

// The id has to be on the menu: the -1 for a missing one has the check bit set as well and would
// read as checked.
bool Checked(UINT id)
{
    return (GetMenuState(Menu(), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// The text comes back as stored in the menu, with the ampersand of the access key and the tab
// before the shortcut, so expected labels spell out both.
std::wstring Label(UINT id)
{
    wchar_t text[128] = L"";
    GetMenuStringW(Menu(), id, text, 128, MF_BYCOMMAND);
    return text;
}

// Zeroing the whole record also resets mode and rangeCount, so the next AddRange fills entry 0.
void ClearSelection()
{
    memset(CurrentSelection, 0, sizeof *CurrentSelection);
}

// Appends at rangeCount and raises it; the caller keeps the count within the array. Measures count
// from 0 and last is included, so 0 and 1 select the first two measures.
void AddRange(uint16_t staff, uint16_t row, uint16_t first, uint16_t last, uint8_t span = 1)
{
    SelectionRange& range = CurrentSelection->ranges[CurrentSelection->rangeCount++];
    range = {};
    range.staff = staff;
    range.row = row;
    // Staff and row in one number, 64 to a row: staff 3 in row 2 gives 3 + 128 = 131.
    range.staffByte = static_cast<uint16_t>(staff + 64 * row);
    range.firstMeasure = first;
    range.lastMeasure = last;
    range.rangeByte1 = span;
}

// A score of its own for a test, closed afterwards.
struct OneScore {
    // Closing first makes the new score the only one open. The check is an EXPECT because
    // googletest's ASSERT macros return from the function and cannot be used in a constructor.
    OneScore()
    {
        CloseAllScores();
        EXPECT_EQ(NewScoreFromTemplate(), 1);
        EnableScoreMenus(1);
        ClearSelection();
    }
    ~OneScore()
    {
        // A test may leave the score maximised. Restoring it before the close takes its entry off
        // the menu bar, so that state does not carry over into the positions the next test uses.
        if (HWND child = ActiveChildWindow())
            SendMessageW(WindowTable[kMdiClientWindow].window, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
        CloseAllScores();
        EnableScoreMenus(0);
    }
};

TEST(MenuState, WithoutAScoreOnlyFileAndSetupFollow)
{
    CloseAllScores();
    EnableScoreMenus(0);
    // Both items are enabled by hand first. Close being grey afterwards must then come from
    // opening the File menu, and the Notes item being enabled shows that opening the grey Notes
    // menu changed nothing.
    for (UINT id : {IDM_FILE_CLOSE, IDM_NOTES_ATTRIBUTES_NOTES})
        EnableMenuItem(Menu(), id, MF_BYCOMMAND | MF_ENABLED);
    OpenMenu(0);
    for (UINT id : {IDM_FILE_CLOSE, IDM_FILE_SAVE, IDM_FILE_SAVE_AS, IDM_FILE_REVERT_TO_SAVED,
                    IDM_FILE_EXPORT_SCORE_TEMPLATE, IDM_FILE_EXPORT_MUSICXML, IDM_FILE_EXPORT_MIDI,
                    IDM_FILE_EXPORT_QUILLON_SEQUENCER, IDM_FILE_EXPORT_SETTINGS_TO_DEFAULT_TEMPLATE,
                    IDM_FILE_EXTRACT_PARTS, IDM_FILE_PRINT, IDM_FILE_PAGE_SETUP})
        EXPECT_TRUE(Grey(id)) << id;
    for (UINT id : {IDM_FILE_NEW, IDM_FILE_NEW_DEFAULT_SCORE, IDM_FILE_OPEN, IDM_FILE_EXIT})
        EXPECT_FALSE(Grey(id)) << id;
    // The Notes menu is grey as a whole and its items are left alone.
    EXPECT_TRUE(GetMenuState(Menu(), 2, MF_BYPOSITION) & MF_GRAYED);
    OpenMenu(2);
    EXPECT_FALSE(Grey(IDM_NOTES_ATTRIBUTES_NOTES));
    // Setup follows the options.
    const uint8_t saved = PreferenceFlags;
    // Of the three options checked below, only the one for guessing beams belongs to bit 0x20, so
    // the other two must lose their check marks.
    PreferenceFlags = 0x20;
    OpenMenu(7);
    EXPECT_TRUE(Checked(IDM_SETUP_AUTO_GUESS_BEAM));
    EXPECT_FALSE(Checked(IDM_SETUP_AUTO_SPACE));
    EXPECT_FALSE(Checked(IDM_SETUP_FOLLOW_PLAYBACK));
    PreferenceFlags = saved;
}

TEST(MenuState, SixteenScoresLeaveNoRoomForAnother)
{
    CloseAllScores();
    // Fills every document slot. New and Open would need one more and go grey, while Close still
    // has something to act on.
    for (int i = 0; i < kMaxDocuments; ++i)
        ASSERT_EQ(NewScoreFromTemplate(), 1) << i;
    OpenMenu(0);
    for (UINT id : {IDM_FILE_NEW, IDM_FILE_NEW_DEFAULT_SCORE, IDM_FILE_OPEN})
        EXPECT_TRUE(Grey(id)) << id;
    EXPECT_FALSE(Grey(IDM_FILE_CLOSE));
    CloseAllScores();
    // Closing the scores is not enough for the check: the File menu has to open again before its
    // items follow the new count.
    OpenMenu(0);
    EXPECT_FALSE(Grey(IDM_FILE_NEW));
}

TEST(MenuState, AMaximisedScoreShiftsTheMenusByOne)
{
    OneScore score;
    HWND child = ActiveChildWindow();
    ASSERT_NE(child, nullptr);
    SendMessageW(WindowTable[kMdiClientWindow].window, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    ASSERT_EQ(Shift(), 1);
    // Both start enabled, so a grey Notes item must come from the opening below, and an enabled
    // Cut shows that the shifted position was not taken for the Edit menu.
    EnableMenuItem(Menu(), IDM_EDIT_CUT, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(Menu(), IDM_NOTES_ATTRIBUTES_NOTES, MF_BYCOMMAND | MF_ENABLED);
    // Position 3 of the bar is the Notes menu: nothing is selected, so its
    // items grey, and the Edit menu's Cut is not touched.
    OpenMenu(2);
    EXPECT_TRUE(Grey(IDM_NOTES_ATTRIBUTES_NOTES));
    EXPECT_TRUE(Grey(IDM_NOTES_TIE_NOTES));
    EXPECT_FALSE(Grey(IDM_EDIT_CUT));
    // Fetched by its shifted position, 3 instead of 2. A submenu has no command id here, so Beams
    // is read by its place, 8, within this menu.
    HMENU notes = GetSubMenu(Menu(), 3);
    EXPECT_TRUE(GetMenuState(notes, 8, MF_BYPOSITION) & MF_GRAYED) << "the Beams submenu";

    // One range of a single measure is enough to bring back the note commands and the Beams
    // submenu.
    AddRange(0, 0, 0, 0);
    OpenMenu(2);
    EXPECT_FALSE(Grey(IDM_NOTES_ATTRIBUTES_NOTES));
    EXPECT_FALSE(GetMenuState(notes, 8, MF_BYPOSITION) & MF_GRAYED);
}

TEST(MenuState, PlaybackGreysTheIdleItemsAndExit)
{
    OneScore score;
    ASSERT_EQ(BindMidiLibrary(), 0);
    // Following an external clock: the library plays without its own timer.
    MidiFunctions.PLStartTimer(0, 0, 1, 1, 0, 0);
    // The grey items below rest on a playback mode other than 0, so the test stops here if the
    // library did not start.
    ASSERT_NE(MidiFunctions.PLPlaybackMode(), 0);
    OpenMenu(0);
    for (UINT id : {IDM_FILE_NEW, IDM_FILE_OPEN, IDM_FILE_SAVE, IDM_FILE_PRINT, IDM_FILE_EXIT})
        EXPECT_TRUE(Grey(id)) << id;
    OpenMenu(3);
    EXPECT_TRUE(Grey(IDM_MEASURES_TEMPO));
    EXPECT_TRUE(Grey(IDM_MEASURES_DELETE_MEASURE));
    MidiFunctions.PLStopTimer();
    ASSERT_EQ(MidiFunctions.PLPlaybackMode(), 0);
    OpenMenu(0);
    EXPECT_FALSE(Grey(IDM_FILE_EXIT));
    EXPECT_FALSE(Grey(IDM_FILE_SAVE));
    // The handle and the function table are cleared together with the unload, so that no pointer
    // into the unloaded library stays in use.
    FreeLibrary(MidiLibrary);
    MidiLibrary = nullptr;
    MidiFunctions = MidiFunctionTable{};
}

TEST(MenuState, MeasureCommandsFollowTheSelection)
{
    OneScore score;
    struct Row {
        const char* name;
        std::vector<std::array<uint16_t, 2>> ranges;   // first and last measure on staff 0
        bool tempoGrey;
        bool spacingGrey;
    };
    // The names count measures from 1, the values from 0. Ranges 0-1 and 4-5 leave out 2 and 3,
    // which is a gap and greys the tempo group; 0-1 and 2-5 touch and count as one run. With
    // nothing selected the tempo group stays available, but both align commands go grey.
    const Row rows[] = {
        {"measures 1-2 and 5-6", {{0, 1}, {4, 5}}, true, true},
        {"measures 1-6", {{0, 5}}, false, false},
        {"measures 1-2 and 3-6", {{0, 1}, {2, 5}}, false, false},
        {"nothing selected", {}, false, true},
    };
    for (const Row& row : rows) {
        ClearSelection();
        for (const auto& range : row.ranges)
            AddRange(0, 0, range[0], range[1]);
        OpenMenu(3);
        for (UINT id : {IDM_MEASURES_TEMPO, IDM_MEASURES_TIME_SIGNATURE, IDM_MEASURES_KEY_SIGNATURE})
            EXPECT_EQ(Grey(id), row.tempoGrey) << row.name << " " << id;
        EXPECT_EQ(Grey(IDM_MEASURES_ALIGN_SPACING), row.spacingGrey) << row.name;
        // Aligning playback needs only some selection, with or without gaps, whereas aligning the
        // spacing also needs it to be without gaps.
        EXPECT_EQ(Grey(IDM_MEASURES_ALIGN_PLAYBACK), row.ranges.empty()) << row.name;
    }
    // Picked objects count as a gap.
    ClearSelection();
    CurrentSelection->mode = 1;
    EXPECT_EQ(SelectionHasGaps(), 1);
    OpenMenu(3);
    EXPECT_TRUE(Grey(IDM_MEASURES_TEMPO));

    const uint16_t count = CurrentDocument->header.measureCount;
    // Tries both sides of the limit: 9998 still leaves room for one measure, 9999 and 10000 do
    // not. Only the number in the header changes, no measures are added, so the true count goes
    // back before the score closes.
    for (uint16_t measures : {uint16_t(9998), uint16_t(9999), uint16_t(10000)}) {
        CurrentDocument->header.measureCount = measures;
        OpenMenu(3);
        EXPECT_EQ(Grey(IDM_MEASURES_ADD_MEASURE), measures >= 9999) << measures;
    }
    CurrentDocument->header.measureCount = count;
}

TEST(MenuState, ChangePitchReadsChangeDrumExactlyWhenItsCommandPicksTheDrumDialog)
{
    OneScore score;
    HGLOBAL savedTable = DrumMapTable;
    const int16_t savedCount = DrumMapCount;
    // Two zeroed maps make 0 and 1 valid map numbers and 2 the first one past the end, which a row
    // below uses.
    DrumMapTable = GlobalAlloc(GHND, 2 * sizeof(DrumMap));
    DrumMapCount = 2;
    const uint8_t savedClef = CurrentStaves[0].clef[0];
    const int8_t savedMap = CurrentStaves[0].drumMap;
    struct Row {
        const char* name;
        uint8_t clef;
        int8_t map;
        int ranges;
        bool drum;
    };
    // The drum wording needs three things at once: a percussion clef, a map number among the
    // loaded ones and a single range. Each of the other rows breaks one of them.
    const Row rows[] = {
        {"percussion row, map loaded", kPercussionClef, 1, 1, true},
        {"percussion row, no map", kPercussionClef, -1, 1, false},
        {"percussion row, map beyond the loaded ones", kPercussionClef, 2, 1, false},
        {"treble row, map loaded", 0, 0, 1, false},
        {"two ranges", kPercussionClef, 0, 2, false},
    };
    for (const Row& row : rows) {
        CurrentStaves[0].clef[0] = row.clef;
        CurrentStaves[0].drumMap = row.map;
        ClearSelection();
        for (int i = 0; i < row.ranges; ++i)
            AddRange(0, 0, 0, 0);
        OpenMenu(2);
        EXPECT_EQ(ChangeDrumApplies(), row.drum ? 1 : 0) << row.name;
        EXPECT_EQ(Label(IDM_NOTES_CHANGE_PITCH_TRANSPOSE),
                  row.drum ? L"Change Dr&um...\tCtrl+Alt+X" : L"Change &Pitch/Transpose...\tCtrl+Alt+X")
            << row.name;
        EXPECT_FALSE(Grey(IDM_NOTES_CHANGE_PITCH_TRANSPOSE)) << row.name;
        // Reset for each row, so that the 71 or 213 read afterwards was set by this highlight and
        // not by the row before.
        HelpContext = 0;
        SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(IDM_NOTES_CHANGE_PITCH_TRANSPOSE, 0),
                     reinterpret_cast<LPARAM>(GetSubMenu(Menu(), 2)));
        EXPECT_EQ(HelpContext, row.drum ? 71u : 213u) << row.name;
    }
    // Clef and map go back while the score is still open, since the destructor of score runs only
    // after these lines.
    CurrentStaves[0].clef[0] = savedClef;
    CurrentStaves[0].drumMap = savedMap;
    GlobalFree(DrumMapTable);
    DrumMapTable = savedTable;
    DrumMapCount = savedCount;
}

TEST(MenuState, TheUndoItemNamesWhatCanBeUndone)
{
    OneScore score;
    struct Row {
        uint8_t holds;
        uint8_t redo;
        uint8_t operation;
        const wchar_t* label;
        bool grey;
    };
    // holdsUndo decides whether the item is grey, and redoState chooses the word only while
    // something is held: the last row has redo 1 but holds nothing, so it reads as a grey Undo
    // without a name. Operation 0 is Cut and 22 is Tie Notes; 1 has no name, which leaves the two
    // blanks before the tab.
    const Row rows[] = {
        {1, 1, 22, L"&Redo Tie Notes \tCtrl+Z", false},
        {1, 0, 22, L"&Undo Tie Notes \tCtrl+Z", false},
        {1, 0, 0, L"&Undo Cut \tCtrl+Z", false},
        {1, 0, 1, L"&Undo  \tCtrl+Z", false},
        {0, 1, 22, L"&Undo  \tCtrl+Z", true},
    };
    for (const Row& row : rows) {
        CurrentUndo->holdsUndo = row.holds;
        CurrentUndo->redoState = row.redo;
        CurrentUndo->savedSelection.undoOperation = row.operation;
        UpdateUndoMenuItem();
        EXPECT_EQ(Label(IDM_EDIT_UNDO), row.label);
        EXPECT_EQ(Grey(IDM_EDIT_UNDO), row.grey) << row.operation;
    }
    // Marks the made-up undo record as empty before the score closes.
    CurrentUndo->holdsUndo = 0;
}

TEST(MenuState, ViewAndWindowsItemsFollowTheirFlags)
{
    OneScore score;
    // Flag 0 stands for windows that are shown, so the first label offers to hide them.
    ASSERT_EQ(FloatingWindowsFlag, 0u);
    OpenMenu(5);
    EXPECT_EQ(Label(IDM_VIEW_FLOATING_WINDOWS), L"Hide &Floating Windows \tAlt+K");
    // Sent as a real menu choice would be. The command toggles, so the second one below also
    // restores the state the test began with.
    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_FLOATING_WINDOWS, 0);
    OpenMenu(5);
    EXPECT_EQ(Label(IDM_VIEW_FLOATING_WINDOWS), L"Show &Floating Windows \tAlt+K");
    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_FLOATING_WINDOWS, 0);
    OpenMenu(5);
    EXPECT_EQ(Label(IDM_VIEW_FLOATING_WINDOWS), L"Hide &Floating Windows \tAlt+K");

    CurrentView->linearView = 1;
    OpenMenu(5);
    EXPECT_TRUE(Checked(IDM_VIEW_LINEAR_VIEW));
    CurrentView->linearView = 0;
    OpenMenu(5);
    EXPECT_FALSE(Checked(IDM_VIEW_LINEAR_VIEW));

    RecorderWindow keyboard;
    TableEntries entries;
    // The Keyboard item is checked because its entry in the window table now holds a window; the
    // Tempo entry is not filled and its item stays unchecked.
    entries.Put(kKeyboardWindow, keyboard.window);
    OpenMenu(6);
    EXPECT_TRUE(Checked(IDM_WINDOWS_KEYBOARD));
    EXPECT_FALSE(Checked(IDM_WINDOWS_TEMPO));
}

TEST(MenuState, TheTextMenuTakesTheNotesMenusPlace)
{
    OneScore score;
    // Kept for the end of the test: leaving text mode has to bring back this very menu, not a new
    // one built like it.
    HMENU notes = GetSubMenu(Menu(), 2);
    SetTextMenuMode(1);
    wchar_t title[32] = L"";
    GetMenuStringW(Menu(), 2, title, 32, MF_BYPOSITION);
    EXPECT_STREQ(title, L"&Text");
    // The Text commands are on the bar only while their menu is in place. GetMenuState returns -1
    // for an absent id, which is what the last line of the test expects.
    EXPECT_NE(GetMenuState(Menu(), IDM_TEXT_FONT, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The text tool: the alignment of the view is checked.
    CurrentView->tool = '0';
    CurrentView->textAlign = 6;
    OpenMenu(2);
    EXPECT_TRUE(Checked(IDM_TEXT_ALIGN_MIDDLE));
    EXPECT_FALSE(Checked(IDM_TEXT_ALIGN_LEFT));
    EXPECT_FALSE(Grey(IDM_TEXT_ALIGN_RIGHT));
    HelpContext = 0;
    // With MF_POPUP the low word is a position and not a command id, so 2 names the Text menu
    // itself on the bar.
    SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP), reinterpret_cast<LPARAM>(Menu()));
    EXPECT_EQ(HelpContext, 221u);
    // The lyric tool: grey and unchecked.
    CurrentView->tool = '1';
    OpenMenu(2);
    EXPECT_TRUE(Grey(IDM_TEXT_ALIGN_MIDDLE));
    EXPECT_FALSE(Checked(IDM_TEXT_ALIGN_MIDDLE));
    // The number 1, not the character '1' that stood for the lyric tool above.
    CurrentView->tool = 1;

    SetTextMenuMode(0);
    GetMenuStringW(Menu(), 2, title, 32, MF_BYPOSITION);
    EXPECT_STREQ(title, L"&Notes");
    EXPECT_EQ(GetSubMenu(Menu(), 2), notes);
    EXPECT_EQ(GetMenuState(Menu(), IDM_TEXT_FONT, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// A status bar in simple mode keeps its text under part 255. When that is empty part 0 is read
// instead, so an expected empty text means that both are empty.
std::wstring StatusText()
{
    EXPECT_TRUE(SendMessageW(WindowTable[kStatusBarWindow].window, SB_ISSIMPLE, 0, 0));
    wchar_t text[256] = L"";
    SendMessageW(WindowTable[kStatusBarWindow].window, SB_GETTEXTW, 255, reinterpret_cast<LPARAM>(text));
    if (!text[0])
        SendMessageW(WindowTable[kStatusBarWindow].window, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST(MenuState, HighlightedItemsSetTheHelpContextAndTheStatusLine)
{
    OneScore score;
    HMENU notes = GetSubMenu(Menu(), 2);
    // A value that none of the messages should produce, so the 208 below must come from the Beams
    // submenu.
    HelpContext = 5;
    SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(8, MF_POPUP), reinterpret_cast<LPARAM>(notes));
    EXPECT_EQ(HelpContext, 208u) << "the Beams submenu";
    SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(IDM_NOTES_ATTRIBUTES_NOTES, MF_GRAYED),
                 reinterpret_cast<LPARAM>(notes));
    EXPECT_EQ(HelpContext, 208u) << "a grey item leaves it";
    SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(4, MF_POPUP), reinterpret_cast<LPARAM>(notes));
    EXPECT_EQ(HelpContext, 208u) << "the Marks submenu has none";

    struct Row {
        uint16_t id;
        uint32_t context;
        const wchar_t* text;
    };
    // The order of the rows matters. The last two items have neither a help context nor a text:
    // the context stays at the 334 of the row before them, while the status line is emptied.
    const Row rows[] = {
        {IDM_FILE_NEW, 172, L"Create a new document"},
        {IDM_NOTES_MAKE_CUE_GRACE, 218, L"Create equivalents of the selected notes on the next tablature staff"},
        {IDM_SCORE_PERCUSSION_STAFF, 50, L"Set parameters for this percusion staff"},
        {IDM_WINDOWS_PALETTE_GUITAR, 146, L"Open palette to the front"},
        {IDM_HELP_WEXA_HOME_PAGE, 334, L"Connect to Wexa web site"},
        {IDM_WINDOWS_ARRANGE_ICONS, 334, L""},
        {IDM_SCORE_OPEN_VST_STAGE, 334, L""},
    };
    for (const Row& row : rows) {
        SendMessageW(Frame(), WM_MENUSELECT, MAKEWPARAM(row.id, 0), reinterpret_cast<LPARAM>(Menu()));
        EXPECT_EQ(HelpContext, row.context) << row.id;
        EXPECT_EQ(StatusText(), row.text) << row.id;
    }
    HelpContext = 0;
}

} // namespace
