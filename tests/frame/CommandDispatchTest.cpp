// Command dispatch as the frame meets it: every id of the menus and the
// accelerator table is run by the frame, keys typed into the focused frame
// become their commands, unknown commands reach the active score window, and
// the small commands of the frame do what the user sees.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MenuTables.h"
#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

namespace {

HWND Frame()
{
    return WindowTable[kFrameWindow].window;
}

// An MDI child of the frame's client that records the commands it is sent.
struct RecordingChild {
    // The handle comes from the MDI client and stays null if creation fails, which the tests check
    // before relying on the child.
    HWND window = nullptr;
    std::vector<WPARAM> commands;
    std::vector<LPARAM> commandParams;
    std::vector<UINT> messages;

    // Commands are recorded and swallowed with 0; everything else is recorded and still passed to
    // DefMDIChildProcW, which MDI activation and destruction depend on. Messages arriving while no
    // object is attached get only the default handling.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<RecordingChild*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            self->messages.push_back(message);
            if (message == WM_COMMAND) {
                self->commands.push_back(wParam);
                self->commandParams.push_back(lParam);
                return 0;
            }
        }
        return DefMDIChildProcW(window, message, wParam, lParam);
    }

    RecordingChild()
    {
        // A window class can be registered only once per process under the same name and module,
        // while several tests create a child, so the flag outlives each object.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"DispatchTestChild";
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            RegisterClassW(&wc);
            registered = true;
        }
        MDICREATESTRUCTW create = {};
        create.szClass = L"DispatchTestChild";
        create.szTitle = L"recording child";
        create.hOwner = GetModuleHandleW(nullptr);
        create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
        window = reinterpret_cast<HWND>(
            SendMessageW(WindowTable[kMdiClientWindow].window, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
        // The object is attached only after WM_MDICREATE has returned, so the messages sent during
        // creation are not recorded.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~RecordingChild()
    {
        // Detaching first keeps the messages of the destruction from reaching the vectors of an
        // object that is going away.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        SendMessageW(WindowTable[kMdiClientWindow].window, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    }
};

// What the shell was asked to open, and the answer it gives.
std::vector<std::wstring> g_opened;
// By the ShellExecute convention a value above 32 means success, so 42 stands for a browser that
// started.
INT_PTR g_shellAnswer = 42;

INT_PTR RecordShellOpen(HWND, const wchar_t* target)
{
    g_opened.push_back(target);
    return g_shellAnswer;
}

// Routes shell opens to RecordShellOpen for one scope. The constructor also empties g_opened, so
// each recorder starts counting from zero. The log and the answer are globals because the hook is
// a plain function pointer and cannot carry an object.
struct ShellRecorder {
    ShellRecorder(INT_PTR answer)
    {
        g_opened.clear();
        g_shellAnswer = answer;
        SetShellOpenProc(RecordShellOpen);
    }
    ~ShellRecorder() { SetShellOpenProc(nullptr); }
};

// Walks the menu depth first, in display order. A popup item contributes the ids of its submenu
// and none of its own.
std::vector<unsigned> CommandIds(HMENU menu)
{
    std::vector<unsigned> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            for (unsigned id : CommandIds(sub))
                ids.push_back(id);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // Separators report id 0, and GetMenuItemID returns -1 for an item without a command id;
        // neither can be dispatched.
        if (id != 0 && id != static_cast<UINT>(-1))
            ids.push_back(id);
    }
    return ids;
}

TEST(CommandDispatch, EveryMenuItemAndAcceleratorIsRunByTheFrame)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    std::vector<unsigned> ids;
    for (const wchar_t* name : {MENU_MAIN, MENU_TEXT}) {
        HMENU menu = LoadMenuW(instance, name);
        ASSERT_NE(menu, nullptr);
        for (unsigned id : CommandIds(menu))
            ids.push_back(id);
        DestroyMenu(menu);
    }
    // Guards the loops below, which would pass without checking anything if the menus came back
    // empty.
    ASSERT_GT(ids.size(), 140u);
    HACCEL table = LoadAcceleratorsW(instance, ACCEL_MAIN);
    ASSERT_NE(table, nullptr);
    // With a null buffer CopyAcceleratorTableW returns the number of entries, which sizes the
    // vector for the second call.
    std::vector<ACCEL> entries(CopyAcceleratorTableW(table, nullptr, 0));
    CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
    DestroyAcceleratorTable(table);
    for (const ACCEL& entry : entries)
        ids.push_back(entry.cmd);

    for (unsigned id : ids)
        EXPECT_TRUE(IsFrameCommand(static_cast<uint16_t>(id))) << "command " << id;
    // The commands without a menu item, and the recent files.
    for (uint16_t id : {kPrintPreviewCommand, kRestackToolWindowsCommand, kSelectRangeCommand, uint16_t(111),
                        uint16_t(117)})
        EXPECT_TRUE(IsFrameCommand(id)) << "command " << id;
    // What the score window handles itself: the toolbar's font tools, Refresh
    // Score's button, all voices; and what lies just beside the tables.
    for (uint16_t id : {uint16_t(41), uint16_t(44), uint16_t(82), uint16_t(401), uint16_t(110 + 8), uint16_t(174),
                        uint16_t(410), uint16_t(40065)})
        EXPECT_FALSE(IsFrameCommand(id)) << "command " << id;
}

