// The windows of the window table in a real frame with an MDI client:
// creating each kind with its styles, showing it again, destroying it,
// messages only to live windows, and the tool windows around modal work.

#include "FrameFixture.h"

#include <string>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "render/Render.h"

namespace {

using ToolWindowsTest = FrameFixture;

// Every bit of flags has to be present; testing the bare AND for nonzero would let a window pass
// with one flag out of several. A flags value of 0 gives true, so a table row can leave a mask
// empty.
bool Has(LONG_PTR bits, LONG_PTR flags) { return (bits & flags) == flags; }

// Looks the handle up in the fixture's creation log and answers the index recorded with it. The
// answer for an unlogged handle, -1, cannot match an index the tests expect.
int CreatedIndex(HWND window)
{
    for (const auto& c : TestWindowLog.created)
        if (c.window == window)
            return c.index;
    return -1;
}

// The result is the outer rectangle in screen coordinates. Tests of MDI children have to map it
// into the client before comparing.
RECT WindowRectOf(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

TEST_F(ToolWindowsTest, SendIfWindowSendsOnlyToAnOpenLiveWindow)
{
    ASSERT_EQ(ShowToolWindow(20, 0, SW_SHOWNORMAL), 1);
    EXPECT_EQ(SendIfWindow(20, kProbeMessage), kProbeAnswer);
    EXPECT_EQ(TestWindowLog.probes.size(), 1u);

    // Closed entries answer 1 and nothing is sent: never opened, open byte
    // cleared while the handle remains, a handle that no longer exists, and
    // indexes outside the table.
    EXPECT_EQ(SendIfWindow(21, kProbeMessage), 1);
    // The handle stays valid here, so this case depends on the open byte alone.
    WindowTable[20].open = 0;
    EXPECT_EQ(SendIfWindow(20, kProbeMessage), 1);
    // Set again so that the next case is not answered merely because the byte is still clear.
    WindowTable[20].open = 1;
    DestroyWindow(WindowTable[20].window);
    EXPECT_EQ(SendIfWindow(20, kProbeMessage), 1);
    // The nearest index on each side of the table: -1 lies before the first entry, and
    // kWindowTableEntries is one past the last.
    EXPECT_EQ(SendIfWindow(-1, kProbeMessage), 1);
    EXPECT_EQ(SendIfWindow(kWindowTableEntries, kProbeMessage), 1);
    // Still the one probe from the successful send at the start, so none of the refused calls
    // reached a window.
    EXPECT_EQ(TestWindowLog.probes.size(), 1u);
}

TEST_F(ToolWindowsTest, EachToolWindowKindIsCreatedWithItsStylesOwnedByTheFrame)
{
    // Style bits named in neither mask are not checked, so a row pins down just the bits that tell
    // the kinds apart.
    struct Row {
        int index;
        LONG_PTR exStyle;      // must all be set
        LONG_PTR style;        // must all be set
        LONG_PTR notStyle;     // must all be clear
    };
    const LONG_PTR toolEx = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_TOPMOST;
    // Index 16 is the ordinary captioned window that can be minimised and maximised. Of the tool
    // windows listed here, 19 is the one with a sizing border; the others must lack it.
    const Row rows[] = {
        {16, 0, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_CHILD},
        {17, toolEx, WS_CLIPSIBLINGS | WS_SYSMENU, WS_THICKFRAME | WS_CHILD},
        {18, toolEx, WS_CLIPSIBLINGS | WS_SYSMENU, WS_THICKFRAME | WS_CHILD},
        {19, toolEx, WS_CLIPSIBLINGS | WS_SYSMENU | WS_THICKFRAME, WS_CHILD},
        {20, toolEx, WS_CLIPSIBLINGS | WS_SYSMENU, WS_THICKFRAME | WS_CHILD},
        {30, toolEx, WS_CLIPSIBLINGS | WS_SYSMENU, WS_THICKFRAME | WS_CHILD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("window table index " + std::to_string(row.index));
        // Copied before the window is shown, so the comparison below uses the rectangle that
        // creation started from, even if the table entry changes while the window opens.
        const RECT saved = {WindowTable[row.index].rect[0], WindowTable[row.index].rect[1],
                            WindowTable[row.index].rect[2], WindowTable[row.index].rect[3]};
        ASSERT_EQ(ShowToolWindow(row.index, 0, SW_SHOWNORMAL), 1);
        HWND window = WindowTable[row.index].window;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowTable[row.index].open, 1);
        EXPECT_EQ(CreatedIndex(window), row.index);
        // An owned window, not a child: GW_OWNER names the frame, and WS_CHILD is among the bits
        // each row requires to be clear.
        EXPECT_EQ(GetWindow(window, GW_OWNER), frame_);
        EXPECT_TRUE(IsWindowVisible(window));
        const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        EXPECT_TRUE(Has(ex, row.exStyle)) << std::hex << ex;
        // The row's empty exStyle mask makes the check above pass for any value, so the missing
        // palette bits need a check of their own. Either bit alone fails it.
        if (row.index == 16) {
            EXPECT_FALSE(ex & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST)) << std::hex << ex;
        }
        EXPECT_TRUE(Has(style, row.style)) << std::hex << style;
        EXPECT_EQ(style & row.notStyle, 0) << std::hex << style;
        // Inside the screen, so created at the saved rectangle.
        const RECT r = WindowRectOf(window);
        EXPECT_EQ(r.left, saved.left);
        EXPECT_EQ(r.top, saved.top);
        EXPECT_EQ(r.right - r.left, saved.right - saved.left);
        EXPECT_EQ(r.bottom - r.top, saved.bottom - saved.top);
    }
}

TEST_F(ToolWindowsTest, AnOpenToolWindowIsShownAgainWithTheShowCommandAndKeepsItsHandle)
{
    ASSERT_EQ(ShowToolWindow(23, 0, SW_SHOWNORMAL), 1);
    HWND first = WindowTable[23].window;
    EXPECT_EQ(ShowToolWindow(23, 0, SW_HIDE), 1);
    // Hiding goes through the same call and leaves the window alive, so the entry must still hold
    // the handle from the first opening.
    EXPECT_EQ(WindowTable[23].window, first);
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_EQ(ShowToolWindow(23, 0, SW_SHOWNORMAL), 1);
    EXPECT_TRUE(IsWindowVisible(first));
    // One logged creation for three calls: the later two reused the window.
    EXPECT_EQ(TestWindowLog.created.size(), 1u);
}

TEST_F(ToolWindowsTest, TheTitleIsTheStringCutAt32Characters)
{
    // String 10010 is far longer than 32 characters; 10002 is "D".
    wchar_t whole[256];
    // LoadStringW returns the number of characters copied. Unless it exceeds 32, the title would
    // not be cut and the comparison below would show nothing.
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 10010, whole, 256), 32);
    ASSERT_EQ(ShowToolWindow(16, 10010, SW_SHOWNORMAL), 1);
    wchar_t title[256] = L"";
    GetWindowTextW(WindowTable[16].window, title, 256);
    // Comparing whole strings checks the length too: a title of 31 or 33 characters fails.
    EXPECT_EQ(std::wstring(title), std::wstring(whole, 32));

    ASSERT_EQ(ShowToolWindow(18, 10002, SW_SHOWNORMAL), 1);
    GetWindowTextW(WindowTable[18].window, title, 256);
    EXPECT_STREQ(title, L"D");
    // String id 0 means an empty title. The buffer still holds "D" from the window before, so an
    // empty result has to come from this read.
    ASSERT_EQ(ShowToolWindow(17, 0, SW_SHOWNORMAL), 1);
    GetWindowTextW(WindowTable[17].window, title, 256);
    EXPECT_STREQ(title, L"");
}

