// MusicXML export of notes: pitch, duration, ties, type, dots, accidentals,
// tuplets, stems, noteheads, beams and the notations (ties, slurs, tuplet
// brackets, marks, and the trills, wavy lines, glissandi and arpeggios that
// start and stop on notes), from scores built here record by record.
#include "XmlExportFixture.h"

namespace {

using namespace xmltest;

// Each step of the duration code halves the length: the tests expect 960 for code 1, 480 for the
// half note of code 2, 240 for a quarter, 120 for this one and 30 for code 6.
constexpr int kEighthCode = 4;

// The lines of the note element that holds `part`, from "<note>" to "</note>";
// empty when no note holds it. `skip` notes holding it are passed over first.
Lines NoteHolding(const Lines& lines, const Lines& part, int skip = 0)
{
    // Finds the part first and then widens to the element around it, so the part may be a single
    // line or a run of lines from inside the note.
    int from = 0;
    for (;;) {
        const int at = Find(lines, part, from);
        if (at < 0)
            return {};
        // Walks back to the nearest opening line at or before the match. The match itself may be
        // that line, and start drops to -1 when there is none.
        int start = at;
        while (start >= 0 && lines[start] != L"<note>")
            --start;
        const int end = Find(lines, {L"</note>"}, at);
        if (start < 0 || end < 0)
            return {};
        // The counter is compared before it is lowered, so a skip of 0 returns the first match and
        // a skip of 1 the second.
        if (skip-- == 0)
            return Lines(lines.begin() + start, lines.begin() + end + 1);
        // Going on from the closing line keeps a note that holds the part twice from using up two
        // skips.
        from = end;
    }
}

// The note elements of a measure, each as its lines.
std::vector<Lines> NotesOf(const Lines& measure)
{
    std::vector<Lines> notes;
    for (size_t at = 0; at < measure.size(); ++at) {
        if (measure[at] != L"<note>")
            continue;
        const int end = Find(measure, {L"</note>"}, static_cast<int>(at));
        // A note without its closing line ends the scan and is left out, so the size checks in the
        // tests fail on it.
        if (end < 0)
            break;
        notes.emplace_back(measure.begin() + at, measure.begin() + end + 1);
        // The loop's own increment then steps past the closing line, so the scan goes on behind
        // the whole note.
        at = static_cast<size_t>(end);
    }
    return notes;
}

// The lines between "  <notations>" and "  </notations>" of a note.
Lines NotationsOf(const Lines& note)
{
    // The match is on whole lines with their two leading spaces, so the same text at another depth
    // is not found.
    const int open = Find(note, {L"  <notations>"});
    const int close = Find(note, {L"  </notations>"});
    // Since open is at least 0 here, a missing closing line (-1) is caught by the same comparison.
    // The marker text keeps a note without the element apart from one whose element is empty:
    // comparing with Lines{} therefore also proves that the element was written.
    if (open < 0 || close < open)
        return {L"(no notations)"};
    return Lines(note.begin() + open + 1, note.begin() + close);
}

// Builds the records these tests share on top of the export fixture. One rule ties them together:
// a time of 240 is a quarter note and x is 10 + time / 8, so the beats of a measure lie at 10, 40,
// 70 and 100. Spanner ends, slur ends and beam groups are given by x and have to be worked out the
// same way to meet a note.
class XmlNotes : public XmlExport {
protected:
    // A note of the duration code at the time, x = 10 + time / 8.
    static Record NoteOf(int code, int time, int pitch = 60, int voice = 0)
    {
        // Voices count from 0 here and from 1 in the export, so voice 2 comes out as 3. Byte 15
        // holds the pitch, with 60 as middle C.
        return Record(KindNote, static_cast<uint8_t>(code), time, 0, 0, voice).Byte(15, pitch);
    }

    // A spanner mark (code 34 and 53 to 55) at `time`, ending `measures`
    // measures later at the position of a note of that measure at `endTime`,
    // its two ends `rise` staff steps apart. Records put later at the same time
    // stand before those put earlier: notes go in first.
    Record Spanner(int code, int time, int measures, int endTime, int rise, int measure)
    {
        // This is null when the end lies past the last measure, as in the test of a trill five
        // measures long in a score of two. The offset then counts as 0 and the mark can still be
        // built.
        const MeasureNode* end = DocumentMeasure(measure + measures);
        const int endX = 10 + endTime / 8 + (end ? end->attr.leftOffset : 0);
        // Both ends include the left offset of their own measure, which may differ between the
        // two. An endTime of 240 gives 10 + 30 = 40 plus the offset, and -80 gives 10 - 10 = 0, a
        // place left of the first beat. The heights are 0 and rise, so a negative rise slopes the
        // other way.
        return Mark(code, time)
            .Word(kLineMarkStartX, 10 + time / 8 + Measure(measure).leftOffset)
            .Word(16, 0)
            .Word(22, rise)
            .Word(kLineMarkEndMeasure, measures)
            .Word(kLineMarkEndX, endX);
    }

