// The MusicXML round trip over the partwise test suite: each document is
// imported, exported, and the export imported again; the two scores must hold
// the same notes (time, pitch, duration code, dots, tuplet, voice, row,
// accidental, marks, tie flags), ties, slurs, dynamics, hairpins, clefs, keys,
// meters and barlines, but for the differences the table below explains. The
// exports are kept in the build tree, where two more tests check them with
// xmllint: against the MusicXML 1.1 DTD, and their values with XPath. The
// differences found are written there as a table, for people.
#include "XmlConversionFixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "files/musicxml/XmlExport.h"
#include "files/musicxml/XmlImport.h"
#include "model/LiveEvents.h"

namespace {

const wchar_t kSuite[] = L"musicxml/lilypond-suite";
const wchar_t kExportFolder[] = L"" STV_XML_ROUNDTRIP_DIR;

// ---------------------------------------------------------------------------
// What a score holds, in comparable form

const char* const kNoteFields[] = {"time",     "pitch", "duration code", "dots",  "tuplet",
                                   "voice",    "row",   "accidental",    "marks", "tie flags"};
constexpr int kNoteFieldCount = int(sizeof kNoteFields / sizeof kNoteFields[0]);

struct NoteFacts {
    int measure, staff;
    int fields[kNoteFieldCount];

    // Notes compare in this order within a measure and staff: row, voice,
    // time, pitch, duration code.
    std::tuple<int, int, int, int, int> Order() const
    {
        return {fields[6], fields[5], fields[0], fields[1], fields[2]};
    }
};

struct ScoreFacts {
    std::vector<NoteFacts> notes;
    // Every other field: its records as text lines, compared as multisets.
    std::map<std::string, std::multiset<std::string>> records;
};

std::string Line(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// The import ends every score with one empty measure more than its longest
// part; the export writes it as a measure like any other, and the import of
// the export adds one more. The measures compared are the parts' own: all but
// the last; the measure count is compared on its own.
ScoreFacts DescribeScore(int measures)
{
    ScoreFacts facts;
    for (const char* field : {"measure count", "clefs", "keys", "meters", "barlines", "ties", "slurs", "dynamics", "hairpins"})
        facts.records[field];
    const ScoreHeader& header = CurrentDocument->header;
    if (const SystemNode* first = GetSystemNode(0)) {
        for (int e = 0; first->entries && e < SystemEntryCount(first); ++e) {
            facts.records["clefs"].insert("start of row " + std::to_string(e) + ": " +
                                          std::to_string(first->entries[e].clef));
            facts.records["keys"].insert("start of row " + std::to_string(e) + ": " +
                                         std::to_string(first->entries[e].key));
        }
    }
    facts.records["measure count"].insert(std::to_string(header.measureCount));
    for (int m = 0; m < measures && m < header.measureCount - 1; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        const MeasureAttributes& attr = node->attr;
        facts.records["meters"].insert(
            Line({m, attr.beats, attr.beatValue, attr.timeSymbol, attr.measureTicks, attr.flags & kMeasurePickup}));
        facts.records["barlines"].insert(Line({m, attr.leftBarline, attr.rightBarline, attr.endingPasses}));
        ForEachLive(node, [&](const uint8_t* r) {
            const int staff = EventStaff(r), row = EventRow(r), time = EventTime(r);
            switch (EventKind(r)) {
            case KindClef: facts.records["clefs"].insert(Line({m, staff, row, time, ClefCode(r)})); break;
            case KindKey: facts.records["keys"].insert(Line({m, staff, row, time, KeyCode(r)})); break;
            case KindTie:
                facts.records["ties"].insert(Line({m, staff, row, EventVoice(r), time, TieIntoNextMeasure(r)}));
                break;
            case KindMark: {
                const uint8_t code = MarkCode(r);
                if (IsLineMarkCode(code))
                    facts.records["slurs"].insert(
                        Line({m, staff, row, EventVoice(r), time, code, int(LineMarkEndMeasure(r))}));
                else if (code == kMarkHairpin)
                    facts.records["hairpins"].insert(Line({m, staff, row, time, int(LineMarkEndMeasure(r)), r[26] & 1}));
                else if (code >= 128)
                    facts.records["dynamics"].insert(Line({m, staff, row, time, code}));
                break;
            }
            case KindNote: {
                NoteFacts note{m, staff, {}};
                const int values[kNoteFieldCount] = {
                    time,
                    NotePitch(r),
                    EventDurationCode(r),
                    EventDots(r),
                    EventTuplet(r),
                    EventVoice(r),
                    row,
                    NoteAccidental(r),
                    (r[14] & 0xC0) << 16 | (NoteHasArticulation(r, 0) ? NoteArticulation(r, 0) << 8 : 0) |
                        (NoteHasArticulation(r, 1) ? NoteArticulation(r, 1) : 0),
                    r[6] & (kNoteTieStarts | kNoteTieEnds),
                };
                std::copy(values, values + kNoteFieldCount, note.fields);
                facts.notes.push_back(note);
                break;
            }
            default: break;
            }
        });
    }
    std::stable_sort(facts.notes.begin(), facts.notes.end(), [](const NoteFacts& a, const NoteFacts& b) {
        return std::make_tuple(a.measure, a.staff, a.Order()) < std::make_tuple(b.measure, b.staff, b.Order());
    });
    return facts;
}

// Differences between two scores: per field, how many, and a few examples.
struct Differences {
    std::map<std::string, int> count;
    std::map<std::string, std::vector<std::string>> examples;

    void Add(const std::string& field, const std::string& example)
    {
        ++count[field];
        if (examples[field].size() < 3)
            examples[field].push_back(example);
    }
};

Differences Compare(const ScoreFacts& before, const ScoreFacts& after)
{
    Differences found;
    // Notes, measure and staff by measure and staff, in their order there.
    std::map<std::pair<int, int>, std::pair<std::vector<const NoteFacts*>, std::vector<const NoteFacts*>>> groups;
    for (const NoteFacts& n : before.notes)
        groups[{n.measure, n.staff}].first.push_back(&n);
    for (const NoteFacts& n : after.notes)
        groups[{n.measure, n.staff}].second.push_back(&n);
    for (const auto& group : groups) {
        const auto& a = group.second.first;
        const auto& b = group.second.second;
        const std::string where =
            "measure " + std::to_string(group.first.first) + " staff " + std::to_string(group.first.second);
        if (a.size() != b.size())
            found.Add("note count", where + ": " + std::to_string(a.size()) + " -> " + std::to_string(b.size()));
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            for (int f = 0; f < kNoteFieldCount; ++f) {
                if (a[i]->fields[f] != b[i]->fields[f])
                    found.Add(kNoteFields[f], where + " note " + std::to_string(i) + ": " +
                                                  std::to_string(a[i]->fields[f]) + " -> " +
                                                  std::to_string(b[i]->fields[f]));
            }
        }
    }
    for (const auto& field : before.records) {
        const std::multiset<std::string>& a = field.second;
        const std::multiset<std::string>& b = after.records.at(field.first);
        std::vector<std::string> lost, gained;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(lost));
        std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(gained));
        for (const std::string& line : lost)
            found.Add(field.first, "lost: " + line);
        for (const std::string& line : gained)
            found.Add(field.first, "gained: " + line);
    }
    return found;
}

