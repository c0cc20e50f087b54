// Device definition files: which files of the Devices folders are
// definitions, their titles, the rows they get, and what readers of a
// staff's device see.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "DefinitionFolderFixture.h"
#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

namespace {

// A dialog stand-in with the device list box: a combo box of id 1803.
class DeviceListBox {
public:
    // Neither window is made visible. For a child window the menu argument is its control id,
    // which is how code given only the dialog can find the box.
    DeviceListBox()
    {
        dialog = CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        box = CreateWindowW(L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 100, dialog,
                            reinterpret_cast<HMENU>(1803), nullptr, nullptr);
    }
    // Destroying the parent destroys the combo box with it.
    ~DeviceListBox() { DestroyWindow(dialog); }

    // The items' texts by the row number each carries.
    std::vector<std::pair<int, std::wstring>> Items() const
    {
        std::vector<std::pair<int, std::wstring>> items;
        const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXTLEN leaves out the terminator, so the buffer has one character more.
            std::wstring text(static_cast<size_t>(SendMessageW(box, CB_GETLBTEXTLEN, i, 0)), L'\0');
            std::vector<wchar_t> buffer(text.size() + 1);
            SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
            items.push_back({static_cast<int>(SendMessageW(box, CB_GETITEMDATA, i, 0)), buffer.data()});
        }
        // The box sorts by text, so an item's position says nothing about its row; sorting the
        // pairs puts them in row order.
        std::sort(items.begin(), items.end());
        return items;
    }

    HWND dialog = nullptr;
    HWND box = nullptr;
};

// Lines in programs follow the title directly and must bring their own line ends.
std::string Definition(const std::string& title, const std::string& programs = "")
{
    return "[DEVICE]\r\nTITLE=" + title + "\r\n" + programs;
}

class DeviceFiles : public DefinitionFolderFixture {
protected:
    void SetUp() override
    {
        DefinitionFolderFixture::SetUp();
        // A count of zero means that no scan has been made, so the first look-up in a test scans
        // this test's folders.
        MidiDeviceList.count = 0;
    }
    void TearDown() override
    {
        DefinitionFolderFixture::TearDown();
        // Forgets rows that name files just removed, so a later look-up scans again.
        MidiDeviceList.count = 0;
    }

    // The buffer starts with a marker text, so a look-up that writes nothing differs from one that
    // gives an empty row.
    std::wstring Row(int device)
    {
        wchar_t path[MAX_PATH] = L"unchanged";
        GetDeviceFilePath(device, path);
        return path;
    }
};

// Each row: a file's bytes, and the title it is listed with (none: it is no
// device definition).
TEST_F(DeviceFiles, OnlyFilesThatStartLikeADefinitionAndNameATitleAreListed)
{
    struct Case {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* title;
    };
    const std::string longTitle(600, 'T');
    const std::string filler(1030, ';');
    // The section name is accepted as [DEVICE] or [Device] but not as [device], and TITLE= wins
    // over an earlier Title=. A title runs to the carriage return, so without one it takes in the
    // following lines. In beyond.ins the title starts at byte 1042: 10 for the section line, 1030
    // of filler and 2 for the line end.
    const Case cases[] = {
        {L"upper.ins", Definition("Upper Synth"), L"Upper Synth"},
        {L"mixed.ins", "[Device]\r\nTitle=Mixed Case\r\n1=Piano\r\n", L"Mixed Case"},
        {L"lower.ins", "[device]\r\nTITLE=Lower Section\r\n", nullptr},
        {L"later.ins", "[DEVICE]\r\n1=Piano\r\n2=Organ\r\nTitle=Later Line\r\n", L"Later Line"},
        {L"beyond.ins", "[DEVICE]\r\n" + filler + "\r\nTITLE=Beyond 1024\r\n", nullptr},
        {L"notitle.ins", "[DEVICE]\r\n1=Piano\r\n", nullptr},
        {L"empty.ins", "", nullptr},
        {L"short.ins", "[DEV", nullptr},
        {L"binary.bin", std::string("\x00\x01\x02\xFF[DEVICE]TITLE=x", 18), nullptr},
        {L"nocr.ins", "[DEVICE]\nTITLE=No Return\n1=Piano", L"No Return\n1=Piano"},
        {L"long.ins", Definition(longTitle), nullptr},   // checked below: cut to 512 characters
        {L"bothkeys.ins", "[DEVICE]\r\nTitle=Second\r\nTITLE=First\r\n", L"First"},
    };
    const std::wstring folder = Folder(L"Devices");
    for (const Case& c : cases)
        Write(folder, c.name, c.bytes);
    // A folder with a definition's name must not get a row. It is removed with the Devices folder
    // around it.
    CreateDirectoryW((folder + L"\\folder.ins").c_str(), nullptr);
    // A path of 259 characters fits a row; one of 260 is passed over.
    const size_t room = MAX_PATH - 1 - folder.size() - 1;
    // With a folder path of 40 characters, room is 260 - 1 - 40 - 1 = 218, and 40 + 1 + 218 makes
    // 259. The name has no .ins ending, so this also shows that the ending does not decide.
    Write(folder, std::wstring(room, L'f'), Definition("Fits"));
    // The prefix lifts the usual path limit for CreateFileW, which would otherwise refuse to make
    // this file.
    Write(L"\\\\?\\" + folder, std::wstring(room + 1, L'o'), Definition("Overruns"));
    // A hidden file is passed over (where the file system keeps the mark).
    const std::wstring hidden = Write(folder, L"hidden.ins", Definition("Hidden"));
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Where the mark did not hold, the file would be listed and upset the counts below, so it is
    // deleted.
    if (!(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN))
        DeleteFileW(hidden.c_str());

    DeviceListBox list;
    ScanDeviceFiles(list.dialog);
    const auto items = list.Items();
    // A multiset, so that a title listed twice fails the checks for exactly one.
    std::multiset<std::wstring> titles;
    for (const auto& item : items) {
        titles.insert(item.second);
        // Row 0 is never an item of the box; the items carry rows from 1 to count - 1.
        ASSERT_GE(item.first, 1);
        ASSERT_LT(item.first, MidiDeviceList.count);
        const std::wstring row = MidiDeviceList.rows[item.first];
        // rfind from position 0 tests whether the row starts with the folder.
        EXPECT_EQ(row.rfind(folder + L"\\", 0), 0u) << row;
    }
    for (const Case& c : cases) {
        if (c.title) {
            EXPECT_EQ(titles.count(c.title), 1u) << "missing: " << std::wstring(c.name);
        }
    }
    EXPECT_EQ(titles.count(std::wstring(512, L'T')), 1u) << "a long title keeps its first 512 characters";
    EXPECT_EQ(titles.count(L"Fits"), 1u);
    // Five titles from the table, the shortened long one and "Fits" make seven. Files that should
    // be refused are caught by this total, not by name.
    EXPECT_EQ(MidiDeviceList.count, 8) << "row 0 and seven definitions";
    EXPECT_EQ(items.size(), 7u);
    EXPECT_STREQ(MidiDeviceList.rows[0], L"") << "no General MIDI definition";
    EXPECT_STREQ(MidiDeviceList.defaultTitle, L"General MIDI");
}

