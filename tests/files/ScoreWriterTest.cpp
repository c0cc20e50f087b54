// Saving native score files: the bytes written, checked at their offsets in
// the format's tables; the drum-map renumbering around a save; the numbered
// backups; and that a failed save leaves the previous file as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <shlobj.h>

#include "FullDisk.h"
#include "PleaseWaitRecorder.h"
#include "TempFolder.h"
#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Little-endian values of a written file, read at the offsets of the format.
struct FileBytes {
    std::vector<uint8_t> bytes;

    size_t Size() const { return bytes.size(); }
    uint8_t U8(size_t at) const { return at < bytes.size() ? bytes[at] : 0xEE; }
    uint16_t U16(size_t at) const { return uint16_t(U8(at) | U8(at + 1) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | uint32_t(U16(at + 2)) << 16; }
    std::string Tag(size_t at) const
    {
        return at + 4 <= bytes.size() ? std::string(bytes.begin() + at, bytes.begin() + at + 4) : "";
    }
};

// Where the sections after the measures start and how long their contents are.
struct Section {
    std::string tag;
    size_t content;   // offset of the content
    uint32_t size;
};

// Walks the tagged frames from `at` to the end of the file.
std::vector<Section> SectionsFrom(const FileBytes& file, size_t at)
{
    std::vector<Section> sections;
    while (at + 8 <= file.Size()) {
        Section section{file.Tag(at), at + 8, file.U32(at + 4)};
        sections.push_back(section);
        at += 8 + section.size;
    }
    EXPECT_EQ(at, file.Size()) << "the last section ends at the end of the file";
    return sections;
}

const Section* Find(const std::vector<Section>& sections, const char* tag)
{
    for (const Section& section : sections)
        if (section.tag == tag)
            return &section;
    return nullptr;
}

std::wstring BackupFolder()
{
    wchar_t folder[MAX_PATH];
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder)));
    return std::wstring(folder) + L"\\Wexa\\Stavio 5";
}

std::wstring BackupPath(int number)
{
    return BackupFolder() + L"\\ScoreBackup_" + std::to_wstring(number) + L".stv";
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Names of the files in the folder of a path.
std::vector<std::wstring> FilesBeside(const std::wstring& path)
{
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void CloseAllDocuments()
{
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (DocumentSlots[slot]) {
            SelectDocument(slot);
            CloseCurrentDocument();
        }
    }
}

// A new document cut down to one page, one system and `measures` measures
// with empty event areas of capacity 2, on one staff of `rows` rows.
class ScoreFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        BuildScore(1, 1);
    }

    void TearDown() override
    {
        CloseAllDocuments();
        DrumMapCount = 0;
    }

    static void BuildScore(int rows, int measures)
    {
        ScoreHeader& header = CurrentDocument->header;
        header.staffCount = 1;
        header.rowCount = static_cast<uint8_t>(rows);
        CurrentStaves[0].rows = static_cast<int8_t>(rows);

        auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
        ASSERT_NE(page, nullptr);
        page->size = kPageNodeStoredSize;
        page->systemCount = 1;
        header.pageHead.next = page;
        header.pageCount = 1;

        auto* system = static_cast<SystemNode*>(
            AllocHeapBlock(int32_t(sizeof(SystemNode) + rows * sizeof(SystemStaffEntry))));
        ASSERT_NE(system, nullptr);
        system->size = static_cast<uint16_t>(kSystemNodeStoredSize + rows * sizeof(SystemStaffEntry));
        system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
        system->measureCount = static_cast<int16_t>(measures);
        header.systemHead.next = system;
        header.systemCount = 1;

        for (int m = 0; m < measures; ++m)
            ASSERT_NE(InsertMeasureNode(kDocumentList, static_cast<int16_t>(m), 2), nullptr);
        header.measureCount = static_cast<uint16_t>(measures);
    }

    // Loaded drum maps: `count` empty maps.
    static void LoadEmptyDrumMaps(int count)
    {
        DrumMapCount = static_cast<int16_t>(count);
    }

    // The document's file object names `name` in the test's folder.
    void UseTarget(const wchar_t* name)
    {
        target = folder.Path(name);
        delete *CurrentFileSlot;
        *CurrentFileSlot = OpenWinFile(target.c_str());
        CurrentFile = *CurrentFileSlot;
    }

    FileBytes SaveAndRead()
    {
        EXPECT_EQ(WriteScoreFile(1), 1) << FileStatus;
        return FileBytes{TempFolder::ReadAll(target)};
    }

    TempFolder folder;
    std::wstring target;

    static void MakePercussionStaff(int staff, int row, int8_t map)
    {
        ScoreHeader& header = CurrentDocument->header;
        if (header.staffCount <= staff) {
            header.staffCount = static_cast<uint8_t>(staff + 1);
            CurrentStaves[staff].rows = 1;
        }
        CurrentStaves[staff].clef[row] = kPercussionClef;
        CurrentStaves[staff].drumMap = map;
    }
};

