// MusicXML export: scores built here from their records, exported and read
// back as UTF-16 lines. Every document a test exports through Export() is
// also kept in the build tree, where the test musicxml_export_dtd checks it
// against the MusicXML 1.1 DTD with an independent reader.
#include "XmlExportFixture.h"

namespace {

using namespace xmltest;

// Empties the folder of documents for the DTD check when the program starts.
class ValidationFolder : public ::testing::Environment {
public:
    void SetUp() override { TempFolder::PrepareKeptFolder(kValidationFolder, L"*.xml"); }
};
// The variable exists only so that static initialisation makes the call, which has to happen
// before the tests run. GoogleTest takes ownership of the environment and deletes it, so nothing
// here may free it.
const ::testing::Environment* const g_validationFolder =
    ::testing::AddGlobalTestEnvironment(new ValidationFolder);

// ---------------------------------------------------------------------------
// The document, its header and its part list

TEST_F(XmlExport, AScoreWithoutTextsHasTheFrameIdentificationAndDefaultsOnly)
{
    Staves(1, 1);
    // Cleared first, so that the check at the end can tell whether the export set it.
    CurrentDocument->header.modified = 0;
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(g_boxes.empty());

    // UTF-16 little-endian from the first byte: no byte-order mark.
    ASSERT_GE(bytes.size(), 6u);
    // These are the opening angle bracket, the question mark and the x of the XML declaration,
    // each with its low byte first; a byte-order mark would put FF FE before them.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{0x3C, 0, 0x3F, 0, 0x78, 0}));
    // Every line ends with CR LF, the last one too, and no other line break stands in the text.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x0D, 0, 0x0A, 0}));
    for (const std::wstring& line : lines)
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos) << "a line break inside a line";

    const Lines head = Join({{
                                  L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>",
                                  L"<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\"",
                                  L"                                \"http://www.musicxml.org/dtds/partwise.dtd\">",
                                  L"<score-partwise version=\"1.1\">",
                                  L"<identification>",
                              },
                              kIdentificationAndDefaults,
                              {L"<part-list>"}});
    // Find gives the index at which a run of lines starts, so 0 means that these lines open the
    // document with nothing before them.
    EXPECT_EQ(Find(lines, head), 0);
    EXPECT_EQ(Find(lines, {L"</part-list>", L"<!--=========================================================-->",
                           L"<part id=\"P1\">"}),
              Find(lines, {L"</part-list>"}));
    EXPECT_EQ(lines.back(), L"</score-partwise>");
    EXPECT_EQ(CountContaining(lines, L"<credit"), 0);
    EXPECT_EQ(CountContaining(lines, L"<work"), 0);
    EXPECT_EQ(CurrentDocument->header.modified, 0) << "an export does not mark the score modified";
}

TEST_F(XmlExport, HeaderTextsAreEscapedAndGoToWorkIdentificationAndCredits)
{
    Staves(1, 1);
    ScoreTextItem* items = CurrentSettings->items;
    wcscpy(items[kTitleItem].text, L"Fish & Chips");
    wcscpy(items[kTitleItem + 1].text, L"first\x04second");   // a soft line break
    wcscpy(items[kInstructionsItem + 2].text, L"<slowly>");
    wcscpy(items[kComposerItem].text, L"A.\tComposer");       // a tab
    wcscpy(items[kComposerItem + 3].text, L"arr. 'B'");
    wcscpy(items[kHeader1Item].text, L"header");             // headers and footers stay out
    wcscpy(items[kFooter2Item].text, L"footer");
    wcscpy(items[kCopyrightItem].text, L"(c) 2024");
    wcscpy(items[kScoreTextItems - 1].text, L"all rights");
    wcscpy(CurrentStaves[0].name, L"The \"Band\"");
    const Lines lines = Export();
    ASSERT_EQ(result, 1);

    // The soft line break 0x04 turns into CR LF inside the element, so one credit takes two
    // entries of this list. The tab becomes a space.
    const Lines header = Join({{
        L"<score-partwise version=\"1.1\">",
        L"<work>",
        L"  <work-title>Fish &amp; Chips</work-title>",
        L"</work>",
        L"<identification>",
        L"  <creator type=\"composer\">A. Composer</creator>",
        L"  <rights>(c) 2024</rights>",
        }, kIdentificationAndDefaults, {
        L"<credit>",
        L"  <credit-words justify=\"center\" valign=\"top\">first",
        L"second</credit-words>",
        L"</credit>",
        L"<credit>",
        L"  <credit-words justify=\"left\" valign=\"top\">&lt;slowly&gt;</credit-words>",
        L"</credit>",
        L"<credit>",
        L"  <credit-words justify=\"right\" valign=\"top\">A. Composer</credit-words>",
        L"</credit>",
        L"<credit>",
        L"  <credit-words justify=\"right\" valign=\"top\">arr. &apos;B&apos;</credit-words>",
        L"</credit>",
        L"<credit>",
        L"  <credit-words justify=\"center\" valign=\"bottom\">(c) 2024</credit-words>",
        L"</credit>",
        L"<credit>",
        L"  <credit-words justify=\"center\" valign=\"bottom\">all rights</credit-words>",
        L"</credit>",
        L"<part-list>",
    }});
    // Index 3, because the XML declaration and the two lines of the document type come before the
    // root element.
    EXPECT_EQ(Find(lines, header), 3);
    EXPECT_GE(Find(lines, {L"    <part-name>The &quot;Band&quot;</part-name>"}), 0);
    EXPECT_EQ(CountContaining(lines, L"header"), 0);
    EXPECT_EQ(CountContaining(lines, L"footer"), 0);
}

TEST_F(XmlExport, EachStaffIsAScorePartWithItsMidiInstrument)
{
    Staves(2, 1);
    wcscpy(CurrentStaves[0].name, L"Flute");
    // Channels are stored from 0 and written from 1, so 9 becomes 10. Programs are stored as
    // written, from 1, which leaves 0 free to mean that there is none.
    CurrentStaves[0].channel[0] = 0;
    CurrentStaves[0].program[0] = 0;
    CurrentStaves[1].channel[0] = 9;
    CurrentStaves[1].program[0] = 74;
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    // Channel 0 is channel 1; without a program no program line; the instrument
    // name is written even when no device definition names the program.
    EXPECT_GE(Find(lines, {L"  <score-part id=\"P1\">", L"    <part-name>Flute</part-name>",
                           L"    <score-instrument id=\"P1-I2\">", L"      <instrument-name></instrument-name>",
                           L"    </score-instrument>", L"    <midi-instrument id=\"P1-I2\">",
                           L"      <midi-channel>1</midi-channel>", L"    </midi-instrument>", L"  </score-part>",
                           L"  <score-part id=\"P2\">"}),
              0);
    EXPECT_GE(Find(lines, {L"    <midi-instrument id=\"P2-I2\">", L"      <midi-channel>10</midi-channel>",
                           L"      <midi-program>74</midi-program>", L"    </midi-instrument>"}),
              0);
    EXPECT_GE(Find(lines, {L"<part id=\"P1\">"}), 0);
    EXPECT_GE(Find(lines, {L"<part id=\"P2\">"}), 0);
}

