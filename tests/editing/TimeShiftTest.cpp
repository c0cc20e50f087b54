// The later records of a voice follow a note whose length changes: shifted
// directly, and through deleting a note and dotting one.

#include <gtest/gtest.h>

#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

// Checks how a change in one note's length moves the times of the records after it.
// ShiftGroupRecordsAfter is first called directly with a difference in ticks, then reached through
// DeleteEvent and ToggleNoteDots. Records can move within the event list, so the tests keep no
// pointers: Add puts a tag in each record and Tagged looks it up again for each use.
constexpr uint8_t kQuarter = 3;

class TimeShift : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        DocumentMeasure(0)->attr.leftOffset = 20;
        // KeepEventTimes is global and stops later records from following, so a value left by
        // another test would upset these.
        KeepEventTimes = 0;
    }
    void TearDown() override
    {
        KeepEventTimes = 0;
        OpenScoreFixture::TearDown();
    }

    // A record of the kind's length in measure 0; `tag` (byte 9) names it for
    // finding it again after records moved.
    static void Add(uint8_t tag, uint8_t kind, uint8_t code, uint16_t time, int16_t x, uint8_t voice = 0,
                    uint8_t staff = 0)
    {
        // The x goes to a different field for beam groups and ties than for other kinds. Their end
        // x and end time are not set here; a test that needs them fills them in afterwards.
        RecordBuilder record(kind, code);
        record.Time(time).Voice(voice).Staff(staff).Byte(9, tag);
        if (kind == KindBeamGroup)
            record.Word(kBeamSegmentsAt + kBeamSegmentStartX, x);
        else if (kind == KindTie)
            record.Word(kTieStartX, x);
        else
            record.X(x);
        ASSERT_NE(record.AddTo(0), nullptr);
    }

    static uint8_t* Tagged(uint8_t tag)
    {
        return FindLive(DocumentMeasure(0), [tag](const uint8_t* r) { return r[9] == tag; });
    }
};

// What counts as after the note depends on the kind. The rest at x 40 stays although its time is
// later, because x 40 lies before 50. The clef, key and MIDI data go by time instead: the clef at
// x 0 moves from 300 to 420, while the key at x 60 stays at time 0.
TEST_F(TimeShift, LaterRecordsOfTheStaffAndVoiceMoveByTheDifference)
{
    // The reference: a quarter note at x 50, time 0.
    Add(1, KindNote, kQuarter, 0, 50);
    Add(2, KindNote, kQuarter, 240, 80);
    Add(3, KindTie, 0, 240, 80);
    // Tie 3 ends in this measure, so its end time must move along with its start, from 480 to 600.
    // Tie 4 ends in the next measure, whose times do not change.
    SetEvI16(Tagged(3), kTieEndX, 100);
    SetTieEndTime(Tagged(3), 480);
    Add(4, KindTie, 0, 240, 85);
    SetEvI16(Tagged(4), kTieEndX, 10);
    Tagged(4)[6] = kTieIntoNextMeasure;
    SetTieEndTime(Tagged(4), 0);
    Add(5, KindBeamGroup, 1, 240, 90);
    SetEvI16(Tagged(5), kBeamSegmentsAt + kBeamSegmentEndX, 120);
    SetBeamLastTime(Tagged(5), 480);
    Add(6, KindClef, 1, 300, 0);
    Add(7, KindKey, 9, 0, 60);
    Add(8, KindMark, 3, 240, 65);   // 65 less the left offset 20: before the note
    Add(9, KindMark, 3, 240, 71);   // 71 less 20 = 51: after it
    Add(10, KindLyric, 0, 240, 80);
    Add(11, KindMidiData, 0xB0, 120, 0);
    Add(12, KindNote, kQuarter, 240, 80, 1);      // another voice
    Add(13, KindNote, kQuarter, 240, 80, 0, 1);   // another staff
    Add(14, KindRest, kQuarter, 240, 40);          // before the note

    ShiftGroupRecordsAfter(120, Tagged(1), 0);

    const struct {
        uint8_t tag;
        const char* what;
        uint16_t time;
    } rows[] = {
        {1, "the note itself", 0},
        {2, "the next note", 360},
        {3, "a tie starting after it", 360},
        {4, "a tie into the next measure", 360},
        {5, "a beam group starting after it", 360},
        {6, "a clef after its time", 420},
        {7, "a key at its time", 0},
        {8, "a mark before it, counted from the left offset", 240},
        {9, "a mark after it, counted from the left offset", 360},
        {10, "a syllable of its verse after its time", 360},
        {11, "MIDI data after its time", 240},
        {12, "another voice", 240},
        {13, "another staff", 240},
        {14, "a rest before it", 240},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EventTime(Tagged(row.tag)), row.time) << row.what;
    EXPECT_EQ(TieEndTime(Tagged(3)), 600) << "the tie's end lies after the note, in the measure";
    EXPECT_EQ(TieEndTime(Tagged(4)), 0) << "the end in the next measure stays";
    EXPECT_EQ(BeamLastTime(Tagged(5)), 600);
}

