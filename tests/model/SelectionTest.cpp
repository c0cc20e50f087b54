// The selection iterator: which records of a selected range reach the
// callback, by kind, voice filter and measure of the range.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// These tests put hand-built records into the measures of an open score, describe a selected range
// and run ApplyToSelection over it. Callbacks installed in IteratorParams log what was reached
// into Seen and Measures, and the expectations compare those logs. SetUp empties both, but a
// second walk inside one test appends to them unless the test clears them first. The last test
// builds its selection from staves and measures instead, then queries it.
std::vector<std::string> Seen;
std::vector<std::pair<int, int>> Measures;

void Collect(uint8_t* record, uint16_t)
{
    // An entry reads kind@time, so records of one kind need different times within a test to be
    // told apart.
    Seen.push_back(std::to_string(EventKind(record)) + "@" + std::to_string(EventTime(record)));
}

void CollectMeasure(int16_t measure, int hit)
{
    // The measure callback runs for a walked measure even when no record was hit; hit is then 0.
    Measures.push_back({measure, hit});
}

class Selection : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 1});
        ASSERT_EQ(EnsureMeasure(3), 1);
        Seen.clear();
        Measures.clear();
        // The parameters are global, so everything the previous walk left in them, voicesSeen
        // included, is reset.
        IteratorParams = IteratorParamsRecord{};
        // This value lets every voice through, whereas a voice number such as 0 keeps that voice
        // alone.
        IteratorParams.voiceFilter = kNone16;
        IteratorParams.eventCallback = Collect;
        IteratorParams.measureCallback = CollectMeasure;
        IteratorParams.operation = 1;
    }

    // Returns the stored record so that a test can patch bytes that have no argument here. The
    // tests do this before adding the next record.
    static uint8_t* Add(int16_t measure, uint16_t time, uint8_t kind, uint8_t length, int16_t x, int8_t position,
                        uint8_t staffByte = 0, uint8_t voice = 0)
    {
        RecordBuilder record(kind);
        record.Length(length).Time(time).Voice(voice).StaffRow(staffByte).X(x);
        // Records of 12 bytes (MIDI data) have no staff position.
        if (length > 12)
            record.Position(position);
        return record.AddTo(measure);
    }

    // Fills one range on staff 0, row 0. The start position limits only the first measure and the
    // end position only the last, so startX may exceed what later measures hold. The selection's
    // other fields, mode and wholeScore among them, stay as they were.
    static void SelectRange(uint16_t first, uint16_t last, int16_t startX, int16_t endX, uint16_t startTime,
                            uint16_t endTime, int16_t lower, int16_t upper)
    {
        SelectionRecord& s = *CurrentSelection;
        s.rangeCount = 1;
        SelectionRange& r = s.ranges[0];
        r.staff = 0;
        r.row = 0;
        r.staffByte = 0;
        r.firstMeasure = first;
        r.lastMeasure = last;
        r.startPosition = startX;
        r.endPosition = endX;
        r.startTime = startTime;
        r.endTime = endTime;
        r.lowerBound = lower;
        r.upperBound = upper;
    }
};

TEST_F(Selection, RecordsHitByKind)
{
    Add(1, 10, KindNote, kNoteLength, 20, 6);
    Add(1, 20, KindNote, kNoteLength, 60, 6);                  // right of the window
    Add(1, 30, KindRest, kRestLength, 40, 6);
    Add(1, 40, KindNote, kNoteLength, 30, 9);                  // above the window
    // MIDI data is judged by time instead of position: 100 lies within 50 to 500, 900 does not.
    Add(1, 100, KindMidiData, kMidiDataLength, 0, 0);
    Add(1, 900, KindMidiData, kMidiDataLength, 0, 0);          // after the end time
    uint8_t* tie = Add(1, 110, KindTie, kTieLength, 20, 0);
    tie[14] = 6;                                               // hit by its start
    Add(1, 120, KindKey, kKeyLength, 0, 0);                    // the window does not start the measure
    uint8_t* mark = Add(1, 130, KindMark, 16, 30, 0);
    SetEvI16(mark, 12, 5);
    // The group runs from x 10, left of the window, to x 30 inside it, and still counts as hit.
    uint8_t* group = Add(1, 140, KindBeamGroup, kBeamGroupHeadLength + 16, 0, 0);   // one beamed note
    SetEvI16(group, 14, 10);
    SetEvI16(group, 16, 30);
    group[18] = 4;
    group[19] = 8;
    Add(1, 150, KindNote, kNoteLength, 20, 6, 1);              // another staff
    Add(1, 160, KindNote, kNoteLength, 20, 6, 0, 2);           // voice 2
    // Position and staff would make this a hit, so the deleted flag alone keeps it out.
    Add(1, 170, KindNote, kNoteLength, 20, 6)[7] = kEventDeleted;

    // Notes are judged by x and staff position, not time: the note at time 10 is hit although the
    // start time is 50, since x 20 lies in 15 to 50 and position 6 in 3 to 7.
    SelectRange(1, 1, 15, 50, 50, 500, 3, 7);
    ApplyToSelection(0);
    auto key = [](uint8_t kind, int time) { return std::to_string(kind) + "@" + std::to_string(time); };
    EXPECT_EQ(Seen, (std::vector<std::string>{key(KindNote, 10), key(KindRest, 30), key(KindMidiData, 100),
                                              key(KindTie, 110), key(KindMark, 130), key(KindBeamGroup, 140),
                                              key(KindNote, 160)}));
    EXPECT_EQ(Measures, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(IteratorParams.voicesSeen[2], 1);
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    Seen.clear();
    IteratorParams.voiceFilter = 0;
    ApplyToSelection(0);
    EXPECT_EQ(Seen.size(), 6u) << "the voice filter drops voice 2";

    Seen.clear();
    IteratorParams.voiceFilter = kNone16;
    SelectRange(1, 1, 0, 50, 0, 500, 3, 7);
    ApplyToSelection(0);
    EXPECT_NE(std::find(Seen.begin(), Seen.end(), key(KindKey, 120)), Seen.end())
        << "a key is hit when the window starts the measure";
}

TEST_F(Selection, LaterMeasuresCountFromTheirStart)
{
    Add(1, 0, KindNote, kNoteLength, 10, 6);
    Add(2, 0, KindNote, kNoteLength, 10, 6);
    Add(3, 0, KindNote, kNoteLength, 10, 6);
    Add(3, 480, KindNote, kNoteLength, 70, 6);
    SelectRange(1, 3, 40, 50, 0, 500, 0, 12);
    ApplyToSelection(0);
    EXPECT_EQ(Seen.size(), 2u) << "measure 1 from x 40 (nothing), measure 2 whole, measure 3 up to x 50";
    EXPECT_EQ(Measures, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 1}}));
    // SelectRange sets measures only in the range itself; the walk derives the selection's own
    // first and last measure.
    EXPECT_EQ(CurrentSelection->firstMeasure, 1);
    EXPECT_EQ(CurrentSelection->lastMeasure, 3);
}

