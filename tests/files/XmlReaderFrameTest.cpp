// The frame of the MusicXML element readers: typed values, attributes, text content, the child
// walk, the time cursor and the pairing of spanning elements.
#include "XmlImportFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>

namespace {

// Builds numbers far too long for the target type, to reach the clamping cases without long
// literals.
std::string Digits(size_t count)
{
    return std::string(count, '9');
}

// Widens char by char without decoding, which is enough for the ASCII rows used here.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// Pins the integer rule: skip leading white space, take an optional sign and the digits right
// after it, and ignore the rest. So "3+2" gives 3, "0x10" stops at the x and gives 0, and "- 4"
// gives 0 because a blank follows the sign. Values out of range clamp to the nearest limit:
// 2147483648 gives 2147483647.
TEST(XmlTypedValues, IntRule)
{
    const struct {
        std::string text;
        int32_t expected;
    } rows[] = {
        {" 12", 12},         {"\t\r\n 42", 42},     {"3+2", 3},
        {"word", 0},         {"12abc", 12},         {"", 0},
        {"-7", -7},          {"+5", 5},             {"- 4", 0},
        {"1.9", 1},          {"0x10", 0},           {"007", 7},
        {"2147483647", INT32_MAX},                  {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},                 {"-2147483649", INT32_MIN},
        {Digits(30), INT32_MAX},                    {"-" + Digits(30), INT32_MIN},
    };
    // The text is added to the failure message in quotes, so rows that differ only in blanks can
    // be told apart.
    for (const auto& row : rows)
        EXPECT_EQ(ParseIntText(Wide(row.text).c_str()), row.expected) << "\"" << row.text << "\"";
    // A null text reads like an empty one.
    EXPECT_EQ(ParseIntText(nullptr), 0);
}

// Pins the decimal rule. Digits may be missing on one side of the point but not on both, so ".5"
// and "5." are numbers and "." is 0. An exponent without digits is ignored: "1e+" gives 1. The
// words inf and nan and the hexadecimal form are not accepted as such. Overflow clamps to the
// largest finite double, never to infinity, and underflow gives 0.
TEST(XmlTypedValues, NumRule)
{
    const struct {
        std::string text;
        double expected;
    } rows[] = {
        {"96.5", 96.5},      {" -1.5", -1.5},      {"3", 3.0},          {".5", 0.5},
        {"5.", 5.0},         {"+2.25", 2.25},      {"1e3", 1000.0},     {"2E-2", 0.02},
        {"1e", 1.0},         {"1e+", 1.0},         {"12.5abc", 12.5},   {"abc", 0.0},
        {"", 0.0},           {".", 0.0},           {"-", 0.0},          {"inf", 0.0},
        {"nan", 0.0},        {"0x1p3", 0.0},       {"1e999", DBL_MAX},  {"-1e999", -DBL_MAX},
        {"1e-999", 0.0},     {Digits(400), DBL_MAX},                    {"0.001e400", DBL_MAX},
        {"0." + std::string(400, '0') + "1", 0.0},
    };
    // EXPECT_EQ compares doubles exactly, so the parser must return the same value as the
    // compiler's literal, for example for 0.02.
    for (const auto& row : rows)
        EXPECT_EQ(ParseNumText(Wide(row.text).c_str()), row.expected) << "\"" << row.text << "\"";
    EXPECT_EQ(ParseNumText(nullptr), 0.0);
}

// Flags and codes are compared as whole texts: other case or an extra blank means no match. A flag
// then reads 0, and a code gives the fallback passed by the caller.
TEST(XmlTypedValues, FlagsAndCodesCompareExactly)
{
    EXPECT_EQ(ParseFlagText(L"yes"), 1);
    for (const wchar_t* text : {L"Yes", L"YES", L" yes", L"yes ", L"no", L"1", L""})
        EXPECT_EQ(ParseFlagText(text), 0) << text;
    EXPECT_EQ(ParseFlagText(nullptr), 0);

    // The text up appears twice with different codes, which shows that the table is searched from
    // the front. The fallback of -1 below is not a code in the table, so a miss cannot look like a
    // hit.
    const XmlCodeTable table = {{L"up", 4}, {L"down", 7}, {L"up", 9}};
    EXPECT_EQ(ParseCodeText(L"up", table, -1), 4);   // the first equal text decides
    EXPECT_EQ(ParseCodeText(L"down", table, -1), 7);
    for (const wchar_t* text : {L"Up", L"DOWN", L" up", L"up ", L""})
        EXPECT_EQ(ParseCodeText(text, table, -1), -1) << text;
    EXPECT_EQ(ParseCodeText(nullptr, table, -1), -1);
}

TEST(XmlAttributes, NamesAreCaseSensitiveAndAbsenceReadsEmpty)
{
    // Only the capitalised Number is present, so a lookup of number must behave as if the
    // attribute were absent.
    XmlSnippet xml("<n Number=\"5\" width=\" 2.5\" placement=\"below\" type=\"stop\"/>");
    ASSERT_NE(xml.root, nullptr);
    // An absent attribute is not an error: it reads as 0, as an empty text or as a cleared flag,
    // depending on the reader.
    EXPECT_EQ(AttrInt(xml.root, L"number"), 0);
    EXPECT_EQ(AttrText(xml.root, L"number"), L"");
    EXPECT_EQ(AttrInt(xml.root, L"Number"), 5);
    EXPECT_EQ(AttrNum(xml.root, L"width"), 2.5);
    EXPECT_EQ(AttrFlag(xml.root, L"missing"), 0);
    EXPECT_EQ(ReadPlacementAttr(xml.root), 1);
    EXPECT_EQ(ReadStartStopAttr(xml.root), 1);
}

// Shows both attribute readers side by side. Only the exact text below gives placement 1; above, a
// missing attribute and unknown words all give 0, so the result cannot tell them apart. Start,
// stop and continue give 0, 1 and 2, and anything else gives kStartStopOther.
TEST(XmlAttributes, PlacementAndStartStop)
{
    const struct {
        const char* attribute;
        int32_t placement;
        int32_t startStop;
    } rows[] = {
        {"", 0, kStartStopOther},
        {" placement=\"above\" type=\"start\"", 0, 0},
        {" placement=\"below\" type=\"stop\"", 1, 1},
        {" placement=\"Below\" type=\"continue\"", 0, 2},
        {" placement=\" below\" type=\"Start\"", 0, kStartStopOther},
        {" placement=\"\" type=\"\"", 0, kStartStopOther},
        {" placement=\"left\" type=\"discontinue\"", 0, kStartStopOther},
    };
    for (const auto& row : rows) {
        // The row's text is pasted into an element, so it must begin with a blank or be empty.
        XmlSnippet xml(std::string("<e") + row.attribute + "/>");
        ASSERT_NE(xml.root, nullptr) << row.attribute;
        EXPECT_EQ(ReadPlacementAttr(xml.root), row.placement) << row.attribute;
        EXPECT_EQ(ReadStartStopAttr(xml.root), row.startStop) << row.attribute;
    }
}

// These groups keep the attribute values as texts without converting them, so "-4" and "yes" come
// back as written and default-y, which is not in the snippet, reads as empty.
TEST(XmlAttributes, GroupsKeepTheirTextsInOrder)
{
    XmlSnippet xml("<e default-x=\"1\" relative-y=\"-4\" font-family=\"Times\" font-size=\"12\" "
                   "color=\"#FF0000\" bezier-x2=\"7\" xlink:href=\"a.xml\" beats=\"3\" "
                   "accelerate=\"yes\" parentheses=\"no\" size=\"cue\"/>");
    ASSERT_NE(xml.root, nullptr);
    // The style record nests the position and font groups, so one call fills all of them along
    // with the colour.
    PrintStyleAttrs style;
    ReadPrintStyleAttrs(xml.root, style);
    EXPECT_EQ(style.position.defaultX, L"1");
    EXPECT_EQ(style.position.relativeY, L"-4");
    EXPECT_EQ(style.position.defaultY, L"");
    EXPECT_EQ(style.font.fontFamily, L"Times");
    EXPECT_EQ(style.font.fontSize, L"12");
    EXPECT_EQ(style.color, L"#FF0000");
    EXPECT_EQ(ReadBezierAttrs(xml.root).bezierX2, L"7");
    EXPECT_EQ(ReadXlinkAttrs(xml.root).href, L"a.xml");
    EXPECT_EQ(ReadTrillSoundAttrs(xml.root).beats, L"3");
    EXPECT_EQ(ReadBendSoundAttrs(xml.root).accelerate, L"yes");
    EXPECT_EQ(ReadLevelDisplayAttrs(xml.root).parentheses, L"no");
    EXPECT_EQ(ReadLevelDisplayAttrs(xml.root).size, L"cue");
}

// The text of an element is that of all its descendants in document order, with blanks kept.
TEST(XmlTextContent, JoinsDescendantTextWithoutCommentsOrInstructions)
{
    XmlSnippet xml("<!DOCTYPE a [<!ENTITY e \"E\">]>"
                   "<a> x<!--c--><b>y<c>z</c></b><?pi q?><![CDATA[<w>]]>&e;&amp; </a>");
    ASSERT_NE(xml.root, nullptr);
    // Traced piece by piece: " x", then "y" and "z" from the nested elements, "<w>" literally from
    // the CDATA section, "E" from the declared entity, and "&" with the last blank. The comment
    // and the instruction add nothing.
    EXPECT_EQ(ReadTextString(xml.root), L" xyz<w>E& ");
    EXPECT_EQ(ReadTextString(xml.Find(L"b")), L"yz");
    EXPECT_EQ(ReadTextString(xml.Find(L"c")), L"z");

    XmlSnippet numbers("<a><i> 12</i><n>-0.25</n><c>up</c><e/></a>");
    ASSERT_NE(numbers.root, nullptr);
    EXPECT_EQ(ReadTextInt(numbers.Find(L"i")), 12);
    EXPECT_EQ(ReadTextNum(numbers.Find(L"n")), -0.25);
    // The text up has code 0 and the fallback is 5, so a result of 0 proves that the table entry
    // was found.
    EXPECT_EQ(ReadTextCode(numbers.Find(L"c"), {{L"down", 1}, {L"up", 0}}, 5), 0);
    EXPECT_EQ(ReadTextInt(numbers.Find(L"e")), 0);   // an empty element gives 0, not NotGiven
    EXPECT_EQ(ReadTextString(numbers.Find(L"e")), L"");
}

// The child walk visits direct child elements in document order and runs the first rule whose name
// matches. Text, comments and the instruction called note are passed over, and so are the prefixed
// x:note, the capitalised Note and the element without a rule.
TEST(XmlChildWalk, FirstMatchingRuleAndOnlyElements)
{
    XmlSnippet xml("<m>text<!--note--><note>1</note><x:note xmlns:x=\"u\">2</x:note>"
                   "<?note?><Note>3</Note><rest>4</rest><note>5</note><other/></m>");
    ASSERT_NE(xml.root, nullptr);
    // Collects one piece per call, so the final text proves both which rules ran and in what
    // order.
    std::wstring seen;
    int32_t lastNote = 0;
    WalkChildren(xml.root, {
        {L"note", [&](const DOMElement* c) { seen += L"n" + ReadTextString(c); }},
        {L"rest", [&](const DOMElement* c) { seen += L"r" + ReadTextString(c); }},
        {L"note", [&](const DOMElement*) { seen += L"never"; }},
    });
    // The third rule repeats the name note and must stay silent; if it ran, the text would contain
    // "never".
    EXPECT_EQ(seen, L"n1r4n5");

    WalkChildren(xml.root, {{L"note", IntChild(lastNote)}});
    EXPECT_EQ(lastNote, 5);   // a field read from a child holds its last occurrence
}

// Tries the ready-made actions together. Each binds to a local variable by reference, so the
// variables must outlive the walk.
TEST(XmlChildWalk, CommonActions)
{
    XmlSnippet xml("<r><i>3</i><n>1.5</n><t> a b </t><f/><d/><d/><s><deep>x</deep></s></r>");
    ASSERT_NE(xml.root, nullptr);
    // Starting from the not-given values makes sure the later checks see what the walk wrote and
    // not a leftover default.
    int32_t i = kNotGiven, dots = 0;
    double n = kNotGivenNum;
    MusicXmlText t;
    uint8_t f = 0;
    std::vector<MusicXmlText> list;
    WalkChildren(xml.root, {
        {L"i", IntChild(i)},
        {L"n", NumChild(n)},
        {L"t", TextChild(t)},
        {L"f", PresentFlag(f)},
        {L"d", CountChild(dots)},
        {L"s", Skipped()},
    });
    // Two rules append to the same list, so it is filled in document order. The text of s includes
    // that of its nested child.
    WalkChildren(xml.root, {{L"t", AppendTo(list, ReadTextString)}, {L"s", AppendTo(list, ReadTextString)}});
    EXPECT_EQ(i, 3);
    EXPECT_EQ(n, 1.5);
    EXPECT_EQ(t, L" a b ");
    EXPECT_EQ(f, 1);
    // The two empty d elements are counted; their content plays no part.
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(list, (std::vector<MusicXmlText>{L" a b ", L"x"}));
}

// Follows the time cursor through forward and backup elements, then through direct moves that
// reach the 32-bit limits.
TEST(XmlTimeCursor, BackupAndForwardMoveByTheirLastDuration)
{
    XmlSnippet xml("<m><forward><duration>10</duration><voice>2</voice><duration>48</duration>"
                   "</forward><backup><footnote>f</footnote><duration> 12</duration></backup>"
                   "<forward><staff>1</staff></forward><backup/>"
                   "<big><duration>2147483647</duration></big></m>");
    ASSERT_NE(xml.root, nullptr);
    MusicXmlReader& r = xml.reader;
    r.timeCursor = 0;
    ReadForward(xml.Find(L"forward"), r);
    // The forward has two durations, 10 and 48. The last one replaces the first, so the cursor
    // moves by 48 and not by 58.
    EXPECT_EQ(r.timeCursor, 48);
    ReadBackup(xml.Find(L"backup"), r);
    // 48 - 12 = 36; the blank before the 12 is skipped, as for other integers.
    EXPECT_EQ(r.timeCursor, 36);

    // Without a duration the cursor stays.
    const DOMElement* bare = xml.root->getLastElementChild()->getPreviousElementSibling();
    // The big element is the last child, so bare is the empty backup, and the element before it is
    // the forward that holds only a staff.
    ReadBackup(bare, r);
    ReadForward(bare->getPreviousElementSibling(), r);
    EXPECT_EQ(r.timeCursor, 36);

    // Saturating at the 32-bit limits, both ways; a backup past 0 goes negative.
    MoveTimeCursor(r, INT64_C(5000000000));
    // 36 + 5000000000 does not fit in 32 bits, so the cursor stops at the upper limit instead of
    // wrapping round.
    EXPECT_EQ(r.timeCursor, INT32_MAX);
    MoveTimeCursor(r, 1);
    // At the limit, one more step leaves the cursor where it is.
    EXPECT_EQ(r.timeCursor, INT32_MAX);
    r.timeCursor = 10;
    MoveTimeCursor(r, -30);
    EXPECT_EQ(r.timeCursor, -20);
    MoveTimeCursor(r, -INT64_C(5000000000));
    EXPECT_EQ(r.timeCursor, INT32_MIN);
}

// ---------------------------------------------------------------------------
// Spanner pairing

namespace {

// A reader inside measure content of one part, the time cursor where the test puts it.
struct SpannerPart {
    // Pairing stores its records in the reader's current part, so a part has to exist and
    // partIndex has to point at it before a test pairs anything.
    SpannerPart()
    {
        reader.score.parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(L"P1"));
        reader.partIndex = 0;
        reader.measureIndex = 0;
    }
    MusicXML::MusicXMLPart& part() { return *reader.score.parts[0]; }
    // Sets the place that the next start or stop will record in its span.
    void At(int32_t measure, int32_t cursor)
    {
        reader.measureIndex = measure;
        reader.timeCursor = cursor;
    }
    MusicXmlReader reader;
};

// Builds a record with just the two fields that decide pairing. The caller gets ownership and
// passes it on to the pairing function. It suits records with a number; the pedal test builds its
// own.
template <class Record>
std::unique_ptr<Record> Spanner(int32_t type, int32_t number)
{
    auto record = std::make_unique<Record>();
    record->type = type;
    record->number = number;
    return record;
}

// A span counts as open while its end position is negative, which includes the not-given value of
// a new record. A span whose end was recorded at a negative position therefore still counts as
// open.
bool IsOpen(const MusicXmlSpan& span)
{
    return span.endPosition < 0;
}

}  // namespace