// ---------------------------------------------------------------------------
// Size estimate

TEST_F(ScoreFileFixture, SizeEstimateCountsStavesNodesMeasuresAndText)
{
    // 416 + 2158 + (2 + 64) + (32 + 2) + (62 + 2) + 22265 = 25003 bytes.
    EXPECT_EQ(EstimateDocumentSizeKB(), 25003 / 1024);

    // A pool of three items holding 1500 bytes adds 1512.
    CurrentTextPool->count = 3;
    CurrentTextPool->total = 1500;
    EXPECT_EQ(EstimateDocumentSizeKB(), (25003 + 1512) / 1024);
    CurrentTextPool->count = 0;
    CurrentTextPool->total = 0;

    // Forty more measures of capacity 2 with their 64 bytes each, and a
    // second row in the system (30 bytes).
    CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    BuildScore(2, 41);
    EXPECT_EQ(EstimateDocumentSizeKB(), (25003 + 40 * 66 + 30) / 1024);
}

// ---------------------------------------------------------------------------
// Drum-map positions

TEST_F(ScoreFileFixture, DrumMapsBecomeListPositionsInOrderOfFirstUseAndComeBack)
{
    LoadEmptyDrumMaps(8);
    MakePercussionStaff(0, 0, 5);
    MakePercussionStaff(1, 0, 2);
    MakePercussionStaff(2, 0, 5);
    // Not percussion: a note staff keeps whatever its index says.
    CurrentDocument->header.staffCount = 4;
    CurrentStaves[3].rows = 1;
    CurrentStaves[3].clef[0] = 0;
    CurrentStaves[3].drumMap = 6;

    CollectDrumMapIndices();
    ASSERT_EQ(DrumMapList.count, 2);
    EXPECT_EQ(DrumMapList.numbers[0], 5);
    EXPECT_EQ(DrumMapList.numbers[1], 2);
    EXPECT_EQ(CurrentStaves[0].drumMap, 0);
    EXPECT_EQ(CurrentStaves[1].drumMap, 1);
    EXPECT_EQ(CurrentStaves[2].drumMap, 0);
    EXPECT_EQ(CurrentStaves[3].drumMap, 6);

    RestoreDrumMapIndices();
    EXPECT_EQ(CurrentStaves[0].drumMap, 5);
    EXPECT_EQ(CurrentStaves[1].drumMap, 2);
    EXPECT_EQ(CurrentStaves[2].drumMap, 5);
    EXPECT_EQ(CurrentStaves[3].drumMap, 6);
}

TEST_F(ScoreFileFixture, DrumMapIndicesOutsideTheLoadedMapsAreLeftAlone)
{
    LoadEmptyDrumMaps(3);
    struct Case {
        int8_t index;
        int row;   // row in the percussion clef; the staff has two rows
    } cases[] = {{-1, 0}, {3, 0}, {100, 1}};
    for (const Case& c : cases) {
        CurrentStaves[0].rows = 2;
        CurrentStaves[0].clef[0] = CurrentStaves[0].clef[1] = 0;
        MakePercussionStaff(0, c.row, c.index);
        CollectDrumMapIndices();
        EXPECT_EQ(DrumMapList.count, 0) << int(c.index);
        EXPECT_EQ(CurrentStaves[0].drumMap, c.index);
    }

    // A second-row percussion clef counts; a position past the list's end is
    // not followed when restoring.
    MakePercussionStaff(0, 1, 2);
    CollectDrumMapIndices();
    EXPECT_EQ(DrumMapList.count, 1);
    EXPECT_EQ(CurrentStaves[0].drumMap, 0);
    DrumMapList.count = 0;
    RestoreDrumMapIndices();
    EXPECT_EQ(CurrentStaves[0].drumMap, 0);
}

