// Drum maps from the Drum Maps folders: the maps read at start-up, the names
// of one map at a time, and storing an edited map.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "DefinitionFolderFixture.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/ScoreModel.h"

namespace {

// Checks how the map files become the records of DrumMapTable and the names of DrumNameTable, and
// what CopyDrumMap writes back into the table. A test writes its files, calls LoadDrumMaps, then
// reads records through Map() and names straight from DrumNameTable. The table holds a record for
// each map but the names of one map at a time, so LoadDrumMap has to come before reading another
// map's names. All of this lives in globals, which TearDown empties so that no test meets the maps
// of the one before.
class DrumMapFiles : public DefinitionFolderFixture {
protected:
    void TearDown() override
    {
        FreeDrumMaps();
        // free accepts null, so a test that never got a name table passes here too; clearing the
        // pointer keeps the next test from reading freed names.
        free(DrumNameTable);
        DrumNameTable = nullptr;
        DrumMapCount = 0;
        // A zero as the first character is enough to make each path an empty string.
        for (auto& path : DrumMapPaths)
            path[0] = 0;
        LowMemoryFlag = 0;
        DefinitionFolderFixture::TearDown();
    }

    // A map file of MAP lines (note, value) and DEFAULTS lines (key, value).
    static std::string MapFile(std::initializer_list<std::pair<int, std::string>> notes,
                               std::initializer_list<std::pair<int, std::string>> defaults = {})
    {
        std::string text = "[MAP]\r\n";
        for (const auto& note : notes)
            text += std::to_string(note.first) + "=" + note.second + "\r\n";
        // Without defaults the section header is left out as well, so the file has no DEFAULTS
        // section rather than an empty one.
        if (defaults.size()) {
            text += "[DEFAULTS]\r\n";
            for (const auto& entry : defaults)
                text += std::to_string(entry.first) + "=" + entry.second + "\r\n";
        }
        return text;
    }

    // Copies one record out of the locked global memory, so the caller holds no lock and can
    // compare the copy with a later one. EXPECT_LT records a failure without leaving the method,
    // so tests assert DrumMapCount before they call this.
    static DrumMap Map(int number)
    {
        EXPECT_LT(number, DrumMapCount);
        const auto* maps = static_cast<const DrumMap*>(GlobalLock(DrumMapTable));
        DrumMap map = maps[number];
        GlobalUnlock(DrumMapTable);
        return map;
    }

