// MusicXML conversion of marks, ties, slurs, dynamics and hairpins: small documents converted
// into a new score and the note places, tie, slur, dynamic and hairpin records read back.
#include "XmlConversionFixture.h"

#include <string>
#include <vector>

#include "files/musicxml/XmlConversion.h"

namespace {

// These tests build small MusicXML strings from nested text helpers, run Convert on them and
// compare the stored event records, often byte by byte, with expected numbers. Conversion writes
// into a shared current score, and Records then reads one measure and one kind of event back from
// it, so the table-driven tests call FreshScore before each case. Measures count from 0 when read
// back though the XML numbers them from 1. With the divisions of 1 set here a quarter lasts 240
// time units, so four quarters start at 0, 240, 480 and 720.
const std::string kAttributes = "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                                "</time></attributes>";

// A note may carry several lists inside one notations element, so callers join them in `inside`
// before wrapping.
std::string Notations(const std::string& inside)
{
    return "<notations>" + inside + "</notations>";
}

// Four quarter notes; the first carries `first` after its duration.
std::string FourQuarters(const std::string& first = "", const std::string& rest = "")
{
    // `rest` lands on the second note alone, at time 240; the third and fourth notes stay bare.
    // Tests that need something at 240 rely on this.
    return NoteXml("C", 4, 1, first) + NoteXml("D", 4, 1, rest) + NoteXml("E", 4, 1) + NoteXml("F", 4, 1);
}

std::string OnePart(const std::vector<std::string>& measures)
{
    std::string text;
    // Only the first measure gets the attributes; later ones depend on the divisions and time
    // signature carrying over, as MusicXML defines. The parentheses around the conditional matter,
    // since without them the measure text and closing tag would join only the second branch.
    for (size_t i = 0; i < measures.size(); ++i)
        text += (i == 0 ? "<measure number=\"1\">" + kAttributes : "<measure number=\"" + std::to_string(i + 1) + "\">") +
                measures[i] + "</measure>";
    return ScoreXml("", PartXml(text, 0));
}

// The mark code in a note's place above (0) or below (1); -1 when the place is empty.
int PlaceCode(const std::vector<uint8_t>& note, int place)
{
    // Byte 14 holds one in-use bit per place, so an empty place is told from a stored code of 0.
    // The codes sit two bytes apart, at 24 for above and 26 for below, and the top bit is masked
    // off because it is not part of the code.
    const bool used = note[14] & (place == 0 ? 0x80 : 0x40);
    return used ? note[24 + 2 * place] & 0x7F : -1;
}

// Filters a measure's mark records by the code in byte 5. These codes are numbered apart from the
// ones in a note's places: 33 is a slur here but a fermata below the note in PlaceCode, and 29 is
// a hairpin here but a staccato there.
std::vector<std::vector<uint8_t>> MarksOfCode(int measure, uint8_t code)
{
    std::vector<std::vector<uint8_t>> marks;
    for (auto& record : Records(measure, KindMark))
        if (record[5] == code)
            marks.push_back(record);
    return marks;
}

using XmlMarksConversion = XmlConversion;

// Checks which code each notation gives and which place it takes. Marks that share a place merge
// into one combined code: accent and staccato both above give 22, while an accent above and a
// staccato below stay apart as 18 and 29. Adding a tenuto to accent and staccato still gives 22.
// Merging also works across separate lists, as with tenuto and staccatissimo giving 44, or a trill
// and a later flat giving 5.
TEST_F(XmlMarksConversion, NoteMarksGoIntoTheirPlaces)
{
    // Negative like the -1 for an empty place, but distinct from it, so it can't be mistaken for a
    // real code or for an expected empty place.
    constexpr int kEither = -2;   // the mark's own rule decides the place
    struct Case {
        const char* name;
        std::string notations;
        // Expected PlaceCode results, -1 meaning empty. When `above` is kEither, `below` holds the
        // code to be found in either place.
        int above, below;
    } cases[] = {
        {"accent and staccato", "<articulations><accent/><staccato/></articulations>", 22, -1},
        {"accent and staccato below",
         "<articulations><accent placement=\"below\"/><staccato placement=\"below\"/></articulations>", -1, 22},
        {"accent above, staccato below", "<articulations><accent/><staccato placement=\"below\"/></articulations>",
         18, 29},
        {"accent, staccato and tenuto", "<articulations><accent/><staccato/><tenuto/></articulations>", 22, -1},
        {"strong accent and tenuto", "<articulations><strong-accent/><tenuto/></articulations>", 38, -1},
        {"tenuto and staccatissimo in two lists",
         "<articulations><tenuto/></articulations><articulations><staccatissimo/></articulations>", 44, -1},
        {"spiccato alone", "<articulations><spiccato/></articulations>", -1, -1},
        {"fermata without a type", "<fermata/>", -1, 33},
        {"inverted fermata", "<fermata type=\"inverted\"/>", -1, 33},
        {"upright fermata", "<fermata type=\"upright\"/>", 32, -1},
        {"trill mark with a sharp", "<ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments>", 6,
         -1},
        {"trill, then a flat in a later ornaments",
         "<ornaments><trill-mark/></ornaments><ornaments><accidental-mark>flat</accidental-mark></ornaments>", 5, -1},
        {"accidental mark of another text", "<ornaments><accidental-mark>double-sharp</accidental-mark></ornaments>",
         -1, -1},
        {"long inverted mordent", "<ornaments><inverted-mordent long=\"yes\"/></ornaments>", 12, -1},
        {"long mordent", "<ornaments><mordent long=\"yes\"/></ornaments>", 47, -1},
        {"delayed turn", "<ornaments><delayed-turn/></ornaments>", 46, -1},
        {"wavy line below", "<ornaments><wavy-line type=\"start\" placement=\"below\"/></ornaments>", -1, 9},
        {"up-bow below", "<technical><up-bow placement=\"below\"/></technical>", -1, 24},
        {"artificial harmonic", "<technical><harmonic><artificial/></harmonic></technical>", 31, -1},
        {"hammer-on start", "<technical><hammer-on type=\"start\">H</hammer-on></technical>", 55, -1},
        {"natural accidental mark below", "<accidental-mark placement=\"below\">natural</accidental-mark>", -1, 1},
        {"tremolo of 3", "<ornaments><tremolo>3</tremolo></ornaments>", kEither, 3},
        {"tremolo of 5", "<ornaments><tremolo>5</tremolo></ornaments>", kEither, 65},
        {"fingering 3", "<technical><fingering>3</fingering></technical>", kEither, 15},
        {"fingering 7 is dropped", "<technical><fingering>7</fingering></technical>", -1, -1},
        {"fingering 0 is dropped", "<technical><fingering>0</fingering></technical>", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        ASSERT_EQ(Convert(OnePart({FourQuarters(Notations(c.notations))})), 1);
        const auto notes = Records(0, KindNote);
        // Must be fatal, because the checks below index notes 0 and 1.
        ASSERT_EQ(notes.size(), 4u);
        if (c.above == kEither) {
            // The mark is in one place or the other.
            const int code = c.below;
            EXPECT_TRUE(PlaceCode(notes[0], 0) == code || PlaceCode(notes[0], 1) == code)
                << PlaceCode(notes[0], 0) << " / " << PlaceCode(notes[0], 1);
        } else {
            EXPECT_EQ(PlaceCode(notes[0], 0), c.above);
            EXPECT_EQ(PlaceCode(notes[0], 1), c.below);
        }
        // 0xC0 covers both in-use bits, 0x80 and 0x40, so this shows the marks did not spill onto
        // the neighbouring note.
        EXPECT_EQ(notes[1][14] & 0xC0, 0) << "the next note has no marks";
    }
}

// The tuplet byte packs the actual count in the high four bits and the normal count in the low
// four, so 5 in 4 is 0x54 and 15 in 1 is 0xF1. A count outside 1 to 15 on either side rejects the
// pair as a whole, and the byte keeps the 0x32 that came from the 3 in 2 time modification.
TEST_F(XmlMarksConversion, TupletNotationCountsOutsideOneToFifteenLeaveTheByte)
{
    struct Case {
        const char* name;
        int actual, normal;
        uint8_t expected;
    } cases[] = {
        {"5 in 4", 5, 4, 0x54},
        {"15 in 1", 15, 1, 0xF1},
        {"16 in 4", 16, 4, 0x32},
        {"0 in 2", 0, 2, 0x32},
        {"3 in -1", 3, -1, 0x32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        // The time modification stays at 3 in 2 in every case, so a result of 0x32 means the
        // tuplet notation was passed over.
        const std::string tuplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                                   "</time-modification>" +
                                   Notations("<tuplet type=\"start\"><tuplet-actual><tuplet-number>" +
                                             std::to_string(c.actual) + "</tuplet-number></tuplet-actual>"
                                             "<tuplet-normal><tuplet-number>" + std::to_string(c.normal) +
                                             "</tuplet-number></tuplet-normal></tuplet>");
        ASSERT_EQ(Convert(OnePart({FourQuarters(tuplet)})), 1);
        EXPECT_EQ(EventTuplet(Records(0, KindNote)[0].data()), c.expected);
    }
}

// The backup of 4 quarters returns to time 0 for the second row; the half note there takes 2 ×
// 240, which puts the mf at 480. The expected row is 1 because rows count from 0 while the XML
// staff number is 2. Both rows belong to one part, so Convert still returns 1 and the staff is 0.
TEST_F(XmlMarksConversion, DynamicsOfANoteSitOnItsRowAtItsTime)
{
    // Row 2 of a two-row part: a half note, then a quarter at 480 with mf; row 1 has quarters.
    const std::string measure =
        "<attributes><divisions>1</divisions><staves>2</staves></attributes>" + FourQuarters() +
        "<backup><duration>4</duration></backup>" + NoteXml("C", 3, 2, "<staff>2</staff>") +
        NoteXml("D", 3, 1, "<staff>2</staff>" + Notations("<dynamics><mf/></dynamics>"));
    ASSERT_EQ(Convert(ScoreXml("", PartXml(MeasureXml(measure), 0))), 1);
    const auto marks = Records(0, KindMark);
    ASSERT_EQ(marks.size(), 1u);
    const uint8_t* mark = marks[0].data();
    EXPECT_EQ(EventLength(mark), 16);
    EXPECT_EQ(mark[5], 132);
    EXPECT_EQ(EventStaff(mark), 0);
    EXPECT_EQ(EventRow(mark), 1);
    EXPECT_EQ(EventTime(mark), 480);
    EXPECT_EQ(MarkVertical(mark), -3);
    EXPECT_EQ(mark[8], CurrentColors->choice[6]);
}

// A direction has no time of its own here: it takes the position reached in the measure, 480 after
// two quarters. Different names may share a code, as fz and rfz do with 170, yet rf gets 133, so
// names must not be matched by their opening letters.
TEST_F(XmlMarksConversion, DirectionDynamics)
{
    struct Case {
        const char* dynamic;
        uint8_t code;
    } cases[] = {
        {"p", 130}, {"sfp", 138}, {"rf", 133}, {"pppppp", 128}, {"fz", 170}, {"rfz", 170}, {"sf", 171},
        {"sffz", 137}, {"ffff", 135}, {"mp", 131},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dynamic);
        FreshScore();
        // The explicit std::string is needed because two character pointers cannot be added.
        const std::string direction = std::string("<direction><direction-type><dynamics><") + c.dynamic +
                                      "/></dynamics></direction-type></direction>";
        const std::string measure = NoteXml("C", 4, 1) + NoteXml("D", 4, 1) + direction + NoteXml("E", 4, 1) +
                                    NoteXml("F", 4, 1);
        ASSERT_EQ(Convert(OnePart({measure})), 1);
        const auto marks = Records(0, KindMark);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0][5], c.code);
        EXPECT_EQ(EventTime(marks[0].data()), 480);
        EXPECT_EQ(EventRow(marks[0].data()), 0);
    }
}

