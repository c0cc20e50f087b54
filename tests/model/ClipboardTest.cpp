// The internal clipboard: the range a copy covers, text blocks with their
// texts, Cut under one undo snapshot.

#include <gtest/gtest.h>

#include <vector>

#include "model/Clipboard.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// Fills measures with quarter notes, sets the selection by hand and runs EditCutCopyClear, where 0
// cuts, 1 copies and 2 clears. The results are read from the clipboard's own chain of measures,
// from the score's event areas and, for a cut, from the undo record. The clipboard and the
// iterator parameters are global and not part of a document, so SetUp resets the parameters and
// TearDown frees the clipboard before the document goes.
class Clipboard : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(5), 1);
        IteratorParams = IteratorParamsRecord{};
    }
    void TearDown() override
    {
        FreeClipboard();
        OpenScoreFixture::TearDown();
    }

    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x)
    {
        return RecordBuilder(KindNote, 3).Time(time).X(x).Position(6).AddTo(measure);
    }

    // startX limits only the first measure and endX only the last; measures between them are taken
    // whole. The end time and staff bounds are wide enough not to shut out the notes used here.
    static void Select(uint16_t first, uint16_t last, int16_t startX, int16_t endX)
    {
        SelectionRecord& s = *CurrentSelection;
        s.rangeCount = 1;
        s.ranges[0] = SelectionRange{};
        s.ranges[0].firstMeasure = first;
        s.ranges[0].lastMeasure = last;
        s.ranges[0].startPosition = startX;
        s.ranges[0].endPosition = endX;
        s.ranges[0].endTime = 32767;
        s.ranges[0].lowerBound = -20;
        s.ranges[0].upperBound = 40;
    }

    static int Notes(int16_t measure)
    {
        int n = 0;
        MeasureNode* node = GetMeasureNode(measure);
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            n += !EventDeleted(area + at) && EventKind(area + at) == KindNote;
        return n;
    }
};

TEST_F(Clipboard, ACopyRecordsTheRangeItCovers)
{
    AddNote(3, 0, 10);
    AddNote(3, 480, 58);
    AddNote(4, 0, 10);
    AddNote(5, 240, 20);
    AddNote(5, 720, 80);
    // Takes x 58 of measure 3, the note of measure 4 and x 20 of measure 5; x 10 lies before the
    // start and x 80 after the end.
    Select(3, 5, 50, 30);
    EditCutCopyClear(1);
    const MeasureChain& c = ClipboardChain;
    EXPECT_EQ(c.holdsContent, 1);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.firstMeasure, 3);
    EXPECT_EQ(c.lastMeasure, 5);
    EXPECT_EQ(c.startTime, 480);
    EXPECT_EQ(c.endTime, 479) << "the last note's end less one";
    // 480 ticks are left of measure 3 after time 480, measure 4 adds 960, and measure 5 counts up
    // to 240 + 240 - 1 = 479, which makes 1919.
    EXPECT_EQ(c.totalLength, 480 + 960 + 479);
    EXPECT_EQ(c.measureCount, 3);
    int copied = 0;
    // The clipboard numbers its measures from 0, and a null area past the last one ends the loop.
    for (int16_t i = 0; const uint8_t* area = GetMeasureEvents(kClipboardList, i); ++i) {
        MeasureNode* node = GetChainMeasureNode(kClipboardList, i);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            ++copied;
    }
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(Notes(3) + Notes(4) + Notes(5), 5) << "a copy leaves the score alone";
    EXPECT_EQ(MeasureEvents(GetMeasureNode(3))[kNoteLength + 7] & kEventTransient, 0) << "marks cleared";
}

TEST_F(Clipboard, TextBlocksTakeTheirTextAlongAndCutIsOneUndo)
{
    std::vector<uint8_t> text = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 'p', 0, 0, 0};
    ASSERT_EQ(TextPoolAdd(text.data(), text.size()), 0);
    // block points into the measure's event area, so its fields are filled in before AddNote puts
    // another record there.
    uint8_t* block = OpenEventSpace(1, 0, kTextBlockLength);
    block[2] = KindMark;
    block[3] = kTextBlockLength;
    block[5] = kMarkTextBlock;
    SetEvU16(block, 12, 5);
    SetEvI16(block, 10, 10);
    AddNote(1, 240, 30);
    Select(1, 1, 0, 100);
    EditCutCopyClear(0);
    ASSERT_EQ(ClipboardChain.textPool.count, 1);
    const uint8_t* copy = GetMeasureEvents(kClipboardList, 0);
    EXPECT_EQ(EventKind(copy), KindMark);
    EXPECT_EQ(EvU16(copy, 32), 0);
    EXPECT_EQ(Notes(1), 0) << "Cut clears the selection";
    EXPECT_EQ(CurrentUndo->holdsUndo, 1);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 0);
    UndoRedo();
    EXPECT_EQ(Notes(1), 1) << "undone under the one snapshot";
}

