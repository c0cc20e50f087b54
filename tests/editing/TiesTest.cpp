// Tie records: making a tie between two notes, flagging its notes, and
// unlinking it again; the side a tie takes at a chord; Tie Notes over the
// selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

// Checks tie records at two levels. The tests on this fixture call the record functions directly:
// InsertTieRecord is given places rather than notes, so MarkNoteTied has to flag the two heads
// before UnlinkTieRecord or RemoveTieAt can be seen to clear them. The derived fixture further
// down selects the whole score and runs TieNotes, which finds the pairs, makes the ties and flags
// the notes in one go. Tests that run a table close the documents and call SetUp again for each
// case, so that a case sees only its own records.
class Ties : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({2});
        ASSERT_EQ(EnsureMeasure(3), 1);
    }

    // staffByte goes in with its row bits: 0x40 is row 1 of staff 0, 0x41 the same row bit with
    // staff 1. Use the returned pointer at once, because a later record of the same time is put in
    // front of this one.
    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x, int8_t position, uint8_t staffByte = 0,
                            uint8_t voice = 0, uint8_t kind = KindNote)
    {
        return RecordBuilder(kind, 3)
            .Length(kNoteLength)
            .Time(time)
            .Voice(voice)
            .StaffRow(staffByte)
            .X(x)
            .Position(position)
            .AddTo(measure);
    }

    // Copies the tie's bytes out of the event list. The vector is empty when the measure has no
    // live tie; with more than one the expectation fails and the last one found is returned.
    static std::vector<uint8_t> OnlyTie(int16_t measure)
    {
        std::vector<uint8_t> tie;
        int count = 0;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == KindTie) {
                tie.assign(r, r + EventLength(r));
                ++count;
            }
        });
        EXPECT_LE(count, 1);
        return tie;
    }
};

// The curve is 4, negative for a lower tie, and is halved when the end's x is less than 64 beyond
// the start's. A tie into the next measure counts 256 more: from 180 to 8 that is 8 - 180 + 256 =
// 84, so the curve stays 4. Two measures on, nothing is added, the distance is -172 and the curve
// is halved.
TEST_F(Ties, InsertTieRecord)
{
    const struct {
        int16_t measureA;
        uint16_t timeA;
        int16_t xA, measureB;
        uint16_t timeB;
        int16_t xB;
        int lower;
        int16_t recordMeasure;
        int8_t curve;
        uint8_t into;
        const char* name;
    } cases[] = {
        {1, 0, 20, 1, 480, 120, 0, 1, 4, 0, "within a measure, arching up"},
        {1, 0, 20, 1, 480, 120, 1, 1, -4, 0, "the lower flag arches it down"},
        {1, 0, 20, 1, 240, 83, 0, 1, 2, 0, "ends 63 points apart: halved"},
        {1, 0, 20, 1, 240, 84, 1, 1, -4, 0, "64 points apart: not halved"},
        {1, 720, 180, 2, 0, 8, 0, 1, 4, 0x80, "into the next measure: 256 more"},
        {2, 0, 8, 1, 720, 180, 1, 1, -4, 0x80, "ends given the other way round"},
        {1, 720, 180, 3, 0, 8, 0, 1, 2, 0, "two measures on: no next-measure bit, no extra distance"},
    };
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        // The call below passes voice 5, whose note colour is read from slot 6 + 5 = 11; the 9
        // must turn up in byte 8 of the record.
        CurrentColors->choice[6 + 5] = 9;
        uint8_t* made = InsertTieRecord(0, 1, c.measureA, c.timeA, c.xA, c.measureB, c.timeB, c.xB, 4, 5, c.lower);
        ASSERT_NE(made, nullptr) << c.name;
        const std::vector<uint8_t> tie = OnlyTie(c.recordMeasure);
        ASSERT_EQ(tie.size(), 18u) << c.name;
        // The record must begin at the earlier end whatever the order of the arguments. In the one
        // row that runs from measure 2 back to measure 1, timeB and xB (720, 180) are therefore
        // expected as the start.
        const bool swapped = c.measureB < c.measureA;
        EXPECT_EQ(EventTime(tie.data()), swapped ? c.timeB : c.timeA) << c.name;
        EXPECT_EQ(tie[2], KindTie | 5) << c.name;
        EXPECT_EQ(tie[4], 0x40) << c.name;
        EXPECT_EQ(static_cast<int8_t>(tie[5]), c.curve) << c.name;
        EXPECT_EQ(tie[6], c.into) << c.name;
        EXPECT_EQ(tie[7], 0) << c.name;
        EXPECT_EQ(tie[8], 9) << "the colour of the voice's notes: " << c.name;
        EXPECT_EQ(EvI16(tie.data(), 10), swapped ? c.xB : c.xA) << c.name;
        EXPECT_EQ(EvI16(tie.data(), 12), swapped ? c.xA : c.xB) << c.name;
        EXPECT_EQ(tie[14], 4) << c.name;
        EXPECT_EQ(tie[15], 4) << c.name;
        EXPECT_EQ(EvU16(tie.data(), 16), swapped ? c.timeA : c.timeB) << c.name;
    }
}

