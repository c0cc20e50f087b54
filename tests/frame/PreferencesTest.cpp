// The preferences in the registry as the program reads them at start-up and
// writes them at exit: a first run, a round trip over every subkey, the
// stored form of the values, values that are wrong in kind or range, and the
// end of a session.
//
// The program runs beside the virtual MIDI device (two outputs, two inputs)
// with the MIDI timing library bound, as on a machine with a synthesizer.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Checks the loading and saving of preferences from both sides: the values in the registry and the
// state in the program's globals and the MIDI library. The Put helpers write registry data
// directly, and GetValue and DumpRoot read it the same way, so the program's own reading and
// writing code is not used to check itself. StartUp imitates a program start and SavePreferences
// does the writing of an exit; a round trip sets values, saves, starts and compares. The fixture
// deletes the whole preference key around each test and puts shared tables back, while the MIDI
// library is bound once, before the first test.
class MidiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // If the library cannot be bound, this returns before the devices are listed, and
        // googletest then runs none of the tests.
        ASSERT_EQ(BindMidiLibrary(), 0);
        EnumerateMidiDevices();
    }
};

// Registered while the globals are set up, before the tests start. Googletest takes ownership of
// the object and deletes it.
const ::testing::Environment* const g_midi = ::testing::AddGlobalTestEnvironment(new MidiEnvironment);

// Everything under this key is deleted before and after each test, so it has to name a key that
// holds nothing meant to last.
const std::wstring kRoot = STAVIO_PREFERENCE_ROOT;

// ---------------------------------------------------------------------------
// The registry as a user's tools see it

struct StoredValue {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    // Kind and bytes both count: the same text with and without its terminator are two different
    // values.
    bool operator==(const StoredValue& other) const { return type == other.type && bytes == other.bytes; }
};

// An empty subkey stands for the root itself. Levels that are missing on the way are created, so
// "Fonts\Lyric" can be written straight after the root was deleted. A failed ASSERT leaves only
// this function; the calling test goes on.
void PutValue(const std::wstring& subkey, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    const std::wstring path = subkey.empty() ? kRoot : kRoot + L"\\" + subkey;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutNumber(const std::wstring& subkey, const wchar_t* name, int32_t value)
{
    // Negative numbers are stored as their 32-bit pattern, so -1 becomes 0xFFFFFFFF.
    PutValue(subkey, name, REG_DWORD, &value, 4);
}

// A text with its terminator; withTerminator false stores the characters alone.
void PutText(const std::wstring& subkey, const wchar_t* name, const std::wstring& text, bool withTerminator = true)
{
    // The size is in bytes: "Yes" takes 8 with its terminator and 6 without. c_str() ends in a
    // terminator either way, so the longer count stays inside the string.
    PutValue(subkey, name, REG_SZ, text.c_str(), DWORD((text.size() + (withTerminator ? 1 : 0)) * sizeof(wchar_t)));
}

// Asks twice, first without a buffer for the kind and size, then for the bytes. Returns false when
// the key or the value is missing.
bool GetValue(const std::wstring& subkey, const wchar_t* name, StoredValue* value)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kRoot + L"\\" + subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value->type, nullptr, &size);
    value->bytes.resize(size);
    // A value of size 0 needs no second call and counts as found, with no bytes.
    if (status == ERROR_SUCCESS && size)
        status = RegQueryValueExW(key, name, nullptr, &value->type, value->bytes.data(), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// A REG_DWORD as stored, or a marker when it is missing or of another kind.
int64_t StoredNumber(const std::wstring& subkey, const wchar_t* name)
{
    StoredValue value;
    // INT64_MIN lies outside the range of a 32-bit number, so the marker can never equal a stored
    // one.
    if (!GetValue(subkey, name, &value) || value.type != REG_DWORD || value.bytes.size() != 4)
        return INT64_MIN;
    // Going through int32_t keeps the sign: a stored 0xFFFFFFFF comes back as -1 and not as
    // 4294967295.
    int32_t number;
    memcpy(&number, value.bytes.data(), 4);
    return number;
}

// The bytes of a REG_SZ text with its terminator, as stored.
StoredValue TextValue(const std::wstring& text)
{
    StoredValue value;
    value.type = REG_SZ;
    // The terminator is counted, so even an empty text is expected as two bytes and not as none.
    value.bytes.resize((text.size() + 1) * sizeof(wchar_t));
    memcpy(value.bytes.data(), text.c_str(), value.bytes.size());
    return value;
}

// Every value under the root by its path.
void DumpKey(HKEY key, const std::wstring& path, std::map<std::wstring, StoredValue>& out)
{
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256;
        // Names and values have to fit these buffers, because any error ends the loop just as the
        // end of the list does. Each call overwrites the sizes with the lengths it found, so they
        // are set anew on every round.
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // The bar sets the value name apart from the path: ControlPoints under Flags gets the key
        // "\Flags|ControlPoints".
        out[path + L"|" + name] = StoredValue{type, std::vector<uint8_t>(data, data + size)};
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256;
        if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            // Goes down one level, adding to the same map. The recursion ends at keys that have no
            // subkeys.
            DumpKey(child, path + L"\\" + name, out);
            RegCloseKey(child);
        }
    }
}

std::map<std::wstring, StoredValue> DumpRoot()
{
    std::map<std::wstring, StoredValue> values;
    HKEY root;
    // A root that does not exist gives an empty map, just like one without values, so a size of 0
    // covers both.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRoot.c_str(), 0, KEY_READ, &root) == ERROR_SUCCESS) {
        DumpKey(root, L"", values);
        RegCloseKey(root);
    }
    return values;
}

// Counts direct children only. A missing key gives -1 and a key without children 0, so a test for
// at least 0 asks whether the key exists.
int SubkeyCount(const std::wstring& subkey)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kRoot + L"\\" + subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return static_cast<int>(count);
}

// ---------------------------------------------------------------------------
// The program's side

ClickSettings LibraryClick()
{
    // Read from the library itself, so the tests see what really reached it. Zeroed first, which
    // leaves no stray bytes if a field is not filled.
    ClickSettings click = {};
    MidiFunctions.PLGetClickSettings(&click);
    return click;
}

