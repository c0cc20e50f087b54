// Object geometry on the page: staff positions to y, the rectangles of the
// event kinds, a row's rectangle in a measure, the repaint area of a measure,
// anchors of graphic objects and times at positions.

#include <gtest/gtest.h>

#include <vector>

#include "PageFixture.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class Geometry : public PageFixture {
protected:
    // StaffGeometry of a row with line space 6, reference line 166, content
    // from x 50.
    static void SetRow(int space = 6, int reference = 166, int contentX = 50)
    {
        StaffGeometry = StaffGeometryRecord{};
        StaffGeometry.lineSpace = space;
        StaffGeometry.referenceLine = reference;
        StaffGeometry.contentX = contentX;
        StaffGeometry.nextStartWidth = kNoNextMeasure;
    }
};

TEST_F(Geometry, StaffPositionHeightsRoundHalvesUp)
{
    struct Case {
        int space, position, offset;
    } cases[] = {{6, 4, 12}, {6, 1, 3}, {6, 0, 0}, {6, -1, -3}, {6, -2, -6}, {5, 1, 3}, {5, -1, -2}, {5, -3, -7},
                 {9, 3, 14}};
    for (const Case& c : cases)
        EXPECT_EQ(StaffStepOffset(c.space, c.position), c.offset) << "space " << c.space << " position " << c.position;
}

TEST_F(Geometry, NoteAndRestBoxes)
{
    uint8_t note[kNoteLength] = {};
    note[2] = KindNote;
    note[3] = kNoteLength;
    SetRow();
    struct Case {
        uint8_t code;
        int8_t position;
        uint8_t shift;   // byte 21
        RECT box;
    } cases[] = {
        {3, 4, 0, {60, 151, 66, 157}},      // position 4: from y 151 to 157
        {3, -1, 0, {60, 166, 66, 172}},     // below the reference line: 169 - 3
        {3, 4, 0x40, {66, 151, 72, 157}},   // head shifted right by a line space
        {3, 4, 0x80, {54, 151, 60, 157}},   // and left
        {0, 6, 0, {60, 145, 72, 151}},      // a breve is two line spaces wide
    };
    for (const Case& c : cases) {
        note[5] = c.code;
        note[12] = static_cast<uint8_t>(c.position);
        note[21] = c.shift;
        SetEvI16(note, 10, 10);
        RECT r;
        GetNoteRect(note, &r);
        EXPECT_TRUE(EqualRect(&r, &c.box)) << "code " << int(c.code) << " position " << int(c.position) << " shift "
                                           << int(c.shift) << ": " << r.left << "," << r.top << "," << r.right << ","
                                           << r.bottom;
    }

    uint8_t rest[kRestLength] = {};
    rest[2] = KindRest;
    rest[3] = kRestLength;
    rest[5] = 3;
    rest[12] = 6;
    SetEvI16(rest, 10, 20);
    RECT r;
    GetRestRect(rest, &r);
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.right, 76);
    EXPECT_EQ(r.top, 166 - 18 - 6);
    EXPECT_EQ(r.bottom, 166 - 18 + 6);

    uint8_t tab[kTabNoteLength] = {};
    tab[12] = 5;   // drawn as a head one position lower
    SetEvI16(tab, 10, 0);
    GetTabNumberRect(tab, &r);
    EXPECT_EQ(r.top, 166 - 12 - 3);
    EXPECT_EQ(r.bottom, 166 - 12 + 3);
}

TEST_F(Geometry, CompressedRestCoversTheMiddleOfTheMeasure)
{
    SetRow();
    StaffGeometry.contentWidth = 200;
    uint8_t rest[kRestLength] = {};
    rest[2] = KindRest;
    rest[3] = kRestLength;
    rest[5] = 0x21;
    rest[15] = 5;
    struct Case {
        int16_t setting;
        int left, right;
    } cases[] = {{80, 70, 230}, {100, 50, 250}, {0, 150, 150}};
    for (const Case& c : cases) {
        CurrentSettings->compressedRestWidth = c.setting;
        RECT r;
        GetRestRect(rest, &r);
        EXPECT_EQ(r.left, c.left) << "width setting " << c.setting;
        EXPECT_EQ(r.right, c.right) << "width setting " << c.setting;
        EXPECT_EQ(r.bottom, 166 - 12) << "down to position 4";
        EXPECT_LT(r.top, 166 - 24) << "up past position 8 by the number's height";
    }
}