TEST_F(Selection, PickModeWithoutCallbackClearsPicks)
{
    uint8_t* picked = Add(1, 0, KindNote, kNoteLength, 60, 6);
    picked[7] |= kEventPicked;
    // An empty window cannot contain the note at x 60, so whatever happens to it comes from the
    // picked flag.
    SelectRange(1, 1, 0, 0, 0, 0, 0, 0);
    CurrentSelection->mode = 1;
    IteratorParams.eventCallback = nullptr;
    ApplyToSelection(0);
    EXPECT_EQ(MeasureEvents(GetMeasureNode(1))[7] & kEventPicked, 0);
    EXPECT_EQ(Measures, (std::vector<std::pair<int, int>>{{1, 0}}));

    IteratorParams.eventCallback = Collect;
    // The first walk cleared the flag, so it has to be set again.
    MeasureEvents(GetMeasureNode(1))[7] |= kEventPicked;
    ApplyToSelection(0);
    EXPECT_EQ(Seen.size(), 1u) << "with a callback a picked record is hit whatever the window";
}

TEST_F(Selection, WholeScoreWalk)
{
    Add(0, 0, KindNote, kNoteLength, 10, 6);
    Add(2, 0, KindNote, kNoteLength, 10, 6, 1);
    CurrentSelection->wholeScore = 1;
    ApplyToSelection(0);
    EXPECT_TRUE(Seen.empty()) << "without the display flag nothing is walked";
    CurrentSelection->wholeScoreDisplay = 1;
    ApplyToSelection(0);
    EXPECT_EQ(Seen.size(), 2u);
    // Measures is not cleared between the walks, so a total of 2 x 4 = 8 also shows that the first
    // walk reported no measure.
    EXPECT_EQ(Measures.size(), 8u) << "two staves of one row, four measures";
    EXPECT_EQ(IteratorParams.rangeByte1, 2);
}

TEST_F(Selection, WholeStavesOverMeasuresAndThePreviousNote)
{
    CurrentStaves[1].rows = 2;
    Add(1, 0, KindNote, kNoteLength, 30, 6)[6] = kNoteBeamed;
    // The first argument comes back as the saved undo operation. The others span measures 1 to 3
    // and staves 0 to 1, larger values first, and are stored in ascending order.
    ASSERT_EQ(SelectStaffMeasureRange(5, 3, 1, 1, 0), 1);
    const SelectionRecord& s = *CurrentSelection;
    ASSERT_EQ(s.rangeCount, 3) << "staff 0 and both rows of staff 1";
    // The staff byte holds the staff plus 64 for the second row, here 65.
    EXPECT_EQ(s.ranges[2].staffByte, 1 + 64);
    EXPECT_EQ(s.firstMeasure, 1);
    EXPECT_EQ(s.lastMeasure, 3);
    EXPECT_EQ(CurrentUndo->holdsUndo, 1);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 5);

    for (SelectionRange& range : CurrentSelection->ranges) {
        range.endPosition = 100;
        range.lowerBound = -20;
        range.upperBound = 40;
    }
    EXPECT_EQ(SelectionHasBeamedNotes(), 1);

    Add(1, 480, KindRest, kRestLength, 60, 6);
    uint8_t* later = Add(3, 0, KindNote, kNoteLength, 10, 6);
    // Goes in as the measure of the later note and comes back as the one where the search ended.
    int16_t measure = 3;
    uint16_t system = 0;
    const uint8_t* previous = FindPreviousNote(later, 0, 5, &measure, &system);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(measure, 1) << "searched back through the empty measure 2";
    EXPECT_EQ(EventKind(previous), KindRest) << "the largest position of that measure";
}

} // namespace
