// Horizontal layout of systems: the sharing of a system's width, start widths,
// clef and key carry-over, courtesy room, time signature flags, the linear
// view, and the indents for brackets, braces and staff names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

using Counts = std::vector<int>;

// Page frame 36..576: a system without indents spans 38..574.
constexpr int kFrameLeft = 36;
constexpr int kFrameRight = 576;
constexpr int kLeft = kFrameLeft + 2;
constexpr int kRight = kFrameRight - 2;

// Default measure spacing settings are 2 half spaces each and the line space
// of a normal staff is 6 points, so:
constexpr int kSystemStartWidth = (2 + 6 + 2) * 6 / 2;       // clef room, extra room: 30
constexpr int kFirstMeasureWidth = (2 + 6 + 5 + 2) * 6 / 2;  // and a time signature: 45

class SystemLayout : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(CurrentDocument->header.systemHead.next, nullptr);
        CurrentView->pageFrame[0] = kFrameLeft;
        CurrentView->pageFrame[2] = kFrameRight;
        CurrentDocument->header.flags = 0;   // no staff names, no cancelling naturals
        SetStaves({1});
    }

    void TearDown() override
    {
        MidiFunctions.PLPlaybackMode = nullptr;
        OpenScoreFixture::TearDown();
    }

    // Pages of systems with the given measure counts over `measures`
    // measures; every row a shown normal-size notes row 60 points below the
    // one above, every measure of weight 200.
    static void Build(const std::vector<Counts>& pages, int measures)
    {
        ScoreHeader& header = CurrentDocument->header;
        const int rows = header.rowCount;
        SystemNode** systemLink = &header.systemHead.next;
        PageNode** pageLink = &header.pageHead.next;
        for (const Counts& page : pages) {
            auto* p = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
            ASSERT_NE(p, nullptr);
            p->size = kPageNodeStoredSize;
            p->systemCount = uint16_t(page.size());
            *pageLink = p;
            pageLink = &p->next;
            ++header.pageCount;
            for (int count : page) {
                auto* s = static_cast<SystemNode*>(AllocHeapBlock(int32_t(sizeof(SystemNode) + rows * sizeof(SystemStaffEntry))));
                ASSERT_NE(s, nullptr);
                s->size = uint16_t(kSystemNodeStoredSize + rows * sizeof(SystemStaffEntry));
                s->entries = reinterpret_cast<SystemStaffEntry*>(s + 1);
                s->measureCount = int16_t(count);
                s->y = 40;
                int r = 0;
                for (int staff = 0; staff < header.staffCount; ++staff)
                    for (int row = 0; row < CurrentStaves[staff].rows; ++row, ++r) {
                        SystemStaffEntry& e = s->entries[r];
                        e.size = 2;
                        e.flags = 1;
                        e.staffRow = uint8_t(staff | row << 6);
                        e.index = uint8_t(r);
                        e.lineSpace = 6;
                        e.rowDistance = 60;
                    }
                *systemLink = s;
                systemLink = &s->next;
                ++header.systemCount;
            }
        }
        RenumberSystemsAndPages();
        ASSERT_EQ(EnsureMeasure(uint16_t(measures - 1)), 1);
        for (int m = 0; m < measures; ++m)
            DocumentMeasure(m)->attr.weight = 200;
    }

    static MeasureNode* M(int m) { return DocumentMeasure(m); }
    static SystemNode* S(int s) { return GetSystemNode(int16_t(s)); }
    static int RightEnd(int m) { return M(m)->attr.contentWidth; }
    static int Content(int m) { return M(m)->attr.timeWidth; }
    static int Start(int m) { return uint8_t(M(m)->attr.leftOffset); }

    static uint8_t* AddKey(int m, uint8_t key, uint8_t staffRow = 0)
    {
        uint8_t* ev = RecordBuilder(KindKey, key).StaffRow(staffRow).Byte(11, 10).AddTo(int16_t(m));
        EXPECT_NE(ev, nullptr);
        return ev;
    }

    static void AddClef(int m, uint8_t clef, uint8_t staffRow = 0)
    {
        ASSERT_NE(RecordBuilder(KindClef, clef).Time(480).StaffRow(staffRow).AddTo(int16_t(m)), nullptr);
    }

    static void SetMeter(int m, uint8_t beats, uint8_t beatValue, bool hidden = false)
    {
        M(m)->attr.beats = beats;
        M(m)->attr.beatValue = beatValue;
        if (hidden)
            M(m)->attr.flags |= 0x02;
    }

    // The first event of a kind in a measure.
    static uint8_t* Find(int m, uint8_t kind)
    {
        MeasureNode* node = M(m);
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t n = EventRecordAt(area, node->attr.capacity, at); at += n)
            if (EventKind(area + at) == kind)
                return area + at;
        return nullptr;
    }

    // Everything layout may change, to compare two runs.
    static std::vector<uint8_t> Snapshot()
    {
        std::vector<uint8_t> bytes;
        for (MeasureNode* node = M(0); node; node = node->next) {
            const uint8_t* from = reinterpret_cast<const uint8_t*>(&node->attr);
            bytes.insert(bytes.end(), from, from + sizeof(MeasureAttributes));
            bytes.insert(bytes.end(), MeasureEvents(node), MeasureEvents(node) + node->attr.capacity);
        }
        for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next) {
            const uint8_t* from = reinterpret_cast<const uint8_t*>(s->entries);
            bytes.push_back(s->flags);
            bytes.insert(bytes.end(), from, from + CurrentDocument->header.rowCount * sizeof(SystemStaffEntry));
        }
        return bytes;
    }
};

