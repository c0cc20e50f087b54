// The recent-file list: how opening, dropping and saving order it, its
// shortened labels, its items in the File menu, reopening an entry and its
// form in the registry.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "TempFolder.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

namespace {

// Drives the recent-file functions and compares the global RecentFileList, the File menu and the
// registry with what each case expects. The list is a fixed row of kRecentFiles strings in which
// an empty string marks an unused entry. SetEntries puts it into a known state, a test calls the
// function concerned, and Entries or Items reads the result back as values that can be compared
// whole. The list, the registry key and the current directory outlive a single test, so the
// fixture resets them around each one.
const std::wstring kRecentKey = STAVIO_PREFERENCE_ROOT L"\\MRUFiles";

// Returns all kRecentFiles entries, empty ones included, so a comparison also checks that the
// unused tail really is empty.
std::vector<std::wstring> Entries()
{
    std::vector<std::wstring> entries;
    for (const wchar_t* entry : RecentFileList)
        entries.push_back(entry);
    return entries;
}

// Overwrites the whole list: entries past the end of paths become empty, so SetEntries({}) clears
// it, and paths past kRecentFiles are ignored. Each path must fit an entry together with its
// terminator, since the copy is not bounded.
void SetEntries(const std::vector<std::wstring>& paths)
{
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::wstring path = i < static_cast<int>(paths.size()) ? paths[i] : L"";
        wcscpy(RecentFileList[i], path.c_str());
    }
}

// Starts each test with an empty list and no registry key, and clears both again afterwards along
// with any scores left open.
class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEntries({});
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecentKey.c_str());
        // The label test changes the current directory, which belongs to the whole process, so it
        // is noted here and put back in TearDown.
        GetCurrentDirectoryW(MAX_PATH, m_directory);
    }
    void TearDown() override
    {
        SetEntries({});
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecentKey.c_str());
        SetCurrentDirectoryW(m_directory);
        CloseAllScores();
    }
    wchar_t m_directory[MAX_PATH] = L"";
};

// One path for each entry, so the list is full: adding an eighth must push one out, and a wrong
// shift shows up as a misplaced number.
const std::vector<std::wstring> kSeven = {L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s2.stv", L"C:\\s3.stv",
                                          L"C:\\s4.stv", L"C:\\s5.stv", L"C:\\s6.stv"};

