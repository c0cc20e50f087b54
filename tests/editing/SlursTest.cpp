// Slur marks: the side from the stems, the ends on the notes, the arch's
// height by the span, the lean of the peak and the control point across
// measures.

#include <gtest/gtest.h>

#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kSpace = 6;   // line spacing of the view's row

struct NoteSpec {
    int16_t measure;
    uint16_t time;
    int16_t x;
    int8_t position;
    bool stemDown;
    uint8_t voice = 0;
};

class Slurs : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(3), 1);
        for (int m = 0; m <= 3; ++m) {
            DocumentMeasure(m)->attr.contentWidth = m == 1 ? 180 : 200;
            DocumentMeasure(m)->attr.leftOffset = 0;
        }
        CurrentView->caretLineSpace = kSpace;
        CurrentColors->choice[4] = 5;
    }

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
        CloseAllDocuments();
        SetUp();
        SlurWorkEntry entry = EntryOver(c.notes);
        ASSERT_NE(entry.firstNote, nullptr);
        ASSERT_NE(entry.lastNote, nullptr);
        BuildSlurRecords(&entry, 1, c.invert);
        const auto marks = SlurMarks(c.notes.front().measure);
        ASSERT_EQ(marks.size(), 1u);
        const uint8_t* r = marks[0].data();
        EXPECT_EQ(EventLength(r), 28);
        EXPECT_EQ(EventTime(r), c.notes.front().time);
        EXPECT_EQ(EventStaffRowByte(r), 0);
        EXPECT_EQ(r[8], 5) << "the marks' colour";
        const int offsets[8] = {kLineMarkStartX, kLineMarkStartHeight, kLineMarkControlX, kLineMarkControlHeight,
                                kLineMarkEndMeasure, kLineMarkEndX, kLineMarkEndHeight, kLineMarkControlMeasure};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(EvI16(r, offsets[i]), c.expect[i]) << "field at " << offsets[i];
    }
}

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
        for (const NoteSpec& n : c.extra)
            AddNote(n);
        SlurWorkEntry entry = EntryOver({{0, 0, 20, 4, false}, {1, 240, 60, 4, false}});
        EXPECT_EQ(SlurStemsAllUp(&entry), c.expected);
    }
}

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
        note[20] = static_cast<uint8_t>((c.stemDown ? kStemDown : 0) | c.stemByte);
        note[14] = c.articulation;
        note[25] = c.distance;
        note[27] = c.distance;
        EXPECT_EQ(SlurEndPosition(note, 0, c.side), c.expected);
    }
}

TEST_F(Slurs, BeamedNoteWithoutItsGroupLosesItsBeamBits)
{
    uint8_t* note = AddNote({0, 0, 20, 5, false});
    note[6] |= 0x10;
    EXPECT_EQ(SlurEndPosition(note, 0, 1), 1);
    EXPECT_EQ(note[6] & 0x18, 0);
}

TEST_F(Slurs, MeasureSpanDistance)
{
    EXPECT_EQ(MeasureSpanDistance(0, 10, 0, 50), 40);
    EXPECT_EQ(MeasureSpanDistance(0, 150, 1, 30), 80);
    EXPECT_EQ(MeasureSpanDistance(0, 150, 2, 30), 260);
}

TEST_F(Slurs, EntriesWithoutALastNoteOrRoomMakeNothing)
{
    SlurWorkEntry entries[2] = {EntryOver({{0, 0, 20, 4, false}, {0, 480, 100, 4, false}}), {}};
    entries[0].lastNote = nullptr;
    entries[0].lastMeasure = kNoSlurEnd;
    BuildSlurRecords(entries, 2, 0);
    EXPECT_TRUE(SlurMarks(0).empty());
}

TEST_F(Slurs, EverySlurOfOneCallIsMadeFromTheNotesBeforeAnyInsertion)
{
    const std::vector<NoteSpec> first = {{0, 0, 20, 4, false}, {0, 480, 100, 4, false}};
    const std::vector<NoteSpec> second = {{0, 240, 60, 4, false}, {1, 0, 20, 4, false}};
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

} // namespace