    // Quarter notes on the four beats of every measure.
    void QuarterNotes(int measures)
    {
        // Each quarter lasts 240, so the four notes fill their measure. In the lists made by
        // NotesOf, index n is then beat n + 1.
        for (int m = 0; m < measures; ++m)
            for (int beat = 0; beat < 4; ++beat)
                Put(m, NoteOf(3, beat * 240));
    }
};

// ---------------------------------------------------------------------------
// The note element

TEST_F(XmlNotes, MiddleCIsOneCompleteNoteElement)
{
    Staves(1, 1);
    Put(0, Note(0));
    const Lines measure = MeasureOf(Export(), 1, 0);
    ASSERT_EQ(result, 1);
    // The whole element is spelled out to pin the order of its lines. The notations element is
    // expected even though this note has nothing to put in it, and NotationsOf relies on that.
    const Lines expected = {
        L"<note>",
        L"  <pitch>",
        L"    <step>C</step>",
        L"    <octave>4</octave>",
        L"  </pitch>",
        L"  <duration>240</duration>",
        L"  <voice>1</voice>",
        L"  <type>quarter</type>",
        L"  <stem>up</stem>",
        L"  <staff>1</staff>",
        L"  <notations>",
        L"  </notations>",
        L"</note>",
    };
    EXPECT_GE(Find(measure, expected), 0);
    EXPECT_EQ(Count(measure, L"<note>"), 1) << "a measure with a note gets no filling rest";
}

TEST_F(XmlNotes, EveryPartOfANoteStandsInItsPlace)
{
    // Several bytes carry two values. Byte 5 has the duration code in its low half and the
    // notehead code in its high half. Byte 6 is 0x13: 0x01 ties to the next note, 0x02 to the
    // previous one and 0x10 marks the note as beamed. Byte 13 is 0x32, three notes in the time of
    // two.
    Staves(1, 1);
    // C sharp tied both ways, dotted eighth of a triplet, cautionary, stem
    // down, x notehead, voice 3, beamed without a beam group.
    Put(0, NoteOf(kEighthCode, 0, 61, 2)
               .Byte(5, kEighthCode | 4 << 4)
               .Byte(6, 0x13)
               .Byte(7, 0x10)
               .Byte(13, 0x32)
               .Byte(14, 1)
               .Byte(20, 0x80)
               .Byte(21, 1));
    const Lines measure = MeasureOf(Export(), 1, 0);
    ASSERT_EQ(result, 1);
    // The duration takes in both the dot and the tuplet: an eighth is 120, dotted it is 180, and
    // two thirds of that is 120 again. The ties appear twice, as tie lines after the duration and
    // as tied lines in the notations, with the stop before the start in both places.
    const Lines expected = {
        L"<note>",
        L"  <pitch>",
        L"    <step>C</step>",
        L"    <alter>1</alter>",
        L"    <octave>4</octave>",
        L"  </pitch>",
        L"  <duration>120</duration>",
        L"  <tie type=\"stop\"/>",
        L"  <tie type=\"start\"/>",
        L"  <voice>3</voice>",
        L"  <type>eighth</type>",
        L"  <dot/>",
        L"  <accidental cautionary=\"yes\">sharp</accidental>",
        L"  <time-modification>",
        L"    <actual-notes>3</actual-notes>",
        L"    <normal-notes>2</normal-notes>",
        L"  </time-modification>",
        L"  <stem>down</stem>",
        L"  <notehead>x</notehead>",
        L"  <staff>1</staff>",
        L"  <notations>",
        L"    <tied type=\"stop\"/>",
        L"    <tied type=\"start\"/>",
        L"  </notations>",
        L"</note>",
    };
    // Comparing the whole element, not searching in it, is what shows that no beam or tuplet line
    // was added anywhere.
    EXPECT_EQ(NoteHolding(measure, {L"  <pitch>"}), expected)
        << "a beamed note without a beam group writes no beam and no tuplet bracket";
}

TEST_F(XmlNotes, PitchDurationTypeDotsAndTheOtherLinesOfANote)
{
    // The expected lines must follow each other without a gap, so a row also shows what is absent:
    // a type line directly before the stem line means no accidental and no dot. The lengths are
    // 240 + 120 = 360 for the dotted quarter, 480 + 240 + 120 = 840 for the double-dotted half and
    // 240 * 2 / 3 = 160 for the triplet quarter.
    struct Row {
        const char* what;
        Record note;
        Lines lines;   // standing together in the note element
    } rows[] = {
        {"C sharp", Note(0).Byte(15, 61).Byte(21, 1),
         {L"    <step>C</step>", L"    <alter>1</alter>", L"    <octave>4</octave>"}},
        {"D flat", Note(0).Byte(15, 61).Byte(21, 2),
         {L"    <step>D</step>", L"    <alter>-1</alter>", L"    <octave>4</octave>"}},
        {"D flat's accidental", Note(0).Byte(15, 61).Byte(21, 2),
         {L"  <type>quarter</type>", L"  <accidental cautionary=\"no\">flat</accidental>", L"  <stem>up</stem>"}},
        {"61 without an accidental in C major", Note(0).Byte(15, 61),
         {L"    <step>D</step>", L"    <alter>-1</alter>", L"    <octave>4</octave>", L"  </pitch>",
          L"  <duration>240</duration>", L"  <voice>1</voice>", L"  <type>quarter</type>", L"  <stem>up</stem>"}},
        {"double sharp", Note(0).Byte(15, 62).Byte(21, 4),
         {L"    <step>C</step>", L"    <alter>2</alter>"}},
        {"double flat", Note(0).Byte(15, 60).Byte(21, 5),
         {L"    <step>D</step>", L"    <alter>-2</alter>"}},
        {"a shown natural", Note(0).Byte(15, 64).Byte(21, 3),
         {L"    <step>E</step>", L"    <octave>4</octave>"}},
        {"a shown natural's accidental", Note(0).Byte(15, 64).Byte(21, 3),
         {L"  <accidental cautionary=\"no\">natural</accidental>"}},
        {"accidental codes 6 and 7 write none", Note(0).Byte(15, 64).Byte(21, 6),
         {L"  <type>quarter</type>", L"  <stem>up</stem>"}},
        {"the lowest pitch", Note(0).Byte(15, 0), {L"    <step>C</step>", L"    <octave>-1</octave>"}},
        {"the highest pitch", Note(0).Byte(15, 127), {L"    <step>G</step>", L"    <octave>9</octave>"}},
        {"dotted quarter", Note(0).Byte(14, 1),
         {L"  <duration>360</duration>", L"  <voice>1</voice>", L"  <type>quarter</type>", L"  <dot/>",
          L"  <stem>up</stem>"}},
        {"double-dotted half", NoteOf(2, 0).Byte(14, 2),
         {L"  <duration>840</duration>", L"  <voice>1</voice>", L"  <type>half</type>", L"  <dot/>", L"  <dot/>",
          L"  <stem>up</stem>"}},
        {"quarter-note triplet", Note(0).Byte(13, 0x32),
         {L"  <duration>160</duration>", L"  <voice>1</voice>", L"  <type>quarter</type>", L"  <time-modification>",
          L"    <actual-notes>3</actual-notes>", L"    <normal-notes>2</normal-notes>", L"  </time-modification>"}},
        {"whole note", NoteOf(1, 0), {L"  <duration>960</duration>", L"  <voice>1</voice>", L"  <type>whole</type>"}},
        {"32nd note", NoteOf(6, 0), {L"  <duration>30</duration>", L"  <voice>1</voice>", L"  <type>32nd</type>"}},
        {"tied to the next", Note(0).Byte(6, 0x01),
         {L"  <duration>240</duration>", L"  <tie type=\"start\"/>", L"  <voice>1</voice>"}},
        {"tied to the next, notations", Note(0).Byte(6, 0x01),
         {L"  <notations>", L"    <tied type=\"start\"/>", L"  </notations>"}},
        {"tied from the previous", Note(0).Byte(6, 0x02),
         {L"  <duration>240</duration>", L"  <tie type=\"stop\"/>", L"  <voice>1</voice>"}},
        {"no stem", Note(0).Byte(20, 0xC0), {L"  <stem>none</stem>", L"  <staff>1</staff>"}},
        {"stem down", Note(0).Byte(20, 0x80), {L"  <stem>down</stem>", L"  <staff>1</staff>"}},
        {"second voice", Note(0, 1), {L"  <voice>2</voice>"}},
        {"a tuplet byte without its actual count is no tuplet", Note(0).Byte(13, 0x02),
         {L"  <duration>240</duration>", L"  <voice>1</voice>", L"  <type>quarter</type>", L"  <stem>up</stem>"}},
    };
    // The size of the score comes from the table, so a new row needs no other change. Row m goes
    // into measure m, and a single export serves them all.
    const int count = int(sizeof rows / sizeof rows[0]);
    Staves(1, count);
    for (int m = 0; m < count; ++m)
        Put(m, rows[m].note);
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    // The trace names the row, because the failing line of code is the same for every one of them.
    for (int m = 0; m < count; ++m) {
        SCOPED_TRACE(rows[m].what);
        EXPECT_GE(Find(MeasureOf(lines, 1, m), rows[m].lines), 0);
    }
}

TEST_F(XmlNotes, NoteheadCodes)
{
    // Entries without an initialiser are null, so code 0 and codes 10 to 15 all stand for "no
    // notehead line".
    const wchar_t* const heads[16] = {
        nullptr,
        L"  <notehead>diamond</notehead>",
        L"  <notehead>triangle</notehead>",
        L"  <notehead>square</notehead>",
        L"  <notehead>x</notehead>",
        L"  <notehead>circle-x</notehead>",
        L"  <notehead>cross</notehead>",
        L"  <notehead>slash</notehead>",
        L"  <notehead filled=\"no\">diamond</notehead>",
        L"  <notehead>none</notehead>",
    };
    Staves(1, 16);
    // The code goes into the high half of byte 5 and leaves the duration code in the low half
    // alone: code 15 with a quarter gives 0xF3.
    for (int code = 0; code < 16; ++code)
        Put(code, Note(0).Byte(5, kQuarterCode | code << 4));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE("notehead " + std::to_string(code));
        const Lines measure = MeasureOf(lines, 1, code);
        // Without a notehead the stem and staff lines must touch. With one, it has to stand
        // exactly between them.
        if (heads[code])
            EXPECT_GE(Find(measure, {L"  <stem>up</stem>", heads[code], L"  <staff>1</staff>"}), 0);
        else
            EXPECT_GE(Find(measure, {L"  <stem>up</stem>", L"  <staff>1</staff>"}), 0);
        // The count covers the whole measure, so a second notehead line, or one with unexpected
        // attributes, fails as well.
        EXPECT_EQ(CountContaining(measure, L"<notehead"), heads[code] ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Beams, tuplet brackets, chords and slurs

TEST_F(XmlNotes, ABeamedEighthTripletBeginsContinuesAndEndsItsGroupAndBracket)
{
    // The notes are the same in both passes. Bit 0x02 in byte 7 of the group is all that changes,
    // and the bracket attribute of the tuplet start is all that may differ in the output.
    for (const bool bracket : {true, false}) {
        SCOPED_TRACE(bracket ? "the group shows its bracket" : "the group hides its bracket");
        // The second pass needs an empty document, or the records of the first would still be in
        // the measure and the count of three notes would fail.
        FreshDocument();
        Staves(1, 1);
        // The group spans the three notes' positions 10, 20 and 30.
        Put(0, Record(KindBeamGroup, 3, 0).Byte(7, bracket ? 0x02 : 0).Word(14, 10).Word(16, 30));
        // Times 0, 80 and 160 give x = 10, 20 and 30, so the first and last note lie exactly on
        // the two ends of the group. The step of 80 is the length of a triplet eighth, 120 * 2 /
        // 3.
        for (int n = 0; n < 3; ++n)
            Put(0, NoteOf(kEighthCode, n * 80).Byte(6, 0x10).Byte(13, 0x32));
        const std::vector<Lines> notes = NotesOf(MeasureOf(Export(), 1, 0));
        ASSERT_EQ(result, 1);
        ASSERT_EQ(notes.size(), 3u);
        // Beam lines are indented by one space, unlike the two spaces of the lines around them.
        // The comparison is exact, so the strings must keep that.
        const wchar_t* const beams[] = {L" <beam number=\"1\">begin</beam>", L" <beam number=\"1\">continue</beam>",
                                        L" <beam number=\"1\">end</beam>"};
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("note " + std::to_string(n + 1));
            // The run of three lines pins the place of the beam: after the staff and directly
            // before the notations.
            EXPECT_GE(Find(notes[n], {L"  <staff>1</staff>", beams[n], L"  <notations>"}), 0);
            EXPECT_GE(Find(notes[n], {L"  <duration>80</duration>"}), 0);
        }
        EXPECT_EQ(NotationsOf(notes[0]),
                  Lines{bracket ? L"    <tuplet type=\"start\" bracket=\"yes\" show-number=\"actual\"/>"
                                : L"    <tuplet type=\"start\" bracket=\"no\" show-number=\"actual\"/>"});
        // The middle note lies inside the bracket but neither opens nor closes it, so its
        // notations are present and empty.
        EXPECT_EQ(NotationsOf(notes[1]), Lines{});
        EXPECT_EQ(NotationsOf(notes[2]), Lines{L"    <tuplet type=\"stop\" placement=\"above\"/>"});
    }
}

TEST_F(XmlNotes, AChordWritesItsBeamSlursAndBracketOnItsFirstNoteOnly)
{
    Staves(1, 1);
    // Slur ends include the left offset of the measure, while the x values of the beam group do
    // not. The same two notes are therefore 10 and 30 for the group but 10 + left and 30 + left
    // for the slur.
    const int left = Measure(0).leftOffset;
    Put(0, Record(KindBeamGroup, 3, 0).Byte(7, 0x02).Word(14, 10).Word(16, 30));
    // A slur from the chord to the last note.
    Put(0, Mark(33, 0).Word(kLineMarkStartX, 10 + left).Word(kLineMarkEndX, 30 + left));
    // Put last, stands first: the chord's main note, then its members.
    Put(0, NoteOf(kEighthCode, 0, 67).Byte(6, 0x50).Byte(13, 0x32));
    // Byte 6 is 0x50 for the chord's members, the beam bit 0x10 plus 0x40 for belonging to a
    // chord. The main note has 0x10 alone.
    Put(0, NoteOf(kEighthCode, 0, 64).Byte(6, 0x50).Byte(13, 0x32));
    // Put after G and E, this C stands before both, which makes it the main note. The export then
    // runs C, E, G.
    Put(0, NoteOf(kEighthCode, 0, 60).Byte(6, 0x10).Byte(13, 0x32));
    Put(0, NoteOf(kEighthCode, 80, 62).Byte(6, 0x10).Byte(13, 0x32));
    Put(0, NoteOf(kEighthCode, 160, 64).Byte(6, 0x10).Byte(13, 0x32));
    const std::vector<Lines> notes = NotesOf(MeasureOf(Export(), 1, 0));
    ASSERT_EQ(result, 1);
    // Three notes of the chord and two single ones. Index 0 is the main note, 1 and 2 are its
    // members, 3 and 4 the notes that follow.
    ASSERT_EQ(notes.size(), 5u);

    EXPECT_EQ(Find(notes[0], {L"  <chord/>"}), -1);
    EXPECT_GE(Find(notes[0], {L"    <step>C</step>"}), 0);
    EXPECT_GE(Find(notes[0], {L" <beam number=\"1\">begin</beam>"}), 0);
    // The order within the notations is checked too: the slur comes before the tuplet, here at the
    // start and again on the last note.
    EXPECT_EQ(NotationsOf(notes[0]), (Lines{L"    <slur type=\"start\"/>",
                                            L"    <tuplet type=\"start\" bracket=\"yes\" show-number=\"actual\"/>"}));
    const wchar_t* const members[] = {L"    <step>E</step>", L"    <step>G</step>"};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("chord member " + std::to_string(n));
        // A result of 0 ties the run to the top of the element, so the chord line must come right
        // after the opening line and before the pitch.
        EXPECT_EQ(Find(notes[n], {L"<note>", L"  <chord/>", L"  <pitch>", members[n - 1]}), 0);
        EXPECT_EQ(CountContaining(notes[n], L"<beam"), 0);
        // The members carry the same beam bit and tuplet byte as the main note and stand at the
        // same x, yet nothing of the beam, slur or bracket may be repeated on them.
        EXPECT_EQ(NotationsOf(notes[n]), Lines{});
    }
    EXPECT_GE(Find(notes[3], {L" <beam number=\"1\">continue</beam>"}), 0);
    EXPECT_EQ(NotationsOf(notes[4]),
              (Lines{L"    <slur type=\"stop\"/>", L"    <tuplet type=\"stop\" placement=\"above\"/>"}));
}

TEST_F(XmlNotes, SlurStopsComeBeforeSlurStartsOnANote)
{
    Staves(1, 2);
    // Each end of a slur is measured with the offset of the measure it lies in, so the slur that
    // crosses the bar line needs both values.
    const int left0 = Measure(0).leftOffset;
    const int left1 = Measure(1).leftOffset;
    // One slur from beat 1 to beat 3, the next from beat 3 into the next
    // measure's first beat; one of another voice over beat 3 is not this note's.
    Put(0, Mark(33, 0).Word(kLineMarkStartX, 10 + left0).Word(kLineMarkEndX, 70 + left0));
    // Beat 3 is at time 480, so x is 480 / 8 + 10 = 70. The end x of 10 belongs to the following
    // measure, as the end measure word of 1 says.
    Put(0, Mark(33, 480).Word(kLineMarkStartX, 70 + left0).Word(kLineMarkEndMeasure, 1).Word(kLineMarkEndX, 10 + left1));
    // The low bits of byte 2 hold the voice, so this slur belongs to the second voice. It starts
    // at the same x as the one before it, which leaves the voice as the way to tell them apart.
    Put(0, Mark(33, 480).Byte(2, KindMark | 1).Word(kLineMarkStartX, 70 + left0).Word(kLineMarkEndX, 100 + left0));
    // The notes go in after the slurs here, so they stand before the slurs of the same time. The
    // spanner tests below do it the other way round.
    QuarterNotes(2);
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const std::vector<Lines> first = NotesOf(MeasureOf(lines, 1, 0));
    const std::vector<Lines> second = NotesOf(MeasureOf(lines, 1, 1));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(NotationsOf(first[0]), Lines{L"    <slur type=\"start\"/>"});
    EXPECT_EQ(NotationsOf(first[1]), Lines{});
    // A single start is expected on beat 3 although two slurs begin at that x. A second start line
    // would mean that the other voice's slur was taken for this note.
    EXPECT_EQ(NotationsOf(first[2]), (Lines{L"    <slur type=\"stop\"/>", L"    <slur type=\"start\"/>"}));
    EXPECT_EQ(NotationsOf(second[0]), Lines{L"    <slur type=\"stop\"/>"});
}

// ---------------------------------------------------------------------------
// Marks

TEST_F(XmlNotes, MarksWriteTheirNotationsAboveForTheFirstAndBelowForTheSecond)
{
    // A missing mark is -1 because 0 is a code of its own, the flat accidental mark. The lists are
    // compared whole, so they also pin the grouping: two marks of the same family get an element
    // each, while one code that stands for two signs, such as 22, puts both into one. A code
    // without a counterpart leaves an XML comment inside the notations.
    struct Row {
        const char* what;
        int first, second;   // mark codes, -1 for none
        Lines notations;
    } rows[] = {
        {"accent above, staccato below", 18, 29,
         {L"    <articulations>", L"      <accent placement=\"above\"/>", L"    </articulations>",
          L"    <articulations>", L"      <staccato placement=\"below\"/>", L"    </articulations>"}},
        {"fingering 5", 17, -1, {L"    <technical>", L"      <fingering>5</fingering>", L"    </technical>"}},
        {"flat accidental mark", 0, -1, {L"    <accidental-mark placement=\"above\">flat</accidental-mark>"}},
        {"sharp accidental mark below", -1, 2, {L"    <accidental-mark placement=\"below\">sharp</accidental-mark>"}},
        {"tremolo of three", 3, -1, {L"    <ornaments>", L"      <tremolo>3</tremolo>", L"    </ornaments>"}},
        {"trill with a sharp", 6, -1,
         {L"    <ornaments>", L"      <trill-mark placement=\"above\"/>",
          L"      <accidental-mark placement=\"above\">sharp</accidental-mark>", L"    </ornaments>"}},
        {"trill with a natural below keeps its accidental mark above", -1, 7,
         {L"    <ornaments>", L"      <trill-mark placement=\"below\"/>",
          L"      <accidental-mark placement=\"above\">natural</accidental-mark>", L"    </ornaments>"}},
        {"wavy line on one note", 9, -1,
         {L"    <ornaments>", L"      <wavy-line type=\"start\" placement=\"above\"/>",
          L"      <wavy-line type=\"stop\"/>", L"    </ornaments>"}},
        {"long mordent", 12, -1,
         {L"    <ornaments>", L"      <inverted-mordent long=\"yes\" placement=\"above\"/>", L"    </ornaments>"}},
        {"strong accent and staccato", 21, -1,
         {L"    <articulations>", L"      <strong-accent placement=\"above\"/>",
          L"      <staccato placement=\"above\"/>", L"    </articulations>"}},
        {"accent and staccato", 22, -1,
         {L"    <articulations>", L"      <accent placement=\"above\"/>", L"      <staccato placement=\"above\"/>",
          L"    </articulations>"}},
        {"down bow", 25, -1, {L"    <technical>", L"      <down-bow placement=\"above\"/>", L"    </technical>"}},
        {"strong accent", 26, -1,
         {L"    <articulations>", L"      <strong-accent placement=\"above\"/>", L"    </articulations>"}},
        {"artificial harmonic", 31, -1,
         {L"    <technical>", L"      <harmonic placement=\"above\">", L"        <artificial/>", L"      </harmonic>",
          L"    </technical>"}},
        {"upright fermata", 32, -1, {L"    <fermata type=\"upright\"/>"}},
        {"inverted fermata", -1, 33, {L"    <fermata type=\"inverted\"/>"}},
        {"tenuto and staccatissimo", 45, -1,
         {L"    <articulations>", L"      <tenuto placement=\"above\"/>", L"      <staccatissimo placement=\"above\"/>",
          L"    </articulations>"}},
        {"stopped", 48, -1, {L"    <technical>", L"      <stopped placement=\"above\"/>", L"    </technical>"}},
        {"fingering c", 53, -1,
         {L"    <technical>", L"      <fingering placement=\"above\">c</fingering>", L"    </technical>"}},
        {"hammer-on", 55, -1,
         {L"    <technical>", L"      <hammer-on type=\"start\" placement=\"above\"/>", L"      <hammer-on type=\"stop\"/>",
          L"    </technical>"}},
        {"tap", 56, -1, {L"    <technical>", L"      <tap placement=\"above\">T</tap>", L"    </technical>"}},
        {"string 8", 64, -1, {L"    <technical>", L"      <string>8</string>", L"    </technical>"}},
        {"tremolo of four", 67, -1, {L"    <ornaments>", L"      <tremolo>4</tremolo>", L"    </ornaments>"}},
        {"thumb position", 68, -1, {L"    <technical>", L"      <thumb-position placement=\"above\"/>", L"    </technical>"}},
        {"open string", 70, -1, {L"    <technical>", L"      <open-string placement=\"above\"/>", L"    </technical>"}},
        {"the first code without a MusicXML mark", 71, -1, {L"      <!-- Unsupported Mark Type: 71 -->"}},
        {"the last code", -1, 127, {L"      <!-- Unsupported Mark Type: 127 -->"}},
        {"the code's eighth bit is not part of it", 0x80 | 18, -1,
         {L"    <articulations>", L"      <accent placement=\"above\"/>", L"    </articulations>"}},
    };
    const int count = int(sizeof rows / sizeof rows[0]);
    Staves(1, count);
    for (int m = 0; m < count; ++m) {
        // Byte 14 is shared: its low bits count the dots, 0x80 says that byte 24 holds a first
        // mark and 0x40 that byte 26 holds a second. The flags are therefore added to what the
        // byte already has. With a plain assignment the second flag would wipe out the first in
        // the row that has both marks.
        Record note = Note(0);
        if (rows[m].first >= 0)
            note.Byte(14, note.bytes[14] | 0x80).Byte(24, rows[m].first);
        if (rows[m].second >= 0)
            note.Byte(14, note.bytes[14] | 0x40).Byte(26, rows[m].second);
        Put(m, note);
    }
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    for (int m = 0; m < count; ++m) {
        SCOPED_TRACE(rows[m].what);
        const std::vector<Lines> notes = NotesOf(MeasureOf(lines, 1, m));
        // Must hold before the first note is used, since indexing an empty vector is undefined.
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(NotationsOf(notes[0]), rows[m].notations);
    }
}

TEST_F(XmlNotes, AMarkCodeWithoutItsFlagIsNotWritten)
{
    Staves(1, 1);
    // Codes 18 and 29 are the accent and staccato of the table above, but byte 14 gets neither
    // 0x80 nor 0x40. Codes left in the bytes must then have no effect.
    Put(0, Note(0).Byte(24, 18).Byte(26, 29));
    const std::vector<Lines> notes = NotesOf(MeasureOf(Export(), 1, 0));
    ASSERT_EQ(result, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(NotationsOf(notes[0]), Lines{});
}

// ---------------------------------------------------------------------------
// Spanners: trills, wavy lines, glissandi and arpeggios

TEST_F(XmlNotes, GlissandiTakeTheLowestFreeNumber)
{
    Staves(1, 3);
    // The notes go in before the spanners, so that each spanner stands before the note at its own
    // time and starts on it.
    QuarterNotes(3);
    // 1: from beat 2 of measure 1 to beat 1 of measure 2; 2: from beat 3 to
    // beat 2 of measure 2; 3: from beat 2 of measure 2 to beat 1 of measure 3.
    Put(0, Spanner(34, 240, 1, 0, 4, 0));
    // The negative rise shows that a line sloping the other way is a glissando as well.
    Put(0, Spanner(34, 480, 1, 240, -3, 0));
    // By beat 2 of measure 2 the first glissando has stopped on beat 1 and given back number 1,
    // while number 2 is still in use until this very beat. The new one therefore takes 1 and not
    // 3.
    Put(1, Spanner(34, 240, 1, 0, 2, 1));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    // The notes of all three measures are gathered and counted first, so that the checks below can
    // index them freely.
    std::vector<Lines> notes[3];
    for (int m = 0; m < 3; ++m) {
        notes[m] = NotesOf(MeasureOf(lines, 1, m));
        ASSERT_EQ(notes[m].size(), 4u);
    }
    EXPECT_EQ(NotationsOf(notes[0][1]), Lines{L"      <glissando number=\"1\" type=\"start\"/>"});
    EXPECT_EQ(NotationsOf(notes[0][2]), Lines{L"      <glissando number=\"2\" type=\"start\"/>"});
    EXPECT_EQ(NotationsOf(notes[1][0]), Lines{L"      <glissando number=\"1\" type=\"stop\"/>"});
    // This note starts one glissando and ends another. The start is written first, the opposite of
    // the order used for slurs.
    EXPECT_EQ(NotationsOf(notes[1][1]), (Lines{L"      <glissando number=\"1\" type=\"start\"/>",
                                               L"      <glissando number=\"2\" type=\"stop\"/>"}));
    EXPECT_EQ(NotationsOf(notes[2][0]), Lines{L"      <glissando number=\"1\" type=\"stop\"/>"});
    // Three starts and three stops in the whole score, so no other note has picked up an end.
    EXPECT_EQ(CountContaining(lines, L"<glissando"), 6);
}

TEST_F(XmlNotes, ASeventhGlissandoOrWavyLineAtOnceIsLeftOut)
{
    // The same spanner code gives either element. A rise of 5 steps makes a glissando and a rise
    // of 0 a wavy line, and each kind is held to the limit in a document of its own.
    for (const int rise : {5, 0}) {
        const std::wstring element = rise ? L"<glissando" : L"<wavy-line";
        SCOPED_TRACE(rise ? "glissandi" : "wavy lines");
        FreshDocument();
        Staves(1, 2);
        QuarterNotes(2);
        // All seven run from beat 2 to the first beat of the next measure, so all of them are open
        // at once and no number comes free in between.
        for (int g = 0; g < 7; ++g)
            Put(0, Spanner(34, 240, 1, 0, rise, 0));
        const Lines lines = Export();
        ASSERT_EQ(result, 1);
        const std::vector<Lines> first = NotesOf(MeasureOf(lines, 1, 0));
        const std::vector<Lines> second = NotesOf(MeasureOf(lines, 1, 1));
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(second.size(), 4u);
        // Each number must occur once as a start and once as a stop. The order of the lines within
        // the note is left open.
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE("number " + std::to_string(n));
            const std::wstring number = L" number=\"" + std::to_wstring(n) + L"\"";
            EXPECT_EQ(CountContaining(first[1], number + L" type=\"start\"/>"), 1);
            EXPECT_EQ(CountContaining(second[0], number + L" type=\"stop\"/>"), 1);
        }
        // Six starts and six stops. The seventh may leave neither, since a start without its stop
        // would make this 13.
        EXPECT_EQ(CountContaining(lines, element), 12);
        EXPECT_EQ(CountContaining(lines, L"number=\"7\""), 0) << "MusicXML numbers them 1 to 6 only";
    }
}

TEST_F(XmlNotes, ATrillStartsOnTheNextNoteAndStopsInTheMeasureItsOffsetNames)
{
    Staves(1, 4);
    // Putting the notes first matters here: the trill then stands before the note on beat 2 and
    // takes it as its next note. Put the other way round, it would stand behind that note.
    QuarterNotes(4);
    // From beat 2 of measure 1 to beat 3 of measure 3.
    Put(0, Spanner(53, 240, 2, 480, 0, 0));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const Lines start = {L"    <ornaments>", L"      <trill-mark/>", L"      <wavy-line number=\"1\" type=\"start\"/>",
                         L"    </ornaments>"};
    const Lines stop = {L"    <ornaments>", L"      <wavy-line number=\"1\" type=\"stop\"/>", L"    </ornaments>"};
    // All 16 notes are checked, so the measure in between, which the trill only passes through,
    // must show nothing of it.
    for (int m = 0; m < 4; ++m) {
        const std::vector<Lines> notes = NotesOf(MeasureOf(lines, 1, m));
        ASSERT_EQ(notes.size(), 4u);
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE("measure " + std::to_string(m + 1) + ", beat " + std::to_string(n + 1));
            // The end measure counts from the start: 0 + 2 is index 2, the third measure. The end
            // x of 480 / 8 + 10 = 70 plus the offset is its third beat.
            const Lines expected = m == 0 && n == 1 ? start : m == 2 && n == 2 ? stop : Lines{};
            EXPECT_EQ(NotationsOf(notes[n]), expected);
        }
    }
}