// The first argument of UpdateRecentFiles is the slot the path ends up in. If the path is already
// further down, only the entries between the two places shift: with slot 2 and s5, the entries s2,
// s3 and s4 move down one while s0, s1 and s6 stay put.
TEST_F(RecentFiles, OpeningAndSavingOrderTheList)
{
    // 3 + 297 = 300 characters, of which the list keeps the first 259.
    const std::wstring tooLong = L"C:\\" + std::wstring(297, L'p');
    struct Row {
        const char* name;
        std::vector<std::wstring> before;
        std::function<void()> change;
        std::vector<std::wstring> after;
    } rows[] = {
        {"opening entry 3 moves it to the head", kSeven, [] { UpdateRecentFiles(0, L"C:\\s3.stv"); },
         {L"C:\\s3.stv", L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s2.stv", L"C:\\s4.stv", L"C:\\s5.stv", L"C:\\s6.stv"}},
        {"opening entry 0 changes nothing", kSeven, [] { UpdateRecentFiles(0, L"C:\\s0.stv"); }, kSeven},
        {"an eighth file drops the oldest", kSeven, [] { UpdateRecentFiles(0, L"C:\\new.stv"); },
         {L"C:\\new.stv", L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s2.stv", L"C:\\s3.stv", L"C:\\s4.stv", L"C:\\s5.stv"}},
        {"paths differing in case are two files", {L"C:\\a.stv"}, [] { UpdateRecentFiles(0, L"C:\\A.stv"); },
         {L"C:\\A.stv", L"C:\\a.stv", L"", L"", L"", L"", L""}},
        {"a path at slot 2 moves there from further down", kSeven, [] { UpdateRecentFiles(2, L"C:\\s5.stv"); },
         {L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s5.stv", L"C:\\s2.stv", L"C:\\s3.stv", L"C:\\s4.stv", L"C:\\s6.stv"}},
        {"a path longer than 259 characters is cut", {L"C:\\a.stv"}, [&] { UpdateRecentFiles(0, tooLong.c_str()); },
         {tooLong.substr(0, 259), L"C:\\a.stv", L"", L"", L"", L"", L""}},
        {"a saved file goes to the head", {L"C:\\a.stv", L"C:\\b.stv"},
         [] {
             CWinFile* file = OpenWinFile(L"C:\\b.stv");
             AddFileToRecentList(file);
             // A null file must leave the list as the call before it made it, so this row expects
             // just b and then a.
             AddFileToRecentList(nullptr);
             delete file;
         },
         {L"C:\\b.stv", L"C:\\a.stv", L"", L"", L"", L"", L""}},
        {"removing closes the gap", kSeven, [] { RemoveRecentFile(2); },
         {L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s3.stv", L"C:\\s4.stv", L"C:\\s5.stv", L"C:\\s6.stv", L""}},
        {"removing the last entry empties it", kSeven, [] { RemoveRecentFile(6); },
         {L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s2.stv", L"C:\\s3.stv", L"C:\\s4.stv", L"C:\\s5.stv", L""}},
    };
    for (const Row& row : rows) {
        // Refilling the list for each row keeps the rows independent of their order.
        SetEntries(row.before);
        row.change();
        std::vector<std::wstring> expected = row.after;
        expected.resize(kRecentFiles);
        EXPECT_EQ(Entries(), expected) << row.name;
    }
}

// Two rules are checked: a path below the current directory loses that prefix, and a path of 72
// characters or more is cut in the middle to 70, while 71 stays whole.
TEST_F(RecentFiles, LabelsAreShortenedAfterTheCurrentDirectoryAndInTheMiddle)
{
    TempFolder temp;
    const std::wstring scores = temp.Path(L"Scores");
    ASSERT_TRUE(CreateDirectoryW(scores.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(scores.c_str()));
    // Shares the leading text "Scores" with the current directory without lying in it, so a plain
    // prefix comparison would wrongly shorten it. It has to stay under 72 characters, or the
    // middle cut would change the label as well.
    const std::wstring older = temp.Path(L"ScoresOld") + L"\\Song.stv";
    ASSERT_LT(older.size(), 72u);

    // A drive path keeps its first 3 characters and its last 64: 3 + 3 dots + 64 = 70. The share
    // path below has no drive and keeps 67 characters split around the dots, 34 and 33 for length
    // 80, 33 and 34 for length 81.
    const std::wstring drive80 = L"C:\\" + std::wstring(73, L'd') + L".stv";
    const std::wstring share80 = L"\\\\server\\" + std::wstring(67, L's') + L".stv";
    const std::wstring share81 = share80 + L"x";
    const std::wstring path71 = L"C:\\" + std::wstring(64, L'e') + L".stv";
    const std::wstring path72 = path71 + L"x";
    ASSERT_EQ(drive80.size(), 80u);
    ASSERT_EQ(share80.size(), 80u);
    ASSERT_EQ(path71.size(), 71u);
    struct Row {
        const char* name;
        std::wstring path;
        std::wstring label;
    } rows[] = {
        {"a file in the current directory", scores + L"\\Song.stv", L"Song.stv"},
        {"a file in a folder under it", scores + L"\\Parts\\Flute.stv", L"Parts\\Flute.stv"},
        {"a folder whose name begins like it", older, older},
        {"80 characters from a drive", drive80, drive80.substr(0, 3) + L"..." + drive80.substr(80 - 64)},
        {"80 characters without a drive", share80, share80.substr(0, 34) + L"..." + share80.substr(80 - 33)},
        {"81 characters without a drive", share81, share81.substr(0, 33) + L"..." + share81.substr(81 - 34)},
        {"71 characters", path71, path71},
        {"72 characters", path72, path72.substr(0, 3) + L"..." + path72.substr(72 - 64)},
    };
    for (const Row& row : rows) {
        // The path under test sits in entry 1 behind a different one, so a label built from the
        // wrong entry would fail.
        SetEntries({L"C:\\first.stv", row.path});
        wchar_t label[kRecentLabelChars];
        FormatRecentFileLabel(label, 1);
        EXPECT_EQ(std::wstring(label), row.label) << row.name;
    }
}

// The File submenu's items from the recent-file separator on, each by id
// and text.
struct MenuRow {
    UINT id;
    std::wstring text;
    bool operator==(const MenuRow& other) const { return id == other.id && text == other.text; }
};

// Reads the menu by position. Separators get id 0 whatever id they carry, except the recent-file
// separator, which keeps its own so that its presence can be checked.
std::vector<MenuRow> Items(HMENU menu)
{
    std::vector<MenuRow> rows;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        // The call overwrites cch with the length of the text, so the structure is set up afresh
        // for each item.
        info.cch = 128;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        rows.push_back({(info.fType & MFT_SEPARATOR) ? 0u : info.wID, text});
        if (info.fType & MFT_SEPARATOR)
            rows.back().id = info.wID == kRecentFileSeparator ? kRecentFileSeparator : 0;
    }
    return rows;
}

// Calls InsertRecentFileItems repeatedly on the same menu, so each call must also take away the
// items of the one before.
TEST_F(RecentFiles, TheFileMenuShowsTheEntriesInUseAboveExit)
{
    HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MENU_MAIN);
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    const std::vector<MenuRow> plain = Items(file);
    ASSERT_GE(plain.size(), 3u);
    // Builds the expected menu: the untouched items, then the separator and recent items, then the
    // last two original items, which stay at the end. An empty list gives back the plain menu with
    // no separator.
    auto with = [&](const std::vector<MenuRow>& recent) {
        std::vector<MenuRow> rows(plain.begin(), plain.end() - 2);
        if (!recent.empty())
            rows.push_back({kRecentFileSeparator, L""});
        rows.insert(rows.end(), recent.begin(), recent.end());
        rows.insert(rows.end(), plain.end() - 2, plain.end());
        return rows;
    };
    const UINT first = kFirstRecentFileCommand;

    // No entries: no items and no extra separator.
    InsertRecentFileItems(file);
    EXPECT_TRUE(Items(file) == plain);

    SetEntries({L"C:\\a.stv", L"C:\\b.stv", L"C:\\c.stv"});
    InsertRecentFileItems(file);
    EXPECT_TRUE(Items(file) == with({{first, L"&1 C:\\a.stv"}, {first + 1, L"&2 C:\\b.stv"}, {first + 2, L"&3 C:\\c.stv"}}));
    EXPECT_EQ(Items(file).back().id, unsigned(IDM_FILE_EXIT));

    // A path opened again moves up; the list shrinks; each menu opening follows.
    UpdateRecentFiles(0, L"C:\\c.stv");
    // The list is now c, a, b, so removing entry 2 drops b and leaves two items, numbered afresh
    // from 1.
    RemoveRecentFile(2);
    InsertRecentFileItems(file);
    EXPECT_TRUE(Items(file) == with({{first, L"&1 C:\\c.stv"}, {first + 1, L"&2 C:\\a.stv"}}));

    // An entry behind an empty one is not shown.
    SetEntries({L"", L"C:\\b.stv"});
    InsertRecentFileItems(file);
    EXPECT_TRUE(Items(file) == plain);
    DestroyMenu(bar);
}

TEST_F(RecentFiles, ARecentItemOpensItsScoreOnceAndKeepsTheOrder)
{
    TempFolder temp;
    const std::wstring path = temp.Path(L"recent score.stv");
    // The entry needs a real file behind it, so a new score is written to path and closed again.
    // With the count back at 0, a later count of 1 can only come from OpenRecentFile.
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    ASSERT_EQ(WriteScoreFile(0), 1) << FileStatus;
    CloseAllScores();
    ASSERT_EQ(OpenDocumentCount, 0);

    const std::vector<std::wstring> list = {L"C:\\s0.stv", L"C:\\s1.stv", L"C:\\s2.stv", path, L"C:\\s4.stv"};
    SetEntries(list);
    std::vector<std::wstring> expected = list;
    expected.resize(kRecentFiles);

    // The offset from kFirstRecentFileCommand is the index in the list, so + 3 means path. Opening
    // through the menu leaves the order alone, unlike the drop further down.
    OpenRecentFile(static_cast<uint16_t>(kFirstRecentFileCommand + 3));
    ASSERT_EQ(OpenDocumentCount, 1);
    wchar_t title[MAX_PATH] = L"";
    GetWindowTextW(WindowTable[CurrentDocumentIndex].window, title, MAX_PATH);
    EXPECT_EQ(std::wstring(title), path);
    EXPECT_EQ(Entries(), expected);

    // Again: the open score comes forward, no second one opens.
    OpenRecentFile(static_cast<uint16_t>(kFirstRecentFileCommand + 3));
    EXPECT_EQ(OpenDocumentCount, 1);
    // Ids of empty entries and outside the list do nothing.
    for (UINT id : {kFirstRecentFileCommand + 6, kFirstRecentFileCommand - 1, kFirstRecentFileCommand + 7})
        OpenRecentFile(static_cast<uint16_t>(id));
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_EQ(Entries(), expected);

    // A file dropped on the frame goes to the head.
    CloseAllScores();
    // SendMessageW returns only once the frame has handled the drop, so the list can be checked at
    // once. The path moves from entry 3 to the head and s0 slides to entry 1.
    SendMessageW(WindowTable[kFrameWindow].window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path})), 0);
    EXPECT_EQ(std::wstring(RecentFileList[0]), path);
    EXPECT_EQ(std::wstring(RecentFileList[1]), L"C:\\s0.stv");
}

// The registry value of an entry.
bool PutEntry(const wchar_t* name, const void* data, DWORD bytes)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecentKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The byte count comes from the caller and is stored as given, which lets a test write a
    // string without its terminator.
    const bool put = RegSetValueExW(key, name, 0, REG_SZ, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return put;
}

// A missing key and a missing value both give false.
bool HasEntryValue(const wchar_t* name)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecentKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const bool present = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

// Value names count from 1 and list indexes from 0, so File2 belongs to RecentFileList[1].
TEST_F(RecentFiles, TheRegistryHoldsOneTerminatedPathPerEntryInUse)
{
    SetEntries({L"C:\\a.stv", L"C:\\b.stv"});
    EXPECT_EQ(SaveRecentFiles(), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRecentKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t data[16];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, L"File2", nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The stored size includes the terminator: 8 characters + 1 = 9, or 18 bytes.
    EXPECT_EQ(size, sizeof L"C:\\b.stv");
    EXPECT_STREQ(data, L"C:\\b.stv");
    EXPECT_FALSE(HasEntryValue(L"File3"));
    // Emptied first, so that the path found afterwards must have come from the registry.
    SetEntries({});
    EXPECT_EQ(LoadRecentFiles(), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(RecentFileList[1]), L"C:\\b.stv");

    // File1 missing while File2 exists: no entry in use, and nothing written.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecentKey.c_str());
    ASSERT_TRUE(PutEntry(L"File2", L"C:\\b.stv", sizeof L"C:\\b.stv"));
    // Loading keeps File2 in its own slot rather than closing the gap. The menu and the save both
    // stop at the first empty entry, so b is neither shown nor written.
    LoadRecentFiles();
    EXPECT_EQ(RecentFileList[0][0], 0);
    EXPECT_EQ(std::wstring(RecentFileList[1]), L"C:\\b.stv");
    HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MENU_MAIN);
    HMENU file = GetSubMenu(bar, 0);
    const int items = GetMenuItemCount(file);
    InsertRecentFileItems(file);
    EXPECT_EQ(GetMenuItemCount(file), items);
    DestroyMenu(bar);
    EXPECT_EQ(SaveRecentFiles(), ERROR_SUCCESS);
    EXPECT_FALSE(HasEntryValue(L"File1"));

    // A path of 259 characters is read; 260 characters without a terminator
    // have no room for one and are no entry.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecentKey.c_str());
    const std::wstring longest = L"C:\\" + std::wstring(256, L'l');
    const std::wstring unended(260, L'u');
    // Both values take 520 bytes, (259 + 1) * 2 and 260 * 2, so size alone cannot tell them apart;
    // only the missing terminator rules out the second.
    ASSERT_TRUE(PutEntry(L"File1", longest.c_str(), DWORD((longest.size() + 1) * 2)));
    ASSERT_TRUE(PutEntry(L"File2", unended.c_str(), DWORD(unended.size() * 2)));
    LoadRecentFiles();
    EXPECT_EQ(std::wstring(RecentFileList[0]), longest);
    EXPECT_EQ(RecentFileList[1][0], 0);

    // No key at all: an empty list and the registry's error.
    RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT);
    // Filled beforehand to show that a failed load clears the list instead of leaving the old
    // entries.
    SetEntries(kSeven);
    EXPECT_NE(LoadRecentFiles(), ERROR_SUCCESS);
    EXPECT_EQ(Entries(), std::vector<std::wstring>(kRecentFiles));
}

} // namespace
