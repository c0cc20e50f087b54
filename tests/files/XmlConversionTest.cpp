// MusicXML conversion: small documents converted into a new score and read back through its
// staff table, systems, measure headers and event records.
#include "XmlConversionFixture.h"

#include "ScoreGenerator.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/ScoreFiles.h"
#include "files/musicxml/XmlConversion.h"
#include "model/EventKinds.h"
#include "model/NoteRules.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// Staves

TEST_F(XmlConversion, SeventyPartsGiveSixtyFourStaves)
{
    // Parts past the 64th are left out without failing: the result is the number of staves made,
    // and the status stays 0. With one row for each staff, the row count stops at 64 too.
    std::string parts;
    for (int i = 0; i < 70; ++i)
        parts += PartXml(MeasureXml(NoteXml("C", 4, 1)), i);
    EXPECT_EQ(Convert(ScoreXml("", parts)), 64);
    EXPECT_EQ(FileStatus, 0);
    EXPECT_EQ(CurrentDocument->header.staffCount, 64);
    EXPECT_EQ(CurrentDocument->header.rowCount, 64);
}

// The number of rows comes from the staves element, and the sizes are stored as codes: 75 gives 1,
// 100 gives 2, 150 gives 3, and staff details without a size give 0. A part that says nothing
// about size gets 2.
TEST_F(XmlConversion, RowsSizesAndBraceOfAPart)
{
    const std::string details75 = "<staff-details><staff-size>75</staff-size></staff-details>";
    const std::string details150 = "<staff-details><staff-size>150</staff-size></staff-details>";
    // In grouping, a staff of one row has 0; with more rows the first has 10, the last 6 and one
    // between them 2. Five staves alone give one row, and five in a later measure leave the two
    // rows already made.
    struct Case {
        const char* name;
        std::string measures;
        int rows;
        uint8_t sizes[4];
        uint8_t grouping[4];
    } cases[] = {
        {"staves 2", MeasureXml("<attributes><staves>2</staves></attributes>"), 2, {2, 2}, {10, 6}},
        {"staves 5 alone", MeasureXml("<attributes><staves>5</staves></attributes>"), 1, {2}, {0}},
        {"staves 2, later 5", MeasureXml("<attributes><staves>2</staves></attributes>") +
                                  MeasureXml("<attributes><staves>5</staves></attributes>"),
         2, {2, 2}, {10, 6}},
        {"staves 3", MeasureXml("<attributes><staves>3</staves></attributes>"), 3, {2, 2, 2}, {10, 2, 6}},
        {"staff-size 75", MeasureXml("<attributes>" + details75 + "</attributes>"), 1, {1}, {0}},
        {"staff-size 100", MeasureXml("<attributes><staff-details><staff-size>100</staff-size>"
                                      "</staff-details></attributes>"),
         1, {2}, {0}},
        {"staff-size 150", MeasureXml("<attributes>" + details150 + "</attributes>"), 1, {3}, {0}},
        {"staff-details without a size", MeasureXml("<attributes><staff-details/></attributes>"), 1, {0}, {0}},
        {"two rows 75 and 150 by order, numbers ignored",
         MeasureXml("<attributes><staves>2</staves><staff-details number=\"2\"><staff-size>75</staff-size>"
                    "</staff-details><staff-details number=\"1\"><staff-size>150</staff-size></staff-details>"
                    "</attributes>"),
         2, {1, 3}, {10, 6}},
        {"a size for a row the part does not have",
         MeasureXml("<attributes>" + details75 + details150 + "</attributes>"), 1, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        // A second part of one row stands behind the tested one, so a size or row written past the
        // first part's rows would show up in its entry or in the row count.
        ASSERT_EQ(Convert(ScoreXml("", PartXml(c.measures, 0) + PartXml(MeasureXml(""), 1))), 2);
        const StaffRecord& staff = CurrentStaves[0];
        // Fatal, because the loop below compares row by row and means nothing when the number of
        // rows is wrong.
        ASSERT_EQ(staff.rows, c.rows);
        EXPECT_EQ(CurrentStaves[1].rows, 1);
        EXPECT_EQ(CurrentDocument->header.rowCount, c.rows + 1);
        for (int r = 0; r < c.rows; ++r) {
            EXPECT_EQ(staff.size[r], c.sizes[r]) << "row " << r;
            EXPECT_EQ(staff.grouping[r], c.grouping[r]) << "row " << r;
        }
        // Every system has an entry for every row, of the row's size.
        int systems = 0;
        // The list of systems may end at null or come back round to its head node, so the walk
        // stops at either.
        for (SystemNode* system = GetSystemNode(0); system && system != &CurrentDocument->header.systemHead;
             system = system->next, ++systems) {
            ASSERT_EQ(SystemEntryCount(system), c.rows + 1);
            for (int r = 0; r < c.rows; ++r)
                EXPECT_EQ(system->entries[r].size, c.sizes[r]) << "system " << systems << " row " << r;
            // The entry after the first part's rows belongs to the second part: with two rows in
            // the first, entries 0 and 1 are its own and entry 2 is staff 1, row 0.
            EXPECT_EQ(system->entries[c.rows].staffRow, 1);
        }
        EXPECT_EQ(systems, CurrentDocument->header.systemCount);
    }
}

// MIDI channels are written from 1 in the document and kept from 0, so 10 becomes 9 and 16 becomes
// 15. Programs are kept as written, 128 included. A channel outside 1 to 16 or a program outside 1
// to 128 is ignored, each on its own.
TEST_F(XmlConversion, PartNameAndMidiSettings)
{
    struct Case {
        const char* instrument;
        int channel;   // -1: the staff's own
        int program;   // -1: the staff's own
    } cases[] = {
        {"<midi-channel>10</midi-channel><midi-program>1</midi-program>", 9, 1},
        {"<midi-channel>16</midi-channel><midi-program>128</midi-program>", 15, 128},
        {"<midi-channel>0</midi-channel><midi-program>0</midi-program>", -1, -1},
        {"<midi-channel>17</midi-channel><midi-program>129</midi-program>", -1, -1},
        {"<midi-program>40</midi-program>", -1, 40},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        FreshScore();
        // The second part has the instrument; its staff's own channel is 1.
        const std::string list = "<part-list><score-part id=\"P0\"><part-name>Flute</part-name></score-part>"
                                 "<score-part id=\"P1\"><part-name>Violoncello</part-name>"
                                 "<midi-instrument id=\"I1\">" + std::string(c.instrument) +
                                 "</midi-instrument></score-part></part-list>";
        // Three parts against a list of two: the third has no entry there, which must neither fail
        // the conversion nor shift the names of the others.
        ASSERT_EQ(Convert(ScoreXml(list, PartXml(MeasureXml(""), 0) + PartXml(MeasureXml(""), 1) +
                                             PartXml(MeasureXml(""), 2))),
                  3);
        EXPECT_STREQ(CurrentStaves[0].name, L"Flute");
        EXPECT_STREQ(CurrentStaves[1].name, L"Violoncello");
        EXPECT_STREQ(CurrentStaves[2].name, L"") << "a part without a score part keeps its name";
        // One instrument sets all eight voices of its staff. The first staff must keep channel 0,
        // which shows that the setting went to the part named by the id.
        for (int v = 0; v < 8; ++v) {
            EXPECT_EQ(CurrentStaves[1].channel[v], c.channel < 0 ? 1 : c.channel) << "voice " << v;
            EXPECT_EQ(CurrentStaves[1].program[v], c.program < 0 ? 0 : c.program) << "voice " << v;
            EXPECT_EQ(CurrentStaves[0].channel[v], 0);
        }
    }
}

// Parts of 8 and 10 measures give 11: the longer part decides, and one empty measure is added
// behind it. With indexes from 0 the added one is measure 10.
TEST_F(XmlConversion, MeasuresFollowTheLongestPartAndOneMore)
{
    std::string eight, ten;
    for (int m = 0; m < 8; ++m)
        eight += MeasureXml(NoteXml("C", 4, 4));
    for (int m = 0; m < 10; ++m)
        ten += MeasureXml(NoteXml("E", 4, 4));
    ASSERT_EQ(Convert(ScoreXml("", PartXml(eight, 0) + PartXml(ten, 1))), 2);
    ASSERT_EQ(CurrentDocument->header.measureCount, 11);
    EXPECT_TRUE(Records(10).empty());
    // The closing barline, code 5, stands on the added measure and not on measure 9, the last one
    // with music.
    EXPECT_EQ(DocumentMeasure(10)->attr.rightBarline, 5);
    EXPECT_EQ(DocumentMeasure(9)->attr.rightBarline, 0);
    // Measure 8 holds only the second part's note, measure 7 both.
    EXPECT_EQ(Records(8, KindNote).size(), 1u);
    EXPECT_EQ(Records(7, KindNote).size(), 2u);
    // Every measure lies in a system, the systems on pages.
    int measures = 0;
    // Adding up what each system holds shows whether the layout lost a measure or counted one
    // twice.
    for (SystemNode* system = GetSystemNode(0); system && system != &CurrentDocument->header.systemHead;
         system = system->next)
        measures += system->measureCount;
    EXPECT_EQ(measures, 11);
}

// ---------------------------------------------------------------------------
// Score texts

std::wstring ItemText(int item)
{
    return CurrentSettings->items[item].text;
}

// The work title, the creators and the rights are placed before the credits, so credits get what
// is left. In the case with seven rights, the first six fill 14 to 19; the seventh and the bottom
// credit find no room, while the second credit goes to 7 because the creator has 6.
TEST_F(XmlConversion, TextsFromTitleCreatorsRightsAndCredits)
{
    // Only justify decides between centre, left and right here: the credit with halign="center"
    // lands in the composer's group, as one without attributes does. A bottom valign is looked at
    // before justify.
    auto credit = [](const char* attributes, const char* text) {
        return std::string("<credit page=\"1\"><credit-words ") + attributes + ">" + text +
               "</credit-words></credit>";
    };
    // Limits of count apply next to those of room: the fourth credit is ignored although item 6 is
    // free, and the fourth creator, the translator, is ignored although the instructions have
    // space. The lyricist counts as one of the three creators.
    struct Case {
        const char* name;
        std::string header;
        std::vector<std::pair<int, std::wstring>> items;   // item, text; other title items stay empty
    } cases[] = {
        {"work title and two centred credits: three title lines, the work title first",
         "<work><work-title>Work</work-title></work>" + credit("justify=\"center\"", "One") +
             credit("justify=\"center\"", "Two"),
         {{0, L"Work"}, {1, L"One"}, {2, L"Two"}}},
        {"a fourth title line is left out",
         "<work><work-title>Work</work-title></work>" + credit("justify=\"center\"", "One") +
             credit("justify=\"center\"", "Two") + credit("justify=\"center\"", "Three"),
         {{0, L"Work"}, {1, L"One"}, {2, L"Two"}}},
        {"bottom before left: copyright",
         credit("valign=\"bottom\" justify=\"left\"", "Rights"), {{14, L"Rights"}}},
        {"left: instructions; right and none: composer",
         credit("justify=\"left\"", "Andante") + credit("justify=\"right\"", "Composer") +
             credit("halign=\"center\"", "Arranger"),
         {{3, L"Andante"}, {6, L"Composer"}, {7, L"Arranger"}}},
        {"only the first three credits",
         credit("justify=\"left\"", "A") + credit("justify=\"left\"", "B") + credit("justify=\"left\"", "C") +
             credit("justify=\"right\"", "D"),
         {{3, L"A"}, {4, L"B"}, {5, L"C"}}},
        {"three creators taken, the lyricist among the instructions",
         "<identification><creator type=\"composer\">Comp</creator><creator type=\"lyricist\">Lyr</creator>"
         "<creator type=\"arranger\">Arr</creator><creator type=\"translator\">Trans</creator>"
         "</identification>",
         {{6, L"Comp"}, {3, L"Lyr"}, {7, L"Arr"}}},
        {"six rights; credits follow the creators",
         "<identification><creator>Anon</creator><rights>R1</rights><rights>R2</rights><rights>R3</rights>"
         "<rights>R4</rights><rights>R5</rights><rights>R6</rights><rights>R7</rights></identification>" +
             credit("valign=\"bottom\"", "Full") + credit("", "Second"),
         {{6, L"Anon"}, {7, L"Second"}, {14, L"R1"}, {15, L"R2"}, {16, L"R3"}, {17, L"R4"}, {18, L"R5"},
          {19, L"R6"}}},
        {"the work title is cut at 64 characters",
         "<work><work-title>" + std::string(70, 'x') + "</work-title></work>", {{0, std::wstring(64, L'x')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        ASSERT_EQ(Convert(ScoreXml(c.header, PartXml(MeasureXml(""), 0))), 1);
        // Starts with every text empty, so an item that a case does not name must be empty in the
        // score. A text put in a second or wrong place fails here as well.
        std::vector<std::wstring> expected(kScoreTextItems);
        expected[kHeader1Item] = L"#P";   // the new score's own header
        for (const auto& [item, text] : c.items)
            expected[item] = text;
        for (int i = 0; i < kScoreTextItems; ++i)
            EXPECT_EQ(ItemText(i), expected[i]) << "item " << i;
    }
}

// Title lines are placed as one block: both take the width of the wider line, and each baseline is
// counted from the top of the block. The test measures the same strings through GDI and compares
// the numbers.
TEST_F(XmlConversion, TitleLinesMeasuredInTheirFont)
{
    // The font list is set before the score is opened and converted, since the conversion measures
    // with it, and it is put back at the end for the tests that follow.
    InstallFontList({L"Times New Roman", L"Tahoma"});
    FreeFontCache();
    FreshScore();
    const std::string header = "<work><work-title>Short</work-title></work>"
                               "<credit page=\"1\"><credit-words justify=\"center\">A much longer second line"
                               "</credit-words></credit>";
    ASSERT_EQ(Convert(ScoreXml(header, PartXml(MeasureXml(""), 0))), 1);

    // The lines' own widths and metrics, measured here with the title's font.
    const ScoreTextItem& first = CurrentSettings->items[0];
    const ScoreTextItem& second = CurrentSettings->items[1];
    // One font is created for both lines below, so the comparison holds only if they share it.
    ASSERT_EQ(first.font, second.font);
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for the character height without the internal leading; a positive
    // one would select a smaller face. Bit 0 of the style is bold and bit 1 italic.
    HFONT font = CreateFontW(-first.size, 0, 0, 0, (first.style & 1) ? FW_BOLD : FW_NORMAL, (first.style & 2) != 0,
                             FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, L"Times New Roman");
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    wchar_t face[LF_FACESIZE] = {};
    // GDI replaces a missing font without an error, so the name of the face really selected is
    // read back. With a substitute, the widths below would come from another font.
    GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, L"Times New Roman") << "the title's font is installed";
    SIZE one{}, two{};
    GetTextExtentPoint32W(dc, L"Short", 5, &one);
    GetTextExtentPoint32W(dc, L"A much longer second line", 25, &two);
    // The old font goes back first, because a font still selected into a device context must not
    // be deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);

    // The second line has to be the wider one, or the check that the first line takes its width
    // would prove nothing.
    ASSERT_GT(two.cx, one.cx);
    EXPECT_EQ(first.width, two.cx) << "both lines are placed by the wider line";
    EXPECT_EQ(second.width, two.cx);
    // The step from line to line includes the external leading. With a height of 20 and an ascent
    // of 16, for example, the baselines would be 16 and 36.
    const int height = metrics.tmHeight + metrics.tmExternalLeading;
    EXPECT_EQ(first.lineHeight, height);
    EXPECT_EQ(second.lineHeight, height);
    EXPECT_EQ(first.baseline, metrics.tmAscent);
    EXPECT_EQ(second.baseline, height + metrics.tmAscent) << "the second line stands below the first";
    // An element the import did not fill keeps the new score's lines.
    EXPECT_EQ(CurrentSettings->items[2].width, 0);
    RestoreFontList();
    FreeFontCache();
}

// ---------------------------------------------------------------------------
// Keys, clefs, times

TEST_F(XmlConversion, KeysFromFifths)
{
    struct Case {
        int fifths;
        int code;   // -1: no key written
    } cases[] = {{-3, 3}, {2, 9}, {0, 0}, {7, 14}, {-7, 7}, {8, -1}, {-8, -1}, {1000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifths);
        FreshScore();
        // Two staves, because a key without a staff number holds for each row: one element has to
        // give two entries in the system and two records later.
        const std::string key = "<attributes><staves>2</staves><key><fifths>" + std::to_string(c.fifths) +
                                "</fifths></key></attributes>";
        // The same key in the first measure and in measure 5; a note spelled in it.
        std::string measures = MeasureXml(key + NoteXml("F", 4, 4));
        // Four empty measures bring the second key to index 5. A key in the first measure is kept
        // in the system's entries, while a later one becomes a record in its measure.
        for (int m = 1; m < 5; ++m)
            measures += MeasureXml("");
        measures += MeasureXml(key);
        ASSERT_EQ(Convert(ScoreXml("", PartXml(measures, 0))), 1);
        SystemNode* first = GetSystemNode(0);
        const uint8_t code = static_cast<uint8_t>(c.code < 0 ? 0 : c.code);
        EXPECT_EQ(first->entries[0].key, code);
        EXPECT_EQ(first->entries[1].key, code);
        const auto keys = Records(5, KindKey);
        // A refused key leaves neither a record nor a changed entry, so there is nothing more to
        // compare in this case.
        if (c.code < 0) {
            EXPECT_TRUE(keys.empty());
            continue;
        }
        ASSERT_EQ(keys.size(), 2u);
        int rows = 0;
        for (const auto& key : keys) {
            const uint8_t* record = key.data();
            EXPECT_EQ(EventTime(record), 0);
            EXPECT_EQ(EventLength(record), 14);
            EXPECT_EQ(EventStaff(record), 0);
            // Collects the rows as bits: rows 0 and 1 give 1 + 2 = 3. Two records for the same row
            // would leave 1 or 2, which the count of records alone would not reveal.
            rows |= 1 << EventRow(record);
            EXPECT_EQ(KeyCode(record), code);
            EXPECT_EQ(record[11], 10);
        }
        EXPECT_EQ(rows, 3) << "one for each row";
        const auto notes = Records(0, KindNote);
        ASSERT_EQ(notes.size(), 1u);
        // Pitch 65 is F4. The expected position comes from the same spelling routine with the key
        // code, so the conversion must have set the key before it placed the note.
        EXPECT_EQ(EventStaffPosition(notes[0].data()), PitchToStaffPosition(0, 0, 65, 0, code))
            << "the note is spelled in the key";
    }
}

TEST_F(XmlConversion, ClefCodesInTheFirstMeasure)
{
    // The prefix "number=2|" is the test's own mark for a clef meant for the second row. It is
    // never written into the document.
    struct Case {
        const char* clef;
        int row;
        uint8_t code;
    } cases[] = {
        {"<sign>G</sign><line>2</line>", 0, 0},
        {"<sign>G</sign><line>2</line><clef-octave-change>0</clef-octave-change>", 0, 0},
        {"<sign>G</sign><line>2</line><clef-octave-change>1</clef-octave-change>", 0, 4},
        {"<sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>", 0, 5},
        {"<sign>F</sign><line>4</line>", 0, 1},
        {"<sign>F</sign><line>4</line><clef-octave-change>-1</clef-octave-change>", 0, 6},
        {"<sign>F</sign><line>4</line><clef-octave-change>1</clef-octave-change>", 0, 0},
        {"<sign>C</sign><line>3</line>", 0, 2},
        {"<sign>C</sign><line>4</line><clef-octave-change>2</clef-octave-change>", 0, 3},
        {"<sign>C</sign><line>1</line>", 0, 0},
        {"<sign>percussion</sign>", 0, 7},
        {"<sign>TAB</sign><line>5</line>", 0, 8},
        {"<sign>G</sign>", 0, 0},
        {"<sign>F</sign>", 0, 0},
        {"<sign>F</sign><line>3</line>", 0, 0},
        {"<sign>none</sign>", 0, 0},
        {"", 0, 0},
        {"number=2|<sign>F</sign><line>4</line>", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clef);
        FreshScore();
        std::string clef = c.clef;
        std::string attributes;
        // The mark is nine characters long, hence substr(9). The tested clef comes after an alto
        // clef for the other row, so one written to the wrong row would overwrite that one.
        if (clef.rfind("number=2|", 0) == 0) {
            clef = "<clef number=\"2\">" + clef.substr(9) + "</clef>";
            attributes = "<staves>2</staves><clef><sign>C</sign><line>3</line></clef>";
        } else {
            clef = "<clef>" + clef + "</clef>";
            attributes = "<staves>2</staves><clef number=\"2\"><sign>C</sign><line>3</line></clef>";
        }
        // A clef in the first measure must reach both the staff and the first system's entry, and
        // must not remain as a record, or it would stand there twice.
        ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml("<attributes>" + attributes + clef + "</attributes>"), 0))),
                  1);
        EXPECT_EQ(CurrentStaves[0].clef[c.row], c.code);
        EXPECT_EQ(GetSystemNode(0)->entries[c.row].clef, c.code);
        EXPECT_EQ(CurrentStaves[0].clef[1 - c.row], 2) << "the other row keeps its alto clef";
        EXPECT_TRUE(Records(0, KindClef).empty()) << "the first measure's clefs start the staff";
    }
}