TEST_F(DeviceFiles, RowZeroIsTheFirstGeneralMidiAndProgramFilesComeFirst)
{
    const std::wstring programFolder = Folder(L"Devices");
    const std::wstring userFolder = Folder(L"Wexa\\Stavio 5\\Devices", true);
    const std::wstring gmA = Write(programFolder, L"gm-a.ins", Definition("General MIDI"));
    const std::wstring gmB = Write(programFolder, L"gm-b.ins", Definition("General MIDI"));
    // Differs from the General MIDI title only in case: it gets an ordinary row but must not
    // become row 0.
    Write(programFolder, L"near.ins", Definition("general midi"));
    const std::wstring user = Write(userFolder, L"user.ins", Definition("User Module"));
    // The user's folder may have been there before the test, and then TearDown leaves it alone, so
    // the file needs its own removal.
    const RemovedAfterwards removeUserFile{user};

    ScanDeviceFiles(nullptr);
    // Row 0, three program files and one user file. The General MIDI file chosen for row 0 is
    // counted twice, since it also keeps its ordinary row.
    ASSERT_EQ(MidiDeviceList.count, 5);
    // The order within a folder is the platform's: row 0 is whichever
    // General MIDI file came first, and both keep rows of their own.
    const std::wstring rowZero = MidiDeviceList.rows[0];
    // Rows 1 to 3, the program folder's files; the end pointer is one past the last.
    std::vector<std::wstring> rows(MidiDeviceList.rows + 1, MidiDeviceList.rows + 4);
    const auto firstGm = std::find_if(rows.begin(), rows.end(), [&](const std::wstring& r) {
        return r == gmA || r == gmB;
    });
    ASSERT_NE(firstGm, rows.end());
    EXPECT_EQ(rowZero, *firstGm);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), gmA), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), gmB), 1);
    EXPECT_EQ(std::wstring(MidiDeviceList.rows[4]), user) << "the user's files after the program's";

    // Numbers outside the list give row 0.
    for (int device : {-1, -300, 5, 255, 100000})
        EXPECT_EQ(Row(device), rowZero) << device;
    EXPECT_EQ(Row(4), user);
}

TEST_F(DeviceFiles, TheFirstLookUpScansOnceAndLaterOnesDoNot)
{
    const std::wstring folder = Folder(L"Devices");
    const std::wstring first = Write(folder, L"first.ins", Definition("First"));
    // The count is still zero here, so this look-up itself makes the scan.
    EXPECT_EQ(Row(1), first);
    EXPECT_EQ(MidiDeviceList.count, 2);
    Write(folder, L"second.ins", Definition("Second"));
    EXPECT_EQ(Row(2), L"") << "row 0 (empty): the new file is not seen until the next scan";
    EXPECT_EQ(MidiDeviceList.count, 2);
    ScanDeviceFiles(nullptr);
    // Two definitions and row 0: a scan builds the list anew instead of adding to the rows already
    // there.
    EXPECT_EQ(MidiDeviceList.count, 3);
}