// The last argument of MarkNoteTied chooses the flag, 0 for the start of a tie and 1 for its end,
// and a second call adds to the first. Measure, staff, voice, time, x and staff position must all
// agree, while the row and the difference between note and raw note do not matter. Two live notes
// fit here, and only the one that stands first in the list is flagged.
TEST_F(Ties, MarkNoteTiedFindsTheNoteAtThatPlace)
{
    // Records of one time stand in the list in the reverse order of their
    // making: the raw note on row 0 comes first, then the others.
    AddNote(1, 240, 60, 4, 0x40, 2);                 // row 1 of staff 0, voice 2
    AddNote(1, 240, 60, 4, 0x41, 2);                 // another staff
    AddNote(1, 240, 60, 4, 0x40, 3);                 // another voice
    AddNote(1, 240, 60, 5, 0x40, 2);                 // another staff position
    AddNote(1, 240, 60, 4, 0x00, 2, KindRawNote);    // row 0, a raw note
    // A deleted twin of the wanted note. Made last, it stands at the front of the list, so a
    // search that did not skip deleted records would flag it.
    AddNote(1, 240, 60, 4, 0x40, 2)[7] = kEventDeleted;
    MarkNoteTied(0, 1, 2, 240, 60, 4, 0);
    MarkNoteTied(0, 1, 2, 240, 60, 4, 1);
    MarkNoteTied(0, 1, 2, 240, 61, 4, 1);            // nothing there
    MarkNoteTied(0, 1, 2, 0, 60, 4, 1);              // nor at another time
    MarkNoteTied(0, 2, 2, 240, 60, 4, 1);            // nor in another measure
    std::vector<uint8_t> flags;
    const MeasureNode* node = DocumentMeasure(1);
    const uint8_t* area = MeasureEvents(const_cast<MeasureNode*>(node));
    // Walks the raw event area, not just the live records, so that the deleted note is checked
    // too; a length of 0 ends the loop. The flags come out from the last note made to the first:
    // deleted, raw, position 5, voice 3, staff 1, first note.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        flags.push_back(area[at + 6]);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, kNoteTieStarts | kNoteTieEnds, 0, 0, 0, 0}))
        << "the first live note there, whatever its row";

    // Staff positions below the staff.
    AddNote(2, 0, 8, -3, 0, 0, KindNote);
    MarkNoteTied(0, 2, 0, 0, 8, -3, 1);
    EXPECT_EQ(FindLive(DocumentMeasure(2), [](const uint8_t*) { return true; })[6], kNoteTieEnds);
}

// The three notes share time, x and position, so only the measure tells them apart, and the middle
// one carries both flags. Unlinking the second tie must clear the start flag in measure 2 and the
// end flag in measure 3. Clearing the end flag in the record's own measure would spoil the tie
// from measure 1.
TEST_F(Ties, UnlinkingATieIntoTheNextMeasureClearsItsOwnEnds)
{
    // Three tied notes at one place: measures 1, 2 and 3.
    for (int16_t m = 1; m <= 3; ++m)
        AddNote(m, 0, 8, 6);
    for (int16_t m = 1; m <= 2; ++m) {
        ASSERT_NE(InsertTieRecord(0, 0, m, 0, 8, static_cast<int16_t>(m + 1), 0, 8, 6, 0, 0), nullptr);
        MarkNoteTied(0, m, 0, 0, 8, 6, 0);
        MarkNoteTied(0, static_cast<int16_t>(m + 1), 0, 0, 8, 6, 1);
    }
    auto noteFlags = [](int16_t m) {
        return FindLive(DocumentMeasure(m), [](const uint8_t* r) { return EventKind(r) == KindNote; })[6];
    };
    EXPECT_EQ(noteFlags(2), kNoteTieStarts | kNoteTieEnds);

    uint8_t* second = FindLive(DocumentMeasure(2), [](const uint8_t* r) { return EventKind(r) == KindTie; });
    UnlinkTieRecord(2, second);
    EXPECT_EQ(noteFlags(1), kNoteTieStarts);
    EXPECT_EQ(noteFlags(2), kNoteTieEnds) << "still ends the tie from measure 1";
    EXPECT_EQ(noteFlags(3), 0);
    EXPECT_TRUE(OnlyTie(2).empty());
    EXPECT_EQ(OnlyTie(1).size(), 18u);
}

