// MusicXML import: the parse, the document walk into parts and measure entries, what a hostile or
// broken document gets, and the whole test suite of real documents.
#include "files/ScoreFiles.h"

#include "XmlImportFixture.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/RuntimeException.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The attributes go directly behind the tag name, so a non-empty string has to begin with a space,
// as in " number=\"1\"".
std::string Measure(const std::string& attributes, const std::string& content = "")
{
    return "<measure" + attributes + ">" + content + "</measure>";
}

// Needs the same leading space in its attributes as Measure. An empty string gives a bare part
// element.
std::string Part(const std::string& attributes, const std::string& content)
{
    return "<part" + attributes + ">" + content + "</part>";
}

// A direction element: the walk stamps it with the measure index and time cursor it is met at.
const std::string kDirection = "<direction><direction-type><words>w</words></direction-type></direction>";

// Moves the time cursor on without adding a note. These documents give no divisions, and the tests
// expect the duration itself as the new position: Forward(48) puts the next direction at 48.
std::string Forward(int duration)
{
    return "<forward><duration>" + std::to_string(duration) + "</duration></forward>";
}

// Counts model entries, including the empty ones that fill gaps, not measure elements. The part
// index is not checked, so a test asserts the number of parts first.
size_t MeasureCount(const MusicXmlReader& reader, size_t part)
{
    return reader.score.parts[part]->measures.size();
}

// A conversion that only records that it ran and what it was given.
struct ConversionSeen {
    int calls = 0;
    size_t parts = 0;
};
// The conversion receives nothing but the score, so what it saw has to reach the test through a
// global.
ConversionSeen g_seen;

// Returns the number of parts, so a successful import of a one-part document gives 1, which
// differs from the 0 of a failed import.
uint16_t RecordingConversion(const MusicXML::MusicXMLScore& score)
{
    ++g_seen.calls;
    g_seen.parts = score.parts.size();
    return uint16_t(score.parts.size());
}

// Runs an import with clean records. FileStatus starts at a value no test expects, so a test that
// finds 0 or an error code knows that this import set it and did not merely leave it alone.
uint16_t ImportWithRecording(const std::wstring& path)
{
    g_seen = ConversionSeen();
    FileStatus = 0x1234;
    return RunMusicXmlImport(path.c_str(), RecordingConversion);
}

}  // namespace

// ---------------------------------------------------------------------------
// The walk