ThruSettings LibraryThru()
{
    ThruSettings thru = {};
    MidiFunctions.PLGetThruSettings(&thru);
    return thru;
}

std::vector<UserExpression> Expressions()
{
    std::vector<UserExpression> all;
    // Without a table, or with no entries in it, there is nothing to lock and the result is empty.
    if (!UserExpressionTable || UserExpressionCount <= 0)
        return all;
    const auto* table = static_cast<const UserExpression*>(GlobalLock(UserExpressionTable));
    // Copied while the table is locked, so that the result stays valid after the unlock and
    // through later changes to the table.
    all.assign(table, table + UserExpressionCount);
    GlobalUnlock(UserExpressionTable);
    return all;
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values left behind by an earlier run would otherwise be read as the user's preferences.
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
        // These copies have two uses: TearDown puts them back, and StartUp takes the window
        // records and colours from them as the built-in values of a fresh program.
        memcpy(m_table, WindowTable, sizeof m_table);
        memcpy(m_records, SavedWindowRecords, sizeof m_records);
        m_colors = PreferenceColors;
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
        memcpy(WindowTable, m_table, sizeof m_table);
        memcpy(SavedWindowRecords, m_records, sizeof m_records);
        PreferenceColors = m_colors;
        // What was not copied in SetUp is put into a known state instead: measure numbers zeroed,
        // preferences at their defaults, the recent files emptied by their first character, and
        // the mark of an ending session cleared.
        memset(PreferenceMeasureNumbers, 0, sizeof PreferenceMeasureNumbers);
        SetDefaultPreferences();
        for (wchar_t* entry : RecentFileList)
            entry[0] = 0;
        ShuttingDown = 0;
    }

    // What a start of the program does with the preferences: the work
    // buffers sized for the stored expressions, the built-in defaults, then
    // what the registry holds.
    // The colours of new scores are built in until read; keepColors starts
    // from those the program has now.
    void StartUp(bool keepColors = false)
    {
        FreeWorkBuffers();
        ASSERT_EQ(AllocateWorkBuffers(), 1);
        CheckRequiredFonts();
        // A second start within one process would still see what the first one loaded. Records,
        // measure numbers, colours and export type therefore go back to their starting values
        // here, before anything is read.
        memcpy(SavedWindowRecords, m_records, sizeof m_records);
        memset(PreferenceMeasureNumbers, 0, sizeof PreferenceMeasureNumbers);
        if (!keepColors)
            PreferenceColors = m_colors;
        PreferenceExportType = 1;
        // The defaults have to come before the load; set afterwards, they would overwrite what was
        // read from the registry.
        SetDefaultPreferences();
        LoadPreferences();
        LoadRecentFiles();
    }

    WindowEntry m_table[kWindowTableEntries];
    SavedWindowRecord m_records[kSavedWindowRecords];
    ColorSettings m_colors;
};

// ---------------------------------------------------------------------------
// A first run

TEST_F(PreferencesTest, AFirstRunHasTheClickOnAndStoresTheDefaultExpressionsAtOnce)
{
    // Turned off by hand, so that a click that is on afterwards must come from the start.
    MidiFunctions.PLTurnOnClick(0);
    StartUp();

    EXPECT_EQ(MidiFunctions.PLClickIsOn(), 1);
    EXPECT_EQ(SavedWindowRecords[kSavedScoreRecord].open, 1);
    EXPECT_EQ(SavedWindowRecords[kSavedFirstPaletteRecord].open, 1);   // Notes
    EXPECT_EQ(SavedWindowRecords[kSavedFirstPaletteRecord + 1].open, 0);
    EXPECT_EQ(SavedWindowRecords[kSavedToolbarRecord].open, 1);
    EXPECT_EQ(SavedWindowRecords[kSavedFrameRecord].open, SW_SHOWMAXIMIZED);
    // 0x04 + 0x10 + 0x20 + 0x40: printing the rhythm staff, following playback, and the automatic
    // beams and spacing are on. The control points, bit 0x01, are off.
    EXPECT_EQ(PreferenceFlags, 0x74);
    EXPECT_EQ(PreferenceDisplay, 0x40);      // the background texture
    // Index 3 is the sixteenth, a quarter of the 240 ticks that a quarter note has.
    EXPECT_EQ(ShortestNoteIndex, 3);
    EXPECT_EQ(ShortestNoteTicks, 60);
    const ClickSettings click = LibraryClick();
    EXPECT_EQ(click.Device, 1);
    // The library counts channels from 0, so this is MIDI channel 10.
    EXPECT_EQ(click.Bar.Channel, 9);
    EXPECT_EQ(click.Bar.Pitch, 34);
    EXPECT_EQ(click.Beat.Velocity, 77);
    EXPECT_EQ(click.Beat.Duration, 15);

    // Twenty-seven expressions, in the table and under "Expressions\0" to "\26".
    const std::vector<UserExpression> expressions = Expressions();
    // An ASSERT, because the rows below index the vector up to 26.
    ASSERT_EQ(expressions.size(), 27u);
    EXPECT_EQ(SubkeyCount(L"Expressions"), 27);
    const uint16_t times = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes]);
    struct Row {
        int index;
        const wchar_t* text;
        uint16_t size;
        uint16_t style;
    } rows[] = {{0, L"cresc.", 12, 3}, {7, L"ritardando", 14, 3}, {11, L"Tempo 1", 16, 1},
                {20, L"Allegretto de capo", 16, 1}, {26, L"Tranquillo", 16, 1}};
    for (const Row& row : rows) {
        const UserExpression& e = expressions[row.index];
        EXPECT_STREQ(e.text, row.text) << row.index;
        // In memory the font is an index into the table of faces, in the registry it is a name.
        // Each row therefore checks the same font in both forms.
        EXPECT_EQ(e.font, times) << row.index;
        EXPECT_EQ(e.size, row.size) << row.index;
        EXPECT_EQ(e.style, row.style) << row.index;
        const std::wstring key = L"Expressions\\" + std::to_wstring(row.index);
        StoredValue text;
        ASSERT_TRUE(GetValue(key, L"Text", &text)) << row.index;
        EXPECT_EQ(text, TextValue(row.text)) << row.index;
        StoredValue face;
        ASSERT_TRUE(GetValue(key, L"Font", &face)) << row.index;
        EXPECT_EQ(face, TextValue(L"Times New Roman")) << row.index;
        EXPECT_EQ(StoredNumber(key, L"Size"), row.size) << row.index;
        EXPECT_EQ(StoredNumber(key, L"Style"), row.style) << row.index;
    }

    // The next start reads them and adds none.
    StartUp();
    // Still 27 and not 54: the defaults are added only when no expression is stored.
    EXPECT_EQ(Expressions().size(), 27u);
    EXPECT_EQ(SubkeyCount(L"Expressions"), 27);
}