// The pitch of a treble-clef staff position (6 the middle line, B).
uint8_t PitchAt(int position)
{
    // Covers positions 0 to 10 with no range check, so a note outside them would read beyond the
    // table.
    static const uint8_t kPitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77};
    return kPitches[position];
}

// The tables fill these fields by position, so their order matters: {1, 240, 100, 4} is measure 1,
// time 240, x 100, position 4, with voice 0, a plain note and stem up by default. pitchShift
// changes the pitch while the note keeps its staff position.
struct TieNote {
    int16_t measure;
    uint16_t time;
    int16_t x;
    int8_t position;
    uint8_t voice = 0;
    uint8_t kind = KindNote;
    bool down = false;
    int pitchShift = 0;
};

struct MadeTie {
    int16_t measure;
    int16_t xA, xB;
    int8_t curve;
    uint8_t into;
    int8_t position;
    bool operator==(const MadeTie& o) const
    {
        return measure == o.measure && xA == o.xA && xB == o.xB && curve == o.curve && into == o.into &&
               position == o.position;
    }
};

std::ostream& operator<<(std::ostream& out, const MadeTie& t)
{
    // Without the casts the one-byte fields would be printed as characters.
    return out << "{m" << t.measure << " " << t.xA << "->" << t.xB << " curve " << int(t.curve) << " into "
               << int(t.into) << " at " << int(t.position) << "}";
}

class TieNotesCommand : public Ties {
protected:
    void SetUp() override
    {
        Ties::SetUp();
        SetStaves({1});
        for (int m = 0; m <= 3; ++m) {
            DocumentMeasure(m)->attr.contentWidth = 200;
            DocumentMeasure(m)->attr.measureTicks = 960;
        }
        SelectWholeScore();
        // ShiftDown outlives a test and changes what TieNotes does to tied pairs, so it is zeroed
        // before and after each test.
        ShiftDown = 0;
    }
    void TearDown() override
    {
        ShiftDown = 0;
        Ties::TearDown();
    }

    static void SelectWholeScore()
    {
        CurrentSelection->wholeScore = 1;
        CurrentSelection->wholeScoreDisplay = 1;
        CurrentSelection->mode = 0;
    }

    static uint8_t* Add(const TieNote& n)
    {
        // The pitch has to be set along with the position because TieNotes compares pitches:
        // position 4 gives 67, and with a shift of -1 it gives 66, which does not tie to 67.
        return RecordBuilder(n.kind, 3)
            .Length(kNoteLength)
            .Time(n.time)
            .Voice(n.voice)
            .Staff(0)
            .X(n.x)
            .Position(n.position)
            .Pitch(static_cast<uint8_t>(PitchAt(n.position) + n.pitchShift))
            .Byte(20, n.down ? kStemDown : 0)
            .AddTo(n.measure);
    }

    static std::vector<MadeTie> MadeTies()
    {
        // Each tie is listed under the measure whose list holds its record, which is the first of
        // the two for a tie across a bar line. Within a measure the ties come in list order.
        std::vector<MadeTie> ties;
        for (int16_t m = 0; m <= 3; ++m)
            ForEachLive(DocumentMeasure(m), [&](const uint8_t* r) {
                if (EventKind(r) == KindTie)
                    ties.push_back({m, TieStartX(r), TieEndX(r), TieCurve(r), r[6], TieStartPosition(r)});
            });
        return ties;
    }

