// The frame in the test process: its menus and accelerators as loaded, the
// hand-off text, closing, the wheel, dropped files, the font list and the
// international settings.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FrameFixture.h"
#include "MenuTables.h"
#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"
#include "TempFolder.h"

namespace {

// ---------------------------------------------------------------------------
// Menus and accelerators

struct LoadedRow {
    // Labels of the menus above the item, joined with '/'; empty for the entries of the menu bar
    // itself.
    std::wstring path;
    std::wstring label;
    // 0 for separators and for entries that open a submenu, since neither sends a command.
    unsigned id;
};

// Appends the rows depth first: a submenu's own row comes before its items, which carry the longer
// path. A failed ASSERT leaves just this call, so the callers go on and the missing rows show up
// in the later count.
void WalkMenu(HMENU menu, const std::wstring& path, std::vector<LoadedRow>& rows)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t label[256] = L"";
        // Set up afresh for each item, because GetMenuItemInfoW writes the length of the text back
        // into cch and a short label would otherwise limit the next one.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = label;
        info.cch = 256;
        ASSERT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &info));
        if (info.fType & MFT_SEPARATOR) {
            rows.push_back({path, L"", 0});
        } else if (info.hSubMenu) {
            rows.push_back({path, label, 0});
            WalkMenu(info.hSubMenu, path.empty() ? label : path + L"/" + label, rows);
        } else {
            rows.push_back({path, label, info.wID});
        }
    }
}

// Flattens the loaded menu into rows in the order of the expected table, then compares the two
// position by position.
void ExpectMenu(const wchar_t* name, const MenuRow* expected, size_t expectedCount)
{
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), name);
    ASSERT_NE(menu, nullptr) << name;
    std::vector<LoadedRow> rows;
    const int top = GetMenuItemCount(menu);
    for (int i = 0; i < top; ++i) {
        wchar_t label[64] = L"";
        GetMenuStringW(menu, i, label, 64, MF_BYPOSITION);
        // Entries of the bar are added here with an empty path, and WalkMenu then starts with the
        // label as its path, so the rows follow the same pattern at all depths.
        rows.push_back({L"", label, 0});
        WalkMenu(GetSubMenu(menu, i), label, rows);
    }
    DestroyMenu(menu);
    // The counts must agree before the loop, which uses the index of a loaded row to read the
    // expected array.
    ASSERT_EQ(rows.size(), expectedCount) << name;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].path, expected[i].path) << name << " row " << i;
        EXPECT_EQ(rows[i].label, expected[i].label) << name << " row " << i;
        EXPECT_EQ(rows[i].id, expected[i].id) << name << " row " << i;
    }
}

TEST(MenuResources, MainAndTextMenusAreLaidOutItemByItem)
{
    ExpectMenu(MENU_MAIN, kMainMenuRows, sizeof kMainMenuRows / sizeof kMainMenuRows[0]);
    ExpectMenu(MENU_TEXT, kTextMenuRows, sizeof kTextMenuRows / sizeof kTextMenuRows[0]);
}

// The table entry of a row's keys: modifiers and a key as a user reads them.
std::tuple<int, int, unsigned> ExpectedAccel(const AccelRow& row)
{
    std::string keys = row.keys;
    int flags = FNOINVERT;
    for (;;) {
        const size_t plus = keys.find('+');
        // A plus sign at the end is the key itself, not a separator. "Ctrl++" first gives up
        // "Ctrl" and leaves "+", where plus + 1 reaches the size and the loop ends.
        if (plus == std::string::npos || plus + 1 >= keys.size())
            break;
        const std::string modifier = keys.substr(0, plus);
        if (modifier == "Ctrl")
            flags |= FCONTROL;
        else if (modifier == "Alt")
            flags |= FALT;
        else if (modifier == "Shift")
            flags |= FSHIFT;
        else
            break;
        keys = keys.substr(plus + 1);
    }
    // Returns before FVIRTKEY is added, because this entry is matched by its character code. Its
    // Shift is part of the character and so is not listed as a flag.
    if (keys == ">")
        return {flags, '>', row.id};     // the one character entry
    flags |= FVIRTKEY;
    // "F5" becomes VK_F1 + 5 - 1, which is VK_F5. A lone "F" fails the size test and is taken as
    // the letter. Capital letters and digits have their character codes as virtual keys.
    int key = 0;
    if (keys == "Back")
        key = VK_BACK;
    else if (keys == "Delete")
        key = VK_DELETE;
    else if (keys == "Insert")
        key = VK_INSERT;
    else if (keys == "[")
        key = VK_OEM_4;
    else if (keys[0] == 'F' && keys.size() > 1)
        key = VK_F1 + std::stoi(keys.substr(1)) - 1;
    else
        key = static_cast<unsigned char>(keys[0]);
    return {flags, key, row.id};
}