// ---------------------------------------------------------------------------
// The bytes of a saved score

constexpr size_t kStaffTableAt = 194;
constexpr size_t kMinimalPagesAt = kStaffTableAt + 2158;
constexpr size_t kMinimalSystemsAt = kMinimalPagesAt + 8 + 26;
constexpr size_t kMinimalMeasuresAt = kMinimalSystemsAt + 8 + 56;
constexpr size_t kMinimalSectionsAt = kMinimalMeasuresAt + 8 + 56;

TEST_F(ScoreFileFixture, MinimalScoreHasTheFormatsPiecesAndSizes)
{
    UseTarget(L"minimal.stv");
    CurrentDocument->printRecordSize = 0;   // no printer: no PREC section
    CurrentDocument->header.modified = 1;
    const FileBytes file = SaveAndRead();

    // Header.
    EXPECT_EQ(file.Tag(0), "SCOW");
    EXPECT_EQ(file.U32(4), 196u);
    EXPECT_EQ(file.U16(40), 0x420);
    EXPECT_EQ(file.U16(42), 25003 / 1024);
    EXPECT_EQ(file.U16(44), 240);
    EXPECT_EQ(file.U16(46), 1);
    EXPECT_EQ(file.U16(48), 1);
    EXPECT_EQ(file.U8(50), 1);
    EXPECT_EQ(file.U16(52), 1);
    EXPECT_EQ(file.U8(62), 4) << "the file revision";

    // Staff table, then one chunk per page, system and measure:
    // 194 + 2158 + (8 + 26) + (8 + 62 - 6) + (8 + 2 + 54) bytes.
    EXPECT_EQ(file.Tag(kStaffTableAt), "TK00");
    EXPECT_EQ(file.U32(kStaffTableAt + 4), 2158u);
    EXPECT_EQ(file.Tag(kMinimalPagesAt), "PAGE");
    EXPECT_EQ(file.U32(kMinimalPagesAt + 4), 26u);
    EXPECT_EQ(file.U16(kMinimalPagesAt + 8 + 2), 1) << "system count at page node byte 8";
    EXPECT_EQ(file.Tag(kMinimalSystemsAt), "LINE");
    EXPECT_EQ(file.U32(kMinimalSystemsAt + 4), 56u);
    EXPECT_EQ(file.U16(kMinimalSystemsAt + 8 + 12), 1) << "measure count at system node byte 18";
    EXPECT_EQ(file.U32(kMinimalSystemsAt + 8 + 22), 0u) << "the entry pointer is not stored";
    EXPECT_EQ(file.Tag(kMinimalMeasuresAt), "MEAS");
    EXPECT_EQ(file.U32(kMinimalMeasuresAt + 4), 2u) << "the size field holds the capacity";
    EXPECT_EQ(file.U16(kMinimalMeasuresAt + 8), 100) << "tempo at measure byte 6";
    EXPECT_EQ(file.U16(kMinimalMeasuresAt + 8 + 54), 0xFFFF) << "the end marker after 54 header bytes";

    // Without a print record the measures are followed by TITL at once.
    const std::vector<Section> sections = SectionsFrom(file, kMinimalSectionsAt);
    std::vector<std::string> tags;
    for (const Section& section : sections)
        tags.push_back(section.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"TITL", "TEXT", "FONT", "COLR", "DRUM", "WINI"}));
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[0].size, 21242u);
    EXPECT_EQ(sections[1].size, 8u);
    EXPECT_EQ(sections[3].size, 142u);
    EXPECT_EQ(sections[4].size, 0u);
    EXPECT_EQ(sections[5].size, 42u);
    EXPECT_EQ(file.Size(), kMinimalSectionsAt + 8 + 21242 + 8 + 8 + 8 + sections[2].size + 8 + 142 + 8 + 8 + 42);

    // A save with rename clears the modified flag; the file keeps the revision.
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(ScoreFileFixture, HeaderEndsWithTheTemplateTailThenTheEndMarkerThenThePointerSlot)
{
    UseTarget(L"header.stv");
    MeasureAttributes& t = CurrentDocument->header.measureHead.node.attr;
    const uint8_t coda[4] = {0xC1, 0xC2, 0xC3, 0xC4};
    memcpy(t.coda, coda, 4);
    t.extraMeasures = 0x2211;
    t.timeWidth = 0x4433;
    const uint8_t ending[4] = {0xE1, 0xE2, 0xE3, 0xE4};
    memcpy(t.endingText, ending, 4);
    for (int i = 0; i < 16; ++i)
        t.unused44[i] = uint8_t(0xA0 + i);
    t.weight = 0x6655;

    const FileBytes file = SaveAndRead();
    // Bytes 160 to 193: template bytes 26 to 53 (coda, extra measures, time
    // width, ending text, 16 more), the end marker, the pointer slot.
    const std::vector<uint8_t> expected = {
        0xC1, 0xC2, 0xC3, 0xC4, 0x11, 0x22, 0x33, 0x44, 0xE1, 0xE2, 0xE3, 0xE4,
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
        0xFF, 0xFF,
        0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(file.Size(), 194u);
    EXPECT_EQ(std::vector<uint8_t>(file.bytes.begin() + 160, file.bytes.begin() + 194), expected);
    EXPECT_EQ(file.U16(158), 0x6655) << "the template's weight just before byte 160";
    EXPECT_EQ(file.U16(132), 2) << "the head measure's capacity";
    EXPECT_EQ(file.U16(134), 100) << "the template's tempo";
}

TEST_F(ScoreFileFixture, DrumMapsAreStoredByPositionAndTheStavesKeepTheirNumbers)
{
    UseTarget(L"drums.stv");
    // Eight loaded maps; map n has n + 1 in every entry byte and a definition
    // file naming note 0 "Drum<n>".
    LoadEmptyDrumMaps(8);
    DrumMap maps[8];
    for (int n = 0; n < 8; ++n) {
        memset(&maps[n], n + 1, sizeof maps[n]);
        const std::wstring name = L"map" + std::to_wstring(n) + L".ini";
        const std::string text = "[MAP]\r\n0=Drum" + std::to_string(n) + ",1,2,1\r\n";
        const std::wstring path = folder.WriteFile(name.c_str(), std::vector<uint8_t>(text.begin(), text.end()));
        wcscpy(DrumMapPaths[n], path.c_str());
    }
    DrumMapTable = GlobalAlloc(GMEM_MOVEABLE, sizeof maps);
    memcpy(GlobalLock(DrumMapTable), maps, sizeof maps);
    GlobalUnlock(DrumMapTable);
    DrumNameBlock names = {};
    names.loadedMap = 0xFFFF;
    DrumNameTable = &names;

    MakePercussionStaff(0, 0, 5);
    MakePercussionStaff(1, 0, 2);
    CurrentDocument->printRecordSize = 0;
    const FileBytes file = SaveAndRead();
    DrumNameTable = nullptr;
    GlobalFree(DrumMapTable);
    DrumMapTable = nullptr;

    EXPECT_EQ(file.U8(kStaffTableAt + 2142), 0);
    EXPECT_EQ(file.U8(kStaffTableAt + 2158 + 2142), 1);
    EXPECT_EQ(CurrentStaves[0].drumMap, 5);
    EXPECT_EQ(CurrentStaves[1].drumMap, 2);

    // Two staves: the sections start 2158 bytes later than in the minimal score.
    const std::vector<Section> sections = SectionsFrom(file, kMinimalSectionsAt + 2158);
    const Section* drum = Find(sections, "DRUM");
    ASSERT_NE(drum, nullptr);
    ASSERT_EQ(drum->size, 2u * 8530);
    const int order[2] = {5, 2};
    for (int i = 0; i < 2; ++i) {
        const size_t entry = drum->content + i * 8530;
        const int n = order[i];
        EXPECT_EQ(file.U16(entry), n) << "the map's number word";
        const std::wstring expectName = L"Drum" + std::to_wstring(n);
        for (size_t c = 0; c <= expectName.size(); ++c)
            EXPECT_EQ(file.U16(entry + 66 + 2 * c), c < expectName.size() ? expectName[c] : 0) << n;
        EXPECT_EQ(file.U16(entry + 66 + 64), 'U') << "note 1 unmapped: " << n;
        for (size_t b = 0; b < 272; ++b)
            ASSERT_EQ(file.U8(entry + 8258 + b), n + 1) << "map " << n << " byte " << b;
    }
}

TEST_F(ScoreFileFixture, FontSectionNamesOnlyTheFontsTheScoreUses)
{
    UseTarget(L"fonts.stv");
    const wchar_t* faces[] = {L"Zero", L"One", L"Two", L"Three", L"Four", L"Five", L"Six"};
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 7 * sizeof(LOGFONTW));
    auto* fonts = static_cast<LOGFONTW*>(GlobalLock(list));
    for (int f = 0; f < 7; ++f)
        wcscpy(fonts[f].lfFaceName, faces[f]);
    GlobalUnlock(list);
    const HGLOBAL savedList = FontList;
    const int16_t savedCount = FontListCount;
    FontList = list;
    FontListCount = 7;

    // Texts and styles of the settings all in font 3; a lyric in font 5; a
    // text block in font 2 whose only run uses its second style, in font 4
    // (its first style, font 6, is not used by any run); a deleted lyric in
    // font 1.
    ScoreSettings& settings = *CurrentSettings;
    for (ScoreTextItem& item : settings.items)
        item.font = 3;
    for (TextStyleRecord* style : {&settings.lyricStyle, &settings.chordStyle, &settings.staffNameStyle,
                                   &settings.measureNumberStyle, &settings.codaStyle, &settings.endingStyle,
                                   &settings.restNumberStyle, &settings.tabNumberStyle})
        style->font = 3;
    uint8_t styled[4 + 4 + 12 + 4] = {};
    SetEvU16(styled, 0, 1);    // one run
    SetEvU16(styled, 2, 2);    // two styles
    SetEvU16(styled, 6, 1);    // the run uses style 1
    SetEvU16(styled, 8, 6);    // style 0: font 6
    SetEvU16(styled, 14, 4);   // style 1: font 4
    SetEvU16(styled, 20, 'A');
    const uint16_t item = TextPoolAdd(styled, sizeof styled);
    ASSERT_EQ(item, 0);

    uint8_t* lyric = OpenEventSpace(0, 0, 18);
    ASSERT_NE(lyric, nullptr);
    lyric[2] = KindLyric;
    lyric[3] = 18;
    SetEvU16(lyric, 12, 5);
    uint8_t* deleted = OpenEventSpace(0, 0, 18);
    ASSERT_NE(deleted, nullptr);
    deleted[2] = KindLyric;
    deleted[3] = 18;
    deleted[7] = kEventDeleted;
    SetEvU16(deleted, 12, 1);
    uint8_t* block = OpenEventSpace(0, 0, kTextBlockLength);
    ASSERT_NE(block, nullptr);
    block[2] = KindMark;
    block[3] = kTextBlockLength;
    block[5] = kMarkTextBlock;
    SetEvU16(block, 32, item);
    SetEvU16(block, 24, 2);

    CurrentDocument->printRecordSize = 0;
    const FileBytes file = SaveAndRead();
    FontList = savedList;
    FontListCount = savedCount;
    GlobalFree(list);

    const size_t measureSize = DocumentMeasure(0)->attr.capacity;
    const std::vector<Section> sections = SectionsFrom(file, kMinimalMeasuresAt + 8 + 54 + measureSize);
    const Section* font = Find(sections, "FONT");
    ASSERT_NE(font, nullptr);
    std::vector<std::wstring> names(1);
    for (size_t at = 0; at < font->size; at += 2) {
        const wchar_t c = static_cast<wchar_t>(file.U16(font->content + at));
        if (c)
            names.back() += c;
        else if (at + 2 < font->size)
            names.emplace_back();
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"", L"Two", L"Three", L"Four", L"Five", L""}));

    // The text pool: its head and its item as stored.
    const Section* text = Find(sections, "TEXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size, 8u + CurrentTextPool->total);
    EXPECT_EQ(file.U16(text->content + 2), 1) << "one item";
    EXPECT_EQ(file.U32(text->content + 4), uint32_t(CurrentTextPool->total));
    EXPECT_EQ(file.U16(text->content + 8 + 2), 1) << "the item's run count after its length word";
    EXPECT_EQ(file.U16(text->content + 8 + 2 + 14), 4) << "the second style's font";
}

