// The fixture of the score reader tests: a folder for files, the test font
// list, generated scores saved through the writer, the disk-error box read
// instead of shown, and a map of where the pieces of a file stand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "ScoreGenerator.h"
#include "TempFolder.h"
#include "common/ByteStream.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "files/ScoreFormat.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// The text of the last disk-error box.
inline std::wstring LastDiskError;

inline int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    LastDiskError = text ? text : L"";
    return IDOK;
}

// Offsets of the pieces of a native file.
struct FileLayout {
    size_t firstPage = 0;
    size_t firstSystem = 0;
    size_t firstMeasure = 0;
    uint32_t firstCapacity = 0;
    size_t afterMeasures = 0;
    std::vector<std::pair<std::string, size_t>> sections;

    size_t Section(const char* tag) const
    {
        for (const auto& s : sections)
            if (s.first == tag)
                return s.second;
        ADD_FAILURE() << "no section " << tag;
        return 0;
    }

    // Offset of the first beam group in the first measure.
    size_t FindBeam(const std::vector<uint8_t>& bytes) const
    {
        const size_t area = firstMeasure + 8 + kMeasureAttributesFileSize;
        for (size_t at = 0; size_t length = EventRecordAt(bytes.data() + area, firstCapacity, at); at += length)
            if (EventKind(bytes.data() + area + at) == KindBeamGroup)
                return area + at;
        ADD_FAILURE() << "no beam group";
        return 0;
    }
};

inline uint32_t LittleU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline FileLayout FindLayout(const std::vector<uint8_t>& b)
{
    FileLayout layout;
    const size_t staves = b[kHeaderStaffCount];
    const size_t pages = b[kHeaderPageCount] | b[kHeaderPageCount + 1] << 8;
    const size_t systems = b[kHeaderSystemCount] | b[kHeaderSystemCount + 1] << 8;
    const size_t measures = b[kHeaderMeasureCount] | b[kHeaderMeasureCount + 1] << 8;
    size_t at = kScoreHeaderFileSize + staves * kStaffRecordSize;
    layout.firstPage = at;
    for (size_t i = 0; i < pages; ++i)
        at += 8 + LittleU32(b, at + 4);
    layout.firstSystem = at;
    for (size_t i = 0; i < systems; ++i)
        at += 8 + LittleU32(b, at + 4);
    layout.firstMeasure = at;
    layout.firstCapacity = LittleU32(b, at + 4);
    for (size_t i = 0; i < measures; ++i)
        at += 8 + kMeasureAttributesFileSize + LittleU32(b, at + 4);
    layout.afterMeasures = at;
    while (at + 8 <= b.size()) {
        layout.sections.push_back({std::string(b.begin() + at, b.begin() + at + 4), at});
        at += 8 + LittleU32(b, at + 4);
    }
    return layout;
}

// Files the reader's temporary copies would leave in the temporary folder.
inline size_t TemporaryCopies()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(temp) + L"STV*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    size_t count = 0;
    do
        ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

class ReaderFixture : public ::testing::Test {
public:
    static void CloseAllDocuments() { OpenScoreFixture::CloseAllDocuments(); }

    // Reads a file as File > Open does; the file object goes to the new
    // score, or is destroyed when the read fails.
    static int ReadPath(const std::wstring& path)
    {
        CWinFile* file = OpenWinFile(path.c_str());
        const int result = ReadScoreFile(file, 0, 0);
        if (!result)
            delete file;
        return result;
    }

protected:
    void SetUp() override
    {
        CloseAllDocuments();
        InstallFontList(std::vector<const wchar_t*>(std::begin(kGeneratedFaces), std::end(kGeneratedFaces)));
        previousBox = SetMessageBoxProc(RecordMessageBox);
    }

    void TearDown() override
    {
        CloseAllDocuments();
        SetMessageBoxProc(previousBox);
        RestoreFontList();
    }

    // Opens a new score of the shape, changed by `tweak`, and saves it under
    // `name`; the score stays open and current.
    std::wstring SaveGeneratedWith(const GeneratedScoreShape& shape, const wchar_t* name,
                                   const std::function<void()>& tweak)
    {
        EXPECT_EQ(OpenDocumentSlot(0), 1);
        GenerateScore(shape);
        if (tweak)
            tweak();
        // A score the program saves has its page measured and has been laid
        // out by the edit that made it.
        ComputePageMetrics();
        LayOutPageSystems(0);
        return SaveCurrentAs(name);
    }

    // Saves the current score under a name in the test's folder; the score
    // takes that file.
    std::wstring SaveCurrentAs(const wchar_t* name)
    {
        const std::wstring path = folder.Path(name);
        delete *CurrentFileSlot;
        *CurrentFileSlot = OpenWinFile(path.c_str());
        CurrentFile = *CurrentFileSlot;
        EXPECT_EQ(WriteScoreFile(1), 1) << FileStatus;
        return path;
    }