TEST_F(XmlExport, BracesAndBracketsBecomeNestedPartGroups)
{
    const Lines grandStaffStart = {L"  <part-group type=\"start\" number=\"1\">", L"    <group-symbol>brace</group-symbol>",
                                   L"    <group-barline>yes</group-barline>", L"  </part-group>",
                                   L"  <score-part id=\"P1\">"};
    {
        SCOPED_TRACE("a grand staff made from the template");
        ASSERT_EQ(CreateInitialLayout(2, 1, 1, 1), 1);
        // A breakBarlines of 0 is written as a group barline of yes. The template's brace must
        // open directly before the part, hence the + 1 after the part list, and close directly
        // after it.
        CurrentStaves[0].breakBarlines = 0;
        const Lines lines = Export();
        ASSERT_EQ(result, 1);
        EXPECT_EQ(Find(lines, grandStaffStart), Find(lines, {L"<part-list>"}) + 1);
        EXPECT_EQ(Find(lines, {L"  </score-part>", L"  <part-group type=\"stop\" number=\"1\"/>", L"</part-list>"}),
                  Find(lines, {L"  </score-part>"}));
    }
    {
        SCOPED_TRACE("two groups opened on successive staves, closed on one later staff");
        FreshDocument();
        Staves(3, 1);
        // The third staff gets a second row, so that each row's grouping byte can close one of the
        // two open groups.
        ASSERT_EQ(InsertStaffRow(2, 1, 2), 1);
        CurrentStaves[0].grouping[0] = 0x09;   // a bracket starts
        CurrentStaves[0].breakBarlines = 0;
        CurrentStaves[1].grouping[0] = 0x08;   // a brace starts
        CurrentStaves[1].breakBarlines = 1;
        CurrentStaves[2].grouping[0] = 0x04;   // both end
        CurrentStaves[2].grouping[1] = 0x04;
        const Lines lines = Export();
        ASSERT_EQ(result, 1);
        const int list = Find(lines, {L"<part-list>"});
        EXPECT_EQ(Find(lines, {L"  <part-group type=\"start\" number=\"1\">", L"    <group-symbol>bracket</group-symbol>",
                               L"    <group-barline>yes</group-barline>", L"  </part-group>",
                               L"  <score-part id=\"P1\">"}),
                  list + 1);
        EXPECT_GE(Find(lines, {L"  </score-part>", L"  <part-group type=\"start\" number=\"2\">",
                               L"    <group-symbol>brace</group-symbol>", L"    <group-barline>no</group-barline>",
                               L"  </part-group>", L"  <score-part id=\"P2\">"}),
                  0);
        const int p3 = Find(lines, {L"  <score-part id=\"P3\">"});
        ASSERT_GE(p3, 0);
        // The search starts at the third part, since earlier parts also end with the same closing
        // line. Group 2 opened last and must close first, or the groups would overlap instead of
        // nest.
        EXPECT_GT(Find(lines, {L"  </score-part>", L"  <part-group type=\"stop\" number=\"2\"/>",
                               L"  <part-group type=\"stop\" number=\"1\"/>", L"</part-list>"}, p3),
                  p3);
    }
}

TEST_F(XmlExport, AScoreWithoutStavesHasAnEmptyPartListAndNoParts)
{
    // The DTD asks for a score part, so this document is not kept for its check.
    const Lines lines = Export(false);
    ASSERT_EQ(result, 1);
    EXPECT_GE(Find(lines, {L"<part-list>", L"</part-list>", L"<!--=========================================================-->",
                           L"</score-partwise>"}),
              0);
    // The space after the name keeps the part-list element out of the count.
    EXPECT_EQ(CountContaining(lines, L"<part "), 0);
}

// ---------------------------------------------------------------------------
// Measures and attributes

TEST_F(XmlExport, APickupIsMeasureZeroWithTheTimeOfTheNextMeasure)
{
    Staves(1, 2);
    // Flag 0x04 marks the measure as a pickup. Its own meter is 1/4, and that decides only the
    // rest of 240 ticks; the signature written is the 4/4 of the measure after it.
    Measure(0).flags |= 0x04;
    SetMeter(0, 1, 4);
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const Lines expected = {
        L"<measure implicit=\"yes\" number=\"0\">",
        L"<attributes>",
        L"  <divisions>240</divisions>",
        L"  <key>",
        L"    <fifths>0</fifths>",
        L"  </key>",
        L"  <time>",
        L"    <beats>4</beats>",
        L"    <beat-type>4</beat-type>",
        L"  </time>",
        L"  <staves>1</staves>",
        L"  <clef number=\"1\">",
        L"    <sign>G</sign>",
        L"    <line>2</line>",
        L"  </clef>",
        L"  <transpose>",
        L"    <chromatic>0</chromatic>",
        L"  </transpose>",
        L"</attributes>",
        L"<note>",
        L"  <rest/>",
        L"  <duration>240</duration>",
        L"  <staff>1</staff>",
        L"</note>",
        L"</measure>",
    };
    EXPECT_EQ(MeasureOf(lines, 1, 0), expected);
    // The count starts at 1 here because the pickup took 0. The attributes are empty since the 4/4
    // was already written, and the two spaces after the element's name stand where the pickup has
    // its implicit attribute.
    const Lines next = {
        L"<measure  number=\"1\">",
        L"<attributes>",
        L"</attributes>",
        L"<note>",
        L"  <rest/>",
        L"  <duration>960</duration>",
        L"  <staff>1</staff>",
        L"</note>",
        L"<barline location=\"right\">",
        L"<bar-style>light-heavy</bar-style>",
        L"</barline>",
        L"</measure>",
    };
    EXPECT_EQ(MeasureOf(lines, 1, 1), next);
}