// ---------------------------------------------------------------------------
// Every subkey through an exit and a start

// Values other than the defaults in every preference.
void SetEveryPreference()
{
    // Writes to the program's globals and the MIDI library only, not to the registry.
    // ExpectEveryPreference repeats these values, so a change to one of the two needs the same
    // change in the other.
    RecordSettings.SplitPitch = 48;
    RecordSettings.SplitNotes = 0;
    RecordSettings.EnterKeyRecords = 1;
    RecordSettings.RecordNotes = 0;
    RecordSettings.RecordPitchBend = 0;
    RecordSettings.RecordModulation = 0;
    RecordKeyPressure = 0;
    AllowTriplets = 0;
    AutoAlignPlayback = 0;
    // Only the index is set. The tick count has to be worked out by the load: index 1 is 240
    // ticks, 3 is 60 and 5 is 15.
    ShortestNoteIndex = 5;

    // Besides a real device, the ports take both special values, the MIDI mapper and none, so each
    // of these makes the trip through the registry too.
    MidiFunctions.PLAssignPort(0, 1);
    MidiFunctions.PLAssignPort(1, kDeviceMidiMapper);
    MidiFunctions.PLAssignPort(2, 1);
    MidiFunctions.PLAssignPort(3, kDeviceNone);
    MidiFunctions.PLSetSendSync(0, 0);
    MidiFunctions.PLSetSendSync(1, 1);
    SyncSource = 1;

    // Pitch, channel, velocity and duration differ between the bar and the beat click, so values
    // that change places on the way are noticed.
    ClickSettings click = {1, {1, 30, 4, 76, 100}, 0, {0, 12, 15, 81, 90}, 0};
    MidiFunctions.PLSetupClick(&click);
    ClickOnlyWhenRecording = 1;
    PrerollClick = 1;
    // A first run turns the click on, so off is the value that shows it was stored.
    MidiFunctions.PLTurnOnClick(0);

    ThruChannelChoice = 5;
    // The masks match channel choice 5. The AND mask 0xF0 clears the channel in the low four bits
    // of a status byte and the OR mask 4 puts in channel 5, counted from 0: 0x92 becomes 0x90 and
    // then 0x94.
    const ThruSettings thru = {1, 4, 0xF0};
    MidiFunctions.PLSetupThru(&thru);
    MidiFunctions.PLTurnOnThru(1);
    ThruFollowsStaff = 0;

    // The Staff Sheet closed maximised, the Clefs palette (entry 21) open and
    // the Graphics palette (22) closed, each palette somewhere else.
    SavedWindowRecords[kSavedStaffSheetRecord].open = SW_SHOWMAXIMIZED;
    const int32_t sheet[4] = {70, 30, 470, 330};
    memcpy(WindowTable[kStaffSheetWindow].rect, sheet, sizeof sheet);
    // Left and right move by the same amount, as do top and bottom, so each palette gets a place
    // of its own and keeps its size. Entry 21 moves 105 to the right and 63 down.
    for (int entry = kFirstPaletteWindow; entry <= kColorPanelWindow; ++entry) {
        WindowTable[entry].open = entry == 21 || entry == 27;
        WindowTable[entry].rect[0] += 5 * entry;
        WindowTable[entry].rect[1] += 3 * entry;
        WindowTable[entry].rect[2] += 5 * entry;
        WindowTable[entry].rect[3] += 3 * entry;
    }
    WindowTable[kKeyboardWindow].open = 1;
    WindowTable[kToolbarWindow].open = 0;

    // Faces alternate, sizes count up from 8, and the other two fields run through 0 to 7 and 0 to
    // 2, so neighbouring styles differ and a mix-up between them shows. The line height in word5
    // is not set here; the load has to supply it.
    for (int style = 0; style < kPrefTextStyleCount; ++style) {
        TextStyleRecord& record = PreferenceTextStyles[style];
        record.font = static_cast<uint16_t>(RequiredFaceIndexes[style % 2 ? kFaceTahoma : kFaceTimes]);
        record.size = static_cast<uint16_t>(8 + style);
        record.style = static_cast<uint16_t>(style % 8);
        record.word4 = static_cast<uint16_t>(style % 3);
    }

    // The last byte, 0x83, is -125 when read as a signed number, which is how the registry is
    // expected to hold it.
    const uint8_t numbers[5] = {0x03, 0, 2, 4, 0x83};
    memcpy(PreferenceMeasureNumbers, numbers, 5);
    // Compared with the default 0x74, this turns the three bits of 0x70 off and the two of 0x03
    // on.
    PreferenceFlags = 0x07;
    PreferenceDisplay = 0x08 | 0x20 | 0x40;
    // Above 127 on purpose: passing through a signed byte would turn it into -56.
    PreferenceExportType = 200;

    // Five strings are in use, but all eight pitches are set, and the ones beyond the fifth have
    // to come back as well.
    PreferenceTablature = TablatureSetup{5, {40, 45, 50, 55, 59, 64, 70, 75}};
    ColorSettings& colors = PreferenceColors;
    // One array holds several lists of colour choices: 3 to 5 are single colours, 6 to 13 the
    // eight voices and 14 to 77 the sixty-four staves.
    for (int i = 0; i < 8; ++i)
        colors.choice[6 + i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < 64; ++i)
        colors.choice[14 + i] = static_cast<uint8_t>(i % 16);
    for (int i = 0; i < 16; ++i)
        colors.custom[i] = RGB(i, 2 * i, 3 * i);
    colors.choice[3] = 7;
    colors.choice[4] = 9;
    colors.choice[5] = 15;

    MidiFunctions.PLSetNewDataMessageInterval(900);
    PlaybackLeadTime = 3000;

    for (wchar_t* entry : RecentFileList)
        entry[0] = 0;
    // The newest file goes to the front of the list, so after both calls newer.stv is entry 0,
    // which the registry keeps as File1.
    UpdateRecentFiles(0, L"C:\\Scores\\older.stv");
    UpdateRecentFiles(0, L"C:\\Scores\\newer.stv");
}