TEST_F(XmlNotes, WavyLinesWithoutATrillMarkAndStopsBeforeTheFirstNote)
{
    Staves(1, 2);
    // A flat spanner (a wavy line) and a trill with a sharp, both ending in
    // measure 2 before its first note: the first note takes their stops.
    QuarterNotes(2);
    // A rise of 1 still counts as flat and gives a wavy line, while the glissando test has a rise
    // of 2. The end time of -80 puts the stop at x 0 plus the offset, ten to the left of the first
    // note.
    Put(0, Spanner(34, 0, 1, -80, 1, 0));
    // Put last, the trill stands before the wavy line and is met first. The wavy line is thus the
    // newest when the note is reached, so it is written first and takes number 1. The sharp of
    // code 55 leaves no accidental mark in the expected lines.
    Put(0, Spanner(55, 0, 1, -80, 0, 0));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const std::vector<Lines> first = NotesOf(MeasureOf(lines, 1, 0));
    const std::vector<Lines> second = NotesOf(MeasureOf(lines, 1, 1));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    // The newest start is written first.
    EXPECT_EQ(NotationsOf(first[0]),
              (Lines{L"    <ornaments>", L"      <wavy-line number=\"1\" type=\"start\"/>", L"    </ornaments>",
                     L"    <ornaments>", L"      <trill-mark/>", L"      <wavy-line number=\"2\" type=\"start\"/>",
                     L"    </ornaments>"}));
    // Both stops have to be on this note, but their order is not laid down.
    EXPECT_EQ(CountContaining(second[0], L"type=\"stop\"/>"), 2);
    EXPECT_EQ(CountContaining(lines, L"<wavy-line"), 4);
}