// A system shares its room by the width weights; the last measure takes what
// is left, so rounding never leaves a gap at the right edge.
TEST_F(SystemLayout, SystemWidthIsSharedByWeights)
{
    struct Case {
        Counts weights;
        int room;              // the second system's room less its start width
        Counts rightEnds;
    };
    const Case cases[] = {
        {{200, 200, 200, 200}, 400, {100 + kSystemStartWidth, 100, 100, 100}},
        {{200, 200, 200, 200}, 403, {100 + kSystemStartWidth, 100, 100, 103}},
        {{100, 300, 200, 200}, 400, {50 + kSystemStartWidth, 150, 100, 100}},
        {{0, 0, 0, 0}, 400, {100 + kSystemStartWidth, 100, 100, 100}},   // damaged weights: equal shares
    };
    Build({{4, 4}}, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "weights " << c.weights[0] << "/" << c.weights[1] << "/"
                                          << c.weights[2] << "/" << c.weights[3] << " in " << c.room);
        CurrentView->pageFrame[2] = kLeft + kSystemStartWidth + c.room + 2;
        for (int i = 0; i < 4; ++i)
            M(4 + i)->attr.weight = uint16_t(c.weights[i]);
        LayOutPageSystems(0);
        int x = kLeft;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(M(4 + i)->attr.position, x) << "measure " << 4 + i;
            EXPECT_EQ(RightEnd(4 + i), c.rightEnds[i]) << "measure " << 4 + i;
            x += c.rightEnds[i];
        }
        EXPECT_EQ(x, kLeft + kSystemStartWidth + c.room);
        EXPECT_EQ(Start(4), kSystemStartWidth);
        EXPECT_EQ(Start(5), 0);
        // The last measure of the score leaves a line space for its final barline.
        EXPECT_EQ(Content(7), c.rightEnds[3] - 6);
        EXPECT_EQ(Content(4), c.rightEnds[0] - kSystemStartWidth);
    }
    // The first system: the score's first measure also shows the time signature.
    EXPECT_EQ(Start(0), kFirstMeasureWidth);
    EXPECT_EQ(M(0)->attr.position, kLeft);
}