TEST_F(ScoreFileFixture, PrintAndWindowSectionsCarryTheScaleAndTheViewInTheirOrder)
{
    CloseAllDocuments();
    const int16_t savedSize = PrintRecordSize;
    PrintRecordSize = 220 + 16;
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    PrintRecordSize = savedSize;
    BuildScore(1, 1);
    UseTarget(L"view.stv");
    CurrentDocument->header.printScale = 150;
    uint8_t* record = reinterpret_cast<uint8_t*>(DocumentPrintRecord(CurrentDocument));
    record[0] = 'P';
    record[235] = 0x5A;

    ViewState& view = *CurrentView;
    view.caretMeasure = 7;
    view.singleVoiceMode = 7;
    view.currentVoice = 3;
    view.zoom = static_cast<uint16_t>(-3);
    const int32_t frame[4] = {11, 22, 33, 44};   // left, top, right, bottom
    memcpy(view.pageFrame, frame, sizeof frame);
    const int32_t window[4] = {101, 202, 303, 404};
    memcpy(WindowTable[CurrentDocumentIndex].rect, window, sizeof window);
    WindowTable[CurrentDocumentIndex].window = nullptr;

    const FileBytes file = SaveAndRead();
    const std::vector<Section> sections = SectionsFrom(file, kMinimalSectionsAt);
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0].tag, "PREC") << "right after the measures";
    EXPECT_EQ(sections[0].size, 236u);
    EXPECT_EQ(file.U8(sections[0].content), 'P');
    EXPECT_EQ(file.U16(sections[0].content + 84), 150) << "the print percent in the scale field";
    EXPECT_EQ(file.U8(sections[0].content + 235), 0x5A) << "the driver part";
    uint16_t scale = 0;
    memcpy(&scale, record + 84, 2);
    EXPECT_EQ(scale, 100) << "the record in memory keeps its scale";

    const Section* wini = Find(sections, "WINI");
    ASSERT_NE(wini, nullptr);
    const size_t w = wini->content;
    EXPECT_EQ(file.U16(w + 0), 7);
    EXPECT_EQ(file.U16(w + 2), 3);
    EXPECT_EQ(file.U16(w + 4), 0);
    EXPECT_EQ(int16_t(file.U16(w + 6)), -3);
    const uint32_t rects[8] = {202, 101, 404, 303, 22, 11, 44, 33};   // top, left, bottom, right twice
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(file.U32(w + 8 + 4 * i), rects[i]) << i;
    EXPECT_EQ(file.U16(w + 40), 0);

    // All voices shown: the voice word is 0.
    view.singleVoiceMode = 0;
    const FileBytes again = SaveAndRead();
    const Section* wini2 = Find(SectionsFrom(again, kMinimalSectionsAt), "WINI");
    ASSERT_NE(wini2, nullptr);
    EXPECT_EQ(again.U16(wini2->content + 2), 0);
}

