// Slur marks: the side from the stems, the ends on the notes, the arch's
// height by the span, the lean of the peak and the control point across
// measures; Slur Notes over the selection; the note under a slur end, and a
// slur following a moved note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

// The x offsets come from this value: a slur beside a head at x 20 starts at 20 + 3 + 1.5, kept as
// 24, and one ending at x 100 ends at 100 + 3 - 0.5, kept as 102. Changing it shifts nearly every
// expected x below.
constexpr int kSpace = 6;   // line spacing of the view's row

// One note as the tests describe it. Position is the p of the height sums, and voice comes last
// with a default so that a single-voice test can leave it out.
struct NoteSpec {
    int16_t measure;
    uint16_t time;
    int16_t x;
    int8_t position;
    bool stemDown;
    uint8_t voice = 0;
};

// Fixture for slurs in a score of four measures and one staff. Tests put notes in with AddNote or
// AddNotes, look them up again for a SlurWorkEntry, run the slur code, and read the resulting
// marks back as copies. The order matters, because a record pointer holds only until the next
// insertion.
class Slurs : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(3), 1);
        for (int m = 0; m <= 3; ++m) {
            // Measure 1 gets its own width, so a distance across measures shows whether the width
            // of the right measure was added. With equal widths a mix-up would go unnoticed.
            DocumentMeasure(m)->attr.contentWidth = m == 1 ? 180 : 200;
            // With no left offset a note's x is also its place in the measure, so expected values
            // can be worked out from the x in the NoteSpec alone.
            DocumentMeasure(m)->attr.leftOffset = 0;
        }
        CurrentView->caretLineSpace = kSpace;
        // This choice is the colour that new marks must carry; the tests look for the 5 in byte 8
        // of the slur.
        CurrentColors->choice[4] = 5;
    }

    // Returns the record inside the measure, so a caller may edit its bytes directly, but must
    // drop the pointer once another record goes in.
    static uint8_t* AddNote(const NoteSpec& n)
    {
        return RecordBuilder(KindNote, 3)
            .Length(kNoteLength)
            .Time(n.time)
            .Voice(n.voice)
            .Staff(0)
            .X(n.x)
            .Position(n.position)
            .Byte(20, n.stemDown ? kStemDown : 0)
            .AddTo(n.measure);
    }

    static void AddNotes(const std::vector<NoteSpec>& notes)
    {
        for (const NoteSpec& n : notes)
            AddNote(n);
    }

    // The notes in order, added to the score; the entry runs from the first
    // to the last.
    static SlurWorkEntry EntryOver(const std::vector<NoteSpec>& notes)
    {
        AddNotes(notes);
        return EntryFor(notes);
    }

    // An entry over notes already in the score (found again: an insertion
    // moves the records).
    static SlurWorkEntry EntryFor(const std::vector<NoteSpec>& notes)
    {
        // The match is by x and voice, not by time or position. Two notes of one voice at the same
        // x in a measure would both resolve to the first one, so test notes need distinct x
        // values. A note that isn't there gives null.
        auto find = [](const NoteSpec& n) {
            return FindLive(DocumentMeasure(n.measure), [&](const uint8_t* r) {
                return EventKind(r) == KindNote && EventX(r) == n.x && EventVoice(r) == n.voice;
            });
        };
        SlurWorkEntry entry{};
        entry.firstMeasure = static_cast<uint16_t>(notes.front().measure);
        entry.firstNote = find(notes.front());
        entry.lastMeasure = static_cast<uint16_t>(notes.back().measure);
        entry.lastNote = find(notes.back());
        return entry;
    }

    // Gathers the slurs of one measure, which are the marks with 33 in byte 5. The bytes are
    // copied, so the result stays valid when the score changes or the document is closed later.
    static std::vector<std::vector<uint8_t>> SlurMarks(int16_t measure)
    {
        std::vector<std::vector<uint8_t>> marks;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == KindMark && r[5] == 33)
                marks.emplace_back(r, r + EventLength(r));
        });
        return marks;
    }
};