TEST_F(SystemLayout, HeavyBarlinesAndIndentsTakeTheirRoom)
{
    Build({{4}}, 5);
    M(1)->attr.rightBarline = 3;
    M(2)->attr.leftBarline = 1;
    S(0)->leftIndent = 20;
    S(0)->rightIndent = 10;
    LayOutPageSystems(0);
    const int left = kLeft + 20, right = kRight - 10;
    const int share = 200 * (right - left - kFirstMeasureWidth) / 800;
    EXPECT_EQ(M(0)->attr.position, left);
    EXPECT_EQ(Content(0), share);
    EXPECT_EQ(Content(1), share - 6) << "a barline style other than single";
    EXPECT_EQ(Start(2), 2 * 6 / 2) << "a left barline inside a system";
    EXPECT_EQ(Content(2), share - 6);
    EXPECT_EQ(Content(3), right - M(3)->attr.position) << "not the last measure of the score";
    EXPECT_EQ(M(3)->attr.position + RightEnd(3), right);
}

TEST_F(SystemLayout, CountsTheSignsOfAKeyChange)
{
    struct Case {
        uint16_t from, to;
        int withNaturals, without;
    };
    // Key codes: 1-7 flats, 8-14 sharps (code - 7).
    const Case cases[] = {
        {10, 2, 5, 2},    // three sharps to two flats
        {0, 0, 0, 0},     // C to C
        {3, 0, 3, 3},     // naturals for every old sign
        {10, 0, 3, 3},
        {3, 1, 3, 1},     // fewer flats
        {1, 3, 3, 3},     // more flats
        {0, 9, 2, 2},
        {2, 9, 4, 2},     // two flats to two sharps
        {12, 9, 5, 2},    // five sharps to two
        {9, 12, 5, 5},
        {0xFFFF, 9, 2, 2},   // no old key
        {9, 0xFFFF, 2, 2},   // a code from outside the table reads as C
    };
    for (const Case& c : cases) {
        CurrentDocument->header.flags = 0x10;
        EXPECT_EQ(CountKeyChangeAccidentals(c.from, c.to), c.withNaturals) << c.from << " -> " << c.to;
        CurrentDocument->header.flags = 0;
        EXPECT_EQ(CountKeyChangeAccidentals(c.from, c.to), c.without) << c.from << " -> " << c.to;
    }
}

// A key change at a system start: the system's entry takes the new key, the
// previous system is told, and courtesy room comes from its last measure.
TEST_F(SystemLayout, KeyChangeAtASystemStartTakesCourtesyRoom)
{
    struct Case {
        uint8_t headerFlags;
        int signs;
    };
    const Case cases[] = {{0x10, 5}, {0x00, 2}, {0x30, -1}};   // -1: no courtesy room asked for
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.headerFlags));
        OpenScoreFixture::TearDown();
        SetUp();
        Build({{2, 2}}, 4);
        CurrentDocument->header.flags = c.headerFlags;
        S(0)->entries[0].key = 10;   // three sharps
        AddKey(2, 2);                // two flats
        LayOutPageSystems(0);

        const uint8_t* key = Find(2, KindKey);
        EXPECT_EQ(key[6] & 1, 1) << "flagged as a change at a system start";
        EXPECT_EQ(key[10], 10) << "the key it replaces";
        EXPECT_EQ(S(1)->entries[0].key, 2);
        EXPECT_EQ(S(0)->flags & 4, 4);
        EXPECT_EQ(Start(2), (2 + 6 + 2 * 2 + 2 + 2) * 6 / 2) << "the new key at the system start";
        const int courtesy = c.signs < 0 ? 0 : (2 + 2 * c.signs + 2) * 6 / 2;
        const int share = kRight - M(1)->attr.position;
        EXPECT_EQ(RightEnd(1), share - courtesy);
        EXPECT_EQ(Content(1), share - courtesy);
        EXPECT_EQ(M(1)->attr.position + RightEnd(1) + courtesy, kRight);
    }
}

