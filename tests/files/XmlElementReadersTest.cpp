// The MusicXML element readers: their codes, defaults, last-wins and list rules, stamps, the
// note's chord groups and time cursor, and the pairing of spanners as documents meet them.
#include "XmlImportFixture.h"
#include "XmlModelDump.h"

#include "files/musicxml/XmlElementReaders.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A partwise document of one part whose measures hold the given contents.
std::string Measures(std::initializer_list<std::string> contents)
{
    // Measure numbers in the text run from 1, while the tests fetch measures by a zero-based
    // index: the second string becomes number="2" and is read back as xml.Measure(1). The single
    // part has the id P1, and its contents are pasted in as they are, so a caller passes finished
    // XML with its own escaping.
    std::string measures;
    int number = 1;
    for (const std::string& content : contents)
        measures += "<measure number=\"" + std::to_string(number++) + "\">" + content + "</measure>";
    return Partwise("<part id=\"P1\">" + measures + "</part>");
}

// Takes the children as raw XML, so a test decides both which children a note has and in what
// order they stand. The chord, grace and cue tests need this, because Quarter fixes the pitch and
// duration at the front.
std::string Note(const std::string& children)
{
    return "<note>" + children + "</note>";
}

// A quarter note (duration d) with the given extra children.
std::string Quarter(const std::string& step, int duration, const std::string& extra = "")
{
    // The note has no type element, so its length comes from the duration alone: Quarter("C", 2)
    // moves the time cursor by 2 and Quarter("C", 5) by 5. The octave is fixed at 4. The extra
    // children follow the duration, so notations, ties or lyrics passed here are met after the
    // reader has already seen how long the note is.
    return Note("<pitch><step>" + step + "</step><octave>4</octave></pitch><duration>" +
                std::to_string(duration) + "</duration>" + extra);
}

// Meant for the extra argument of Quarter. Spanners read from here are stamped with the position
// where the note starts, even though the duration stands earlier in the text: a tuplet on a first
// quarter of duration 2 starts at 0, not at 2.
std::string Notations(const std::string& children)
{
    return "<notations>" + children + "</notations>";
}

// Makes one direction holding one direction-type, so the marks passed together land in a single
// record, reached as directions[i].directionTypes[0]. A test that needs several direction types,
// or a placement, voice or sound, writes the direction out itself.
std::string DirectionType(const std::string& children)
{
    return "<direction><direction-type>" + children + "</direction-type></direction>";
}

// The code a reader gives for an element written as <name>text</name>.
template <class Reader>
int32_t CodeOf(Reader read, const std::string& name, const std::string& text)
{
    // The text is pasted in unescaped, so a row may not contain markup characters. ASSERT_NE would
    // need a function returning void, so a document that fails to parse is reported with EXPECT_NE
    // and then guarded by hand. The -999 matches no expected code, so the caller's comparison
    // fails as well instead of reading through a null root.
    XmlSnippet xml("<" + name + ">" + text + "</" + name + ">");
    EXPECT_NE(xml.root, nullptr) << text;
    return xml.root ? read(xml.root) : -999;
}

// The code a reader gives for an element whose attribute has the given value (absent for null).
template <class Reader>
int32_t AttrCodeOf(Reader read, const std::string& name, const std::string& attribute,
                   const char* value)
{
    // Null and the empty string are different cases: null builds <wedge/>, while "" would build
    // <wedge type=""/>. The leading blank belongs to the attribute text so that the absent case
    // leaves no stray space in the tag.
    const std::string attr = value ? " " + attribute + "=\"" + value + "\"" : "";
    XmlSnippet xml("<" + name + attr + "/>");
    EXPECT_NE(xml.root, nullptr);
    return xml.root ? read(xml.root) : -999;
}

// One text and the code expected for it. It stays a plain aggregate so that the tables below can
// fill it with bare braces.
struct CodeRow {
    const char* text;
    int32_t code;
};

}  // namespace

using XmlReaders = XmlPlatformHeld;

// ---------------------------------------------------------------------------
// Enumerations: every code of every text-content enumeration, and what other texts give

TEST_F(XmlReaders, TextEnumerationsGiveTheirCodesAndDefaults)
{
    // One row set per element, listing the known texts first and then texts that must fall back to
    // the default. Matching is exact: " sharp", "sharp\n" and "Sharp" all give the accidental's
    // fallback 2, which is also the code of a real natural, so the two cannot be told apart
    // afterwards.
    const struct {
        const char* element;
        // std::function lets two kinds of reader share this column: functions such as ReadBarStyle
        // that return the code themselves, and lambdas that read a whole record and pick one field
        // out of it.
        std::function<int32_t(const DOMElement*)> read;
        std::vector<CodeRow> rows;
    } tables[] = {
        {"accidental", [](const DOMElement* e) { return ReadAccidental(e).accidental; },
         {{"sharp", 0}, {"natural", 2}, {"flat", 1}, {"double-sharp", 3}, {"sharp-sharp", 4},
          {"flat-flat", 5}, {"natural-sharp", 6}, {"natural-flat", 7}, {"quarter-flat", 9},
          {"quarter-sharp", 8}, {"three-quarters-flat", 11}, {"three-quarters-sharp", 10},
          {" sharp", 2}, {"sharp\n", 2}, {"Sharp", 2}, {"slash-flat", 2}, {"", 2}}},
        {"beam", [](const DOMElement* e) { return ReadBeam(e).beamValue; },
         {{"begin", 0}, {"continue", 2}, {"end", 1}, {"forward hook", 3}, {"backward hook", 4},
          {"forward-hook", 0}, {"End", 0}, {"", 0}}},
        {"bar-style", ReadBarStyle,
         {{"dotted", 1}, {"dashed", 2}, {"heavy", 3}, {"light-light", 4}, {"light-heavy", 5},
          {"heavy-light", 6}, {"heavy-heavy", 7}, {"none", 8}, {"regular", 0}, {"", 0}}},
        {"group-symbol", ReadGroupSymbol,
         {{"brace", 1}, {"line", 2}, {"bracket", 3}, {"none", 0}, {"square", 0}, {"", 0}}},
        {"group-barline", ReadGroupBarline,
         {{"yes", 0}, {"mensurstrich", 2}, {"no", 1}, {"", 1}}},
        {"notehead", ReadNotehead,
         {{"none", 1}, {"slash", 2}, {"triangle", 3}, {"diamond", 4}, {"square", 5},
          {"cross", 6}, {"x", 7}, {"circle-x", 8}, {"inverted triangle", 9},
          {"arrow down", 11}, {"arrow up", 10}, {"slashed", 12}, {"back slashed", 13},
          {"do", 14}, {"re", 15}, {"mi", 16}, {"fa", 17}, {"sol", 18}, {"la", 19}, {"ti", 20},
          {"normal", 0}, {"cluster", 0}, {"", 0}}},
        {"stem", ReadStem, {{"down", 1}, {"up", 0}, {"double", 3}, {"none", 2}, {"", 2}}},
        {"sign", ReadClefSign,
         {{"G", 0}, {"F", 1}, {"C", 2}, {"percussion", 3}, {"TAB", 4}, {"none", 5}, {"g", 5},
          {"", 5}}},
        {"staff-type", ReadStaffType,
         {{"ossia", 0}, {"cue", 1}, {"editorial", 2}, {"alternate", 4}, {"regular", 3},
          {"", 3}}},
        {"syllabic", ReadSyllabic,
         {{"begin", 1}, {"end", 2}, {"middle", 3}, {"single", 0}, {"", 0}}},
        {"tremolo", [](const DOMElement* e) { return ReadTremolo(e).marks; },
         {{"3", 3}, {" 2", 2}, {"three", 0}, {"", 0}}},
        {"fingering", [](const DOMElement* e) { return ReadFingering(e).fingering; },
         {{"4", 4}, {"p", 0}, {"12a", 12}, {"", 0}}},
    };
    // The fallback differs by element: 2 for accidental and stem, 5 for sign, 3 for staff-type, 1
    // for group-barline and 0 for the rest. Tremolo and fingering are read as numbers rather than
    // names, so " 2" gives 2, "12a" gives 12 and "three" gives 0. The rows share one assertion, so
    // the streamed element and text are what identify a failing row.
    for (const auto& table : tables) {
        for (const CodeRow& row : table.rows)
            EXPECT_EQ(CodeOf(table.read, table.element, row.text), row.code)
                << table.element << " \"" << row.text << "\"";
    }
}