// The clef after two quarters is stored at time 0 but drawn at tick 480, two quarters of 240. Time
// and place of the record differ on purpose, since the clef counts for the whole measure.
TEST_F(XmlConversion, ClefChangeInsideAMeasure)
{
    // Measure 2: two quarters, then a bass clef at the third beat and two more quarters.
    const std::string measures =
        MeasureXml("<attributes><divisions>1</divisions><clef><sign>G</sign><line>2</line></clef></attributes>" +
                   NoteXml("B", 4, 4)) +
        MeasureXml(NoteXml("B", 4, 1) + NoteXml("B", 4, 1) +
                   "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" + NoteXml("D", 3, 1) +
                   NoteXml("D", 3, 1));
    ASSERT_EQ(Convert(ScoreXml("", PartXml(measures, 0))), 1);
    const auto clefs = Records(1, KindClef);
    ASSERT_EQ(clefs.size(), 1u);
    const uint8_t* clef = clefs[0].data();
    EXPECT_EQ(EventTime(clef), 0) << "at the start of the measure in time";
    EXPECT_EQ(EventLength(clef), 16);
    EXPECT_EQ(ClefCode(clef), 1);
    EXPECT_EQ(EvU16(clef, 12), 2);
    // The position is taken from the time in the document. Taken from the record's own time it
    // would put the clef at the start of the measure.
    EXPECT_EQ(EventX(clef), TimeToMeasureX(480, DocumentMeasure(1))) << "drawn at its own place";
    // The clef holds for every note of the measure and the measures after.
    for (const auto& note : Records(1, KindNote))
        EXPECT_EQ(EventStaffPosition(note.data()), PitchToStaffPosition(0, 0, NotePitch(note.data()), 1, 0));
    // Position 0 is C4 in the treble clef, which puts B4 at 6. The bass clef moves each note up by
    // 12 positions, so B4 stands at 18 although it sounds before the clef in the document.
    EXPECT_EQ(EventStaffPosition(Records(1, KindNote)[0].data()), 18) << "B4 in the bass clef";
    // A change after the first measure leaves the clef the staff starts with alone.
    EXPECT_EQ(CurrentStaves[0].clef[0], 0);
}