TEST_F(SystemLayout, KeyChangesInsideASystemWidenTheirMeasure)
{
    Build({{3}}, 3);
    CurrentDocument->header.flags = 0x10;
    AddKey(1, 0);   // C to C: no signs, no room
    AddKey(2, 8);   // C to one sharp
    LayOutPageSystems(0);
    EXPECT_EQ(Start(1), 0);
    EXPECT_EQ(Start(2), (2 * 1 + 2 + 2) * 6 / 2);
    EXPECT_EQ(Find(2, KindKey)[6] & 1, 0);
    EXPECT_EQ(Find(2, KindKey)[10], 0);
    EXPECT_EQ(GetMeasureStartWidth(2), Start(2));
    EXPECT_EQ(GetMeasureStartWidth(0), kFirstMeasureWidth);
    EXPECT_EQ(S(0)->flags & 4, 0);
}

// Clefs and keys in force carry to the next system's start; the first
// system's clefs are the staff's clefs at the start of the score.
TEST_F(SystemLayout, ClefsAndKeysCarryToSystemStarts)
{
    SetStaves({2});
    Build({{2, 2}, {2}}, 6);
    S(0)->entries[0].clef = 0;
    S(0)->entries[1].clef = 1;
    S(0)->entries[1].key = 3;
    AddClef(1, 2, 0x40);   // row 1
    AddKey(3, 11, 0x00);   // row 0, inside the second system
    S(2)->entries[1].clef = 7;   // stale values are replaced
    LayOutPageSystems(0);
    EXPECT_EQ(CurrentStaves[0].clef[0], 0);
    EXPECT_EQ(CurrentStaves[0].clef[1], 1);
    EXPECT_EQ(S(1)->entries[1].clef, 2);
    EXPECT_EQ(S(1)->entries[1].key, 3);
    EXPECT_EQ(S(2)->entries[0].key, 11);
    EXPECT_EQ(S(2)->entries[1].clef, 2);
    EXPECT_EQ(S(1)->flags & 4, 0) << "the key changed inside the system";
    EXPECT_EQ(Start(4), (2 + 6 + 2 * 4 + 2 + 2) * 6 / 2) << "the widest key at the system start";
}