void ExpectEveryPreference()
{
    EXPECT_EQ(RecordSettings.SplitPitch, 48);
    EXPECT_EQ(RecordSettings.SplitNotes, 0);
    EXPECT_EQ(RecordSettings.EnterKeyRecords, 1);
    EXPECT_EQ(RecordSettings.RecordNotes, 0);
    // SetEveryPreference leaves this one alone, so it shows the default among neighbours that were
    // all turned off.
    EXPECT_EQ(RecordSettings.RecordProgramChange, 1);
    EXPECT_EQ(RecordSettings.RecordPitchBend, 0);
    EXPECT_EQ(RecordSettings.RecordModulation, 0);
    EXPECT_EQ(RecordKeyPressure, 0);
    EXPECT_EQ(AllowTriplets, 0);
    EXPECT_EQ(AutoAlignPlayback, 0);
    EXPECT_EQ(ShortestNoteIndex, 5);
    EXPECT_EQ(ShortestNoteTicks, 15);

    EXPECT_EQ(MidiFunctions.PLPortAssignment(0), 1);
    EXPECT_EQ(MidiFunctions.PLPortAssignment(1), kDeviceMidiMapper);
    EXPECT_EQ(MidiFunctions.PLPortAssignment(2), 1);
    EXPECT_EQ(MidiFunctions.PLPortAssignment(3), kDeviceNone);
    EXPECT_EQ(MidiFunctions.PLSendSyncSetting(0), 0);
    EXPECT_EQ(MidiFunctions.PLSendSyncSetting(1), 1);
    EXPECT_EQ(SyncSource, 1);

    const ClickSettings click = LibraryClick();
    const ClickSettings expected = {1, {1, 30, 4, 76, 100}, 0, {0, 12, 15, 81, 90}, 0};
    EXPECT_EQ(memcmp(&click, &expected, sizeof click), 0);
    EXPECT_EQ(ClickOnlyWhenRecording, 1);
    EXPECT_EQ(PrerollClick, 1);
    EXPECT_EQ(MidiFunctions.PLClickIsOn(), 0);

    const ThruSettings thru = LibraryThru();
    EXPECT_EQ(thru.Output, 1);
    EXPECT_EQ(thru.OrMask, 4);
    EXPECT_EQ(thru.AndMask, 0xF0);
    EXPECT_EQ(ThruChannelChoice, 5);
    EXPECT_EQ(MidiFunctions.PLThruIsOn(), 1);
    EXPECT_EQ(ThruFollowsStaff, 0);

    EXPECT_EQ(SavedWindowRecords[kSavedScoreRecord].open, 0);    // no score was open
    EXPECT_EQ(SavedWindowRecords[kSavedStaffSheetRecord].open, SW_SHOWMAXIMIZED);
    const int32_t sheet[4] = {70, 30, 470, 330};
    EXPECT_EQ(memcmp(WindowTable[kStaffSheetWindow].rect, sheet, sizeof sheet), 0);
    for (int entry = kFirstPaletteWindow; entry <= kColorPanelWindow; ++entry) {
        // The palettes stand in the same order in the window table and in the saved records, so
        // the distance from the first palette is the same in both.
        const int record = kSavedFirstPaletteRecord + entry - kFirstPaletteWindow;
        EXPECT_EQ(SavedWindowRecords[record].open, entry == 21 || entry == 27 ? 1 : 0) << entry;
        // The saved left and top, the built-in width and height.
        EXPECT_EQ(WindowTable[entry].rect[0], SavedWindowRecords[record].rect[0]) << entry;
        EXPECT_EQ(WindowTable[entry].rect[1], SavedWindowRecords[record].rect[1]) << entry;
        EXPECT_EQ(WindowTable[entry].rect[2] - WindowTable[entry].rect[0],
                  SavedWindowRecords[record].rect[2] - SavedWindowRecords[record].rect[0])
            << entry;
    }
    EXPECT_EQ(SavedWindowRecords[kSavedKeyboardRecord].open, 1);
    EXPECT_EQ(SavedWindowRecords[kSavedToolbarRecord].open, 0);

    for (int style = 0; style < kPrefTextStyleCount; ++style) {
        const TextStyleRecord& record = PreferenceTextStyles[style];
        EXPECT_EQ(record.font, RequiredFaceIndexes[style % 2 ? kFaceTahoma : kFaceTimes]) << style;
        EXPECT_EQ(record.size, 8 + style) << style;
        EXPECT_EQ(record.style, style % 8) << style;
        // Only a range is checked for word5 after this, since the exact height depends on the
        // installed font.
        EXPECT_EQ(record.word4, style % 3) << style;
        // The line height is the face's height at its size: a little more than the size.
        EXPECT_GE(record.word5, record.size) << style;
        EXPECT_LE(record.word5, 2 * record.size) << style;
    }

    const uint8_t numbers[5] = {0x03, 0, 2, 4, 0x83};
    EXPECT_EQ(memcmp(PreferenceMeasureNumbers, numbers, 5), 0);
    EXPECT_EQ(PreferenceFlags, 0x07);
    EXPECT_EQ(PreferenceDisplay, 0x08 | 0x20 | 0x40);
    EXPECT_EQ(PreferenceExportType, 200);

    EXPECT_EQ(PreferenceTablature.strings, 5);
    const uint8_t strings[8] = {40, 45, 50, 55, 59, 64, 70, 75};
    EXPECT_EQ(memcmp(PreferenceTablature.pitch, strings, 8), 0);
    const ColorSettings& colors = PreferenceColors;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colors.choice[6 + i], i + 1) << i;
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(colors.choice[14 + i], i % 16) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(colors.custom[i], RGB(i, 2 * i, 3 * i)) << i;
    EXPECT_EQ(colors.choice[3], 7);
    EXPECT_EQ(colors.choice[4], 9);
    EXPECT_EQ(colors.choice[5], 15);
    EXPECT_EQ(ColorDisplayFlag, 1);

    EXPECT_EQ(MidiFunctions.PLNewDataMessageInterval(), 900);
    EXPECT_EQ(PlaybackLeadTime, 3000);

    EXPECT_STREQ(RecentFileList[0], L"C:\\Scores\\newer.stv");
    EXPECT_STREQ(RecentFileList[1], L"C:\\Scores\\older.stv");
    EXPECT_EQ(RecentFileList[2][0], 0);
}