// Entries of a system lie staff behind staff, so with one row in the first part, entry 1 already
// belongs to the second. A clef for row 2 written without a check would land there, and the bass
// clef of the next part makes that visible.
TEST_F(XmlConversion, ClefOfARowTheStaffDoesNotHaveIsIgnored)
{
    // A one-row part names rows 2 and 3 (a number past the staff's rows would reach the next
    // staff's entry of the first system); the next part has a bass clef.
    const std::string first =
        MeasureXml("<attributes><clef number=\"2\"><sign>C</sign><line>3</line></clef>"
                   "<clef number=\"3\"><sign>G</sign><line>2</line></clef></attributes>" + NoteXml("C", 4, 4)) +
        MeasureXml("<attributes><clef number=\"3\"><sign>percussion</sign></clef></attributes>" +
                   NoteXml("C", 4, 4, "<staff>3</staff>"));
    const std::string second = MeasureXml("<attributes><clef><sign>F</sign><line>4</line></clef></attributes>") +
                               MeasureXml("");
    ASSERT_EQ(Convert(ScoreXml("", PartXml(first, 0) + PartXml(second, 1))), 2);
    SystemNode* system = GetSystemNode(0);
    ASSERT_EQ(SystemEntryCount(system), 2);
    EXPECT_EQ(system->entries[0].clef, 0);
    EXPECT_EQ(system->entries[1].clef, 1) << "the next staff keeps its clef";
    EXPECT_EQ(CurrentStaves[1].clef[0], 1);
    // The staff has room for more rows than it uses; these unused places must stay at 0 as well.
    EXPECT_EQ(CurrentStaves[0].clef[1], 0);
    EXPECT_EQ(CurrentStaves[0].clef[2], 0);
    EXPECT_TRUE(Records(1, KindClef).empty());
    // The note of staff 3 goes to the only row and stays in the treble clef.
    const auto notes = Records(1, KindNote);
    // The note must not be lost with its row: a staff number that is too high falls back to row 0.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(EventRow(notes[0].data()), 0);
    EXPECT_EQ(EventStaffPosition(notes[0].data()), 0);
}