// The same table scheme as above, for codes that come from an attribute. The codes are not shared
// between elements: start is 0 for a slur but 1 for tied, and up is 0 for arpeggiate but 1 for
// strong-accent, so a row cannot be carried over from one table to another.
TEST_F(XmlReaders, AttributeEnumerationsGiveTheirCodesAndDefaults)
{
    // Readers of spanners give a result reached through an arrow, because the part later keeps
    // such records and others point to them; readers such as ReadTime give the record itself. Each
    // lambda copies the code out by value before the temporary it came from is destroyed.
    const auto wedge = [](const DOMElement* e) { return ReadWedge(e)->type; };
    const auto pedal = [](const DOMElement* e) { return ReadPedal(e)->type; };
    const auto shift = [](const DOMElement* e) { return ReadOctaveShift(e)->type; };
    const auto glissando = [](const DOMElement* e) { return ReadGlissando(e)->type; };
    const auto hammer = [](const DOMElement* e) { return ReadHammerOnPullOff(e)->type; };
    const auto tuplet = [](const DOMElement* e) { return ReadTuplet(e)->type; };
    const auto showNumber = [](const DOMElement* e) { return ReadTuplet(e)->showNumber; };
    const auto slur = [](const DOMElement* e) { return ReadSlur(e)->type; };
    const auto wavy = [](const DOMElement* e) { return ReadWavyLine(e)->type; };
    const auto time = [](const DOMElement* e) { return ReadTime(e).symbol; };
    const auto ending = [](const DOMElement* e) { return ReadEnding(e).type; };
    const auto repeat = [](const DOMElement* e) { return ReadRepeat(e).direction; };
    const auto fermata = [](const DOMElement* e) { return ReadFermata(e).type; };
    const auto arpeggiate = [](const DOMElement* e) { return ReadArpeggiate(e).direction; };
    const auto nonArpeggiate = [](const DOMElement* e) { return ReadNonArpeggiate(e).topOrBottom; };
    const auto strongAccent = [](const DOMElement* e) { return ReadStrongAccent(e).kind; };
    const auto tied = [](const DOMElement* e) { return ReadTied(e).type; };
    const auto justify = [](const DOMElement* e) { return ReadWords(e).justify; };
    const auto enclosure = [](const DOMElement* e) { return ReadWords(e).enclosure; };
    // Each entry names the element and the attribute apart, so tuplet and words can appear twice
    // with a different attribute and a lambda that picks the matching field.
    const struct {
        const char* element;
        const char* attribute;
        std::function<int32_t(const DOMElement*)> read;
        std::vector<std::pair<const char*, int32_t>> rows;   // a null value: the attribute absent
    } tables[] = {
        {"wedge", "type", wedge, {{"crescendo", 0}, {"diminuendo", 1}, {"stop", 2}, {"continue", 0}, {nullptr, 0}}},
        {"pedal", "type", pedal, {{"start", 0}, {"stop", 1}, {"change", 2}, {"continue", 0}, {nullptr, 0}}},
        {"octave-shift", "type", shift, {{"up", 0}, {"down", 1}, {"stop", 2}, {"continue", 2}, {nullptr, 2}}},
        {"glissando", "type", glissando, {{"start", 0}, {"stop", 1}, {"continue", 0}, {nullptr, 0}}},
        {"hammer-on", "type", hammer, {{"start", 0}, {"stop", 1}, {"Stop", 0}, {nullptr, 0}}},
        {"tuplet", "type", tuplet, {{"start", 0}, {"stop", 1}, {"continue", 0}, {nullptr, 0}}},
        {"tuplet", "show-number", showNumber, {{"actual", 0}, {"both", 1}, {"none", 2}, {"all", 0}, {nullptr, 0}}},
        {"slur", "type", slur, {{"start", 0}, {"stop", 1}, {"continue", 2}, {"begin", kStartStopOther}, {nullptr, kStartStopOther}}},
        {"wavy-line", "type", wavy, {{"start", 0}, {"stop", 1}, {"continue", 2}, {nullptr, kStartStopOther}}},
        {"time", "symbol", time, {{"common", 0}, {"cut", 1}, {"single-number", 2}, {"normal", 3}, {nullptr, 3}}},
        {"ending", "type", ending, {{"start", 0}, {"stop", 1}, {"discontinue", 2}, {nullptr, 0}}},
        {"repeat", "direction", repeat, {{"backward", 1}, {"forward", 0}, {nullptr, 0}}},
        {"fermata", "type", fermata, {{"upright", 0}, {"inverted", 1}, {"other", 1}, {nullptr, 1}}},
        {"arpeggiate", "direction", arpeggiate, {{"up", 0}, {"down", 1}, {"sideways", 0}, {nullptr, 0}}},
        {"non-arpeggiate", "type", nonArpeggiate, {{"top", 0}, {"bottom", 1}, {"middle", 0}, {nullptr, 0}}},
        {"strong-accent", "type", strongAccent, {{"up", 1}, {"down", 2}, {nullptr, 2}}},
        {"tied", "type", tied, {{"start", 1}, {"stop", 2}, {"continue", 0}, {nullptr, 0}}},
        {"words", "justify", justify, {{"left", 0}, {"center", 1}, {"right", 2}, {"full", 0}, {nullptr, 0}}},
        {"words", "enclosure", enclosure, {{"rectangle", 0}, {"oval", 1}, {"none", 2}, {"circle", 2}, {nullptr, 2}}},
    };
    // An absent attribute and an unknown value usually share a code, and that code is not always
    // 0: an octave-shift falls back to 2, the code of stop, a strong-accent to 2, the code of
    // down, and a fermata to 1, the code of inverted. Slurs and wavy lines fall back to
    // kStartStopOther, which keeps a missing type distinct from start.
    for (const auto& table : tables) {
        // row.first may be null here, and streaming a null char pointer is undefined behaviour, so
        // the message puts "(absent)" in its place.
        for (const auto& row : table.rows)
            EXPECT_EQ(AttrCodeOf(table.read, table.element, table.attribute, row.first), row.second)
                << table.element << " " << table.attribute << "=" << (row.first ? row.first : "(absent)");
    }
}

// ---------------------------------------------------------------------------
// Accent to fret: records, defaults and what wins

TEST_F(XmlReaders, AccidentalBeamAndClefFieldsAndDefaults)
{
    XmlSnippet accidental("<accidental cautionary=\"yes\" editorial=\"no\" parentheses=\"yes\" "
                          "bracket=\"yes\" size=\"cue\">flat</accidental>");
    // Yes and no attributes become 1 and 0. Editorial is written as "no" here, so its 0 stands for
    // a value that was read, next to three flags that are 1.
    const MusicXmlAccidental a = ReadAccidental(accidental.root);
    EXPECT_EQ(a.cautionary, 1);
    EXPECT_EQ(a.editorial, 0);
    EXPECT_EQ(a.parentheses, 1);
    EXPECT_EQ(a.bracket, 1);
    EXPECT_EQ(a.accidental, 1);

    XmlSnippet beam("<beam repeater=\"yes\" fan=\"accel\">begin</beam>");
    const MusicXmlBeam b = ReadBeam(beam.root);
    EXPECT_EQ(b.number, 0);   // no number attribute
    EXPECT_EQ(b.repeater, 1);

    // A clef is stamped with the cursor it is met at; without line it keeps NotGiven, without
    // number it reads 0.
    XmlSnippet clef("<clef><sign>F</sign><clef-octave-change>-1</clef-octave-change></clef>");
    // The measure and cursor have to be set before ReadClef, because the clef takes its stamp
    // while it is being read. Measure 4 and position 96 are chosen away from 0 so that a stamp
    // that was never written would show up.
    EnterMeasure(clef.reader, 4, 96);
    const MusicXmlClef c = ReadClef(clef.root, clef.reader);
    // Two kinds of absence meet in this record: a missing number attribute reads 0, while a
    // missing line child leaves kNotGiven. Code that uses a clef has to check for both.
    EXPECT_EQ(c.number, 0);
    EXPECT_EQ(c.line, kNotGiven);
    EXPECT_EQ(c.octaveChange, -1);
    EXPECT_EQ(c.sign, 1);
    EXPECT_EQ(c.measureIndex, 4);
    EXPECT_EQ(c.timePosition, 96);
}

// The first measure repeats key and time to show replacement and gives two clefs to show
// collection. The second measure leaves out nearly everything, to show what a fresh attributes
// record holds when nothing fills it.
TEST_F(XmlReaders, AttributesKeepTheLastKeyTimeAndTransposeAndEveryClef)
{
    WalkedXml xml(Measures({
        "<attributes><divisions>2.5</divisions><staves>2</staves>"
        "<key><cancel>2</cancel><fifths>-3</fifths><mode>minor</mode></key>"
        "<key><fifths>4</fifths></key>"
        "<time><beats>3</beats><beat-type>4</beat-type></time>"
        "<time symbol=\"cut\"><beats>3+2</beats><beat-type>8</beat-type></time>"
        "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic><double/></transpose>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef>"
        "<staff-details number=\"2\"><staff-type>ossia</staff-type><staff-lines>6</staff-lines>"
        "<staff-tuning line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
        "<capo>3</capo><staff-size>75</staff-size></staff-details>"
        "<instruments>2</instruments><directive>Allegro</directive>"
        "<measure-style><multiple-rest>4</multiple-rest></measure-style></attributes>",
        "<attributes><key><key-step>C</key-step><key-alter>-1</key-alter></key>"
        "<time><senza-misura/></time></attributes>",
    }));
    // The sizes are asserted before plain indexing, because [0] on an empty vector is undefined
    // and would take the whole test program down. Where the tests skip that check they use at(0),
    // which throws and is reported as a failure of the one test.
    ASSERT_EQ(xml.Measure(0).attributes.size(), 1u);
    const MusicXmlAttributes& a = xml.Measure(0).attributes[0];
    EXPECT_EQ(a.divisions, 2.5);
    EXPECT_EQ(a.staves, 2);
    // The second key replaced the first as a whole: its cancel is not given.
    EXPECT_EQ(a.key.fifths, 4);
    // A merge of the two keys would have left cancel 2 and mode minor standing beside fifths 4.
    // Both being empty shows that a key is replaced as a record, not field by field.
    EXPECT_EQ(a.key.cancel, kNotGiven);
    EXPECT_EQ(a.key.mode, L"");
    // This 3 comes from "3+2", whose reading stops at the plus sign. The first time element also
    // has 3 beats, so the beat type 8 and the symbol code 1 for cut are what prove that the second
    // one was kept.
    EXPECT_EQ(a.time.beats, 3);
    EXPECT_EQ(a.time.beatType, 8);
    EXPECT_EQ(a.time.symbol, 1);
    EXPECT_EQ(a.transpose.diatonic, -1);
    EXPECT_EQ(a.transpose.chromatic, -2);
    // An absent octave-change stays kNotGiven, while double has no content at all: its mere
    // presence sets doubled to 1.
    EXPECT_EQ(a.transpose.octaveChange, kNotGiven);
    EXPECT_EQ(a.transpose.doubled, 1);
    // Clefs and staff details are appended in document order instead of replaced, so a part with
    // two staves keeps the clef of each. The number field, not the index, says which staff an
    // entry is for.
    ASSERT_EQ(a.clefs.size(), 2u);
    EXPECT_EQ(a.clefs[1].number, 2);
    EXPECT_EQ(a.clefs[1].line, 4);
    ASSERT_EQ(a.staffDetails.size(), 1u);
    EXPECT_EQ(a.staffDetails[0].number, 2);
    EXPECT_EQ(a.staffDetails[0].staffLines, 6);
    EXPECT_EQ(a.staffDetails[0].staffSize, 75.0);
    EXPECT_EQ(a.staffDetails[0].staffType, 0);

    // A key without fifths (a non-traditional one) and senza misura alone.
    const MusicXmlAttributes& b = xml.Measure(1).attributes.at(0);
    EXPECT_EQ(b.key.fifths, kNotGiven);
    EXPECT_EQ(b.time.beats, kNotGiven);
    EXPECT_EQ(b.time.beatType, kNotGiven);
    EXPECT_EQ(b.time.senzaMisura, 1);
    EXPECT_EQ(b.time.symbol, 3);
    // Divisions of 2.5 from the first measure are not carried over: a record without the element
    // has 0.0, while absent staves give kNotGiven. Code that divides by divisions has to look back
    // for an earlier value instead of using this one.
    EXPECT_EQ(b.divisions, 0.0);
    EXPECT_EQ(b.staves, kNotGiven);

    // A composite signature keeps its last pair.
    XmlSnippet composite("<time><beats>2</beats><beat-type>4</beat-type><beats>3</beats>"
                         "<beat-type>8</beat-type></time>");
    // Each beats and beat-type child overwrites the one before it, so 2/4 followed by 3/8 leaves 3
    // and 8. The earlier pair is neither summed nor stored elsewhere in the fields checked here.
    EXPECT_EQ(ReadTime(composite.root).beats, 3);
    EXPECT_EQ(ReadTime(composite.root).beatType, 8);

    XmlSnippet key("<key><cancel>2</cancel><fifths>-3</fifths></key>");
    EXPECT_EQ(ReadKey(key.root).cancel, 2);
    EXPECT_EQ(ReadKey(key.root).fifths, -3);
}