    std::wstring SaveGenerated(const GeneratedScoreShape& shape, const wchar_t* name)
    {
        return SaveGeneratedWith(shape, name, nullptr);
    }

    // A score file of the other byte order, built from the layout the format
    // gives for it: one staff, page, system and measure (a lyric, a text block
    // and a note), print settings, settings, a text pool of one item, colours
    // in 6-byte entries and the window section; no FONT section, so font
    // numbers are the other platform's.
    static std::vector<uint8_t> BuildOtherOrderFile();

    TempFolder folder;
    MessageBoxProc previousBox = nullptr;
};

namespace reader_fixture_detail {

// Writes big-endian values into an image at the given offsets.
inline void Big16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline void Big32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Big16(b, at, static_cast<uint16_t>(v >> 16));
    Big16(b, at + 2, static_cast<uint16_t>(v));
}
inline void Little16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Frame(std::vector<uint8_t>& file, const char* tag, uint32_t size)
{
    file.insert(file.end(), tag, tag + 4);
    std::vector<uint8_t> s(4);
    Big32(s, 0, size);
    file.insert(file.end(), s.begin(), s.end());
}
template <typename Write>
std::vector<uint8_t> LittleImage(Write write)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    write(out);
    return bytes;
}

} // namespace reader_fixture_detail