// A whole note has 960 ticks, so a beat has 960 divided by the beat type, and the measure has
// beats times that: 6/8 gives 120 and 720. A sum such as 3+2 is read up to the plus sign and
// counts as 3.
TEST_F(XmlConversion, TimeSignaturesInEveryMeasureHeader)
{
    // Beats and beat type are kept in a byte each, and 256 and 512 have a low byte of 0, so they
    // are refused like a plain 0. 255/1 would have 244,800 ticks; it is cut to 32,767, and the
    // beat becomes 32,767 / 255 = 128.
    struct Case {
        const char* time;
        uint8_t beats, beatValue, symbol;
        uint16_t beatTicks, measureTicks;
        bool hidden;
    } cases[] = {
        {"<time><beats>3</beats><beat-type>4</beat-type></time>", 3, 4, 0, 240, 720, false},
        {"<time><beats>6</beats><beat-type>8</beat-type></time>", 6, 8, 0, 120, 720, false},
        {"<time symbol=\"common\"><beats>4</beats><beat-type>4</beat-type></time>", 4, 4, 'c', 240, 960, false},
        {"<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>", 2, 2, 'C', 480, 960, false},
        {"<time symbol=\"single-number\"><beats>3</beats><beat-type>2</beat-type></time>", 3, 2, 0, 480, 1440,
         false},
        {"<time><beats>3+2</beats><beat-type>8</beat-type></time>", 3, 8, 0, 120, 360, false},
        {"<time><beats>4</beats><beat-type>4</beat-type><senza-misura/></time>", 4, 4, 0, 240, 960, true},
        // Refused: a zero beats or beat note byte; the part keeps 4/4.
        {"<time><beats>0</beats><beat-type>4</beat-type></time>", 4, 4, 0, 240, 960, false},
        {"<time><beats>3</beats><beat-type>256</beat-type></time>", 4, 4, 0, 240, 960, false},
        {"<time><beats>512</beats><beat-type>4</beat-type></time>", 4, 4, 0, 240, 960, false},
        {"<time><senza-misura/></time>", 4, 4, 0, 240, 960, false},
        // A measure longer than the event records can count is cut to what they can.
        {"<time><beats>255</beats><beat-type>1</beat-type></time>", 255, 1, 0, 128, 32767, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        FreshScore();
        // Only the first measure names a time signature. The two empty ones after it show that it
        // is carried on, with its symbol and its hidden flag.
        const std::string measures =
            MeasureXml(std::string("<attributes>") + c.time + "</attributes>") + MeasureXml("") + MeasureXml("");
        ASSERT_EQ(Convert(ScoreXml("", PartXml(measures, 0))), 1);
        for (int m = 0; m < 3; ++m) {
            const MeasureAttributes& attr = DocumentMeasure(m)->attr;
            EXPECT_EQ(attr.beats, c.beats) << "measure " << m;
            EXPECT_EQ(attr.beatValue, c.beatValue) << "measure " << m;
            EXPECT_EQ(attr.timeSymbol, c.symbol) << "measure " << m;
            EXPECT_EQ(attr.beatTicks, c.beatTicks) << "measure " << m;
            EXPECT_EQ(attr.measureTicks, c.measureTicks) << "measure " << m;
            EXPECT_EQ((attr.flags & kMeasureMeterHidden) != 0, c.hidden) << "measure " << m;
        }
    }
}

// A measure header is shared by all the staves, so when parts disagree one has to win: the parts
// are converted in order, and the later 6/8 replaces the 3/4.
TEST_F(XmlConversion, TheLastPartsTimeSignatureStands)
{
    const std::string first = MeasureXml("<attributes><time><beats>3</beats><beat-type>4</beat-type></time>"
                                         "</attributes>");
    const std::string second = MeasureXml("<attributes><time><beats>6</beats><beat-type>8</beat-type></time>"
                                          "</attributes>");
    ASSERT_EQ(Convert(ScoreXml("", PartXml(first, 0) + PartXml(second, 1))), 2);
    EXPECT_EQ(DocumentMeasure(0)->attr.beats, 6);
    EXPECT_EQ(DocumentMeasure(0)->attr.beatValue, 8);
}

// A repeat outweighs the bar style: light-heavy gives 5 alone but 4 with a backward repeat, and
// the repeat needs no style at all. Dotted and dashed share code 8, and "none" is 255, which
// differs from the 0 of a regular line.
TEST_F(XmlConversion, Barlines)
{
    // Each side has its own field. A barline without a location, or in the middle, changes neither
    // side, even when its style would have a code.
    struct Case {
        const char* barline;
        uint8_t left, right;
    } cases[] = {
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>", 0, 5},
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>",
         0, 4},
        {"<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>", 2,
         0},
        {"<barline location=\"left\"><repeat direction=\"backward\" times=\"3\"/></barline>", 4, 0},
        {"<barline><bar-style>light-heavy</bar-style></barline>", 0, 0},
        {"<barline location=\"middle\"><bar-style>heavy</bar-style></barline>", 0, 0},
        {"<barline location=\"right\"><bar-style>heavy</bar-style></barline>", 0, 7},
        {"<barline location=\"right\"><bar-style>dotted</bar-style></barline>", 0, 8},
        {"<barline location=\"right\"><bar-style>dashed</bar-style></barline>", 0, 8},
        {"<barline location=\"right\"><bar-style>light-light</bar-style></barline>", 0, 3},
        {"<barline location=\"left\"><bar-style>heavy-heavy</bar-style></barline>", 1, 0},
        {"<barline location=\"right\"><bar-style>none</bar-style></barline>", 0, 255},
        {"<barline location=\"right\"><bar-style>regular</bar-style></barline>", 0, 0},
        {"<barline location=\"right\"><bar-style>tick</bar-style></barline>", 0, 0},
        {"<barline location=\"left\"><bar-style>heavy</bar-style></barline>"
         "<barline location=\"right\"><bar-style>light-light</bar-style></barline>", 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barline);
        FreshScore();
        ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(c.barline) + MeasureXml(""), 0))), 1);
        EXPECT_EQ(DocumentMeasure(0)->attr.leftBarline, c.left);
        EXPECT_EQ(DocumentMeasure(0)->attr.rightBarline, c.right);
    }
}