// Once the first record is held at 0, it has moved by only 60, and the later ones must move by the
// same 60: 300 becomes 240, not 200, and the gap of 240 ticks is kept.
TEST_F(TimeShift, ATimeHeldAtZeroMovesTheRecordsAfterItByLess)
{
    Add(1, KindNote, kQuarter, 0, 50);
    Add(2, KindNote, kQuarter, 60, 80);
    Add(3, KindNote, kQuarter, 300, 120);
    ShiftGroupRecordsAfter(-100, Tagged(1), 0);
    EXPECT_EQ(EventTime(Tagged(2)), 0) << "60 - 100 is held at 0";
    EXPECT_EQ(EventTime(Tagged(3)), 240) << "by 40 less: the gap between the two stays";

    // Nothing for a measure that does not exist, nor past the 16-bit times.
    ShiftGroupRecordsAfter(100, Tagged(1), 5);
    EXPECT_EQ(EventTime(Tagged(3)), 240);
    // 240 + 70000 = 70240 does not fit in 16 bits and would wrap round to 4704, so the time is
    // held at 65534.
    ShiftGroupRecordsAfter(70000, Tagged(1), 0);
    EXPECT_EQ(EventTime(Tagged(3)), 0xFFFE) << "short of the end marker";
}

// The deleted quarter note lasted 240 ticks, so the next note goes from 240 back to 0; with
// KeepEventTimes set it stays at 240.
TEST_F(TimeShift, DeletingANoteMovesTheRestOfItsVoiceUnlessTimesAreKept)
{
    for (uint8_t keep : {0, 1}) {
        SCOPED_TRACE(keep ? "times kept" : "times follow");
        FreeDocumentBuffers();
        ASSERT_EQ(EnsureMeasure(0), 1);
        Add(1, KindNote, kQuarter, 0, 30);
        Add(2, KindNote, kQuarter, 240, 60);
        KeepEventTimes = keep;
        DeleteEvent(Tagged(1), 0, 0);
        KeepEventTimes = 0;
        EXPECT_EQ(Tagged(1), nullptr);
        EXPECT_EQ(EventTime(Tagged(2)), keep ? 240 : 0);
    }
}

// One dot adds half the length, 240 + 120 = 360, and the next note moves by the added 120 only.
TEST_F(TimeShift, DottingAQuarterMovesTheNextNoteAndSetsThePlayedLength)
{
    Add(1, KindNote, kQuarter, 0, 30);
    Add(2, KindNote, kQuarter, 240, 60);
    SetEventStaffPosition(Tagged(1), 6);
    ToggleNoteDots(Tagged(1), 0, 1);
    EXPECT_EQ(EventDots(Tagged(1)), 1);
    EXPECT_EQ(NotePlayedTicks(Tagged(1)), 324) << "90 percent of 360";
    EXPECT_EQ(EventTime(Tagged(2)), 360);
}

} // namespace
