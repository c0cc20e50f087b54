// The bench of the MusicXML export tests: event records built field by field,
// a score exported into a file and read back as UTF-16 lines, and finders over
// those lines. Every document a test exports through Export() is also kept in
// the build tree, where the test musicxml_export_dtd checks it against the
// MusicXML 1.1 DTD with an independent reader.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "ExportRecords.h"
#include "FullDisk.h"
#include "ScoreGenerator.h"
#include "TempFolder.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "files/musicxml/XmlExport.h"
#include "frame/Frame.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace xmltest {

using Lines = std::vector<std::wstring>;

// Documents for the DTD check; emptied when the test program starts.
inline const wchar_t kValidationFolder[] = L"" STV_XML_EXPORT_DIR;

// The texts of the message boxes shown.
inline std::vector<std::wstring> g_boxes;

inline int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_boxes.push_back(text ? text : L"");
    return IDOK;
}

constexpr int kQuarterCode = 3;

inline Record Note(int time, int voice = 0, int staff = 0, int row = 0)
{
    return Record(KindNote, kQuarterCode, time, staff, row, voice).Byte(15, 60);
}

inline Record Mark(int code, int time = 0, int staff = 0, int row = 0)
{
    return Record(KindMark, static_cast<uint8_t>(code), time, staff, row);
}

// A wedge ending `measures` measures later at x = endX.
inline Record Wedge(int time, bool diminuendo, int measures, int endX, int startY = 0, int endY = 0)
{
    return Mark(29, time)
        .Byte(26, diminuendo)
        .Word(16, startY)
        .Word(22, endY)
        .Word(kLineMarkEndMeasure, measures)
        .Word(kLineMarkEndX, endX);
}

inline Lines Decode(const std::vector<uint8_t>& bytes)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    Lines lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// Where the lines of `block` stand one after another in `lines`, searched
// from `from` on; -1 when they do not.
inline int Find(const Lines& lines, const Lines& block, int from = 0)
{
    for (size_t at = from < 0 ? 0 : size_t(from); at + block.size() <= lines.size(); ++at) {
        size_t i = 0;
        while (i < block.size() && lines[at + i] == block[i])
            ++i;
        if (i == block.size())
            return static_cast<int>(at);
    }
    return -1;
}

inline int Count(const Lines& lines, const std::wstring& line)
{
    int count = 0;
    for (const std::wstring& l : lines)
        count += l == line;
    return count;
}

inline int CountContaining(const Lines& lines, const std::wstring& part)
{
    int count = 0;
    for (const std::wstring& l : lines)
        count += l.find(part) != std::wstring::npos;
    return count;
}

// The lines of measure `ordinal` (from 0) of part `part` (from 1), from its
// measure line to its "</measure>".
inline Lines MeasureOf(const Lines& lines, int part, int ordinal)
{
    int at = Find(lines, {L"<part id=\"P" + std::to_wstring(part) + L"\">"});
    if (at < 0)
        return {};
    for (int m = -1; m < ordinal; ++at) {
        if (size_t(at) >= lines.size())
            return {};
        if (lines[at].rfind(L"<measure ", 0) == 0)
            ++m;
        if (m == ordinal)
            break;
    }
    const int end = Find(lines, {L"</measure>"}, at);
    return end < 0 ? Lines{} : Lines(lines.begin() + at, lines.begin() + end + 1);
}

inline Lines Join(std::initializer_list<Lines> blocks)
{
    Lines all;
    for (const Lines& block : blocks)
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

// The lines of a direction holding `inner`, with its frame.
inline Lines Direction(const wchar_t* placement, const Lines& inner, int voice = 1, int row = 1)
{
    return Join({{std::wstring(L"<direction placement=\"") + placement + L"\">", L"  <direction-type>"},
                 inner,
                 {L"  </direction-type>", L"  <voice>" + std::to_wstring(voice) + L"</voice>",
                  L"  <staff>" + std::to_wstring(row) + L"</staff>", L"</direction>"}});
}

inline Lines Move(const wchar_t* element, int duration)
{
    return {std::wstring(L"<") + element + L">", L"  <duration>" + std::to_wstring(duration) + L"</duration>",
            std::wstring(L"</") + element + L">"};
}

inline Lines FillingRest(int duration, int row)
{
    return {L"<note>", L"  <rest/>", L"  <duration>" + std::to_wstring(duration) + L"</duration>",
            L"  <staff>" + std::to_wstring(row) + L"</staff>", L"</note>"};
}

// The identification and defaults every document carries.
inline const Lines kIdentificationAndDefaults = {
    L"  <encoding>",
    L"    <software>Stavio</software>",
    L"  </encoding>",
    L"</identification>",
    L"<defaults>",
    L"  <scaling>",
    L"    <millimeters>6.35</millimeters>",
    L"    <tenths>40</tenths>",
    L"  </scaling>",
    L"</defaults>",
};

class XmlExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        g_boxes.clear();
        previousBox = SetMessageBoxProc(RecordBox);
    }

    void TearDown() override
    {
        OpenScoreFixture::CloseAllDocuments();
        SetMessageBoxProc(previousBox);
    }

    // Starts the test's score again from an empty document.
    static void FreshDocument()
    {
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
    }

    // Single-row treble staves and `measures` measures of 4/4 on one system.
    static void Staves(int staves, int measures)
    {
        ASSERT_EQ(CreateInitialLayout(static_cast<uint16_t>(staves), static_cast<int16_t>(measures), 1, 0), 1);
    }

    static MeasureAttributes& Measure(int index) { return DocumentMeasure(index)->attr; }

    static void SetMeter(int index, int beats, int beatValue)
    {
        MeasureAttributes& attr = Measure(index);
        attr.beats = static_cast<uint8_t>(beats);
        attr.beatValue = static_cast<uint8_t>(beatValue);
        attr.measureTicks = static_cast<uint16_t>(beats * 960 / beatValue);
    }

    static void Put(int measure, const Record& record) { PutRecord(measure, record); }

    // A text block of the given text in custom colour `color`.
    static Record TextBlock(const wchar_t* text, int time, int color)
    {
        const std::vector<uint8_t> styled = StyledTextRecord({0}, text);
        const uint16_t index = TextPoolAdd(styled.data(), styled.size());
        EXPECT_NE(index, kNone16);
        return Mark(kMarkTextBlock, time).Byte(8, color).Word(kTextBlockStyle + 2, 12).Word(kTextBlockPoolIndex, index);
    }

    std::wstring TargetPath() const { return folder.Path(L"export.xml"); }

    // Exports the current score into a new file; the document's lines. The
    // document is kept for the DTD check unless `validate` is false.
    Lines Export(bool validate = true)
    {
        const std::wstring path = TargetPath();
        DeleteFileW(path.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        EXPECT_EQ(file->CreateNewFile(1), kFileOk);
        result = ExportMusicXml(file.get());
        bytes = TempFolder::ReadAll(path);
        if (validate && result == 1) {
            const std::wstring kept = std::wstring(kValidationFolder) + L"\\" +
                                      std::wstring(Wide(::testing::UnitTest::GetInstance()->current_test_info()->name())) +
                                      L"-" + std::to_wstring(++exported) + L".xml";
            EXPECT_TRUE(CopyFileW(path.c_str(), kept.c_str(), FALSE));
        }
        return Decode(bytes);
    }

    static std::wstring Wide(const char* text) { return std::wstring(text, text + strlen(text)); }

    TempFolder folder;
    MessageBoxProc previousBox = nullptr;
    int result = -1;
    std::vector<uint8_t> bytes;
    int exported = 0;
};

} // namespace xmltest