// In the first barline the bar style and other children stand between the two endings, and in the
// second the bar style comes before the repeat, so the fields must not depend on the order of the
// children.
TEST_F(XmlReaders, BarlinesKeepTheSecondEndingWhateverTheOrder)
{
    // The two notes last 2 + 2 = 4. They stand before the barline in the first measure and after
    // it in the second, so the barlines are stamped 4 and 0. This shows that the stamp is the
    // cursor where the barline is met, whatever its location attribute says.
    const std::string notes = Quarter("C", 2) + Quarter("D", 2);
    WalkedXml xml(Measures({
        notes + "<barline location=\"right\"><repeat direction=\"backward\" times=\"3\"/>"
                "<ending number=\"1, 2\" type=\"stop\">1.</ending><bar-style>light-heavy</bar-style>"
                "<ending number=\"3\" type=\"discontinue\"/><fermata/><segno/><wavy-line type=\"start\"/></barline>",
        "<barline><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>"
        "<ending number=\"2\" type=\"start\">2.</ending></barline>" + notes,
    }));
    ASSERT_EQ(xml.Measure(0).barlines.size(), 1u);
    const MusicXmlBarline& end = xml.Measure(0).barlines[0];
    EXPECT_EQ(end.location, L"right");
    EXPECT_EQ(end.barStyle, 5);
    // Type 2 is discontinue, from the second ending. That ending has no text, and the "1." of the
    // first is not left behind, so the ending is replaced as a whole like a key or a time.
    EXPECT_EQ(end.ending.type, 2);
    EXPECT_EQ(end.ending.number, L"3");
    EXPECT_EQ(end.ending.text, L"");
    EXPECT_EQ(end.repeatDirection, 1);
    EXPECT_EQ(end.repeatTimes, 3);
    EXPECT_EQ(end.measureIndex, 0);
    EXPECT_EQ(end.timePosition, 4);
    EXPECT_TRUE(xml.Part().wavyLines.empty());   // a barline's wavy line is dropped

    const MusicXmlBarline& start = xml.Measure(1).barlines.at(0);
    EXPECT_EQ(start.location, L"");
    EXPECT_EQ(start.barStyle, 6);
    EXPECT_EQ(start.ending.type, 0);
    EXPECT_EQ(start.ending.number, L"2");
    EXPECT_EQ(start.ending.text, L"2.");
    EXPECT_EQ(start.repeatDirection, 0);
    EXPECT_EQ(start.repeatTimes, 0);   // repeat without times
    EXPECT_EQ(start.measureIndex, 1);
    EXPECT_EQ(start.timePosition, 0);

    // Without a repeat the times stay not given; an ending's number stays text as written.
    XmlSnippet plain("<barline><ending number=\"1, 2\">1.-2.</ending></barline>");
    const MusicXmlBarline b = ReadBarline(plain.root, plain.reader);
    EXPECT_EQ(b.repeatTimes, kNotGiven);
    EXPECT_EQ(b.ending.number, L"1, 2");
    EXPECT_EQ(b.ending.text, L"1.-2.");
}

// The first document puts three direction types into one direction to check what each record
// keeps. The snippets after it call single readers for cases that would crowd that document: the
// full list of dynamics codes, an empty dynamics element and a metronome with two beat units.
TEST_F(XmlReaders, DirectionsAndTheirTypes)
{
    WalkedXml xml(Measures({
        Quarter("C", 3) +
        "<direction placement=\"below\"><direction-type><segno/><words justify=\"center\" "
        "font-family=\"Times\" font-style=\"italic\" font-size=\"12\" font-weight=\"bold\" color=\"#FF0000\" "
        "default-x=\"5\">dolce</words><coda/><segno/></direction-type>"
        "<direction-type><dynamics relative-x=\"-12.5\"><p/><mf/></dynamics><dynamics><sffz/><fz/><other-dynamics>sfzp</other-dynamics></dynamics></direction-type>"
        "<direction-type><metronome font-size=\"9\" parentheses=\"yes\"><beat-unit>quarter</beat-unit>"
        "<beat-unit-dot/><beat-unit-dot/><per-minute>96.5</per-minute></metronome></direction-type>"
        "<voice>2</voice><staff>2</staff><offset>4</offset>"
        "<sound tempo=\"96\"><midi-instrument id=\"I1\"><midi-program>5</midi-program></midi-instrument></sound>"
        "<sound dynamics=\"80\"><midi-instrument id=\"I2\"><midi-channel>3</midi-channel></midi-instrument>"
        "<midi-instrument id=\"I3\"/></sound></direction>",
    }));
    ASSERT_EQ(xml.Measure(0).directions.size(), 1u);
    const MusicXmlDirection& d = xml.Measure(0).directions[0];
    EXPECT_EQ(d.placement, 1);
    EXPECT_EQ(d.measureIndex, 0);
    // The quarter before the direction lasts 3 and brought the cursor there. The offset of 4 in
    // the direction is not added, so the position is where the element was met.
    EXPECT_EQ(d.timePosition, 3);
    ASSERT_EQ(d.directionTypes.size(), 3u);

    const MusicXmlDirectionType& marks = d.directionTypes[0];
    // Segnos and codas share one list so that their order survives: 0 is a segno and 1 a coda. The
    // words between the first two marks do not split the list.
    EXPECT_EQ(marks.segnoAndCoda, (std::vector<int32_t>{0, 1, 0}));
    ASSERT_EQ(marks.words.size(), 1u);
    EXPECT_EQ(marks.words[0].text, L"dolce");
    EXPECT_EQ(marks.words[0].justify, 1);
    // No enclosure attribute was written, so this is the fallback 2, the same code that "none"
    // gives.
    EXPECT_EQ(marks.words[0].enclosure, 2);
    EXPECT_EQ(marks.words[0].color, L"#FF0000");
    EXPECT_EQ(marks.words[0].font.fontFamily, L"Times");
    EXPECT_EQ(marks.words[0].font.fontStyle, L"italic");
    // Font sizes are stored as text, exactly as written. A caller that needs a number has to
    // convert it and deal with text that is not one.
    EXPECT_EQ(marks.words[0].font.fontSize, L"12");
    EXPECT_EQ(marks.words[0].font.fontWeight, L"bold");
    // A direction type without a metronome keeps the metronome's dots not given.
    EXPECT_EQ(marks.metronome.dots, kNotGiven);
    EXPECT_EQ(marks.wedge, nullptr);

    // The last dynamics of a direction type wins, with its own offset (none: 0).
    EXPECT_EQ(d.directionTypes[1].dynamics.dynamics, (std::vector<int32_t>{21, 22}));
    // The codes 21 and 22 are sffz and fz; the other-dynamics child adds none. The first dynamics
    // had relative-x -12.5, and finding 0 here shows that nothing of it remains, neither its p and
    // mf nor its offset.
    EXPECT_EQ(d.directionTypes[1].dynamics.offset, 0.0);

    const MusicXmlMetronome& m = d.directionTypes[2].metronome;
    EXPECT_EQ(m.beatUnit, L"quarter");
    // Each beat-unit-dot adds one. The count begins only when a metronome is read, which is why a
    // direction type without one shows kNotGiven instead of 0.
    EXPECT_EQ(m.dots, 2);
    EXPECT_EQ(m.perMinute, 96.5);
    EXPECT_EQ(m.font.fontSize, L"9");

    // Of the sounds only the last one's instruments are kept; tempo and dynamics nowhere.
    ASSERT_EQ(d.sound.size(), 2u);
    // I1 from the first sound is gone, and I2 and I3 follow in document order. I2 has a channel
    // but no program, and the 5 of the dropped I1 does not leak into it.
    EXPECT_EQ(d.sound[0].id, L"I2");
    EXPECT_EQ(d.sound[0].midiChannel, 3);
    EXPECT_EQ(d.sound[0].midiProgram, kNotGiven);
    EXPECT_EQ(d.sound[1].id, L"I3");

    XmlSnippet dynamics("<dynamics relative-x=\"-12.5\" placement=\"above\"><p/><pp/><ppp/><pppp/>"
                        "<ppppp/><pppppp/><f/><ff/><fff/><ffff/><fffff/><ffffff/><mp/><mf/><sf/>"
                        "<sfp/><sfpp/><fp/><rf/><rfz/><sfz/><sffz/><fz/><other-dynamics>x</other-dynamics>"
                        "<P/></dynamics>");
    // The marks are written in the order of their codes, so entry i must hold the value i, from p
    // with 0 to fz with 22. Of the 25 children, other-dynamics and the capital P match no name and
    // add nothing, which leaves 23. A new code has to be added to both the document and the
    // counts.
    const MusicXmlDynamics all = ReadDynamics(dynamics.root);
    ASSERT_EQ(all.dynamics.size(), 23u);
    for (int32_t code = 0; code < 23; ++code)
        EXPECT_EQ(all.dynamics[size_t(code)], code);
    // The offset of a dynamics record is taken from relative-x. The placement attribute beside it
    // has no part in the number.
    EXPECT_EQ(all.offset, -12.5);
    XmlSnippet empty("<dynamics/>");
    EXPECT_TRUE(ReadDynamics(empty.root).dynamics.empty());

    // A metric modulation: the second beat unit wins, the dots of both count.
    XmlSnippet modulation("<metronome><beat-unit>half</beat-unit><beat-unit-dot/>"
                          "<beat-unit>quarter</beat-unit><beat-unit-dot/></metronome>");
    EXPECT_EQ(ReadMetronome(modulation.root).beatUnit, L"quarter");
    EXPECT_EQ(ReadMetronome(modulation.root).dots, 2);
    // A metronome without per-minute reads 0.0, so a caller must not take the value for a real
    // tempo without checking it.
    EXPECT_EQ(ReadMetronome(modulation.root).perMinute, 0.0);
}