TEST(XmlImportWalk, PartsAndMeasureEntries)
{
    TempFolder folder;
    // Partwise: entries by position whatever `number` says; a missing or non-numeric number
    // reads 0; an empty measure has its entry; a measure beside the parts is skipped.
    ParsedXml partwise(WriteXml(folder, L"p.xml", Partwise(
        Part(" id=\"P1\"", Measure(" number=\"5\" implicit=\"yes\" width=\"123.5\"") +
                               Measure(" number=\"x\" non-controlling=\"yes\"") + Measure("")) +
        Measure(" number=\"9\"") +
        Part(" id=\"P2\"", Measure(" number=\"1\"", kDirection)))));
    // Asserted, not just expected, because the lines below index into the parts and measures.
    ASSERT_EQ(partwise.stage, kXmlStageOk);
    const auto& parts = partwise.reader.score.parts;
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(MeasureCount(partwise.reader, 0), 3u);
    const std::vector<MusicXmlMeasure>& m = parts[0]->measures;
    EXPECT_EQ(m[0].number, 5);
    EXPECT_EQ(m[0].implicit, 1);
    // 123.5 has an exact binary form, so comparing the doubles for equality holds.
    EXPECT_EQ(m[0].width, 123.5);
    EXPECT_EQ(m[1].number, 0);
    EXPECT_EQ(m[1].nonControlling, 1);
    EXPECT_EQ(m[1].implicit, 0);
    EXPECT_EQ(m[2].number, 0);
    EXPECT_EQ(m[2].width, 0.0);
    EXPECT_TRUE(m[2].directions.empty() && m[2].attributes.empty() && m[2].barlines.empty() &&
                m[2].chordGroups.empty());
    EXPECT_EQ(parts[0]->id, L"");   // a partwise part takes the id of its measure element
    // The stray measure numbered 9 stands between the two parts. One entry here and three in the
    // first part show that it was added to neither.
    ASSERT_EQ(MeasureCount(partwise.reader, 1), 1u);
    ASSERT_EQ(parts[1]->measures[0].directions.size(), 1u);
    // The index counts from 0 again in each part and does not run on from the three measures of
    // the first.
    EXPECT_EQ(parts[1]->measures[0].directions[0].measureIndex, 0);

    // Timewise: parts by their order in each measure, each from cursor 0; a part under the root
    // is skipped.
    ParsedXml timewise(WriteXml(folder, L"t.xml", Timewise(
        Measure(" number=\"1\"", Part(" id=\"P1\"", Forward(48) + kDirection) +
                                     Part(" id=\"P2\"", kDirection)) +
        Part(" id=\"P9\"", Measure("")) +
        Measure(" number=\"2\"", Part(" id=\"P1\"", "") + Part(" id=\"P2\"", Forward(6) + kDirection)))));
    ASSERT_EQ(timewise.stage, kXmlStageOk);
    const auto& tparts = timewise.reader.score.parts;
    // Two, not three: P9 stands outside a measure and leaves no part behind.
    ASSERT_EQ(tparts.size(), 2u);
    EXPECT_EQ(tparts[0]->id, L"P1");
    EXPECT_EQ(tparts[1]->id, L"P2");
    ASSERT_EQ(MeasureCount(timewise.reader, 0), 2u);
    ASSERT_EQ(MeasureCount(timewise.reader, 1), 2u);
    // In measure 1 the forward moves P1's cursor to 48 before its direction. P2 starts again at 0
    // in the same measure, and in measure 2 its forward of 6 gives 6, with nothing carried over
    // from before.
    EXPECT_EQ(tparts[0]->measures[0].directions.at(0).timePosition, 48);
    EXPECT_EQ(tparts[1]->measures[0].directions.at(0).timePosition, 0);
    EXPECT_EQ(tparts[1]->measures[1].directions.at(0).timePosition, 6);
    EXPECT_EQ(tparts[1]->measures[1].directions.at(0).measureIndex, 1);
    // P1 is empty in measure 2 but still gets an entry, with the number of the measure element
    // around it.
    EXPECT_EQ(tparts[0]->measures[1].number, 2);
}

// Runs one body under several root names to show what decides between the two layouts. The names
// are compared exactly, so only "score-timewise" in lower case selects the timewise walk.
TEST(XmlImportWalk, RootNamesAndPrefixes)
{
    TempFolder folder;
    // Three children of the root: a part with two measures, a bare measure and a prefixed part.
    // The partwise walk takes the first and the timewise walk looks only into the second, so the
    // result shows which walk ran.
    const std::string body = Part("", Measure("") + Measure("")) + Measure("") +
                             "<x:part xmlns:x=\"urn:x\">" + Measure("") + "</x:part>";
    // Another root is walked as a partwise document: its parts are read, its measures skipped;
    // a prefixed part is not a part.
    ParsedXml other(WriteXml(folder, L"o.xml", "<score version=\"9\">" + body + "</score>"));
    ASSERT_EQ(other.stage, kXmlStageOk);
    EXPECT_EQ(other.reader.partwise, 1);
    // Would be 2 if the prefix were ignored when names are compared.
    ASSERT_EQ(other.reader.score.parts.size(), 1u);
    EXPECT_EQ(MeasureCount(other.reader, 0), 2u);

    ParsedXml upper(WriteXml(folder, L"u.xml", "<Score-Timewise>" + body + "</Score-Timewise>"));
    // The capitals make this an unknown root, so it falls back to partwise.
    EXPECT_EQ(upper.reader.partwise, 1);
    ParsedXml timewise(WriteXml(folder, L"t.xml", "<score-timewise>" + body + "</score-timewise>"));
    EXPECT_EQ(timewise.reader.partwise, 0);
    EXPECT_TRUE(timewise.reader.score.parts.empty());   // its measure has no part
}