TEST_F(ToolWindowsTest, APaletteIsMovedBackOntoTheScreenButTheKeyboardIsNot)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    struct Row {
        int index;
        RECT saved;
        RECT expected;
    };
    // Entry 24 is 47 wide and 300 high and sticks out by 27 and 250, so left goes from width - 20
    // to width - 47 and top from height - 50 to height - 300. Entry 25 moves by 30 and 12: its
    // right edge goes from 17 to 47, its bottom from 224 to 236.
    const Row rows[] = {
        // Past the right and bottom edges: shifted left and up, size kept.
        {24, {screenWidth - 20, screenHeight - 50, screenWidth + 27, screenHeight + 250},
         {screenWidth - 47, screenHeight - 300, screenWidth, screenHeight}},
        // Negative left and top: shifted right and down.
        {25, {-30, -12, 17, 224}, {0, 0, 47, 236}},
        // The keyboard keeps its rectangle.
        {17, {-30, -12, 496, 119}, {-30, -12, 496, 119}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("window table index " + std::to_string(row.index));
        int32_t* rect = WindowTable[row.index].rect;
        // The table keeps left, top, right, bottom in that order. They must be written before the
        // first showing, because creation takes the place from the entry.
        rect[0] = row.saved.left, rect[1] = row.saved.top, rect[2] = row.saved.right, rect[3] = row.saved.bottom;
        ASSERT_EQ(ShowToolWindow(row.index, 0, SW_SHOWNORMAL), 1);
        const RECT r = WindowRectOf(WindowTable[row.index].window);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

TEST_F(ToolWindowsTest, IndexesOfTheFrameAndBeyondAreLeftAlone)
{
    // The frame and the MDI client answer 1 although nothing is done: both are asked to hide and
    // must still be visible below. The status bar and indexes outside the table answer 0.
    EXPECT_EQ(ShowToolWindow(kFrameWindow, 0, SW_HIDE), 1);
    EXPECT_EQ(ShowToolWindow(kMdiClientWindow, 0, SW_HIDE), 1);
    EXPECT_EQ(ShowToolWindow(kStatusBarWindow, 0, SW_SHOWNORMAL), 0);
    EXPECT_EQ(ShowToolWindow(kWindowTableEntries, 0, SW_SHOWNORMAL), 0);
    EXPECT_EQ(ShowToolWindow(-1, 0, SW_SHOWNORMAL), 0);
    EXPECT_TRUE(IsWindowVisible(frame_));
    EXPECT_TRUE(IsWindowVisible(client_));
    EXPECT_TRUE(TestWindowLog.created.empty());
}

TEST_F(ToolWindowsTest, AScoreWindowIsAnMdiChildAtItsSavedRectangle)
{
    // A nonzero value here would replace the show command, and a maximised window would not lie at
    // its saved rectangle.
    SavedWindowRecords[kSavedScoreRecord].open = 0;
    ASSERT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 1);
    HWND window = WindowTable[0].window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), client_);
    EXPECT_EQ(CreatedIndex(window), 0);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_MDICHILD);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Child, clip siblings and children, caption, both scroll bars, system
    // menu, sizing border, minimize box (the MDI client may add its own).
    EXPECT_TRUE(Has(style, 0x46FE0000)) << std::hex << style;
    // The newly created child must also be the active one.
    EXPECT_EQ(SendMessageW(client_, WM_MDIGETACTIVE, 0, 0), reinterpret_cast<LRESULT>(window));
    RECT r = WindowRectOf(window);
    // Passing the RECT as two points maps both corners from screen to MDI client coordinates, in
    // which the expected numbers are given.
    MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 54);
    EXPECT_EQ(r.top, 62);
    EXPECT_EQ(r.right, 700);
    EXPECT_EQ(r.bottom, 700);
}