// Follows three kinds of spanner across two measures. A start makes a record in the part's list
// and the direction type points to it; a stop makes no record but writes its measure and position
// into the end of an open one. Wedges are matched by number, as the unmatched stop 3 shows.
TEST_F(XmlReaders, DirectionSpannersArePairedAndReferredToFromTheirStart)
{
    // The cursor stands at 0 for the first direction, at 4 after C for the second, at 0 again at
    // the start of the next measure, and at 2 after E for the last. These are the four places that
    // can appear as a start or an end in the checks.
    WalkedXml xml(Measures({
        DirectionType("<wedge type=\"crescendo\" number=\"1\" spread=\"0\"/>"
                      "<pedal type=\"start\" line=\"yes\"/><octave-shift type=\"down\" size=\"8\"/>") +
            Quarter("C", 4) +
            DirectionType("<pedal type=\"change\"/><wedge type=\"diminuendo\" number=\"2\" spread=\"15\"/>") +
            Quarter("D", 4),
        DirectionType("<wedge type=\"stop\" number=\"1\" spread=\"15\"/><pedal type=\"stop\"/>") +
            Quarter("E", 2) + DirectionType("<octave-shift type=\"stop\"/><wedge type=\"stop\" number=\"3\"/>"),
    }));
    const MusicXML::MusicXMLPart& part = xml.Part();
    ASSERT_EQ(part.wedges.size(), 2u);
    ASSERT_EQ(part.pedals.size(), 1u);
    ASSERT_EQ(part.octaveShifts.size(), 1u);

    const MusicXmlWedge& cresc = *part.wedges[0];
    EXPECT_EQ(cresc.type, 0);
    EXPECT_EQ(cresc.number, 1);
    // The stop of this wedge carries spread 15, yet the record keeps the 0 of its start. A stop
    // contributes where the wedge ends and not how wide it is there.
    EXPECT_EQ(cresc.spread, 0.0);
    EXPECT_EQ(cresc.span.startMeasure, 0);
    EXPECT_EQ(cresc.span.startPosition, 0);
    EXPECT_EQ(cresc.span.endMeasure, 1);
    EXPECT_EQ(cresc.span.endPosition, 0);
    const MusicXmlWedge& dim = *part.wedges[1];
    EXPECT_EQ(dim.spread, 15.0);
    EXPECT_EQ(dim.span.startPosition, 4);
    EXPECT_EQ(dim.span.endPosition, kNotGiven);   // stop 3 closed nothing

    // The pedal change did nothing; the stop closed the pedal whatever its number.
    EXPECT_EQ(part.pedals[0]->line, 1);
    EXPECT_EQ(part.pedals[0]->span.endMeasure, 1);
    EXPECT_EQ(part.pedals[0]->span.endPosition, 0);
    // An octave shift without number reads 0 and is closed by a stop without number.
    EXPECT_EQ(part.octaveShifts[0]->type, 1);
    EXPECT_EQ(part.octaveShifts[0]->number, 0);
    EXPECT_EQ(part.octaveShifts[0]->size, 8);
    EXPECT_EQ(part.octaveShifts[0]->span.endMeasure, 1);
    EXPECT_EQ(part.octaveShifts[0]->span.endPosition, 2);

    // The starting direction types refer to their records; stops refer to nothing.
    const MusicXmlDirectionType& first = xml.Measure(0).directions.at(0).directionTypes.at(0);
    // The direction type holds a plain pointer into a record owned by the part's list. The records
    // live on the heap behind smart pointers, so the list may grow while later spanners are read
    // without moving them. A copied or discarded part would leave these pointers aimed at the old
    // records or at nothing.
    EXPECT_EQ(first.wedge, part.wedges[0].get());
    EXPECT_EQ(first.pedal, part.pedals[0].get());
    EXPECT_EQ(first.octaveShift, part.octaveShifts[0].get());
    const MusicXmlDirectionType& second = xml.Measure(0).directions.at(1).directionTypes.at(0);
    EXPECT_EQ(second.wedge, part.wedges[1].get());
    // The pedal change made no record, so there is nothing to point to, although the wedge in the
    // same direction type did get one.
    EXPECT_EQ(second.pedal, nullptr);
    const MusicXmlDirectionType& stops = xml.Measure(1).directions.at(0).directionTypes.at(0);
    EXPECT_EQ(stops.wedge, nullptr);
    EXPECT_EQ(stops.pedal, nullptr);

    XmlSnippet shift("<octave-shift type=\"up\"/>");
    EXPECT_EQ(ReadOctaveShift(shift.root)->size, 0);   // an absent size reads 0
}

// The cursor runs C at 0, D at 2, then 4 after D, 4 + 48 = 52 after the forward, and 54 after E.
// Had the figured bass counted its duration of 12, C would stand at 12 instead of 0. The harmony
// between C and D moves nothing either.
TEST_F(XmlReaders, FiguredBassLeavesTheCursorAndForwardMovesIt)
{
    WalkedXml xml(Measures({
        "<figured-bass><figure><figure-number>6</figure-number><extend/></figure>"
        "<duration>12</duration></figured-bass>" + Quarter("C", 2) +
        "<harmony><root><root-step>C</root-step></root><kind>major</kind><staff>1</staff>"
        "<frame><frame-strings>6</frame-strings><frame-note><string>1</string><fret>0</fret>"
        "<fingering>2</fingering></frame-note></frame></harmony>" + Quarter("D", 2) +
        "<forward><duration>48</duration><voice>2</voice><staff>1</staff></forward>" + Quarter("E", 2),
    }));
    const MusicXmlMeasure& m = xml.Measure(0);
    ASSERT_EQ(m.chordGroups.size(), 3u);
    EXPECT_EQ(m.chordGroups[0].position, 0);
    EXPECT_EQ(m.chordGroups[1].position, 2);
    EXPECT_EQ(m.chordGroups[2].position, 52);
    EXPECT_EQ(xml.reader.timeCursor, 54);
    // Figured bass and harmony are not turned into directions, so a caller finds no trace of them
    // in this list.
    EXPECT_TRUE(m.directions.empty());
}

// One document passes through the header readers together, so that their results can be checked on
// the score where the walk puts them. The part list and the empty measure complete the document
// and are not examined here.
TEST_F(XmlReaders, HeaderIdentificationDefaultsAndCredits)
{
    WalkedXml xml("<score-partwise>"
        "<work><work-number>Op. 3</work-number><work-title>Suite</work-title>"
        "<opus xlink:href=\"opus.xml\"/></work>"
        "<movement-title>ignored</movement-title>"
        "<identification><creator type=\"composer\">A</creator><rights>(c) 1</rights>"
        "<creator type=\"lyricist\">B</creator>"
        "<encoding><software>S1</software><encoding-date>2024-01-02</encoding-date>"
        "<encoder type=\"person\">E</encoder><software>S2</software>"
        "<supports type=\"yes\" element=\"print\" attribute=\"new-page\"/>"
        "<encoding-description>D</encoding-description></encoding>"
        "<encoding><software>S3</software></encoding>"
        "<source>src</source><miscellaneous><miscellaneous-field name=\"x\">y</miscellaneous-field></miscellaneous>"
        "</identification>"
        "<defaults><scaling><millimeters>7.2</millimeters><tenths>40</tenths></scaling>"
        "<page-layout><page-height>1600</page-height><page-width>1200</page-width>"
        "<page-margins type=\"odd\"><left-margin>70</left-margin><right-margin>71</right-margin>"
        "<top-margin>72</top-margin><bottom-margin>73</bottom-margin></page-margins>"
        "<page-margins type=\"even\"><left-margin>80</left-margin><right-margin>81</right-margin>"
        "<top-margin>82</top-margin></page-margins></page-layout>"
        "<system-layout><system-margins><left-margin>5</left-margin><right-margin>6</right-margin></system-margins>"
        "<system-distance>120</system-distance><top-system-distance>70</top-system-distance></system-layout>"
        "<staff-layout number=\"2\"><staff-distance>65</staff-distance></staff-layout><staff-layout/>"
        "<music-font font-family=\"X\"/><word-font/><lyric-font number=\"1\"/><lyric-language xml:lang=\"de\"/>"
        "</defaults>"
        "<credit page=\"1\"><credit-type>title</credit-type><credit-words justify=\"center\" "
        "halign=\"left\" valign=\"top\" font-size=\"24\">The </credit-words><credit-words>Title</credit-words></credit>"
        "<credit><credit-words>Composer</credit-words></credit>"
        "<part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list>"
        "<part id=\"P1\"><measure/></part></score-partwise>");
    const MusicXML::MusicXMLScore& s = xml.reader.score;
    EXPECT_EQ(s.work.workTitle, L"Suite");
    EXPECT_EQ(s.work.workNumber, L"Op. 3");
    ASSERT_EQ(s.identification.creators.size(), 2u);
    // Creators are collected in document order, even with a rights element standing between the
    // two. The type is kept as written and not turned into a code.
    EXPECT_EQ(s.identification.creators[1].type, L"lyricist");
    EXPECT_EQ(s.identification.creators[1].text, L"B");
    ASSERT_EQ(s.identification.rights.size(), 1u);
    // A rights element without a type gives an empty text instead of a not-given marker, so an
    // absent type and an empty one look the same.
    EXPECT_EQ(s.identification.rights[0].type, L"");
    // The second encoding replaced the first.
    EXPECT_EQ(s.identification.encoding.software, std::vector<MusicXmlText>{L"S3"});
    EXPECT_TRUE(s.identification.encoding.encoders.empty());

    // In the document above, the second encoding wiped out the first, so its lists could not be
    // examined there. This snippet reads one encoding alone to show that software, supports and
    // the others collect their entries within a single element.
    XmlSnippet encoding("<encoding><software>S1</software><encoding-date>2024-01-02</encoding-date>"
                        "<encoder type=\"person\">E</encoder><software>S2</software>"
                        "<supports type=\"yes\" element=\"print\"/><supports type=\"no\" element=\"beam\"/>"
                        "<encoding-description>D</encoding-description></encoding>");
    const MusicXmlEncoding e = ReadEncoding(encoding.root);
    EXPECT_EQ(e.software, (std::vector<MusicXmlText>{L"S1", L"S2"}));
    EXPECT_EQ(e.encodingDates, std::vector<MusicXmlText>{L"2024-01-02"});
    EXPECT_EQ(e.encodingDescriptions, std::vector<MusicXmlText>{L"D"});
    ASSERT_EQ(e.encoders.size(), 1u);
    EXPECT_EQ(e.encoders[0].text, L"E");
    EXPECT_EQ(e.encoders[0].type, L"person");
    ASSERT_EQ(e.supports.size(), 2u);
    // The supports type is stored as 1 for yes and 0 for no, unlike the creator and encoder types,
    // which stay text.
    EXPECT_EQ(e.supports[0].type, 1);
    EXPECT_EQ(e.supports[0].element, L"print");
    EXPECT_EQ(e.supports[1].type, 0);

    const MusicXmlDefaults& d = s.defaults;
    // EXPECT_EQ compares doubles exactly. The test therefore demands that parsing "7.2" gives the
    // very same double as the literal, not merely one that is close.
    EXPECT_EQ(d.scaling.millimeters, 7.2);
    EXPECT_EQ(d.scaling.tenths, 40.0);
    EXPECT_EQ(d.pageLayout.pageHeight, 1600.0);
    EXPECT_EQ(d.pageLayout.pageWidth, 1200.0);
    // The even margins came last and fill all four, the missing one not given.
    EXPECT_EQ(d.pageLayout.leftMargin, 80.0);
    EXPECT_EQ(d.pageLayout.rightMargin, 81.0);
    EXPECT_EQ(d.pageLayout.topMargin, 82.0);
    // The odd margins did give a bottom margin of 73, so finding none here shows that a
    // page-margins element resets all four values before it fills them. Lengths use kNotGivenNum,
    // the marker for floating-point fields, in place of kNotGiven.
    EXPECT_EQ(d.pageLayout.bottomMargin, kNotGivenNum);
    EXPECT_EQ(d.systemLayout.leftMargin, 5.0);
    EXPECT_EQ(d.systemLayout.rightMargin, 6.0);
    EXPECT_EQ(d.systemLayout.systemDistance, 120.0);
    EXPECT_EQ(d.systemLayout.topSystemDistance, 70.0);
    ASSERT_EQ(d.staffLayouts.size(), 2u);
    // Staff layouts are appended, even the empty one, which takes number 0 and an unset distance.
    // The list can therefore hold entries that carry no usable value.
    EXPECT_EQ(d.staffLayouts[0].number, 2);
    EXPECT_EQ(d.staffLayouts[0].staffDistance, 65.0);
    EXPECT_EQ(d.staffLayouts[1].number, 0);
    EXPECT_EQ(d.staffLayouts[1].staffDistance, kNotGivenNum);

    // The words of all credits go into one flat list: two from the first credit and one from the
    // second make 3. Which credit a text belonged to, and the page it was for, cannot be told from
    // the entries.
    ASSERT_EQ(s.creditWords.size(), 3u);
    // The trailing blank has to survive, since this credit splits its title over two elements and
    // joining them should give "The Title".
    EXPECT_EQ(s.creditWords[0].text, L"The ");
    // Here justify is kept as text, whereas in the words of a direction the same attribute becomes
    // a code. An absent one is empty here and 0 there.
    EXPECT_EQ(s.creditWords[0].justify, L"center");
    EXPECT_EQ(s.creditWords[0].halign, L"left");
    EXPECT_EQ(s.creditWords[0].valign, L"top");
    EXPECT_EQ(s.creditWords[1].text, L"Title");
    EXPECT_EQ(s.creditWords[1].justify, L"");
    EXPECT_EQ(s.creditWords[2].text, L"Composer");
}