TEST_F(Geometry, TieBoxSitsAtTheMiddleOfTheCurve)
{
    SetRow();
    StaffGeometry.widthToBarline = 90;
    CurrentSettings->tieOffsetX = 0;
    CurrentSettings->tieOffsetY = 0;
    uint8_t tie[kTieLength] = {};
    tie[2] = KindTie;
    tie[3] = kTieLength;
    tie[14] = 6;
    SetEvI16(tie, 10, 10);
    SetEvI16(tie, 12, 50);
    RECT r;
    GetTieRect(tie, &r);
    // From 50 + 10 + 6 to 50 + 50: the middle lies halfway, on the middle line.
    EXPECT_NEAR((r.left + r.right) / 2, (67 + 100) / 2, 1);
    EXPECT_EQ(r.right - r.left, 6);
    EXPECT_EQ((r.top + r.bottom) / 2, 166 - 18);

    tie[5] = 8;   // two line spaces upward: the middle rises by 3/4 of that
    GetTieRect(tie, &r);
    EXPECT_EQ((r.top + r.bottom) / 2, 166 - 18 - 9);

    tie[6] = 0x80;   // into the next measure, which is not on this system
    GetTieRect(tie, &r);
    POINT p[4];
    GetTieCurvePoints(tie, 6, p);
    EXPECT_EQ(p[3].x, 50 + 90 - 3) << "half a head before the barline";
    StaffGeometry.nextStartWidth = 10;
    GetTieCurvePoints(tie, 6, p);
    EXPECT_EQ(p[3].x, 50 + 90 + 10 + 50) << "into the next measure's content";
}

TEST_F(Geometry, RowRectangleOfAMeasure)
{
    Build({2, 1}, {2, 1}, 3);
    AddNote(1, 0, 20, 14, 0, 0);   // ledger lines above the top row
    RECT r;
    CurrentView->caretMeasure = 2;
    SystemStaffEntry* entry = CurrentView->currentEntry;
    SystemNode* system = GetEventRect(0, 0, 1, &r);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system, GetSystemNode(0));
    EXPECT_EQ(r.left, kFirstX + kMeasureWidth);
    EXPECT_EQ(r.right, kFirstX + 2 * kMeasureWidth);
    EXPECT_EQ(r.bottom, RowTop(0, 0) + 24);
    EXPECT_EQ(r.top, Reference(0, 0) - 42 - 3) << "the note's head above the row";
    EXPECT_EQ(CurrentView->caretMeasure, 2) << "the caret is put back";
    EXPECT_EQ(CurrentView->currentEntry, entry);

    EXPECT_NE(GetEventRect(1, 0, 1, &r), nullptr) << "staff 1 is the third row";
    EXPECT_EQ(r.top, RowTop(0, 2));
    EXPECT_EQ(GetEventRect(0, 0, 6, &r), nullptr) << "measure 6 lies on page 1";
    EXPECT_EQ(GetEventRect(2, 0, 1, &r), nullptr) << "no such staff";
}