// ---------------------------------------------------------------------------
// Backups and failures

TEST_F(ScoreFileFixture, EverySaveLeavesANumberedBackupAndTheTwentiethReusesTheFirst)
{
    UseTarget(L"turns.stv");
    ScoreBackupCounter = 1;
    for (int save = 1; save <= 19; ++save) {
        DeleteFileW(BackupPath(save).c_str());
        CurrentDocument->header.measureHead.node.attr.tempo = static_cast<int16_t>(save);
        ASSERT_EQ(WriteScoreFile(1), 1) << save;
        const std::vector<uint8_t> saved = TempFolder::ReadAll(target);
        EXPECT_EQ(TempFolder::ReadAll(BackupPath(save)), saved) << "backup " << save << " is the file saved";
    }
    DeleteFileW(BackupPath(20).c_str());
    CurrentDocument->header.measureHead.node.attr.tempo = 20;
    ASSERT_EQ(WriteScoreFile(1), 1);
    EXPECT_FALSE(Exists(BackupPath(20)));
    EXPECT_EQ(TempFolder::ReadAll(BackupPath(1)), TempFolder::ReadAll(target));
    EXPECT_EQ(FileBytes{TempFolder::ReadAll(BackupPath(1))}.U16(134), 20);
    EXPECT_EQ(FileBytes{TempFolder::ReadAll(BackupPath(2))}.U16(134), 2) << "the second backup stays";
}