TEST(MenuResources, AcceleratorTableHoldsEveryKeyOnce)
{
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), ACCEL_MAIN);
    ASSERT_NE(table, nullptr);
    // With a null buffer the call copies nothing and returns the number of entries, which sizes
    // the vector for the second call.
    const int count = CopyAcceleratorTableW(table, nullptr, 0);
    std::vector<ACCEL> entries(count);
    CopyAcceleratorTableW(table, entries.data(), count);
    DestroyAcceleratorTable(table);

    std::vector<std::tuple<int, int, unsigned>> loaded, expected;
    // The mask drops the top bit of fVirt, which is not one of the modifier or key-type flags
    // being compared.
    for (const ACCEL& a : entries)
        loaded.emplace_back(a.fVirt & 0x7F, a.key, a.cmd);
    for (const AccelRow& row : kAccelRows)
        expected.push_back(ExpectedAccel(row));
    // Sorting both sides makes the order in the resource irrelevant. Duplicates are kept, so a key
    // entered twice still makes the sizes or the entries differ.
    std::sort(loaded.begin(), loaded.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], expected[i]) << "entry " << i << " command " << std::get<2>(expected[i]);
}

TEST(MenuResources, AcceleratorsReachTheFrameAsCommands)
{
    // Ctrl+Q through the program's table becomes command 253 at the frame,
    // which forwards it to the active score window.
    RecorderWindow score;
    HWND saved = ActiveScoreWindow;
    ActiveScoreWindow = score.window;
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), ACCEL_MAIN);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE pressed[256];
    memcpy(pressed, keys, sizeof keys);
    // TranslateAcceleratorW takes the modifiers from the thread's key state, not from the message,
    // so Ctrl has to be down there. The high bit means pressed.
    pressed[VK_CONTROL] = 0x80;
    SetKeyboardState(pressed);
    MSG message = {WindowTable[kFrameWindow].window, WM_KEYDOWN, 'Q', 0, 0, {}};
    // The command is sent rather than posted, so the recorder can be checked below without running
    // a message loop.
    EXPECT_TRUE(TranslateAcceleratorW(WindowTable[kFrameWindow].window, table, &message));
    // Put back before the checks that follow, so that later tests do not find Ctrl held down.
    SetKeyboardState(keys);
    DestroyAcceleratorTable(table);
    ActiveScoreWindow = saved;
    ASSERT_EQ(score.Count(WM_COMMAND), 1);
    EXPECT_EQ(LOWORD(score.wParams.back()), IDM_WINDOWS_TOOLBAR);
}