TEST_F(Geometry, RepaintAreaOfAMeasure)
{
    Build({1, 1}, {2, 1}, 3);
    RECT r;
    ASSERT_NE(GetMeasureRectOnPage(0, 0, 0, &r), nullptr);
    EXPECT_EQ(r.left, kFirstX - 16);
    EXPECT_EQ(r.right, kFirstX + kMeasureWidth + 16);
    EXPECT_EQ(r.top, 0) << "no shown row above the first";
    EXPECT_EQ(r.bottom, RowTop(0, 1)) << "stops at the next row's top";

    ASSERT_NE(GetMeasureRectOnPage(4, 1, 0, &r), nullptr);
    EXPECT_EQ(r.top, RowTop(1, 0) + 24) << "from the previous row's bottom";
    EXPECT_EQ(r.bottom, 32767) << "the last row of the page";

    GetSystemNode(1)->entries[0].flags = 0;   // the row above is hidden
    ASSERT_NE(GetMeasureRectOnPage(4, 1, 0, &r), nullptr);
    EXPECT_EQ(r.top, RowTop(1, 1) - 48) << "eight line spaces up, the hidden row does not count";

    EXPECT_EQ(GetMeasureRectOnPage(6, 0, 0, &r), nullptr) << "measure 6 is on another page";
}

TEST_F(Geometry, NeighbourRowsStayOnThePage)
{
    Build({1}, {2, 1}, 1);
    EXPECT_EQ(FindNeighbourShownRow(0, 0, 1), &GetSystemNode(1)->entries[0]);
    EXPECT_EQ(FindNeighbourShownRow(1, 0, -1), &GetSystemNode(0)->entries[0]);
    EXPECT_EQ(FindNeighbourShownRow(1, 0, 1), nullptr) << "system 2 is on the next page";
    EXPECT_EQ(FindNeighbourShownRow(0, 0, -1), nullptr);
}