// Starts two wedges with the same number and closes them with two stops, which must take effect in
// the order of the starts.
TEST(XmlSpanners, WedgeStopClosesTheEarliestOpenWedgeOfItsNumber)
{
    SpannerPart p;
    p.At(0, 0);
    // A start returns a plain pointer to the record, which the part's list now owns. The pointer
    // stays valid as the list grows, because the list holds owning pointers and not the records
    // themselves.
    MusicXmlWedge* first = PairWedge(p.reader, Spanner<MusicXmlWedge>(0, 1));
    p.At(0, 10);
    // Type 1 starts a wedge just as type 0 does; for wedges, type 2 is the stop.
    MusicXmlWedge* second = PairWedge(p.reader, Spanner<MusicXmlWedge>(1, 1));
    ASSERT_EQ(p.part().wedges.size(), 2u);
    EXPECT_EQ(first, p.part().wedges[0].get());
    EXPECT_EQ(second, p.part().wedges[1].get());
    EXPECT_EQ(second->span.startMeasure, 0);
    EXPECT_EQ(second->span.startPosition, 10);
    EXPECT_EQ(second->span.endMeasure, kNotGiven);

    p.At(1, 5);
    // A stop returns null whether or not it finds a match, so the spans have to be checked to see
    // what it did.
    EXPECT_EQ(PairWedge(p.reader, Spanner<MusicXmlWedge>(2, 3)), nullptr);   // no wedge 3 open
    EXPECT_TRUE(IsOpen(first->span));
    EXPECT_EQ(PairWedge(p.reader, Spanner<MusicXmlWedge>(2, 1)), nullptr);
    // The stop was read at measure 1, position 5, and both values go into the earlier wedge, while
    // the later one stays open.
    EXPECT_EQ(first->span.endMeasure, 1);
    EXPECT_EQ(first->span.endPosition, 5);
    EXPECT_TRUE(IsOpen(second->span));
    p.At(2, 0);
    // The first wedge now has end position 5 and is no longer open, so the same kind of stop
    // reaches the second.
    PairWedge(p.reader, Spanner<MusicXmlWedge>(2, 1));
    EXPECT_EQ(second->span.endMeasure, 2);
    EXPECT_EQ(second->span.endPosition, 0);
    EXPECT_EQ(p.part().wedges.size(), 2u);   // stops never enter the list
}