TEST(FrameResources, TextsIconsAndCursorsLoad)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[512];
    ASSERT_GT(LoadStringW(instance, IDS_NO_MUSIC_FONT, text, 512), 0);
    // Looks for a part of the text, not the whole. The space after the bullet's code also ends the
    // hex escape, which would otherwise take in the C of the font name.
    EXPECT_NE(wcsstr(text, L"\r\n\r\nThis could be because:\r\n\t\x00B7 Corvina TrueType font not installed."),
              nullptr);
    ASSERT_GT(LoadStringW(instance, IDS_TOO_MANY_SCORES, text, 512), 0);
    EXPECT_STREQ(text, L"no more scores may be opened, please close a score to continue");
    ASSERT_GT(LoadStringW(instance, IDS_VST_FOLDER, text, 512), 0);
    EXPECT_STREQ(text, L"\\VST Stage");
    for (int icon : {IDI_PROGRAM, IDI_SCORE, IDI_STAFF_SHEET})
        EXPECT_NE(LoadIconW(instance, MAKEINTRESOURCEW(icon)), nullptr) << icon;
    for (int cursor : {IDC_BUSY_FIRST, IDC_BUSY_SECOND})
        EXPECT_NE(LoadCursorW(instance, MAKEINTRESOURCEW(cursor)), nullptr) << cursor;
}

// ---------------------------------------------------------------------------
// Command lines and the hand-off

TEST(CommandLine, OnePathIsTaken)
{
    struct Row {
        const wchar_t* text;
        const wchar_t* path;
    };
    // With a leading quote the path ends at the closing one and the rest is ignored. Without it
    // the path runs to the first quote or the end, so blanks stay in it, even a trailing one.
    const Row rows[] = {
        {L"\"C:\\My Scores\\a b.stv\" /print now", L"C:\\My Scores\\a b.stv"},
        {L"C:\\My Scores\\a b.stv", L"C:\\My Scores\\a b.stv"},
        {L"\"first.stv\" \"second.stv\"", L"first.stv"},
        {L"\"\"", L""},
        {L"", L""},
        {L"before \"x.stv\"", L"before "},
    };
    for (const Row& row : rows) {
        wchar_t path[MAX_PATH];
        CommandLinePath(row.text, path, MAX_PATH);
        EXPECT_STREQ(path, row.path) << row.text;
    }
    // Four elements leave room for three characters and the terminator.
    wchar_t small[4];
    CommandLinePath(L"abcdefgh", small, 4);
    EXPECT_STREQ(small, L"abc");
}

// The path the program tried to open, read from the disk-error box it
// showed (the file does not exist); empty when nothing was opened.
std::wstring AttemptedPath(const std::function<void()>& send)
{
    // Boxes left from an earlier call would otherwise be read as the answer to this one.
    ClearBoxes();
    send();
    if (RecordedBoxes().empty())
        return L"";
    const std::wstring& box = RecordedBoxes().front();
    const size_t end = box.find(L" could not be ");
    // If the phrase is absent the whole box is returned, so the caller's comparison fails and
    // prints the text that was shown.
    return end == std::wstring::npos ? box : box.substr(0, end);
}

TEST(HandOff, OnlyMarkedBlocksOpenAndTheirLengthIsBounded)
{
    HWND frame = WindowTable[kFrameWindow].window;
    std::wstring path = L"Z:\\no such folder\\with blanks\\";
    // Grows from 30 to 205 characters in steps of 7, and the file name makes it 214. That is long
    // but below the receiver's limit, so the quoted path has to arrive uncut.
    while (path.size() < 200)
        path += L"deeper\\";
    path += L"score.stv";
    std::wstring text = L"\"" + path + L"\" more words";

    // Sends one block to the frame and returns the path it tried to open. SendMessageW returns
    // after the frame has handled the block, so the local structure lives long enough.
    auto send = [&](UINT message, ULONG_PTR marker, DWORD bytes, const void* data) {
        return AttemptedPath([&] {
            COPYDATASTRUCT block = {marker, bytes, const_cast<void*>(data)};
            SendMessageW(frame, message, 0, reinterpret_cast<LPARAM>(&block));
        });
    };
    // cbData counts bytes, here including the terminator.
    const DWORD whole = DWORD((text.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, whole, text.c_str()), path);
    // A wrong marker, a length of zero and a null pointer are tried one at a time, with the other
    // values good, so each check is seen to work alone.
    EXPECT_EQ(send(WM_COPYDATA, 0x1234, whole, text.c_str()), L"");
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, 0, text.c_str()), L"");
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, whole, nullptr), L"");
    // The old private message is no hand-off, however good its block.
    EXPECT_EQ(send(kOldHandOffMessage, kHandOffMarker, whole, text.c_str()), L"");
    // Without quotes the text is cut by the block's length ...
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, 10 * sizeof(wchar_t), path.c_str()), path.substr(0, 10));
    // ... and at the receiver's 259 characters.
    std::wstring longPath = L"Z:\\" + std::wstring(400, L'x');
    // The text has 403 characters and the block states all 808 bytes including the terminator, so
    // it is the receiver's limit that cuts here, not the block's length.
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, DWORD(longPath.size() * 2 + 2), longPath.c_str()),
              longPath.substr(0, kHandOffChars));
    // An odd byte count reads whole characters only.
    EXPECT_EQ(send(WM_COPYDATA, kHandOffMarker, 7, path.c_str()), path.substr(0, 3));
}