TEST_F(PreferencesTest, EverySubkeyComesBackAfterAnExitAndAStart)
{
    // The first start has to come before the changes: it builds the expression table, from which
    // entry 2 is taken below.
    StartUp();
    SetEveryPreference();
    // An edited expression is stored at once, with the longest text there is.
    const std::wstring longest(63, L'x');
    UserExpression edited = Expressions()[2];
    // The text field has room for 64 characters with the terminator, so these 63 fill it exactly.
    wcscpy(edited.text, longest.c_str());
    ASSERT_EQ(SaveExpressions(2, &edited), 1);

    SavePreferences();
    // Taken before the second start, as the state that a later save has to reproduce.
    const std::map<std::wstring, StoredValue> stored = DumpRoot();
    StartUp();
    ExpectEveryPreference();
    ASSERT_EQ(Expressions().size(), 27u);
    EXPECT_EQ(std::wstring(Expressions()[2].text), longest);

    // Saved once more, the registry holds the same values to the byte.
    SavePreferences();
    // A value that the load altered without harm to the checks in memory would show up here as a
    // different byte.
    const std::map<std::wstring, StoredValue> again = DumpRoot();
    // The equal count rules out added values, and the search for each path rules out lost ones; it
    // takes both to show that the two sets are the same.
    EXPECT_EQ(again.size(), stored.size());
    for (const auto& [path, value] : stored) {
        auto found = again.find(path);
        ASSERT_NE(found, again.end()) << std::string(path.begin(), path.end());
        EXPECT_TRUE(found->second == value) << std::string(path.begin(), path.end());
    }
    // Every subkey is there.
    for (const wchar_t* subkey : PreferenceNames.subkeys)
        EXPECT_GE(SubkeyCount(subkey), 0) << std::string(subkey, subkey + wcslen(subkey));
    EXPECT_GE(SubkeyCount(L"MRUFiles"), 0);
}

TEST_F(PreferencesTest, ValuesAreStoredAsTextsWithTerminatorsAndFourByteNumbers)
{
    // Also stores the default expressions, but the rows below look at the other subkeys.
    StartUp();
    SetEveryPreference();
    SavePreferences();

    // Switches are stored as Yes or No, and some outputs as letters counted from A. MChannel and
    // BChannel hold the outputs of the bar and the beat click, 1 and 0, hence "B" and "A".
    struct TextRow {
        const wchar_t* subkey;
        const wchar_t* name;
        const wchar_t* text;
    } texts[] = {
        {L"Flags", L"ControlPoints", L"Yes"},   {L"Flags", L"FollowPlayback", L"No"},
        {L"Flags", L"ClickOn", L"No"},          {L"Flags", L"Metric Ruler", L"Yes"},
        {L"RecordInfo", L"SplitOn", L"No"},     {L"RecordInfo", L"Triplets", L"No"},
        {L"MIDIPorts", L"TxSyncB", L"Yes"},     {L"MIDIClick", L"MeasurePort", L"Yes"},
        {L"MIDIClick", L"MChannel", L"B"},      {L"MIDIClick", L"BChannel", L"A"},
        {L"MIDIClick", L"Pre-roll Play", L"Yes"}, {L"MIDIThru", L"Port", L"B"},
        {L"MIDIThru", L"On", L"Yes"},           {L"Colors", L"PrintInColor", L"Yes"},
        {L"MeasureNumbers", L"InABox", L"Yes"}, {L"Fonts\\Measure", L"Name", L"Tahoma"},
        {L"MRUFiles", L"File1", L"C:\\Scores\\newer.stv"},
    };
    for (const TextRow& row : texts) {
        StoredValue value;
        ASSERT_TRUE(GetValue(row.subkey, row.name, &value)) << std::string(row.name, row.name + wcslen(row.name));
        EXPECT_TRUE(value == TextValue(row.text)) << std::string(row.name, row.name + wcslen(row.name));
    }

    struct NumberRow {
        const wchar_t* subkey;
        const wchar_t* name;
        // Wide enough for the marker that StoredNumber returns for a missing value, so such a row
        // fails instead of matching by chance.
        int64_t value;
    } numbers[] = {
        // Each click value one name along: the bar click's channel under "MPitch".
        {L"MIDIClick", L"MPitch", 4},        {L"MIDIClick", L"MVelocity", 76},  {L"MIDIClick", L"MDuration", 100},
        {L"MIDIClick", L"BeatPort", 30},     {L"MIDIClick", L"BPitch", 15},     {L"MIDIClick", L"Record Only", 12},
        {L"MIDIPorts", L"PortB", -1},        {L"MIDIPorts", L"RxSyncPort", -2}, {L"MIDIPorts", L"Sync", 1},
        {L"MIDIThru", L"Channel", 5},        {L"RecordInfo", L"QuantizeNote", 5},
        {L"MeasureNumbers", L"MeasOrStaff", 2}, {L"MeasureNumbers", L"Offset", int8_t(0x83)},
        {L"Flags", L"ExportType", 200},      {L"Tab", L"NumStrings", 5},        {L"Tab", L"String8", 75},
        {L"Colors", L"NumVoices", 8},        {L"Colors", L"NumStaves", 64},     {L"Colors", L"NumColors", 16},
        {L"Colors", L"Color5", RGB(5, 10, 15)}, {L"Colors", L"Staff63", 15},    {L"Colors", L"Background", 15},
        {L"Buffers", L"GenerationTime", 900}, {L"Buffers", L"Duration", 3000},  {L"Fonts\\Tempo", L"Size", 37},
        {L"Windows\\Staff", L"Open", SW_SHOWMAXIMIZED}, {L"Windows\\Staff", L"Right", 470},
        // The Clefs palette is kept under "Graphics", the Graphics palette under "Clefs".
        {L"Windows\\Graphics", L"Open", 1},  {L"Windows\\Clefs", L"Open", 0},  {L"Windows\\Symbols", L"Open", 1},
    };
    for (const NumberRow& row : numbers)
        EXPECT_EQ(StoredNumber(row.subkey, row.name), row.value)
            << std::string(row.subkey, row.subkey + wcslen(row.subkey)) << " "
            << std::string(row.name, row.name + wcslen(row.name));

    // Seventeen window records of six numbers each.
    EXPECT_EQ(SubkeyCount(L"Windows"), 17);
    EXPECT_EQ(SubkeyCount(L"Fonts"), 30);
    // Only presence and kind are checked here: any number passes, while a missing value or one of
    // another kind gives the marker.
    for (const wchar_t* window : PreferenceNames.windows)
        for (const wchar_t* name : {L"Open", L"Which", L"Left", L"Top", L"Right", L"Bottom"})
            EXPECT_NE(StoredNumber(std::wstring(L"Windows\\") + window, name), INT64_MIN)
                << std::string(window, window + wcslen(window));
    // The frame as it is placed.
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement needs the length of the structure to be set before the call.
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(WindowTable[kFrameWindow].window, &placement));
    // The normal position is the place the frame returns to when restored, so a maximised frame is
    // not stored with the size of the screen.
    EXPECT_EQ(StoredNumber(L"Windows\\Stavio", L"Left"), placement.rcNormalPosition.left);
    EXPECT_EQ(StoredNumber(L"Windows\\Stavio", L"Bottom"), placement.rcNormalPosition.bottom);
}