// ---------------------------------------------------------------------------
// Glissando to midi-instrument: the note record, lyrics, part list records

TEST_F(XmlReaders, ANoteWithoutChildrenKeepsItsConstructorValues)
{
    // The quarter in front moves the cursor to 5, so the empty note has a position other than 0 to
    // be checked against. It has no chord child, so it opens a group of its own.
    WalkedXml xml(Measures({Quarter("C", 5) + "<note/>"}));
    const MusicXmlMeasure& m = xml.Measure(0);
    ASSERT_EQ(m.chordGroups.size(), 2u);
    EXPECT_EQ(m.chordGroups[1].position, 5);
    const MusicXmlNote& n = m.chordGroups[1].notes.at(0);
    EXPECT_EQ(n.octave, kNotGiven);
    EXPECT_EQ(n.duration, kNotGiven);
    EXPECT_EQ(n.voice, kNotGiven);
    EXPECT_EQ(n.staff, kNotGiven);
    // Kind 0 is also what a note with a pitch gets, so the kind alone does not prove that a pitch
    // was read. The octave, still kNotGiven, shows that none was.
    EXPECT_EQ(n.kind, 0);
    // An accidental that was never read is 255, while one with unknown text is 2. The separate
    // value keeps "no accidental written" apart from a natural.
    EXPECT_EQ(n.accidental.accidental, 255);
    EXPECT_EQ(n.timeModification.actualNotes, kNotGiven);
    EXPECT_EQ(n.timeModification.normalNotes, kNotGiven);
    EXPECT_EQ(n.tieState, 0);
    // Without a duration the note adds nothing, so a note placed after it would share position 5.
    EXPECT_EQ(xml.reader.timeCursor, 5);
}

// Lyrics are stored in two levels, lyrics[group][syllable]. A lyric normally opens a new group,
// and an elided one adds its syllable to the group before it if there is one. The three notes
// cover joining, two separate lyrics, and an elision with nothing to join.
TEST_F(XmlReaders, LyricsMakeOneGroupPerLyricAndElisionsJoinTheLast)
{
    const std::string lyric1 = "<lyric number=\"1\"><syllabic>begin</syllabic><text>Tra</text><extend/></lyric>";
    WalkedXml xml(Measures({
        // Two lyrics, the second elided: one group of two syllables.
        Quarter("C", 1, lyric1 + "<lyric number=\"1\"><elision/><syllabic>end</syllabic><text>la</text></lyric>") +
        // Numbers 2 then 1: two groups in document order.
        Quarter("D", 1, "<lyric number=\"2\"><text>two</text><laughing/></lyric><lyric number=\"1\"><text>one</text>"
                        "<humming/><end-line/><end-paragraph/></lyric>") +
        // An elided lyric with no group before it starts one.
        Quarter("E", 1, "<lyric><text>a</text><elision/><syllabic>middle</syllabic><text>b</text></lyric>"),
    }));
    const MusicXmlMeasure& m = xml.Measure(0);
    ASSERT_EQ(m.chordGroups.size(), 3u);
    const auto& elided = m.chordGroups[0].notes.at(0).lyrics;
    ASSERT_EQ(elided.size(), 1u);
    ASSERT_EQ(elided[0].size(), 2u);
    EXPECT_EQ(elided[0][0].text, L"Tra");
    EXPECT_EQ(elided[0][0].syllabic, 1);
    EXPECT_EQ(elided[0][0].extend, 1);
    EXPECT_EQ(elided[0][1].text, L"la");
    EXPECT_EQ(elided[0][1].syllabic, 2);
    // Flags belong to the syllable and not to the group: the extend of "Tra" is not passed on to
    // "la".
    EXPECT_EQ(elided[0][1].extend, 0);

    const auto& numbered = m.chordGroups[1].notes.at(0).lyrics;
    // The groups stay in document order, so number 2 comes before number 1. The index of a group
    // is therefore not its verse number.
    ASSERT_EQ(numbered.size(), 2u);
    EXPECT_EQ(numbered[0].at(0).text, L"two");
    EXPECT_EQ(numbered[0].at(0).laughing, 1);
    EXPECT_EQ(numbered[0].at(0).humming, 0);
    EXPECT_EQ(numbered[1].at(0).text, L"one");
    EXPECT_EQ(numbered[1].at(0).humming, 1);
    EXPECT_EQ(numbered[1].at(0).endLine, 1);
    EXPECT_EQ(numbered[1].at(0).endParagraph, 1);

    // Of several text and syllabic children the last wins.
    const auto& alone = m.chordGroups[2].notes.at(0).lyrics;
    // One lyric element gives one syllable record, even with an elision between two texts. The
    // second text overwrites the first, so "a" is lost, and the syllabic 3 is the code of middle.
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(alone[0].size(), 1u);
    EXPECT_EQ(alone[0][0].text, L"b");
    EXPECT_EQ(alone[0][0].syllabic, 3);
}

// The groups and the parts of the list end up in two separate vectors, so the way they were
// interleaved is not visible from either. Within a score part, elements that repeat overwrite one
// another, while the part groups are appended.
TEST_F(XmlReaders, PartListGroupsScorePartsAndMidi)
{
    WalkedXml xml("<score-partwise><part-list>"
        "<part-group type=\"start\"><group-name>Strings</group-name><group-abbreviation>Str.</group-abbreviation>"
        "<group-symbol>none</group-symbol><group-barline>no</group-barline></part-group>"
        "<part-group number=\"2\" type=\"Start\"><group-symbol>brace</group-symbol>"
        "<group-barline>mensurstrich</group-barline></part-group>"
        "<score-part id=\"P1\"><identification><creator type=\"arranger\">Z</creator></identification>"
        "<part-name>Violin</part-name><part-abbreviation>Vl.</part-abbreviation><group>score</group><group>parts</group>"
        "<score-instrument id=\"I1\"><instrument-name>Violin A</instrument-name></score-instrument>"
        "<score-instrument id=\"I2\"><instrument-name>Violin B</instrument-name>"
        "<instrument-abbreviation>VB</instrument-abbreviation></score-instrument>"
        "<midi-device port=\"3\">Synth</midi-device>"
        "<midi-instrument id=\"I1\"><midi-channel>1</midi-channel><midi-program>41</midi-program></midi-instrument>"
        "<midi-instrument id=\"I2\"><midi-channel>2</midi-channel><midi-name>Strings</midi-name>"
        "<midi-bank>15</midi-bank><midi-unpitched>36</midi-unpitched><volume>80</volume></midi-instrument>"
        "</score-part>"
        "<part-group number=\"2\" type=\"stop\"/>"
        "<score-part id=\"P2\"><part-name>Viola</part-name><midi-device>Other</midi-device></score-part>"
        "<score-part id=\"P3\"/>"
        "</part-list><part id=\"P1\"><measure/></part></score-partwise>");
    const MusicXML::MusicXMLScore& s = xml.reader.score;
    // The stop is stored as a third record of its own beside the two starts. Nothing is paired
    // here, unlike with spanners, so whoever uses the groups has to match starts and stops by
    // number.
    ASSERT_EQ(s.partGroups.size(), 3u);
    EXPECT_EQ(s.partGroups[0].number, 0);   // no number
    EXPECT_EQ(s.partGroups[0].type, L"start");
    EXPECT_EQ(s.partGroups[0].groupName, L"Strings");
    EXPECT_EQ(s.partGroups[0].groupAbbreviation, L"Str.");
    // "none" gives 0, and "no" gives 1 for the barline. The stop at the end, which has neither
    // child, shows the same 0 and 1, so the codes do not tell whether the elements were written.
    EXPECT_EQ(s.partGroups[0].groupSymbol, 0);
    EXPECT_EQ(s.partGroups[0].groupBarline, 1);
    EXPECT_EQ(s.partGroups[1].number, 2);
    EXPECT_EQ(s.partGroups[1].type, L"Start");   // as written
    EXPECT_EQ(s.partGroups[1].groupSymbol, 1);
    EXPECT_EQ(s.partGroups[1].groupBarline, 2);
    EXPECT_EQ(s.partGroups[2].type, L"stop");
    EXPECT_EQ(s.partGroups[2].groupSymbol, 0);
    EXPECT_EQ(s.partGroups[2].groupBarline, 1);

    ASSERT_EQ(s.scoreParts.size(), 3u);
    const MusicXmlScorePart& p = s.scoreParts[0];
    EXPECT_EQ(p.id, L"P1");
    EXPECT_EQ(p.partName, L"Violin");
    EXPECT_EQ(p.partAbbreviation, L"Vl.");
    // Of the two group elements only the last text remains; "score" is gone.
    EXPECT_EQ(p.group, L"parts");
    ASSERT_EQ(p.identification.creators.size(), 1u);
    EXPECT_EQ(p.identification.creators[0].text, L"Z");
    // A part keeps one instrument, and the second replaced the first completely. For a part with
    // several instruments the names of the earlier ones are lost.
    EXPECT_EQ(p.scoreInstrument.id, L"I2");
    EXPECT_EQ(p.scoreInstrument.instrumentName, L"Violin B");
    EXPECT_EQ(p.scoreInstrument.instrumentAbbreviation, L"VB");
    EXPECT_EQ(p.midiDevice.deviceName, L"Synth");
    EXPECT_EQ(p.midiDevice.port, 3);
    // The second MIDI instrument is kept, values as written, a missing program not given.
    EXPECT_EQ(p.midiInstrument.id, L"I2");
    EXPECT_EQ(p.midiInstrument.midiChannel, 2);
    EXPECT_EQ(p.midiInstrument.midiName, L"Strings");
    EXPECT_EQ(p.midiInstrument.midiBank, 15);
    EXPECT_EQ(p.midiInstrument.midiProgram, kNotGiven);
    EXPECT_EQ(p.midiInstrument.midiUnpitched, 36);
    EXPECT_EQ(s.scoreParts[1].midiDevice.port, 0);   // a device without port reads 0
    EXPECT_EQ(s.scoreParts[1].midiInstrument.midiChannel, kNotGiven);
    EXPECT_EQ(s.scoreParts[2].midiDevice.port, kNotGiven);   // no midi-device at all
}