TEST_F(Clipboard, ACutTooLargeToCopyDeletesNothing)
{
    // 877 notes of 28 bytes fit the 24576 bytes; 878 do not.
    struct Row {
        // 877 * 28 = 24556 leaves 20 bytes free, while 878 * 28 = 24584 is 8 over.
        int16_t measure;
        int count;
        bool fits;
    } rows[] = {{2, 877, true}, {3, 878, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        for (int i = 0; i < row.count; ++i)
            ASSERT_NE(AddNote(row.measure, static_cast<uint16_t>(i), static_cast<int16_t>(i % 100)), nullptr);
        Select(row.measure, row.measure, -1000, 1000);
        EditCutCopyClear(0);
        // The row that does not fit runs second, so holdsContent has to fall back from 1 to 0: a
        // failed cut leaves the clipboard empty instead of keeping the earlier content.
        EXPECT_EQ(ClipboardChain.holdsContent, row.fits ? 1 : 0);
        EXPECT_EQ(ClipboardChain.measureCount, row.fits ? 1 : 0);
        EXPECT_EQ(Notes(row.measure), row.fits ? 0 : row.count) << "only a copy that fits is cut";
        MeasureNode* node = GetMeasureNode(row.measure);
        const uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            ASSERT_EQ(area[at + 7] & kEventTransient, 0) << "no copy mark is left behind";
    }
}

TEST_F(Clipboard, ClearOfAPickedNotePicksTheNoteBefore)
{
    // {picked note's measure and x, the note before (measure, x) or -1 for none}
    struct Row {
        int16_t measure, x;
        int16_t beforeMeasure, beforeX;
    } rows[] = {
        {3, 58, 3, 10},    // the note before in the same measure
        {4, 30, 2, 40},    // searched back over an empty measure
        {0, 30, -1, 0},    // nothing before: the caret stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.measure);
        if (row.beforeMeasure >= 0)
            AddNote(row.beforeMeasure, 0, row.beforeX);
        AddNote(row.measure, 480, row.x);
        uint8_t* picked = MeasureEvents(GetMeasureNode(row.measure));
        while (EventX(picked) != row.x)
            picked += EventLength(picked);
        picked[7] |= kEventPicked;
        // The x range 0 to 0 covers none of the notes, so Clear has to find its note by the picked
        // bit, with mode 1 set.
        Select(row.measure, row.measure, 0, 0);
        CurrentSelection->mode = 1;
        // Measure 5 and x 99 match no note, so a caret that was moved can be told from one left
        // alone.
        CurrentView->caretMeasure = 5;
        CurrentView->caretPosition = 99;

        EditCutCopyClear(2);
        EXPECT_EQ(Notes(row.measure), row.beforeMeasure == row.measure ? 1 : 0);
        if (row.beforeMeasure < 0) {
            EXPECT_EQ(CurrentView->caretMeasure, 5);
            EXPECT_EQ(CurrentView->caretPosition, 99);
            continue;
        }
        const uint8_t* before = MeasureEvents(GetMeasureNode(row.beforeMeasure));
        EXPECT_EQ(EventX(before), row.beforeX);
        EXPECT_NE(before[7] & kEventPicked, 0) << "the note before is picked";
        EXPECT_EQ(CurrentView->caretMeasure, row.beforeMeasure);
        EXPECT_EQ(CurrentView->caretPosition, row.beforeX);
        ASSERT_EQ(CurrentSelection->rangeCount, 1);
        EXPECT_EQ(CurrentSelection->ranges[0].firstMeasure, row.beforeMeasure);
        EXPECT_EQ(CurrentSelection->ranges[0].staffByte, 0);
        // Clear the pick for the next row.
        MeasureEvents(GetMeasureNode(row.beforeMeasure))[7] |= kEventDeleted;
        // The rows share one document. The second searches back from measure 4 to measure 2, and a
        // note left in measure 3 would be found first.
        CompactMeasure(row.beforeMeasure);
    }
}

} // namespace