// ---------------------------------------------------------------------------
// The frame window

TEST(FrameWindow, MdiClientEndsAtTheStatusBar)
{
    HWND frame = WindowTable[kFrameWindow].window;
    HWND client = WindowTable[kMdiClientWindow].window;
    HWND status = WindowTable[kStatusBarWindow].window;
    ASSERT_TRUE(IsWindow(client));
    ASSERT_TRUE(IsWindow(status));
    EXPECT_EQ(GetDlgCtrlID(client), IDW_MDI_CLIENT);
    EXPECT_EQ(GetDlgCtrlID(status), IDW_STATUS_BAR);
    EXPECT_TRUE(IsZoomed(frame));
    RECT clientRect, statusRect, frameRect;
    GetWindowRect(client, &clientRect);
    GetWindowRect(status, &statusRect);
    GetClientRect(frame, &frameRect);
    // Both rectangles are in screen coordinates, so the edges can be compared directly.
    EXPECT_EQ(clientRect.bottom, statusRect.top);
    // A client rectangle starts at 0, so its right edge is the frame's inner width.
    EXPECT_EQ(clientRect.right - clientRect.left, frameRect.right);
    wchar_t title[64];
    GetWindowTextW(frame, title, 64);
    EXPECT_STREQ(title, L"Stavio");
}