TEST(XmlSpanners, PedalsPairWithoutNumbersAndChangesDoNothing)
{
    SpannerPart p;
    auto pedal = [](int32_t type) {
        auto record = std::make_unique<MusicXmlPedal>();
        record->type = type;
        return record;
    };
    EXPECT_NE(PairPedal(p.reader, pedal(0)), nullptr);
    p.At(0, 4);
    EXPECT_NE(PairPedal(p.reader, pedal(7)), nullptr);   // any type but stop and change starts
    EXPECT_EQ(PairPedal(p.reader, pedal(2)), nullptr);   // change
    // Two starts and one change leave two records, so the change was not stored.
    ASSERT_EQ(p.part().pedals.size(), 2u);
    EXPECT_TRUE(IsOpen(p.part().pedals[0]->span));
    p.At(1, 8);
    EXPECT_EQ(PairPedal(p.reader, pedal(1)), nullptr);
    // With no number to match, the stop closes the earliest open pedal and leaves the second
    // alone.
    EXPECT_EQ(p.part().pedals[0]->span.endPosition, 8);
    EXPECT_TRUE(IsOpen(p.part().pedals[1]->span));
}

namespace {

// One kind of spanner: the type codes that start, the ones that stop (closing an open start of
// the same number) and the ones dropped without effect.
struct SpannerKindRow {
    const char* kind;
    // The std::function members hide the record type, so rows for different spanner classes can
    // share one array.
    std::function<bool(MusicXmlReader&, int32_t type)> pair;   // true: it started one
    std::function<size_t(MusicXML::MusicXMLPart&)> count;
    // Looks at the first record of the list, so a start must have been paired before it is called.
    std::function<bool(MusicXML::MusicXMLPart&)> firstOpen;
    std::vector<int32_t> starts, stops, dropped;
};

// Builds a row from a pairing function and a pointer to the part's matching list. The number is
// fixed at 1, so only the type code decides what happens.
template <class Record>
SpannerKindRow KindRow(const char* kind, Record* (*pair)(MusicXmlReader&, std::unique_ptr<Record>),
                       MusicXmlOwnedList<Record> MusicXML::MusicXMLPart::*list,
                       std::vector<int32_t> starts, std::vector<int32_t> stops,
                       std::vector<int32_t> dropped)
{
    return {kind,
            [pair](MusicXmlReader& r, int32_t type) { return pair(r, Spanner<Record>(type, 1)) != nullptr; },
            [list](MusicXML::MusicXMLPart& part) { return (part.*list).size(); },
            [list](MusicXML::MusicXMLPart& part) { return IsOpen((part.*list)[0]->span); },
            starts, stops, dropped};
}

}  // namespace