    // The index file of map names in the program's folder.
    void WriteIndex(std::initializer_list<std::pair<int, std::string>> names)
    {
        // The keys are map numbers, counted as in DrumMapPaths: entry 0 names the map whose path
        // is DrumMapPaths[0].
        std::string text = "[DRUMMAPS]\r\n";
        for (const auto& name : names)
            text += std::to_string(name.first) + "=" + name.second + "\r\n";
        Write(Folder(L"DEVICES"), L"DRUMMAPS.INI", text);
    }
};

TEST_F(DrumMapFiles, NoFilesGiveNoMapsAndNoNameTable)
{
    LoadDrumMaps();
    EXPECT_EQ(DrumMapCount, 0);
    EXPECT_EQ(DrumMapTable, nullptr);
    EXPECT_EQ(DrumNameTable, nullptr);
    LoadDrumMap(0);   // harmless without maps
    // With neither table present, returning from the call is the whole check.
    DrumMap edited = {};
    CopyDrumMap(edited);
}

// Each row: a MAP value and the note entry it gives (byte 0, byte 1).
TEST_F(DrumMapFiles, EachMapLineGivesHeadPositionAndStem)
{
    // The value's fields are name, head, position and stem. Head keeps its low four bits, position
    // its low byte, and any nonzero stem sets 0x80: 99999 is 0x1869F, giving 0x8F and 0x9F, and
    // -300 ends in 0xD4, giving 0x84 and 0xD4. A null name marks the row whose name is checked
    // after the loop.
    struct Case {
        int note;
        std::string value;
        uint8_t head, position;
        const wchar_t* name;
    };
    // Longer than the 127 characters read, so the cut falls before the first comma and the numbers
    // behind it are lost: head, position and stem all come out as 0.
    const std::string longName(200, 'L');
    const Case cases[] = {
        {36, "Kick,1,5,1", 0x81, 5, L"Kick"},
        {38, "Snare", 0x00, 0, L"Snare"},                      // no commas: head 0, position 0, stem down
        {40, "Rim,3,6,0", 0x03, 6, L"Rim"},
        {41, "Missing,3", 0x03, 0, L"Missing"},                // missing fields read as 0
        {42, "Letters,x,x,x", 0x00, 0, L"Letters"},
        {43, "Big,99999,99999,99999", 0x8F, 0x9F, L"Big"},     // low bits and low byte kept
        {44, "Negative,-300,-300,-300", 0x84, 0xD4, L"Negative"},
        {45, "A Drum Name Longer Than Thirty One,2,4,1", 0x82, 4, L"A Drum Name Longer Than Thirty "},
        {46, longName + ",2,6,1", 0x00, 0, nullptr},           // the value is read up to 127 characters
        {47, "Unplaced,0,-2,1", 0x80, 0xFE, L"Unplaced"},
    };
    std::string text = "[MAP]\r\n";
    for (const Case& c : cases)
        text += std::to_string(c.note) + "=" + c.value + "\r\n";
    Write(Folder(L"Drum Maps"), L"kit.map", text);

    LoadDrumMaps();
    ASSERT_EQ(DrumMapCount, 1);
    const DrumMap map = Map(0);
    ASSERT_NE(DrumNameTable, nullptr);
    // LoadDrumMaps has already loaded the names of map 0, so no LoadDrumMap call is needed here.
    EXPECT_EQ(DrumNameTable->loadedMap, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(map.entry[c.note][0], c.head) << c.value;
        EXPECT_EQ(map.entry[c.note][1], c.position) << c.value;
        if (c.name) {
            EXPECT_STREQ(DrumNameTable->noteNames[c.note], c.name) << c.value;
        }
    }
    EXPECT_EQ(std::wstring(DrumNameTable->noteNames[46]), std::wstring(31, L'L'));
    // Notes the file does not name are not mapped.
    EXPECT_EQ(map.entry[60][0], 0x80);
    // Read as signed, -128 marks a note without a mapping; it differs from the -2 (0xFE) of note
    // 47, which has a name but no place.
    EXPECT_EQ(static_cast<int8_t>(map.entry[60][1]), -128);
    EXPECT_STREQ(DrumNameTable->noteNames[60], L"UnMapped");
}

// slot[p + 1] holds the default note of position p, and the DEFAULTS keys count the same way: key
// 6 and slot[6] both belong to position 5. A slot of -1 means no default.
TEST_F(DrumMapFiles, DefaultNotesComeFromTheFileOrTheLowestNotePlaced)
{
    // Note 36 stands before 35 on position 5, so taking the first line instead of the lowest note
    // would fail.
    const std::wstring folder = Folder(L"Drum Maps");
    // Positions 5 and 6 hold two notes each; position 3 one.
    const auto notes = {std::pair<int, std::string>{36, "Kick,1,5,1"}, {35, "Low Kick,2,5,1"},
                        {38, "Snare,1,6,1"}, {40, "Snare 2,2,6,1"}, {49, "Crash,3,3,1"},
                        {50, "Unplaced,0,-2,1"}};
    Write(folder, L"a-without-defaults.map", MapFile(notes));
    Write(folder, L"b-with-defaults.map",
          MapFile(notes, {{6, "36"},          // position 5: the file's choice
                          {7, "50"},          // position 6: an unplaced drum, replaced by the lowest
                          {4, "x"},           // position 3: "x" reads as note 0, which is not placed
                          {1, "292"}}));      // position 0: the low byte, note 36, placed elsewhere
    LoadDrumMaps();
    ASSERT_EQ(DrumMapCount, 2);
    for (int i = 0; i < 2; ++i) {
        // The path tells which file became map i, so the test does not depend on the order in
        // which the folder lists them.
        const std::wstring path = DrumMapPaths[i];
        const bool withDefaults = path.find(L"b-with-defaults") != std::wstring::npos;
        SCOPED_TRACE(withDefaults ? "with defaults" : "without defaults");
        const DrumMap map = Map(i);
        EXPECT_EQ(map.slot[6], withDefaults ? 36 : 35);
        EXPECT_EQ(map.slot[7], 38);
        EXPECT_EQ(map.slot[4], 49);
        // 292 - 256 is 36. The entry stands because note 36 is placed, though on position 5;
        // without an entry nothing sits on position 0 and the slot stays -1.
        EXPECT_EQ(map.slot[1], withDefaults ? 36 : -1);
        EXPECT_EQ(map.slot[9], -1);
        EXPECT_EQ(map.slot[0], -1);
    }
}

TEST_F(DrumMapFiles, EveryFileIsAMapInFolderOrderUpTo256)
{
    const std::wstring folder = Folder(L"Drum Maps");
    // Neither the extension nor the content decides what counts as a map: these three files each
    // take a number and simply map nothing.
    Write(folder, L"not a map.txt", "just some text\r\n");
    Write(folder, L"empty", "");
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    Write(folder, L"binary", std::string("\x00\xFF\x10\x80", 4));
    const std::wstring user = Write(Folder(L"Wexa\\Stavio 5\\Drum Maps", true), L"user.map",
                                    MapFile({{36, "User Kick,1,5,1"}}));
    const RemovedAfterwards removeUserMap{user};
    LoadDrumMaps();
    ASSERT_EQ(DrumMapCount, 4);
    EXPECT_EQ(std::wstring(DrumMapPaths[3]), user) << "the user's maps after the program's";
    for (int i = 0; i < 3; ++i) {
        const DrumMap map = Map(i);
        for (int note = 0; note < 128; ++note) {
            ASSERT_EQ(static_cast<int8_t>(map.entry[note][1]), -128) << i << " note " << note;
        }
        for (int8_t slot : map.slot)
            EXPECT_EQ(slot, -1);
    }
    // Loading a map that names nothing still fills the names; both ends of the array are looked
    // at.
    LoadDrumMap(1);
    EXPECT_STREQ(DrumNameTable->noteNames[0], L"UnMapped");
    EXPECT_STREQ(DrumNameTable->noteNames[127], L"UnMapped");
    LoadDrumMap(3);
    EXPECT_STREQ(DrumNameTable->noteNames[36], L"User Kick");

    // Three hundred files: the first 256 are maps.
    FreeDrumMaps();
    // With the three odd files from above the program's folder now holds 303 files, more than the
    // table takes, so the user's map gets no place.
    for (int i = 0; i < 300; ++i)
        Write(folder, L"kit" + std::to_wstring(i) + L".map", MapFile({{36, "Kick,1,5,1"}}));
    LoadDrumMaps();
    EXPECT_EQ(DrumMapCount, kMaxDrumMaps);
    EXPECT_EQ(GlobalSize(DrumMapTable), kMaxDrumMaps * sizeof(DrumMap));
    for (int i = 0; i < kMaxDrumMaps; ++i)
        ASSERT_NE(std::wstring(DrumMapPaths[i]), user) << "the program's folder fills the table first";
}

TEST_F(DrumMapFiles, NamesLoadOnlyForAnotherMapAndTheMapNameComesFromTheIndex)
{
    const std::wstring folder = Folder(L"Drum Maps");
    Write(folder, L"kit.map", MapFile({{36, "Kick,1,5,1"}}));
    Write(folder, L"other.map", MapFile({{36, "Other Kick,1,5,1"}}));
    WriteIndex({{0, "Rock Kit"}, {1, "NOT_IN_USE"}});
    LoadDrumMaps();
    ASSERT_EQ(DrumMapCount, 2);
    // Either file may come first, while the index names go by number. The test finds out which one
    // is map 0 and expects "Rock Kit" for that one.
    const int kit = std::wstring(DrumMapPaths[0]).find(L"kit.map") != std::wstring::npos ? 0 : 1;
    const int other = 1 - kit;
    const wchar_t* const kitName = kit == 0 ? L"Rock Kit" : L"";
    EXPECT_EQ(DrumNameTable->loadedMap, 0);
    EXPECT_STREQ(DrumNameTable->mapName, kit == 0 ? L"Rock Kit" : L"") << "NOT_IN_USE names no map";

    // The file changes: the loaded map's names stay until another map was loaded.
    LoadDrumMap(kit);
    // The names of this map are loaded already, so the next call does not read the file again and
    // "Kick" stays. Only going to the other map and back brings "New Kick".
    Write(folder, L"kit.map", MapFile({{36, "New Kick,1,5,1"}}));
    LoadDrumMap(kit);
    EXPECT_STREQ(DrumNameTable->noteNames[36], L"Kick");
    EXPECT_STREQ(DrumNameTable->mapName, kitName);
    LoadDrumMap(other);
    EXPECT_STREQ(DrumNameTable->noteNames[36], L"Other Kick");
    EXPECT_STREQ(DrumNameTable->mapName, kit == 0 ? L"" : L"Rock Kit") << "no other map's name is left there";
    LoadDrumMap(kit);
    EXPECT_STREQ(DrumNameTable->noteNames[36], L"New Kick");

    // Numbers outside the table change nothing.
    for (int number : {-1, 2, 255, 0xFFFF}) {
        // With two maps, 2 is the first number past the table.
        LoadDrumMap(number);
        EXPECT_EQ(DrumNameTable->loadedMap, kit) << number;
    }

    // A long name is cut to 31 characters; a missing entry names nothing.
    WriteIndex({{0, std::string(40, 'N')}});
    // Map 0 may be the loaded one, and loading it again would keep the old name. Going through the
    // other map first makes sure that the new index is read in either order.
    LoadDrumMap(other);
    LoadDrumMap(0);
    EXPECT_EQ(std::wstring(DrumNameTable->mapName), std::wstring(31, L'N'));
    LoadDrumMap(1);
    EXPECT_STREQ(DrumNameTable->mapName, L"");
}

TEST_F(DrumMapFiles, AnEditedMapIsStoredUnderTheLoadedMapWithItsDefaultsBroughtUpToDate)
{
    const std::wstring folder = Folder(L"Drum Maps");
    Write(folder, L"kit.map", MapFile({{36, "Kick,1,5,1"}}));
    Write(folder, L"other.map", MapFile({{38, "Snare,1,6,1"}}));
    LoadDrumMaps();
    ASSERT_EQ(DrumMapCount, 2);
    const DrumMap before0 = Map(0);
    DrumMap edited = Map(1);
    edited.entry[60][0] = 0x02;
    edited.entry[60][1] = 9;
    // Bytes of 0xFF read as -1 in the signed slots, so the 60 found later in slot[10] can only
    // come from CopyDrumMap working out the defaults anew.
    memset(edited.slot, 0xFF, sizeof edited.slot);
    // CopyDrumMap takes no map number; it stores under DrumNameTable->loadedMap, which start-up
    // left at 0.
    LoadDrumMap(1);
    CopyDrumMap(edited);
    const DrumMap stored = Map(1);
    EXPECT_EQ(stored.entry[60][1], 9);
    EXPECT_EQ(stored.slot[10], 60) << "position 9's default is the note placed there";
    const DrumMap first = Map(0);
    EXPECT_EQ(memcmp(&first, &before0, sizeof(DrumMap)), 0);

    // No map loaded, or a loaded number past the table: nothing is stored.
    for (uint16_t loaded : {uint16_t(0xFFFF), uint16_t(2)}) {
        DrumNameTable->loadedMap = loaded;
        DrumMap other = before0;
        // The copy differs from both stored maps, so storing it under either number would show in
        // the comparisons below.
        other.entry[70][1] = 3;
        CopyDrumMap(other);
        const DrumMap now0 = Map(0);
        const DrumMap now1 = Map(1);
        EXPECT_EQ(memcmp(&now0, &before0, sizeof(DrumMap)), 0) << loaded;
        EXPECT_EQ(memcmp(&now1, &stored, sizeof(DrumMap)), 0) << loaded;
    }
}

} // namespace
