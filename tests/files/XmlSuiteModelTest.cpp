// The models of real documents: hand-checked values of chosen suite documents, and the whole
// suite through the model, partwise against timewise and across encodings.
#include "XmlImportFixture.h"
#include "XmlModelDump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

std::wstring SuitePath(const std::wstring& name)
{
    return TestDataPath(L"musicxml/lilypond-suite/" + name);
}

// The first difference of two dumps, for the message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    // Start of the current line in both dumps. One index serves both, since everything before the
    // first difference is equal. If the differing line is the last and has no line end, find gives
    // npos and substr runs to the end of the text.
    size_t lineStart = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            const size_t endA = a.find('\n', i);
            const size_t endB = b.find('\n', i);
            return a.substr(lineStart, endA - lineStart) + "  vs  " + b.substr(lineStart, endB - lineStart);
        }
        if (a[i] == '\n')
            lineStart = i + 1;
    }
    // Reached when one dump is a prefix of the other. Equal sizes then mean equal dumps, and the
    // message is empty.
    return a.size() == b.size() ? "" : "one dump is longer";
}

// A note as step, alter (# and b, or the number) and octave: "F#4", "Bb3"; "r" for a rest.
std::string Pitch(const MusicXmlNote& note)
{
    // A rest has no pitch worth printing, so its step, alter and octave are ignored.
    if (note.kind == 2)
        return "r";
    std::string alter;
    // Whole steps of 1 and 2 become that many signs, so 2.0 gives "##" and -2.0 gives "bb". Any
    // other value but 0, such as a quarter tone, is printed as a number in brackets, so it can't
    // be taken for a sharp or flat.
    if (note.alter == 1.0 || note.alter == 2.0)
        alter = std::string(size_t(note.alter), '#');
    else if (note.alter == -1.0 || note.alter == -2.0)
        alter = std::string(size_t(-note.alter), 'b');
    else if (note.alter != 0.0)
        alter = "(" + std::to_string(note.alter) + ")";
    // Notes of kind 1 get a leading "u", which keeps them apart from a plain note on the same
    // step. An octave that is not given is left out, not printed as the marker's number.
    return (note.kind == 1 ? "u" : "") + Utf8(note.step) + alter +
           (note.octave == kNotGiven ? "" : std::to_string(note.octave));
}

// A chord group as "position pitch:duration+pitch:duration", "g" for a duration not given.
std::string Group(const MusicXmlChordGroup& group)
{
    // Notes keep the order they have in the group, so a chord written A4 then F4 reads "0
    // A4:960+F4:960" and would not match the same chord written from the bottom up.
    std::string text = std::to_string(group.position) + " ";
    for (size_t i = 0; i < group.notes.size(); ++i) {
        const MusicXmlNote& note = group.notes[i];
        text += (i ? "+" : "") + Pitch(note) + ":" +
                (note.duration == kNotGiven ? "g" : std::to_string(note.duration));
    }
    return text;
}

std::vector<std::string> Groups(const MusicXmlMeasure& measure)
{
    std::vector<std::string> groups;
    for (const MusicXmlChordGroup& group : measure.chordGroups)
        groups.push_back(Group(group));
    return groups;
}

// Looks up with at, so a group or note that isn't there throws and fails the test instead of
// reading past the vector. The reference points into the measure and is good only as long as the
// parsed score lives.
const MusicXmlNote& NoteAt(const MusicXmlMeasure& measure, size_t group, size_t note = 0)
{
    return measure.chordGroups.at(group).notes.at(note);
}

// A spanner's place: "startMeasure:startPosition-endMeasure:endPosition".
std::string Span(const MusicXmlSpan& span)
{
    // Measures are indexes from 0, not printed measure numbers: "3:0-3:6" lies in the fourth
    // measure.
    return std::to_string(span.startMeasure) + ":" + std::to_string(span.startPosition) + "-" +
           std::to_string(span.endMeasure) + ":" + std::to_string(span.endPosition);
}

}  // namespace

using XmlSuiteDocuments = XmlPlatformHeld;

using XmlSuiteModel = XmlPlatformHeld;

// Reads each document in both forms and compares their dumps as text, so a difference in anything
// the dump prints shows up without a list of fields here.
TEST_F(XmlSuiteModel, EveryDocumentEqualsItsTimewiseForm)
{
    const std::vector<std::wstring> names = TestDataFiles(L"musicxml/lilypond-suite", L".xml");
    ASSERT_GE(names.size(), 160u);
    // Sums only the reading of the two documents. Dumping and comparing lie outside the clock and
    // don't blur the figure printed at the end.
    std::chrono::steady_clock::duration reading{};
    for (const std::wstring& name : names) {
        const std::wstring timewiseName = name.substr(0, name.size() - 4) + L".timewise.xml";
        const auto begin = std::chrono::steady_clock::now();
        ParsedXml partwise(SuitePath(name));
        ParsedXml timewise(TestDataPath(L"musicxml/lilypond-suite-timewise/" + timewiseName));
        reading += std::chrono::steady_clock::now() - begin;
        // The score means something only after a complete read. This ends the whole test, so
        // documents later in the list are not compared once one fails to parse.
        ASSERT_EQ(partwise.stage, kXmlStageOk) << Utf8(name);
        ASSERT_EQ(timewise.stage, kXmlStageOk) << Utf8(timewiseName);
        // Equal but for the parts' ids, which come from different elements in the two forms.
        const std::string expected = DumpMusicXmlScore(partwise.reader.score, false);
        const std::string actual = DumpMusicXmlScore(timewise.reader.score, false);
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both dumps in full;
        // FirstDifference shows just the two lines that disagree.
        EXPECT_TRUE(expected == actual) << Utf8(name) << ": " << FirstDifference(expected, actual);
    }
    std::printf("parse and walk of %zu partwise and %zu timewise documents: %.2f s\n", names.size(),
                names.size(), std::chrono::duration<double>(reading).count());

    // The timewise form of 21b keeps its two measures numbered 2, in order.
    ParsedXml twice(TestDataPath(L"musicxml/lilypond-suite-timewise/21b-Chords-TwoNotes.timewise.xml"));
    ASSERT_EQ(twice.stage, kXmlStageOk);
    const auto& measures = twice.reader.score.parts.at(0)->measures;
    // The timewise form stores measures outside the parts, so a reader that looked measures up by
    // number would merge the two numbered 2. Three measures with different chords in the last two
    // prove that both survive and stay in order.
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_EQ(measures[1].number, 2);
    EXPECT_EQ(measures[2].number, 2);
    EXPECT_EQ(Group(measures[1].chordGroups.at(0)), "0 A4:960+F4:960");
    EXPECT_EQ(Group(measures[2].chordGroups.at(0)), "0 F4:960+D5:960");
}