// Runs the same three checks on each kind. The codes mean different things per kind: 2 stops a
// wedge, starts a glissando and is dropped for a wavy line.
TEST(XmlSpanners, WhichTypeStartsStopsOrIsDroppedPerKind)
{
    using Part = MusicXML::MusicXMLPart;
    const SpannerKindRow rows[] = {
        KindRow("wedge", PairWedge, &Part::wedges, {0, 1, 5}, {2}, {}),
        KindRow("octave shift", PairOctaveShift, &Part::octaveShifts, {0, 1}, {2, 3}, {}),
        KindRow("glissando", PairGlissando, &Part::glissandos, {0, 2}, {1}, {}),
        KindRow("tuplet", PairTuplet, &Part::tuplets, {0, 2}, {1}, {}),
        KindRow("wavy line", PairWavyLine, &Part::wavyLines, {0}, {1}, {2, kStartStopOther}),
        KindRow("hammer-on", PairHammerOn, &Part::hammerOns, {0, 4}, {1}, {}),
        KindRow("pull-off", PairPullOff, &Part::pullOffs, {0, 4}, {1}, {}),
    };
    for (const SpannerKindRow& r : rows) {
        for (int32_t type : r.starts) {
            // A new part for each code keeps the expected count at exactly one and stops one case
            // from affecting the next.
            SpannerPart p;
            EXPECT_TRUE(r.pair(p.reader, type)) << r.kind << " type " << type;
            EXPECT_EQ(r.count(p.part()), 1u) << r.kind << " type " << type;
        }
        for (int32_t type : r.stops) {
            SpannerPart p;
            r.pair(p.reader, r.starts[0]);
            // Moving to position 7 matters: the end must not be negative, or the closed span would
            // still count as open.
            p.At(3, 7);
            EXPECT_FALSE(r.pair(p.reader, type)) << r.kind << " type " << type;
            // The count stays at one because the stop only updates the start record and is not
            // added itself.
            EXPECT_EQ(r.count(p.part()), 1u) << r.kind << " type " << type;
            EXPECT_FALSE(r.firstOpen(p.part())) << r.kind << " type " << type;
        }
        for (int32_t type : r.dropped) {
            SpannerPart p;
            r.pair(p.reader, r.starts[0]);
            EXPECT_FALSE(r.pair(p.reader, type)) << r.kind << " type " << type;
            EXPECT_EQ(r.count(p.part()), 1u) << r.kind << " type " << type;
            // A dropped code must leave the open start untouched, not just return null.
            EXPECT_TRUE(r.firstOpen(p.part())) << r.kind << " type " << type;
        }
    }
}