TEST_F(SystemLayout, TimeSignatureFlagsAndCourtesyRoom)
{
    struct Case {
        const char* name;
        uint8_t meters[4][2];
        bool hidden2;
        uint16_t showHide;
        uint8_t headerFlags;
        int systemFlags[2];
        int measureFlags[4];
        int courtesy;   // half spaces besides the extra room, 0 for none
    };
    const Case cases[] = {
        {"no change", {{4, 4}, {4, 4}, {4, 4}, {4, 4}}, false, 0, 0, {1, 0}, {0, 0, 0, 0}, 0},
        {"change at a system start", {{4, 4}, {4, 4}, {3, 4}, {3, 4}}, false, 0, 0, {1, 1}, {0, 0, 0, 0}, 5},
        {"two-digit numbers", {{4, 4}, {4, 4}, {12, 8}, {12, 8}}, false, 0, 0, {1, 1}, {0, 0, 0, 0}, 7},
        {"hidden", {{4, 4}, {4, 4}, {3, 4}, {3, 4}}, true, 0, 0, {1, 0}, {0, 0, 0, 0}, 0},
        {"no courtesy time signatures", {{4, 4}, {4, 4}, {3, 4}, {3, 4}}, false, 0, 0x40, {1, 1}, {0, 0, 0, 0}, 0},
        {"inside a system", {{4, 4}, {2, 4}, {2, 4}, {4, 4}}, false, 0, 0, {1, 0}, {0, 1, 0, 1}, 0},
        {"none at the first measure", {{4, 4}, {4, 4}, {4, 4}, {4, 4}}, false, 4, 0, {0, 0}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScoreFixture::TearDown();
        SetUp();
        Build({{2, 2}}, 4);
        CurrentDocument->header.flags = c.headerFlags;
        CurrentSettings->showHide = c.showHide;
        for (int m = 0; m < 4; ++m)
            SetMeter(m, c.meters[m][0], c.meters[m][1], m == 2 && c.hidden2);
        M(1)->attr.flags |= 1;   // stale flags are cleared
        S(1)->flags |= 1;
        LayOutPageSystems(0);
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(S(s)->flags & 1, c.systemFlags[s]) << "system " << s;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(M(m)->attr.flags & 1, c.measureFlags[m]) << "measure " << m;
        const int courtesy = c.courtesy ? (2 + c.courtesy) * 6 / 2 : 0;
        EXPECT_EQ(RightEnd(1), kRight - M(1)->attr.position - courtesy);
    }
}

// Layout run again on a laid-out score changes nothing: the courtesy room is
// not taken twice and no positions drift.
TEST_F(SystemLayout, LayingOutAgainChangesNothing)
{
    Build({{2, 2}, {2}}, 6);
    CurrentDocument->header.flags = 0x10;
    S(0)->entries[0].key = 10;
    AddKey(2, 2);
    AddKey(4, 9);
    SetMeter(4, 3, 4);
    SetMeter(5, 3, 4);
    for (int m = 0; m < 6; ++m) {
        ASSERT_NE(RecordBuilder(KindNote, 3).Time(240).X(40).AddTo(int16_t(m)), nullptr);
    }
    LayOutPageSystems(0);
    const std::vector<uint8_t> once = Snapshot();
    LayOutPageSystems(0);
    EXPECT_EQ(Snapshot(), once);

    // The current page alone gives the same result as the whole score, also
    // a page followed by a key and time change: its last measure keeps the
    // courtesy room and its last system the flag of the coming key change.
    ASSERT_TRUE(S(1)->flags & 0x04);
    for (uint16_t page : {1, 0}) {
        CurrentView->currentPage = page;
        LayOutPageSystems(1);
        EXPECT_EQ(Snapshot(), once) << "page " << page;
    }
}

// The current page alone: systems of other pages stay as they are, and the
// page starts with the clefs and keys that the pages before it left in force.
TEST_F(SystemLayout, CurrentPageAloneStartsWithWhatIsInForce)
{
    Build({{2}, {2}}, 4);
    CurrentDocument->header.flags = 0x10;
    AddClef(0, 1);
    AddKey(1, 9);   // two sharps, inside the first page
    AddKey(2, 2);   // two flats at the second page's start
    LayOutPageSystems(0);
    ASSERT_EQ(S(1)->entries[0].clef, 1);
    ASSERT_EQ(Find(2, KindKey)[10], 9);
    const int lastOfFirstPage = RightEnd(1);
    // Two sharps to two flats with naturals: 4 signs.
    EXPECT_EQ(lastOfFirstPage, kRight - M(1)->attr.position - (2 + 2 * 4 + 2) * 6 / 2);

    M(0)->attr.position = 999;
    M(2)->attr.weight = 300;
    CurrentView->currentPage = 1;
    LayOutPageSystems(1);
    EXPECT_EQ(M(0)->attr.position, 999) << "the first page is not laid out";
    EXPECT_EQ(S(1)->entries[0].clef, 1);
    EXPECT_EQ(Find(2, KindKey)[10], 9);
    EXPECT_EQ(RightEnd(1), lastOfFirstPage) << "courtesy room is taken once";
    EXPECT_EQ(RightEnd(2), 300 * (kRight - kLeft - Start(2)) / 500 + Start(2));

    // A current page that does not exist lays out every system.
    CurrentView->currentPage = 7;
    LayOutPageSystems(1);
    EXPECT_EQ(M(0)->attr.position, kLeft);
}

// Line marks keep their place against the content when start widths change;
// an end in a later measure moves with that measure's start width.
TEST_F(SystemLayout, LineMarksFollowStartWidths)
{
    Build({{2, 2}}, 4);
    for (int m = 0; m < 4; ++m)
        M(m)->attr.contentWidth = 0;   // nothing to stretch yet
    auto mark = [](int m, uint16_t endOffset, uint16_t controlOffset) {
        return RecordBuilder(KindMark, 33)
            .Start(20, 0)
            .Control(30, 0, controlOffset)
            .End(40, 0, endOffset)
            .AddTo(int16_t(m));
    };
    mark(1, 1, 0);   // from the middle of the first system into the second
    mark(2, 0, 0);   // inside the first measure of the second system
    mark(2, 1, 1);   // control point and end in the next measure
    LayOutPageSystems(0);
    ASSERT_EQ(Start(1), 0);
    ASSERT_EQ(Start(2), kSystemStartWidth);
    struct Expect {
        int m, endOffset, controlOffset, start, control, end;
    };
    const Expect expected[] = {
        {1, 1, 0, 20, 30, 40 + kSystemStartWidth},
        {2, 0, 0, 20 + kSystemStartWidth, 30 + kSystemStartWidth, 40 + kSystemStartWidth},
        {2, 1, 1, 20 + kSystemStartWidth, 30, 40},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(::testing::Message() << "measure " << e.m << ", end offset " << e.endOffset);
        MeasureNode* node = M(e.m);
        uint8_t* area = MeasureEvents(node);
        int seen = 0;
        for (size_t at = 0; size_t n = EventRecordAt(area, node->attr.capacity, at); at += n) {
            uint8_t* r = area + at;
            if (!IsLineMark(r) || EvU16(r, 18) != e.endOffset || EvU16(r, 24) != e.controlOffset)
                continue;
            ++seen;
            EXPECT_EQ(EvI16(r, 10), e.start);
            EXPECT_EQ(EvI16(r, 14), e.control);
            EXPECT_EQ(EvI16(r, 20), e.end);
        }
        EXPECT_EQ(seen, 1);
    }
}

// In the linear view every measure keeps its content width and the one
// system grows instead.
TEST_F(SystemLayout, LinearViewKeepsContentWidths)
{
    Build({{3}}, 3);
    CurrentView->linearView = 1;
    CurrentView->secondOffset = 100;   // narrower than the measures need
    const int contents[3] = {108, 70, 150};
    for (int m = 0; m < 3; ++m)
        M(m)->attr.timeWidth = uint16_t(contents[m]);
    AddKey(1, 9);
    S(0)->leftIndent = 12;
    for (int run = 0; run < 2; ++run) {
        LayOutPageSystems(0);
        int x = 12 + 6;
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(Content(m), contents[m]) << "measure " << m << " run " << run;
            EXPECT_EQ(M(m)->attr.position, x);
            EXPECT_EQ(RightEnd(m), contents[m] + Start(m));
            x += RightEnd(m);
        }
        EXPECT_GT(Start(1), 0);
    }
}