// ---------------------------------------------------------------------------
// Stored values, wrong values

struct StoredCase {
    const char* name;
    // Runs before the start and writes the registry; check runs after it and looks at the
    // program's state.
    std::function<void()> store;
    std::function<void()> check;
};

TEST_F(PreferencesTest, StoredValuesReadAsTheProgramMeansThem)
{
    const StoredCase cases[] = {
        {"ControlPoints and PrintRhythmStaff Yes keep both bits",
         [] {
             // The two flags are bits 0x01 and 0x04 of one number, so reading the second must not
             // wipe out the first.
             PutText(L"Flags", L"ControlPoints", L"Yes");
             PutText(L"Flags", L"PrintRhythmStaff", L"Yes");
         },
         [] { EXPECT_EQ(PreferenceFlags & 0x05, 0x05); }},
        {"PrintRhythmStaff No clears its bit, Metric Ruler No leaves the display",
         [] {
             PutText(L"Flags", L"PrintRhythmStaff", L"No");
             PutText(L"Flags", L"Metric Ruler", L"No");
         },
         [] {
             EXPECT_EQ(PreferenceFlags & 0x04, 0);
             EXPECT_EQ(PreferenceDisplay & 0x08, 0);
         }},
        {"a blank after Yes and a lower-case yes read No",
         [] {
             // Only the exact word Yes turns a flag on. FollowPlayback is on by default, so its
             // cleared bit shows that a wrong word means No and does not fall back to the default.
             PutText(L"Flags", L"ControlPoints", L"Yes ");
             PutText(L"Flags", L"FollowPlayback", L"yes");
         },
         [] { EXPECT_EQ(PreferenceFlags & 0x11, 0); }},
        {"an empty flag and one of eight characters take the default",
         [] {
             // These count as missing and not as No. All three flags are on by default, which
             // gives 0x10 + 0x20 + 0x40 = 0x70. Eight characters are too many with a terminator as
             // well as without one.
             PutText(L"Flags", L"FollowPlayback", L"");
             PutText(L"Flags", L"AutoBeam", L"Yes-Yes!");
             PutText(L"Flags", L"AutoSpace", L"YesYesYe", false);
         },
         [] { EXPECT_EQ(PreferenceFlags & 0x70, 0x70); }},
        {"Yes without a terminator is Yes",
         [] { PutText(L"Flags", L"ControlPoints", L"Yes", false); },
         [] { EXPECT_EQ(PreferenceFlags & 0x01, 0x01); }},
        {"letters: B without a terminator, b, and BB",
         [] {
             // A single capital letter names an output, so B is 1. The lower-case letter and the
             // pair of letters are not accepted and give output 0.
             PutText(L"MIDIClick", L"MChannel", L"B", false);
             PutText(L"MIDIClick", L"BChannel", L"b");
             PutText(L"MIDIThru", L"Port", L"BB");
         },
         [] {
             EXPECT_EQ(LibraryClick().Bar.Output, 1);
             EXPECT_EQ(LibraryClick().Beat.Output, 0);
             EXPECT_EQ(LibraryThru().Output, 0);
         }},
        {"PortA 130 counts as 127, which has no device: device 0",
         [] { PutNumber(L"MIDIPorts", L"PortA", 130); },
         [] { EXPECT_EQ(MidiFunctions.PLPortAssignment(0), 0); }},
        {"PortA 1 names the second output and is kept; RecPort -5 is none; PortB -1 the mapper",
         [] {
             // With two outputs, 0 and 1 are real devices. Of the negative numbers -1 stands for
             // the mapper, and -5 ends up as none.
             PutNumber(L"MIDIPorts", L"PortA", 1);
             PutNumber(L"MIDIPorts", L"PortB", -1);
             PutNumber(L"MIDIPorts", L"RecPort", -5);
         },
         [] {
             EXPECT_EQ(MidiFunctions.PLPortAssignment(0), 1);
             EXPECT_EQ(MidiFunctions.PLPortAssignment(1), kDeviceMidiMapper);
             EXPECT_EQ(MidiFunctions.PLPortAssignment(2), kDeviceNone);
         }},
        {"PortA 70000 is read by its low 16 bits (4464): device 0",
         [] { PutNumber(L"MIDIPorts", L"PortA", 70000); },
         [] { EXPECT_EQ(MidiFunctions.PLPortAssignment(0), 0); }},
        {"QuantizeNote outside 0-5 is the sixteenth",
         [] { PutNumber(L"RecordInfo", L"QuantizeNote", 6); },
         [] {
             // 6 is just past the last index, yet the result is the default 3 and not the nearest
             // valid index 5.
             EXPECT_EQ(ShortestNoteIndex, 3);
             EXPECT_EQ(ShortestNoteTicks, 60);
         }},
        {"QuantizeNote 70000 and -5 are the sixteenth too",
         [] {
             PutNumber(L"RecordInfo", L"QuantizeNote", 70000);
             // The -5 is tried on the number of strings, which falls back to six.
             PutNumber(L"Tab", L"NumStrings", -5);
         },
         [] {
             EXPECT_EQ(ShortestNoteIndex, 3);
             EXPECT_EQ(PreferenceTablature.strings, 6);
         }},
        {"QuantizeNote 1 is the quarter",
         [] { PutNumber(L"RecordInfo", L"QuantizeNote", 1); },
         [] {
             EXPECT_EQ(ShortestNoteIndex, 1);
             EXPECT_EQ(ShortestNoteTicks, 240);
         }},
        {"NumStrings 9 is six strings",
         [] { PutNumber(L"Tab", L"NumStrings", 9); },
         [] { EXPECT_EQ(PreferenceTablature.strings, 6); }},
        {"click channels outside 0-15 are channel 10; a note of 70000 keeps its low bits",
         [] {
             // The value names are one place off, so MPitch and BPitch carry the channels and
             // MVelocity the pitch of the bar click. 16 and -5 lie on either side of the valid
             // range.
             PutNumber(L"MIDIClick", L"MPitch", 16);
             PutNumber(L"MIDIClick", L"BPitch", -5);
             PutNumber(L"MIDIClick", L"MVelocity", 70000);
         },
         [] {
             EXPECT_EQ(LibraryClick().Bar.Channel, 9);
             EXPECT_EQ(LibraryClick().Beat.Channel, 9);
             // Cut down and not refused: 70000 keeps 4464 in its low 16 bits, and the low byte of
             // that is 112.
             EXPECT_EQ(LibraryClick().Bar.Pitch, uint8_t(70000 & 0xFFFF));
         }},
        {"a thru channel past 16 keeps each message's channel",
         [] { PutNumber(L"MIDIThru", L"Channel", 17); },
         [] {
             // Choice 0 goes with masks that change nothing: AND 0xFF keeps all bits and OR 0 adds
             // none.
             EXPECT_EQ(ThruChannelChoice, 0);
             EXPECT_EQ(LibraryThru().OrMask, 0);
             EXPECT_EQ(LibraryThru().AndMask, 0xFF);
         }},
        {"NumColors 20 reads sixteen colours",
         [] {
             // The program has room for sixteen custom colours, so the stored count must be
             // limited. Color15, 15 times 0x010101, is the last one taken.
             PutNumber(L"Colors", L"NumColors", 20);
             for (int i = 0; i < 20; ++i)
                 PutNumber(L"Colors", (L"Color" + std::to_wstring(i)).c_str(), 0x010101 * i);
         },
         [] {
             EXPECT_EQ(PreferenceColors.custom[0], 0u);
             EXPECT_EQ(PreferenceColors.custom[15], 0x0F0F0Fu);
         }},
        {"NumVoices 3 keeps voices 4-8; colour choices past 15 take their defaults",
         [] {
             // Voice 4 gets a colour of its own before the start. With NumVoices 3 the stored
             // Voice3 and Voice4 stay unread, so this 9 has to survive. It works because the start
             // is run with keepColors.
             PreferenceColors.choice[6 + 3] = 9;
             PutNumber(L"Colors", L"NumVoices", 3);
             for (int i = 0; i < 5; ++i)
                 PutNumber(L"Colors", (L"Voice" + std::to_wstring(i)).c_str(), i == 1 ? 16 : 5);
             PutNumber(L"Colors", L"Inactive", 70000);
             PutNumber(L"Colors", L"Background", -1);
         },
         [] {
             const uint8_t* voices = PreferenceColors.choice + 6;
             EXPECT_EQ(voices[0], 5);
             // 16 is one past the last colour choice, so this voice takes its default 0 while its
             // neighbours keep the stored 5. Inactive and Background below fall back to 2 and 1 in
             // the same way.
             EXPECT_EQ(voices[1], 0);
             EXPECT_EQ(voices[2], 5);
             EXPECT_EQ(voices[3], 9);
             EXPECT_EQ(voices[4], 0);
             EXPECT_EQ(PreferenceColors.choice[3], 2);
             EXPECT_EQ(PreferenceColors.choice[5], 1);
         }},
        {"numbers of the wrong kind or size take their defaults",
         [] {
             // Three ways to be wrong: a text where a number belongs, a number of two bytes
             // instead of four, and a number where Yes or No belongs. Each one is dropped in
             // favour of the default.
             PutText(L"RecordInfo", L"SplitNote", L"48");
             const uint16_t two = 48;
             PutValue(L"Buffers", L"Duration", REG_DWORD, &two, 2);
             PutNumber(L"Flags", L"ControlPoints", 1);
         },
         [] {
             EXPECT_EQ(RecordSettings.SplitPitch, 60);
             EXPECT_EQ(PlaybackLeadTime, 2000);
             EXPECT_EQ(PreferenceFlags & 0x01, 0);
         }},
        {"a font name of 128 characters without a terminator is no name",
         [] {
             PutText(L"Fonts\\Lyric", L"Name", std::wstring(128, L'T'), false);
             PutText(L"Fonts\\Chord", L"Name", L"Tahoma");
             PutNumber(L"Fonts\\Chord", L"Size", 70000);
         },
         [] {
             EXPECT_EQ(PreferenceTextStyles[kPrefLyric].font, RequiredFaceIndexes[kFaceTimes]);
             EXPECT_EQ(PreferenceTextStyles[kPrefChord].font, RequiredFaceIndexes[kFaceTahoma]);
             // A size is cut to its low 16 bits, here 4464, and not replaced by a default as an
             // unusable colour choice is.
             EXPECT_EQ(PreferenceTextStyles[kPrefChord].size, 70000 & 0xFFFF);
         }},
        {"an unknown face is Times New Roman",
         [] { PutText(L"Fonts\\Measure", L"Name", L"No Such Face At All"); },
         [] { EXPECT_EQ(PreferenceTextStyles[kPrefMeasure].font, RequiredFaceIndexes[kFaceTimes]); }},
        {"an expression text of 64 characters without a terminator is empty, 63 are read",
         [] {
             // 64 characters leave no room for a terminator, so the text is given up, but the
             // expression itself still counts as stored and keeps its place.
             PutText(L"Expressions\\0", L"Text", std::wstring(64, L'a'), false);
             PutText(L"Expressions\\1", L"Text", std::wstring(63, L'b'));
             PutText(L"Expressions\\1", L"Font", L"Tahoma");
             PutNumber(L"Expressions\\1", L"Size", 14);
         },
         [] {
             const std::vector<UserExpression> expressions = Expressions();
             ASSERT_EQ(expressions.size(), 2u);
             EXPECT_STREQ(expressions[0].text, L"");
             EXPECT_EQ(std::wstring(expressions[1].text), std::wstring(63, L'b'));
             EXPECT_EQ(expressions[1].font, RequiredFaceIndexes[kFaceTahoma]);
             EXPECT_EQ(expressions[1].size, 14);
             EXPECT_EQ(SubkeyCount(L"Expressions"), 2);     // no default was added
         }},
        {"a Score record of 0 leaves new windows' show state to the caller",
         [] { PutNumber(L"Windows\\Score", L"Open", 0); },
         [] { EXPECT_EQ(SavedWindowRecords[kSavedScoreRecord].open, 0); }},
    };
    for (const StoredCase& row : cases) {
        // Adds the name of the case to any failure, which a check inside one of the shared lambdas
        // would not show by itself.
        SCOPED_TRACE(row.name);
        // Each case begins with an empty root and the built-in colours, so it cannot pass or fail
        // on values from the case before.
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
        PreferenceColors = m_colors;
        row.store();
        // The values are stored before the start, as they would be for a real program. The colours
        // are kept because a store step may set one of them itself.
        StartUp(true);
        row.check();
    }
}