TEST(XmlSpanners, NumbersKindsAndNegativeEnds)
{
    SpannerPart p;
    // Tuplet 1 open; a stop of tuplet 2 closes nothing.
    PairTuplet(p.reader, Spanner<MusicXmlTuplet>(0, 1));
    // Type 1 is a stop for tuplets, but its number is 2 and the only open tuplet has number 1.
    PairTuplet(p.reader, Spanner<MusicXmlTuplet>(1, 2));
    EXPECT_TRUE(IsOpen(p.part().tuplets[0]->span));

    // Hammer-ons 2 and 1 open: a stop of 1 closes the second; a pull-off stop closes no hammer-on.
    PairHammerOn(p.reader, Spanner<MusicXmlHammerOnPullOff>(0, 2));
    PairHammerOn(p.reader, Spanner<MusicXmlHammerOnPullOff>(0, 1));
    PairPullOff(p.reader, Spanner<MusicXmlHammerOnPullOff>(1, 1));
    EXPECT_TRUE(IsOpen(p.part().hammerOns[1]->span));
    p.At(0, 3);
    PairHammerOn(p.reader, Spanner<MusicXmlHammerOnPullOff>(1, 1));
    // Hammer-on 2 began earlier but has another number, so the stop passes it by: the number is
    // matched before the order counts.
    EXPECT_TRUE(IsOpen(p.part().hammerOns[0]->span));
    EXPECT_EQ(p.part().hammerOns[1]->span.endPosition, 3);

    // A stop where a backup made the cursor negative leaves the start open for a later stop.
    PairGlissando(p.reader, Spanner<MusicXmlGlissando>(0, 1));
    p.At(1, -12);
    PairGlissando(p.reader, Spanner<MusicXmlGlissando>(1, 1));
    MusicXmlGlissando& glissando = *p.part().glissandos[0];
    // The negative end is stored all the same; it is the sign that keeps the span open.
    EXPECT_EQ(glissando.span.endPosition, -12);
    EXPECT_TRUE(IsOpen(glissando.span));
    p.At(2, 6);
    // The second stop finds the same record still open and overwrites -12 with the position 6 in
    // measure 2.
    PairGlissando(p.reader, Spanner<MusicXmlGlissando>(1, 1));
    EXPECT_EQ(glissando.span.endMeasure, 2);
    EXPECT_EQ(glissando.span.endPosition, 6);
}

// A reader that has not entered a part has no list to store in, so even a start code returns null.
TEST(XmlSpanners, WithoutAPartNothingIsKept)
{
    MusicXmlReader reader;   // outside any part
    EXPECT_EQ(PairWedge(reader, Spanner<MusicXmlWedge>(0, 1)), nullptr);
    // A null record is accepted too, and gives null.
    EXPECT_EQ(PairTuplet(reader, nullptr), nullptr);
}