// Another copy of the program writing or copying its own backup holds that
// backup's file open: a save passes the name over for the next number, and
// holds its own backup until the copy over the target is made.
// The file open without sharing, as another program holds it; invalid when
// some program holds it already.
HANDLE HoldAsAnotherProgram(const std::wstring& path, const char* content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE)
        WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
    return file;
}

std::wstring g_ownBackup;
int g_writesWhileHeld = 0;
int g_writesWhileFree = 0;

// Passes every write on; before each, checks whether another program could
// open the save's own backup for writing.
BOOL WINAPI WriteAndTryTheBackup(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    HANDLE other = CreateFileW(g_ownBackup.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (other == INVALID_HANDLE_VALUE) {
        ++g_writesWhileHeld;
    } else {
        ++g_writesWhileFree;
        CloseHandle(other);
    }
    return WriteFile(file, buffer, count, written, nullptr);
}

TEST_F(ScoreFileFixture, BackupNamesAnotherRunningProgramHoldsArePassedOver)
{
    UseTarget(L"shared.stv");
    // Test programs running beside this one save too: hold a name none of
    // them holds now.
    int number = 5;
    HANDLE held = INVALID_HANDLE_VALUE;
    for (; number < 19 && held == INVALID_HANDLE_VALUE; ++number)
        held = HoldAsAnotherProgram(BackupPath(number), "theirs");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    --number;
    ScoreBackupCounter = static_cast<uint16_t>(number);
    DeleteFileW(BackupPath(number + 1).c_str());
    CurrentDocument->header.measureHead.node.attr.tempo = 61;
    g_ownBackup = BackupPath(number + 1);
    g_writesWhileHeld = g_writesWhileFree = 0;
    {
        WriteSeamScope seam(WriteAndTryTheBackup);
        ASSERT_EQ(WriteScoreFile(1), 1) << FileStatus;
    }
    EXPECT_GT(g_writesWhileHeld, 0);
    EXPECT_EQ(g_writesWhileFree, 0) << "no other program could write into the backup before it was copied";
    EXPECT_EQ(ScoreBackupCounter, number + 2);
    EXPECT_EQ(TempFolder::ReadAll(BackupPath(number + 1)), TempFolder::ReadAll(target));
    EXPECT_EQ(FileBytes{TempFolder::ReadAll(target)}.U16(134), 61);
    CloseHandle(held);
    const std::vector<uint8_t> theirs = TempFolder::ReadAll(BackupPath(number));
    EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs") << "the other program's backup is left alone";
    DeleteFileW(BackupPath(number).c_str());
}

// Fails the writes once `failAt` bytes have been written since it was armed,
// storing what comes before that byte, as a disk that runs full does.
uint64_t g_written = 0;
uint64_t g_failAt = 0;

BOOL WINAPI FailAtByte(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    if (g_written + count <= g_failAt) {
        g_written += count;
        return WriteFile(file, buffer, count, written, nullptr);
    }
    const DWORD part = static_cast<DWORD>(g_failAt - g_written);
    DWORD stored = 0;
    if (part)
        WriteFile(file, buffer, part, &stored, nullptr);
    g_written += stored;
    *written = stored;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(ScoreFileFixture, AFailedWriteAtAnyPointLeavesThePreviousFileAsItWas)
{
    UseTarget(L"kept.stv");
    CurrentDocument->printRecordSize = 0;
    const std::vector<uint8_t> previous = SaveAndRead().bytes;
    ASSERT_FALSE(previous.empty());
    const size_t size = previous.size();

    // Offsets of the first byte that does not reach the disk: inside the
    // header, the staff table, the chunks, the sections, at the backup's
    // last byte, and inside the copy beside the target.
    const uint64_t offsets[] = {0,    1,    100,  193,  194,      2000, kMinimalPagesAt + 3, kMinimalMeasuresAt + 20,
                                5000, 20000, size - 1, size, size + 1, size + size / 2, 2 * size - 1};
    CurrentDocument->header.measureHead.node.attr.tempo = 77;   // what the failed saves would have stored
    for (uint64_t offset : offsets) {
        CurrentDocument->header.modified = 1;
        g_written = 0;
        g_failAt = offset;
        int result;
        {
            WriteSeamScope seam(FailAtByte);
            result = WriteScoreFile(1);
        }
        EXPECT_EQ(result, 0) << "fails at " << offset;
        EXPECT_EQ(FileStatus, kFileDiskFull) << "the write's own status, failing at " << offset;
        EXPECT_EQ(TempFolder::ReadAll(target), previous) << "fails at " << offset;
        EXPECT_EQ(CurrentDocument->header.modified, 1) << "still modified, failing at " << offset;
        EXPECT_EQ(FilesBeside(target), std::vector<std::wstring>{L"kept.stv"})
            << "no temporary file left, failing at " << offset;
    }

    // Once the disk has room again the save goes through.
    ASSERT_EQ(WriteScoreFile(1), 1) << FileStatus;
    const FileBytes saved{TempFolder::ReadAll(target)};
    EXPECT_EQ(saved.Size(), size);
    EXPECT_EQ(saved.U16(134), 77);
}

// Whether the Please Wait box was up at each write of bytes.
std::vector<bool> g_boxUpAtWrite;

BOOL WINAPI WriteNotingTheBox(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    g_boxUpAtWrite.push_back(PleaseWaitWindow != nullptr);
    return FailAtByte(file, buffer, count, written, nullptr);
}

TEST_F(ScoreFileFixture, EverySaveWritesUnderThePleaseWaitBoxAndClosesIt)
{
    UseTarget(L"waited.stv");
    for (const uint64_t failAt : {uint64_t(1) << 40, uint64_t(300)}) {
        SCOPED_TRACE(failAt == 300 ? "a failed save" : "a save");
        PleaseWaitRecorder recorder;
        g_boxUpAtWrite.clear();
        g_written = 0;
        g_failAt = failAt;
        int result;
        {
            WriteSeamScope seam(WriteNotingTheBox);
            result = WriteScoreFile(1);
        }
        EXPECT_EQ(result, failAt == 300 ? 0 : 1);
        ASSERT_EQ(RecordedPleaseWaits().size(), 1u);
        EXPECT_EQ(RecordedPleaseWaits()[0].text, 10200u) << "\"Writing Stavio File.\"";
        EXPECT_TRUE(RecordedPleaseWaits()[0].closed);
        EXPECT_EQ(PleaseWaitWindow, nullptr);
        ASSERT_FALSE(g_boxUpAtWrite.empty());
        EXPECT_TRUE(g_boxUpAtWrite.front()) << "the score is written while the box is up";
    }
}

TEST_F(ScoreFileFixture, SavingUnderANewNameCreatesTheFileAndASaveWithoutRenameKeepsTheFlag)
{
    UseTarget(L"new.stv");
    ASSERT_FALSE(Exists(target));
    CurrentDocument->header.modified = 1;
    ASSERT_EQ(WriteScoreFile(0), 1) << FileStatus;
    EXPECT_TRUE(Exists(target));
    EXPECT_EQ(CurrentDocument->header.modified, 4) << "a save without rename leaves the revision in the flag";
    EXPECT_EQ(FilesBeside(target), std::vector<std::wstring>{L"new.stv"});

    // A target in a folder that does not exist: the system's status, nothing made.
    UseTarget(L"missing\\inner.stv");
    EXPECT_EQ(WriteScoreFile(1), 0);
    EXPECT_NE(FileStatus, kFileOk);
    EXPECT_FALSE(Exists(target));
}

} // namespace