TEST(FrameWindow, ClosingStopsAtTheFirstScoreThatRefuses)
{
    std::vector<int> asked;
    RecorderWindow scores[3];
    // Declared after the recorders and so destroyed before them: the table gets its old entries
    // back while the test windows still exist.
    TableEntries entries;
    for (int i = 0; i < 3; ++i) {
        scores[i].id = i;
        scores[i].askOrder = &asked;
        entries.Put(i, scores[i].window);
    }
    // The middle one refuses, so the first is asked and agrees, the second stops the closing, and
    // the third must not be asked at all.
    scores[1].agree = 0;
    HWND frame = WindowTable[kFrameWindow].window;
    EXPECT_EQ(SendMessageW(frame, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(ShuttingDown, 0);
    // The end of a session asks the scores in the same way and stops at the same one. The list is
    // not cleared in between, so it now holds both rounds.
    EXPECT_EQ(SendMessageW(frame, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 0, 1}));

    // Commands still reach the program.
    HWND saved = ActiveScoreWindow;
    ActiveScoreWindow = scores[2].window;
    SendMessageW(frame, WM_COMMAND, IDM_WINDOWS_OPEN_ALL_PALETTES, 0);
    ActiveScoreWindow = saved;
    EXPECT_EQ(scores[2].Count(WM_COMMAND), 1);
}

TEST(FrameWindow, WheelScrollsOneLinePerMessage)
{
    HWND frame = WindowTable[kFrameWindow].window;
    // A real score is needed because the loop below writes to CurrentView. The active window is
    // then replaced by the recorder, which receives the scroll messages.
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    RecorderWindow score;
    ActiveScoreWindow = score.window;
    struct Row {
        short delta;
        int16_t linear;
        UINT message;
        WPARAM code;
    };
    // Three or four notches still give one line, and a delta of 0 counts as down. The linear view
    // turns the same codes into horizontal scrolling, where SB_LINEUP has the value of
    // SB_LINELEFT.
    const Row rows[] = {
        {3 * WHEEL_DELTA, 0, WM_VSCROLL, SB_LINEUP},
        {-4 * WHEEL_DELTA, 0, WM_VSCROLL, SB_LINEDOWN},
        {0, 0, WM_VSCROLL, SB_LINEDOWN},
        {WHEEL_DELTA, 1, WM_HSCROLL, SB_LINEUP},
        {-WHEEL_DELTA, 1, WM_HSCROLL, SB_LINEDOWN},
    };
    for (const Row& row : rows) {
        score.messages.clear();
        score.wParams.clear();
        CurrentView->linearView = row.linear;
        // The delta travels in the high word of wParam. The cast to WORD keeps the bits of a
        // negative value: -480 is sent as 0xFE20.
        SendMessageW(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(row.delta)), 0);
        ASSERT_EQ(score.messages.size(), 1u) << row.delta;
        EXPECT_EQ(score.messages[0], row.message) << row.delta;
        EXPECT_EQ(score.wParams[0], row.code) << row.delta;
    }
    // Also clears ActiveScoreWindow, which would otherwise keep the handle of the recorder
    // destroyed at the end of this test.
    CloseAllScores();
}

TEST(FrameWindow, DroppedFilesOpenUpToTheSixteenthScore)
{
    TempFolder folder;
    // Fourteen open scores leave two places, so a drop of five files runs into the limit partway.
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ(NewScoreFromTemplate(), 1) << i;
    ASSERT_EQ(OpenDocumentCount, 14);
    // Five score files written from the last score.
    std::vector<std::wstring> paths;
    // The current score's file object is set aside while its slot is lent to each new file, and is
    // put back after the loop so that the score ends up with its own file again.
    CWinFile* own = *CurrentFileSlot;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(folder.Path((L"dropped " + std::to_wstring(i) + L".stv").c_str()));
        *CurrentFileSlot = OpenWinFile(paths.back().c_str());
        // The slot and CurrentFile are kept pointing at the same object, both for the writing and
        // when the score's own file returns.
        CurrentFile = *CurrentFileSlot;
        ASSERT_EQ(WriteScoreFile(0), 1) << FileStatus;
        delete *CurrentFileSlot;
    }
    *CurrentFileSlot = own;
    CurrentFile = own;

    ClearBoxes();
    SendMessageW(WindowTable[kFrameWindow].window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    EXPECT_EQ(OpenDocumentCount, 16);
    // Three files are left over, yet one box is expected: the limit is reported once per drop, not
    // once per file.
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_EQ(RecordedBoxes()[0], L"no more scores may be opened, please close a score to continue");
    // The two that opened are the first two dropped, each in its window.
    int titled = 0;
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        wchar_t title[MAX_PATH] = L"";
        if (WindowTable[slot].window)
            GetWindowTextW(WindowTable[slot].window, title, MAX_PATH);
        // Adds one for a window whose title is the full path of the first or second file. A slot
        // without a window keeps the empty title and adds nothing.
        titled += paths[0] == title || paths[1] == title;
    }
    EXPECT_EQ(titled, 2);
    CloseAllScores();
}

// ---------------------------------------------------------------------------
// The font list

LOGFONTW Face(const wchar_t* name, LONG width = 7)
{
    LOGFONTW font = {};
    font.lfHeight = -16;
    font.lfWidth = width;
    // Copies at most 31 characters. The structure was zeroed, so the last element remains as the
    // terminator even for a name that fills the field.
    wcsncpy(font.lfFaceName, name, LF_FACESIZE - 1);
    return font;
}

