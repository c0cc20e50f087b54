// Hit testing: what a click on the page finds (voices, the room around note
// heads, ties over the barline, slurs from earlier pages) and the small
// position queries of note entry.

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "model/ScoreModel.h"

namespace {

class HitTesting : public PageFixture {
protected:
    // The y of a staff position on row 0 of the first system of a page.
    static int32_t YAt(int position, int systemOnPage = 0) { return Reference(systemOnPage, 0) - 3 * position; }
    static int32_t ContentX(int measureInSystem) { return kFirstX + kMeasureWidth * measureInSystem + kStartWidth; }
};

TEST_F(HitTesting, OtherVoicesAreNotHitInSingleVoiceMode)
{
    Build({1}, {1}, 2);
    AddNote(0, 0, 20, 6, 0);    // voice 1 as the user counts
    AddNote(0, 0, 22, 6, 1);    // voice 2, its box overlapping
    AddNote(0, 480, 60, 6, 1);  // voice 2 alone
    const int32_t y = YAt(6);
    struct Case {
        uint16_t singleVoice;
        int32_t x;
        int16_t hitX;   // position of the note hit, -1 none
    } cases[] = {
        {7, ContentX(0) + 60 + 3, -1},   // voice 2 alone: nothing
        {7, ContentX(0) + 22 + 5, 20},   // on voice 2's head: the voice 1 note around it
        {0, ContentX(0) + 60 + 3, 60},   // all voices shown
    };
    for (const Case& c : cases) {
        CurrentView->singleVoiceMode = c.singleVoice;
        CurrentView->currentVoice = 0;
        const uint8_t* hit = HitTestScorePoint(c.x, y);
        if (c.hitX < 0) {
            EXPECT_EQ(hit, nullptr) << "x " << c.x;
        } else {
            ASSERT_NE(hit, nullptr) << "x " << c.x;
            EXPECT_EQ(EventX(hit), c.hitX) << "x " << c.x;
        }
    }
}

TEST_F(HitTesting, RoomAroundNoteHeads)
{
    Build({1}, {1}, 1);
    AddNote(0, 0, 20, 4);
    const int32_t head = ContentX(0) + 20;   // 6 wide, half a line space more on each side
    struct Case {
        int32_t x, y;
        bool hit;
    } cases[] = {
        {head - 3, YAt(4), true},   {head - 2, YAt(4), true},     {head - 4, YAt(4), false},
        {head + 8, YAt(4), true},   {head + 9, YAt(4), false},    {head + 3, YAt(4) - 3, true},
        {head + 3, YAt(4) + 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestScorePoint(c.x, c.y) != nullptr, c.hit) << "x " << c.x - head << " y " << c.y - YAt(4);

    // A rest whose voice the score hides is not hit.
    Add(0, KindRest, kRestLength, 480, 60, 0, 2, 3)[12] = 6;
    CurrentView->singleVoiceMode = 0;
    CurrentDocument->header.options = 0;
    EXPECT_NE(HitTestMeasureObjects(ContentX(0) + 62, YAt(6)), nullptr);
    CurrentDocument->header.options = 1 << 2;
    EXPECT_EQ(HitTestMeasureObjects(ContentX(0) + 62, YAt(6)), nullptr);
}

TEST_F(HitTesting, TieIntoTheNextSystemIsHitNearTheBarline)
{
    Build({1}, {2}, 2);
    CurrentSettings->tieOffsetX = 0;
    CurrentSettings->tieOffsetY = 3;
    uint8_t* tie = Add(1, KindTie, kTieLength, 480, 40, 0, 0, static_cast<uint8_t>(-4));
    tie[6] = 0x80;
    tie[14] = 6;
    tie[15] = 6;
    SetEvI16(tie, 12, 10);
    // The curve ends half a head before the barline of measure 1 (x 240), 4
    // points below the head's middle; it bends downward.
    ASSERT_TRUE(SetStaffGeometry(1, &GetSystemNode(0)->entries[0]));
    POINT p[4];
    GetTieCurvePoints(tie, 6, p);
    const int32_t y = YAt(6) + 4;
    EXPECT_EQ(p[3].y, y);
    EXPECT_LT(p[3].x, kFirstX + 2 * kMeasureWidth);
    EXPECT_GT(p[3].x, kFirstX + 2 * kMeasureWidth - 6);

    const uint8_t* hit = HitTestScorePoint(p[3].x - 1, y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(EventKind(hit), KindTie);
    EXPECT_EQ(HitTestScorePoint(p[3].x - 1, y - 4), nullptr) << "above the curve's end";
}

TEST_F(HitTesting, SlurFromAnEarlierPage)
{
    Build({1}, {3, 3}, 2);
    // From measure 5 (last system of page 0) over measure 7 to measure 9
    // (second system of page 1), on the middle line throughout.
    uint8_t* slur = RecordBuilder(KindMark, 33).Start(20, 6).Control(30, 6, 2).End(50, 6, 4).AddTo(5);

    POINT points[6];
    EXPECT_EQ(GetEventPagePoint(slur, 5, 1, points), 0) << "it ends on another page";
    const int32_t endY = YAt(6, 1);
    EXPECT_EQ(points[5].x, kFirstX + kMeasureWidth + 50);
    EXPECT_EQ(points[5].y, endY);
    EXPECT_EQ(points[3].y, endY) << "the second piece keeps the slur's height";

    CurrentView->currentPage = 1;
    const int32_t middle = (points[3].x + points[5].x) / 2;
    EXPECT_EQ(HitTestPageText(middle, endY), slur);
    EXPECT_EQ(HitTestPageText(middle, endY + 12), nullptr);

    // Ending before the page, it is not looked at.
    SetEvU16(slur, 18, 0);
    EXPECT_EQ(HitTestPageText(middle, endY), nullptr);
}

TEST_F(HitTesting, SlurAcrossSystemsOfOnePageIsSplit)
{
    Build({1}, {2}, 2);
    uint8_t* slur = RecordBuilder(KindMark, 33).Start(20, 8).Control(60, 10).End(30, 8, 1).AddTo(1);
    POINT points[6];
    EXPECT_EQ(GetEventPagePoint(slur, 1, 1, points), 1) << "the end lies on a lower row of the page";
    EXPECT_EQ(points[2].x, 576 - 4) << "the first piece runs to the system's right edge";
    EXPECT_EQ(points[3].x, 36 + kStartWidth) << "the second starts at the next system's left";
    EXPECT_EQ(points[5].y, YAt(8, 1));
    EXPECT_EQ(GetEventPagePoint(slur, 1, 0, points), 0);
    EXPECT_EQ(points[2].x, kFirstX + 30) << "unsplit: the stored end";
}

TEST_F(HitTesting, NothingUnderThePointLeavesTheCaretThere)
{
    Build({1}, {1}, 2);
    EXPECT_EQ(HitTestScorePoint(kFirstX + 150, YAt(6)), nullptr);
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    EXPECT_EQ(CurrentView->pointStaffPosition, 6);
    EXPECT_EQ(HitTestPageText(kFirstX + 150, YAt(6)), nullptr);
}

TEST_F(HitTesting, NotesAndRestsAtPositions)
{
    Build({1}, {1}, 1);
    AddNote(0, 0, 10, 6);
    AddNote(0, 240, 30, 6);
    AddNote(0, 240, 30, 8, 0, 0, KindRawNote);
    Add(0, KindRest, kRestLength, 480, 50, 0, 0, 3);
    AddNote(0, 0, 10, 6, 1);

    EXPECT_NE(FindNoteOrRestAt(0, 0, 0, 50), nullptr);
    EXPECT_EQ(FindNoteOrRestAt(0, 0, 0, 40), nullptr);
    EXPECT_EQ(EventVoice(FindNoteOrRestAt(0, 0, 1, 10)), 1);
    EXPECT_EQ(FindNoteOrRestAt(0, 1, 0, 10), nullptr) << "another staff";
    EXPECT_EQ(HasNoteOrRestAt(0, 0, 0, 480), 1);
    EXPECT_EQ(HasNoteOrRestAt(0, 0, 0, 720), 0);

    const uint8_t* first = FindNoteOrRestAt(0, 0, 0, 10);
    const uint8_t* second = FindNoteOrRestAt(0, 0, 0, 30);
    const uint8_t* rest = FindNoteOrRestAt(0, 0, 0, 50);
    EXPECT_EQ(HasChordPartner(0, 0, first), 0) << "the voice 2 note does not count";
    EXPECT_EQ(HasChordPartner(0, 0, second), 1) << "a raw note counts";

    struct Case {
        const uint8_t* note;
        int16_t x;
        int result;
    } cases[] = {{second, 20, 1}, {second, 40, 1}, {second, 10, 0}, {second, 50, 0},
                 {first, 5, 1},   {first, -1, 0},  {rest, 60, 1},   {rest, 30, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FindPrecedingVoiceTime(0, 0, 0, c.note, c.x), c.result) << "note at " << EventX(c.note) << ", x " << c.x;
}

TEST(HitTestingPrimitives, LinesAndSegments)
{
    struct Line {
        int32_t x1, y1, x2, y2, x, y;
    } lines[] = {
        {5, 7, 5, 9, 5, 7},   // a vertical line gives y1 at its x
        {5, 7, 5, 9, 6, 9},   // and y2 elsewhere
        {0, 0, 10, 10, 5, 5},  {0, 0, 4, 1, 2, 1},   // 0.5 rounds up
        {0, 0, 4, -1, 2, -1}, {10, 0, 0, 20, 5, 10}, {0, 0, 10, 10, 20, 20},
    };
    for (const Line& l : lines)
        EXPECT_EQ(InterpolateLinear(l.x1, l.y1, l.x2, l.y2, l.x), l.y)
            << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2 << " at " << l.x;

    struct Near {
        POINT point;
        int hits;
    } points[] = {{{0, 0}, 1}, {{-1, 5}, 1}, {{-2, 5}, 0}, {{11, 11}, 1}, {{12, 10}, 0}, {{5, -1}, 1}, {{5, -2}, 0}};
    for (const Near& n : points)
        EXPECT_EQ(PointNearSegment(0, 10, 10, 0, n.point), n.hits) << n.point.x << "," << n.point.y;
}

} // namespace