TEST_F(XmlNotes, AShortVerticalSpannerIsAnArpeggioOnTheNextNoteOnly)
{
    Staves(1, 2);
    // The last Word replaces the end x that Spanner worked out from the next measure. The new end
    // is the start, 10 + 30 plus the offset, and 10 more, so the width is exactly the limit that
    // still makes an arpeggio. The end measure word stays at 1.
    QuarterNotes(2);
    // Ten points wide or less and more than one step high.
    Put(0, Spanner(34, 240, 1, 0, 6, 0).Word(kLineMarkEndX, 10 + 240 / 8 + Measure(0).leftOffset + 10));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const std::vector<Lines> notes = NotesOf(MeasureOf(lines, 1, 0));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(NotationsOf(notes[1]), Lines{L"      <arpeggiate/>"});
    // Counted over the whole score: an arpeggio is one line on one note and leaves no stop for a
    // later one.
    EXPECT_EQ(CountContaining(lines, L"<arpeggiate"), 1);
    EXPECT_EQ(CountContaining(lines, L"<glissando"), 0);
    EXPECT_EQ(CountContaining(lines, L"<wavy-line"), 0);
}

TEST_F(XmlNotes, AStopWhoseMeasureHasNoNoteOnItsRowGoesToTheNextNote)
{
    Staves(1, 3);
    // The trill ends in measure 2, which holds a rest only.
    Put(0, Note(0));
    // Put after the note at time 0, so it stands before it and the trill starts there.
    Put(0, Spanner(53, 0, 1, 240, 0, 0));
    // A rest that is itself a record does not take the stop, unlike the rests that fill empty
    // measures in the next test.
    Put(1, Record(KindRest, 1, 0));
    // The note is on beat 3, well to the right of the trill's end x of 40. It still takes the
    // stop, being the first note after the measure the trill should have ended in.
    Put(2, Note(480));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(CountContaining(MeasureOf(lines, 1, 1), L"<wavy-line"), 0);
    const std::vector<Lines> third = NotesOf(MeasureOf(lines, 1, 2));
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(NotationsOf(third[0]),
              (Lines{L"    <ornaments>", L"      <wavy-line number=\"1\" type=\"stop\"/>", L"    </ornaments>"}));
}