// The conversion must still succeed with a direction that has only words. Just mark records are
// ruled out, not other kinds.
TEST_F(XmlMarksConversion, DirectionWithoutDynamicsMakesNothing)
{
    const std::string direction = "<direction><direction-type><words>dolce</words></direction-type></direction>";
    ASSERT_EQ(Convert(OnePart({direction + FourQuarters()})), 1);
    EXPECT_TRUE(Records(0, KindMark).empty());
}

// The tie record is kept in the measure where the tie starts, so measure 2 has it and measure 3
// has none. Its end time of 0 counts from the start of the next measure, which the 0x80 bit in
// byte 6 signals.
TEST_F(XmlMarksConversion, TieAcrossMeasures)
{
    const std::string start = "<tie type=\"start\"/>" + Notations("<tied type=\"start\"/>");
    const std::string stop = "<tie type=\"stop\"/>" + Notations("<tied type=\"stop\"/>");
    const std::string last = NoteXml("C", 4, 1) + NoteXml("D", 4, 1) + NoteXml("E", 4, 1) + NoteXml("G", 4, 1, start);
    ASSERT_EQ(Convert(OnePart({FourQuarters(), FourQuarters(), last, NoteXml("G", 4, 1, stop) + NoteXml("A", 4, 3)})),
              1);
    for (int m : {0, 1, 3})
        EXPECT_TRUE(Records(m, KindTie).empty()) << "measure " << m;
    const auto ties = Records(2, KindTie);
    ASSERT_EQ(ties.size(), 1u);
    const uint8_t* tie = ties[0].data();
    EXPECT_EQ(EventLength(tie), 18);
    EXPECT_EQ(tie[6] & 0x80, 0x80) << "the tie crosses into the next measure";
    EXPECT_EQ(EventTime(tie), 720);
    EXPECT_EQ(TieEndTime(tie), 0);
    EXPECT_EQ(tie[8], CurrentColors->choice[6]);
    const auto before = Records(2, KindNote);
    const auto after = Records(3, KindNote);
    // The low two bits of a note's byte 6 tell its part in a tie: 0x01 for the note that starts
    // it, 0x02 for the one that ends it. The A after the stop has neither.
    EXPECT_EQ(before[3][6] & 0x03, 0x01);
    EXPECT_EQ(after[0][6] & 0x03, 0x02);
    EXPECT_EQ(after[1][6] & 0x03, 0x00);
}