// An implicit first measure is shortened to its content when that is more than nothing and less
// than the full measure. Its meter is then counted in the largest note, from the beat of the time
// signature downwards, that divides the content evenly.
TEST_F(XmlConversion, PickupMeasures)
{
    // With divisions of 2, a quarter and an eighth make 360 ticks: 240 does not divide them, 120
    // does, so the meter is 3/8. A dotted eighth has 180 ticks, which neither 240 nor 120 divides,
    // so it is counted as three sixteenths of 60.
    struct Case {
        const char* name;
        std::string content;
        bool implicit;
        uint8_t beats, beatValue;
        uint16_t measureTicks;
        bool pickup;
    } cases[] = {
        {"a quarter in 4/4", NoteXml("C", 5, 2), true, 1, 4, 240, true},
        {"three quarters in 4/4", NoteXml("C", 5, 6), true, 3, 4, 720, true},
        {"an eighth in 4/4", NoteXml("C", 5, 1), true, 1, 8, 120, true},
        {"a quarter and an eighth in 4/4", NoteXml("C", 5, 2) + NoteXml("D", 5, 1), true, 3, 8, 360, true},
        {"a dotted eighth in 4/4", "<attributes><divisions>4</divisions></attributes>" + NoteXml("C", 5, 3), true,
         3, 16, 180, true},
        {"a full measure", NoteXml("C", 5, 8), true, 4, 4, 960, false},
        {"an overfull measure", NoteXml("C", 5, 10), true, 4, 4, 960, false},
        {"a quarter, not implicit", NoteXml("C", 5, 2), false, 4, 4, 960, false},
        {"nothing in it", "", true, 4, 4, 960, false},
        // 7 ticks: the beat note stops at a 128th, with one beat.
        {"a lone 128th", "<attributes><divisions>32</divisions></attributes>" + NoteXml("C", 5, 1), true, 1, 128, 7,
         true},
        {"three eighths in 6/8, counted in eighths",
         "<attributes><time><beats>6</beats><beat-type>8</beat-type></time></attributes>" + NoteXml("C", 5, 3),
         true, 3, 8, 360, true},
        {"a clef at the third beat ends the content there",
         NoteXml("C", 5, 2) + "<forward><duration>2</duration></forward>"
                              "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>",
         true, 2, 4, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        // The content follows these attributes inside the measure, so a case can replace the
        // divisions or the time signature with its own.
        const std::string first = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4"
                                  "</beat-type></time></attributes>" + c.content;
        const std::string measures = "<measure number=\"0\"" + std::string(c.implicit ? " implicit=\"yes\"" : "") +
                                     ">" + first + "</measure>" + MeasureXml(NoteXml("C", 5, 8));
        ASSERT_EQ(Convert(ScoreXml("", PartXml(measures, 0))), 1);
        const MeasureAttributes& attr = DocumentMeasure(0)->attr;
        EXPECT_EQ(attr.beats, c.beats);
        EXPECT_EQ(attr.beatValue, c.beatValue);
        EXPECT_EQ(attr.measureTicks, c.measureTicks);
        // Holds for a shortened measure too: 360 ticks in 3 beats give 120, and the lone 128th has
        // one beat of 7 ticks.
        EXPECT_EQ(attr.beatTicks, c.measureTicks / c.beats);
        EXPECT_EQ((attr.flags & kMeasurePickup) != 0, c.pickup);
        // The measure after a pickup returns to the full meter but hides it, so the change made
        // for counting is not printed as a new time signature.
        EXPECT_EQ((DocumentMeasure(1)->attr.flags & kMeasureMeterHidden) != 0, c.pickup);
        // Bit 0 of the numbering is set along with the pickup, and stays clear when the first
        // measure is a full one.
        EXPECT_EQ(CurrentDocument->header.numbering[0] & 1, c.pickup ? 1 : 0);
        // Shortening must not reach the next measure: it keeps 960 ticks, or 720 in the one case
        // whose content sets 6/8, which is found by its text.
        EXPECT_EQ(DocumentMeasure(1)->attr.measureTicks, c.content.find("6</beats>") != std::string::npos ? 720 : 960);
    }
}

// ---------------------------------------------------------------------------
// Notes and rests

TEST_F(XmlConversion, NoteValuesDotsTupletsAndPlayedLengths)
{
    // Where written and counted lengths part, the next note follows the count: five quarters are
    // written as a breve, played 1,728 ticks, but the next note comes at 1,200. Three dots are
    // kept as two, so 420 ticks are written and 450 counted. The tuplet holds the actual notes in
    // the high four bits and the normal notes in the low ones, so 16 does not fit.
    struct Case {
        const char* name;
        int divisions;
        std::string note;   // the children after pitch
        uint8_t code, dots, tuplet;
        uint16_t played;
        uint16_t next;      // time of the note that follows
    } cases[] = {
        {"quarter, divisions 1", 1, "<duration>1</duration>", 3, 0, 0, 216, 240},
        {"dotted eighth, divisions 8", 8, "<duration>6</duration><dot/>", 4, 1, 0, 162, 180},
        {"quarter triplet", 3, "<duration>2</duration><time-modification><actual-notes>3</actual-notes>"
                               "<normal-notes>2</normal-notes></time-modification>",
         3, 0, 0x32, 144, 160},
        {"whole", 1, "<duration>4</duration>", 1, 0, 0, 864, 960},
        {"five quarters: a breve", 1, "<duration>5</duration>", 0, 0, 0, 1728, 1200},
        {"double-dotted quarter", 4, "<duration>7</duration><dot/><dot/>", 3, 2, 0, 378, 420},
        {"triple-dotted quarter", 8, "<duration>15</duration><dot/><dot/><dot/>", 3, 2, 0, 378, 450},
        {"grace note, divisions 24: one division", 24, "", 7, 0, 0, 14, 0},
        {"grace note, divisions 480: no tick, a quarter", 480, "", 3, 0, 0, 216, 0},
        {"a duration of 0", 1, "<duration>0</duration>", 3, 0, 0, 216, 0},
        {"time modification 16:2 is no tuplet", 2, "<duration>1</duration><time-modification><actual-notes>16"
                                                   "</actual-notes><normal-notes>2</normal-notes></time-modification>",
         4, 0, 0, 108, 120},
        {"time modification 3:0 is no tuplet", 2, "<duration>1</duration><time-modification><actual-notes>3"
                                                  "</actual-notes><normal-notes>0</normal-notes></time-modification>",
         4, 0, 0, 108, 120},
        {"quintuplet sixteenths", 20, "<duration>4</duration><time-modification><actual-notes>5</actual-notes>"
                                      "<normal-notes>4</normal-notes></time-modification>",
         5, 0, 0x54, 43, 48},
        {"a huge duration saturates", 1, "<duration>2000000000</duration>", 0, 0, 0, 1728, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        const std::string measure = "<attributes><divisions>" + std::to_string(c.divisions) +
                                    "</divisions></attributes><note><pitch><step>B</step><octave>4</octave></pitch>" +
                                    c.note + "</note><note><pitch><step>C</step><octave>4</octave></pitch>"
                                    "<duration>1</duration></note>";
        ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(measure), 0))), 1);
        const auto notes = Records(0, KindNote);
        ASSERT_EQ(notes.size(), 2u);
        // A grace note or a duration of 0 puts both notes at time 0, where their stored order is
        // not given. The tested note is therefore found by its pitch, B4 being 71.
        const uint8_t* note = NotePitch(notes[0].data()) == 71 ? notes[0].data() : notes[1].data();
        const uint8_t* next = NotePitch(notes[0].data()) == 71 ? notes[1].data() : notes[0].data();
        EXPECT_EQ(EventTime(note), 0);
        EXPECT_EQ(EventTime(next), c.next);
        EXPECT_EQ(EventLength(note), 28);
        EXPECT_EQ(EventDurationCode(note), c.code);
        EXPECT_EQ(EventDots(note), c.dots);
        EXPECT_EQ(EventDotPlace(note), c.dots ? 7 : 0) << "B4 sits on a line: dots move up";
        EXPECT_EQ(EventTuplet(note), c.tuplet);
        EXPECT_EQ(NotePlayedTicks(note), c.played);
        EXPECT_EQ(NoteVelocity(note), 100);
        EXPECT_EQ(NoteReleaseVelocity(note), 100);
    }
    // Dots of a note in a space stay in it.
    FreshScore();
    ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(NoteXml("C", 5, 3, "<dot/>")), 0))), 1);
    const auto dottedNotes = Records(0, KindNote);
    ASSERT_EQ(dottedNotes.size(), 1u);
    const uint8_t* dotted = dottedNotes[0].data();
    // C5 stands at 7, between two lines, while B4 above stood at 6 on a line.
    EXPECT_EQ(EventStaffPosition(dotted), 7);
    EXPECT_EQ(EventDots(dotted), 1);
    EXPECT_EQ(EventDotPlace(dotted), 6);
}