// Type and pitch are set independently, each by the last child that names one. In the row with
// natural, artificial and touching-pitch, the type goes from 0 to 1 and the pitch becomes 1.
// Sounding-pitch is 2 and base-pitch 0, and an empty harmonic gives the same 0 and 0 as natural
// with base-pitch.
TEST_F(XmlReaders, HarmonicsKeepTheLastTypeAndPitch)
{
    const struct {
        const char* children;
        int32_t type, pitch;
    } rows[] = {
        {"", 0, 0},
        {"<artificial/>", 1, 0},
        {"<artificial/><natural/>", 0, 0},
        {"<natural/><artificial/><touching-pitch/>", 1, 1},
        {"<sounding-pitch/><base-pitch/>", 0, 0},
        {"<base-pitch/><sounding-pitch/>", 0, 2},
    };
    for (const auto& row : rows) {
        // The placement is the same in all rows, so checking it each time shows that the children
        // do not disturb what was read from the element itself.
        XmlSnippet xml(std::string("<harmonic placement=\"below\">") + row.children + "</harmonic>");
        const MusicXmlHarmonic h = ReadHarmonic(xml.root);
        EXPECT_EQ(h.harmonicType, row.type) << row.children;
        EXPECT_EQ(h.pitch, row.pitch) << row.children;
        EXPECT_EQ(h.placement, 1) << row.children;
    }
}

// The first note starts number 1 and, through its missing type, number 2. The stop on D closes
// number 2 at position 2, and the stop on E names a number that was never started. Number 1 is
// never stopped and must stay open, even with two stops after it.
TEST_F(XmlReaders, GlissandoStopClosesOnlyItsNumber)
{
    WalkedXml xml(Measures({
        Quarter("C", 2, Notations("<glissando type=\"start\" number=\"1\">gliss.</glissando>"
                                  "<glissando number=\"2\" line-type=\"wavy\"/>")) +
        Quarter("D", 2, Notations("<glissando type=\"stop\" number=\"2\"/>")) +
        Quarter("E", 2, Notations("<glissando type=\"stop\" number=\"3\"/>")),
    }));
    const MusicXML::MusicXMLPart& part = xml.Part();
    ASSERT_EQ(part.glissandos.size(), 2u);
    EXPECT_EQ(part.glissandos[0]->text, L"gliss.");
    EXPECT_EQ(part.glissandos[0]->span.endPosition, kNotGiven);
    EXPECT_EQ(part.glissandos[1]->type, 0);   // absent type: a start
    EXPECT_EQ(part.glissandos[1]->span.startPosition, 0);
    EXPECT_EQ(part.glissandos[1]->span.endPosition, 2);
    const MusicXmlNotations& n = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0);
    // The note's notations point to both started records, in the order they were written, and the
    // part owns them.
    ASSERT_EQ(n.glissandos.size(), 2u);
    EXPECT_EQ(n.glissandos[1], part.glissandos[1].get());
    // The stop on D changed a record in the part but added nothing to D's own notations. To find
    // where a glissando ends, follow its span and not the notes.
    EXPECT_TRUE(xml.Measure(0).chordGroups.at(1).notes.at(0).notations.at(0).glissandos.empty());
}

// ---------------------------------------------------------------------------
// Miscellaneous to hammer-on: chord groups, the cursor, notations, ornaments, layout

TEST_F(XmlReaders, ChordGroupsAndTheTimeCursor)
{
    // Kept as a name because the chord child is placed first in some notes and written after the
    // pitch in another; both forms have to be recognised.
    const std::string chord = "<chord/>";
    WalkedXml xml(Measures({
        // Three notes, the second and third with chord (placed anywhere among the children).
        Quarter("C", 4) + Note("<pitch><step>E</step><octave>4</octave></pitch><chord/><duration>4</duration>") +
            Note(chord + "<pitch><step>G</step><octave>4</octave></pitch><duration>8</duration>") +
            // A grace note (no duration) before a quarter: two groups at one position.
            Note("<grace slash=\"yes\"/><pitch><step>D</step><octave>5</octave></pitch><voice>1</voice><type>eighth</type>") +
            Quarter("C", 4, "<type>half</type><voice>1</voice>") +
            // Backup between notes does not end a group: a later chord note still joins it.
            "<backup><duration>2</duration></backup>" +
            Note(chord + "<rest/><duration>4</duration><voice>2</voice>"),
        // A chord note as the measure's first note is read as a note of its own.
        Note(chord + "<pitch><step>F</step><octave>3</octave></pitch><duration>3</duration>") +
            Note(chord + "<pitch><step>A</step><octave>3</octave></pitch><duration>3</duration>") +
            Quarter("B", 1),
    }));
    const MusicXmlMeasure& m = xml.Measure(0);
    ASSERT_EQ(m.chordGroups.size(), 3u);
    EXPECT_EQ(m.chordGroups[0].position, 0);
    ASSERT_EQ(m.chordGroups[0].notes.size(), 3u);
    EXPECT_EQ(m.chordGroups[0].notes[0].step, L"C");
    EXPECT_EQ(m.chordGroups[0].notes[1].step, L"E");
    EXPECT_EQ(m.chordGroups[0].notes[2].step, L"G");
    EXPECT_EQ(m.chordGroups[0].notes[2].duration, 8);
    // The cursor moved by the 4 of C alone. E lasts 4 and G lasts 8, but chord notes keep their
    // duration in the note without advancing time; if G counted, this group would not stand at 4.
    EXPECT_EQ(m.chordGroups[1].position, 4);
    EXPECT_EQ(m.chordGroups[1].notes.at(0).duration, kNotGiven);
    EXPECT_EQ(m.chordGroups[1].notes.at(0).voice, 1);
    // The grace note has no duration, so the following C starts at the same 4. They are still two
    // groups, because C has no chord child: equal positions do not merge notes.
    EXPECT_EQ(m.chordGroups[2].position, 4);
    ASSERT_EQ(m.chordGroups[2].notes.size(), 2u);
    EXPECT_EQ(m.chordGroups[2].notes[0].duration, 4);   // the type says half; the duration counts
    // The chord rest joined this group at 4 although C and the backup had moved the cursor since.
    // Membership follows the last group opened, not the position, and the rest keeps its own kind
    // and voice.
    EXPECT_EQ(m.chordGroups[2].notes[1].kind, 2);
    EXPECT_EQ(m.chordGroups[2].notes[1].voice, 2);

    // The groups of the first measure are closed to this one: the leading chord note finds no
    // group here and opens one at 0, and the second chord note joins it. B then starts after the
    // first note's 3.
    const MusicXmlMeasure& second = xml.Measure(1);
    ASSERT_EQ(second.chordGroups.size(), 2u);
    EXPECT_EQ(second.chordGroups[0].position, 0);
    EXPECT_EQ(second.chordGroups[0].notes.size(), 2u);
    EXPECT_EQ(second.chordGroups[1].position, 3);
    // The two groups give 3 + 1 = 4. Nothing of the first measure is in this number, because the
    // cursor starts again at 0 in each measure.
    EXPECT_EQ(xml.reader.timeCursor, 4);
}

// The first note carries nearly every child at once, with accidental, stem and tie repeated. The
// other three check how step and octave are filled when the note is unpitched, a rest, or has an
// incomplete pitch.
TEST_F(XmlReaders, NoteChildrenFillTheNote)
{
    WalkedXml xml(Measures({
        Note("<cue/><pitch><step>B</step><alter>-1.5</alter><octave>3</octave></pitch><duration>6</duration>"
             "<tie type=\"stop\"/><tie type=\"start\"/><instrument id=\"I1\"/><voice>3</voice><type>quarter</type>"
             "<dot/><dot/><accidental>sharp</accidental><accidental>three-quarters-flat</accidental>"
             "<time-modification><actual-notes>5</actual-notes><normal-notes>4</normal-notes>"
             "<normal-type>eighth</normal-type><normal-dot/></time-modification>"
             "<stem>down</stem><stem>up</stem><notehead>arrow down</notehead><staff>2</staff>"
             "<beam number=\"1\">begin</beam><beam number=\"2\">forward hook</beam>"
             "<notations><dynamics><p/></dynamics><dynamics><ff/></dynamics></notations><notations/>") +
        Note("<unpitched><display-step>E</display-step><display-octave>5</display-octave></unpitched><duration>1</duration>") +
        Note("<rest><display-step>G</display-step></rest><duration>1</duration>") +
        Note("<pitch><step>F</step></pitch><duration>1</duration>"),
    }));
    const MusicXmlMeasure& m = xml.Measure(0);
    ASSERT_EQ(m.chordGroups.size(), 4u);
    const MusicXmlNote& n = m.chordGroups[0].notes.at(0);
    EXPECT_EQ(n.step, L"B");
    EXPECT_EQ(n.alter, -1.5);
    EXPECT_EQ(n.octave, 3);
    EXPECT_EQ(n.duration, 6);
    EXPECT_EQ(n.voice, 3);
    EXPECT_EQ(n.dots, 2);
    EXPECT_EQ(n.staff, 2);
    EXPECT_EQ(n.kind, 0);
    // Stop and start on the same note combine to 2 + 1 = 3, as for a note in the middle of a chain
    // of ties.
    EXPECT_EQ(n.tieState, 3);
    // The sharp, with code 0, was overwritten by the second accidental. The stem below behaves
    // likewise: down was read first, and up, with code 0, is what remains.
    EXPECT_EQ(n.accidental.accidental, 11);
    EXPECT_EQ(n.timeModification.actualNotes, 5);
    EXPECT_EQ(n.timeModification.normalNotes, 4);
    EXPECT_EQ(n.timeModification.normalType, L"eighth");
    EXPECT_EQ(n.timeModification.normalDots, 1);
    EXPECT_EQ(n.stem, 0);
    EXPECT_EQ(n.notehead, 11);
    ASSERT_EQ(n.beams.size(), 2u);
    // Beams are collected, one entry for each level, and matched by their number. The value 3 is a
    // forward hook.
    EXPECT_EQ(n.beams[1].number, 2);
    EXPECT_EQ(n.beams[1].beamValue, 3);
    // Two notations elements, two entries; of two dynamics in one, the second's codes.
    ASSERT_EQ(n.notations.size(), 2u);
    EXPECT_EQ(n.notations[0].dynamics.dynamics, std::vector<int32_t>{7});
    EXPECT_TRUE(n.notations[1].dynamics.dynamics.empty());

    const MusicXmlNote& unpitched = m.chordGroups[1].notes.at(0);
    // An unpitched note fills the ordinary step and octave from its display-step and
    // display-octave, and a rest does the same. Those fields give a sounding pitch only when the
    // kind is 0; otherwise they say where the sign is drawn.
    EXPECT_EQ(unpitched.kind, 1);
    EXPECT_EQ(unpitched.step, L"E");
    EXPECT_EQ(unpitched.octave, 5);
    const MusicXmlNote& rest = m.chordGroups[2].notes.at(0);
    EXPECT_EQ(rest.kind, 2);
    EXPECT_EQ(rest.step, L"G");
    EXPECT_EQ(rest.octave, kNotGiven);
    const MusicXmlNote& noOctave = m.chordGroups[3].notes.at(0);
    EXPECT_EQ(noOctave.octave, kNotGiven);
    // A missing alter reads 0.0 and so cannot be told from a written 0, while a missing octave is
    // marked as not given.
    EXPECT_EQ(noOctave.alter, 0.0);
}