TEST_F(ToolWindowsTest, AScoreWindowWithoutASavedSizeTakesTheDefaultOrTheClientArea)
{
    RECT area;
    GetClientRect(client_, &area);
    SavedWindowRecords[kSavedScoreRecord].open = 0;

    struct Row {
        int index;
        int32_t saved[4];
        int32_t defaultRect[4];
        RECT expected;   // in MDI client coordinates
    };
    // The first row's default is 254 - 54 = 200 wide and 212 - 62 = 150 high; placed at (46, 0) it
    // ends at (246, 150). In the third row the left edge equals area.right and so moves back by
    // 300, and the top, 5 below the area, moves back by 200.
    const Row rows[] = {
        // Right edge -1: the Score record's size at the saved position.
        {1, {46, 0, -1, -1}, {54, 62, 254, 212}, {46, 0, 246, 150}},
        // Neither: the client area less the position.
        {2, {40, 30, -1, -1}, {0, 0, -1, -1}, {40, 30, area.right, area.bottom}},
        // A position at or beyond the client area moves back by the size.
        {3, {area.right, area.bottom + 5, -1, -1}, {0, 0, 300, 200},
         {area.right - 300, area.bottom + 5 - 200, area.right, area.bottom + 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("window table index " + std::to_string(row.index));
        memcpy(WindowTable[row.index].rect, row.saved, sizeof row.saved);
        // All score windows share this one record, so each row writes its own default; otherwise
        // the second row would find the first row's size instead of none.
        memcpy(SavedWindowRecords[kSavedScoreRecord].rect, row.defaultRect, sizeof row.defaultRect);
        ASSERT_EQ(ShowToolWindow(row.index, 0, SW_SHOWNORMAL), 1);
        RECT r = WindowRectOf(WindowTable[row.index].window);
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

TEST_F(ToolWindowsTest, TheScoreShowStateReplacesANonzeroShowCommand)
{
    // Despite its name, the field serves as a show command for score windows, not just as a flag.
    SavedWindowRecords[kSavedScoreRecord].open = SW_SHOWMAXIMIZED;
    // A zero show command is not replaced: the window is not maximised.
    ASSERT_EQ(ShowToolWindow(1, 0, SW_HIDE), 1);
    // The window that must stay normal is made first: a child activated in an MDI client whose
    // active child is maximised can become maximised as well.
    EXPECT_FALSE(IsZoomed(WindowTable[1].window));
    ASSERT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 1);
    EXPECT_TRUE(IsZoomed(WindowTable[0].window));
}

TEST_F(ToolWindowsTest, AnOpenScoreWindowIsActivatedAndRestoredFromAnIcon)
{
    SavedWindowRecords[kSavedScoreRecord].open = 0;
    ASSERT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 1);
    ASSERT_EQ(ShowToolWindow(1, 0, SW_SHOWNORMAL), 1);
    HWND first = WindowTable[0].window;
    // The second window has to be active at this point, or the activation checked below would
    // prove nothing.
    ASSERT_EQ(SendMessageW(client_, WM_MDIGETACTIVE, 0, 0), reinterpret_cast<LRESULT>(WindowTable[1].window));
    ShowWindow(first, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(first));

    EXPECT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 1);
    EXPECT_EQ(WindowTable[0].window, first);
    EXPECT_FALSE(IsIconic(first));
    EXPECT_EQ(SendMessageW(client_, WM_MDIGETACTIVE, 0, 0), reinterpret_cast<LRESULT>(first));
    // Just the two windows opened at the start, so the icon was restored and not replaced.
    EXPECT_EQ(TestWindowLog.created.size(), 2u);
}

TEST_F(ToolWindowsTest, WithoutAnMdiClientNoScoreWindowIsMade)
{
    // The real client window still exists; clearing the table entry is enough to stop the
    // creation.
    WindowTable[kMdiClientWindow].window = nullptr;
    EXPECT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 0);
    EXPECT_EQ(WindowTable[0].open, 0);
    EXPECT_EQ(WindowTable[0].window, nullptr);
    // Put back so that the table names the live client again before the fixture tears down. The
    // checks above are EXPECTs, so this line runs even when one fails.
    WindowTable[kMdiClientWindow].window = client_;
}