// Times are computed from the document's divisions, and neither a chord nor a backup may push them
// off the beat or below the start of the measure.
TEST_F(XmlConversion, NoteTimesAndPositions)
{
    // Divisions 7: every quarter starts on its beat.
    std::string sevenths = "<attributes><divisions>7</divisions></attributes>";
    // Seven divisions to a quarter do not divide 240. Rounding one division first would give 34
    // ticks and a quarter of 238; multiplying first gives 7 x 240 / 7 = 240.
    for (int i = 0; i < 4; ++i)
        sevenths += NoteXml("C", 5, 7);
    // A chord of three at the start, a backup past the start of the measure, then a note.
    const std::string chord = "<attributes><divisions>2</divisions></attributes>" + NoteXml("C", 5, 2) +
                              NoteXml("E", 5, 2, "<chord/>") + NoteXml("G", 5, 2, "<chord/><stem>down</stem>") +
                              NoteXml("C", 5, 2) + "<backup><duration>9</duration></backup>" +
                              NoteXml("A", 4, 2, "<voice>2</voice>");
    // In the second measure E and G share the start of the first C, the second C begins at 240,
    // and the time then stands at 480. The backup of nine divisions is 1,080 ticks, so the time
    // stops at 0 and the A begins there.
    ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(sevenths) + MeasureXml(chord), 0))), 1);

    const auto quarters = Records(0, KindNote);
    ASSERT_EQ(quarters.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(EventTime(quarters[i].data()), 240 * i) << "quarter " << i;
        EXPECT_EQ(EventX(quarters[i].data()), TimeToMeasureX(240 * i, DocumentMeasure(0)));
    }

    const auto notes = Records(1, KindNote);
    ASSERT_EQ(notes.size(), 5u);
    std::vector<std::pair<int, int>> timesAndPitches;
    for (const auto& n : notes)
        timesAndPitches.push_back({EventTime(n.data()), NotePitch(n.data())});
    // Stored in time order: the chord and the late note at 0, the second quarter at 240.
    const std::vector<std::pair<int, int>> expected = {{0, 72}, {0, 76}, {0, 79}, {0, 69}, {240, 72}};
    // Four notes lie at time 0. Both lists are sorted so that the test depends on times and
    // pitches, not on the order among notes that start together.
    std::vector<std::pair<int, int>> sorted = timesAndPitches;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int, int>> expectedSorted = expected;
    std::sort(expectedSorted.begin(), expectedSorted.end());
    EXPECT_EQ(sorted, expectedSorted);
    for (const auto& n : notes) {
        const uint8_t* note = n.data();
        EXPECT_EQ(EventX(note), TimeToMeasureX(EventTime(note), DocumentMeasure(1)));
        EXPECT_EQ(note[6], 0) << "no chord-member flag";
        // Only the G, pitch 79, names a stem direction; the flag must not spread to the other
        // notes of its chord.
        EXPECT_EQ(NoteStemDown(note), NotePitch(note) == 79);
        // Voices are written from 1 and kept from 0, so the A in voice 2 has voice 1, and notes
        // without a voice have 0.
        EXPECT_EQ(EventVoice(note), NotePitch(note) == 69 ? 1 : 0);
    }
}

// Three results come from different places: the pitch from step, alter and octave, the staff
// position from the pitch before the alteration, and the shown accidental from the accidental
// element alone. A C sharp without that element is 61 with no sign.
TEST_F(XmlConversion, PitchesAndAccidentals)
{
    // Alterations are rounded down: 0.5 leaves D4 at 62, -0.5 gives 61 and 1.5 gives 63. A pitch
    // outside 0 to 127 moves by whole octaves, and the unaltered pitch moves with it: C flat in
    // octave -1 would be -1 and becomes 11, with its position taken from 12.
    struct Case {
        const char* name;
        std::string pitch;        // the children of pitch
        std::string accidental;   // an accidental element or nothing
        const char* key;          // fifths
        uint8_t midi;
        int natural;              // the pitch the staff position is taken from
        uint8_t shown;
    } cases[] = {
        {"C4 sharp", "<step>C</step><alter>1</alter><octave>4</octave>", "<accidental>sharp</accidental>", "0", 61,
         60, 1},
        {"C4 with alter 1, no accidental element", "<step>C</step><alter>1</alter><octave>4</octave>", "", "0", 61,
         60, 0},
        {"a natural shown whatever the key", "<step>F</step><octave>4</octave>", "<accidental>natural</accidental>",
         "0", 65, 65, 3},
        {"F sharp in two sharps", "<step>F</step><alter>1</alter><octave>4</octave>", "", "2", 66, 65, 0},
        {"no octave: octave 5", "<step>C</step>", "", "0", 72, 72, 0},
        {"quarter tone up stays", "<step>D</step><alter>0.5</alter><octave>4</octave>",
         "<accidental>quarter-sharp</accidental>", "0", 62, 62, 1},
        {"quarter tone down goes a semitone down", "<step>D</step><alter>-0.5</alter><octave>4</octave>",
         "<accidental>quarter-flat</accidental>", "0", 61, 62, 2},
        {"three quarters sharp", "<step>D</step><alter>1.5</alter><octave>4</octave>",
         "<accidental>three-quarters-sharp</accidental>", "0", 63, 62, 1},
        {"double sharp", "<step>G</step><alter>2</alter><octave>4</octave>", "<accidental>double-sharp</accidental>",
         "0", 69, 67, 4},
        {"sharp-sharp", "<step>G</step><alter>2</alter><octave>4</octave>", "<accidental>sharp-sharp</accidental>",
         "0", 69, 67, 4},
        {"flat-flat", "<step>B</step><alter>-2</alter><octave>4</octave>", "<accidental>flat-flat</accidental>", "0",
         69, 71, 5},
        {"natural-flat", "<step>B</step><alter>-1</alter><octave>4</octave>",
         "<accidental>natural-flat</accidental>", "0", 70, 71, 2},
        {"an unknown step is C", "<step>H</step><octave>4</octave>", "", "0", 60, 60, 0},
        // Beyond the MIDI range by whole octaves.
        {"octave 10", "<step>C</step><octave>10</octave>", "", "0", 120, 120, 0},
        {"octave -2", "<step>D</step><octave>-2</octave>", "", "0", 2, 2, 0},
        {"B sharp 9", "<step>B</step><alter>1</alter><octave>9</octave>", "", "0", 120, 119, 0},
        {"C flat -1", "<step>C</step><alter>-1</alter><octave>-1</octave>", "", "0", 11, 12, 0},
        {"a huge octave", "<step>E</step><octave>2000000000</octave>", "", "0", 124, 124, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        const std::string measure = std::string("<attributes><key><fifths>") + c.key +
                                    "</fifths></key></attributes><note><pitch>" + c.pitch +
                                    "</pitch><duration>1</duration>" + c.accidental + "</note>";
        ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(measure), 0))), 1);
        const auto notes = Records(0, KindNote);
        ASSERT_EQ(notes.size(), 1u);
        const uint8_t* note = notes[0].data();
        // Goes through the program's own conversion of fifths, since positions are compared in
        // terms of key codes: "2" gives 9.
        const unsigned key = KeyCodeFromFifths(std::stoi(c.key));
        EXPECT_EQ(NotePitch(note), c.midi);
        EXPECT_EQ(EventStaffPosition(note), PitchToStaffPosition(0, 0, c.natural, 0, key));
        EXPECT_EQ(NoteAccidental(note), c.shown);
    }
    // The staff position of a C4 in the treble clef is the ledger line below the staff.
    FreshScore();
    ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(NoteXml("C", 4, 1)), 0))), 1);
    // Fixes the origin with a plain number. The cases above compare with the routine's own result,
    // so an error shared by both sides would pass there.
    EXPECT_EQ(EventStaffPosition(Records(0, KindNote)[0].data()), 0);
}

