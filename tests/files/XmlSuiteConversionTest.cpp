// The MusicXML test suite converted into scores: every document, partwise and timewise, and a
// few read back measure by measure. The conversions of the named documents are also written as
// tables into the build tree, for people.
#include "XmlConversionFixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/musicxml/XmlImport.h"
#include "model/EventKinds.h"

namespace {

const wchar_t kSuite[] = L"musicxml/lilypond-suite";
const wchar_t kTimewiseSuite[] = L"musicxml/lilypond-suite-timewise";
const wchar_t kTableFolder[] = L"" STV_XML_IMPORT_DIR;

// The part count of the last document handed to the converter. ImportTestFile clears it,
// CountingConversion sets it, and it stays 0 when the import ends before any conversion.
size_t g_partsSeen = 0;

// Stands in for ConvertMusicXmlScore as the callback of RunMusicXmlImport. The parts are counted
// before the conversion, because its result is capped at 64 and so can't tell how many parts the
// document had.
uint16_t CountingConversion(const MusicXML::MusicXMLScore& score)
{
    g_partsSeen = score.parts.size();
    return ConvertMusicXmlScore(score);
}

// Imports a file of the test material into a new score.
uint16_t ImportTestFile(const std::wstring& relative)
{
    OpenFreshScore();
    // Without this reset a document that never reaches the converter would leave the count of the
    // one before it, and the check for more than 0 parts would pass wrongly.
    g_partsSeen = 0;
    return RunMusicXmlImport(TestDataPath(relative).c_str(), CountingConversion);
}

const char* KindName(uint8_t kind)
{
    const EventKindRow* row = FindEventKind(kind);
    // Drops the first four characters of the table's name, so each name there must have at least
    // four. A kind not in the table prints as "?".
    return row ? row->name + 4 : "?";
}

// The converted score as a table: staves, the first system, measure headers and records.
std::string ScoreTable()
{
    std::ostringstream out;
    const ScoreHeader& header = CurrentDocument->header;
    // Streams print byte-sized integers as characters, hence the casts to int here and below.
    out << "staves " << int(header.staffCount) << ", rows " << int(header.rowCount) << ", measures "
        << header.measureCount << ", systems " << header.systemCount << ", pages " << header.pageCount
        << ", first measure numbered " << ((header.numbering[0] & 1) ? 0 : 1) << "\n";
    for (int s = 0; s < header.staffCount; ++s) {
        const StaffRecord& staff = CurrentStaves[s];
        char name[64] = {};
        // The buffer starts zeroed and the call may fill only 63 of its 64 bytes, so the text
        // stays terminated even when a name is too long to convert whole.
        WideCharToMultiByte(CP_UTF8, 0, staff.name, -1, name, sizeof name - 1, nullptr, nullptr);
        out << "staff " << s << " \"" << name << "\": rows " << int(staff.rows) << ", clefs";
        for (int r = 0; r < staff.rows; ++r)
            out << " " << int(staff.clef[r]);
        out << ", sizes";
        for (int r = 0; r < staff.rows; ++r)
            out << " " << int(staff.size[r]);
        out << ", groups";
        for (int r = 0; r < staff.rows; ++r)
            out << " " << int(staff.grouping[r]);
        out << ", channel " << int(staff.channel[0]) << ", program " << int(staff.program[0]) << "\n";
    }
    const SystemNode* first = GetSystemNode(0);
    out << "first system: clef/key per row";
    // A score without a first system prints only the heading, since the null test stops the loop
    // before the entries are counted.
    for (int e = 0; first && e < SystemEntryCount(first); ++e)
        out << " " << int(first->entries[e].clef) << "/" << int(first->entries[e].key);
    out << "\n";
    for (int m = 0; m < header.measureCount; ++m) {
        const MeasureAttributes& attr = DocumentMeasure(m)->attr;
        char line[160];
        // A time symbol of 0 prints nothing, 'c' prints common and any other value cut. snprintf
        // cuts a line off at the buffer's 160 bytes rather than writing past it.
        std::snprintf(line, sizeof line,
                      "measure %d: %d/%d%s, length %u, beat %u, barlines %d|%d, flags 0x%02X\n", m, attr.beats,
                      attr.beatValue, attr.timeSymbol ? (attr.timeSymbol == 'c' ? " common" : " cut") : "",
                      attr.measureTicks, attr.beatTicks, attr.leftBarline, attr.rightBarline, attr.flags);
        out << line;
        for (const auto& record : Records(m)) {
            const uint8_t* r = record.data();
            const uint8_t kind = EventKind(r);
            // Only the low four bits of the code are printed here; clefs and keys add the whole
            // code further down as their value.
            std::snprintf(line, sizeof line, "  %5u %-5s staff %d row %d voice %d code %d", EventTime(r),
                          KindName(kind), EventStaff(r), EventRow(r), EventVoice(r), EventCode(r) & 0x0F);
            out << line;
            if (kind == KindNote || kind == KindRest) {
                std::snprintf(line, sizeof line,
                              " head %d pos %d pitch %d acc %d dots %d tuplet 0x%02X played %u stem %s", NoteHead(r),
                              EventStaffPosition(r), NotePitch(r), NoteAccidental(r), EventDots(r), EventTuplet(r),
                              NotePlayedTicks(r), NoteStemDown(r) ? "down" : "up");
                out << line;
            } else if (kind == KindClef || kind == KindKey) {
                out << " value " << int(EventCode(r));
            }
            out << "\n";
        }
    }
    return out.str();
}

struct Counts {
    int notes = 0;
    int rests = 0;
};

// Counts records, not chords: 21a, with one chord of two notes and a rest, gives 2 notes and 1
// rest.
Counts CountRecords()
{
    Counts counts;
    for (int m = 0; m < CurrentDocument->header.measureCount; ++m) {
        counts.notes += int(Records(m, KindNote).size());
        counts.rests += int(Records(m, KindRest).size());
    }
    return counts;
}

class XmlSuiteConversion : public XmlConversion {};

TEST_F(XmlSuiteConversion, EveryDocumentConvertsPartwiseAndTimewiseAlike)
{
    const std::vector<std::wstring> names = TestDataFiles(kSuite, L".xml");
    // A missing or half-empty folder would make the loop pass with little or nothing checked.
    ASSERT_GE(names.size(), 160u);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const uint16_t result = ImportTestFile(std::wstring(kSuite) + L"/" + name);
        const size_t parts = g_partsSeen;
        ASSERT_GT(parts, 0u);
        // The import returns the number of staves it made, one for each part up to 64: 4 parts
        // give 4, and 70 would give 64.
        EXPECT_EQ(result, std::min<size_t>(parts, 64));
        EXPECT_EQ(FileStatus, 0);
        EXPECT_EQ(CurrentDocument->header.staffCount, result);
        // The table must be taken now, because the next import opens a fresh score in place of
        // this one.
        const std::string table = ScoreTable();

        // The timewise form converts into the same score.
        std::wstring timewise = name;
        // Goes in before the four characters of the extension, so 12a-Clefs.xml becomes
        // 12a-Clefs.timewise.xml.
        timewise.insert(timewise.size() - 4, L".timewise");
        EXPECT_EQ(ImportTestFile(std::wstring(kTimewiseSuite) + L"/" + timewise), result);
        EXPECT_EQ(ScoreTable(), table);
    }
}