// Later stages find a measure by part index and measure index, so both have to match the places in
// the document even where a part or a measure's content is absent.
TEST(XmlImportWalk, GapsAreFilledSoIndexesHoldTheirPlaces)
{
    TempFolder folder;
    // A first part without measures keeps its place: the second part is part 1.
    ParsedXml partwise(WriteXml(folder, L"p.xml", Partwise(
        Part(" id=\"P1\"", "<print/>") + Part(" id=\"P2\"", Measure(" number=\"1\"", kDirection)) +
        Part(" id=\"P3\"", ""))));
    ASSERT_EQ(partwise.stage, kXmlStageOk);
    ASSERT_EQ(partwise.reader.score.parts.size(), 3u);
    // A print element is not a measure, so the first part exists with no entries at all.
    EXPECT_EQ(MeasureCount(partwise.reader, 0), 0u);
    EXPECT_EQ(MeasureCount(partwise.reader, 1), 1u);
    EXPECT_EQ(partwise.reader.score.parts[1]->measures[0].directions.size(), 1u);
    EXPECT_EQ(MeasureCount(partwise.reader, 2), 0u);

    // A timewise part absent from measure 2 has an empty entry there (with the measure's
    // attributes), and its measure 3 is entry 2; a part first met in measure 3 gets empty entries
    // before it.
    ParsedXml timewise(WriteXml(folder, L"t.xml", Timewise(
        Measure(" number=\"1\"", Part("", "") + Part("", kDirection)) +
        Measure(" number=\"2\" implicit=\"yes\"", Part("", "")) +
        Measure(" number=\"3\"", Part("", "") + Part("", kDirection) + Part(" id=\"late\"", kDirection)))));
    ASSERT_EQ(timewise.stage, kXmlStageOk);
    const auto& parts = timewise.reader.score.parts;
    ASSERT_EQ(parts.size(), 3u);
    // Each part ends with three entries although the second appears in two of the measures and the
    // third in one.
    for (size_t i = 0; i < 3; ++i)
        ASSERT_EQ(MeasureCount(timewise.reader, i), 3u) << i;
    // The filled entry takes its number and implicit flag from the measure element, although the
    // part does not occur inside it.
    EXPECT_EQ(parts[1]->measures[1].number, 2);
    EXPECT_EQ(parts[1]->measures[1].implicit, 1);
    EXPECT_TRUE(parts[1]->measures[1].directions.empty());
    // The direction comes from the part's second occurrence but lies in the third measure.
    // Counting occurrences would give 1 here.
    EXPECT_EQ(parts[1]->measures[2].directions.at(0).measureIndex, 2);
    EXPECT_EQ(parts[2]->id, L"late");
    // An entry added in front of a late part has no attributes read into it and keeps the initial
    // value, unlike a measure that lacks a number, which reads 0.
    EXPECT_EQ(parts[2]->measures[0].number, kNotGiven);
    EXPECT_EQ(parts[2]->measures[2].directions.size(), 1u);
}

// Leaving the inner blocks destroys an empty score and a partly filled one, and the rest checks
// that measure entries can be copied, changed and overwritten independently.
TEST(XmlImportModel, EmptyModelsAndCopiesOfMeasures)
{
    { MusicXML::MusicXMLScore empty; }
    {
        MusicXML::MusicXMLScore score;
        score.parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(L"P1"));
        score.parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(L""));
        score.parts[0]->measures.resize(2);
        // A spanner started and never stopped is freed with its part.
        score.parts[1]->wedges.push_back(std::make_unique<MusicXmlWedge>());
    }
    MusicXmlMeasure measure;
    // The initial values mean "not given" and so can be told from a number or width of 0 in a
    // document.
    EXPECT_EQ(measure.number, kNotGiven);
    EXPECT_EQ(measure.width, kNotGivenNum);
    measure.number = 4;
    // One group with a single note at position 12, enough to show whether the nested vectors are
    // copied too.
    measure.chordGroups.push_back({{MusicXmlNote()}, 12});
    measure.directions.push_back(MusicXmlDirection());
    MusicXmlMeasure copy = measure;
    copy.chordGroups[0].notes[0].step = L"C";
    EXPECT_EQ(measure.chordGroups[0].notes[0].step, L"");   // deep copies
    EXPECT_EQ(copy.number, 4);
    EXPECT_EQ(copy.chordGroups[0].position, 12);
    // Overwrites the original after the copy was made. The copy still has its direction, so the
    // two share no storage.
    measure = MusicXmlMeasure();
    EXPECT_TRUE(measure.chordGroups.empty() && measure.directions.empty());
    EXPECT_EQ(copy.directions.size(), 1u);
}