TEST_F(ToolWindowsTest, AFailedCreationLeavesTheEntryClosed)
{
    wchar_t saved[10];
    memcpy(saved, WindowTable[22].className, sizeof saved);
    // Seven characters and the terminator make 8, within the 10 that were saved and are copied
    // back at the end.
    wcscpy(WindowTable[22].className, L"NoClass");
    EXPECT_EQ(ShowToolWindow(22, 0, SW_SHOWNORMAL), 0);
    EXPECT_EQ(WindowTable[22].open, 0);
    EXPECT_EQ(WindowTable[22].window, nullptr);
    memcpy(WindowTable[22].className, saved, sizeof saved);
}

TEST_F(ToolWindowsTest, DestroyingAScoreWindowMarksItsSlotWordAndClosesTheEntry)
{
    SavedWindowRecords[kSavedScoreRecord].open = 0;
    ASSERT_EQ(ShowToolWindow(4, 0, SW_SHOWNORMAL), 1);
    HWND window = WindowTable[4].window;
    DestroyToolWindow(window);
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(TestWindowLog.destroyedSlotWords.size(), 1u);
    // The word read during destruction is 0xFFFF, not the table index 4. A tool window's word
    // still holds its index, as the next test shows with 19.
    EXPECT_EQ(TestWindowLog.destroyedSlotWords[0], 0xFFFF);
    EXPECT_EQ(WindowTable[4].open, 0);
    EXPECT_EQ(WindowTable[4].window, nullptr);
}