// Runs BuildSlurRecords on one entry per row and compares the eight geometry fields. Without a
// lean, the control x is halfway between the ends: 24 and 102 give 63. The control height lies h
// beyond the outer end: 2 - 3 = -1 below, 12 + 3 = 15 above.
TEST_F(Slurs, SideHeightAndLean)
{
    struct Case {
        const char* name;
        std::vector<NoteSpec> notes;
        int invert;
        // start x, start height, control x, control height, span, end x, end height, control measure
        int expect[8];
    } cases[] = {
        // Below beside the heads: p - 2, x + s/2 + 1.5 at the start and - 0.5 at the end; d 78: h 3.
        {"all stems up: below", {{0, 0, 20, 4, false}, {0, 480, 100, 4, false}}, 0, {24, 2, 63, -1, 0, 102, 2, 0}},
        // Above at the stems' ends: p + 7 + 1, x + s + 1; d 80.
        {"a stem down between: above", {{0, 0, 20, 4, false}, {0, 240, 60, 4, true}, {0, 480, 100, 4, false}},
         0, {27, 12, 67, 15, 0, 107, 12, 0}},
        {"all stems up, turned over: above", {{0, 0, 20, 4, false}, {0, 480, 100, 4, false}}, 1,
         {27, 12, 67, 15, 0, 107, 12, 0}},
        // Above beside the heads of stems down: p + 2; the ends 12 steps apart lean the peak by
        // d x 8 / 30 = 20 towards the higher end.
        {"ends 12 steps apart: the peak leans", {{0, 0, 20, 0, true}, {0, 480, 100, 12, true}}, 0,
         {24, 2, 83, 17, 0, 102, 14, 0}},
        {"ends 3 steps apart: lean d x 3 / 30", {{0, 0, 20, 0, true}, {0, 480, 100, 3, true}}, 0,
         {24, 2, 70, 8, 0, 102, 5, 0}},
        // Below at the stem ends of stems down (x of the note): p - 7 - 1; the lower end draws
        // the peak toward it by d x 3 / 30 = 8.
        {"stems down, turned over: below", {{0, 0, 20, 9, true}, {0, 480, 100, 6, true}}, 1,
         {20, 1, 68, -5, 0, 100, -2, 0}},
        // Across measures: d = (200 - 154) + 180 + 32 = 258, h 6, the control point 129 on from the
        // start lies 83 into measure 1.
        {"across three measures", {{0, 720, 150, 4, false}, {2, 0, 30, 4, false}}, 0, {154, 2, 83, -4, 2, 32, 2, 1}},
        // A short span: d 30 gives h 1.
        {"short span", {{0, 0, 20, 4, false}, {0, 120, 50, 4, false}}, 0, {24, 2, 38, 1, 0, 52, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once for this test, so each row closes that score and builds
        // an empty one. Notes left from the row before would change the stems found between the
        // ends and the count of marks.
        CloseAllDocuments();
        SetUp();
        SlurWorkEntry entry = EntryOver(c.notes);
        ASSERT_NE(entry.firstNote, nullptr);
        ASSERT_NE(entry.lastNote, nullptr);
        BuildSlurRecords(&entry, 1, c.invert);
        // A slur is stored in the measure of its first note, even when it ends in a later one, so
        // that is the measure searched.
        const auto marks = SlurMarks(c.notes.front().measure);
        ASSERT_EQ(marks.size(), 1u);
        const uint8_t* r = marks[0].data();
        EXPECT_EQ(EventLength(r), 28);
        EXPECT_EQ(EventTime(r), c.notes.front().time);
        EXPECT_EQ(EventStaffRowByte(r), 0);
        EXPECT_EQ(r[8], 5) << "the marks' colour";
        // The offsets stand in the order of the expect array; the loop pairs them by index, so a
        // change to one needs the same change to the other.
        const int offsets[8] = {kLineMarkStartX, kLineMarkStartHeight, kLineMarkControlX, kLineMarkControlHeight,
                                kLineMarkEndMeasure, kLineMarkEndX, kLineMarkEndHeight, kLineMarkControlMeasure};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(EvI16(r, offsets[i]), c.expect[i]) << "field at " << offsets[i];
    }
}

// Checks which notes take part in the choice of side. A stem down counts if it belongs to the
// first note's voice and lies between the ends; the last row has one in measure 1 at time 0,
// before the end at time 240.
TEST_F(Slurs, StemsAllUpLooksOnlyBetweenTheEndsInTheFirstNotesVoice)
{
    struct Case {
        const char* name;
        std::vector<NoteSpec> extra;
        int expected;
    } cases[] = {
        {"nothing else", {}, 1},
        {"a stem down of another voice", {{0, 240, 60, 4, true, 1}}, 1},
        {"a stem down after the last note", {{1, 480, 120, 4, true}}, 1},
        {"a stem down in the measure between", {{1, 0, 40, 4, true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllDocuments();
        SetUp();
        // The extra notes go in before the entry is made. Added afterwards, they could move the
        // records that the entry's two pointers refer to.
        for (const NoteSpec& n : c.extra)
            AddNote(n);
        SlurWorkEntry entry = EntryOver({{0, 0, 20, 4, false}, {1, 240, 60, 4, false}});
        EXPECT_EQ(SlurStemsAllUp(&entry), c.expected);
    }
}

// Checks the height of a slur end on a note at position 5. Side 0 is the head side, 2 steps off: 5
// - 2 = 3 with the stem up, 5 + 2 = 7 with it down. Side 1 is the stem side, one step past the
// stem: 5 + 7 + 1 = 13 by default, 5 - 5 - 1 = -1 for a down stem of length 5.
TEST_F(Slurs, EndPositionsKeepClearOfArticulations)
{
    struct Case {
        const char* name;
        bool stemDown;
        uint8_t stemByte;       // length and no-stem bits
        uint8_t articulation;   // byte 14 bits: 0x80 above, 0x40 below
        uint8_t distance;       // its distance
        int side;
        int expected;
    } cases[] = {
        {"head side, stem up", false, 0, 0, 0, 0, 3},
        {"head side, stem down", true, 0, 0, 0, 0, 7},
        {"head side, articulation below within reach", false, 0, 0x40, 3, 0, 0},
        {"head side, articulation below out of reach", false, 0, 0x40, 6, 0, 3},
        {"stem side, stem up, default length", false, 0, 0, 0, 1, 13},
        {"stem side, stem down, length 5", true, 5, 0, 0, 1, -1},
        {"stem side, no stem", false, kStemNone, 0, 0, 1, 6},
        {"stem side, articulation above the stem end", false, 0, 0x80, 7, 1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllDocuments();
        SetUp();
        uint8_t* note = AddNote({0, 0, 20, 5, c.stemDown});
        // This replaces the whole byte that AddNote filled, so the stem direction has to be put in
        // again beside the length or no-stem bits.
        note[20] = static_cast<uint8_t>((c.stemDown ? kStemDown : 0) | c.stemByte);
        note[14] = c.articulation;
        // The distance goes into both bytes, so a row works the same whether its articulation is
        // above or below.
        note[25] = c.distance;
        note[27] = c.distance;
        EXPECT_EQ(SlurEndPosition(note, 0, c.side), c.expected);
    }
}

// SlurEndPosition can change the note it is given. Here the beam bit is set but the score holds no
// group for it: the call returns 1, not the 13 of the same note unbeamed, and clears the beam bits
// in the record itself.
TEST_F(Slurs, BeamedNoteWithoutItsGroupLosesItsBeamBits)
{
    uint8_t* note = AddNote({0, 0, 20, 5, false});
    note[6] |= 0x10;
    EXPECT_EQ(SlurEndPosition(note, 0, 1), 1);
    EXPECT_EQ(note[6] & 0x18, 0);
}

// The distance is the rest of the first measure, the full widths between, and the x in the last
// measure: (200 - 150) + 30 = 80 for neighbours, and 50 + 180 + 30 = 260 with measure 1 between.
TEST_F(Slurs, MeasureSpanDistance)
{
    EXPECT_EQ(MeasureSpanDistance(0, 10, 0, 50), 40);
    EXPECT_EQ(MeasureSpanDistance(0, 150, 1, 30), 80);
    EXPECT_EQ(MeasureSpanDistance(0, 150, 2, 30), 260);
}

// The first entry has a start but no end, the second has no notes at all. BuildSlurRecords must
// pass over both without making a mark.
TEST_F(Slurs, EntriesWithoutALastNoteOrRoomMakeNothing)
{
    SlurWorkEntry entries[2] = {EntryOver({{0, 0, 20, 4, false}, {0, 480, 100, 4, false}}), {}};
    entries[0].lastNote = nullptr;
    entries[0].lastMeasure = kNoSlurEnd;
    BuildSlurRecords(entries, 2, 0);
    EXPECT_TRUE(SlurMarks(0).empty());
}

// Both slurs start in measure 0, so inserting one mark there can move the notes that the other
// entry points to. The call must work out every curve first and insert afterwards; otherwise the
// second slur would be computed from stale pointers.
TEST_F(Slurs, EverySlurOfOneCallIsMadeFromTheNotesBeforeAnyInsertion)
{
    const std::vector<NoteSpec> first = {{0, 0, 20, 4, false}, {0, 480, 100, 4, false}};
    const std::vector<NoteSpec> second = {{0, 240, 60, 4, false}, {1, 0, 20, 4, false}};
    // All four notes are in the score before either entry is looked up. Using EntryOver twice
    // would insert the second pair after the first entry had taken its pointers.
    AddNotes(first);
    AddNotes(second);
    SlurWorkEntry entries[2] = {EntryFor(first), EntryFor(second)};
    BuildSlurRecords(entries, 2, 0);
    const auto marks = SlurMarks(0);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(EventTime(marks[0].data()), 0);
    EXPECT_EQ(EvI16(marks[0].data(), kLineMarkEndX), 102);
    EXPECT_EQ(EventTime(marks[1].data()), 240);
    EXPECT_EQ(EvI16(marks[1].data(), kLineMarkEndMeasure), 1);
    EXPECT_EQ(EvI16(marks[1].data(), kLineMarkEndX), 22);
}

// Fixture for the SlurNotes command, which takes its notes from the current selection instead of
// from entries. It begins with the whole score selected and Shift up; AddRange switches to ranges.
class SlurNotesCommand : public Slurs {
protected:
    void SetUp() override
    {
        Slurs::SetUp();
        ShiftDown = 0;
        CurrentSelection->wholeScore = 1;
        CurrentSelection->wholeScoreDisplay = 1;
        CurrentSelection->mode = 0;
    }
    void TearDown() override
    {
        // ShiftDown is a global that outlives the document, so it is cleared again here; a test
        // that ends with Shift held would otherwise turn over the slurs of a later one.
        ShiftDown = 0;
        Slurs::TearDown();
    }

    // A range of one staff row over x from..to of the measures, made by the
    // rubber-band gesture given (0: made otherwise).
    static void AddRange(uint8_t staffRow, int16_t first, int16_t last, int16_t from, int16_t to, uint8_t gesture)
    {
        SelectionRecord& s = *CurrentSelection;
        // Ranges count only when the whole score is not selected. New ranges are appended, so a
        // test that wants a fresh list sets rangeCount to 0 first.
        s.wholeScore = 0;
        SelectionRange& r = s.ranges[s.rangeCount++];
        r = SelectionRange{};
        // The staff row byte holds the staff in its low six bits and the row above them: 0x40 is
        // staff 0, row 1.
        r.staff = staffRow & 0x3F;
        r.row = staffRow >> 6;
        r.staffByte = staffRow;
        r.firstMeasure = static_cast<uint16_t>(first);
        r.lastMeasure = static_cast<uint16_t>(last);
        r.startPosition = from;
        r.endPosition = to;
        // The time and height limits are left wide open, so x alone decides which notes a range
        // takes in.
        r.endTime = 32767;
        r.upperBound = 32767;
        r.lowerBound = -32767;
        r.rangeByte2 = gesture;
    }

    // Start x, end measure and end x of each slur of the measure.
    static std::vector<std::vector<int>> Spans(int16_t measure)
    {
        std::vector<std::vector<int>> spans;
        for (const auto& m : SlurMarks(measure))
            spans.push_back({EventTime(m.data()), EvI16(m.data(), kLineMarkStartX),
                             EvI16(m.data(), kLineMarkEndMeasure), EvI16(m.data(), kLineMarkEndX)});
        return spans;
    }
};

// Shift turns over the side that the stems choose. The side is read from the curve: the control
// height is above the start height for a slur above. The x values confirm it, 27 and 107 at stem
// ends against 24 and 102 beside the heads.
TEST_F(SlurNotesCommand, SideFromTheStems)
{
    const struct {
        const char* name;
        bool middleDown;
        uint16_t shift;
        bool above;
    } cases[] = {
        {"all stems up: below", false, 0, false},
        {"one stem down: above", true, 0, true},
        {"all stems up with Shift: above", false, 0x8000, true},
        {"one stem down with Shift: below", true, 0x8000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllDocuments();
        SetUp();
        AddNotes({{0, 0, 20, 4, false}, {0, 240, 60, 4, c.middleDown}, {0, 480, 100, 4, false}});
        ShiftDown = c.shift;
        SlurNotes();
        const auto marks = SlurMarks(0);
        ASSERT_EQ(marks.size(), 1u);
        const uint8_t* r = marks[0].data();
        EXPECT_EQ(r[2], KindMark | 0);
        EXPECT_EQ(r[8], 5) << "the marks' colour";
        const int startHeight = EvI16(r, kLineMarkStartHeight);
        const int peak = EvI16(r, kLineMarkControlHeight);
        EXPECT_EQ(peak > startHeight, c.above) << "start " << startHeight << " peak " << peak;
        EXPECT_EQ(EvI16(r, kLineMarkStartX), c.above ? 27 : 24);
        EXPECT_EQ(EvI16(r, kLineMarkEndX), c.above ? 107 : 102);
    }
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 5) << "Undo item \"Add Item\"";
}

// The rest at x 20 serves as the start, giving 24, and the note at x 60 in measure 1 as the end,
// giving 62. The second part shows that two notes at the same time are one place, not a start and
// an end.
TEST_F(SlurNotesCommand, WhatMakesASlur)
{
    // The voice's rests count as ends, and so do raw notes.
    RecordBuilder(KindRest, 3).Time(0).Staff(0).X(20).Position(6).AddTo(0);
    AddNote({0, 240, 60, 4, false});
    AddNote({1, 240, 60, 4, false});
    SlurNotes();
    EXPECT_EQ(Spans(0), (std::vector<std::vector<int>>{{0, 24, 1, 62}})) << "from the rest to the next measure";

    // One note, or one chord, per staff row: no slur.
    CloseAllDocuments();
    SetUp();
    SetStaves({1, 1});
    AddNote({0, 0, 20, 4, false});
    AddNote({0, 0, 20, 8, false});
    RecordBuilder(KindNote, 3).Time(0).Staff(1).X(60).Position(4).AddTo(0);
    SlurNotes();
    EXPECT_TRUE(SlurMarks(0).empty());
}

// The two rows of the staff have their notes interleaved in time: 0 and 480 in one, 240 and 720 in
// the other. Each row must get its own slur, with no end borrowed from the other.
TEST_F(SlurNotesCommand, OneSlurPerStaffRowOfAWholeScore)
{
    SetStaves({2});
    AddNotes({{0, 0, 20, 4, false}, {0, 480, 100, 4, false}});
    RecordBuilder(KindNote, 3).Time(240).Staff(0, 1).X(60).Position(4).AddTo(0);
    RecordBuilder(KindNote, 3).Time(720).Staff(0, 1).X(150).Position(4).AddTo(0);
    SlurNotes();
    std::vector<uint8_t> rows;
    for (const auto& m : SlurMarks(0))
        rows.push_back(m[4]);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{0x00, 0x40}));
}

// Ranges with the same gesture number on a row feed one slur, and a new number begins another. In
// the last row the first gesture holds just the note at x 20; since it has no end yet, the next
// gesture replaces it and the slur runs from x 60 to x 140.
TEST_F(SlurNotesCommand, RangesAndGestures)
{
    AddNotes({{0, 0, 20, 4, false}, {0, 240, 60, 4, false}, {0, 480, 100, 4, false}, {0, 720, 140, 4, false}});
    const struct {
        const char* name;
        std::vector<std::vector<int>> ranges;   // from x, to x, gesture
        std::vector<std::vector<int>> spans;    // time, start x, end measure, end x
    } cases[] = {
        {"one range", {{0, 200, 0}}, {{0, 24, 0, 142}}},
        {"two gestures on one row: two slurs", {{0, 70, 1}, {90, 200, 2}}, {{0, 24, 0, 62}, {480, 104, 0, 142}}},
        {"two plain ranges of one row: one slur over both", {{0, 70, 0}, {90, 200, 0}}, {{0, 24, 0, 142}}},
        {"a later gesture of one note restarts nothing that has an end", {{0, 70, 1}, {90, 110, 2}},
         {{0, 24, 0, 62}}},
        {"a single note of a gesture is taken over by the next gesture", {{0, 30, 1}, {50, 200, 2}},
         {{240, 64, 0, 142}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentSelection->rangeCount = 0;
        for (const auto& r : c.ranges)
            AddRange(0, 0, 0, static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]), static_cast<uint8_t>(r[2]));
        SlurNotes();
        auto spans = Spans(0);
        std::sort(spans.begin(), spans.end());
        EXPECT_EQ(spans, c.spans);
        // The notes are added once and shared by the rows, so undoing the command also restores
        // the score for the next row.
        UndoRedo();
        EXPECT_TRUE(SlurMarks(0).empty()) << "Undo takes the slurs away";
        CurrentSelection->rangeCount = 0;
    }
}

// The notes at x 20 and 100 are picked and the one at x 60 is not. The slur joins the two picked
// notes and passes over the middle one.
TEST_F(SlurNotesCommand, PickedNotes)
{
    AddNotes({{0, 0, 20, 4, false}, {0, 240, 60, 4, false}, {0, 480, 100, 4, false}});
    ForEachLive(DocumentMeasure(0), [](uint8_t* r) {
        if (EventX(r) != 60)
            r[7] |= kEventPicked;
    });
    // A range whose window holds nothing: only the picked notes count.
    CurrentSelection->rangeCount = 0;
    // The range runs from 300 to 299, so no x can fall inside it, while adding it takes the
    // selection out of whole-score mode.
    AddRange(0, 0, 0, 300, 299, 0);
    CurrentSelection->mode = 1;
    SlurNotes();
    EXPECT_EQ(Spans(0), (std::vector<std::vector<int>>{{0, 24, 0, 102}}));
}

// Checks how far a slur end may lie from a head and still belong to it. The left offset moves the
// note from x 40 to 50, so the head reaches from 49 to 50 + 6 + 1 = 57. A breve reaches 63; a head
// shifted right covers 55 to 63, and one shifted left begins at 43.
TEST_F(Slurs, NoteUnderASlurEnd)
{
    DocumentMeasure(0)->attr.leftOffset = 10;
    AddNote({0, 0, 40, 4, false});
    AddNote({0, 0, 40, 4, false, 1});   // another voice at the same place
    // Found once both are in: an insertion moves the records.
    uint8_t* note = FindLive(DocumentMeasure(0), [](const uint8_t* r) { return EventVoice(r) == 0; });
    ASSERT_NE(note, nullptr);
    const struct {
        const char* name;
        int x;
        uint8_t head;    // byte 21
        uint8_t code;    // duration code
        bool found;
    } cases[] = {
        {"the head's left edge: x - 1", 49, 0, 3, true},
        {"left of it", 48, 0, 3, false},
        {"the head's right edge: x + s + 1", 57, 0, 3, true},
        {"right of it", 58, 0, 3, false},
        {"a breve is a space wider", 63, 0, 0, true},
        {"a head shifted right", 63, kHeadShiftedRight, 3, true},
        {"a head shifted right: not its old left edge", 49, kHeadShiftedRight, 3, false},
        {"a head shifted left", 43, kHeadShiftedLeft, 3, true},
    };
    for (const auto& c : cases) {
        // The same record is edited in place for each row, and both the head byte and the duration
        // are set each time, so nothing carries over. No record is inserted in the loop, which
        // keeps the pointer good for the comparison.
        note[21] = c.head;
        SetEventDurationCode(note, c.code);
        const std::vector<uint8_t> slur = RecordBuilder(KindMark, 33).Staff(0).Start(c.x, 3).End(c.x, 3, 1).Bytes();
        EXPECT_EQ(FindSlurEndNote(slur.data(), 0, 0) == note, c.found) << c.name;
        // The slur's end is one measure after its start. With the start taken to be in measure -1,
        // the end falls in measure 0, so the same note can test both ends.
        EXPECT_EQ(FindSlurEndNote(slur.data(), -1, 1) == note, c.found) << "the end, a measure on: " << c.name;
    }
    const std::vector<uint8_t> other = RecordBuilder(KindMark, 33).Staff(0).Voice(2).Start(50, 3).Bytes();
    EXPECT_EQ(FindSlurEndNote(other.data(), 0, 0), nullptr) << "another voice";
}

// With no note at the other end the curve isn't computed afresh; the old fields are shifted. The
// shift is subtracted: an end at 120 with shift -10 goes to 130, and height 2 with shift -3 goes
// to 5. Which is 0 for the start and 2 for the end.
TEST_F(Slurs, FollowingAMovedNoteWithoutANoteAtTheOtherEnd)
{
    uint8_t* moved = AddNote({0, 0, 30, 4, false});
    const struct {
        const char* name;
        int which, shiftX, shiftY, span;
        int start[2], control[3], end[2];           // x, height (control: x, height, measure)
        int expectStart[2], expectControl[2], expectEnd[2];
    } cases[] = {
        // The new start is the start less the shift.
        {"shift -10: the start moves right, the control point nearer the end stays", 0, -10, 0, 0, {40, 2},
         {90, -1, 0}, {120, 2}, {50, 2}, {90, -1}, {120, 2}},
        {"shift 10: the control point nearer the end moves with the start", 0, 10, 0, 0, {40, 2}, {90, -1, 0},
         {120, 2}, {30, 2}, {80, -1}, {120, 2}},
        {"a start that would leave the measure stays; its height moves", 0, 50, 2, 0, {40, 2}, {90, -1, 0},
         {120, 2}, {40, 0}, {90, -1}, {120, 2}},
        {"across measures the control point follows", 0, -10, 1, 1, {40, 2}, {150, -1, 0}, {30, 2}, {50, 1},
         {160, -1}, {30, 2}},
        {"the control point is kept right of the start", 0, -130, 0, 0, {40, 2}, {150, -1, 0}, {160, 2},
         {170, 2}, {171, -1}, {160, 2}},
        {"shift -10: the end moves right and up", 2, -10, -3, 0, {40, 2}, {90, -1, 0}, {120, 2}, {40, 2},
         {90, -1}, {130, 5}},
        {"the control point is kept inside the measure", 2, 75, 0, 0, {40, 2}, {50, -1, 0}, {120, 2}, {40, 2},
         {0, -1}, {45, 2}},
        {"the control point is kept left of the end", 2, 40, 0, 0, {100, 2}, {90, -1, 0}, {120, 2}, {100, 2},
         {89, -1}, {80, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> slur = RecordBuilder(KindMark, 33)
                                        .Staff(0)
                                        .Start(c.start[0], c.start[1])
                                        .Control(c.control[0], c.control[1], c.control[2])
                                        .End(c.end[0], c.end[1], c.span)
                                        .Bytes();
        // The moved note lies nowhere near the other end.
        PlaceSlurEndpoints(moved, c.shiftX, c.shiftY, 0, slur.data(), c.which, 0);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkStartX), c.expectStart[0]);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkStartHeight), c.expectStart[1]);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkControlX), c.expectControl[0]);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkControlHeight), c.expectControl[1]);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkEndX), c.expectEnd[0]);
        EXPECT_EQ(EvI16(slur.data(), kLineMarkEndHeight), c.expectEnd[1]);
    }
}