TEST_F(XmlExport, TimeSignaturesAreWrittenWhenTheyChange)
{
    // The rows are the measures of one score, so each expectation depends on the rows above it:
    // the second 3/4 writes nothing because the first did. The hidden 3/4 follows a 3/8, and the
    // visible 3/4 after it stays unwritten too. Adding or moving a row changes what its neighbours
    // must write.
    struct Row {
        int beats, beatValue;
        uint8_t symbol, flags;
        Lines time;   // the lines between "<attributes>" and "</attributes>" (key and the rest left out)
    } rows[] = {
        {3, 4, 0, 0, {L"  <time>", L"    <beats>3</beats>", L"    <beat-type>4</beat-type>", L"  </time>"}},
        {3, 4, 0, 0, {}},
        {6, 8, 0, 0, {L"  <time>", L"    <beats>6</beats>", L"    <beat-type>8</beat-type>", L"  </time>"}},
        {4, 4, 'c', 0, {L"  <time symbol=\"common\">", L"    <beats>4</beats>", L"    <beat-type>4</beat-type>", L"  </time>"}},
        {2, 2, 'C', 0, {L"  <time symbol=\"cut\">", L"    <beats>2</beats>", L"    <beat-type>2</beat-type>", L"  </time>"}},
        // A symbol over another meter keeps the measure's beats.
        {2, 4, 'c', 0, {L"  <time symbol=\"common\">", L"    <beats>2</beats>", L"    <beat-type>4</beat-type>", L"  </time>"}},
        {3, 8, 'C', 0, {L"  <time symbol=\"cut\">", L"    <beats>3</beats>", L"    <beat-type>8</beat-type>", L"  </time>"}},
        {3, 4, 0, 0x02, {}},   // hidden, and counted as written
        {3, 4, 0, 0, {}},
        {5, 8, 0, 0, {L"  <time>", L"    <beats>5</beats>", L"    <beat-type>8</beat-type>", L"  </time>"}},
    };
    const int count = int(sizeof rows / sizeof rows[0]);
    Staves(1, count);
    for (int m = 0; m < count; ++m) {
        SetMeter(m, rows[m].beats, rows[m].beatValue);
        Measure(m).timeSymbol = rows[m].symbol;
        Measure(m).flags = rows[m].flags;
    }
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int m = 0; m < count; ++m) {
        SCOPED_TRACE("measure " + std::to_string(m + 1));
        const Lines measure = MeasureOf(lines, 1, m);
        const int open = Find(measure, {L"<attributes>"});
        ASSERT_EQ(open, 1);
        Lines time;
        // Starts behind the measure and attributes lines and keeps the lines of the time element
        // by the words time and beat, so the key and clef of the first measure do not disturb the
        // comparison.
        for (size_t i = 2; i < measure.size() && measure[i] != L"</attributes>"; ++i)
            if (measure[i].find(L"time") != std::wstring::npos || measure[i].find(L"beat") != std::wstring::npos)
                time.push_back(measure[i]);
        EXPECT_EQ(time, rows[m].time);
        // A measure without notes is filled with a rest of its length.
        EXPECT_GE(Find(measure, FillingRest(rows[m].beats * 960 / rows[m].beatValue, 1)), 0);
    }
}

TEST_F(XmlExport, BarlinesEndingsAndRepeats)
{
    // Each bit of endings is one pass, the lowest being pass 1: 0x03 gives 1 and 2, 0x24 has bits
    // 2 and 5 and gives 3 and 6. Flag 0x80 starts the ending and 0x40 stops it, so 0xC0 does both
    // in one measure. Left and right codes are decoded separately: 8 is dashed on the left and
    // dotted on the right. Left code 9 writes no style, yet the barline is written because it
    // carries the ending.
    struct Row {
        uint8_t left, right, flags, endings;
        Lines leftLines, rightLines;
    } rows[] = {
        {2, 4, 0xC0, 0x03,
         {L"<barline location=\"left\">", L"<bar-style>heavy-light</bar-style>", L"<ending type=\"start\" number=\"1, 2\"/>",
          L"<repeat direction=\"forward\"/>", L"</barline>"},
         {L"<barline location=\"right\">", L"<bar-style>light-heavy</bar-style>", L"<ending type=\"stop\" number=\"1, 2\"/>",
          L"<repeat direction=\"backward\"/>", L"</barline>"}},
        {8, 8, 0, 0,
         {L"<barline location=\"left\">", L"<bar-style>dashed</bar-style>", L"</barline>"},
         {L"<barline location=\"right\">", L"<bar-style>dotted</bar-style>", L"</barline>"}},
        {255, 7, 0, 0,
         {L"<barline location=\"left\">", L"<bar-style>none</bar-style>", L"</barline>"},
         {L"<barline location=\"right\">", L"<bar-style>heavy</bar-style>", L"</barline>"}},
        {9, 6, 0x80, 0x24,
         {L"<barline location=\"left\">", L"<ending type=\"start\" number=\"3, 6\"/>", L"</barline>"},
         {L"<barline location=\"right\">", L"<bar-style>light-light</bar-style>", L"</barline>"}},
        {1, 0, 0, 0, {L"<barline location=\"left\">", L"<bar-style>heavy-light</bar-style>", L"</barline>"}, {}},
    };
    const int count = int(sizeof rows / sizeof rows[0]);
    Staves(1, count);
    for (int m = 0; m < count; ++m) {
        Measure(m).leftBarline = rows[m].left;
        Measure(m).rightBarline = rows[m].right;
        Measure(m).flags = rows[m].flags;
        Measure(m).endingPasses = rows[m].endings;
    }
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int m = 0; m < count; ++m) {
        SCOPED_TRACE("measure " + std::to_string(m + 1));
        const Lines measure = MeasureOf(lines, 1, m);
        ASSERT_FALSE(measure.empty());
        const int attributes = Find(measure, {L"<attributes>"});
        EXPECT_EQ(Lines(measure.begin() + 1, measure.begin() + attributes), rows[m].leftLines);
        // The first closing note line ends the filling rest, the only note here; what follows it
        // up to the end of the measure is the right barline.
        const int rest = Find(measure, {L"</note>"});
        EXPECT_EQ(Lines(measure.begin() + rest + 1, measure.end() - 1), rows[m].rightLines);
    }
}