TEST(CommandDispatch, UnknownCommandsReachTheActiveScoreWindow)
{
    {
        // The child lives only in this inner block, so its destructor has removed it before the
        // check that no score window is active.
        RecordingChild child;
        ASSERT_NE(child.window, nullptr);
        for (uint16_t id : {uint16_t(401), uint16_t(41)}) {
            child.commands.clear();
            // As a toolbar button sends it: a notification code and a control.
            SendMessageW(Frame(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
            ASSERT_EQ(child.commands.size(), 1u) << id;
            // With a notification code of 0 the whole WPARAM equals the id, so this alone cannot
            // tell whether the high word is stripped.
            EXPECT_EQ(child.commands[0], id) << id;
            // MAKEWPARAM(401, 1) is 65536 + 401 = 65937, yet the child must receive plain 401,
            // with the LPARAM 1234 unchanged. The result 0 means the frame did not run the command
            // itself.
            EXPECT_EQ(FrameCommand(MAKEWPARAM(id, 1), 1234), 0) << id;
            ASSERT_EQ(child.commands.size(), 2u) << id;
            EXPECT_EQ(child.commands[1], id) << "the notification code is not passed on";
            EXPECT_EQ(child.commandParams[1], 1234);
        }
    }
    // No score window: the command is dropped.
    ASSERT_EQ(ActiveChildWindow(), nullptr);
    // The result is the same 0 as for a forwarded command, so the return value does not tell a
    // caller whether a window received it.
    EXPECT_EQ(FrameCommand(401, 0), 0);
}

TEST(CommandDispatch, DocumentCommandsDoNothingWithoutAScore)
{
    CloseAllScores();
    ASSERT_EQ(CurrentDocument, nullptr);
    // With no score open this child is the active MDI window, so a command wrongly forwarded would
    // show up in its list.
    RecordingChild child;
    ClearBoxes();
    // Each is handled (not forwarded) and changes nothing.
    for (uint16_t id : {uint16_t(IDM_NOTES_ATTRIBUTES_NOTES), uint16_t(IDM_EDIT_COPY), uint16_t(IDM_TEXT_ALIGN_RIGHT),
                        uint16_t(IDM_FILE_REVERT_TO_SAVED), uint16_t(IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS),
                        uint16_t(IDM_SCORE_CENTER_STAVES), uint16_t(IDM_SCORE_ONE_MORE_MEASURE_ON_SYSTEM)}) {
        // A result of 1 means the frame claimed the command, even though there was no document to
        // act on.
        EXPECT_EQ(FrameCommand(id, 0), 1) << id;
    }
    EXPECT_TRUE(child.commands.empty());
    EXPECT_TRUE(RecordedBoxes().empty());
    EXPECT_EQ(CurrentDocument, nullptr);
}

// The rows show that the page number is not simply the context plus one: 78 gives page 79, but 79
// gives page 81. Context 0 has no page of its own and opens the index.
TEST(CommandDispatch, HelpPagesFollowTheContext)
{
    struct Row {
        uint32_t context;
        std::wstring page;
    };
    const std::wstring folder = ProgramFolder;
    const Row rows[] = {
        {78, folder + L"\\Stvhelp\\79.html"},
        {79, folder + L"\\Stvhelp\\81.html"},
        {1, folder + L"\\Stvhelp\\2.html"},
        {0, folder + L"\\Stvhelp\\index.htm"},
    };
    // HelpContext is a global that the test overwrites, so its value is put back once the commands
    // have run.
    const uint32_t saved = HelpContext;
    ShellRecorder shell(42);
    for (const Row& row : rows) {
        HelpContext = row.context;
        SendMessageW(Frame(), WM_COMMAND, IDM_HELP_CURRENT_TOPIC, 0);
        ASSERT_FALSE(g_opened.empty()) << row.context;
        EXPECT_EQ(g_opened.back(), row.page) << row.context;
    }
    // Uses a context that has its own page, to show that the topics command opens the index
    // regardless.
    HelpContext = 78;
    SendMessageW(Frame(), WM_COMMAND, IDM_HELP_TOPICS, 0);
    EXPECT_EQ(g_opened.back(), folder + L"\\Stvhelp\\index.htm");
    HelpContext = saved;
    // A context near the top of its range still fits the path.
    wchar_t path[MAX_PATH + 64];
    // The context is 4294967280 in decimal, so a page number near it takes ten digits.
    HelpTopicPath(0xFFFFFFF0u, path, MAX_PATH + 64);
    EXPECT_NE(std::wstring(path).find(L"\\Stvhelp\\"), std::wstring::npos);
    // A buffer of 8 characters holds 7 and the terminator, so the path is cut to fit instead of
    // running past the end.
    HelpTopicPath(78, path, 8);
    EXPECT_EQ(std::wstring(path).size(), 7u);
}

TEST(CommandDispatch, TheHomePageReportsABrowserThatDoesNotStart)
{
    struct Row {
        INT_PTR answer;
        size_t boxes;
    };
    // The rows straddle the ShellExecute limit: 33 counts as started and shows no box, while 32
    // and SE_ERR_NOASSOC each show one.
    for (const Row& row : {Row{42, 0}, Row{33, 0}, Row{32, 1}, Row{SE_ERR_NOASSOC, 1}}) {
        // A fresh recorder for each row clears the log, which is why exactly one opened target is
        // expected every time.
        ShellRecorder shell(row.answer);
        ClearBoxes();
        SendMessageW(Frame(), WM_COMMAND, IDM_HELP_WEXA_HOME_PAGE, 0);
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0], MakerHomePage);
        ASSERT_EQ(RecordedBoxes().size(), row.boxes) << row.answer;
        if (row.boxes)
            EXPECT_EQ(RecordedBoxes()[0], L"There is a problem finding or launching your web browser.  Make sure one "
                                          L"is properly installed and try again.");
    }
}