    // The tie flags of the notes at x in the measure, top note first.
    static std::vector<uint8_t> FlagsAt(int16_t measure, int16_t x)
    {
        // The position is negated so that an ascending sort puts the top note first: a chord at 4
        // and 8 gets the keys -8 and -4. The mask 3 keeps just the two tie bits.
        std::vector<std::pair<int, uint8_t>> found;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (IsNoteOrRawNote(r) && EventX(r) == x)
                found.push_back({-EventStaffPosition(r), static_cast<uint8_t>(r[6] & 3)});
        });
        std::sort(found.begin(), found.end());
        std::vector<uint8_t> flags;
        for (const auto& f : found)
            flags.push_back(f.second);
        return flags;
    }
};

// Notes tie when they have the same pitch and follow one another in one voice; across a bar line
// that means the last note of one measure and the first of the next. In the chain each gap is 40
// points, under 64, so both curves are halved to -2.
TEST_F(TieNotesCommand, PairsThatTie)
{
    const struct {
        const char* name;
        std::vector<TieNote> notes;
        std::vector<MadeTie> ties;
    } cases[] = {
        {"two equal pitches in a row: stem up, the tie below",
         {{1, 0, 20, 4}, {1, 240, 100, 4}},
         {{1, 20, 100, -4, 0, 4}}},
        {"stem down: the tie above", {{1, 0, 20, 4, 0, KindNote, true}, {1, 240, 100, 4}}, {{1, 20, 100, 4, 0, 4}}},
        {"ends closer than 64 points: half the curve", {{1, 0, 20, 4}, {1, 240, 83, 4}}, {{1, 20, 83, -2, 0, 4}}},
        {"raw notes", {{1, 0, 20, 4, 0, KindRawNote}, {1, 240, 100, 4, 0, KindRawNote}}, {{1, 20, 100, -4, 0, 4}}},
        {"a note of the voice between: no tie", {{1, 0, 20, 4}, {1, 240, 60, 5}, {1, 480, 100, 4}}, {}},
        {"a note of another voice between: tied",
         {{1, 0, 20, 4}, {1, 240, 60, 5, 1}, {1, 480, 100, 4}},
         {{1, 20, 100, -4, 0, 4}}},
        {"another pitch at the same staff position: no tie",
         {{1, 0, 20, 4}, {1, 240, 100, 4, 0, KindNote, false, -1}},
         {}},
        {"equal pitches of two voices: no tie", {{1, 0, 20, 4}, {1, 240, 100, 4, 1}}, {}},
        {"end of a measure to the start of the next: the record in the first",
         {{1, 720, 180, 4}, {2, 0, 8, 4}},
         {{1, 180, 8, -4, 0x80, 4}}},
        {"a later note of the voice in the first measure prevents it",
         {{1, 480, 140, 4}, {1, 720, 180, 5}, {2, 0, 8, 4}},
         {}},
        {"not the first note of the next measure", {{1, 720, 180, 4}, {2, 0, 8, 5}, {2, 240, 60, 4}}, {}},
        {"two measures on: no tie", {{1, 720, 180, 4}, {3, 0, 8, 4}}, {}},
        {"a chord to a chord: the top tie above, the bottom below",
         {{1, 0, 20, 4}, {1, 0, 20, 8}, {1, 480, 100, 4}, {1, 480, 100, 8}},
         {{1, 20, 100, -4, 0, 4}, {1, 20, 100, 4, 0, 8}}},
        {"three equal pitches: a chain of two ties",
         {{1, 0, 20, 4}, {1, 240, 60, 4}, {1, 480, 100, 4}},
         {{1, 20, 60, -2, 0, 4}, {1, 60, 100, -2, 0, 4}}},
    };
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        for (const TieNote& n : c.notes)
            ASSERT_NE(Add(n), nullptr) << c.name;
        TieNotes();
        std::vector<MadeTie> ties = MadeTies();
        // Ties between two chords start at the same x, so the position decides and the lower tie
        // comes first, as in the table.
        std::sort(ties.begin(), ties.end(),
                  [](const MadeTie& a, const MadeTie& b) { return std::tie(a.xA, a.position) < std::tie(b.xA, b.position); });
        EXPECT_EQ(ties, c.ties) << c.name;
        // Every tie's notes carry its flags, and no other note carries one.
        std::vector<std::pair<int16_t, int16_t>> places;
        // FlagsAt returns every note at a place, so a chord's place may go in only once; listed
        // per note, the chord row would count 8 flags instead of 4.
        for (const TieNote& n : c.notes)
            if (std::find(places.begin(), places.end(), std::make_pair(n.measure, n.x)) == places.end())
                places.push_back({n.measure, n.x});
        int flagged = 0;
        for (const auto& [measure, x] : places)
            for (uint8_t f : FlagsAt(measure, x))
                flagged += (f & 1) + ((f >> 1) & 1);
        // A tie sets one start bit and one end bit, hence twice the number of ties: the chain's
        // three notes give 1 + 2 + 1 = 4 for two ties.
        EXPECT_EQ(flagged, 2 * static_cast<int>(c.ties.size())) << c.name;
    }
}