TEST_F(XmlExport, EmptyMeasuresGetARestOnEveryRow)
{
    ASSERT_EQ(CreateInitialLayout(3, 1, 1, 1), 1);   // a voice and a grand staff
    SetMeter(0, 6, 8);
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    Lines voice = FillingRest(720, 1);
    // Only the opening line of the barline is added: it shows that a staff of one row gets one
    // rest and no backup before the measure ends.
    voice.push_back(L"<barline location=\"right\">");
    EXPECT_GE(Find(MeasureOf(lines, 1, 0), voice), 0);
    // A rest moves the position to the end of the measure, so the second row has to go back by 720
    // before its own.
    EXPECT_GE(Find(MeasureOf(lines, 2, 0), Join({FillingRest(720, 1), Move(L"backup", 720), FillingRest(720, 2)})), 0);
}

TEST_F(XmlExport, AFourRowStaffWritesFourClefsAndItsStaffDetails)
{
    Staves(1, 1);
    // The last argument is the row's size: 2 is the normal size and writes nothing, 1 is written
    // as 80 and 3 as 150, as the staff details below show.
    ASSERT_EQ(InsertStaffRow(0, 1, 2), 1);
    ASSERT_EQ(InsertStaffRow(0, 2, 1), 1);
    ASSERT_EQ(InsertStaffRow(0, 3, 3), 1);
    StaffRecord& staff = CurrentStaves[0];
    ASSERT_EQ(staff.rows, 4);
    // Codes 0, 1 and 2 are the G, F and C clefs, and 6 is an F clef sounding an octave lower. Code
    // 8, used by the clef record at 480, is the tablature clef.
    const uint8_t clefs[4] = {0, 1, 2, 6};
    memcpy(staff.clef, clefs, 4);
    staff.transpose = -3;
    Put(0, Record(KindClef, 8, 480, 0, 3));
    const Lines measure = MeasureOf(Export(), 1, 0);
    ASSERT_EQ(result, 1);
    const Lines attributes = {
        L"  <staves>4</staves>",
        L"  <clef number=\"1\">", L"    <sign>G</sign>", L"    <line>2</line>", L"  </clef>",
        L"  <clef number=\"2\">", L"    <sign>F</sign>", L"    <line>4</line>", L"  </clef>",
        L"  <clef number=\"3\">", L"    <sign>C</sign>", L"    <line>3</line>", L"  </clef>",
        L"  <clef number=\"4\">", L"    <sign>F</sign>", L"    <line>4</line>",
        L"    <clef-octave-change>-1</clef-octave-change>", L"  </clef>",
        L"  <staff-details number=\"3\">", L"    <staff-size>80</staff-size>", L"  </staff-details>",
        L"  <staff-details number=\"4\">", L"    <staff-size>150</staff-size>", L"  </staff-details>",
        L"  <transpose>", L"    <chromatic>-3</chromatic>", L"  </transpose>",
        L"</attributes>",
        // A clef change on the fourth row at 480.
        L"<forward>", L"  <duration>480</duration>", L"</forward>",
        L"<attributes>", L"  <clef number=\"4\">", L"    <sign>TAB</sign>", L"    <line>5</line>", L"  </clef>",
        L"</attributes>",
    };
    EXPECT_GE(Find(measure, attributes), 0);
    // The clef is no note: every row gets its filling rest, the first after a backup.
    Lines rests;
    // The clef change left the position at 480, so the first row goes back by 480. Each rest then
    // moves to 960, and the later rows go back by the whole measure.
    for (int row = 1; row <= 4; ++row)
        rests = Join({rests, Move(L"backup", row == 1 ? 480 : 960), FillingRest(960, row)});
    EXPECT_GE(Find(measure, rests), 0);
}

TEST_F(XmlExport, TablatureStavesNameTheirStringCount)
{
    Staves(1, 1);
    CurrentStaves[0].kind = kStaffTablature;
    CurrentStaves[0].tablature.strings = 6;
    CurrentStaves[0].clef[0] = 8;
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    EXPECT_GE(Find(lines, {L"  <clef number=\"1\">", L"    <sign>TAB</sign>", L"    <line>5</line>", L"  </clef>",
                           L"  <staff-details number=\"1\">", L"    <staff-lines>6</staff-lines>",
                           L"  </staff-details>", L"  <transpose>"}),
              0);
}

TEST_F(XmlExport, KeysGiveFifthsFromTheFirstSystemAndFromKeyChanges)
{
    Staves(3, 2);
    // Codes up to 7 count flats and higher ones are sharps plus 7: 3 gives -3, 9 gives 2, 14 gives
    // 7 and 7 gives -7.
    const struct {
        uint8_t code;
        const wchar_t* fifths;
    } rows[] = {{3, L"    <fifths>-3</fifths>"}, {9, L"    <fifths>2</fifths>"}, {0, L"    <fifths>0</fifths>"}};
    // The opening keys are not events: they are set in the first system's entry for the staff's
    // first row, and later changes are records in a measure.
    for (int s = 0; s < 3; ++s)
        FindRowEntry(GetSystemNode(0), static_cast<uint8_t>(s), 0)->key = rows[s].code;
    Put(1, Record(KindKey, 14, 0, 1));   // seven sharps
    Put(1, Record(KindKey, 7, 0, 2));    // seven flats
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("staff " + std::to_string(s + 1));
        EXPECT_GE(Find(MeasureOf(lines, s + 1, 0), {L"  <key>", rows[s].fifths, L"  </key>"}), 0);
    }
    const Lines change = {L"<attributes>", L"  <key>", L"    <fifths>7</fifths>", L"  </key>", L"</attributes>"};
    EXPECT_GE(Find(MeasureOf(lines, 2, 1), change), 0);
    const Lines flats = {L"<attributes>", L"  <key>", L"    <fifths>-7</fifths>", L"  </key>", L"</attributes>"};
    EXPECT_GE(Find(MeasureOf(lines, 3, 1), flats), 0);
    EXPECT_EQ(CountContaining(MeasureOf(lines, 1, 1), L"<key>"), 0);
}

TEST_F(XmlExport, AKeyChangeOfEveryRowOfAStaffIsWrittenOnce)
{
    Staves(1, 3);
    ASSERT_EQ(InsertStaffRow(0, 1, 2), 1);
    // Measure 2: both rows to two sharps. Measure 3: the rows to different keys.
    Put(1, Record(KindKey, 9, 0, 0, 0));
    Put(1, Record(KindKey, 9, 0, 0, 1));
    Put(2, Record(KindKey, 3, 0, 0, 0));
    Put(2, Record(KindKey, 10, 0, 0, 1));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    // One line although two records were put: equal keys at the same time on all rows of the staff
    // are merged. The keys of measure 3 differ, so each is written.
    EXPECT_EQ(Count(MeasureOf(lines, 1, 1), L"    <fifths>2</fifths>"), 1);
    EXPECT_EQ(Count(MeasureOf(lines, 1, 2), L"    <fifths>-3</fifths>"), 1);
    EXPECT_EQ(Count(MeasureOf(lines, 1, 2), L"    <fifths>3</fifths>"), 1);
}

