// Tie records: making a tie between two notes, flagging its notes, and
// unlinking it again.

#include <gtest/gtest.h>

#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

class Ties : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({2});
        ASSERT_EQ(EnsureMeasure(3), 1);
    }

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
        CurrentColors->choice[6 + 5] = 9;
        uint8_t* made = InsertTieRecord(0, 1, c.measureA, c.timeA, c.xA, c.measureB, c.timeB, c.xB, 4, 5, c.lower);
        ASSERT_NE(made, nullptr) << c.name;
        const std::vector<uint8_t> tie = OnlyTie(c.recordMeasure);
        ASSERT_EQ(tie.size(), 18u) << c.name;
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

TEST_F(Ties, MarkNoteTiedFindsTheNoteAtThatPlace)
{
    // Records of one time stand in the list in the reverse order of their
    // making: the raw note on row 0 comes first, then the others.
    AddNote(1, 240, 60, 4, 0x40, 2);                 // row 1 of staff 0, voice 2
    AddNote(1, 240, 60, 4, 0x41, 2);                 // another staff
    AddNote(1, 240, 60, 4, 0x40, 3);                 // another voice
    AddNote(1, 240, 60, 5, 0x40, 2);                 // another staff position
    AddNote(1, 240, 60, 4, 0x00, 2, KindRawNote);    // row 0, a raw note
    AddNote(1, 240, 60, 4, 0x40, 2)[7] = kEventDeleted;
    MarkNoteTied(0, 1, 2, 240, 60, 4, 0);
    MarkNoteTied(0, 1, 2, 240, 60, 4, 1);
    MarkNoteTied(0, 1, 2, 240, 61, 4, 1);            // nothing there
    MarkNoteTied(0, 1, 2, 0, 60, 4, 1);              // nor at another time
    MarkNoteTied(0, 2, 2, 240, 60, 4, 1);            // nor in another measure
    std::vector<uint8_t> flags;
    const MeasureNode* node = DocumentMeasure(1);
    const uint8_t* area = MeasureEvents(const_cast<MeasureNode*>(node));
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        flags.push_back(area[at + 6]);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, kNoteTieStarts | kNoteTieEnds, 0, 0, 0, 0}))
        << "the first live note there, whatever its row";

    // Staff positions below the staff.
    AddNote(2, 0, 8, -3, 0, 0, KindNote);
    MarkNoteTied(0, 2, 0, 0, 8, -3, 1);
    EXPECT_EQ(FindLive(DocumentMeasure(2), [](const uint8_t*) { return true; })[6], kNoteTieEnds);
}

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

}  // namespace