TEST_F(DeviceFiles, AFolderOfThreeHundredDefinitionsFillsTheRowsAndStops)
{
    const std::wstring folder = Folder(L"Devices");
    for (int i = 0; i < 300; ++i)
        Write(folder, L"device" + std::to_wstring(i) + L".ins", Definition("Device " + std::to_string(i)));
    DeviceListBox list;
    ScanDeviceFiles(list.dialog);
    EXPECT_EQ(MidiDeviceList.count, kMaxDeviceFiles);
    // Rows 1 to 255 are in the box and row 0 is not, so 45 of the 300 files get no row.
    EXPECT_EQ(list.Items().size(), 255u);
    for (int row = 1; row < kMaxDeviceFiles; ++row)
        ASSERT_LT(wcslen(MidiDeviceList.rows[row]), static_cast<size_t>(MAX_PATH)) << row;
}

// Adds an open document with three staves of one row each, so that device numbers can be set on
// staves and read back against the list.
class DeviceNumbersOfStaves : public DeviceFiles {
protected:
    void SetUp() override
    {
        DeviceFiles::SetUp();
        // Closes whatever an earlier test left open, so that slot 0 can be opened.
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        CurrentDocument->header.staffCount = 3;
        CurrentDocument->header.rowCount = 3;
        for (int s = 0; s < 3; ++s)
            CurrentStaves[s].rows = 1;
    }
    void TearDown() override
    {
        OpenScoreFixture::CloseAllDocuments();
        DeviceFiles::TearDown();
    }
};

TEST_F(DeviceNumbersOfStaves, AStaffNamingARowThatIsNotThereTakesRowZero)
{
    const std::wstring folder = Folder(L"Devices");
    // The titles are plain ASCII, so widening them character by character gives the file names.
    for (const char* title : {"One", "Two", "Three"})
        Write(folder, std::wstring(title, title + strlen(title)) + L".ins", Definition(title));
    // The list will have rows 0 to 3: 250 is far outside, 3 is the last row and 4 is just past it.
    const uint8_t devices[3] = {250, 3, 4};
    for (int s = 0; s < 3; ++s)
        CurrentStaves[s].device[0] = devices[s];
    CurrentStaves[0].device[1] = 250;

    // Before any scan nothing is known and nothing changes.
    ClampStaffListIndex();
    EXPECT_EQ(CurrentStaves[0].device[0], 250);

    ScanDeviceFiles(nullptr);
    ASSERT_EQ(MidiDeviceList.count, 4);
    ClampStaffListIndex();
    EXPECT_EQ(CurrentStaves[0].device[0], 0);
    EXPECT_EQ(CurrentStaves[0].device[1], 250) << "only the first voice's number is read";
    EXPECT_EQ(CurrentStaves[1].device[0], 3);
    EXPECT_EQ(CurrentStaves[2].device[0], 0);
}

TEST_F(DeviceNumbersOfStaves, AProgramChangeMarkShowsTheProgramsNameFromTheStaffsDefinition)
{
    const std::wstring folder = Folder(L"Devices");
    Write(folder, L"synth.ins", Definition("Synth", "1=Warm Pad\r\n5=Bright Piano\r\n128=Gunshot\r\n"));
    ScanDeviceFiles(nullptr);
    ASSERT_EQ(MidiDeviceList.count, 2);
    // Points the second staff at row 1, the Synth definition; the marks below are formatted for
    // that staff.
    CurrentStaves[1].device[0] = 1;

    // Byte 3 equals the array's size, byte 27 is the MIDI program change status and byte 28 the
    // program.
    uint8_t mark[36] = {};
    mark[2] = KindMark;
    mark[3] = 36;
    mark[5] = 52;
    mark[27] = 0xC0;
    struct Case {
        uint8_t program;
        const wchar_t* text;
    } cases[] = {
        {5, L"Bright Piano  (Pgm5)"},
        {128, L"Gunshot  (Pgm128)"},
        {2, L" (Pgm2)"},
    };
    for (const Case& c : cases) {
        // The program byte is looked up as it stands, counted from 1: 5 finds the line "5=", and
        // 128 is the highest. Program 2 has no line, so only the number is shown, after a space.
        mark[28] = c.program;
        wchar_t text[64] = L"";
        FormatMidiEventName(text, 64, mark, 1);
        EXPECT_STREQ(text, c.text) << int(c.program);
    }
    // A staff without a General MIDI definition in row 0 shows no name.
    wchar_t text[64] = L"";
    mark[28] = 5;
    // Staff 0 was given no device and reads row 0, which is empty because Synth is not titled
    // General MIDI. The same program 5 therefore has no name here.
    FormatMidiEventName(text, 64, mark, 0);
    EXPECT_STREQ(text, L" (Pgm5)");
}

} // namespace