// ---------------------------------------------------------------------------
// The import's results

TEST(XmlImportResult, FailuresKeepNothingAndSayWhy)
{
    TempFolder folder;
    const std::string good = Partwise(Part("", Measure(" number=\"1\"", kDirection)));
    // An entity of the DTD, which is not read: without a DOCTYPE naming one it is undeclared.
    const std::string named = "<movement-title>Caf&eacute;</movement-title>" + Part("", Measure(""));
    // Under XML's rules an undeclared entity is a fatal error only when no unread external
    // declarations could have supplied it. The same body therefore passes with this DOCTYPE and
    // fails without it.
    const std::string doctype = "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 "
                                "Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">";
    // Each row names the status an import has to leave and how often the conversion may run. Some
    // failing rows are not well-formed, such as the one with an element after the root. The two
    // "noparts" rows are well-formed and fail because the walk finds no part, which also has to
    // happen before the conversion.
    const struct {
        const wchar_t* name;
        std::string text;
        uint16_t status;
        int conversions;
    } rows[] = {
        {L"good.xml", good, 0, 1},
        {L"truncated.xml", good.substr(0, good.size() / 2), kFileInvalidData, 0},
        {L"trailing.xml", good + "<after/>", kFileInvalidData, 0},
        {L"empty.xml", "", kFileInvalidData, 0},
        {L"text.xml", "just some words", kFileInvalidData, 0},
        {L"noparts.xml", Partwise(""), kFileInvalidData, 0},
        {L"timewise-noparts.xml", Timewise(Measure("")), kFileInvalidData, 0},
        {L"dtd-entity.xml", doctype + "<score-partwise>" + named + "</score-partwise>", 0, 1},
        {L"undeclared-entity.xml", "<score-partwise>" + named + "</score-partwise>", kFileInvalidData, 0},
    };
    for (const auto& row : rows) {
        const uint16_t result = ImportWithRecording(WriteXml(folder, row.name, row.text));
        EXPECT_EQ(FileStatus, row.status) << row.name;
        EXPECT_EQ(g_seen.calls, row.conversions) << row.name;
        // Each document that imports has exactly one part, and RecordingConversion returns that
        // count; a failed import returns 0.
        EXPECT_EQ(result, row.conversions ? 1 : 0) << row.name;
    }
    // A missing file and a null path end like a broken document, with the same status and no
    // conversion.
    EXPECT_EQ(ImportWithRecording(folder.Path(L"missing.xml")), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(RunMusicXmlImport(nullptr, RecordingConversion), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);

    // Through the file object, until the conversion exists: nothing converted.
    CWinFile* file = OpenWinFile(WriteXml(folder, L"file.xml", good).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ImportMusicXml(file), 0);
    EXPECT_EQ(FileStatus, 0);
    // Nothing was converted, so no document took the file over and the test still frees it.
    delete file;
}

TEST(XmlImportResult, ExceptionsOfAStageBecomeItsResult)
{
    // The Xerces exceptions thrown below use the platform's memory manager and message loader, so
    // the platform has to be up before one is built.
    xercesc::XMLPlatformUtils::Initialize();
    int walked = 0;
    // One row for each kind of exception a stage can meet. The DOM and out-of-memory exceptions of
    // Xerces do not derive from its general XMLException, so each needs a handler of its own.
    const struct {
        const char* what;
        std::function<void()> thrower;
        int result;
    } rows[] = {
        {"parser", [] { throw xercesc::RuntimeException(__FILE__, __LINE__, xercesc::XMLExcepts::Gen_ParseInProgress); },
         kXmlParserException},
        {"DOM", [] { throw xercesc::DOMException(xercesc::DOMException::NOT_FOUND_ERR); }, kXmlDomException},
        {"parser memory", [] { throw xercesc::OutOfMemoryException(); }, kXmlOutOfMemory},
        {"memory", [] { throw std::bad_alloc(); }, kXmlOutOfMemory},
        {"other", [] { throw 42; }, kXmlOtherException},
    };
    for (const auto& row : rows) {
        const int result = GuardMusicXmlStage([&]() -> int {
            // Counted before the throw, so the total of 5 shows that the guard ran each stage once
            // and did not try again.
            ++walked;
            row.thrower();
            return kXmlStageOk;
        });
        EXPECT_EQ(result, row.result) << row.what;
    }
    EXPECT_EQ(walked, 5);
    xercesc::XMLPlatformUtils::Terminate();
}

// ---------------------------------------------------------------------------
// Hostile documents

TEST(XmlImportSafety, ExternalEntitiesAreNeverRead)
{
    TempFolder folder;
    // The word in this file is the marker: if it turns up in the parsed text, an entity was read
    // from disk.
    const std::wstring secret = folder.WriteFile(L"secret.txt", {'S', 'E', 'C', 'R', 'E', 'T'});
    std::string secretPath(secret.begin(), secret.end());
    // Bad DTD text: read, it would be a fatal error.
    folder.WriteFile(L"broken.dtd", {'<', '!', 'E', 'L', 'E', 'M', '<', '<'});
    const std::string fileUrl = "file:///" + secretPath;

    // The text row.text goes into the document twice, so &s; is refused once for the title and
    // once for the words, which gives 2. The parameter entity is referenced once inside the
    // DOCTYPE, which gives 1. An external DTD named by the DOCTYPE is passed over without being
    // counted, hence 0.
    const struct {
        const char* what;
        std::string doctype;
        std::string text;   // in movement-title and in a direction's words
        uint32_t refused;   // one for each reference
    } rows[] = {
        {"general entity by path", "<!DOCTYPE score-partwise [<!ENTITY s SYSTEM \"" + secretPath + "\">]>", "&s;", 2},
        {"general entity by address", "<!DOCTYPE score-partwise [<!ENTITY s SYSTEM \"" + fileUrl + "\">]>", "&s;", 2},
        {"relative general entity", "<!DOCTYPE score-partwise [<!ENTITY s SYSTEM \"secret.txt\">]>", "&s;", 2},
        {"parameter entity", "<!DOCTYPE score-partwise [<!ENTITY % p SYSTEM \"secret.txt\"> %p;]>", "x", 1},
        {"external DTD", "<!DOCTYPE score-partwise SYSTEM \"broken.dtd\">", "x", 0},
        {"public DTD at an address",
         "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
         "\"http://www.musicxml.org/dtds/partwise.dtd\">", "x", 0},
    };
    for (const auto& row : rows) {
        const std::string text = "<?xml version=\"1.0\"?>" + row.doctype +
                                 "<score-partwise><movement-title>" + row.text + "</movement-title>" +
                                 Part("", Measure("", "<direction><direction-type><words>" + row.text +
                                                      "</words></direction-type></direction>")) +
                                 "</score-partwise>";
        const std::wstring path = WriteXml(folder, L"entity.xml", text);
        ParsedXml parsed(path);
        // A refused entity is not an error: the document still parses and the reference adds no
        // text from the file.
        ASSERT_EQ(parsed.stage, kXmlStageOk) << row.what;
        // The text is gathered from the root, so one search covers both the title and the words.
        EXPECT_EQ(ReadTextString(parsed.reader.root).find(L"SECRET"), std::wstring::npos) << row.what;
        EXPECT_EQ(parsed.reader.entityResolver->refused, row.refused) << row.what;
        EXPECT_EQ(parsed.reader.score.parts.size(), 1u) << row.what;
        // The same file through the complete import, which has to accept it too. The result 1 is
        // its one part.
        EXPECT_EQ(ImportWithRecording(path), 1) << row.what;
    }
}

TEST(XmlImportSafety, EntityExpansionIsLimited)
{
    TempFolder folder;
    // Nine levels of ten references each: 10^9 expansions if nothing stopped it.
    std::string doctype = "<!DOCTYPE score-partwise [<!ENTITY e0 \"lol\">";
    // Level n holds ten references to level n - 1, so &e1; stands for 10 copies of "lol", &e2; for
    // 100 and &e9; for 10^9, about three thousand million characters.
    for (int level = 1; level <= 9; ++level) {
        doctype += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doctype += "&e" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    doctype += "]>";
    const std::string bomb = "<?xml version=\"1.0\"?>" + doctype + "<score-partwise><movement-title>&e9;"
                             "</movement-title>" + Part("", Measure("")) + "</score-partwise>";
    const auto start = std::chrono::steady_clock::now();
    // The limit makes the parse fail, so the document ends as invalid data and the conversion is
    // not reached.
    EXPECT_EQ(ImportWithRecording(WriteXml(folder, L"bomb.xml", bomb)), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);
    EXPECT_EQ(g_seen.calls, 0);
    // A generous bound that holds only if the parser stops at its limit instead of working through
    // the expansion.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    // Below the limit entities expand as usual.
    const std::string few = "<?xml version=\"1.0\"?>" + doctype + "<score-partwise><movement-title>&e3;"
                            "</movement-title>" + Part("", Measure("")) + "</score-partwise>";
    ParsedXml parsed(WriteXml(folder, L"few.xml", few));
    ASSERT_EQ(parsed.stage, kXmlStageOk);
    const DOMElement* title = parsed.reader.root->getFirstElementChild();
    // &e3; gives 10^3 copies of three characters. Reaching them takes 1 + 10 + 100 + 1000 = 1111
    // expansions, which the limit has to allow.
    EXPECT_EQ(ReadTextString(title).size(), 3000u);
}

// A routine that called itself for each level would need 100000 stack frames here. Parsing,
// gathering the text, walking and freeing the tree all have to manage without that.
TEST(XmlImportSafety, DeepNestingIsReadWithoutRecursion)
{
    TempFolder folder;
    const int depth = 100000;
    std::string nested;
    // A level takes seven characters, three to open and four to close, so eight leave room to
    // spare and the string does not grow again.
    nested.reserve(size_t(depth) * 8 + 64);
    for (int i = 0; i < depth; ++i)
        nested += "<i>";
    nested += "deep";
    for (int i = 0; i < depth; ++i)
        nested += "</i>";
    const std::string text = "<?xml version=\"1.0\"?><score-partwise><movement-title>" + nested +
                             "</movement-title>" + Part("", Measure("")) + "</score-partwise>";
    const std::wstring path = WriteXml(folder, L"deep.xml", text);
    ParsedXml parsed(path);
    ASSERT_EQ(parsed.stage, kXmlStageOk);
    // The only text lies at the bottom, so finding it proves that the whole depth was descended.
    EXPECT_EQ(ReadTextString(parsed.reader.root->getFirstElementChild()), L"deep");
    EXPECT_EQ(ImportWithRecording(path), 1);
}

// ---------------------------------------------------------------------------
// The test suite of real documents

namespace {

// Parts and each part's measure entries (numbers, implicit flags) of a document.
std::vector<std::vector<std::pair<int32_t, uint8_t>>> Shape(const MusicXmlReader& reader)
{
    // One inner list for each part, in model order, so two readers can be compared with a plain
    // ==.
    std::vector<std::vector<std::pair<int32_t, uint8_t>>> shape;
    for (const auto& part : reader.score.parts) {
        shape.emplace_back();
        for (const MusicXmlMeasure& measure : part->measures)
            shape.back().push_back({measure.number, measure.implicit});
    }
    return shape;
}

// Used only for failure messages, where a character that does not fit in one byte may come out
// wrong without harm.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(XmlImportSuite, EveryDocumentAndItsTimewiseForm)
{
    // The platform held across the documents: each import's own start and end are then cheap.
    xercesc::XMLPlatformUtils::Initialize();
    const std::vector<std::wstring> names = TestDataFiles(L"musicxml/lilypond-suite", L".xml");
    // A missing or incomplete data folder gives a short list. Without this lower bound the loop
    // could pass without having tested anything.
    ASSERT_GE(names.size(), 160u);
    int compared = 0;
    for (const std::wstring& name : names) {
        ParsedXml partwise(TestDataPath(L"musicxml/lilypond-suite/" + name));
        ASSERT_EQ(partwise.stage, kXmlStageOk) << Narrow(name);
        EXPECT_EQ(partwise.reader.partwise, 1) << Narrow(name);
        EXPECT_FALSE(partwise.reader.score.parts.empty()) << Narrow(name);
        // Zero, because these documents refer to no external entity; a DTD named in a DOCTYPE is
        // not counted.
        EXPECT_EQ(partwise.reader.entityResolver->refused, 0u) << Narrow(name);

        // Drops the four characters of ".xml", so "01a-X.xml" is paired with "01a-X.timewise.xml".
        const std::wstring timewiseName = name.substr(0, name.size() - 4) + L".timewise.xml";
        ParsedXml timewise(TestDataPath(L"musicxml/lilypond-suite-timewise/" + timewiseName));
        ASSERT_EQ(timewise.stage, kXmlStageOk) << Narrow(timewiseName);
        EXPECT_EQ(timewise.reader.partwise, 0) << Narrow(timewiseName);
        const auto expected = Shape(partwise.reader);
        const auto actual = Shape(timewise.reader);
        ASSERT_EQ(actual.size(), expected.size()) << Narrow(name);
        // For parts after the first only the number of entries is compared. A timewise measure has
        // one set of attributes for all its parts, while each partwise part has its own, so
        // numbers and flags may differ there.
        for (size_t part = 0; part < expected.size(); ++part)
            EXPECT_EQ(actual[part].size(), expected[part].size()) << Narrow(name) << " part " << part;
        // The timewise measure carries the first part's measure attributes.
        EXPECT_EQ(actual[0], expected[0]) << Narrow(name);
        ++compared;
    }
    EXPECT_EQ(compared, int(names.size()));
    // The readers live inside the loop body and are gone by now, as Xerces requires before the
    // call that ends the platform.
    xercesc::XMLPlatformUtils::Terminate();
}

TEST(XmlImportSuite, EncodingsPathsAndArchives)
{
    ParsedXml original(TestDataPath(L"musicxml/lilypond-suite/41a-MultiParts-Partorder.xml"));
    ASSERT_EQ(original.stage, kXmlStageOk);
    // Asserted first, so the comparisons below cannot pass on two equally empty models.
    ASSERT_EQ(original.reader.score.parts.size(), 4u);
    // Two of the variants have no byte order mark, so the parser has to tell the byte order from
    // the first characters of the document.
    for (const wchar_t* variant : {L"utf16-le-nobom", L"utf16-le-bom", L"utf16-be-nobom"}) {
        ParsedXml parsed(TestDataPath(std::wstring(L"musicxml/encoding-variants/41a-MultiParts-Partorder.") +
                                      variant + L".xml"));
        ASSERT_EQ(parsed.stage, kXmlStageOk) << Narrow(variant);
        EXPECT_EQ(Shape(parsed.reader), Shape(original.reader)) << Narrow(variant);
        // The shape shows that structure survived the encoding, and the full text shows that the
        // characters did.
        EXPECT_EQ(ReadTextString(parsed.reader.root), ReadTextString(original.reader.root)) << Narrow(variant);
    }

    // A zipped document is not XML.
    EXPECT_EQ(ImportWithRecording(TestDataPath(L"musicxml/lilypond-suite/90a-Compressed-MusicXML.mxl")), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);

    // A path with characters beyond Latin-1 and with '%', '#' and spaces is a local path.
    TempFolder folder;
    // Taken from a document known to import, so a failure below comes from the path and not from
    // the content.
    const std::vector<uint8_t> bytes =
        TempFolder::ReadAll(TestDataPath(L"musicxml/lilypond-suite/01a-Pitches-Pitches.xml"));
    ASSERT_FALSE(bytes.empty());
    // If the path were read as a URL, %41 would turn into "A" and everything from '#' on would be
    // cut off as a fragment, so the file would not be found.
    const std::wstring path = folder.WriteFile(L"Partitur \u00C4\u00F6 \u65E5\u672C %41#1.xml", bytes);
    EXPECT_EQ(ImportWithRecording(path), 1);
    EXPECT_EQ(FileStatus, 0);
    ParsedXml parsed(path);
    ASSERT_EQ(parsed.stage, kXmlStageOk);
    EXPECT_EQ(parsed.reader.score.parts.size(), 1u);
}