TEST_F(PreferencesTest, MoreThan256StoredExpressionsReadTheFirst256)
{
    // Two more than the table takes, so expressions 256 and 257 have to be left out.
    for (int i = 0; i < 258; ++i)
        PutText(L"Expressions\\" + std::to_wstring(i), L"Text", L"e" + std::to_wstring(i));
    StartUp();
    const std::vector<UserExpression> expressions = Expressions();
    ASSERT_EQ(expressions.size(), 256u);
    EXPECT_STREQ(expressions[255].text, L"e255");
    UserExpression another = expressions[0];
    // The table is full, so adding one more is refused with 0.
    EXPECT_EQ(AddUserExpression(&another), 0);
}

TEST_F(PreferencesTest, AWindowRecordWithAnEmptyRectangleIsIgnoredWhole)
{
    // A right edge at or before the left one, or a bottom above the top, rejects the whole record,
    // its open state included. The last row is the exception: -1 for both right and bottom means
    // that no size was saved, and the record is taken although -1 is less than 20.
    struct Row {
        const char* name;
        int32_t values[6];      // Open, Which, Left, Top, Right, Bottom
        bool taken;
    } rows[] = {
        {"right left of left", {1, 0, 500, 10, 100, 600}, false},
        {"bottom above top", {1, 0, 10, 500, 600, 100}, false},
        {"right equal to left", {1, 0, 300, 10, 300, 600}, false},
        {"a rectangle", {1, 0, 20, 30, 820, 630}, true},
        {"no size saved", {1, 0, 20, 30, -1, -1}, true},
    };
    for (const Row& row : rows) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
        const wchar_t* names[6] = {L"Open", L"Which", L"Left", L"Top", L"Right", L"Bottom"};
        for (int i = 0; i < 6; ++i)
            PutNumber(L"Windows\\Stavio", names[i], row.values[i]);
        // None of the rows stores these values for Open and Which, so a record that was partly
        // overwritten can be told from one left alone.
        SavedWindowRecord record = {3, 7, {59, 0, 900, 700}};
        const SavedWindowRecord before = record;
        HKEY windows;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (kRoot + L"\\Windows").c_str(), 0, KEY_READ, &windows),
                  ERROR_SUCCESS);
        // Called directly, without a start, so that the outcome of one record can be compared with
        // the record as it was before.
        ReadPrefWindow(windows, L"Stavio", &record);
        RegCloseKey(windows);
        if (row.taken) {
            EXPECT_EQ(record.open, row.values[0]) << row.name;
            EXPECT_EQ(record.rect[2], row.values[4]) << row.name;
        } else {
            // Compares the record as a whole, since a rejected one must not pass on even its open
            // state.
            EXPECT_EQ(memcmp(&record, &before, sizeof record), 0) << row.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Exit and the end of a session

TEST_F(PreferencesTest, AnEndingSessionLeavesThePreferencesWritten)
{
    StartUp();
    // The start has already stored the default expressions. Emptying the root makes sure that what
    // is found later was written by the messages below.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
    // The default 0x74 plus bit 0x01, so ControlPoints has to be stored as Yes.
    PreferenceFlags = 0x75;
    HWND frame = WindowTable[kFrameWindow].window;
    ASSERT_NE(frame, nullptr);
    // An answer other than 0 agrees to the end of the session. The session can still go on after
    // this question, so nothing may be written yet.
    EXPECT_NE(SendMessageW(frame, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(DumpRoot().size(), 0u) << "nothing is written while the session only asks";
    // TRUE means that the session really ends. Windows may stop the process once this message has
    // been handled, so the preferences have to be written before the call returns.
    SendMessageW(frame, WM_ENDSESSION, TRUE, 0);
    StoredValue value;
    ASSERT_TRUE(GetValue(L"Flags", L"ControlPoints", &value));
    EXPECT_TRUE(value == TextValue(L"Yes"));
    EXPECT_EQ(SubkeyCount(L"Windows"), 17);
    // The message saves but does not destroy the frame, which the rest of the test goes on using.
    EXPECT_TRUE(IsWindow(frame));

    // A session that goes on after all: the frame takes commands again.
    SendMessageW(frame, WM_QUERYENDSESSION, 0, 0);
    // The question alone sets the flag; WM_ENDSESSION with FALSE, sent when the session does not
    // end, has to take it back.
    EXPECT_EQ(ShuttingDown, 1);
    SendMessageW(frame, WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(ShuttingDown, 0);
}

} // namespace