std::vector<std::wstring> Names(const LOGFONTW* records, int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(records[i].lfFaceName);
    return names;
}

TEST(FontList, FamiliesAreOrderedByFirstLetterAndEnterOnce)
{
    LOGFONTW records[5] = {};
    // Room for five families and none entered yet; the small size lets the test reach the full
    // state.
    FontScanList list = {records, 5, 0};
    // Calls the enumeration callback as GDI would. A result of 1 asks for the next font and 0 ends
    // the enumeration, so a family that is merely skipped must still give 1.
    auto add = [&](const wchar_t* name, DWORD type) {
        LOGFONTW font = Face(name);
        return AddFontToList(&font, nullptr, type, reinterpret_cast<LPARAM>(&list));
    };
    EXPECT_EQ(add(L"Tahoma", TRUETYPE_FONTTYPE), 1);
    EXPECT_EQ(add(L"Times New Roman", TRUETYPE_FONTTYPE), 1);
    EXPECT_EQ(add(L"Arial", TRUETYPE_FONTTYPE), 1);
    EXPECT_EQ(add(L"Courier", RASTER_FONTTYPE), 1);       // not a TrueType family
    EXPECT_EQ(add(L"Arial", TRUETYPE_FONTTYPE), 1);       // already there
    EXPECT_EQ(add(L"Zapf", TRUETYPE_FONTTYPE), 1);
    EXPECT_EQ(add(L"Book", TRUETYPE_FONTTYPE), 1);
    // Seven calls leave five entries, since the raster font and the second Arial were passed over.
    EXPECT_EQ(Names(records, list.count),
              (std::vector<std::wstring>{L"Arial", L"Book", L"Tahoma", L"Times New Roman", L"Zapf"}));
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(records[i].lfWidth, 0) << i;
    // A full list stops the enumeration, whatever follows.
    EXPECT_EQ(add(L"Another", TRUETYPE_FONTTYPE), 0);
    // A raster font was skipped with 1 above but gives 0 here, so a full list is noticed before
    // the type is looked at.
    EXPECT_EQ(add(L"Ugly", RASTER_FONTTYPE), 0);
    EXPECT_EQ(list.count, 5);
}

TEST(FontList, RequiredFacesAreFoundByExactName)
{
    struct Row {
        std::vector<const wchar_t*> faces;
        std::vector<int16_t> indexes;   // Corvina, FretsA, FretsB, FretsC, Times, Tahoma, InkMusic, InkScript, Cased
    };
    // Tahoma, like Times, falls back to index 0, while the other missing faces give -1. In the
    // last row "corvina" differs in case and does not count, and the longer name ending in "Cased"
    // is not taken for InkScript.
    const Row rows[] = {
        // FretsC missing: no fret face counts; Times missing: the first family.
        {{L"Corvina", L"FretsA", L"FretsB", L"Tahoma"}, {0, -1, -1, -1, 0, 3, -1, -1, -1}},
        {{L"Corvina", L"FretsA", L"FretsB", L"FretsC", L"Times New Roman"}, {0, 1, 2, 3, 4, 0, -1, -1, -1}},
        {{L"corvina", L"Stavio InkScript", L"Stavio InkScript Cased", L"Stavio InkMusic"},
         {-1, -1, -1, -1, 0, 0, 3, 1, 2}},
    };
    for (const Row& row : rows) {
        std::vector<LOGFONTW> fonts;
        for (const wchar_t* face : row.faces)
            fonts.push_back(Face(face));
        int16_t indexes[kRequiredFaceCount];
        FindRequiredFaces(fonts.data(), int(fonts.size()), indexes);
        EXPECT_EQ(std::vector<int16_t>(indexes, indexes + kRequiredFaceCount), row.indexes) << row.faces[0];
    }
}