// ---------------------------------------------------------------------------
// Events: rests, voices, directions

TEST_F(XmlExport, RestsWithTheirTypes)
{
    // The plain length is 1920 ticks halved once for each step of the code: code 3 gives 240, and
    // code 8 gives 7.5, cut to 7. Dots add a half and then a quarter of it, so 240 + 120 + 60 =
    // 420 and 480 + 240 = 720. The triplet value 0x32 takes two thirds, 120 x 2 / 3 = 80.
    struct Row {
        int code, dots, tuplet;
        int duration;
        const wchar_t* type;
    } rows[] = {
        {3, 0, 0, 240, L"  <type>quarter</type>"},
        {2, 1, 0, 720, L"  <type>half</type>"},       // a dotted rest writes no dot
        {4, 0, 0x32, 80, L"  <type>eighth</type>"},   // triplet eighth
        {1, 0, 0, 960, L"  <type>whole</type>"},
        {0, 0, 0, 1920, L"  <type>breve</type>"},
        {8, 0, 0, 7, L"  <type>128th</type>"},
        {3, 2, 0, 420, L"  <type>quarter</type>"},
    };
    const int count = int(sizeof rows / sizeof rows[0]);
    Staves(1, count);
    for (int m = 0; m < count; ++m)
        Put(m, Record(KindRest, rows[m].code, 0, 0, 0, 1).Byte(13, rows[m].tuplet).Byte(14, rows[m].dots));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int m = 0; m < count; ++m) {
        SCOPED_TRACE("measure " + std::to_string(m + 1));
        const Lines measure = MeasureOf(lines, 1, m);
        // A rest from the score is written without indent and a filling rest with two spaces
        // before it, which is what lets the next check count the filling rests alone. Voice 1 of
        // the record is written as 2.
        EXPECT_GE(Find(measure, {L"</attributes>", L"<note>", L"<rest/>",
                                 L"  <duration>" + std::to_wstring(rows[m].duration) + L"</duration>", L"  <voice>2</voice>",
                                 rows[m].type, L"  <staff>1</staff>", L"</note>"}),
                  0);
        EXPECT_EQ(Count(measure, L"  <rest/>"), 0) << "a measure with a rest gets no filling rest";
        EXPECT_EQ(CountContaining(measure, L"<dot"), 0);
    }
}

TEST_F(XmlExport, TwoVoicesMoveBackToEachBeat)
{
    Staves(1, 1);
    for (int beat = 0; beat < 4; ++beat) {
        // Each note moves the position on by 240, so the second voice goes back by 240 and ends
        // where the next beat begins. That is why four backups are enough and no forward is
        // needed.
        Put(0, Note(beat * 240, 0));
        Put(0, Note(beat * 240, 1));
    }
    SortMeasureEvents(0);
    const Lines measure = MeasureOf(Export(), 1, 0);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Count(measure, L"<backup>"), 4);
    int backups = 0;
    for (int at = Find(measure, Move(L"backup", 240)); at >= 0; at = Find(measure, Move(L"backup", 240), at + 1))
        ++backups;
    EXPECT_EQ(backups, 4) << "each second voice goes back by a quarter";
    EXPECT_EQ(Count(measure, L"<forward>"), 0);
    EXPECT_EQ(Count(measure, L"  <rest/>"), 0) << "notes leave no filling rest";
}

TEST_F(XmlExport, WedgesAndPedalLinesStopInTheirEndMeasure)
{
    Staves(1, 7);
    // A crescendo from measure 3 to measure 5, ending at half the spaced width.
    Put(2, Wedge(0, false, 2, 100, 3, -2).Word(kMarkVertical, 5));
    // Half way across: the end at 100 in a width of 200 falls at 100 / 200 x 960 = 480 ticks, the
    // forward expected in measure 5.
    Measure(4).contentWidth = 200;
    // A diminuendo over it from measure 4 to measure 6, whose spaced width is 0.
    Put(3, Wedge(240, true, 2, 80, 0, 4).Word(kMarkVertical, -4).Byte(2, KindMark | 1));
    Measure(5).contentWidth = 0;
    // A pedal line in measure 7 ending in it past its width.
    Put(6, Mark(31, 0).Word(kLineMarkEndMeasure, 0).Word(kLineMarkEndX, 900));
    // The end position 900 lies beyond this width of 300 and would map to 2880 ticks, so it is
    // held at the measure's 960.
    Measure(6).contentWidth = 300;

    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const Lines rest = FillingRest(960, 1);
    // The crescendo has no spread at its start, since it is closed there. The offsets 3 and -2 lie
    // 5 apart and give a spread of 10 at its stop; the diminuendo's 0 and 4 give 8 at its start.
    // The sign of kMarkVertical decides between above and below.
    const Lines m3 = Join({Direction(L"above", {L"    <wedge type=\"crescendo\" number=\"1\"/>"}), rest});
    EXPECT_GE(Find(MeasureOf(lines, 1, 2), m3), 0);

    // The crescendo is still open, so this wedge takes number 2. The backup undoes the forward, so
    // that the filling rest begins at the start of the measure.
    const Lines m4 = Join({Move(L"forward", 240),
                           Direction(L"below", {L"    <wedge type=\"diminuendo\" number=\"2\" spread=\"8\"/>"}, 2),
                           Move(L"backup", 240), rest});
    EXPECT_GE(Find(MeasureOf(lines, 1, 3), m4), 0);

    // The stop stands where its end position lies in the measure, the spread
    // at the open end of the crescendo.
    const Lines m5 = Join({Move(L"forward", 480),
                           Direction(L"above", {L"    <wedge type=\"stop\" number=\"1\" spread=\"10\"/>"}),
                           Move(L"backup", 480), rest});
    EXPECT_GE(Find(MeasureOf(lines, 1, 4), m5), 0);

    // A measure without spaced width has its stops at its end.
    const Lines m6 =
        Join({Move(L"forward", 960), Direction(L"below", {L"    <wedge type=\"stop\" number=\"2\"/>"}, 2)});
    EXPECT_GE(Find(MeasureOf(lines, 1, 5), m6), 0);

    // An end past the measure's width stops at the measure's end too.
    const Lines m7 = Join({Direction(L"above", {L"    <pedal line=\"yes\" type=\"start\"/>"}), Move(L"forward", 960),
                           Direction(L"above", {L"    <pedal line=\"yes\" type=\"stop\"/>"})});
    EXPECT_GE(Find(MeasureOf(lines, 1, 6), m7), 0);
}