TEST_F(XmlNotes, FillingRestsTakeSpannerStartsAndStops)
{
    Staves(1, 2);
    // A trill in an empty measure ending in it, and one ending in the next,
    // empty, measure.
    Put(0, Spanner(53, 0, 0, 400, 0, 0));
    // Times 0 and 480 give starts at x 10 and 70 in a measure without notes. The one filling rest
    // has to take both, along with the end of the first trill at 400 / 8 + 10 = 60.
    Put(0, Spanner(53, 480, 1, 400, 0, 0));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    // The filling rest lasts the whole 960 and goes from its duration straight to its staff line,
    // with no voice or type between them. Its starts come before its stops, so the trill that ends
    // in this measure still holds number 2 when the other is numbered. Number 1 stays open into
    // the next measure.
    const Lines first = MeasureOf(lines, 1, 0);
    const Lines second = MeasureOf(lines, 1, 1);
    // The newer (later) trill starts first and takes number 1.
    const Lines both = {L"  <duration>960</duration>", L"  <staff>1</staff>", L"  <notations>",
                        L"    <ornaments>", L"      <trill-mark/>", L"      <wavy-line number=\"1\" type=\"start\"/>",
                        L"    </ornaments>", L"    <ornaments>", L"      <trill-mark/>",
                        L"      <wavy-line number=\"2\" type=\"start\"/>", L"    </ornaments>", L"    <ornaments>",
                        L"      <wavy-line number=\"2\" type=\"stop\"/>", L"    </ornaments>", L"  </notations>"};
    EXPECT_GE(Find(first, both), 0);
    EXPECT_GE(Find(second, {L"  <notations>", L"    <ornaments>", L"      <wavy-line number=\"1\" type=\"stop\"/>",
                            L"    </ornaments>", L"  </notations>"}),
              0);
}