// ---------------------------------------------------------------------------
// The differences the round trip is known to make, and why. A document not
// named here must come back unchanged; a difference named here must still
// occur, so the table stays true.

struct Explained {
    const char* document;   // the suite document's number and letter ("01f"); "*" for every one
    const char* field;
    const char* why;
};

#define TUPLET_TYPE                                                                                          \
    "a tuplet ratio of 2 or more (4:2, 2:1 tremolos, nested tuplets) shortens the note by half or more; its "  \
    "type line follows the played length (the note type rule), so the second import takes the next shorter "  \
    "value"

const Explained kExplained[] = {
    {"*", "measure count",
     "the import adds an empty measure after the longest part; the export writes it and the second import adds "
     "another"},
    {"13b", "keys",
     "the import puts each of a measure's key changes at its start; the same key at one time is written once"},
    {"23a", "duration code", TUPLET_TYPE},
    {"23d", "duration code", TUPLET_TYPE},
    {"33a", "duration code", TUPLET_TYPE},
    {"33j", "duration code", TUPLET_TYPE},
    {"34a", "duration code", TUPLET_TYPE},
    {"34b", "duration code", TUPLET_TYPE},
    {"34c", "duration code", TUPLET_TYPE},
    // Ties. The import pairs a tie stop with the one pending tie start, in
    // document order; the export writes a chord's notes in record order, the
    // head first, so in chords tied to chords one pairing is lost.
    {"21b", "ties", "chords tied to chords: the stops meet the pending start in another order"},
    {"21b", "tie flags", "chords tied to chords: the stops meet the pending start in another order"},
    {"24b", "ties", "a grace chord tied to its main chord: the import makes grace notes plain notes at the time "
                    "of the note they lead to, so they are written inside that chord, in another order"},
    {"24b", "tie flags", "as its ties"},
    {"33k", "ties", "the import ties the last note of voice 1 to the first of voice 2 (one pending tie start), "
                    "backwards in time; written in time order, the stop comes before the start"},
    {"33k", "tie flags", "as its ties"},
    // Slurs are found at notes by position; the import gives grace notes
    // the time and position of the note they lead to.
    {"24a", "slurs", "a slur of a grace note is also found at the note sharing its position"},
    {"24f", "slurs", "a slur of a grace note is also found at the note sharing its position"},
    // The import takes a hairpin's time from its position in the laid-out
    // measure, and the two imports lay the measure out differently.
    {"24g", "hairpins", "the hairpin's time comes from its position in the layout"},
    {"31b", "hairpins", "the hairpin's time comes from its position in the layout"},
};

#undef TUPLET_TYPE