// Two tied pitches give a single tie record here. The second start, on E, replaces the one on C,
// and the first stop, on C, closes it, so the flagged notes have pitches 64 and 60. The stop on
// the second E then finds nothing open.
TEST_F(XmlMarksConversion, ChordTiedToAChordJoinsItsLastStartToTheFirstStop)
{
    const std::string chord = "<chord/>";
    // The chord notes are written out by hand because the chord element has to come before the
    // pitch, and NoteXml puts its extra text after the duration.
    const std::string measure =
        NoteXml("C", 4, 2, "<tie type=\"start\"/>") + "<note>" + chord +
        "<pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><tie type=\"start\"/></note>" +
        NoteXml("C", 4, 2, "<tie type=\"stop\"/>") + "<note>" + chord +
        "<pitch><step>E</step><octave>4</octave></pitch><duration>2</duration><tie type=\"stop\"/></note>";
    ASSERT_EQ(Convert(OnePart({measure})), 1);
    const auto ties = Records(0, KindTie);
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_EQ(EventTime(ties[0].data()), 0);
    EXPECT_EQ(TieEndTime(ties[0].data()), 480);
    const auto notes = Records(0, KindNote);
    ASSERT_EQ(notes.size(), 4u);
    // The counts keep the checks inside the loop from passing unnoticed when no note carries a
    // flag, and limit each flag to one note.
    int starts = 0, ends = 0;
    for (const auto& note : notes) {
        if (note[6] & 0x01) {
            ++starts;
            EXPECT_EQ(EventTime(note.data()), 0);
            EXPECT_EQ(NotePitch(note.data()), 64) << "the E started the tie";
        }
        if (note[6] & 0x02) {
            ++ends;
            EXPECT_EQ(EventTime(note.data()), 480);
            EXPECT_EQ(NotePitch(note.data()), 60) << "the C stopped it";
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

// The first part leaves a tie open on its D at 240, and the second part begins with a stop. Open
// ties must be forgotten between parts. The D must not keep a start flag either, so a note is
// flagged only once its tie is complete.
TEST_F(XmlMarksConversion, TieLeftOpenInOnePartIsNotClosedByTheNext)
{
    const std::string first = PartXml("<measure number=\"1\">" + kAttributes +
                                          FourQuarters("", "<tie type=\"start\"/>") + "</measure>",
                                      0);
    const std::string second = PartXml("<measure number=\"1\">" + kAttributes +
                                           FourQuarters("<tie type=\"stop\"/>") + "</measure>",
                                       1);
    ASSERT_EQ(Convert(ScoreXml("", first + second)), 2);
    EXPECT_TRUE(Records(0, KindTie).empty());
    for (const auto& note : Records(0, KindNote))
        EXPECT_EQ(note[6] & 0x03, 0) << "staff " << int(EventStaff(note.data())) << " time " << EventTime(note.data());
}

// Slurs are paired by number, and a record appears only when both ends are found, in the measure
// of the start. With two starts of number 1, at 0 and 240, the stop takes the later, leaving one
// slur at 240. With numbers 1 and 2 open together, each stop closes its own.
TEST_F(XmlMarksConversion, SlursByNumber)
{
    struct Case {
        const char* name;
        std::vector<std::string> measures;
        std::vector<int> slurTimes;   // the slurs of measure 1, by time
        // Measures from the start of the first slur to its end; a negative value skips the check.
        int span;
    } cases[] = {
        {"number 1 from measure 1 to 2",
         {FourQuarters(Notations("<slur type=\"start\" number=\"1\"/>")),
          FourQuarters(Notations("<slur type=\"stop\" number=\"1\"/>"))},
         {0},
         1},
        {"a second start with the same number: the stop closes the later",
         {FourQuarters(Notations("<slur type=\"start\" number=\"1\"/>"),
                       Notations("<slur type=\"start\" number=\"1\"/>")),
          FourQuarters(Notations("<slur type=\"stop\" number=\"1\"/>"))},
         {240},
         1},
        {"two numbers open at once",
         {FourQuarters(Notations("<slur type=\"start\" number=\"1\"/>"),
                       Notations("<slur type=\"start\" number=\"2\"/><slur type=\"stop\" number=\"1\"/>")),
          FourQuarters(Notations("<slur type=\"stop\" number=\"2\"/>"))},
         {0, 240},
         -1},
        {"a stop without a start", {FourQuarters(Notations("<slur type=\"stop\" number=\"1\"/>"))}, {}, 0},
        {"a start never stopped", {FourQuarters(Notations("<slur type=\"start\"/>"))}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        ASSERT_EQ(Convert(OnePart(c.measures)), 1);
        const auto slurs = MarksOfCode(0, 33);
        // Fatal, since the loop indexes slurTimes by the slur's position. It also expects the
        // slurs in rising order of time.
        ASSERT_EQ(slurs.size(), c.slurTimes.size());
        for (size_t i = 0; i < slurs.size(); ++i) {
            EXPECT_EQ(EventLength(slurs[i].data()), 28);
            EXPECT_EQ(EventTime(slurs[i].data()), c.slurTimes[i]);
        }
        if (c.span >= 0 && !slurs.empty())
            EXPECT_EQ(EvI16(slurs[0].data(), kLineMarkEndMeasure), c.span);
        // Goes by the score's own measure count rather than the case's, so a record in any later
        // measure is noticed too.
        for (int m = 1; m < CurrentDocument->header.measureCount; ++m)
            EXPECT_TRUE(MarksOfCode(m, 33).empty()) << "measure " << m;
    }
}

// The wedge opens before the first note of measure 1 and stops after the last note of measure 2,
// so the single record belongs to measure 1 and its end lies one measure on.
TEST_F(XmlMarksConversion, WedgesBecomeHairpins)
{
    auto wedge = [](const char* type) {
        return std::string("<direction><direction-type><wedge type=\"") + type + "\"/></direction-type></direction>";
    };
    struct Case {
        const char* name;
        const char* type;
        bool stopped;
        // Expected low bit of byte 26, which tells the direction: 0 for a crescendo, 1 for a
        // diminuendo. It is not looked at when the wedge is never stopped.
        uint8_t bit;
    } cases[] = {
        {"crescendo", "crescendo", true, 0},
        {"diminuendo", "diminuendo", true, 1},
        {"a crescendo never stopped", "crescendo", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshScore();
        ASSERT_EQ(Convert(OnePart({FourQuarters(), wedge(c.type) + FourQuarters(),
                                   FourQuarters() + (c.stopped ? wedge("stop") : ""), FourQuarters()})),
                  1);
        for (int m : {0, 2, 3})
            EXPECT_TRUE(MarksOfCode(m, 29).empty()) << "measure " << m;
        const auto hairpins = MarksOfCode(1, 29);
        // A wedge without a stop leaves no record, so there are no bytes to check.
        if (!c.stopped) {
            EXPECT_TRUE(hairpins.empty());
            continue;
        }
        ASSERT_EQ(hairpins.size(), 1u);
        const uint8_t* h = hairpins[0].data();
        EXPECT_EQ(EventLength(h), 28);
        EXPECT_EQ(EventTime(h), 0);
        EXPECT_EQ(EvI16(h, kLineMarkStartHeight), -1);
        EXPECT_EQ(EvI16(h, kLineMarkControlX), EvI16(h, kLineMarkStartX));
        EXPECT_EQ(EvI16(h, kLineMarkEndMeasure), 1) << "ends in the next measure";
        // The stop follows four quarters, 4 × 240 = 960, which is the very end of measure 2. The
        // stored value is a horizontal position within that measure, not a time, hence the
        // conversion.
        EXPECT_EQ(EvI16(h, kLineMarkEndX), TimeToMeasureX(960, DocumentMeasure(2)));
        EXPECT_EQ(EvI16(h, kLineMarkEndHeight), 7);
        EXPECT_EQ(h[26] & 1, c.bit);
    }
}

}  // namespace