TEST(CommandDispatch, CloseAllClosesEveryScoreSlot)
{
    // Two score slots that are not neighbours get a window, and the tool window sits in the same
    // table to show that closing all scores leaves it alone.
    RecorderWindow second, fifth, tool;
    TableEntries entries;
    entries.Put(2, second.window);
    entries.Put(5, fifth.window);
    entries.Put(kTempoWindow, tool.window);
    SendMessageW(Frame(), WM_COMMAND, IDM_WINDOWS_CLOSE_ALL, 0);
    EXPECT_EQ(second.Count(WM_CLOSE), 1);
    EXPECT_EQ(fifth.Count(WM_CLOSE), 1);
    EXPECT_EQ(tool.Count(WM_CLOSE), 0);
}

TEST(CommandDispatch, FloatingWindowsHideAndComeBack)
{
    // The popup is owned by the frame and starts visible, so the first command has something to
    // hide.
    HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW, L"FrameTestRecorder", L"floating", WS_POPUP | WS_VISIBLE, 10, 10,
                                 40, 40, Frame(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    // The flag is 1 while the windows are hidden, so the test needs it to be 0 for the first
    // command to hide and the second to show.
    ASSERT_EQ(FloatingWindowsFlag, 0u);
    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_FLOATING_WINDOWS, 0);
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(FloatingWindowsFlag, 1u);
    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_FLOATING_WINDOWS, 0);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(FloatingWindowsFlag, 0u);
    DestroyWindow(popup);
}

