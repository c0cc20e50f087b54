// The internal clipboard: the range a copy covers, text blocks with their
// texts, Cut under one undo snapshot.

#include <gtest/gtest.h>

#include <vector>

#include "model/Clipboard.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"

namespace {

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
        uint8_t* n = OpenEventSpace(measure, time, kNoteLength);
        SetEvU16(n, 0, time);
        n[2] = KindNote;
        n[3] = kNoteLength;
        n[5] = 3;
        SetEvI16(n, 10, x);
        n[12] = 6;
        return n;
    }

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
    Select(3, 5, 50, 30);
    EditCutCopyClear(1);
    const MeasureChain& c = ClipboardChain;
    EXPECT_EQ(c.holdsContent, 1);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(c.firstMeasure, 3);
    EXPECT_EQ(c.lastMeasure, 5);
    EXPECT_EQ(c.startTime, 480);
    EXPECT_EQ(c.endTime, 479) << "the last note's end less one";
    EXPECT_EQ(c.totalLength, 480 + 960 + 479);
    EXPECT_EQ(c.measureCount, 3);
    int copied = 0;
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

} // namespace