TEST_F(Geometry, TimesAtPositions)
{
    Build({1}, {1}, 2);
    // Voice 0: an eighth at 10, a quarter at 50 with a chord partner; voice 1
    // a quarter at 30.
    AddNote(0, 0, 10, 6)[5] = 4;
    AddNote(0, 240, 50, 6);
    AddNote(0, 240, 50, 8)[6] = kNoteChordMember;
    AddNote(0, 0, 30, 6, 1);
    struct Case {
        int16_t x;
        uint8_t voice;
        int tolerance;
        uint16_t time;
    } cases[] = {
        {10, 0, 0, 0},     // on the first note
        {30, 0, 0, 120},   // between: the first note's end
        {45, 0, 0, 120},   // 5 points short of the second: its time only with tolerance
        {45, 0, 1, 240},
        {42, 0, 1, 120},   // 8 points short
        {60, 0, 0, 480},   // past the last note: its end
        {5, 0, 0, 0},      // before every note
        {30, 1, 0, 0},     // voice 1's note
        {40, 1, 0, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTimeX(0, c.x, c.voice, 0, c.tolerance), c.time)
            << "x " << c.x << " voice " << int(c.voice) << " tolerance " << c.tolerance;

    // Two notes of one time end at the earlier end.
    uint8_t* eighth = AddNote(1, 0, 10, 4);
    SetEvU16(eighth, 0, 0);
    eighth[5] = 4;
    AddNote(1, 0, 10, 8, 0, 0, KindRawNote);
    EXPECT_EQ(GetTimeX(0, 40, 0, 1, 0), 120);
}

TEST_F(Geometry, InterpolatedTimes)
{
    Build({1}, {1}, 2);
    AddNote(0, 0, 10, 6);
    AddNote(0, 240, 50, 6);
    struct Case {
        int16_t x;
        uint16_t time;
    } cases[] = {{30, 120}, {10, 0}, {20, 60}, {5, 0}, {50, 50 * 960 / kMeasureWidth}, {80, 80 * 960 / kMeasureWidth}};
    for (const Case& c : cases)
        EXPECT_EQ(InterpolateTimeX(0, 0, c.x, 0), c.time) << "x " << c.x;

    // A measure without a width: past the last event its end, no division.
    DocumentMeasure(0)->attr.contentWidth = 0;
    EXPECT_EQ(InterpolateTimeX(0, 0, 80, 0), 480);
}

TEST_F(Geometry, OctaveEndMarksNeverTakeTheMeasureEnd)
{
    Build({1}, {1}, 1);
    AddNote(0, 0, 10, 6);
    AddNote(0, 720, 70, 6);
    uint8_t* start = Add(0, KindMark, 16, 480, 40, 0, 0, 16);
    (void)start;
    struct Case {
        int16_t x;
        int flag;
        uint16_t time;
    } cases[] = {
        {80, 0, 959},   // the last note ends at 960
        {80, 1, 959},
        {20, 1, 240},   // no start mark at or before x
        {45, 1, 481},   // at or before the mark's time: just after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMarkNearTime(0, 0, 0, c.x, c.flag), c.time) << "x " << c.x << " flag " << c.flag;

    // A start mark at 960 counts as 958.
    Add(0, KindMark, 16, 960, 60, 0, 0, 16);
    EXPECT_EQ(FindMarkNearTime(0, 0, 0, 80, 1), 959);
}

TEST_F(Geometry, StaffPositionsOfPoints)
{
    SystemStaffEntry entry{};
    entry.lineSpace = 6;
    entry.lyricLine = 166;
    struct Case {
        int y, position;
    } cases[] = {{166, 0}, {154, 4}, {151, 5}, {152, 4}, {148, 6}, {172, 0 - 2}, {169, -1}, {-1000, 127}, {3000, -127}};
    for (const Case& c : cases)
        EXPECT_EQ(StaffPositionAtY(c.y, &entry), c.position) << "y " << c.y;
}

TEST_F(Geometry, CaretFromAPoint)
{
    Build({2}, {1}, 3);
    FindStaffAtPoint(kFirstX + 150, RowTop(0, 1) + 12);
    SetCursorFromPoint(kFirstX + 150, RowTop(0, 1) + 12);
    const ViewState& view = *CurrentView;
    EXPECT_EQ(view.caretMeasure, 1);
    EXPECT_EQ(view.caretStaff, 0);
    EXPECT_EQ(view.caretRow, 1);
    EXPECT_EQ(view.caretStaffRow, 0x40);
    EXPECT_EQ(view.currentVoice, 4) << "the second row's voice";
    EXPECT_EQ(view.measureLeft, kFirstX + kMeasureWidth);
    EXPECT_EQ(view.pointOffset, 50);
    EXPECT_EQ(view.caretPosition, 40);
    EXPECT_EQ(view.pointStaffPosition, 6);

    // Right of the system's last measure: that measure, past its content.
    SetCursorFromPoint(560, RowTop(0, 0));
    EXPECT_EQ(view.caretMeasure, 2);
    EXPECT_GT(view.caretPosition, view.contentWidth);
}

TEST_F(Geometry, ObjectAnchorAndFrame)
{
    Build({1}, {2}, 3);
    uint8_t box[28] = {};
    box[2] = KindMark;
    box[3] = 28;
    box[5] = 25;
    const int ref = Reference(0, 0);
    const int16_t measure = ComputeObjectAnchor(box, kFirstX + 120, ref - 30, kFirstX + 230, ref - 10);
    EXPECT_EQ(measure, 1);
    EXPECT_EQ(EvI16(box, 14), 20);
    EXPECT_EQ(EvI16(box, 16), -30);
    EXPECT_EQ(EvI16(box, 18), 1) << "the second corner lies in the next measure";
    EXPECT_EQ(EvI16(box, 20), 30);
    EXPECT_EQ(EvI16(box, 22), -10);

    RECT frame, second;
    EXPECT_EQ(GetObjectFrame(measure, box, &frame, &second, 0, 0), 0);
    EXPECT_EQ(frame.left, kFirstX + 120);
    EXPECT_EQ(frame.top, ref - 30);
    EXPECT_EQ(frame.right, kFirstX + 230);
    EXPECT_EQ(frame.bottom, ref - 10);
    RECT rect;
    GetMarkRect(box, measure, &rect);
    EXPECT_EQ(rect.left, kFirstX + 118);
    EXPECT_EQ(rect.bottom, ref - 8);

    // Into the next system: two frames.
    SetEvI16(box, 18, 2);
    SetEvI16(box, 20, 5);
    EXPECT_EQ(GetObjectFrame(measure, box, &frame, &second, 0, 0), 1);
    const int down = Reference(1, 0) - ref;
    EXPECT_EQ(second.right, kFirstX + 5);
    EXPECT_EQ(second.bottom, Reference(1, 0) - 10);
    EXPECT_EQ(second.top - frame.top, down);
    EXPECT_EQ(frame.left - second.left, 576);
    EXPECT_EQ(GetObjectFrame(measure, box, &frame, &second, 0, 1), 0) << "not on page 1";
    EXPECT_TRUE(IsRectEmpty(&frame));

    // A point slot of a multi-point object.
    uint8_t pedal[38] = {};
    pedal[3] = 38;
    CurrentView->caretMeasure = 0;
    EXPECT_EQ(StoreObjectEndPoint(pedal, 1, POINT{kFirstX + 130, ref}), 1);
    EXPECT_EQ(EvU16(pedal, 34), 1);
    EXPECT_EQ(EvI16(pedal, 36), 30);
    EXPECT_EQ(StoreObjectEndPoint(pedal, 2, POINT{kFirstX, ref}), 0) << "slot 2 lies past the record";
}

TEST_F(Geometry, LineMarkPointsInOrder)
{
    Build({1}, {1}, 3);
    uint8_t slur[28] = {};
    slur[2] = KindMark;
    slur[3] = 28;
    slur[5] = 33;
    const int ref = Reference(0, 0);
    POINT points[3] = {{kFirstX + 250, ref - 18}, {kFirstX + 20, ref - 12}, {kFirstX + 130, ref - 30}};
    EXPECT_EQ(GetLineMarkRect(slur, points), 0);
    EXPECT_EQ(points[0].x, kFirstX + 20);
    EXPECT_EQ(points[2].x, kFirstX + 250);
    EXPECT_EQ(EvI16(slur, 10), 20);
    EXPECT_EQ(EvI16(slur, 12), 4);
    EXPECT_EQ(EvI16(slur, 16), 10);
    EXPECT_EQ(EvI16(slur, 22), 6);
    EXPECT_EQ(EvI16(slur, 14), 30);
    EXPECT_EQ(EvI16(slur, 24), 1);
    EXPECT_EQ(EvI16(slur, 20), 50);
    EXPECT_EQ(EvI16(slur, 18), 2);

    POINT page[6];
    EXPECT_EQ(GetEventPagePoint(slur, 0, 0, page), 0);
    EXPECT_EQ(page[0].x, kFirstX + 20);
    EXPECT_EQ(page[0].y, ref - 12);
    EXPECT_EQ(page[1].x, kFirstX + 130);
    EXPECT_EQ(page[2].x, kFirstX + 250);
    EXPECT_EQ(page[2].y, ref - 18);
}

TEST_F(Geometry, TextBlockFrameFitsItsText)
{
    Build({1}, {1}, 3);
    const std::vector<uint8_t> text = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 'H', 0, 'i', 0, 0, 0, 0, 0};
    ASSERT_EQ(TextPoolAdd(text.data(), text.size()), 0);
    uint8_t* block = Add(0, KindMark, kTextBlockLength, 0, 20, 0, 0, kMarkTextBlock);
    SetEvI16(block, 14, 20);
    SetEvI16(block, 16, -60);
    SetEvI16(block, 20, 90);
    SetEvI16(block, 22, -10);
    SetEvU16(block, 32, 0);
    CurrentView->caretMeasure = 0;

    StoreTextBlock(block, 1);
    EXPECT_EQ(CurrentTextPool->count, 1) << "measuring stores nothing";
    const int height = EvI16(block, 22) - EvI16(block, 16);
    EXPECT_GT(height, 0);
    EXPECT_LT(height, 40) << "one line high";
    EXPECT_GT(EvI16(block, 20), 20);
    EXPECT_LT(EvI16(block, 20), 90) << "as wide as the text";
    EXPECT_EQ(CurrentView->caretMeasure, 0) << "the caret stays";

    StoreTextBlock(block, 0);
    ASSERT_EQ(CurrentTextPool->count, 2);
    EXPECT_EQ(EvU16(block, 32), 1);
    const uint8_t* stored = TextPoolRecord(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(EvU16(stored, 14), 'H');
    EXPECT_EQ(EvU16(stored, 18), 4) << "the line's end is marked";
    EXPECT_EQ(EvU16(stored, 20), 0);

    SetEvU16(block, 32, 7);   // an index from outside the pool is not followed
    StoreTextBlock(block, 0);
    EXPECT_EQ(CurrentTextPool->count, 2);
}

TEST_F(Geometry, SystemsPerPageMoveToTheFollowingPages)
{
    struct Case {
        std::vector<int> pages;
        int16_t count;
        std::vector<int> after;
    } cases[] = {
        {{2, 2, 2}, 3, {3, 2, 1}},   // taken from the last page
        {{2, 2, 1}, 4, {4, 1}},      // the last page emptied and dropped
        {{3, 2}, 1, {1, 4}},         // handed to the next page
        {{3}, 1, {1, 2}},            // onto a new page
        {{2, 1}, 0, {1, 2}},         // at least one system
        {{2}, 5, {2}},               // no more systems exist
    };
    for (const Case& c : cases) {
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        Build({1}, c.pages, 1);
        SetPageSystemCount(c.count, 0);
        std::vector<int> counts;
        int index = 0, first = 0;
        for (PageNode* p = CurrentDocument->header.pageHead.next; p; p = p->next, ++index) {
            counts.push_back(p->systemCount);
            EXPECT_EQ(p->firstSystem, first);
            for (int i = 0; i < p->systemCount; ++i)
                EXPECT_EQ(GetSystemNode(int16_t(first + i))->page, index);
            first += p->systemCount;
        }
        EXPECT_EQ(counts, c.after) << "to " << c.count << " systems";
        EXPECT_EQ(CurrentDocument->header.pageCount, c.after.size());
    }
}

TEST_F(Geometry, ExtractedPartsKeepTheSystemsThatFitThreeQuartersOfThePage)
{
    // Four staves: 96 points of rows a system; three quarters of the music
    // area (702 points below its top less 18) hold five systems.
    // The page takes those five from wherever they stand: from its own
    // systems, or from the pages after it.
    struct Case {
        std::vector<int> pages;
        std::vector<int> after;
    } cases[] = {
        {{2, 2, 2}, {5, 1}},
        {{1, 1, 1}, {3}},
        {{2, 9}, {5, 6}},
    };
    for (const Case& c : cases) {
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        Build({1, 1, 1, 1}, c.pages, 1);
        FitImportedPages(0);
        std::vector<int> counts;
        for (PageNode* p = CurrentDocument->header.pageHead.next; p; p = p->next)
            counts.push_back(p->systemCount);
        EXPECT_EQ(counts, c.after);
    }
    CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    Build({1, 1, 1, 1}, {6}, 1);
    FitImportedPages(0);
    std::vector<int> counts;
    for (PageNode* p = CurrentDocument->header.pageHead.next; p; p = p->next)
        counts.push_back(p->systemCount);
    EXPECT_EQ(counts, (std::vector<int>{5, 1}));
    // The page's first row stands 5/2 staff heights down; the other rows
    // their height apart plus an even share of the room left below it, as
    // much as keeps the last row inside the frame: less than two points a row
    // are left over.
    EXPECT_EQ(GetSystemNode(0)->entries[0].rowDistance, 60);
    const int distance = GetSystemNode(0)->entries[1].rowDistance;
    EXPECT_GT(distance, 24);
    for (int system = 0; system < 5; ++system)
        for (int row = system == 0 ? 1 : 0; row < 4; ++row)
            EXPECT_EQ(GetSystemNode(int16_t(system))->entries[row].rowDistance, distance) << system << "/" << row;
    EXPECT_EQ(CurrentView->currentPage, 0);
    PositionPageStaves(0);
    const int bottom = GetSystemNode(4)->entries[3].bottom;
    EXPECT_LE(bottom, CurrentView->pageFrame[3]);
    EXPECT_GT(bottom + 2 * 20, CurrentView->pageFrame[3]);
}

} // namespace