// Start sets 1 and stop sets 2, and they combine like flags: either order gives 3, and repeating
// one leaves it as it was instead of adding up. Other types, and a tie without a type, leave the
// state alone, so start with let-ring stays 1.
TEST_F(XmlReaders, TieStatesFollowTheTypes)
{
    const struct {
        const char* ties;
        int32_t state;
    } rows[] = {
        {"", 0},
        {"<tie type=\"start\"/>", 1},
        {"<tie type=\"stop\"/>", 2},
        {"<tie type=\"stop\"/><tie type=\"start\"/>", 3},
        {"<tie type=\"start\"/><tie type=\"stop\"/>", 3},
        {"<tie type=\"start\"/><tie type=\"start\"/>", 1},
        {"<tie type=\"stop\"/><tie type=\"stop\"/>", 2},
        {"<tie type=\"continue\"/><tie/>", 0},
        {"<tie type=\"start\"/><tie type=\"let-ring\"/>", 1},
    };
    for (const auto& row : rows) {
        // A fresh document for each row keeps the rows independent, so no tie can carry over from
        // the row before.
        WalkedXml xml(Measures({Quarter("C", 1, row.ties)}));
        EXPECT_EQ(xml.Measure(0).chordGroups.at(0).notes.at(0).tieState, row.state) << row.ties;
    }
}

// Two tuplets start together at position 0, number 1 and one without a number, which reads 0. The
// stop on D at 2 names a number that is not open. The stop on E at 4 closes number 0, and the stop
// on F, at 0 in the next measure, closes number 1. An end may thus lie in a later measure than its
// start.
TEST_F(XmlReaders, TupletsPairByNumberAndStopsWithoutAStartChangeNothing)
{
    WalkedXml xml(Measures({
        Quarter("C", 2, Notations("<tuplet type=\"start\" number=\"1\" bracket=\"yes\" show-number=\"both\">"
                                  "<tuplet-actual><tuplet-number>3</tuplet-number><tuplet-type>eighth</tuplet-type>"
                                  "<tuplet-dot/></tuplet-actual><tuplet-normal><tuplet-number>2</tuplet-number>"
                                  "</tuplet-normal></tuplet><tuplet type=\"start\" bracket=\"no\"/>")) +
        Quarter("D", 2, Notations("<tuplet type=\"stop\" number=\"2\"/>")) +
        Quarter("E", 2, Notations("<tuplet type=\"stop\" number=\"0\"/>")),
        Quarter("F", 2, Notations("<tuplet type=\"stop\" number=\"1\"/>")),
    }));
    const MusicXML::MusicXMLPart& part = xml.Part();
    ASSERT_EQ(part.tuplets.size(), 2u);
    const MusicXmlTuplet& one = *part.tuplets[0];
    EXPECT_EQ(one.number, 1);
    EXPECT_EQ(one.bracket, 1);
    EXPECT_EQ(one.showNumber, 1);
    EXPECT_EQ(one.actual.tupletNumber, 3);
    EXPECT_EQ(one.actual.tupletType, L"eighth");
    EXPECT_EQ(one.actual.dots, 1);
    EXPECT_EQ(one.normal.tupletNumber, 2);
    // The tuplet-normal has a number but no type, so the type is empty text. A tuplet with no
    // tuplet-actual at all, like the second one, has kNotGiven as its number instead.
    EXPECT_EQ(one.normal.tupletType, L"");
    EXPECT_EQ(one.span.startMeasure, 0);
    EXPECT_EQ(one.span.startPosition, 0);
    // Stop 2 found nothing; tuplet 1 stayed open until its own stop in the next measure.
    EXPECT_EQ(one.span.endMeasure, 1);
    EXPECT_EQ(one.span.endPosition, 0);
    const MusicXmlTuplet& zero = *part.tuplets[1];
    EXPECT_EQ(zero.number, 0);
    EXPECT_EQ(zero.bracket, 0);
    EXPECT_EQ(zero.showNumber, 0);
    EXPECT_EQ(zero.actual.tupletNumber, kNotGiven);
    EXPECT_EQ(zero.span.endMeasure, 0);
    EXPECT_EQ(zero.span.endPosition, 4);
    const MusicXmlNotations& n = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0);
    EXPECT_EQ(n.tuplets, (std::vector<MusicXmlTuplet*>{part.tuplets[0].get(), part.tuplets[1].get()}));
}

// One note carries repeated marks of each kind, to show that notations collect them where a note's
// single values would be overwritten. Several lists mix entries with and without attributes, so
// the defaults are checked beside the written values.
TEST_F(XmlReaders, NotationsKeepEveryMarkInOrder)
{
    WalkedXml xml(Measures({
        Quarter("C", 2, Notations(
            "<tied type=\"start\" number=\"2\"/><tied type=\"continue\"/>"
            "<slur type=\"start\" number=\"1\" bezier-x=\"10\" bezier-y=\"20\" placement=\"above\"/><slur/>"
            "<slide type=\"start\">s</slide><other-notation type=\"single\">o</other-notation>"
            "<articulations><accent placement=\"below\"/><detached-legato/><staccato/><tenuto/>"
            "<staccatissimo/><spiccato/><scoop/><breath-mark/><strong-accent type=\"up\"/>"
            "<other-articulation>x</other-articulation></articulations>"
            "<articulations><caesura/></articulations>"
            "<fermata type=\"upright\">angled</fermata><fermata/>"
            "<arpeggiate number=\"2\" direction=\"down\" placement=\"below\"/>"
            "<non-arpeggiate type=\"bottom\"/>"
            "<accidental-mark placement=\"below\">natural</accidental-mark>"
            "<footnote>f</footnote><level>l</level>")),
    }));
    const MusicXmlNotations& n = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0);
    ASSERT_EQ(n.tied.size(), 2u);
    EXPECT_EQ(n.tied[0].type, 1);
    EXPECT_EQ(n.tied[0].number, 2);
    // Tied elements are kept whatever their type, here continue with code 0, and the ones without
    // a number read 0.
    EXPECT_EQ(n.tied[1].type, 0);
    EXPECT_EQ(n.tied[1].number, 0);
    ASSERT_EQ(n.slurs.size(), 2u);
    EXPECT_EQ(n.slurs[0].type, 0);
    EXPECT_EQ(n.slurs[0].number, 1);
    // The bezier values remain text as written, so a caller has to convert them.
    EXPECT_EQ(n.slurs[0].bezier.bezierX, L"10");
    EXPECT_EQ(n.slurs[0].bezier.bezierY, L"20");
    // A slur is stored in the notations as a mark with its own measure and position. It has a
    // stamp instead of a span: starts and stops are separate entries, and joining them is left to
    // whoever uses the model.
    EXPECT_EQ(n.slurs[0].measureIndex, 0);
    EXPECT_EQ(n.slurs[0].timePosition, 0);
    EXPECT_EQ(n.slurs[1].type, kStartStopOther);
    ASSERT_EQ(n.articulations.size(), 2u);
    // Five of the ten children give an entry. The first is the accent, with kind 0, and the last
    // is the strong-accent pointing up, with kind 1; children without a kind are passed over
    // without leaving a gap.
    ASSERT_EQ(n.articulations[0].size(), 5u);
    const int32_t kinds[] = {0, 3, 4, 6, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(n.articulations[0][i].kind, kinds[i]) << i;
    EXPECT_EQ(n.articulations[0][0].placement, 1);
    EXPECT_TRUE(n.articulations[1].empty());   // a caesura alone: an empty list
    ASSERT_EQ(n.fermatas.size(), 2u);
    EXPECT_EQ(n.fermatas[0].type, 0);
    EXPECT_EQ(n.fermatas[1].type, 1);
    // Arpeggiate and non-arpeggiate share one list so that their order is kept. The nonArpeggiate
    // flag has to be read first, because direction has a meaning for the one and topOrBottom for
    // the other.
    ASSERT_EQ(n.arpeggiates.size(), 2u);
    EXPECT_EQ(n.arpeggiates[0].nonArpeggiate, 0);
    EXPECT_EQ(n.arpeggiates[0].number, 2);
    EXPECT_EQ(n.arpeggiates[0].direction, 1);
    EXPECT_EQ(n.arpeggiates[0].placement, 1);
    EXPECT_EQ(n.arpeggiates[1].nonArpeggiate, 1);
    EXPECT_EQ(n.arpeggiates[1].number, 0);
    EXPECT_EQ(n.arpeggiates[1].topOrBottom, 1);
    ASSERT_EQ(n.accidentalMarks.size(), 1u);
    // An accidental mark keeps its text, while the accidental of a note becomes a code.
    EXPECT_EQ(n.accidentalMarks[0].text, L"natural");
    EXPECT_EQ(n.accidentalMarks[0].placement, 1);
}

// The notes start at 0, 3 and 6. The wavy line opens on the first, is continued on the second
// without effect, and is closed on the third, so its span runs from 0 to 6 in a single record.
TEST_F(XmlReaders, OrnamentsAndWavyLines)
{
    WalkedXml xml(Measures({
        Quarter("C", 3, Notations("<ornaments><trill-mark placement=\"below\"/><wavy-line type=\"start\" number=\"1\" "
                                  "placement=\"below\"/><turn/><delayed-turn placement=\"below\"/><shake/>"
                                  "<mordent long=\"yes\"/><inverted-mordent/><schleifer/><tremolo placement=\"below\">3</tremolo>"
                                  "<other-ornament>o</other-ornament>"
                                  "<accidental-mark>sharp</accidental-mark><accidental-mark placement=\"below\">flat</accidental-mark>"
                                  "</ornaments>")) +
        Quarter("D", 3, Notations("<ornaments><wavy-line type=\"continue\" number=\"1\"/><wavy-line number=\"1\"/></ornaments>")) +
        Quarter("E", 3, Notations("<ornaments><wavy-line type=\"stop\" number=\"1\"/></ornaments>")),
    }));
    const MusicXML::MusicXMLPart& part = xml.Part();
    ASSERT_EQ(part.wavyLines.size(), 1u);
    EXPECT_EQ(part.wavyLines[0]->placement, 1);
    EXPECT_EQ(part.wavyLines[0]->span.startPosition, 0);
    EXPECT_EQ(part.wavyLines[0]->span.endPosition, 6);

    const MusicXmlOrnaments& o = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0).ornaments.at(0);
    // A trill has no value but its placement, so the list holds plain numbers: one entry for each
    // trill, 1 for below.
    EXPECT_EQ(o.trillMarks, std::vector<int32_t>{1});
    // Turns and delayed turns share a list and are told apart by a flag, as mordents and inverted
    // mordents are below.
    ASSERT_EQ(o.turns.size(), 2u);
    EXPECT_EQ(o.turns[0].delayed, 0);
    EXPECT_EQ(o.turns[1].delayed, 1);
    EXPECT_EQ(o.turns[1].placement, 1);
    ASSERT_EQ(o.mordents.size(), 2u);
    EXPECT_EQ(o.mordents[0].isLong, 1);
    EXPECT_EQ(o.mordents[0].inverted, 0);
    EXPECT_EQ(o.mordents[1].inverted, 1);
    ASSERT_EQ(o.tremolos.size(), 1u);
    EXPECT_EQ(o.tremolos[0].marks, 3);
    EXPECT_EQ(o.tremolos[0].placement, 1);
    // Ornaments hold one accidental mark, so the second replaced sharp along with its placement.
    // This differs from the notations, where such marks are collected in a list.
    EXPECT_EQ(o.accidentalMark, L"flat");
    EXPECT_EQ(o.accidentalMarkPlacement, 1);
    EXPECT_EQ(o.wavyLines, std::vector<MusicXmlWavyLine*>{part.wavyLines[0].get()});
    // The continuing and the typeless wavy line leave no trace.
    const MusicXmlOrnaments& cont = xml.Measure(0).chordGroups.at(1).notes.at(0).notations.at(0).ornaments.at(0);
    // The second note still has an ornaments record; it is just empty. An entry in the ornaments
    // list is therefore no proof that an ornament was kept.
    EXPECT_TRUE(cont.wavyLines.empty());
}