// Three measures of one part are converted together, one each for rests, note heads and voices.
// The divisions of 32 set in the first hold for the others as well.
TEST_F(XmlConversion, RestsUnpitchedNotesHeadsVoicesAndRows)
{
    const std::string rests = "<attributes><divisions>32</divisions></attributes>";
    // With 32 divisions to a quarter, 256 is a breve with code 0 and 1 is a 128th with code 8. The
    // position depends on the value, because rests of different shapes sit at different heights on
    // the staff.
    struct RestCase {
        int duration;
        uint8_t code;
        int8_t position;
    } restCases[] = {{256, 0, 6}, {128, 1, 6}, {32, 3, 6}, {16, 4, 7}, {8, 5, 5}, {4, 6, 5}, {2, 7, 3}, {1, 8, 2}};
    std::string restMeasure = rests;
    for (const RestCase& r : restCases)
        restMeasure += "<note><rest/><duration>" + std::to_string(r.duration) + "</duration></note>";

    // Several names share one head: arrow up and back slashed give 7 like slash, and the syllables
    // do and ti give 2 like triangle. The name cluster has no head of its own and gives 0.
    struct HeadCase {
        const char* head;
        uint8_t nibble;
    } heads[] = {{"normal", 0}, {"none", 9},   {"slash", 7},  {"arrow up", 7}, {"back slashed", 7},
                 {"triangle", 2}, {"inverted triangle", 2}, {"do", 2}, {"ti", 2}, {"diamond", 1},
                 {"square", 3}, {"cross", 6},  {"x", 4},      {"circle-x", 5}, {"cluster", 0}};
    std::string headMeasure;
    for (const HeadCase& h : heads)
        headMeasure += NoteXml("C", 5, 1, std::string("<notehead>") + h.head + "</notehead>");

    // Voices 1 to 8 are valid and kept from 0; 9 and 0 fall back to the first. Staff 3 of a part
    // with two rows goes to row 0. The unpitched note carries a stem and a head so that the test
    // can show both are ignored.
    const std::string voices =
        "<attributes><staves>2</staves></attributes>" + NoteXml("C", 5, 1, "<voice>2</voice><staff>2</staff>") +
        NoteXml("C", 5, 1, "<voice>9</voice><staff>3</staff>") + NoteXml("C", 5, 1, "<voice>0</voice>") +
        NoteXml("C", 5, 1, "<voice>8</voice><staff>1</staff>") +
        "<note><unpitched><display-step>E</display-step><display-octave>4</display-octave></unpitched>"
        "<duration>1</duration><stem>down</stem><notehead>x</notehead></note>";
    // Two different colours are set so that a colour chosen by voice would be noticed: the notes
    // below lie in voices 0, 1 and 7, and 9 must not appear.
    CurrentColors->choice[6] = 5;
    CurrentColors->choice[7] = 9;
    ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(restMeasure) + MeasureXml(headMeasure) + MeasureXml(voices),
                                           0))),
              1);

    const auto restRecords = Records(0, KindRest);
    // The sizes are compared first, as the loops below pair each record with its case by index.
    // That works because the elements follow each other in time and are stored in that order.
    ASSERT_EQ(restRecords.size(), std::size(restCases));
    for (size_t i = 0; i < restRecords.size(); ++i) {
        const uint8_t* rest = restRecords[i].data();
        SCOPED_TRACE(restCases[i].duration);
        EXPECT_EQ(EventLength(rest), 28) << "rests have the length of notes";
        EXPECT_EQ(EventDurationCode(rest), restCases[i].code);
        EXPECT_EQ(EventStaffPosition(rest), restCases[i].position);
        EXPECT_EQ(NotePitch(rest), 0);
        EXPECT_EQ(RestShape(rest), 0);
    }

    const auto headRecords = Records(1, KindNote);
    ASSERT_EQ(headRecords.size(), std::size(heads));
    for (size_t i = 0; i < headRecords.size(); ++i)
        EXPECT_EQ(NoteHead(headRecords[i].data()), heads[i].nibble) << heads[i].head;

    const auto notes = Records(2, KindNote);
    ASSERT_EQ(notes.size(), 5u);
    // One entry for each note in the order of the document: voice 2 on staff 2, then the voice and
    // staff that are too high, voice 0, voice 8, and the unpitched note, which names neither.
    struct Expected {
        uint8_t voice, row;
    } expected[] = {{1, 1}, {0, 0}, {0, 0}, {7, 0}, {0, 0}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(EventVoice(notes[i].data()), expected[i].voice);
        EXPECT_EQ(EventRow(notes[i].data()), expected[i].row);
        EXPECT_EQ(EventColour(notes[i].data()), 5) << "every voice takes the first voice's colour";
    }
    // An unpitched note stays a note and does not become a rest, but it has pitch 0 and position
    // 0: the display step E4 is not used.
    const uint8_t* unpitched = notes[4].data();
    EXPECT_EQ(EventKind(unpitched), KindNote);
    EXPECT_EQ(NotePitch(unpitched), 0);
    EXPECT_EQ(EventStaffPosition(unpitched), 0);
    EXPECT_FALSE(NoteStemDown(unpitched));
    EXPECT_EQ(NoteHead(unpitched), 0);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(XmlConversion, APartOfTooManyMeasuresFailsTheConversion)
{
    std::string measures;
    // An empty measure element has 10 characters, so 12 for each is enough to build the text
    // without growing the string again.
    measures.reserve(32767 * 12);
    for (int m = 0; m < 32767; ++m)
        measures += "<measure/>";
    EXPECT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(""), 0) + PartXml(measures, 1))), 0);
    EXPECT_EQ(FileStatus, 13);
}

// Fails the n-th heap block of a size (counted from 1) that the score asks for.
struct FailingHeap {
    // The state is static because Take is handed over as a plain function and has no object to
    // keep it in. Both values must be set before the procedures are installed.
    static inline size_t size = 0;
    static inline int countdown = 0;
    static void* Take(size_t bytes)
    {
        // The size is tested first, so blocks of other sizes do not count down. Starting from 3,
        // the first two matching requests are served and the third fails; after it the counter
        // turns negative, so no further one fails.
        if (bytes == size && --countdown == 0)
            return nullptr;
        return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
    }
};

TEST_F(XmlConversion, AFailedInsertionFailsTheConversion)
{
    // A system is one block with its staff entries behind the node. Two parts of one row each need
    // two entries, and the size has to match exactly or the request would not be recognised.
    const size_t systemOfTwoRows = sizeof(SystemNode) + 2 * sizeof(SystemStaffEntry);
    // The number says which request of that size fails, counted within one conversion. The two
    // page cases have the same size and differ only in this number, so they reach two different
    // steps of the conversion.
    struct Case {
        const char* name;
        size_t size;
        int which;
    } cases[] = {
        {"the frame's page", sizeof(PageNode), 1},
        {"the first page of the layout", sizeof(PageNode), 2},
        {"a system of the layout", systemOfTwoRows, 5},
        {"a measure", sizeof(MeasureNode) + 2, 3},
    };
    const std::string parts = PartXml(MeasureXml(NoteXml("C", 5, 4)) + MeasureXml(NoteXml("C", 5, 4)), 0) +
                              PartXml(MeasureXml(NoteXml("C", 4, 4)), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        FailingHeap::size = c.size;
        FailingHeap::countdown = c.which;
        // Installed after the new score is open, so that only the conversion's own requests are
        // counted, and taken out before the checks and the next score.
        const HeapBlockProcs previous = SetHeapBlockProcs({FailingHeap::Take, nullptr});
        const uint16_t result = Convert(ScoreXml("", parts));
        SetHeapBlockProcs(previous);
        // Zero means the chosen request came and was the last of its size. A positive number would
        // mean the failure was never reached, a negative one that the conversion went on asking
        // after it.
        EXPECT_EQ(FailingHeap::countdown, 0) << "the allocation was asked for";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(FileStatus, 8);
    }
    // Without a failure the same document converts.
    FreshScore();
    // The control run: it shows that the failures above came from the heap and not from the
    // document.
    EXPECT_EQ(Convert(ScoreXml("", parts)), 2);
    EXPECT_EQ(FileStatus, 0);
}