TEST(FontList, TheInstalledFacesAreFound)
{
    // Needs the program's fonts and the two system faces installed on the machine that runs the
    // test.
    ASSERT_EQ(CheckRequiredFonts(), 1) << FileStatus;
    ASSERT_GT(FontListCount, 0);
    const auto* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    ASSERT_NE(fonts, nullptr);
    const wchar_t* names[kRequiredFaceCount] = {L"Corvina", L"FretsA", L"FretsB", L"FretsC", L"Times New Roman",
                                                L"Tahoma", L"Stavio InkMusic", L"Stavio InkScript",
                                                L"Stavio InkScript Cased"};
    for (int face = 0; face < kRequiredFaceCount; ++face) {
        // Checked before use as an index, since a missing face can be -1. A fallback to index 0
        // would pass here, and the name comparison below catches it.
        ASSERT_GE(RequiredFaceIndexes[face], 0) << face;
        EXPECT_STREQ(fonts[RequiredFaceIndexes[face]].lfFaceName, names[face]);
    }
    EXPECT_EQ(MusicFontIndex, RequiredFaceIndexes[kFaceCorvina]);
    for (int i = 1; i < FontListCount; ++i) {
        // Compares first characters as unsigned 16-bit values; the order among names that share
        // one is not tested.
        EXPECT_LE(uint16_t(fonts[i - 1].lfFaceName[0]), uint16_t(fonts[i].lfFaceName[0])) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(fonts[i].lfFaceName, fonts[j].lfFaceName);
    }
    GlobalUnlock(FontList);
}

TEST(FontList, RebuildMapsEveryOldIndexAndTellsEachOpenScore)
{
    ASSERT_EQ(CheckRequiredFonts(), 1);
    // An old list in which a face has since gone away.
    const wchar_t* oldFaces[] = {L"Tahoma", L"Vanished Face", L"Corvina"};
    HGLOBAL old = GlobalAlloc(GMEM_MOVEABLE, sizeof(LOGFONTW) * 3);
    auto* records = static_cast<LOGFONTW*>(GlobalLock(old));
    for (int i = 0; i < 3; ++i)
        records[i] = Face(oldFaces[i], 0);
    GlobalUnlock(old);
    // The list found by the scan is freed and the hand-made one takes its place, so the block now
    // belongs to the program and the test does not free it.
    GlobalFree(FontList);
    FontList = old;
    FontListCount = 3;

    RecorderWindow first, third;
    std::vector<int> order;
    TableEntries entries;
    entries.Put(0, first.window);
    // Entry 1 is not filled by the test, so the notification has to go on past a gap to reach the
    // third window.
    entries.Put(2, third.window);
    RebuildFontList();

    ASSERT_EQ(first.remapTables.size(), 1u);
    ASSERT_EQ(third.remapTables.size(), 1u);
    const std::vector<uint16_t>& table = first.remapTables[0];
    // At least three, not exactly three, because the size of a global block may be rounded up.
    ASSERT_GE(table.size(), 3u);
    // The table is indexed by the old position and holds the new one. Old entry 0 was Tahoma, so
    // it must give Tahoma's place in the new list; the vanished face at 1 is sent to Times.
    EXPECT_EQ(table[0], uint16_t(RequiredFaceIndexes[kFaceTahoma]));
    EXPECT_EQ(table[1], uint16_t(RequiredFaceIndexes[kFaceTimes]));
    EXPECT_EQ(table[2], uint16_t(RequiredFaceIndexes[kFaceCorvina]));
    EXPECT_EQ(third.remapTables[0], table);
    EXPECT_GT(FontListCount, 3);
}

// ---------------------------------------------------------------------------
// Work buffers and the international settings

class Preferences : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test body early, so the keys made there do not stay in the
    // registry.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Expressions"); }
};