int32_t PLAPI RecordingMode() { return kRecording; }

// While recording, systems past the last measure are laid out and their
// measures made; otherwise the walk ends at the last measure.
TEST_F(SystemLayout, RecordingFillsSystemsPastTheEnd)
{
    Build({{2, 2, 2}}, 2);
    LayOutPageSystems(0);
    EXPECT_EQ(CurrentDocument->header.measureCount, 2);
    MidiFunctions.PLPlaybackMode = &RecordingMode;
    LayOutPageSystems(0);
    ASSERT_EQ(CurrentDocument->header.measureCount, 6);
    EXPECT_EQ(M(4)->attr.position, kLeft);
    EXPECT_EQ(M(5)->attr.position + RightEnd(5), kRight);
}

TEST_F(SystemLayout, BracketsAndBracesSetTheIndent)
{
    // A grand staff with a brace (level 0) and a staff with a bracket (level 1).
    SetStaves({2, 1});
    CurrentStaves[0].grouping[0] = 0x0A;   // brace, group starts
    CurrentStaves[0].grouping[1] = 0x06;   // brace, group ends
    CurrentStaves[1].grouping[0] = 0x10;   // bracket on level 1
    Build({{1, 1}, {1}}, 3);
    // Brace height: the second row's distance and its staff height (24).
    struct Case {
        int secondSystemDistance;
        int brace;
    };
    const Case cases[] = {
        {60, (7 * 84 + 48) / 96 + 2},     // 84 points: 8
        {96, (7 * 120 + 48) / 96 + 2},    // 120 points: 11, the widest on the page counts
    };
    for (const Case& c : cases) {
        S(1)->entries[1].rowDistance = int16_t(c.secondSystemDistance);
        EXPECT_EQ(GetGroupBraceWidth(S(0), 0, 1), c.brace);
        EXPECT_EQ(ComputeSystemIndent(S(0)), c.brace + 6);
        EXPECT_EQ(ComputeSystemIndent(S(2)), 8 + 6) << "a page of its own";
    }
    EXPECT_EQ(GetGroupBraceWidth(S(0), 0, 5), 0) << "rows the system does not hold";

    S(0)->leftIndent = 5;
    S(2)->leftIndent = 40;
    UpdateSystemIndents();
    EXPECT_EQ(S(0)->leftIndent, 11 + 6);
    EXPECT_EQ(S(2)->leftIndent, 40) << "only narrower indents grow";
    EXPECT_EQ(M(0)->attr.position, kLeft + 17) << "laid out again";
}