TEST(CommandDispatch, HandwrittenSymbolsMarkTheScoreAndSwitchTheMusicFace)
{
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    RecorderWindow tempo;
    TableEntries entries;
    entries.Put(kTempoWindow, tempo.window);
    ShowWindow(tempo.window, SW_SHOWNOACTIVATE);
    // Paints whatever is pending now, so that the update region found later can only come from the
    // command. The window has to be shown first, because a hidden window collects no update
    // region.
    UpdateWindow(tempo.window);
    const int16_t savedFaces[2] = {RequiredFaceIndexes[kFaceCorvina], RequiredFaceIndexes[kFaceInkMusic]};
    RequiredFaceIndexes[kFaceCorvina] = 3;
    RequiredFaceIndexes[kFaceInkMusic] = 5;
    // Both the modified mark and the handwritten flag start cleared, so the first command has to
    // set them and the second has to clear the flag again.
    CurrentDocument->header.modified = 0;
    CurrentDocument->header.flags &= ~kScoreHandwrittenMusic;
    HMENU menu = GetMenu(Frame());

    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, 0);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    EXPECT_TRUE(CurrentDocument->header.flags & kScoreHandwrittenMusic);
    EXPECT_EQ(MusicFontIndex, 5);
    EXPECT_TRUE(GetMenuState(menu, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, MF_BYCOMMAND) & MF_CHECKED);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(tempo.window, &update, FALSE)) << "the tempo window draws with the new face";

    SendMessageW(Frame(), WM_COMMAND, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, 0);
    EXPECT_FALSE(CurrentDocument->header.flags & kScoreHandwrittenMusic);
    EXPECT_EQ(MusicFontIndex, 3);
    EXPECT_FALSE(GetMenuState(menu, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, MF_BYCOMMAND) & MF_CHECKED);
    // The face indexes are shared by the whole process, so later tests would see 3 and 5 if they
    // were not restored.
    RequiredFaceIndexes[kFaceCorvina] = savedFaces[0];
    RequiredFaceIndexes[kFaceInkMusic] = savedFaces[1];
    MusicFontIndex = savedFaces[0];
    CloseAllScores();
}

TEST(CommandDispatch, TextAlignmentAndTheSetupOptions)
{
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    struct Row {
        uint16_t id;
        uint16_t alignment;
    };
    // The left row comes last so that its 0 has to overwrite the 2 of the row before; run first,
    // it could pass on an untouched field.
    for (const Row& row : {Row{IDM_TEXT_ALIGN_MIDDLE, 6}, Row{IDM_TEXT_ALIGN_RIGHT, 2}, Row{IDM_TEXT_ALIGN_LEFT, 0}}) {
        EXPECT_EQ(FrameCommand(row.id, 0), 1);
        EXPECT_EQ(CurrentView->textAlign, row.alignment) << row.id;
    }
    HMENU menu = GetMenu(Frame());
    struct Option {
        uint16_t id;
        uint8_t bit;
    };
    for (const Option& option : {Option{IDM_SETUP_FOLLOW_PLAYBACK, 0x10}, Option{IDM_SETUP_AUTO_GUESS_BEAM, 0x20},
                                 Option{IDM_SETUP_AUTO_SPACE, 0x40}, Option{IDM_VIEW_SHOW_CONTROL_POINTS, 0x01}}) {
        const uint8_t before = PreferenceFlags;
        FrameCommand(option.id, 0);
        // The exclusive or leaves just the bits that changed, so this also fails if another option
        // is disturbed. Going from 0x30 to 0x10 gives 0x20, the beam option's bit.
        EXPECT_EQ(PreferenceFlags ^ before, option.bit) << option.id;
        // The check mark is compared for the three setup options only; the control points option
        // is tested by its preference bit alone.
        if (option.id != IDM_VIEW_SHOW_CONTROL_POINTS) {
            EXPECT_EQ((GetMenuState(menu, option.id, MF_BYCOMMAND) & MF_CHECKED) != 0,
                      (PreferenceFlags & option.bit) != 0)
                << option.id;
        }
        // Running the command again must flip the same bit back, which also leaves the preferences
        // as the test found them.
        FrameCommand(option.id, 0);
        EXPECT_EQ(PreferenceFlags, before) << option.id;
    }
    CloseAllScores();
}

} // namespace