// The same document in three UTF-16 forms must give the dump of the original, with and without a
// byte order mark and in both byte orders.
TEST_F(XmlSuiteModel, EncodingVariantsGiveTheSameModel)
{
    ParsedXml original(SuitePath(L"41a-MultiParts-Partorder.xml"));
    ASSERT_EQ(original.stage, kXmlStageOk);
    const std::string expected = DumpMusicXmlScore(original.reader.score);
    // Makes sure that the dump holds real text from the document. Otherwise an empty or garbled
    // dump on both sides would count as equal.
    ASSERT_NE(expected.find("partName=\"Part 1\""), std::string::npos);
    for (const wchar_t* variant : {L"utf16-le-nobom", L"utf16-le-bom", L"utf16-be-nobom"}) {
        ParsedXml parsed(TestDataPath(std::wstring(L"musicxml/encoding-variants/41a-MultiParts-Partorder.") +
                                      variant + L".xml"));
        ASSERT_EQ(parsed.stage, kXmlStageOk) << Utf8(variant);
        const std::string actual = DumpMusicXmlScore(parsed.reader.score);
        EXPECT_TRUE(actual == expected) << Utf8(variant) << ": " << FirstDifference(expected, actual);
    }
}

// ---------------------------------------------------------------------------
// Hand-checked models: every expected value below is read off the document itself.