TEST_F(TieNotesCommand, FlagsColourAndUndo)
{
    uint8_t* first = Add({1, 0, 20, 4});
    first[8] = 11;
    Add({1, 480, 100, 4});
    TieNotes();
    EXPECT_EQ(FlagsAt(1, 20), std::vector<uint8_t>{kNoteTieStarts});
    EXPECT_EQ(FlagsAt(1, 100), std::vector<uint8_t>{kNoteTieEnds});
    const uint8_t* tie = FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindTie; });
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie[8], 11) << "the first note's colour";
    EXPECT_EQ(EventTime(tie), 0);
    EXPECT_EQ(TieEndTime(tie), 480);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 22) << "Undo item \"Tie Notes\"";

    UndoRedo();
    EXPECT_TRUE(MadeTies().empty()) << "Undo takes the tie away";
    EXPECT_EQ(FlagsAt(1, 20), std::vector<uint8_t>{0});
    EXPECT_EQ(FlagsAt(1, 100), std::vector<uint8_t>{0});
}

// On pairs that are already tied, TieNotes removes the ties, or with Shift down reverses their
// curves. The curves start at -2, so they become 2, and the notes keep their flags until the ties
// go.
TEST_F(TieNotesCommand, TyingATiedPairAgain)
{
    Add({1, 0, 20, 4});
    Add({1, 240, 60, 4});
    Add({1, 480, 100, 4});
    TieNotes();
    ASSERT_EQ(MadeTies().size(), 2u);

    // With Shift: every tie of the selection arches the other way.
    ShiftDown = 0x8000;
    TieNotes();
    std::vector<MadeTie> ties = MadeTies();
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(ties[0].curve, 2);
    EXPECT_EQ(ties[1].curve, 2);
    EXPECT_EQ(FlagsAt(1, 60), std::vector<uint8_t>{kNoteTieStarts | kNoteTieEnds});

    // Without: the ties go, with the notes' flags.
    ShiftDown = 0;
    TieNotes();
    CompactMeasure(1);
    EXPECT_TRUE(MadeTies().empty());
    for (int16_t x : {20, 60, 100})
        EXPECT_EQ(FlagsAt(1, x), std::vector<uint8_t>{0}) << x;
}

// The note at x 60 ends one tie and starts another. Removing the first tie must clear its end flag
// and leave the start flag that belongs to the tie from 60 to 100.
TEST_F(TieNotesCommand, UntyingOnePairKeepsTheNextTie)
{
    Add({1, 0, 20, 4});
    Add({1, 240, 60, 4});
    Add({1, 480, 100, 4});
    TieNotes();
    ASSERT_EQ(MadeTies().size(), 2u);
    // Only the first two notes selected, by one range over x 0..70.
    CurrentSelection->wholeScore = 0;
    CurrentSelection->rangeCount = 1;
    SelectionRange& range = CurrentSelection->ranges[0];
    range = SelectionRange{};
    range.firstMeasure = range.lastMeasure = 1;
    range.startPosition = 0;
    range.endPosition = 70;
    // The end time and both bounds are left wide open so that the positions decide: x 20 and 60
    // lie within 0 to 70, and 100 does not.
    range.endTime = 32767;
    range.upperBound = 32767;
    range.lowerBound = -32767;
    TieNotes();
    const std::vector<MadeTie> ties = MadeTies();
    ASSERT_EQ(ties.size(), 1u);
    EXPECT_EQ(ties[0].xA, 60);
    EXPECT_EQ(FlagsAt(1, 20), std::vector<uint8_t>{0});
    EXPECT_EQ(FlagsAt(1, 60), std::vector<uint8_t>{kNoteTieStarts});
    EXPECT_EQ(FlagsAt(1, 100), std::vector<uint8_t>{kNoteTieEnds});
}