TEST_F(Preferences, WorkBuffersAndTheExpressionTableAreSized)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Expressions");
    for (int i = 0; i < 3; ++i) {
        HKEY key;
        const std::wstring name = STAVIO_PREFERENCE_ROOT L"\\Expressions\\" + std::to_wstring(i);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The environment allocated the buffers before these keys existed, so they are freed and made
    // again for the expression table to take the three keys into account.
    FreeWorkBuffers();
    ASSERT_EQ(AllocateWorkBuffers(), 1);
    EXPECT_GE(GlobalSize(EventWorkBuffer), kEventWorkBufferBytes);
    EXPECT_GE(GlobalSize(SmallWorkBuffer), kSmallWorkBufferBytes);
    EXPECT_GE(GlobalSize(EditWorkBuffer), kEditWorkBufferBytes);
    // This table is measured with HeapSize because it comes from the process heap, while the other
    // buffers are global blocks.
    EXPECT_GE(HeapSize(GetProcessHeap(), 0, RowTable), kRowTableBytes);
    ASSERT_NE(UserExpressionTable, nullptr);
    EXPECT_GE(GlobalSize(UserExpressionTable), 3 * sizeof(UserExpression));
    CheckRequiredFonts();
}

class IntlProfile : public ::testing::Test {
protected:
    // The three arrays share one index: names[i], its old text in saved[i] and whether it existed
    // in present[i].
    const wchar_t* names[6] = {L"iDate", L"iTime", L"sDate", L"sTime", L"s1159", L"s2359"};
    wchar_t saved[6][64] = {};
    bool present[6] = {};
    void SetUp() override
    {
        // The default text is a control character, which tells an entry that is absent from one
        // that holds a value.
        for (int i = 0; i < 6; ++i)
            present[i] = GetProfileStringW(L"intl", names[i], L"\x01", saved[i], 64) > 0 && saved[i][0] != 1;
    }
    void TearDown() override
    {
        // A null value deletes the entry, so one that did not exist before the test is removed
        // again.
        for (int i = 0; i < 6; ++i)
            WriteProfileStringW(L"intl", names[i], present[i] ? saved[i] : nullptr);
        // Read again so that the settings in memory match the restored profile for the tests that
        // follow.
        ReadIntlSettings();
    }
};

TEST_F(IntlProfile, ValuesAreCutToTheirFieldsAndAnUnknownOrderStillGivesADate)
{
    WriteProfileStringW(L"intl", L"iDate", L"9");
    WriteProfileStringW(L"intl", L"iTime", L"1");
    // Three characters for a field that keeps one, as "morning" below is cut to four.
    WriteProfileStringW(L"intl", L"sDate", L"-/-");
    WriteProfileStringW(L"intl", L"sTime", L".");
    WriteProfileStringW(L"intl", L"s1159", L"morning");
    WriteProfileStringW(L"intl", L"s2359", L"pm");
    ReadIntlSettings();
    EXPECT_EQ(IntlSettings.dateOrder, 9);
    EXPECT_EQ(IntlSettings.clock, 1);
    EXPECT_STREQ(IntlSettings.dateSeparator, L"-");
    EXPECT_STREQ(IntlSettings.timeSeparator, L".");
    EXPECT_STREQ(IntlSettings.morning, L"morn");
    EXPECT_STREQ(IntlSettings.afternoon, L"pm");
    SYSTEMTIME when = {};
    when.wYear = 2009;
    when.wMonth = 3;
    when.wDay = 9;
    wchar_t date[32];
    FormatDateText(when, date, 32);
    // The unknown order 9 still gives month first, without a leading zero. Day and year are both
    // 09 here, so the text does not show which of the two comes last.
    EXPECT_STREQ(date, L"3-09-09");

    // With the entries deleted, the next read has to fall back on the built-in defaults, and
    // nothing of the values set above may remain.
    for (const wchar_t* name : names)
        WriteProfileStringW(L"intl", name, nullptr);
    ReadIntlSettings();
    EXPECT_EQ(IntlSettings.dateOrder, 0);
    EXPECT_STREQ(IntlSettings.dateSeparator, L"/");
    EXPECT_STREQ(IntlSettings.morning, L"AM");
}

} // namespace