inline std::vector<uint8_t> ReaderFixture::BuildOtherOrderFile()
{
    using namespace reader_fixture_detail;
    std::vector<uint8_t> file;

    // Header: the counts, the version, the byte-order mark and the template
    // measure in big-endian.
    ScoreHeader header = {};
    memcpy(header.signature, "SCOW", 4);
    header.staffCount = 1;
    header.rowCount = 1;
    header.modified = 4;
    header.measureHead.events[0] = header.measureHead.events[1] = 0xFF;
    std::vector<uint8_t> h = LittleImage([&](ByteWriter& out) { WriteScoreHeaderImage(out, header); });
    h.resize(kScoreHeaderFileSize);
    Big32(h, kHeaderSize, 196);
    Big16(h, kHeaderVersion, 0x420);
    Big16(h, kHeaderSizeKB, 30);
    Big16(h, kHeaderTicks, 240);
    Big16(h, kHeaderSystemCount, 1);
    Big16(h, kHeaderPageCount, 1);
    Big16(h, kHeaderMeasureCount, 1);
    Big16(h, kHeaderMeasureCapacity, 2);
    Big16(h, kHeaderMeasureTemplate, 132);        // tempo
    Big16(h, kHeaderMeasureTemplate + 4, 240);    // beat
    Big16(h, kHeaderMeasureTemplate + 6, 960);    // measure
    file.insert(file.end(), h.begin(), h.end());

    // Staff record: only the words at 2144, 2146 and 2148 in big-endian.
    StaffRecord staff = {};
    staff.rows = 1;
    wcscpy(staff.name, L"Flute");
    std::vector<uint8_t> s = LittleImage([&](ByteWriter& out) { WriteStaffRecordImage(out, staff); });
    Big16(s, 2144, static_cast<uint16_t>(-20));
    Big16(s, 2146, 5);
    Big16(s, 2148, 6);
    file.insert(file.end(), s.begin(), s.end());

    // PAGE (node bytes 6 on; 8 the system count, 18 the shown rows).
    Frame(file, "PAGE", 26);
    std::vector<uint8_t> page(26, 0);
    Big16(page, 8 - 6, 1);
    Big16(page, 18 - 6, 1);
    file.insert(file.end(), page.begin(), page.end());

    // LINE with one 30-byte entry.
    Frame(file, "LINE", 26 + 30);
    std::vector<uint8_t> system(26 + 30, 0);
    Big16(system, 8 - 6, 12);     // left indent
    Big16(system, 10 - 6, 80);    // y
    Big16(system, 12 - 6, 4);     // right indent
    Big16(system, 18 - 6, 1);     // measure count
    Big16(system, 26 + 10, 6);    // entry line space
    Big16(system, 26 + 14, 30);   // entry lyric line
    Big16(system, 26 + 20, 24);   // entry bottom
    file.insert(file.end(), system.begin(), system.end());

    // MEAS: a lyric, a text block and a note.
    std::vector<uint8_t> lyric(32, 0);
    lyric[2] = KindLyric | 1;
    lyric[3] = 32;
    Big16(lyric, 10, 20);
    Big16(lyric, 12, 21);         // font number 21
    Big16(lyric, 14, 12);
    const uint16_t syllable[] = {'C', 'a', 'f', 0x8E, 0xA5, 0};
    for (int i = 0; i < 6; ++i)
        Little16(lyric, 20 + 2 * i, syllable[i]);   // characters are not swapped
    std::vector<uint8_t> block(kTextBlockLength, 0);
    block[2] = KindMark;
    block[3] = kTextBlockLength;
    block[5] = kMarkTextBlock;
    Big16(block, 10, 30);
    Big16(block, 24, 20);         // font number 20
    Big16(block, 26, 14);
    Big16(block, 28, 1);
    Big16(block, 30, 1);          // justification 1
    Big16(block, 32, 0);          // pool index
    std::vector<uint8_t> note(kNoteLength, 0);
    Big16(note, 0, 480);
    note[2] = KindNote;
    note[3] = kNoteLength;
    note[5] = 2;
    Big16(note, 10, 40);
    note[12] = 6;
    note[15] = 60;
    Big16(note, 16, 240);
    std::vector<uint8_t> area;
    for (const auto* r : {&lyric, &block, &note})
        area.insert(area.end(), r->begin(), r->end());
    area.push_back(0xFF);
    area.push_back(0xFF);
    Frame(file, "MEAS", static_cast<uint32_t>(area.size()));
    std::vector<uint8_t> attr(kMeasureAttributesFileSize, 0);
    Big16(attr, 6 - 6, 120);      // tempo
    Big16(attr, 10 - 6, 240);
    Big16(attr, 12 - 6, 960);
    attr[14 - 6] = 4;
    attr[15 - 6] = 4;
    Big32(attr, 26 - 6, 500);     // position
    Big16(attr, 30 - 6, 200);
    Big16(attr, 38 - 6, 140);     // time width
    file.insert(file.end(), attr.begin(), attr.end());
    file.insert(file.end(), area.begin(), area.end());

    // PREC of the other platform: not used.
    Frame(file, "PREC", 4);
    file.insert(file.end(), {1, 2, 3, 4});

    // TITL: the words of the text items' heads and the layout defaults in
    // big-endian; texts as they are.
    ScoreSettings settings = {};
    std::vector<uint8_t> t = LittleImage([&](ByteWriter& out) { WriteScoreSettingsImage(out, settings); });
    t.resize(kSettingsSectionSize);
    Big16(t, 10, 20);             // title font number 20
    Big16(t, 12, 18);
    Big16(t, 16, 0xFFFF);         // justification -1
    const uint16_t title[] = {'S', 0x8E, 'n', 0};
    for (int i = 0; i < 4; ++i)
        Little16(t, 32 + 2 * i, title[i]);
    Big16(t, kComposerItem * sizeof(ScoreTextItem) + 10, 150);   // Times bold
    Big16(t, 21120, 22);          // lyric style: font number 22
    Big16(t, 21122, 10);
    Frame(file, "TITL", kSettingsSectionSize);
    file.insert(file.end(), t.begin(), t.end());

    // TEXT: the pool head and the item's length word in big-endian, the
    // styled text as it is.
    std::vector<uint8_t> styled(20, 0);
    Little16(styled, 0, 1);
    Little16(styled, 2, 1);
    Little16(styled, 8, 22);      // font number 22
    Little16(styled, 10, 12);
    Little16(styled, 14, 'C');
    Little16(styled, 16, 0x8E);
    std::vector<uint8_t> text(8 + 2);
    Big16(text, 2, 1);
    Big32(text, 4, 2 + 20);
    Big16(text, 8, 20);
    text.insert(text.end(), styled.begin(), styled.end());
    Frame(file, "TEXT", static_cast<uint32_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());

    // COLR with colours of three big-endian words.
    std::vector<uint8_t> colors = {8, 64, 16, 2, 0, 1, 3, 3, 3, 3, 3, 3, 3, 3};
    colors.resize(6 + 8 + 64, 0);
    for (int i = 0; i < 16; ++i) {
        std::vector<uint8_t> entry(6, 0);
        Big16(entry, 0, i == 0 ? 0xFF : 0x10);
        Big16(entry, 2, i == 0 ? 0x80 : 0x20);
        Big16(entry, 4, i == 0 ? 0x10 : 0x30);
        colors.insert(colors.end(), entry.begin(), entry.end());
    }
    Frame(file, "COLR", static_cast<uint32_t>(colors.size()));
    file.insert(file.end(), colors.begin(), colors.end());

    // WINI.
    std::vector<uint8_t> window(kWindowSectionSize, 0);
    Big16(window, kWindowCaretMeasure, 5);
    Big16(window, kWindowVoice, 2);
    Big16(window, kWindowZoom, 150);
    Big32(window, kWindowRect, 10);
    Big32(window, kWindowRect + 4, 20);
    Big32(window, kWindowRect + 8, 410);
    Big32(window, kWindowRect + 12, 620);
    Big16(window, kWindowMaximized, 1);
    Frame(file, "WINI", kWindowSectionSize);
    file.insert(file.end(), window.begin(), window.end());
    return file;
}