// ---------------------------------------------------------------------------
// The first layout of an imported score

TEST_F(XmlConversion, ImportedLayoutSystemsPerPage)
{
    struct Case {
        int staves, systemsPerPage;
    } cases[] = {{1, 8}, {2, 5}, {3, 3}, {4, 2}, {6, 1}, {11, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staves);
        FreshScore();
        // Measures are counted from 0, so asking for measure 59 gives the 60 that the sum below
        // expects.
        ASSERT_EQ(EnsureMeasure(59), 1);
        ASSERT_EQ(LayoutImportedScore(static_cast<int16_t>(c.staves), 1), 1);
        const ScoreHeader& header = CurrentDocument->header;
        EXPECT_EQ(header.staffCount, c.staves);
        EXPECT_EQ(header.rowCount, c.staves);
        EXPECT_EQ(header.flags, 1);
        // A second page has to exist, otherwise the first might hold fewer systems simply because
        // the measures ran out.
        ASSERT_GE(header.pageCount, 2);
        EXPECT_EQ(GetPageNode(0)->systemCount, c.systemsPerPage);
        int measures = 0;
        for (SystemNode* system = GetSystemNode(0); system && system != &header.systemHead; system = system->next) {
            EXPECT_EQ(SystemEntryCount(system), c.staves);
            measures += system->measureCount;
        }
        EXPECT_EQ(measures, 60);
        for (int s = 0; s < c.staves; ++s)
            EXPECT_EQ(CurrentStaves[s].rows, 1);
    }
}

// The staff's row count is set to 4 before the layout runs, so the layout cannot give it another
// row. The result must then be 0 instead of a score with a row left out.
TEST_F(XmlConversion, ImportedLayoutReportsARowThatCannotBeInserted)
{
    ASSERT_EQ(EnsureMeasure(3), 1);
    CurrentStaves[1].rows = 4;   // a staff already full
    EXPECT_EQ(LayoutImportedScore(2, 1), 0);
}

// Raw notes of staff 0 in measure `measure`, one a quarter apart.
void AddRawNotes(int16_t measure, const std::vector<int>& pitches)
{
    uint16_t time = 0;
    for (int pitch : pitches) {
        // Space is opened at the note's time first, and the record is then written into it. A
        // failed check leaves only this helper, not the test that called it.
        uint8_t* record = OpenEventSpace(measure, time, kNoteLength);
        ASSERT_NE(record, nullptr);
        MakeEventRecord(record, kNoteLength, KindRawNote, 3, time, 0, StaffRowByte(0, 0));
        SetNotePitch(record, static_cast<uint8_t>(pitch));
        time = static_cast<uint16_t>(time + 240);
    }
}

// The clef is chosen from the notes of the staff: 0 for treble, 1 for bass, and treble for a staff
// without notes.
TEST_F(XmlConversion, ImportedStaffClefFromItsRawNotes)
{
    // The cases lie close to the border: 57 alone gives bass and 58 alone treble, yet 59 followed
    // by 58 gives bass. Adding a higher note can thus lower the clef, so neither the lowest pitch
    // nor the plain average decides.
    struct Case {
        std::vector<int> pitches;
        uint8_t clef;
    } cases[] = {{{57}, 1}, {{50, 72}, 0}, {{}, 0}, {{59, 58}, 1}, {{58}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitches.size());
        FreshScore();
        ASSERT_EQ(EnsureMeasure(1), 1);
        // The layout has to come before the clef is assigned, because it makes the staff and the
        // system entries that the clef is written to.
        ASSERT_EQ(LayoutImportedScore(1, 1), 1);
        AddRawNotes(1, c.pitches);
        AssignImportedStaffClef(0);
        EXPECT_EQ(CurrentStaves[0].clef[0], c.clef);
        EXPECT_EQ(GetSystemNode(0)->entries[0].clef, c.clef);
        // Raw notes are added without a position for the clef, so this shows that assigning the
        // clef also places each of them anew, in key 0.
        for (const auto& note : Records(1, KindRawNote))
            EXPECT_EQ(EventStaffPosition(note.data()), PitchToStaffPosition(0, 0, NotePitch(note.data()), c.clef, 0));
    }
}

// The chosen clef holds only until a clef record comes, and the starting key only until a key
// record comes. Notes behind such records must be placed by them, and a tie must follow its note.
TEST_F(XmlConversion, ImportedStaffClefFollowsClefAndKeyChangesAndTies)
{
    ASSERT_EQ(EnsureMeasure(2), 1);
    ASSERT_EQ(LayoutImportedScore(1, 1), 1);
    GetSystemNode(0)->entries[0].key = 9;   // two sharps at the start
    AddRawNotes(0, {66, 40});               // F sharp 4, E 2: with E flat 4 below, bass
    // Measure 1, in stored order: a treble clef, the key of three flats, a tie, and the E flat
    // 4 that starts the tie. Records at one time go in front of those there, so the E flat
    // comes first.
    AddRawNotes(1, {63});
    // Done while the E flat is the measure's only record, so the flag reaches no other. Byte 6 of
    // a note holds its flags.
    ForEachRecord(1, [](uint8_t* r) { r[6] |= kNoteTieStarts; });
    // Tie, key and clef are inserted in the reverse of the wanted order, since each goes in front
    // of what is already at time 0. The result is clef, key, tie, note.
    uint8_t* tie = OpenEventSpace(1, 0, kTieLength);
    ASSERT_NE(tie, nullptr);
    MakeEventRecord(tie, kTieLength, KindTie, 0, 0, 0, StaffRowByte(0, 0));
    InsertKeyRecord(1, StaffRowByte(0, 0), 3);
    uint8_t* clef = OpenEventSpace(1, 0, kClefLength);
    ASSERT_NE(clef, nullptr);
    MakeEventRecord(clef, kClefLength, KindClef, 0, 0, 0, StaffRowByte(0, 0));
    // Confirms that order before the real test: with the clef behind the note, the expected
    // position would be wrong.
    ASSERT_EQ(EventKind(Records(1)[0].data()), KindClef);
    AssignImportedStaffClef(0);

    // The staff starts in the bass clef although its second measure is in treble: the record
    // changes how later notes are placed, not the choice for the staff.
    EXPECT_EQ(CurrentStaves[0].clef[0], 1);
    const auto first = Records(0, KindRawNote);
    ASSERT_EQ(first.size(), 2u);
    // Both notes of the first measure use the chosen clef 1 and the starting key 9, as no record
    // stands before them.
    EXPECT_EQ(EventStaffPosition(first[0].data()), PitchToStaffPosition(0, 0, 66, 1, 9));
    EXPECT_EQ(EventStaffPosition(first[1].data()), PitchToStaffPosition(0, 0, 40, 1, 9));
    const auto second = Records(1, KindRawNote);
    ASSERT_EQ(second.size(), 1u);
    const int8_t position = EventStaffPosition(second[0].data());
    // Here the clef is 0 and the key 3, both taken from the records of this measure. With the
    // starting values, 1 and 9, the note would be placed by the wrong clef and spelled in sharps.
    EXPECT_EQ(position, PitchToStaffPosition(0, 0, 63, 0, 3));
    const auto ties = Records(1, KindTie);
    ASSERT_EQ(ties.size(), 1u);
    // Both ends of the tie take the position of the note that starts it. No note follows in the
    // score, so the end has no other note to go by.
    EXPECT_EQ(TieStartPosition(ties[0].data()), position);
    EXPECT_EQ(TieEndPosition(ties[0].data()), position);
}

}  // namespace