TEST_F(XmlSuiteDocuments, PitchesOfEveryStepWithAccidentals)
{
    // The references taken below point into this object's score, so it has to stay alive to the
    // end of the test.
    ParsedXml xml(SuitePath(L"01a-Pitches-Pitches.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    ASSERT_EQ(xml.reader.score.parts.size(), 1u);
    const auto& measures = xml.reader.score.parts[0]->measures;
    // The model holds just the measures of the document. The converted score of the same file has
    // 28, with an empty one added at the end.
    ASSERT_EQ(measures.size(), 27u);

    const MusicXmlAttributes& a = measures[0].attributes.at(0);
    EXPECT_EQ(a.divisions, 1.0);
    EXPECT_EQ(a.key.fifths, 0);
    // Tells an element that is absent from one that says 0, which is why fifths above is 0 and
    // cancel is not.
    EXPECT_EQ(a.key.cancel, kNotGiven);
    EXPECT_EQ(a.key.mode, L"major");
    EXPECT_EQ(a.time.beats, 4);
    EXPECT_EQ(a.time.beatType, 4);
    EXPECT_EQ(a.time.symbol, 0);   // common
    ASSERT_EQ(a.clefs.size(), 1u);
    EXPECT_EQ(a.clefs[0].sign, 0);
    EXPECT_EQ(a.clefs[0].line, 2);
    EXPECT_EQ(a.clefs[0].number, 0);
    EXPECT_EQ(a.clefs[0].octaveChange, kNotGiven);

    // Measures 1-8: G2 up to C7 step by step; 9-16 the same sharp, 17-24 flat, each with its
    // accidental written.
    const char* steps = "CDEFGAB";
    for (size_t m = 0; m < 24; ++m) {
        const char* alter = m < 8 ? "" : m < 16 ? "#" : "b";
        // The accidental is what is written before the note, separate from the alter in the pitch:
        // 255 for none, 0 for a sharp, 1 for a flat. A note could sound sharp without a sign, so
        // both are checked.
        const int32_t accidental = m < 8 ? 255 : m < 16 ? 0 : 1;
        std::vector<std::string> expected;
        for (size_t k = 0; k < 4; ++k) {
            // Numbers the white keys from C2 as 0. The first note, m 0 and k 0, gives 4: letter 4
            // is G and the octave is 2 + 0, so G2. The last of a run, m 7 and k 3, gives 35:
            // letter 0 is C and the octave is 2 + 5, so C7. The remainder by 8 starts the run
            // again for the sharps and flats.
            const size_t step = 4 + (m % 8) * 4 + k;   // steps from C2
            expected.push_back(std::to_string(k) + " " + steps[step % 7] + alter +
                               std::to_string(2 + step / 7) + ":1");
            EXPECT_EQ(NoteAt(measures[m], k).accidental.accidental, accidental) << m << " " << k;
            EXPECT_EQ(NoteAt(measures[m], k).voice, 1);
        }
        EXPECT_EQ(Groups(measures[m]), expected) << "measure " << m + 1;
        EXPECT_EQ(measures[m].number, int32_t(m + 1));
    }
    EXPECT_EQ(Groups(measures[24]), (std::vector<std::string>{"0 E4:1", "1 F4:1", "2 G4:1", "3 A4:1"}));
    EXPECT_EQ(Groups(measures[25]), (std::vector<std::string>{"0 B4:1", "1 C5:1", "2 D5:1", "3 E5:1"}));
    for (size_t m : {24, 25})
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(NoteAt(measures[m], k).accidental.accidental, 2);
    // The alter goes up to two signs each way. The last two notes have the same pitch text and
    // differ only in how their sharp is marked, which the table below checks.
    EXPECT_EQ(Groups(measures[26]), (std::vector<std::string>{"0 C##5:1", "1 Cbb5:1", "2 C#5:1", "3 C#5:1"}));
    const struct {
        int32_t accidental;
        uint8_t cautionary, editorial;
    } last[] = {{3, 0, 0}, {5, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Codes 3 and 5 are the double sharp and double flat. Both C#5 carry code 0, the first flagged
    // cautionary and the second editorial, so the flags must not change the code.
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(NoteAt(measures[26], k).accidental.accidental, last[k].accidental) << k;
        EXPECT_EQ(NoteAt(measures[26], k).accidental.cautionary, last[k].cautionary) << k;
        EXPECT_EQ(NoteAt(measures[26], k).accidental.editorial, last[k].editorial) << k;
    }
}

// Works through three pairs of measures: one long note alone, then a measure of ever shorter notes
// with the same number of dots and the same total length.
TEST_F(XmlSuiteDocuments, DurationsFromMaximaToTheShortestWithDots)
{
    ParsedXml xml(SuitePath(L"03a-Rhythm-Durations.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const auto& measures = xml.reader.score.parts.at(0)->measures;
    ASSERT_EQ(measures.size(), 6u);
    // 1024 units make a quarter. A 16/2 measure is 32 quarters, which is 32768 units, the length
    // of the undotted maxima.
    EXPECT_EQ(measures[0].attributes.at(0).divisions, 1024.0);
    EXPECT_EQ(measures[0].attributes.at(0).time.beats, 16);
    EXPECT_EQ(measures[0].attributes.at(0).time.beatType, 2);
    // Measure 3 changes only the time: the rest of its attributes record is not given.
    const MusicXmlAttributes& change = measures[2].attributes.at(0);
    EXPECT_EQ(change.time.beats, 24);
    EXPECT_EQ(change.time.beatType, 2);
    // Divisions that are not given read as 0.0, not as the marker used for the key. Code that
    // takes a length from an attributes record must therefore keep the earlier divisions and not
    // divide by this value.
    EXPECT_EQ(change.divisions, 0.0);
    EXPECT_EQ(change.key.fifths, kNotGiven);
    EXPECT_TRUE(change.clefs.empty());

    // Each value is half the one before, and the shortest is written twice to fill the measure:
    // 16384 down to 4 add up to 32764, and the second 4 makes 32768.
    const std::vector<int32_t> plain = {16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 4};
    // One dot adds half: 16384 becomes 24576, and the measure 49152.
    const std::vector<int32_t> dotted = {24576, 12288, 6144, 3072, 1536, 768, 384, 192, 96, 48, 24, 12, 6, 6};
    // Two dots add three quarters: 16384 becomes 28672, and the measure 57344.
    const std::vector<int32_t> doubleDotted = {28672, 14336, 7168, 3584, 1792, 896, 448, 224, 112, 56, 28, 14, 7, 7};
    const struct {
        size_t measure;
        int32_t first;   // the maxima of the measure before
        const std::vector<int32_t>* durations;
        int32_t dots;
    } rows[] = {{1, 32768, &plain, 0}, {3, 49152, &dotted, 1}, {5, 57344, &doubleDotted, 2}};
    for (const auto& row : rows) {
        EXPECT_EQ(Groups(measures[row.measure - 1]),
                  std::vector<std::string>{"0 C5:" + std::to_string(row.first)});
        EXPECT_EQ(NoteAt(measures[row.measure - 1], 0).dots, row.dots);
        const MusicXmlMeasure& m = measures[row.measure];
        // Has to stop the test when it fails, since the loop below indexes the list of durations
        // by the number of groups.
        ASSERT_EQ(m.chordGroups.size(), row.durations->size()) << row.measure;
        // Adds up the expected durations, so each group's position is checked against the sum of
        // those before it. A single wrong length in the reader shifts every later position.
        int32_t position = 0;
        for (size_t i = 0; i < m.chordGroups.size(); ++i) {
            EXPECT_EQ(m.chordGroups[i].position, position) << row.measure << " " << i;
            EXPECT_EQ(NoteAt(m, i).duration, (*row.durations)[i]) << row.measure << " " << i;
            EXPECT_EQ(NoteAt(m, i).dots, row.dots) << row.measure << " " << i;
            position += (*row.durations)[i];
        }
        EXPECT_EQ(position, row.first) << row.measure;   // the measure is as long as the one before
    }
    // The final barline stands at the end of the last measure.
    ASSERT_EQ(measures[5].barlines.size(), 1u);
    EXPECT_EQ(measures[5].barlines[0].location, L"right");
    EXPECT_EQ(measures[5].barlines[0].barStyle, 5);
    EXPECT_EQ(measures[5].barlines[0].measureIndex, 5);
    // The barline is stamped with the time reached when it is met, here the full 57344 units of
    // the double-dotted measure.
    EXPECT_EQ(measures[5].barlines[0].timePosition, 57344);
}

// Follows chords through the grouping: notes of one chord share a group and a position, and time
// moves on once for the whole chord.
TEST_F(XmlSuiteDocuments, ChordsOfTwoAndThreeNotes)
{
    ParsedXml basic(SuitePath(L"21a-Chord-Basic.xml"));
    ASSERT_EQ(basic.stage, kXmlStageOk);
    // The rest stands at 960 and not 1920, as the second note of the chord adds no time of its
    // own.
    EXPECT_EQ(Groups(basic.reader.score.parts.at(0)->measures.at(0)),
              (std::vector<std::string>{"0 A4:960+F4:960", "960 r:960"}));

    ParsedXml two(SuitePath(L"21b-Chords-TwoNotes.xml"));
    ASSERT_EQ(two.stage, kXmlStageOk);
    const auto& m2 = two.reader.score.parts.at(0)->measures;
    ASSERT_EQ(m2.size(), 3u);
    const std::vector<std::string> four = {"0 A4:960+F4:960", "960 A4:960+F4:960", "1920 A4:960+F4:960",
                                           "2880 A4:960+F4:960"};
    EXPECT_EQ(Groups(m2[0]), four);
    EXPECT_EQ(Groups(m2[1]), four);
    EXPECT_EQ(Groups(m2[2]), (std::vector<std::string>{"0 F4:960+D5:960", "960 F4:960+D5:960",
                                                      "1920 F4:960+D5:960", "2880 F4:960+D5:960"}));
    // Both later measures are numbered 2.
    EXPECT_EQ(m2[1].number, 2);
    EXPECT_EQ(m2[2].number, 2);
    // The ties of the second measure are notations only: tied types per note, tie state 0.
    const std::vector<std::vector<int32_t>> tied = {{1}, {}, {2}, {1}, {1}, {1, 2}, {2}, {2}};
    // Walks four chords of two notes: i / 2 is the chord and i % 2 the note in it. Entry 5 is the
    // second note of the third chord, which both starts a tie and ends one, so it carries types 1
    // and 2 in that order.
    for (size_t i = 0; i < tied.size(); ++i) {
        const MusicXmlNote& note = NoteAt(m2[1], i / 2, i % 2);
        EXPECT_EQ(note.tieState, 0) << i;
        // Collects over all notations records of the note, so the check doesn't depend on how the
        // tied elements are spread among them.
        std::vector<int32_t> types;
        for (const MusicXmlNotations& n : note.notations)
            for (const MusicXmlTied& t : n.tied)
                types.push_back(t.type);
        EXPECT_EQ(types, tied[i]) << i;
    }

    ParsedXml three(SuitePath(L"21c-Chords-ThreeNotesDuration.xml"));
    ASSERT_EQ(three.stage, kXmlStageOk);
    const auto& m3 = three.reader.score.parts.at(0)->measures;
    ASSERT_EQ(m3.size(), 2u);
    // The dotted chord lasts 1440, one and a half times 960, so the next starts at 1440; its 480
    // brings the third to 1920. Only the first chord is written from the bottom up.
    EXPECT_EQ(Groups(m3[0]), (std::vector<std::string>{"0 F4:1440+A4:1440+C5:1440", "1440 A4:480+C5:480+G5:480",
                                                      "1920 A4:960+F4:960+C5:960", "2880 A4:960+F4:960+C5:960"}));
    // The dot is kept on each note and not once for the group, so all three have it.
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ(NoteAt(m3[0], 0, n).dots, 1);
    EXPECT_EQ(Groups(m3[1]), (std::vector<std::string>{"0 A4:960+F4:960+E5:960", "960 A4:960+F4:960+F5:960",
                                                      "1920 A4:1920+F4:1920+D5:1920"}));
}

// Tuplets live in a list of the part, each joined from its start and stop, while the notes keep
// their own ratio and a pointer to the tuplet they begin.
TEST_F(XmlSuiteDocuments, TupletsArePairedAcrossTheirNotes)
{
    ParsedXml xml(SuitePath(L"23a-Tuplets.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const MusicXML::MusicXMLPart& part = *xml.reader.score.parts.at(0);
    const MusicXmlMeasure& m = part.measures.at(0);
    // One group for each note: 3 + 3 + 3 + 4 + 4 + 7 + 6.
    ASSERT_EQ(m.chordGroups.size(), 30u);
    // 3:2 three times, 4:2, 4:1, 7:3, 6:2 at divisions 84; the second has no number.
    const struct {
        // A duration is 84 times normal over actual: 84 * 2 / 3 is 56, and 84 * 3 / 7 is 36. A
        // span ends where the last note starts, not where it stops sounding, so three notes of 56
        // from 0 give "0:0-0:112".
        size_t notes;
        int32_t duration, actual, normal, number;
        const char* span;
    } tuplets[] = {
        {3, 56, 3, 2, 1, "0:0-0:112"},   {3, 56, 3, 2, 0, "0:168-0:280"},
        {3, 56, 3, 2, 1, "0:336-0:448"}, {4, 42, 4, 2, 1, "0:504-0:630"},
        {4, 21, 4, 1, 1, "0:672-0:735"}, {7, 36, 7, 3, 1, "0:756-0:972"},
        {6, 28, 6, 2, 1, "0:1008-0:1148"},
    };
    ASSERT_EQ(part.tuplets.size(), 7u);
    // Runs on over all tuplets while n starts again in each, because the measure holds the 30
    // groups in one row.
    size_t group = 0;
    for (size_t t = 0; t < 7; ++t) {
        EXPECT_EQ(part.tuplets[t]->number, tuplets[t].number) << t;
        EXPECT_EQ(part.tuplets[t]->type, 0) << t;
        EXPECT_EQ(Span(part.tuplets[t]->span), tuplets[t].span) << t;
        for (size_t n = 0; n < tuplets[t].notes; ++n, ++group) {
            const MusicXmlNote& note = NoteAt(m, group);
            EXPECT_EQ(note.duration, tuplets[t].duration) << group;
            EXPECT_EQ(note.timeModification.actualNotes, tuplets[t].actual) << group;
            EXPECT_EQ(note.timeModification.normalNotes, tuplets[t].normal) << group;
            // The first note refers to its tuplet; the last has a notations record without one.
            const size_t notations = n == 0 || n + 1 == tuplets[t].notes ? 1 : 0;
            // For a triplet the expected counts are 1, 0, 1. The stop closes the tuplet in the
            // part's list but still leaves its notations record on the last note, so a record
            // alone doesn't mean that a tuplet starts.
            ASSERT_EQ(note.notations.size(), notations) << group;
            if (n == 0) {
                // Compares pointers: the note must refer to the very object in the part's list,
                // not to an equal copy.
                EXPECT_EQ(note.notations[0].tuplets, std::vector<MusicXmlTuplet*>{part.tuplets[t].get()});
            } else if (notations) {
                EXPECT_TRUE(note.notations[0].tuplets.empty());
            }
        }
    }
    // The cursor keeps its last value after the walk, the end of the measure: 14 * 84. The last
    // note starts at 1148 and adds 28.
    EXPECT_EQ(xml.reader.timeCursor, 1176);   // fourteen quarters
}

TEST_F(XmlSuiteDocuments, GraceNotesShareThePositionOfTheirMainNote)
{
    ParsedXml xml(SuitePath(L"24a-GraceNotes.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const auto& measures = xml.reader.score.parts.at(0)->measures;
    ASSERT_EQ(measures.size(), 3u);
    // A grace note has no duration, printed as "g", and leaves the cursor alone. It forms a group
    // of its own, so several groups can share a position: at 4 stand E5, D5 and then the main note
    // C5. Code that looks a group up by position must expect more than one.
    EXPECT_EQ(Groups(measures[0]), (std::vector<std::string>{"0 D5:g", "0 C5:4", "4 E5:g", "4 D5:g", "4 C5:4",
                                                             "8 D5:g", "8 C5:4", "12 D5:g", "12 C5:4"}));
    // Grace notes at the end of a measure with no main note after them stand at its end: E5 at 16,
    // after the quarter that starts at 12.
    EXPECT_EQ(Groups(measures[1]), (std::vector<std::string>{"0 D5:g", "0 C5:4", "4 E5:g", "4 D5:g", "4 C5:4",
                                                             "8 D5:g", "8 C5:4", "12 C5:4", "16 E5:g"}));
    // A grace note may also lead to a rest, as at 12, and two grace notes before one main note
    // keep their written order.
    EXPECT_EQ(Groups(measures[2]), (std::vector<std::string>{"0 F4:4+C5:4", "4 D#5:g", "4 C5:4", "8 Db5:g",
                                                             "8 Ab4:g", "8 C5:4", "12 D5:g", "12 r:4"}));
    // The beamed pair of grace notes: two beams each, begin then end.
    for (size_t g : {2, 3}) {
        const MusicXmlNote& note = NoteAt(measures[0], g);
        ASSERT_EQ(note.beams.size(), 2u) << g;
        EXPECT_EQ(note.beams[0].number, 1);
        EXPECT_EQ(note.beams[1].number, 2);
        // Value 0 begins a beam and 1 ends it. Group 2 opens both beams and group 3 closes them.
        EXPECT_EQ(note.beams[0].beamValue, g == 2 ? 0 : 1);
        EXPECT_EQ(note.beams[1].beamValue, g == 2 ? 0 : 1);
    }
    // A slur from a grace note to its main note: both ends at the same cursor.
    const MusicXmlSlur& start = NoteAt(measures[0], 5).notations.at(0).slurs.at(0);
    const MusicXmlSlur& stop = NoteAt(measures[0], 6).notations.at(0).slurs.at(0);
    EXPECT_EQ(start.type, 0);
    EXPECT_EQ(stop.type, 1);
    EXPECT_EQ(start.timePosition, 8);
    EXPECT_EQ(stop.timePosition, 8);
    // The codes agree with the pitches above: D#5 has the sharp, 0, and Db5 and Ab4 have the flat,
    // 1.
    EXPECT_EQ(NoteAt(measures[2], 1).accidental.accidental, 0);
    EXPECT_EQ(NoteAt(measures[2], 3).accidental.accidental, 1);
    EXPECT_EQ(NoteAt(measures[2], 4).accidental.accidental, 1);
}

// Goes through the document measure by measure. Many elements leave a record even when their
// content isn't read, so the checks tell an empty record from a missing one.
TEST_F(XmlSuiteDocuments, NotationsOfEveryKind)
{
    ParsedXml xml(SuitePath(L"32a-Notations.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const MusicXML::MusicXMLPart& part = *xml.reader.score.parts.at(0);
    const auto& m = part.measures;
    ASSERT_EQ(m.size(), 24u);
    // Takes the measure counted from 1 but the group and note from 0, so notations(2, 1) is in
    // m[1]. Only the note's first notations record is looked at. The written return type matters:
    // without it the lambda would return a copy, and references kept from the result would dangle.
    const auto notations = [&](size_t measure, size_t group, size_t note = 0) -> const MusicXmlNotations& {
        return NoteAt(m.at(measure - 1), group, note).notations.at(0);
    };

    // Fermatas: upright, inverted, and three written only by their shape (type 1).
    EXPECT_EQ(notations(1, 0).fermatas.at(0).type, 0);
    for (size_t g : {1, 2, 3})
        EXPECT_EQ(notations(1, g).fermatas.at(0).type, 1) << g;
    EXPECT_EQ(notations(2, 0).fermatas.at(0).type, 1);
    // Two lyrics, two groups.
    EXPECT_EQ(NoteAt(m[0], 0).lyrics.size(), 2u);
    EXPECT_EQ(NoteAt(m[0], 0).lyrics[1].at(0).text, L"upright");

    // Arpeggio on all three notes of a chord; non-arpeggio bottom and top.
    ASSERT_EQ(m[1].chordGroups.at(1).notes.size(), 3u);
    // The arpeggio is noted on each note of the chord, so a caller that draws one sign must gather
    // them.
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ(notations(2, 1, n).arpeggiates.at(0).nonArpeggiate, 0);
    // Only the outer notes carry the bracket, 1 for the bottom and 0 for the top. The middle note
    // has no notations at all.
    EXPECT_EQ(notations(2, 2, 0).arpeggiates.at(0).topOrBottom, 1);
    EXPECT_TRUE(NoteAt(m[1], 2, 1).notations.empty());
    EXPECT_EQ(notations(2, 2, 2).arpeggiates.at(0).topOrBottom, 0);
    EXPECT_EQ(notations(2, 2, 2).arpeggiates.at(0).nonArpeggiate, 1);
    EXPECT_EQ(notations(2, 3).accidentalMarks.at(0).text, L"double-sharp");
    EXPECT_EQ(notations(2, 3).accidentalMarks.at(0).placement, 0);

    // Articulations: accent, strong accent (no type: 2), staccato, tenuto; detached legato
    // gives an empty list; staccatissimo; the lines and breath marks give empty lists.
    const struct {
        size_t measure, group;
        std::vector<int32_t> kinds;
    } articulations[] = {
        {3, 0, {0}}, {3, 1, {2}}, {3, 2, {3}}, {3, 3, {4}}, {4, 0, {}}, {4, 1, {6}}, {4, 2, {}},
        {4, 3, {}},  {5, 0, {}},  {5, 3, {}},  {6, 0, {}},  {6, 1, {}}, {24, 0, {1, 3}}, {24, 1, {0, 4, 3}},
    };
    for (const auto& row : articulations) {
        const auto& lists = notations(row.measure, row.group).articulations;
        // One list is required even where no kinds are expected. This separates an articulations
        // element with nothing readable in it from no element at all.
        ASSERT_EQ(lists.size(), 1u) << row.measure << " " << row.group;
        std::vector<int32_t> kinds;
        for (const MusicXmlArticulation& a : lists[0])
            kinds.push_back(a.kind);
        // The kinds are compared in written order, not sorted: the last row is 0, 4, 3.
        EXPECT_EQ(kinds, row.kinds) << row.measure << " " << row.group;
    }
    // Placement belongs to the single articulation, so marks in one list can stand on different
    // sides of the note.
    const auto& last = notations(24, 1).articulations[0];
    EXPECT_EQ(last[0].placement, 1);
    EXPECT_EQ(last[1].placement, 1);
    EXPECT_EQ(last[2].placement, 0);

    // Ornaments.
    EXPECT_EQ(notations(7, 0).ornaments.at(0).trillMarks, std::vector<int32_t>{0});
    // Both kinds of turn go into the same list, and only the delayed flag keeps them apart.
    EXPECT_EQ(notations(7, 1).ornaments.at(0).turns.at(0).delayed, 0);
    EXPECT_EQ(notations(7, 2).ornaments.at(0).turns.at(0).delayed, 1);
    EXPECT_TRUE(notations(7, 3).ornaments.at(0).turns.empty());   // inverted-turn is not read
    ASSERT_EQ(part.wavyLines.size(), 1u);
    EXPECT_EQ(part.wavyLines[0]->placement, 1);
    // Spans count measures from 0 and the lambda from 1, so index 8 here is the measure read as 9
    // on the next lines.
    EXPECT_EQ(Span(part.wavyLines[0]->span), "8:0-8:2");
    EXPECT_EQ(notations(9, 0).ornaments.at(0).wavyLines, std::vector<MusicXmlWavyLine*>{part.wavyLines[0].get()});
    // The note where the line doesn't start has an ornaments record but no pointer, as with
    // tuplets. The end of the line is known only from its span.
    EXPECT_TRUE(notations(9, 1).ornaments.at(0).wavyLines.empty());
    EXPECT_EQ(notations(9, 3).ornaments.at(0).mordents.at(0).inverted, 0);
    EXPECT_EQ(notations(10, 0).ornaments.at(0).mordents.at(0).inverted, 1);
    EXPECT_EQ(notations(10, 2).ornaments.at(0).tremolos.at(0).marks, 3);
    EXPECT_EQ(notations(11, 0).ornaments.at(0).accidentalMark, L"natural");
    // The text of an accidental mark is kept as written, so names with no code of their own, such
    // as this one, aren't lost.
    EXPECT_EQ(notations(11, 1).ornaments.at(0).accidentalMark, L"three-quarters-flat");
    EXPECT_EQ(notations(11, 1).ornaments.at(0).accidentalMarkPlacement, 1);

    // Technical marks.
    EXPECT_EQ(notations(12, 0).technical.at(0).bowings.at(0).kind, 0);
    EXPECT_EQ(notations(12, 1).technical.at(0).bowings.at(0).kind, 1);
    const struct {
        size_t measure, group;
        int32_t type, pitch;
    } harmonics[] = {{12, 2, 0, 0}, {12, 3, 0, 0}, {13, 0, 1, 0}, {13, 1, 0, 0}, {13, 2, 0, 1}, {13, 3, 0, 1},
                     {14, 1, 1, 0}};
    // The type and the pitch are separate values and occur in different pairings, so neither can
    // be worked out from the other.
    for (const auto& row : harmonics) {
        const MusicXmlHarmonic& h = notations(row.measure, row.group).technical.at(0).harmonics.at(0);
        EXPECT_EQ(h.harmonicType, row.type) << row.measure << " " << row.group;
        EXPECT_EQ(h.pitch, row.pitch) << row.measure << " " << row.group;
    }
    // The entry itself is the mark. A list holding one 0 says that the mark is there, and an empty
    // list says that it isn't.
    EXPECT_EQ(notations(14, 3).technical.at(0).openStrings, std::vector<int32_t>{0});
    EXPECT_EQ(notations(15, 0).technical.at(0).thumbPositions, std::vector<int32_t>{0});
    EXPECT_EQ(notations(15, 1).technical.at(0).fingerings.at(0).fingering, 1);
    // Each note of the chord has its own finger, 2 to 5 in written order.
    for (size_t n = 0; n < 4; ++n)
        EXPECT_EQ(notations(15, 2, n).technical.at(0).fingerings.at(0).fingering, int32_t(n + 2));
    // All six fingerings belong to one note. Number and placement are paired so that a fingering
    // with the wrong side is caught even when the order is right.
    std::vector<std::pair<int32_t, int32_t>> fingers;
    for (const MusicXmlFingering& f : notations(15, 3).technical.at(0).fingerings)
        fingers.push_back({f.fingering, f.placement});
    EXPECT_EQ(fingers, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}));
    // The flag sits on the second fingering of the pair, the one that replaces or stands beside
    // the first.
    EXPECT_EQ(notations(16, 0).technical.at(0).fingerings.at(1).substitution, 1);
    EXPECT_EQ(notations(16, 1).technical.at(0).fingerings.at(1).alternate, 1);
    EXPECT_EQ(notations(17, 2).technical.at(0).stopped, std::vector<int32_t>{0});
    ASSERT_EQ(part.hammerOns.size(), 1u);
    ASSERT_EQ(part.pullOffs.size(), 1u);
    // Ties two notes in measure index 17, from the third quarter to the last; the pull-off lies in
    // the next measure, so the two lists don't mix.
    EXPECT_EQ(Span(part.hammerOns[0]->span), "17:2-17:3");
    EXPECT_EQ(Span(part.pullOffs[0]->span), "18:0-18:1");
    EXPECT_EQ(notations(20, 2).technical.at(0).taps.at(0).text, L"");
    EXPECT_EQ(notations(20, 3).technical.at(0).taps.at(0).text, L"T");

    // A fermata on a whole rest, then dynamics: f, sfp and other dynamics (nothing).
    EXPECT_EQ(NoteAt(m[21], 0).kind, 2);
    EXPECT_EQ(notations(22, 0).fermatas.at(0).type, 0);
    // Dynamics are plain codes in written order. A dynamic outside the known set leaves the list
    // empty and is not given a substitute code.
    EXPECT_EQ(notations(23, 0).dynamics.dynamics, std::vector<int32_t>{6});
    EXPECT_EQ(notations(23, 1).dynamics.dynamics, std::vector<int32_t>{15});
    EXPECT_TRUE(notations(23, 2).dynamics.dynamics.empty());
}

// Checks lines that run over several notes. Most are joined into one object of the part with a
// span, while slurs and ties remain as separate start and stop entries on their notes.
TEST_F(XmlSuiteDocuments, SpannersTiesAndSlurs)
{
    ParsedXml xml(SuitePath(L"33a-Spanners.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const MusicXML::MusicXMLPart& part = *xml.reader.score.parts.at(0);
    ASSERT_EQ(part.measures.size(), 23u);
    ASSERT_EQ(part.tuplets.size(), 1u);
    EXPECT_EQ(Span(part.tuplets[0]->span), "0:0-0:4");
    ASSERT_EQ(part.wedges.size(), 2u);
    EXPECT_EQ(part.wedges[0]->type, 0);
    EXPECT_EQ(part.wedges[0]->spread, 0.0);
    EXPECT_EQ(Span(part.wedges[0]->span), "3:0-3:6");
    EXPECT_EQ(part.wedges[1]->type, 1);
    EXPECT_EQ(part.wedges[1]->spread, 15.0);
    EXPECT_EQ(Span(part.wedges[1]->span), "4:0-4:6");
    // Only the direction that opens the wedge points to it. The closing one exists with a null
    // pointer, so code that walks the directions must test it before use.
    EXPECT_EQ(part.measures[3].directions.at(0).directionTypes.at(0).wedge, part.wedges[0].get());
    EXPECT_EQ(part.measures[3].directions.at(1).directionTypes.at(0).wedge, nullptr);
    ASSERT_EQ(part.wavyLines.size(), 2u);
    EXPECT_EQ(Span(part.wavyLines[0]->span), "5:0-5:6");
    // A line that starts and stops on one note has equal ends. A span of no length is valid and
    // must not be taken for one left open.
    EXPECT_EQ(Span(part.wavyLines[1]->span), "6:0-6:0");
    ASSERT_EQ(part.octaveShifts.size(), 2u);
    EXPECT_EQ(part.octaveShifts[0]->type, 1);
    EXPECT_EQ(part.octaveShifts[0]->size, 8);
    EXPECT_EQ(Span(part.octaveShifts[0]->span), "7:0-7:9");
    EXPECT_EQ(part.octaveShifts[1]->type, 0);
    EXPECT_EQ(part.octaveShifts[1]->size, 15);
    EXPECT_EQ(Span(part.octaveShifts[1]->span), "8:0-8:9");
    ASSERT_EQ(part.glissandos.size(), 1u);
    EXPECT_EQ(part.glissandos[0]->number, 1);
    EXPECT_EQ(Span(part.glissandos[0]->span), "15:0-15:3");
    ASSERT_EQ(part.hammerOns.size(), 1u);
    EXPECT_EQ(Span(part.hammerOns[0]->span), "19:0-19:3");
    ASSERT_EQ(part.pullOffs.size(), 1u);
    EXPECT_EQ(Span(part.pullOffs[0]->span), "20:0-20:3");
    // The pedal change between start and stop does nothing.
    ASSERT_EQ(part.pedals.size(), 2u);
    // The pedals differ in their line flag. Two entries, and a first span running to 6, show that
    // the change neither ends the first pedal nor starts another.
    EXPECT_EQ(part.pedals[0]->line, 1);
    EXPECT_EQ(Span(part.pedals[0]->span), "21:0-21:6");
    EXPECT_EQ(part.pedals[1]->line, 0);
    EXPECT_EQ(Span(part.pedals[1]->span), "22:0-22:6");
    // Slurs are stamped where they are met, start and stop alike.
    for (size_t measure : {1, 2}) {
        const MusicXmlSlur& start = NoteAt(part.measures[measure], 0).notations.at(0).slurs.at(0);
        const MusicXmlSlur& stop = NoteAt(part.measures[measure], 2).notations.at(0).slurs.at(0);
        EXPECT_EQ(start.type, 0);
        EXPECT_EQ(start.number, 1);
        EXPECT_EQ(start.measureIndex, int32_t(measure));
        EXPECT_EQ(start.timePosition, 0);
        EXPECT_EQ(stop.type, 1);
        EXPECT_EQ(stop.measureIndex, int32_t(measure));
        EXPECT_EQ(stop.timePosition, 6);
    }

    // A tie over the barline: tie state start then stop, tied notations 1 then 2.
    ParsedXml tie(SuitePath(L"33b-Spanners-Tie.xml"));
    ASSERT_EQ(tie.stage, kXmlStageOk);
    const auto& tm = tie.reader.score.parts.at(0)->measures;
    ASSERT_EQ(tm.size(), 2u);
    EXPECT_EQ(tm[0].attributes.at(0).staves, 1);
    // The clef number is 1 here and 0 in 01a, so code that picks a clef must accept both.
    EXPECT_EQ(tm[0].attributes.at(0).clefs.at(0).number, 1);
    EXPECT_EQ(Groups(tm[0]), std::vector<std::string>{"0 F4:4"});
    EXPECT_EQ(NoteAt(tm[0], 0).tieState, 1);
    EXPECT_EQ(NoteAt(tm[1], 0).tieState, 2);
    EXPECT_EQ(NoteAt(tm[0], 0).notations.at(0).tied.at(0).type, 1);
    EXPECT_EQ(NoteAt(tm[1], 0).notations.at(0).tied.at(0).type, 2);

    // Slurs: every element one entry, numbers and stamps as written, also across a backup.
    ParsedXml slurs(SuitePath(L"33c-Spanners-Slurs.xml"));
    ASSERT_EQ(slurs.stage, kXmlStageOk);
    // Flattens the slurs in document order, which is the order of the groups and not that of time.
    std::vector<std::string> seen;
    const auto& sm = slurs.reader.score.parts.at(0)->measures;
    for (const MusicXmlMeasure& measure : sm)
        for (const MusicXmlChordGroup& group : measure.chordGroups)
            for (const MusicXmlNote& note : group.notes)
                for (const MusicXmlNotations& n : note.notations)
                    for (const MusicXmlSlur& s : n.slurs)
                        seen.push_back(std::to_string(s.measureIndex) + ":" + std::to_string(s.timePosition) +
                                       (s.type == 0 ? " start " : " stop ") + std::to_string(s.number));
    // In the second measure slur 2 opens and closes inside slur 1, and the numbers keep them
    // apart. The last two entries run backwards, stop at 2 before start at 0, because a backup
    // moves the cursor back between them. Pairing slurs by the order met would go wrong there.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0:0 start 1", "0:1 stop 1", "0:1 start 1", "0:2 stop 1", "0:2 start 1", "0:3 stop 1",
                        "1:0 start 1", "1:1 start 2", "1:2 stop 2", "1:3 stop 1", "2:2 stop 1", "2:0 start 1"}));
}

TEST_F(XmlSuiteDocuments, PartGroupsAndScoreParts)
{
    ParsedXml xml(SuitePath(L"41c-StaffGroups.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const MusicXML::MusicXMLScore& s = xml.reader.score;
    // number type symbol barline name abbreviation
    const struct {
        // Start and stop are separate entries and nothing here joins them. Each stop has symbol 0
        // and barline 1 whatever its start had, so the look of a group must be taken from the
        // start. Numbers are used again: 2 opens and closes three times inside the first group 1.
        int32_t number;
        const wchar_t* type;
        int32_t symbol, barline;
        const wchar_t* name;
        const wchar_t* abbreviation;
    } groups[] = {
        {1, L"start", 3, 0, L"", L""},     {2, L"start", 0, 1, L"Flute", L"Fl."},
        {2, L"stop", 0, 1, L"", L""},      {2, L"start", 0, 1, L"Clarinet in Bb", L"Bb Cl."},
        {2, L"stop", 0, 1, L"", L""},      {2, L"start", 0, 1, L"Bassoon", L"Bsn."},
        {2, L"stop", 0, 1, L"", L""},      {1, L"stop", 0, 1, L"", L""},
        {1, L"start", 3, 0, L"", L""},     {2, L"start", 0, 1, L"Horn in F", L"F Hn."},
        {2, L"stop", 0, 1, L"", L""},      {2, L"start", 0, 1, L"Trumpet in C", L"C Tpt."},
        {2, L"stop", 0, 1, L"", L""},      {2, L"start", 0, 1, L"Trombone", L"Tbn."},
        {2, L"stop", 0, 1, L"", L""},      {1, L"stop", 0, 1, L"", L""},
        {1, L"start", 3, 1, L"", L""},     {1, L"stop", 0, 1, L"", L""},
        {1, L"start", 3, 0, L"", L""},     {2, L"start", 0, 1, L"Violin", L"Vln."},
        {2, L"stop", 0, 1, L"", L""},      {1, L"stop", 0, 1, L"", L""},
    };
    // Stops the test on a wrong count, since the loop indexes both lists together.
    ASSERT_EQ(s.partGroups.size(), std::size(groups));
    for (size_t i = 0; i < std::size(groups); ++i) {
        const MusicXmlPartGroup& g = s.partGroups[i];
        EXPECT_EQ(g.number, groups[i].number) << i;
        EXPECT_EQ(g.type, groups[i].type) << i;
        EXPECT_EQ(g.groupSymbol, groups[i].symbol) << i;
        EXPECT_EQ(g.groupBarline, groups[i].barline) << i;
        EXPECT_EQ(g.groupName, groups[i].name) << i;
        EXPECT_EQ(g.groupAbbreviation, groups[i].abbreviation) << i;
    }
    ASSERT_EQ(s.scoreParts.size(), 25u);
    EXPECT_EQ(s.scoreParts[0].id, L"P1");
    EXPECT_EQ(s.scoreParts[0].partName, L"Piccolo");
    EXPECT_EQ(s.scoreParts[0].partAbbreviation, L"Picc.");
    EXPECT_EQ(s.scoreParts[0].scoreInstrument.id, L"P1-I1");
    // Two score instruments: the second is kept.
    EXPECT_EQ(s.scoreParts[1].partName, L"1, 2");
    EXPECT_EQ(s.scoreParts[1].scoreInstrument.id, L"P2-I2");
    EXPECT_EQ(s.scoreParts[1].scoreInstrument.instrumentName, L"Flute 2");
    EXPECT_EQ(s.scoreParts[24].id, L"P25");
    EXPECT_EQ(s.scoreParts[24].partName, L"Contrabass");
    // A part without a port reads as not given, so it can't be confused with a real port number.
    EXPECT_EQ(s.scoreParts[24].midiDevice.port, kNotGiven);
    EXPECT_EQ(s.parts.size(), 25u);

    ParsedXml nested(SuitePath(L"41d-StaffGroups-Nested.xml"));
    ASSERT_EQ(nested.stage, kXmlStageOk);
    const auto& ng = nested.reader.score.partGroups;
    // The inner group closes before the outer: start 1, start 2, stop 2, stop 1. The list keeps
    // this order, and the nesting can be read from it.
    ASSERT_EQ(ng.size(), 4u);
    EXPECT_EQ(ng[0].number, 1);
    EXPECT_EQ(ng[0].type, L"start");
    EXPECT_EQ(ng[0].groupSymbol, 3);
    EXPECT_EQ(ng[0].groupBarline, 0);
    EXPECT_EQ(ng[1].number, 2);
    EXPECT_EQ(ng[1].groupSymbol, 1);
    EXPECT_EQ(ng[1].groupBarline, 0);
    EXPECT_EQ(ng[2].number, 2);
    EXPECT_EQ(ng[2].type, L"stop");
    EXPECT_EQ(ng[3].number, 1);
    EXPECT_EQ(ng[3].type, L"stop");
    ASSERT_EQ(nested.reader.score.scoreParts.size(), 5u);
    for (const MusicXmlScorePart& p : nested.reader.score.scoreParts)
        EXPECT_EQ(p.partName, L"");
}

TEST_F(XmlSuiteDocuments, CreditsInDocumentOrderAcrossCredits)
{
    ParsedXml xml(SuitePath(L"51a-Header-Credits.xml"));
    ASSERT_EQ(xml.stage, kXmlStageOk);
    const MusicXML::MusicXMLScore& s = xml.reader.score;
    // 40 tenths measure 6.35 mm, and page sizes are in tenths, so a height of 660 is 660 / 40 *
    // 6.35, about 104.8 mm.
    EXPECT_EQ(s.defaults.scaling.millimeters, 6.35);
    EXPECT_EQ(s.defaults.scaling.tenths, 40.0);
    EXPECT_EQ(s.defaults.pageLayout.pageHeight, 660.0);
    EXPECT_EQ(s.defaults.pageLayout.pageWidth, 860.0);
    // Layout values are floating point and have a marker of their own for a missing value,
    // different from the one for integers.
    EXPECT_EQ(s.defaults.pageLayout.leftMargin, kNotGivenNum);
    EXPECT_EQ(s.defaults.systemLayout.systemDistance, kNotGivenNum);
    // text, halign, valign, justify
    const std::vector<std::vector<std::wstring>> credits = {
        {L"2", L"", L"top", L""},
        {L"2a", L"", L"top", L""},
        {L"The copyright comes here.", L"center", L"bottom", L"right"},
        {L"The ", L"", L"middle", L"center"},
        {L"Title", L"", L"", L""},
        {L"A subtitle without a type", L"center", L"middle", L""},
        {L"Two types (foo + bar)", L"", L"top", L"center"},
        {L"The Composer", L"", L"middle", L"right"},
        {L"The Lyricist", L"", L"middle", L""},
    };
    // All words go into one flat list, and a line made of several pieces gives several entries.
    // "The " must keep its trailing space, or it would run into "Title" when joined.
    ASSERT_EQ(s.creditWords.size(), credits.size());
    for (size_t i = 0; i < credits.size(); ++i) {
        const MusicXmlCreditWords& c = s.creditWords[i];
        // Compared as one list of four strings, so a failure shows the text along with its
        // alignments and tells which credit it is.
        EXPECT_EQ((std::vector<std::wstring>{c.text, c.halign, c.valign, c.justify}), credits[i]) << i;
    }
    // No metadata elements: work and identification stay empty.
    EXPECT_EQ(s.work.workTitle, L"");
    EXPECT_TRUE(s.identification.creators.empty());
    EXPECT_TRUE(s.identification.encoding.software.empty());
}

// Each note holds one group for each lyric element, and each group a list of syllables. The first
// document has one verse, the second three.
TEST_F(XmlSuiteDocuments, LyricsSyllablesAndVerses)
{
    ParsedXml one(SuitePath(L"61a-Lyrics.xml"));
    ASSERT_EQ(one.stage, kXmlStageOk);
    const auto& m = one.reader.score.parts.at(0)->measures;
    ASSERT_EQ(m.size(), 3u);
    // measure, group, text, syllabic
    const struct {
        size_t measure, group;
        const wchar_t* text;
        // The codes don't follow the order within a word: Tra-la-li reads 1, 3, 2 for begin,
        // middle and end. 0 is a word of one syllable.
        int32_t syllabic;
    } syllables[] = {
        {0, 0, L"Tra", 1}, {0, 1, L"la", 3}, {0, 2, L"li", 2}, {0, 3, L"Ja!", 0},
        {1, 1, L"Tra", 1}, {1, 3, L"ra!", 2}, {2, 1, L"Bah!", 0},
    };
    // Counts the notes that have lyrics, so a syllable put on a note outside the table is caught
    // as well as a missing one.
    size_t withLyrics = 0;
    for (const MusicXmlMeasure& measure : m)
        for (const MusicXmlChordGroup& group : measure.chordGroups)
            withLyrics += group.notes.at(0).lyrics.empty() ? 0 : 1;
    EXPECT_EQ(withLyrics, std::size(syllables));
    for (const auto& row : syllables) {
        const auto& lyrics = NoteAt(m[row.measure], row.group).lyrics;
        // Both sizes must hold before the entries are read below, as plain indexing checks
        // nothing.
        ASSERT_EQ(lyrics.size(), 1u) << row.measure << " " << row.group;
        ASSERT_EQ(lyrics[0].size(), 1u);
        EXPECT_EQ(lyrics[0][0].text, row.text);
        EXPECT_EQ(lyrics[0][0].syllabic, row.syllabic);
        EXPECT_EQ(lyrics[0][0].extend, 0);
    }

    // Three verses, one group each in the order written (1, 2, iij).
    ParsedXml verses(SuitePath(L"61b-MultipleLyrics.xml"));
    ASSERT_EQ(verses.stage, kXmlStageOk);
    const auto& v = verses.reader.score.parts.at(0)->measures;
    ASSERT_EQ(v.size(), 2u);
    // Gives the text of every verse at one note, in written order. EXPECT is used inside because
    // ASSERT returns without a value, which a function with a result can't do.
    const auto texts = [&](size_t measure, size_t group) {
        std::vector<std::wstring> all;
        for (const MusicXmlLyricGroup& lyric : NoteAt(v[measure], group).lyrics) {
            EXPECT_EQ(lyric.size(), 1u);
            all.push_back(lyric.at(0).text);
        }
        return all;
    };
    EXPECT_EQ(texts(0, 0), (std::vector<std::wstring>{L"1.Tra", L"2.-4./5. tra", L"6., 7.TRA"}));
    EXPECT_EQ(texts(0, 1), (std::vector<std::wstring>{L"la", L"la", L"LA"}));
    EXPECT_EQ(texts(0, 2), (std::vector<std::wstring>{L"la,", L"la,", L"LA,"}));
    EXPECT_EQ(texts(0, 3), (std::vector<std::wstring>{L"ja!", L"ja!", L"JA!"}));
    // All three verses extend their last syllable, so the flag is kept for each verse and not for
    // the note.
    for (const MusicXmlLyricGroup& lyric : NoteAt(v[0], 3).lyrics)
        EXPECT_EQ(lyric.at(0).extend, 1);
    // The third verse's lone extender on the next note.
    EXPECT_EQ(texts(1, 0), std::vector<std::wstring>{L""});
    // The third verse's extender is found at index 0, since it is the only lyric on this note. A
    // group's place in the list is therefore not its verse number.
    EXPECT_EQ(NoteAt(v[1], 0).lyrics[0][0].extend, 1);
    EXPECT_EQ(texts(1, 1), (std::vector<std::wstring>{L"Tra", L"Tra", L"TRA"}));
    // A note without lyrics has an empty list, not three groups of empty text.
    EXPECT_TRUE(NoteAt(v[1], 2).lyrics.empty());
    EXPECT_EQ(texts(1, 3), (std::vector<std::wstring>{L"ra...", L"ra.", L"RA..."}));
}