TEST_F(XmlExport, WedgeNumbersAreFreedAndASeventhWedgeIsLeftOut)
{
    Staves(1, 3);
    // Wedges start every 120 ticks and all end in the next measure, so seven are open at once. Six
    // take the numbers; the seventh finds none free and leaves neither a start nor a stop.
    for (int w = 0; w < 7; ++w)
        Put(0, Wedge(w * 120, w % 2 == 1, 1, 10));
    Measure(1).contentWidth = 100;
    // Starts after the first six have stopped: number 1 again; its end lies
    // past the score, so its number stays taken until the export ends.
    Put(2, Wedge(0, false, 5, 10));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const Lines first = MeasureOf(lines, 1, 0);
    const Lines second = MeasureOf(lines, 1, 1);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("number " + std::to_string(n));
        const std::wstring number = L"number=\"" + std::to_wstring(n) + L"\"";
        int starts = 0;
        for (const std::wstring& line : first)
            starts += line.find(L"<wedge ") != std::wstring::npos && line.find(number) != std::wstring::npos;
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(CountContaining(second, L"<wedge type=\"stop\" " + number), 1);
    }
    EXPECT_EQ(CountContaining(lines, L"number=\"7\""), 0) << "MusicXML numbers wedges 1 to 6 only";
    // Six directions and not seven: the wedge left out must not leave an empty direction behind.
    EXPECT_EQ(CountContaining(first, L"<direction placement"), 6);
    EXPECT_EQ(CountContaining(second, L"<direction placement"), 6);
    EXPECT_EQ(CountContaining(MeasureOf(lines, 1, 2), L"<wedge type=\"crescendo\" number=\"1\"/>"), 1);

    // Every export starts with all numbers free.
    EXPECT_EQ(Export(), lines);
}