TEST_F(ToolWindowsTest, DestroyingAToolWindowClosesItsEntryAndOtherIndexesAreIgnored)
{
    ASSERT_EQ(ShowToolWindow(19, 0, SW_SHOWNORMAL), 1);
    HWND toolbar = WindowTable[19].window;
    DestroyToolWindow(toolbar);
    EXPECT_FALSE(IsWindow(toolbar));
    EXPECT_EQ(WindowTable[19].open, 0);
    EXPECT_EQ(WindowTable[19].window, nullptr);
    ASSERT_EQ(TestWindowLog.destroyedSlotWords.size(), 1u);
    EXPECT_EQ(TestWindowLog.destroyedSlotWords[0], 19);

    // A window whose word names no table window is not touched.
    ASSERT_EQ(ShowToolWindow(20, 0, SW_SHOWNORMAL), 1);
    HWND palette = WindowTable[20].window;
    // DestroyToolWindow finds the entry through this window word, not by searching the table for
    // the handle, so a changed word is enough to make it leave a live window alone.
    SetWindowWord(palette, 0, 40);
    DestroyToolWindow(palette);
    EXPECT_TRUE(IsWindow(palette));
    EXPECT_EQ(WindowTable[20].open, 1);
    // The word names entry 20 again, so the window matches its entry for whatever follows the
    // test.
    SetWindowWord(palette, 0, 20);
}

TEST_F(ToolWindowsTest, ToolWindowsLeaveTheTopmostBandAndAreDisabledAroundModalWork)
{
    const int indexes[] = {16, 17, 18, 19, 20, 25, 30};
    for (int index : indexes)
        ASSERT_EQ(ShowToolWindow(index, 0, SW_SHOWNORMAL), 1) << index;
    auto topmost = [](int index) { return (GetWindowLongPtrW(WindowTable[index].window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    auto enabled = [](int index) { return IsWindowEnabled(WindowTable[index].window) != FALSE; };

    // 0 begins the modal phase and 1 below ends it; both calls act on all the open tool windows
    // listed above.
    EnableToolWindows(0);
    for (int index : indexes) {
        EXPECT_FALSE(topmost(index)) << index;
        EXPECT_FALSE(enabled(index)) << index;
    }
    // Size and place stay.
    EXPECT_EQ(WindowRectOf(WindowTable[20].window).left, WindowTable[20].rect[0]);

    EnableToolWindows(1);
    struct Row {
        int index;
        bool topmost;
    };
    // Being topmost is not simply restored: 17 was created topmost but comes back without it,
    // while 16 did not have it to begin with. All of them are enabled again.
    const Row rows[] = {{16, false}, {17, false}, {18, true}, {19, true}, {20, true}, {25, true}, {30, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(topmost(row.index), row.topmost) << row.index;
        EXPECT_TRUE(enabled(row.index)) << row.index;
    }
    // Closed entries are skipped.
    EXPECT_EQ(WindowTable[21].window, nullptr);
}

TEST_F(ToolWindowsTest, DialogsArePaintedInTheFaceColourWithTheSharedBrush)
{
    CreateDrawingTools();
    HDC dc = CreateCompatibleDC(nullptr);
    // An unlikely colour is set first, so the face colour read back below must have been set by
    // the call.
    SetBkColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(OnCtlColorDialog(dc, frame_), FaceBrush);
    // Needed beside the comparison above, which two null handles would also satisfy.
    EXPECT_NE(FaceBrush, nullptr);
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
    DeleteDC(dc);
}

} // namespace