TEST_F(XmlSuiteConversion, NamedDocumentsReadBack)
{
    struct Case {
        const wchar_t* name;
        // Measures include the empty one the import adds at the end: 01a has 27 in the document
        // and 28 here. Rows count the lines of a staff, so the piano part of 43a is 1 staff with 2
        // rows.
        int staves, rows, measures, notes, rests;
    } cases[] = {
        {L"01a-Pitches-Pitches.xml", 1, 1, 28, 108, 0},
        {L"03a-Rhythm-Durations.xml", 1, 1, 7, 45, 0},
        {L"11a-TimeSignatures.xml", 1, 1, 12, 12, 0},
        {L"12a-Clefs.xml", 1, 1, 18, 17, 0},
        {L"13a-KeySignatures.xml", 1, 1, 47, 46, 0},
        {L"21a-Chord-Basic.xml", 1, 1, 2, 2, 1},
        {L"23a-Tuplets.xml", 1, 1, 2, 30, 0},
        {L"41a-MultiParts-Partorder.xml", 4, 4, 2, 4, 8},
        {L"43a-PianoStaff.xml", 1, 2, 2, 2, 0},
        {L"46d-PickupMeasure-ImplicitMeasures.xml", 1, 1, 5, 8, 1},
        {L"72a-TransposingInstruments.xml", 3, 3, 3, 24, 0},
        {L"73a-Percussion.xml", 3, 3, 3, 9, 0},
    };
    // The result is ignored because the folder may exist from an earlier run. If it can't be made,
    // the tables below fail to open and are left out, and the test still passes or fails on its
    // counts alone.
    CreateDirectoryW(kTableFolder, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        ASSERT_EQ(ImportTestFile(std::wstring(kSuite) + L"/" + c.name), c.staves);
        const ScoreHeader& header = CurrentDocument->header;
        EXPECT_EQ(header.staffCount, c.staves);
        EXPECT_EQ(header.rowCount, c.rows);
        EXPECT_EQ(header.measureCount, c.measures);
        const Counts counts = CountRecords();
        EXPECT_EQ(counts.notes, c.notes);
        EXPECT_EQ(counts.rests, c.rests);

        const std::string table = ScoreTable();
        std::wstring path = std::wstring(kTableFolder) + L"\\" + c.name;
        path.replace(path.size() - 4, 4, L".txt");
        if (FILE* file = _wfopen(path.c_str(), L"wb")) {
            std::fwrite(table.data(), 1, table.size(), file);
            std::fclose(file);
        }
    }
}

}  // namespace