TEST_F(XmlExport, TextBlocksAreWordsDirections)
{
    // Bit 0 of style is bold and bit 1 italic, so 3 is both. Alignment 0 is left, 1 centre and -1
    // right. A COLORREF keeps red in its lowest byte, while the text has red first: RGB(255, 128,
    // 0) is 0x000080FF and is written FF8000.
    struct Row {
        const char* what;
        int color;
        COLORREF custom0, custom3;
        int style, alignment, frame;
        const wchar_t* text;
        const wchar_t* words;   // null: nothing written
    } rows[] = {
        {"custom colour 0, black", 0, RGB(0, 0, 0), 0, 0, 0, 0, L"Allegro",
         L"    <words justify=\"left\" font-family=\"unknown font\" font-style=\"normal\" font-size=\"12\" "
         L"font-weight=\"normal\" color=\"#000000\" enclosure=\"none\">Allegro</words>"},
        {"bold italic, centred, framed", 3, 0, RGB(255, 128, 0), 3, 1, 1, L"a & b",
         L"    <words justify=\"center\" font-family=\"unknown font\" font-style=\"italic\" font-size=\"12\" "
         L"font-weight=\"bold\" color=\"#FF8000\" enclosure=\"rectangle\">a &amp; b</words>"},
        {"an index past the custom colours reads colour 0", 200, RGB(0x12, 0x34, 0x56), RGB(1, 2, 3), 0, -1, 0, L"fine",
         L"    <words justify=\"right\" font-family=\"unknown font\" font-style=\"normal\" font-size=\"12\" "
         L"font-weight=\"normal\" color=\"#123456\" enclosure=\"none\">fine</words>"},
        {"an empty text", 0, 0, 0, 0, 0, 0, L"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs its own score, or the text blocks of the earlier rows would be written
        // along with its own.
        FreshDocument();
        Staves(1, 1);
        CurrentColors->custom[0] = row.custom0;
        CurrentColors->custom[3] = row.custom3;
        Put(0, TextBlock(row.text, 0, row.color).Word(kTextBlockStyle + 4, row.style).Word(kTextBlockJustification, row.alignment).Byte(34, row.frame));
        const Lines measure = MeasureOf(Export(), 1, 0);
        ASSERT_EQ(result, 1);
        if (row.words)
            EXPECT_GE(Find(measure, Direction(L"above", {row.words})), 0);
        else
            EXPECT_EQ(CountContaining(measure, L"<direction placement"), 0);
    }
}

TEST_F(XmlExport, AVeryLongTextBlockIsWrittenWholeUpToItsEscapeCapacity)
{
    Staves(1, 1);
    const std::wstring text(20000, L'&');
    Put(0, TextBlock(text.c_str(), 0, 0));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const int at = CountContaining(lines, L"<words ");
    ASSERT_EQ(at, 1);
    for (const std::wstring& line : lines) {
        if (line.find(L"<words ") == std::wstring::npos)
            continue;
        // Escaping stops once 32768 units are held: 6554 replacements.
        const size_t first = line.find(L'>') + 1;
        const size_t end = line.rfind(L"</words>");
        ASSERT_NE(end, std::wstring::npos);
        // Each ampersand becomes five units. After 6553 of them 32765 units are held, still below
        // 32768, so one more is begun and written whole: 6554 x 5 = 32770.
        EXPECT_EQ(end - first, 6554u * 5);
        EXPECT_EQ(line.substr(end - 5), L"&amp;</words>");
    }
}

TEST_F(XmlExport, MetronomeMarks)
{
    // Byte 28 holds the first note value, with 0x80 for its dot, and byte 29 the second. These
    // codes are one lower than those of rests: 1 is a half, 2 a quarter, 3 an eighth. A number at
    // 30 is written as the rate; 0 there means that the second note value is written instead.
    // Words 34 and 36 are the font size and the style.
    Staves(1, 2);
    // A dotted quarter equal to a half, in italics.
    Put(0, Mark(50).Byte(28, 0x82).Byte(29, 1).Word(30, 0).Word(34, 12).Word(36, 2));
    // An eighth = 96, bold, below the staff.
    Put(1, Mark(50).Word(kMarkVertical, -6).Byte(28, 3).Word(30, 96).Word(34, 10).Word(36, 1));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    EXPECT_GE(Find(MeasureOf(lines, 1, 0),
                   Direction(L"above", {L"    <metronome font-family=\"unknown font\" font-style=\"italic\" "
                                        L"font-size=\"12\" font-weight=\"normal\">",
                                        L"      <beat-unit>quarter</beat-unit>", L"      <beat-unit-dot/>",
                                        L"      <beat-unit>half</beat-unit>", L"    </metronome>"})),
              0);
    EXPECT_GE(Find(MeasureOf(lines, 1, 1),
                   Direction(L"below", {L"    <metronome font-family=\"unknown font\" font-style=\"normal\" "
                                        L"font-size=\"10\" font-weight=\"bold\">",
                                        L"      <beat-unit>eighth</beat-unit>", L"      <per-minute>96</per-minute>",
                                        L"    </metronome>"})),
              0);
}

TEST_F(XmlExport, SymbolsProgramChangesAndCommentedRecords)
{
    // A row checks that its lines appear in this order without a gap. The last one therefore
    // begins at the end of the attributes and ends at the filling rest, which shows that no
    // direction is wrapped around the comment. Of the two MIDI events, the program change 0xC0
    // gets a sound element, while the controller 0xB0 leaves only a comment.
    struct Row {
        const char* what;
        Record record;
        Lines lines;
    } rows[] = {
        {"octave shift up", Mark(16), Direction(L"above", {L"    <octave-shift type=\"up\" size=\"8\"/>"})},
        {"octave shift stop", Mark(19), Direction(L"above", {L"    <octave-shift type=\"stop\" size=\"8\"/>"})},
        {"segno", Mark(162), Direction(L"above", {L"    <segno/>"})},
        {"pedal mark", Mark(165), Direction(L"above", {L"    <pedal line=\"no\" type=\"start\"/>"})},
        {"piano", Mark(130), Direction(L"above", {L"    <dynamics>", L"      <p/>", L"    </dynamics>"})},
        {"sf", Mark(171), Direction(L"above", {L"    <dynamics>", L"      <sf/>", L"    </dynamics>"})},
        {"a symbol from 128 without a dynamic", Mark(140),
         Direction(L"above", {L"    <dynamics>", L"    </dynamics>"})},
        {"program change", Mark(52).Byte(27, 0xC0).Byte(28, 41),
         {L"  <sound>", L"  <midi-instrument id=\"P1-I2\">", L"    <midi-channel>1</midi-channel>",
          L"    <midi-program>41</midi-program>", L"  </midi-instrument>", L"</sound>"}},
        {"another MIDI event", Mark(52).Byte(27, 0xB0).Byte(28, 7),
         {L"<!--=========== UNSUPPORTED MIDI EVENT 7 ==================-->"}},
        {"a graphic", Mark(25), {L"<!--=========== GRAPHIC RECT HERE ==================-->"}},
        {"a lyric", Record(KindLyric, 0, 0), {L"<!--=========== LYRIC HERE ==================-->"}},
        {"a chord symbol", Record(KindChordSymbol, 0, 0),
         {L"<!--=========== CHORD HERE ==================-->"}},
        {"a tempo change", Record(KindTempo, 0, 0),
         {L"<!--=========== TEMPO == WHAT IS THIS?? ==================-->"}},
        {"MIDI data", Record(KindMidiData, 0xB0, 0), {L"<!--=========== DATA HERE ==================-->"}},
        {"a tablature number", Record(KindTabNote, 0, 0), {L"<!--=========== TAB HERE ==================-->"}},
        {"a raw note", Record(KindRawNote, 3, 0), {L"<!--=========== RAW HERE ==================-->"}},
        // Written alone: a direction type may not stand empty.
        {"a symbol MusicXML has no direction for", Mark(3),
         {L"</attributes>", L"<!--=========== SYMBOL TYPE:3 HERE ==================-->", L"<note>"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FreshDocument();
        Staves(1, 1);
        Put(0, row.record);
        const Lines measure = MeasureOf(Export(), 1, 0);
        ASSERT_EQ(result, 1);
        EXPECT_GE(Find(measure, row.lines), 0);
    }
}

TEST_F(XmlExport, FillingRestsCarryNotationsWhileSpannersWait)
{
    Staves(1, 1);
    Put(0, Mark(53).Word(kLineMarkEndMeasure, 0).Word(kLineMarkEndX, 40));
    const Lines measure = MeasureOf(Export(), 1, 0);
    ASSERT_EQ(result, 1);
    // The measure holds no note to carry the line's start, so the filling rest takes the
    // notations. The duration of 960 identifies that rest.
    const int rest = Find(measure, {L"  <duration>960</duration>", L"  <staff>1</staff>", L"  <notations>"});
    ASSERT_GE(rest, 0);
    EXPECT_GE(Find(measure, {L"  </notations>", L"</note>"}, rest), 0);
}

// ---------------------------------------------------------------------------
// The file

TEST_F(XmlExport, AnExportOverALongerFileLeavesNothingAfterTheDocument)
{
    Staves(1, 1);
    const Lines expected = Export();
    ASSERT_EQ(result, 1);
    const std::vector<uint8_t> alone = bytes;

    const std::wstring path = TargetPath();
    // Three times the length and filled with x, so that any bytes left behind the document would
    // show in the comparison.
    folder.WriteFile(L"export.xml", std::vector<uint8_t>(alone.size() * 3, 'x'));
    std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
    ASSERT_EQ(ExportMusicXml(file.get()), 1);
    EXPECT_EQ(TempFolder::ReadAll(path), alone);
}

TEST_F(XmlExport, AFailedWriteDeletesTheFileAndShowsTheDiskError)
{
    Staves(2, 3);
    wcscpy(CurrentSettings->items[kTitleItem].text, L"Title");
    // Counted on a full export, so that the last round below can fail on the very last line.
    const size_t lineCount = Export().size();
    ASSERT_EQ(result, 1);
    const std::wstring path = TargetPath();
    wchar_t expectedBox[1024];
    FormatDiskErrorText(expectedBox, 1024, kFileDiskFull, path.c_str(), kDiskErrorSaving);

    // Writes let through before the failing one: the first line, the header,
    // the part list, a part, and the last line.
    for (unsigned through : {0u, 1u, 5u, 30u, unsigned(lineCount / 2), unsigned(lineCount - 1)}) {
        SCOPED_TRACE("failing after " + std::to_string(through) + " lines");
        g_boxes.clear();
        DeleteFileW(path.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        // The export expects an existing file. It is created before the seam is installed, so that
        // the armed failure can hit only the export's own writes.
        ASSERT_EQ(file->CreateNewFile(1), kFileOk);
        int failed;
        {
            // The inner block ends the seam's life before the checks run, so that the failing
            // writer is gone when the next round creates its file.
            ArmWriteFailure(through);
            WriteSeamScope seam(FailAfterArmedWrites);
            failed = ExportMusicXml(file.get());
        }
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(FileStatus, kFileDiskFull);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the partly written file is deleted";
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], expectedBox);
    }
}

TEST_F(XmlExport, ATargetThatCannotBeOpenedIsLeftAlone)
{
    Staves(1, 1);
    const std::wstring path = TargetPath();
    {
        SCOPED_TRACE("the target is gone");
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        // The object names a file that does not exist: the export reports it as not found instead
        // of creating it.
        EXPECT_EQ(ExportMusicXml(file.get()), 0);
        EXPECT_EQ(FileStatus, kFileNotFound);
        ASSERT_EQ(g_boxes.size(), 1u);
        wchar_t expected[1024];
        FormatDiskErrorText(expected, 1024, kFileNotFound, path.c_str(), kDiskErrorSaving);
        EXPECT_EQ(g_boxes[0], expected);
    }
    {
        SCOPED_TRACE("the target is held open by another program");
        g_boxes.clear();
        const std::vector<uint8_t> before = {'o', 'l', 'd'};
        folder.WriteFile(L"export.xml", before);
        // Share mode 0 refuses other opens of the file until the handle is closed, so the export
        // cannot open it.
        HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        EXPECT_EQ(ExportMusicXml(file.get()), 0);
        // Copied at once, since FileStatus is shared by file operations and the expected box below
        // needs the export's own code. The exact code is left open here, and only success is ruled
        // out.
        const uint16_t status = FileStatus;
        EXPECT_NE(status, kFileOk);
        // Must come before ReadAll, which could not open the file while it is held.
        CloseHandle(held);
        EXPECT_EQ(TempFolder::ReadAll(path), before) << "neither written nor deleted";
        ASSERT_EQ(g_boxes.size(), 1u);
        wchar_t expected[1024];
        FormatDiskErrorText(expected, 1024, status, path.c_str(), kDiskErrorSaving);
        EXPECT_EQ(g_boxes[0], expected);
    }
}

// The tempo window stand-in: counts its refresh requests.
int g_tempoRefreshes = 0;

LRESULT CALLBACK TempoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The refresh request is recognised by both the message and a wParam of 1; other messages go
    // to the default procedure without being counted.
    if (message == WM_USER + 21 && wParam == 1)
        ++g_tempoRefreshes;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(XmlExport, ExportFileRunsTheWriterOfTheKindOnTheCurrentFile)
{
    Staves(1, 1);
    const std::wstring path = TargetPath();
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    ASSERT_EQ(CurrentFile->CreateNewFile(1), kFileOk);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = TempoWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"XmlExportTempoStandIn";
    RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window, which is never shown but still receives what is
    // sent to it.
    HWND tempo = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
    ASSERT_NE(tempo, nullptr);
    const WindowEntry saved = WindowTable[kTempoWindow];
    WindowTable[kTempoWindow].open = 1;
    WindowTable[kTempoWindow].window = tempo;
    g_tempoRefreshes = 0;

    // A kind without a writer returns 0 and leaves the new file empty, yet the tempo window is
    // refreshed. The count therefore goes to 1 here and to 2 after the MusicXML export.
    EXPECT_EQ(ExportFile(kKindNativeScore), 0);
    EXPECT_TRUE(TempFolder::ReadAll(path).empty()) << "no writer for that kind";
    EXPECT_EQ(g_tempoRefreshes, 1);
    EXPECT_EQ(ExportFile(kKindMusicXml), 1);
    const Lines lines = Decode(TempFolder::ReadAll(path));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"</score-partwise>");
    EXPECT_EQ(g_tempoRefreshes, 2);

    // The entry is restored first, so the table at no time holds the handle of a destroyed window.
    WindowTable[kTempoWindow] = saved;
    DestroyWindow(tempo);
}

// ---------------------------------------------------------------------------
// Text routines

TEST(XmlText, EscapingStopsAtItsCapacityWithoutOverrunningTheDestination)
{
    // The capacity is checked before a character is taken, not after it is expanded. With 5 and
    // four letters held, the quote is still begun and grows to six units, 10 in all, and the x is
    // left out; with five letters held, the quote is not begun. Tab and bell become spaces, while
    // CR and LF pass unchanged.
    struct Row {
        const wchar_t* source;
        size_t capacity;
        const wchar_t* escaped;
    } rows[] = {
        {L"a&b<c>d'e\"f", 64, L"a&amp;b&lt;c&gt;d&apos;e&quot;f"},
        {L"line\x04wrap", 64, L"line\r\nwrap"},
        {L"cr\rlf\ntab\tbell\x07", 64, L"cr\rlf\ntab bell "},
        {L"abcde", 5, L"abcde"},
        {L"abcdef", 5, L"abcde"},
        {L"abcd\"x", 5, L"abcd&quot;"},   // a replacement begun below the capacity is finished
        {L"abcde\"", 5, L"abcde"},
        {L"\"\"", 1, L"&quot;"},
        {L"", 4, L""},
    };
    constexpr wchar_t kGuard = 0xBEEF;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.capacity));
        // The slack must hold the rest of a replacement begun one unit below the capacity and the
        // closing zero: 4 + 6 + 1 = 11 units for the quote with a capacity of 5. The four units
        // behind it must keep the guard value.
        std::vector<wchar_t> destination(row.capacity + kXmlEscapeSlack + 4, kGuard);
        XmlEscape(destination.data(), row.source, row.capacity);
        EXPECT_EQ(std::wstring(destination.data()), row.escaped);
        for (size_t i = row.capacity + kXmlEscapeSlack; i < destination.size(); ++i)
            EXPECT_EQ(destination[i], kGuard) << "written past the destination at " << i;
    }
}

TEST_F(XmlExport, ColoursAreTheCustomColoursInUpperCaseHex)
{
    // Index 15 still has a colour of its own; 16 and 255 fall back to colour 0. The array of 8
    // used below holds the number sign, six digits and the closing zero.
    CurrentColors->custom[0] = RGB(0xAB, 0xCD, 0xEF);
    CurrentColors->custom[15] = RGB(255, 128, 0);
    const struct {
        unsigned index;
        const wchar_t* color;
    } rows[] = {{0, L"#ABCDEF"}, {15, L"#FF8000"}, {16, L"#ABCDEF"}, {255, L"#ABCDEF"}};
    for (const auto& row : rows) {
        wchar_t color[8];
        FormatXmlColor(row.index, color);
        EXPECT_STREQ(color, row.color) << row.index;
    }
}

} // namespace