// When both ends have notes and the moved one changed height, the result must equal a fresh
// ComputeSlurCurve over the two notes. A purely sideways move instead keeps the heights the slur
// already had.
TEST_F(Slurs, FollowingAMovedNoteWithANoteAtTheOtherEnd)
{
    // A slur below two stem-up notes; the last note has moved 20 to the right
    // and 2 steps up.
    AddNotes({{0, 0, 20, 4, false}, {0, 480, 120, 6, false}});
    SlurWorkEntry fresh = EntryFor({{0, 0, 20, 4, false}, {0, 480, 120, 6, false}});
    std::memset(fresh.record, 0, sizeof fresh.record);
    ComputeSlurCurve(&fresh, 0);
    uint8_t* moved = fresh.lastNote;

    // This is the slur as it was with the last note still at x 100 and position 4, the same
    // numbers as the first row of SideHeightAndLean.
    const std::vector<uint8_t> before = RecordBuilder(KindMark, 33).Staff(0).Start(24, 2).Control(63, -1).End(102, 2).Bytes();
    std::vector<uint8_t> slur = before;
    PlaceSlurEndpoints(moved, -20, -2, 0, slur.data(), 2, 0);
    for (int field : {kLineMarkStartX, kLineMarkStartHeight, kLineMarkControlX, kLineMarkControlHeight,
                      kLineMarkEndX, kLineMarkEndHeight, kLineMarkEndMeasure, kLineMarkControlMeasure})
        EXPECT_EQ(EvI16(slur.data(), field), EvI16(fresh.record, field)) << "field " << field << ": computed again";

    // A stem-down note moved sideways only keeps the slur's side and heights.
    moved[20] = kStemDown;
    slur = before;
    PlaceSlurEndpoints(moved, -20, 0, 0, slur.data(), 2, 0);
    EXPECT_EQ(EvI16(slur.data(), kLineMarkEndX), 120) << "at the stem of the note, now stem down";
    EXPECT_EQ(EvI16(slur.data(), kLineMarkStartHeight), 2);
    EXPECT_EQ(EvI16(slur.data(), kLineMarkControlHeight), -1);
    EXPECT_EQ(EvI16(slur.data(), kLineMarkEndHeight), 2);
}

} // namespace
