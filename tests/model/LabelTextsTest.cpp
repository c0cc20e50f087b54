// Label texts: chord names, ending numbers, header tags, names of MIDI event
// marks, the score window's title, measure numbers, note names.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"

#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"

namespace {

// Feeds the text functions hand-made input and compares the exact characters they leave in the
// caller's buffer, plus the return value where there is one. The label tests set raw record bytes
// or header fields, call a function and read the buffer. The title tests instead put a real window
// and a small file into the current document's slot, let the title be set, and read it back from
// Windows. Tables of rows carry many of the cases. The last test reads the string resources
// directly, since wrong ids there would show up as wrong labels elsewhere.
class LabelTexts : public OpenScoreFixture {};

TEST_F(LabelTexts, ChordNamesAndEndings)
{
    uint8_t chord[kChordSymbolLength] = {};
    chord[2] = KindChordSymbol;
    chord[3] = kChordSymbolLength;
    chord[5] = 55;
    chord[6] = 0x02;
    chord[12] = 0x14;   // G sharp
    chord[13] = 0x01;   // D
    wchar_t text[64];
    EXPECT_EQ(FormatChordName(chord, text, 64), 4) << "the characters before the bass separator";
    EXPECT_STREQ(text, L"G#m7/D");
    // Byte 13 still holds the D from above, yet no bass is written: the bass byte alone does not
    // bring the separator, and the return value says so.
    chord[5] = 0;
    chord[6] = 0;
    EXPECT_EQ(FormatChordName(chord, text, 64), kChordWithoutBass);
    EXPECT_STREQ(text, L"G#") << "a major chord writes only its root";

    // Bit n stands for ending n + 1, and only three or more in a row are joined by a dash. 0x3B is
    // binary 111011, endings 1, 2, 4, 5 and 6: the pair stays "1.,2." and the run of three becomes
    // "4.-6.".
    struct Row {
        uint8_t mask;
        const wchar_t* text;
    } rows[] = {
        {0, L""}, {0x03, L"1.,2."}, {0x07, L"1.-3."}, {0x17, L"1.-3.,5."}, {0x0A, L"2.,4."}, {0x3F, L"1.-6."},
        {0x3B, L"1.,2.,4.-6."},
    };
    for (const Row& row : rows) {
        FormatEndingNumbers(text, 64, row.mask);
        EXPECT_STREQ(text, row.text) << int(row.mask);
    }
}

TEST_F(LabelTexts, HeaderTagsAndNames)
{
    wchar_t text[64];
    ExpandHeaderTags(text, 64, L"Page #P", 12);
    EXPECT_STREQ(text, L"Page 12");
    // A doubled # is not an escape. The first # matches no tag and is copied, then "#P" expands to
    // 3; an escape would have given "#P".
    ExpandHeaderTags(text, 64, L"##P", 3);
    EXPECT_STREQ(text, L"#3");
    ExpandHeaderTags(text, 64, L"#X", 3);
    EXPECT_STREQ(text, L"#X");
    // The date differs from day to day, so the test can only ask that the tag is gone.
    ExpandHeaderTags(text, 64, L"#D", 3);
    EXPECT_EQ(std::wstring(text).find(L"#"), std::wstring::npos) << "the date replaces the tag";

    // The octave is pitch / 12 - 2 and the remainder picks the name: 127 / 12 is 10 with 7 left
    // over, which gives G8.
    struct Row {
        int pitch;
        const wchar_t* name;
    } rows[] = {{60, L"C3"}, {61, L"C#3"}, {0, L"C-2"}, {127, L"G8"}};
    for (const Row& row : rows) {
        FormatNoteName(text, 64, row.pitch);
        EXPECT_STREQ(text, row.name);
    }
    // The entry must be a writable array, because parsing also rewrites it in its normal spelling.
    wchar_t entry[8] = L"c#3";
    EXPECT_EQ(ParseNoteName(entry), 61);
    EXPECT_STREQ(entry, L"C#3");
    wchar_t number[8] = L"64";
    EXPECT_EQ(ParseNoteName(number), 64);
    // A plain number such as 64 is the pitch itself, but "0" comes back as 12, not 0.
    wchar_t zero[8] = L"0";
    EXPECT_EQ(ParseNoteName(zero), 12);
}

TEST_F(LabelTexts, MeasureNumbers)
{
    ASSERT_EQ(EnsureMeasure(4), 1);
    // Measure 0 now stands for 1 + 3 measures and takes the numbers 1 to 4, so measure 1 shows 5
    // and measure 2 shows 6. Going back, any number from 1 to 4 belongs to measure 0.
    GetMeasureNode(0)->attr.extraMeasures = 3;
    EXPECT_EQ(DisplayMeasureNumber(2), 6);
    EXPECT_EQ(MeasureIndexFromNumber(6), 2);
    EXPECT_EQ(MeasureIndexFromNumber(3), 0) << "shown inside the compressed rest";
    CurrentDocument->header.numbering[0] |= 1;
    EXPECT_EQ(DisplayMeasureNumber(0), 0) << "a pickup is measure 0";
}

TEST_F(LabelTexts, MidiEventNames)
{
    // The high half of the status byte picks the message. Pitch bend prints the second data byte,
    // a point, and the first byte padded to three digits, so 5 and 64 give 64.005.
    struct Row {
        uint8_t status, first, second;
        const wchar_t* name;
    } rows[] = {
        {0xB0, 7, 100, L"Volume (Ctrl7 100)"},
        {0xB3, 84, 5, L"Portamento  (Ctrl84 5)"},      // any channel; the name ends in a blank
        {0xB0, 127, 0, L"Poly Mode On (Ctrl127 0)"},
        {0xB0, 32, 1, L"Bank Select(LSB) (Ctrl32 1)"},
        {0xB0, 200, 1, L" (Ctrl200 1)"},                 // no controller of that number
        {0xC0, 5, 0, L" (Pgm5)"},
        {0xE0, 5, 64, L"Pitch Bend (64.005)"},
        {0xE0, 0, 0, L"Pitch Bend (0.000)"},
        {0xD0, 99, 0, L"Channel Pressure (99)"},
        {0xA0, 60, 70, L"Aftertouch (Key#60 70)"},
        {0x90, 60, 70, L"kept"},                        // no event of a mark
    };
    uint8_t mark[36] = {};
    mark[2] = KindMark;
    mark[3] = 36;
    mark[5] = 52;
    // Only the three message bytes change between rows; the kind, length and byte 5 set above
    // serve them all.
    for (const Row& row : rows) {
        mark[27] = row.status;
        mark[28] = row.first;
        mark[29] = row.second;
        // The buffer starts as "kept" in each pass, so a status that writes nothing can be told
        // from one that writes an empty text.
        wchar_t text[64] = L"kept";
        FormatMidiEventName(text, 64, mark, 0);
        EXPECT_STREQ(text, row.name) << std::hex << int(row.status) << " " << std::dec << int(row.first);
    }

    // A short output is cut; a record too short for the message is left alone.
    mark[27] = 0xB0;
    mark[28] = 7;
    // Eight characters of room hold seven and the terminator, so the text ends after the blank of
    // "Volume ".
    wchar_t cut[8];
    FormatMidiEventName(cut, 8, mark, 0);
    EXPECT_STREQ(cut, L"Volume ");
    // A length of 16 ends the record before bytes 27 to 29, so the message bytes must not be read
    // even though the array still holds them.
    mark[3] = 16;
    wchar_t text[64] = L"kept";
    FormatMidiEventName(text, 64, mark, 0);
    EXPECT_STREQ(text, L"kept");
    FormatMidiEventName(text, 64, nullptr, 0);
    EXPECT_STREQ(text, L"kept");
}

TEST(FormatString, CutsToCapacity)
{
    wchar_t text[8];
    EXPECT_EQ(FormatString(text, 8, L"%s-%d", L"ab", 12), 5);
    EXPECT_STREQ(text, L"ab-12");
    // The full text "abcdef 1234" has 11 characters. The result is the 7 that were kept, not the
    // length that would have been needed.
    EXPECT_EQ(FormatString(text, 8, L"%s %d", L"abcdef", 1234), 7);
    EXPECT_STREQ(text, L"abcdef ");
    EXPECT_EQ(FormatString(text, 1, L"%d", 5), 0);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(FormatString(nullptr, 8, L"%d", 5), 0);
}

class WindowTitles : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        // The base class opens the score first, as the lines below write into the table entry of
        // the current document.
        OpenScoreFixture::SetUp();
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        WindowTable[CurrentDocumentIndex].window = window;
        // The number is stored counting from 0, so 2 is shown as "Untitled - 3".
        WindowTable[CurrentDocumentIndex].untitledNumber = 2;
        wchar_t folder[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
        path = std::wstring(folder) + L"stv-title-test.bin";
    }
    void TearDown() override
    {
        // The entry is cleared before the window is destroyed, so the table never holds a dead
        // handle.
        WindowTable[CurrentDocumentIndex].window = nullptr;
        WindowTable[CurrentDocumentIndex].untitledNumber = 0;
        OpenScoreFixture::TearDown();
        DestroyWindow(window);
        DeleteFileW(path.c_str());
    }