TEST_F(XmlNotes, SpannersNeverReachIntoTheNextPartOrTheNextExport)
{
    // Two staves become two parts. The records name their staff from 0, the export counts its
    // parts from 1.
    Staves(2, 2);
    Put(0, Record(KindNote, kQuarterCode, 0, 0).Byte(15, 60));
    Put(0, Record(KindNote, kQuarterCode, 0, 1).Byte(15, 60));
    // Only the second staff has a note here. The first staff's second measure is empty and gets a
    // filling rest, which would take a stop if one were due.
    Put(1, Record(KindNote, kQuarterCode, 0, 1).Byte(15, 60));
    // Staff 1: a trill ending past the score. Staff 2: a trill of its own.
    Put(0, Spanner(53, 0, 5, 0, 0, 0));
    // Built from Mark directly because Spanner has no parameter for the staff. It ends on the
    // first beat of the second measure.
    Put(0, Mark(53, 0, 1).Word(kLineMarkEndMeasure, 1).Word(kLineMarkEndX, 10 + Measure(1).leftOffset));
    const Lines lines = Export();
    ASSERT_EQ(result, 1);
    const Lines part1 = Join({MeasureOf(lines, 1, 0), MeasureOf(lines, 1, 1)});
    EXPECT_EQ(CountContaining(part1, L"<wavy-line number=\"1\" type=\"start\"/>"), 1);
    // The end lies five measures on in a score of two, so the part closes with the trill still
    // open and no stop is made up for it.
    EXPECT_EQ(CountContaining(part1, L"type=\"stop\""), 0);
    const Lines part2 = Join({MeasureOf(lines, 2, 0), MeasureOf(lines, 2, 1)});
    EXPECT_EQ(CountContaining(part2, L"<wavy-line number=\"1\" type=\"start\"/>"), 1)
        << "the number of a stop dropped with its part is free again";
    EXPECT_EQ(CountContaining(part2, L"<wavy-line number=\"1\" type=\"stop\"/>"), 1);
    // The same document is exported a second time and must give the same lines. A number or an
    // open stop left from the first run would show up as a difference.
    EXPECT_EQ(Export(), lines) << "every export starts with empty lists and free numbers";
}

} // namespace