// The result is 0 for above and 1 for below. A single note or an inner note of a chord takes the
// side away from its stem; the top note takes above and the bottom note below, even where the stem
// is on that side.
TEST_F(Ties, ChordEndSide)
{
    const struct {
        const char* name;
        std::vector<std::pair<int8_t, bool>> chord;   // positions with stem down, first one asked
        int side;
    } cases[] = {
        {"a single note, stem up: below", {{4, false}}, 1},
        {"a single note, stem down: above", {{4, true}}, 0},
        {"the top of a chord, stem up: above", {{8, false}, {4, false}}, 0},
        {"the bottom of a chord, stem down: below", {{4, true}, {8, true}}, 1},
        {"an inner note, stem up: below", {{6, false}, {4, false}, {8, false}}, 1},
        {"an inner note, stem down: above", {{6, true}, {4, true}, {8, true}}, 0},
    };
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        uint8_t* asked = nullptr;
        for (const auto& [position, down] : c.chord) {
            uint8_t* made = RecordBuilder(KindNote, 3).Time(0).Staff(0).X(30).Position(position).Byte(20, down ? kStemDown : 0).AddTo(1);
            asked = asked ? asked : made;
        }
        // Notes elsewhere do not make a chord: another x, another staff, a deleted one.
        RecordBuilder(KindNote, 3).Time(0).Staff(0).X(31).Position(12).AddTo(1);
        RecordBuilder(KindNote, 3).Time(0).Staff(1).X(30).Position(12).AddTo(1);
        // Each stray note would change an answer if it counted. With one at 12, the single note at
        // 4 with stem down would become the bottom of a chord, giving 1 instead of 0; with the one
        // at -5, the bottom note of the chord would become an inner one, giving 0 instead of 1.
        RecordBuilder(KindNote, 3).Time(0).Staff(0).X(30).Position(-5).Flags(kEventDeleted).AddTo(1);
        // Looked up only when all the records are in, since those of one time are put in front of
        // the earlier ones and a pointer kept from AddTo may no longer point at this note.
        asked = FindLive(DocumentMeasure(1), [&](const uint8_t* r) {
            return EventKind(r) == KindNote && EventX(r) == 30 && EventStaff(r) == 0 &&
                   EventStaffPosition(r) == c.chord.front().first;
        });
        ASSERT_NE(asked, nullptr) << c.name;
        EXPECT_EQ(GetChordEndSide(asked, 1), c.side) << c.name;
    }
}

// The last argument of RemoveTieAt says which end of the tie is at the note, 0 the start and 1 the
// end. From a start, every tie that begins there must go, whether it ends in the same measure or
// the next. From an end at the beginning of a measure, the record has to be found in the measure
// before, where the tie starts.
TEST_F(Ties, RemovingTiesAtANote)
{
    // Two ties start at one head (to two later notes at the same place).
    AddNote(1, 0, 20, 4);
    AddNote(1, 480, 100, 4);
    AddNote(2, 0, 8, 4);
    for (int16_t m = 1; m <= 2; ++m)
        ASSERT_NE(InsertTieRecord(0, 0, 1, 0, 20, m, m == 1 ? 480 : 0, m == 1 ? 100 : 8, 4, 0, 0), nullptr);
    MarkNoteTied(0, 1, 0, 0, 20, 4, 0);
    MarkNoteTied(0, 1, 0, 480, 100, 4, 1);
    MarkNoteTied(0, 2, 0, 0, 8, 4, 1);
    uint8_t* start = FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindNote; });
    RemoveTieAt(1, start, 0);
    int live = 0;
    ForEachLive(DocumentMeasure(1), [&](const uint8_t* r) { live += EventKind(r) == KindTie; });
    EXPECT_EQ(live, 0) << "both ties that start at the head go";

    // The end of a tie from the previous measure.
    ASSERT_NE(InsertTieRecord(0, 0, 1, 480, 100, 2, 0, 8, 4, 0, 0), nullptr);
    MarkNoteTied(0, 1, 0, 480, 100, 4, 0);
    MarkNoteTied(0, 2, 0, 0, 8, 4, 1);
    uint8_t* end = FindLive(DocumentMeasure(2), [](const uint8_t* r) { return EventKind(r) == KindNote; });
    RemoveTieAt(2, end, 1);
    EXPECT_TRUE(OnlyTie(1).empty());
    EXPECT_EQ(end[6] & 3, 0);
    // Zero needs both bits gone: the end flag this note had from the first tie and the start flag
    // set for the second.
    EXPECT_EQ(FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindNote && EventX(r) == 100; })[6] & 3, 0);
}

}  // namespace