TEST_F(SystemLayout, StaffNamesWidenTheFirstSystems)
{
    SetStaves({1, 1});
    wcscpy(CurrentStaves[0].name, L"Violin");
    wcscpy(CurrentStaves[1].name, L"Vc.\r\nViolon-\ncello");
    Build({{1, 1}, {1}}, 3);
    auto width = [](const wchar_t* text) {
        TextLineMetrics metrics{};
        EXPECT_EQ(MeasureTextLine(CurrentSettings->staffNameStyle, text, &metrics), 1);
        return int(metrics.width);
    };
    const int names = std::max({width(L"Violin"), width(L"Vc."), width(L"Violon-"), width(L"cello")}) + 8;
    ASSERT_GT(names, 8);

    struct Case {
        uint8_t flags;
        int indents[3];
    };
    const Case cases[] = {
        {0x00, {0, 0, 0}},
        {0x01, {names, 0, 0}},
        {0x03, {names, 0, names}},   // the first system of every page
    };
    for (const Case& c : cases) {
        CurrentDocument->header.flags = c.flags;
        CurrentDocument->header.modified = 0;
        MeasureStaffNames(0);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(S(s)->leftIndent, c.indents[s]) << "flags " << int(c.flags) << " system " << s;
        EXPECT_EQ(CurrentDocument->header.modified, 1);
        EXPECT_EQ(M(0)->attr.position, kLeft + c.indents[0]);
    }

    // A large first row needs 10 more points; grow only keeps wider indents.
    CurrentDocument->header.flags = 0x01;
    S(2)->entries[0].size = 3;
    MeasureStaffNames(0);
    EXPECT_EQ(S(2)->leftIndent, 10);
    S(1)->leftIndent = 70;
    MeasureStaffNames(1);
    EXPECT_EQ(S(0)->leftIndent, names);
    EXPECT_EQ(S(1)->leftIndent, 70);
    EXPECT_EQ(S(2)->leftIndent, 10);
    MeasureStaffNames(0);
    EXPECT_EQ(S(1)->leftIndent, 0);
}

TEST_F(SystemLayout, NothingToLayOut)
{
    LayOutPageSystems(0);   // no systems
    LayOutPageSystems(1);
    EXPECT_EQ(GetMeasureStartWidth(0), 0);
    EXPECT_EQ(ComputeSystemIndent(nullptr), 0);
    EXPECT_EQ(GetGroupBraceWidth(nullptr, 0, 1), 0);
    Build({{2}}, 4);   // measures past the systems keep their start width
    M(3)->attr.leftOffset = 17;
    EXPECT_EQ(GetMeasureStartWidth(3), 17);
}

} // namespace