    std::wstring Title() const
    {
        wchar_t text[MAX_PATH + 64] = L"";
        GetWindowTextW(window, text, MAX_PATH + 64);
        return text;
    }

    // Makes the current document's file one that starts with these 8 bytes.
    void UseFile(const char* head)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // The length is fixed at 8 because the heads contain zero bytes, where a string length
        // would stop early.
        WriteFile(h, head, 8, &written, nullptr);
        // The handle was opened without sharing, so the file has to be closed before it can be
        // opened again below.
        CloseHandle(h);
        delete CurrentDocument->file;
        CurrentDocument->file = OpenWinFile(path.c_str());
        ASSERT_NE(CurrentDocument->file, nullptr);
    }

    HWND window = nullptr;
    std::wstring path;
};

TEST_F(WindowTitles, UntitledAndByFileKind)
{
    ASSERT_EQ(SetScoreWindowTitle(), 1);
    EXPECT_EQ(Title(), L"Untitled - 3");

    // The suffix follows from the first bytes of the file and, for SCOW and BKIM, from the
    // header's version: the current one adds nothing, an older one marks the file as imported.
    // GXVW and BKOF count as imported even at the current version, and an unknown head gets the
    // bare path.
    struct Row {
        const char* head;   // 8 bytes
        uint16_t version;
        const wchar_t* suffix;
    } rows[] = {
        {"SCOW\0\0\0\0", kFormatVersion, L""},
        {"SCOW\0\0\0\0", kFormatVersion - 1, L" - Imported File "},
        {"BKIM\0\0\0\0", kFormatVersion, L""},
        {"BKIM\0\0\0\0", 0x300, L" - Imported File "},
        {"MThd\0\0\0\6", kFormatVersion, L" - Imported MIDI File"},
        {"SCOR@\0\0\0", kFormatVersion, L" - Imported QSeq File"},
        {"RO\0\0\0\0\0\0", kFormatVersion, L" - Imported QSeq File"},
        {"GXVW\0\0\0\0", kFormatVersion, L" - Imported File "},
        {"BKOF\0\0\0\0", kFormatVersion, L" - Imported File "},
        {"<?xml ve", kFormatVersion, L" - Imported MusicXML File"},
        {"JUNKJUNK", kFormatVersion, L""},
    };
    for (const Row& row : rows) {
        UseFile(row.head);
        CurrentDocument->header.version = row.version;
        ASSERT_EQ(SetScoreWindowTitle(), 1);
        EXPECT_EQ(Title(), path + row.suffix) << row.head << " version " << std::hex << row.version;
    }

    WindowTable[CurrentDocumentIndex].window = nullptr;
    EXPECT_EQ(SetScoreWindowTitle(), 0);
}

} // namespace

// The texts come from the program's string table, compiled into the program.
TEST(StringTable, HoldsTheProgramsTexts)
{
    // Sums show how an id is built: a base plus a code, such as 16000 plus controller number 7 for
    // "Volume". Inserting a string in the middle of such a range would shift the labels behind it.
    struct Row {
        unsigned id;
        const wchar_t* text;
    } rows[] = {
        {10001, L"C"},
        {10009, L"b"},
        {10010 + 12, L"maj7"},
        {10701 + 0, L"Cut"},
        {10701 + 39, L"Simplify Accidentals"},
        {10797, L"%s %s \tCtrl+Z"},
        {10798, L"&Undo"},
        {10209, L"Untitled - %d"},
        {16000 + 7, L"Volume"},
    };
    for (const Row& row : rows) {
        wchar_t text[256] = L"";
        LoadStringW(GetModuleHandleW(nullptr), row.id, text, 256);
        EXPECT_STREQ(text, row.text) << "string " << row.id;
    }
    // LoadStringW returns 0 when an id has no string, so gaps in a range can be detected by the
    // caller.
    wchar_t none[8] = L"";
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 10701 + 1, none, 8), 0) << "code 1 has no label";
}