std::set<std::string> ExplainedFields(const std::string& document)
{
    std::set<std::string> fields;
    for (const Explained& e : kExplained) {
        const size_t length = strlen(e.document);
        if (std::string(e.document) == "*" ||
            (document.compare(0, length, e.document) == 0 && document.size() > length && document[length] == '-'))
            fields.insert(e.field);
    }
    return fields;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class XmlRoundTrip : public XmlPlatformHeld {
protected:
    void TearDown() override { OpenScoreFixture::CloseAllDocuments(); }

    static uint16_t Import(const std::wstring& path)
    {
        OpenFreshScore();
        FileStatus = kFileOk;
        return RunMusicXmlImport(path.c_str(), ConvertMusicXmlScore);
    }

    static bool Export(const std::wstring& path)
    {
        DeleteFileW(path.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        return file->CreateNewFile(1) == kFileOk && ExportMusicXml(file.get()) == 1;
    }
};

// Empties the folder of exports when the program starts.
class ExportFolder : public ::testing::Environment {
public:
    void SetUp() override { TempFolder::PrepareKeptFolder(kExportFolder, L"*.xml"); }
};
const ::testing::Environment* const g_exportFolder = ::testing::AddGlobalTestEnvironment(new ExportFolder);

TEST_F(XmlRoundTrip, EverySuiteDocumentComesBackButForTheExplainedDifferences)
{
    const std::vector<std::wstring> names = TestDataFiles(kSuite, L".xml");
    ASSERT_GT(names.size(), 150u);
    std::ostringstream table;
    table << "| document | field | differences | examples |\n|---|---|---|---|\n";
    TempFolder folder;
    int roundTrips = 0;
    for (const std::wstring& name : names) {
        const std::string document = Narrow(name);
        SCOPED_TRACE(document);
        if (Import(TestDataPath(std::wstring(kSuite) + L"/" + name)) == 0) {
            table << "| " << document << " | (not imported: status " << FileStatus << ") | | |\n";
            continue;
        }
        const int measures = CurrentDocument->header.measureCount - 1;
        const ScoreFacts before = DescribeScore(measures);
        // Exported into the temporary folder, where the parser reads it back;
        // a copy is kept for the checks with xmllint.
        const std::wstring exported = folder.Path(name.c_str());
        ASSERT_TRUE(Export(exported)) << "status " << FileStatus;
        EXPECT_TRUE(CopyFileW(exported.c_str(), (std::wstring(kExportFolder) + L"\\" + name).c_str(), FALSE));
        ASSERT_NE(Import(exported), 0) << "the export imports again; status " << FileStatus;
        const ScoreFacts after = DescribeScore(measures);
        ++roundTrips;

        const Differences differences = Compare(before, after);
        std::set<std::string> fields;
        for (const auto& field : differences.count) {
            fields.insert(field.first);
            table << "| " << document << " | " << field.first << " | " << field.second << " | ";
            for (const std::string& example : differences.examples.at(field.first))
                table << example << "; ";
            table << "|\n";
        }
        EXPECT_EQ(fields, ExplainedFields(document));
        if (fields != ExplainedFields(document)) {
            for (const auto& field : differences.examples)
                for (const std::string& example : field.second)
                    ADD_FAILURE() << field.first << ": " << example;
        }
    }
    EXPECT_GT(roundTrips, 150);
    FILE* out = _wfopen((std::wstring(kExportFolder) + L"\\differences.md").c_str(), L"wb");
    if (out) {
        const std::string text = table.str();
        fwrite(text.data(), 1, text.size(), out);
        fclose(out);
    }
}

TEST_F(XmlRoundTrip, AQuarterToneAccidentalIsExportedAsALetterOfThePitch)
{
    const std::wstring path = TestDataPath(std::wstring(kSuite) + L"/01f-Pitches-ParenthesizedMicrotoneAccidentals.xml");
    ASSERT_NE(Import(path), 0);
    const int measures = CurrentDocument->header.measureCount - 1;
    const ScoreFacts before = DescribeScore(measures);
    ASSERT_FALSE(before.notes.empty());
    TempFolder folder;
    const std::wstring exported = folder.Path(L"01f.xml");
    ASSERT_TRUE(Export(exported));
    const std::vector<uint8_t> bytes = TempFolder::ReadAll(exported);
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    int steps = 0;
    for (size_t at = text.find(L"<step>"); at != std::wstring::npos; at = text.find(L"<step>", at + 1)) {
        const wchar_t letter = text[at + 6];
        EXPECT_TRUE(letter >= L'A' && letter <= L'G') << "step " << char(letter);
        EXPECT_EQ(text.compare(at + 7, 7, L"</step>"), 0);
        ++steps;
    }
    EXPECT_EQ(steps, int(before.notes.size()));
    ASSERT_NE(Import(exported), 0);
    const ScoreFacts after = DescribeScore(measures);
    ASSERT_EQ(after.notes.size(), before.notes.size());
    for (size_t n = 0; n < before.notes.size(); ++n)
        EXPECT_EQ(after.notes[n].fields[1], before.notes[n].fields[1]) << "the sounding pitch of note " << n;
}

} // namespace