// Both documents hold the same notes, and the second adds layout, grouping, link, bookmark and a
// sound outside any direction. The notes stand after these elements, so a cursor moved by one of
// them would also change the result.
TEST_F(XmlReaders, PrintChangesNothingInTheModel)
{
    const std::string notes = Quarter("C", 1) + Quarter("D", 1);
    WalkedXml plain(Measures({notes, notes}));
    WalkedXml printed(Measures({
        "<print new-page=\"yes\" page-number=\"3\"><page-layout><page-height>9</page-height></page-layout>"
        "<system-layout><system-distance>1</system-distance></system-layout>"
        "<staff-layout number=\"1\"><staff-distance>5</staff-distance></staff-layout>"
        "<measure-layout><measure-distance>4</measure-distance></measure-layout></print>" + notes,
        "<print new-system=\"yes\"/><grouping type=\"start\"><feature type=\"x\">y</feature></grouping>"
        "<link xlink:href=\"a\"/><bookmark id=\"b\"/><sound tempo=\"60\"><midi-instrument id=\"I\"/></sound>" + notes,
    }));
    // The comparison sees what the dump writes and nothing else. A field added to the model has to
    // be added to the dump too before this test can guard it.
    EXPECT_EQ(DumpMusicXmlScore(printed.reader.score), DumpMusicXmlScore(plain.reader.score));
}

// The first element is called note but belongs to another namespace, so it makes no group. Its
// duration of 4 does not count either, which is why D starts at 0.
TEST_F(XmlReaders, APrefixedNoteIsNoNote)
{
    WalkedXml xml(Partwise("<part id=\"P1\"><measure><m:note xmlns:m=\"urn:x\"><pitch><step>C</step></pitch>"
                           "<duration>4</duration></m:note>" + Quarter("D", 1) + "</measure></part>"));
    ASSERT_EQ(xml.Measure(0).chordGroups.size(), 1u);
    EXPECT_EQ(xml.Measure(0).chordGroups[0].notes.at(0).step, L"D");
    EXPECT_EQ(xml.Measure(0).chordGroups[0].position, 0);
}

// ---------------------------------------------------------------------------
// Rehearsal to work: technical marks, hammer-ons and pull-offs, work and opus

TEST_F(XmlReaders, TechnicalMarksAndTheirLists)
{
    WalkedXml xml(Measures({
        Quarter("C", 2, Notations("<technical><up-bow placement=\"below\"/><down-bow/><harmonic><artificial/></harmonic>"
                                  "<open-string placement=\"below\"/><thumb-position/><fingering substitution=\"yes\" "
                                  "alternate=\"yes\" placement=\"below\">3</fingering><pluck>a</pluck>"
                                  "<double-tongue/><triple-tongue/><stopped placement=\"below\"/><snap-pizzicato/>"
                                  "<fret>2</fret><string>5</string><bend><bend-alter>2</bend-alter><release/>"
                                  "<with-bar>x</with-bar></bend><tap placement=\"below\">T</tap><heel/><toe substitution=\"yes\"/>"
                                  "<fingernails/><other-technical>o</other-technical></technical>")),
    }));
    const MusicXmlTechnical& t = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0).technical.at(0);
    // Up-bow and down-bow share one list in document order, with kind 0 for up and 1 for down.
    ASSERT_EQ(t.bowings.size(), 2u);
    EXPECT_EQ(t.bowings[0].kind, 0);
    EXPECT_EQ(t.bowings[0].placement, 1);
    EXPECT_EQ(t.bowings[1].kind, 1);
    ASSERT_EQ(t.harmonics.size(), 1u);
    EXPECT_EQ(t.harmonics[0].harmonicType, 1);
    // Open strings, thumb positions and stopped marks have nothing but a placement, so their lists
    // hold one number for each mark: 1 for below and 0 when it is absent. The length of the list
    // gives the count of the marks.
    EXPECT_EQ(t.openStrings, std::vector<int32_t>{1});
    EXPECT_EQ(t.thumbPositions, std::vector<int32_t>{0});
    ASSERT_EQ(t.fingerings.size(), 1u);
    EXPECT_EQ(t.fingerings[0].substitution, 1);
    EXPECT_EQ(t.fingerings[0].alternate, 1);
    EXPECT_EQ(t.fingerings[0].fingering, 3);
    EXPECT_EQ(t.fingerings[0].placement, 1);
    EXPECT_EQ(t.stopped, std::vector<int32_t>{1});
    ASSERT_EQ(t.taps.size(), 1u);
    EXPECT_EQ(t.taps[0].text, L"T");
    EXPECT_EQ(t.taps[0].placement, 1);
    // None was written, so the lists stay empty although the technical element held many other
    // children.
    EXPECT_TRUE(t.hammerOns.empty());
    EXPECT_TRUE(t.pullOffs.empty());
}

// Number 1 is open in both lists from position 0, next to a hammer-on with number 2. The stops on
// D, at 2, and on E, at 4, show that a stop looks for its number within the list of its own kind.
// Both kinds use the same record type, so the list alone says which one a record is.
TEST_F(XmlReaders, HammerOnsAndPullOffsPairInTheirOwnLists)
{
    WalkedXml xml(Measures({
        Quarter("C", 2, Notations("<technical><hammer-on type=\"start\" number=\"2\" placement=\"below\">H</hammer-on>"
                                  "<hammer-on type=\"start\" number=\"1\"/><pull-off type=\"start\" number=\"1\">P</pull-off>"
                                  "</technical>")) +
        Quarter("D", 2, Notations("<technical><pull-off type=\"stop\" number=\"2\"/><hammer-on type=\"stop\" number=\"1\"/>"
                                  "</technical>")) +
        Quarter("E", 2, Notations("<technical><hammer-on type=\"stop\" number=\"1\"/><pull-off type=\"stop\" number=\"1\"/>"
                                  "</technical>")),
    }));
    const MusicXML::MusicXMLPart& part = xml.Part();
    ASSERT_EQ(part.hammerOns.size(), 2u);
    ASSERT_EQ(part.pullOffs.size(), 1u);
    EXPECT_EQ(part.hammerOns[0]->text, L"H");
    EXPECT_EQ(part.hammerOns[0]->placement, 1);
    // The stop of number 1 closed hammer-on 1, not the earlier hammer-on 2.
    EXPECT_TRUE(part.hammerOns[0]->span.endPosition < 0);
    // A second stop for number 1 follows at 4. The hammer-on was already closed at 2 and keeps
    // that end, so a stop acts on open records and does not move an end that has been set.
    EXPECT_EQ(part.hammerOns[1]->span.endPosition, 2);
    // The pull-off stop 2 closed nothing, and hammer-on stops never close pull-offs.
    EXPECT_EQ(part.pullOffs[0]->text, L"P");
    // The stop of hammer-on 1 came at 2, while this pull-off with the same number was open. An end
    // of 4 shows that it waited for its own stop.
    EXPECT_EQ(part.pullOffs[0]->span.endPosition, 4);
    const MusicXmlTechnical& t = xml.Measure(0).chordGroups.at(0).notes.at(0).notations.at(0).technical.at(0);
    EXPECT_EQ(t.hammerOns, (std::vector<MusicXmlHammerOnPullOff*>{part.hammerOns[0].get(), part.hammerOns[1].get()}));
    EXPECT_EQ(t.pullOffs, std::vector<MusicXmlHammerOnPullOff*>{part.pullOffs[0].get()});
}

// Two separate concerns: how the title is chosen when opus elements stand around it, and whether
// very deep nesting can be read at all. The second needs a generated document, since nesting like
// this could exhaust the stack of code that follows it by recursion without a limit.
TEST_F(XmlReaders, WorkKeepsTitleAndNumberAndDeepOpusNestingIsSurvived)
{
    XmlSnippet work("<work><work-title>T</work-title><work-number>N</work-number>"
                    "<opus><title>o</title><opus><opus-link xlink:href=\"a\"/></opus><score xlink:href=\"b\"/></opus>"
                    "<work-title>T2</work-title></work>");
    const MusicXmlWork w = ReadWork(work.root);
    // The later title wins, even though the opus stands between the two. The title "o" inside the
    // opus belongs to the opus and is not taken for the title of the work.
    EXPECT_EQ(w.workTitle, L"T2");
    EXPECT_EQ(w.workNumber, L"N");

    // 100 000 opus elements inside one another: the reader stops following them at its limit.
    const size_t depth = 100000;
    std::string deep = "<score-partwise><work><work-title>Deep</work-title>";
    // Each level adds 6 characters for the opening tag and 7 for the closing one, so 13 in total;
    // 16 per level and 200 for the head and tail cover the whole text in one allocation.
    deep.reserve(depth * 16 + 200);
    for (size_t i = 0; i < depth; ++i)
        deep += "<opus>";
    for (size_t i = 0; i < depth; ++i)
        deep += "</opus>";
    deep += "</work><part-list/><part id=\"P1\"><measure/></part></score-partwise>";
    WalkedXml xml(deep);
    // Asserted first, because a parser that refused the nesting would leave no document, and the
    // checks below would then say nothing about the reader.
    ASSERT_NE(xml.root, nullptr);
    EXPECT_EQ(xml.reader.score.work.workTitle, L"Deep");
    // The part stands after the nested elements. Finding it shows that the walk came back out of
    // them and went on, instead of giving up on the rest of the document.
    EXPECT_EQ(xml.reader.score.parts.size(), 1u);
}
