// Measures and their packed event areas: list access, creating measures,
// opening, compacting, sorting and deleting records, damaged areas, time and
// position rules.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Measures : public OpenScoreFixture {
protected:
    void TearDown() override
    {
        OpenScoreFixture::TearDown();
        KeepEventTimes = 0;
    }

    // Adds a record of the kind at the time through OpenEventSpace.
    static uint8_t* Add(int16_t measure, uint16_t time, uint8_t kind, uint8_t length, uint8_t staff = 0,
                        uint8_t voice = 0, int16_t x = 0)
    {
        return RecordBuilder(kind).Length(length).Time(time).Voice(voice).StaffRow(staff).X(x).AddTo(measure);
    }

    // Times of the records of a measure in area order, deleted ones as -1.
    static std::vector<int> Times(int16_t measure)
    {
        std::vector<int> times;
        MeasureNode* node = GetChainMeasureNode(kDocumentList, measure);
        const uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            times.push_back(EventDeleted(area + at) ? -1 : EventTime(area + at));
        return times;
    }

    // Replaces measure 0's event area by raw bytes (for damaged areas and
    // measures larger than editing would build).
    static void SetArea(const Bytes& area)
    {
        ASSERT_EQ(EnsureMeasure(0), 1);
        MeasureNode* node = InsertMeasureNode(kDocumentList, 0, static_cast<uint16_t>(area.size()));
        ASSERT_NE(node, nullptr);
        memcpy(MeasureEvents(node), area.data(), area.size());
        RemoveMeasureNode(1);
    }

    static Bytes Record(uint16_t time, uint8_t kind, uint8_t length, uint8_t flags = 0)
    {
        Bytes r(length < 12 ? 12 : length, 0);
        r[0] = uint8_t(time);
        r[1] = uint8_t(time >> 8);
        r[2] = kind;
        r[3] = length;
        r[7] = flags;
        return r;
    }
};

TEST_F(Measures, EnsureMeasureMakesFinalBarlineOnTheLast)
{
    ASSERT_EQ(EnsureMeasure(0), 1);
    ASSERT_EQ(CurrentDocument->header.measureCount, 1);
    MeasureNode* first = GetMeasureNode(0);
    EXPECT_EQ(first->attr.rightBarline, 5);
    EXPECT_EQ(first->attr.tempo, 100);
    EXPECT_EQ(first->attr.beats, 4);
    EXPECT_EQ(first->attr.beatValue, 4);
    EXPECT_EQ(first->attr.measureTicks, 960);
    EXPECT_EQ(first->attr.capacity, 2);
    EXPECT_EQ(EventTime(MeasureEvents(first)), kEventListEnd);

    ASSERT_EQ(EnsureMeasure(3), 1);
    ASSERT_EQ(CurrentDocument->header.measureCount, 4);
    const int expected[] = {0, 0, 0, 5};
    for (int16_t m = 0; m < 4; ++m)
        EXPECT_EQ(GetMeasureNode(m)->attr.rightBarline, expected[m]) << "measure " << m;
    EXPECT_EQ(EnsureMeasure(2), 1) << "an existing measure";
    EXPECT_EQ(CurrentDocument->header.measureCount, 4);
    EXPECT_EQ(EnsureMeasure(40000), 0) << "beyond 16-bit measure indexes";
}

TEST_F(Measures, ListAccessAtTheEnds)
{
    MeasureNode* head = &CurrentDocument->header.measureHead.node;
    EXPECT_EQ(GetMeasureNode(0), head) << "empty list: measure -1";
    ASSERT_EQ(EnsureMeasure(2), 1);
    EXPECT_EQ(GetMeasureNode(-1), head);
    EXPECT_EQ(GetMeasureNode(-7), head);
    EXPECT_EQ(GetMeasureNode(9), GetMeasureNode(2)) << "past the end: the last measure";
    EXPECT_EQ(GetChainMeasureNode(kDocumentList, 9), nullptr);
    EXPECT_EQ(GetChainMeasureNode(kDocumentList, -1), head);
    EXPECT_EQ(GetChainMeasureNode(kClipboardList, 0), nullptr);
    EXPECT_EQ(GetMeasureEvents(kDocumentList, 5), nullptr);
    EXPECT_EQ(GetSystemNode(-1), &CurrentDocument->header.systemHead);
    EXPECT_EQ(GetSystemNode(0), nullptr);
    EXPECT_EQ(GetPageNode(0), nullptr);
}

TEST_F(Measures, InsertedMeasuresInheritAttributes)
{
    ASSERT_EQ(EnsureMeasure(1), 1);
    GetMeasureNode(0)->attr.tempo = 72;
    GetMeasureNode(1)->attr.tempo = 144;
    MeasureNode* inserted = InsertMeasureNode(kDocumentList, 1, 2);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->attr.tempo, 144) << "from the measure that moves up";
    EXPECT_EQ(GetMeasureNode(2)->attr.tempo, 144);
    EXPECT_EQ(InsertMeasureNode(kDocumentList, 0, 0), nullptr);
    EXPECT_EQ(InsertMeasureNode(kDocumentList, 0, 65500), nullptr) << "node would pass 16-bit sizes";
    EXPECT_EQ(InsertMeasureNode(kDocumentList, 10, 2), nullptr) << "no measure before the index";

    MeasureNode* first = GetMeasureNode(0);
    first->attr.tempo = 120;
    first->attr.flags = 0x84;
    first->attr.endingPasses = 3;
    first->attr.extraMeasures = 4;
    first->attr.leftBarline = 2;
    CaptureInitialMeasureHeader();
    MeasureAttributes& tmpl = CurrentDocument->header.measureHead.node.attr;
    EXPECT_EQ(tmpl.tempo, 120);
    EXPECT_EQ(tmpl.leftBarline, 2);
    EXPECT_EQ(tmpl.flags, 0);
    EXPECT_EQ(tmpl.endingPasses, 0);
    EXPECT_EQ(tmpl.extraMeasures, 0);
    EXPECT_EQ(tmpl.capacity, 2);
    EXPECT_EQ(EventTime(CurrentDocument->header.measureHead.events), kEventListEnd);
}

TEST_F(Measures, OpenEventSpaceKeepsTimeOrder)
{
    ASSERT_NE(Add(0, 480, KindRest, kRestLength), nullptr);
    ASSERT_NE(Add(0, 0, KindRest, kRestLength), nullptr);
    ASSERT_NE(Add(0, 960, KindMidiData, kMidiDataLength), nullptr);

    uint8_t* r = OpenEventSpace(0, 480, kNoteLength);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(EventTime(r), 480) << "time word: the record it was placed before";
    EXPECT_EQ(EventLength(r), 0) << "zero-filled but for its time";
    SetEvU16(r, 0, 480);
    r[2] = KindNote;
    r[3] = kNoteLength;
    MeasureNode* node = GetMeasureNode(0);
    const uint8_t* area = MeasureEvents(node);
    EXPECT_EQ(EventKind(area + kRestLength), KindNote) << "an equal time goes before the existing record";
    EXPECT_EQ(EventKind(area + kRestLength + kNoteLength), KindRest);
    EXPECT_EQ(Times(0), (std::vector<int>{0, 480, 480, 960}));
    EXPECT_EQ(node->attr.capacity, 2 + 2 * kRestLength + kMidiDataLength + kNoteLength);
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    uint8_t* last = OpenEventSpace(0, 2000, kMidiDataLength);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(EventTime(last), 960) << "at the end: the last live record's time";
    EXPECT_EQ(OpenEventSpace(0, 0, 13), nullptr) << "odd lengths are refused";
}

TEST_F(Measures, OpenEventSpaceRefusesPastTheLimits)
{
    Bytes area;
    for (int i = 0; i < kMaxRecordsPerMeasure; ++i) {
        Bytes r = Record(uint16_t(i), KindMidiData, kMidiDataLength);
        area.insert(area.end(), r.begin(), r.end());
    }
    area.push_back(0xFF);
    area.push_back(0xFF);
    SetArea(area);
    EXPECT_EQ(OpenEventSpace(0, 5, kMidiDataLength), nullptr) << "2048 live records";
    EXPECT_EQ(GetMeasureNode(0)->attr.capacity, area.size()) << "nothing changed";

    Bytes big(65400, 0);
    Bytes r = Record(0, KindMark, 86);
    memcpy(big.data(), r.data(), r.size());
    big[86] = 0xFF;
    big[87] = 0xFF;
    SetArea(big);
    EXPECT_EQ(OpenEventSpace(0, 5, 86), nullptr) << "the node would pass 65535 bytes";
    EXPECT_NE(OpenEventSpace(0, 5, 12), nullptr);
}

TEST_F(Measures, CompactionFreesDeletedRecordsAndClearsTransientMarks)
{
    uint8_t* a = Add(0, 0, KindRest, kRestLength);
    a[7] = kEventTransient | kEventPicked | kEventGrace;
    Add(0, 240, KindNote, kNoteLength);
    uint16_t capacity = GetMeasureNode(0)->attr.capacity;
    CompactMeasure(0);
    EXPECT_EQ(GetMeasureNode(0)->attr.capacity, capacity) << "nothing deleted: capacity kept";
    EXPECT_EQ(MeasureEvents(GetMeasureNode(0))[7], kEventGrace);

    uint8_t* note = MeasureEvents(GetMeasureNode(0)) + kRestLength;
    note[7] |= kEventDeleted;
    Add(0, 960, KindMidiData, kMidiDataLength);   // capacity grows by 12
    CompactMeasure(0);
    EXPECT_EQ(GetMeasureNode(0)->attr.capacity, kRestLength + kMidiDataLength + 2);
    EXPECT_EQ(Times(0), (std::vector<int>{0, 960}));
}

TEST_F(Measures, SortingRestoresTimeOrder)
{
    Bytes area;
    const uint16_t times[] = {480, 0, 240, 240, 100};
    const uint8_t colour[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        Bytes r = Record(times[i], KindMidiData, kMidiDataLength, i == 4 ? kEventDeleted : 0);
        r[8] = colour[i];
        area.insert(area.end(), r.begin(), r.end());
    }
    area.push_back(0xFF);
    area.push_back(0xFF);
    SetArea(area);
    IteratorParams.resort = 1;
    SortMeasureEvents(0);
    EXPECT_EQ(IteratorParams.resort, 0);
    EXPECT_EQ(Times(0), (std::vector<int>{0, 240, 240, 480})) << "the deleted record is dropped";
    const uint8_t* sorted = MeasureEvents(GetMeasureNode(0));
    EXPECT_EQ(sorted[kMidiDataLength + 8], 3) << "equal times keep their order";
    EXPECT_EQ(sorted[2 * kMidiDataLength + 8], 4);
    EXPECT_EQ(GetMeasureNode(0)->attr.capacity, area.size()) << "the old capacity is kept";
}

TEST_F(Measures, SortingNeverLosesRecordsOfAnOverfullMeasure)
{
    const int count = 2100;
    Bytes area;
    for (int i = 0; i < count; ++i) {
        Bytes r = Record(uint16_t(count - i), KindMidiData, kMidiDataLength);
        area.insert(area.end(), r.begin(), r.end());
    }
    area.push_back(0xFF);
    area.push_back(0xFF);
    SetArea(area);
    SortMeasureEvents(0);
    std::vector<int> times = Times(0);
    ASSERT_EQ(times.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(times[i], i + 1);
}

TEST_F(Measures, DamagedAreasAreWalkedWithinTheirCapacity)
{
    struct Row {
        const char* what;
        Bytes area;
        size_t records;
    };
    Bytes note = Record(0, KindMidiData, 12);
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    Row rows[] = {
        {"end marker", join({note, {0xFF, 0xFF}}), 1},
        {"zero length byte, no end marker", join({note, {0x10, 0x00, 0x50, 0x00}}), 1},
        {"odd length", join({note, Record(5, KindMidiData, 13), {0xFF, 0xFF, 0}}), 1},
        {"length past the capacity", join({note, Bytes(20, 0x50)}), 1},
        {"no end marker at all", join({note, note}), 2},
        {"length below the common head", join({{0, 0, KindMidiData, 4}, note}), 0},
        {"one stray byte", {0x00}, 0},
    };
    for (const Row& row : rows) {
        size_t count = 0;
        for (size_t at = 0; size_t length = EventRecordAt(row.area.data(), row.area.size(), at); at += length)
            ++count;
        EXPECT_EQ(count, row.records) << row.what;
    }

    Bytes damaged = join({Record(480, KindMidiData, 12), Record(0, KindMidiData, 12, kEventDeleted),
                          Record(5, KindMidiData, 13), {0, 0, 0}});
    SetArea(damaged);
    SortMeasureEvents(0);
    CompactMeasure(0);
    EXPECT_EQ(Times(0), (std::vector<int>{480}));
    ASSERT_NE(Add(0, 240, KindMidiData, kMidiDataLength), nullptr);
    EXPECT_EQ(Times(0), (std::vector<int>{240, 480}));
}

TEST_F(Measures, DeletingRecordsAndWhatRefersToThem)
{
    // Equal times go before existing records: the area reads mark, rest of
    // staff 1, rest of staff 0.
    Add(0, 0, KindRest, kRestLength, 0, 0, 50)[5] = 0x20;
    Add(0, 0, KindRest, kRestLength, 1, 0, 50)[5] = 0x20;
    Add(0, 0, KindMark, kTextBlockLength)[5] = kMarkTextBlock;
    GetMeasureNode(0)->attr.extraMeasures = 4;
    uint8_t* area = MeasureEvents(GetMeasureNode(0));
    uint8_t* mark = area;
    uint8_t* other = area + kTextBlockLength;
    uint8_t* rest = other + kRestLength;
    ASSERT_EQ(EventStaff(rest), 0);
    DeleteEvent(rest, 0, 0);
    EXPECT_EQ(GetMeasureNode(0)->attr.extraMeasures, 0);
    EXPECT_TRUE(EventDeleted(rest));
    EXPECT_TRUE(EventDeleted(other)) << "a compressed rest takes its partners along";
    EXPECT_EQ(CurrentSelection->changed, 1);

    CurrentTextPool->changed = 0;
    DeleteEvent(mark, 0, 0);
    EXPECT_EQ(CurrentTextPool->changed, 1) << "a deleted text block leaves a pool record unused";

    uint8_t* key = Add(0, 0, KindKey, kKeyLength);
    key[5] = 3;
    DeleteEvent(key, 0, 0);
    EXPECT_FALSE(EventDeleted(key)) << "keys go through DeleteKeyEventAt";
    EXPECT_EQ(DeleteKeyEventAt(0, 0, 0, 4), 1);
    EXPECT_FALSE(EventDeleted(key));
    EXPECT_EQ(DeleteKeyEventAt(0, 0, 0, 3), 1);
    EXPECT_TRUE(EventDeleted(key));
    EXPECT_EQ(DeleteKeyEventAt(0, 0, 1, 3), 0);
}

TEST_F(Measures, TiesAreUnlinkedFromTheirNotes)
{
    uint8_t* start = Add(0, 0, KindNote, kNoteLength, 0, 1, 8);
    start[12] = 6;
    start[6] = kNoteTieStarts;
    uint8_t* end = Add(0, 480, KindNote, kNoteLength, 0, 1, 58);
    end[12] = 6;
    end[6] = kNoteTieEnds;
    uint8_t* tie = Add(0, 0, KindTie, kTieLength, 0, 1, 8);
    SetEvI16(tie, 12, 58);
    tie[14] = 6;
    tie[15] = 6;
    SetEvU16(tie, 16, 480);

    // The tie at time 0 stands before the start note.
    uint8_t* area = MeasureEvents(GetMeasureNode(0));
    uint8_t* tieRecord = area;
    uint8_t* startNote = area + kTieLength;
    uint8_t* endNote = startNote + kNoteLength;
    ASSERT_EQ(EventKind(tieRecord), KindTie);
    EXPECT_EQ(FindTieRecord(startNote, 0, 0, 0), tieRecord);
    EXPECT_EQ(FindTieRecord(endNote, 0, 1, 0), tieRecord);
    EXPECT_EQ(FindTieRecord(endNote, 0, 0, 0), nullptr);
    EXPECT_EQ(FindTiedNextNote(tieRecord, 0, 0), endNote);
    EXPECT_EQ(FindTiedNextNote(tieRecord, 0, 1), startNote);

    KeepEventTimes = 1;
    DeleteEvent(endNote, 0, 0);
    EXPECT_TRUE(EventDeleted(endNote));
    EXPECT_TRUE(EventDeleted(tieRecord));
    EXPECT_EQ(startNote[6] & kNoteTieStarts, 0);
}

TEST_F(Measures, DurationsInTicks)
{
    struct Row {
        uint8_t code;
        uint8_t dots;
        uint8_t tuplet;
        uint16_t ticks;
    } rows[] = {
        {0, 0, 0, 1920}, {1, 0, 0, 960}, {3, 0, 0, 240}, {8, 0, 0, 7}, {14, 0, 0, 20}, {9, 0, 0, 0},
        {3, 1, 0, 360}, {3, 2, 0, 420}, {3, 3, 0, 240}, {8, 1, 0, 10},
        {3, 0, 0x32, 160},      // three in the time of two
        {4, 0, 0x23, 180},      // low nibble normal, high nibble actual
        {3, 0, 0x02, 240},      // no actual count: no tuplet, never a division by 0
        {0x13, 0, 0, 240},      // the head nibble does not count
    };
    for (const Row& row : rows) {
        uint8_t note[kNoteLength] = {};
        note[5] = row.code;
        note[14] = row.dots;
        note[13] = row.tuplet;
        EXPECT_EQ(GetEventTicks(note), row.ticks)
            << "code " << int(row.code) << " dots " << int(row.dots) << " tuplet " << int(row.tuplet);
    }
}

TEST_F(Measures, StretchingPositions)
{
    StretchSpanStart = 10;
    StretchSpanEnd = 110;
    struct Row {
        int value, newLength, oldLength, expected;
    } rows[] = {
        {5, 200, 100, 5},       // before the span
        {110, 200, 100, 210},   // at the span's end: moves by new - old
        {500, 50, 100, 450},
        {60, 200, 100, 110},    // 10 + (50 x 200 + 50) / 100
        {11, 3, 2, 12},         // 10 + (3 + 1) / 2
        {60, 200, 0, 60},       // old length 0: unchanged
    };
    for (const Row& row : rows)
        EXPECT_EQ(StretchTime(row.value, row.newLength, row.oldLength), row.expected) << row.value;
    EXPECT_EQ(StretchPosition(60, 200, 100, 3), 113);

    ASSERT_EQ(EnsureMeasure(0), 1);
    MeasureNode* node = GetMeasureNode(0);
    node->attr.timeWidth = 108;
    Add(0, 480, KindNote, kNoteLength);
    Add(0, 0, KindRest, kRestLength);
    PositionMeasureEvents(0);
    const uint8_t* area = MeasureEvents(GetMeasureNode(0));
    EXPECT_EQ(EventX(area), 8);
    EXPECT_EQ(EventX(area + kRestLength), 58);

    SetMeasureWidths(0, 100, 0, 108);   // first width: nothing to stretch
    EXPECT_EQ(EventX(area + kRestLength), 58);
    SetMeasureWidths(0, 200, 0, 208);
    EXPECT_EQ(GetMeasureNode(0)->attr.contentWidth, 200);
    EXPECT_EQ(EventX(area), 16);
    EXPECT_EQ(EventX(area + kRestLength), 116);
}

TEST_F(Measures, TempoChangesAndMerging)
{
    ASSERT_EQ(EnsureMeasure(1), 1);
    InsertTempoChange(1, 0, 80);
    EXPECT_EQ(GetMeasureNode(1)->attr.tempo, 80);
    GetMeasureNode(1)->attr.timeWidth = 108;
    InsertTempoChange(1, 480, 120);
    const uint8_t* tempo = MeasureEvents(GetMeasureNode(1));
    EXPECT_EQ(EventKind(tempo), KindTempo);
    EXPECT_EQ(EventLength(tempo), kTempoLength);
    EXPECT_EQ(EventTime(tempo), 480);
    EXPECT_EQ(EvI16(tempo, 10), 120);
    EXPECT_EQ(EvU16(tempo, 12), 58);

    Bytes a, b;
    for (uint16_t t : {0, 240, 480}) {
        Bytes r = Record(t, KindMidiData, 12);
        r[8] = 'A';
        a.insert(a.end(), r.begin(), r.end());
    }
    for (uint16_t t : {240, 960}) {
        Bytes r = Record(t, KindMidiData, 12);
        r[8] = 'B';
        b.insert(b.end(), r.begin(), r.end());
    }
    a.insert(a.end(), {0xFF, 0xFF});
    b.insert(b.end(), {0xFF, 0xFF});
    uint8_t out[256];
    size_t written = MergeEventLists(a.data(), a.size(), b.data(), b.size(), out, sizeof out);
    ASSERT_EQ(written, 5 * 12 + 2u);
    std::string order;
    for (size_t at = 0; size_t length = EventRecordAt(out, written, at); at += length)
        order += char(out[at + 8]);
    EXPECT_EQ(order, "ABAAB") << "B first at equal times";
    EXPECT_EQ(MergeEventLists(a.data(), a.size(), b.data(), b.size(), out, 30), 26u)
        << "a short output holds what fits and the end marker";
}

TEST_F(Measures, StaffRowUnderAPoint)
{
    // One page with one system of two shown rows: row 0 from y 100 to 124
    // (middle 112), a tall row 1 from 130 to 302 (middle 216).
    CurrentDocument->header.rowCount = 2;
    auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
    page->systemCount = 1;
    CurrentDocument->header.pageHead.next = page;
    auto* system = static_cast<SystemNode*>(AllocHeapBlock(sizeof(SystemNode) + 2 * sizeof(SystemStaffEntry)));
    system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
    system->leftIndent = 20;
    CurrentDocument->header.systemHead.next = system;
    for (int r = 0; r < 2; ++r) {
        SystemStaffEntry& entry = system->entries[r];
        entry.flags = 1;
        entry.staffRow = static_cast<uint8_t>(r);   // staves 0 and 1
        entry.top = r == 0 ? 100 : 130;
        entry.bottom = r == 0 ? 124 : 302;
    }
    CurrentView->pageFrame[0] = 18;
    CurrentView->pageFrame[2] = 594;

    struct Row {
        int32_t x, y;
        int entry;
        const char* what;
    } rows[] = {
        {300, 110, 0, "inside row 0"},
        {300, 135, 1, "inside row 1 wins although row 0's middle is nearer"},
        {300, 127, 0, "between the rows: row 0's middle is nearer"},
        {300, 320, 1, "below: row 1's middle is nearer"},
        {10, 135, 0, "left of the system: by distance only"},
        {10, 164, 0, "a tie takes the first row"},
    };
    for (const Row& row : rows) {
        CurrentView->currentEntry = nullptr;
        FindStaffAtPoint(row.x, row.y);
        EXPECT_EQ(CurrentView->currentEntry, &system->entries[row.entry]) << row.what;
        EXPECT_EQ(CurrentView->currentSystem, system) << row.what;
    }
    EXPECT_EQ(FindRowEntry(system, 1, 0), &system->entries[1]);
    EXPECT_EQ(FindRowEntry(system, 1, 1), nullptr);
}

TEST_F(Measures, BeamGroupsAndLineMarksAtANote)
{
    uint8_t* group = Add(0, 0, KindBeamGroup, kBeamGroupHeadLength, 2, 1);
    SetEvI16(group, 14, 20);
    SetEvI16(group, 16, 80);
    EXPECT_EQ(FindBeamGroupAtX(0, 2, 50, 1), MeasureEvents(GetMeasureNode(0)));
    EXPECT_EQ(FindBeamGroupAtX(0, 2, 90, 1), nullptr);
    EXPECT_EQ(FindBeamGroupAtX(0, 2, 50, 2), nullptr) << "another voice";
    MeasureEvents(GetMeasureNode(0))[6] = 3;   // continues into the next measure
    ASSERT_EQ(EnsureMeasure(1), 1);
    EXPECT_EQ(FindBeamGroupAtX(1, 2, 70, 1), MeasureEvents(GetMeasureNode(0)))
        << "from the previous measure while its last position reaches the point";
    EXPECT_EQ(FindBeamGroupAtX(1, 2, 81, 1), nullptr);

    // A slur (line mark 33) from the note at x 40 of measure 1 to x 30 of measure 2.
    uint8_t* note = Add(1, 0, KindNote, kNoteLength, 0, 0, 40);
    (void)note;
    uint8_t* slur = Add(1, 0, KindMark, 28);
    slur[5] = 33;
    SetEvI16(slur, kLineMarkStartX, 40);
    SetEvU16(slur, 18, 1);
    SetEvI16(slur, 20, 30);
    ASSERT_EQ(EnsureMeasure(2), 1);
    uint8_t* target = Add(2, 0, KindNote, kNoteLength, 0, 0, 30);
    (void)target;
    LineMarkRef found[kMaxLineMarksAtNote];
    const uint8_t* area1 = MeasureEvents(GetMeasureNode(1));
    const uint8_t* startNote = area1 + 28;   // the slur, added later at time 0, stands first
    ASSERT_EQ(EventKind(startNote), KindNote);
    ASSERT_EQ(CollectLineMarksAtNote(found, startNote, 1), 1);
    EXPECT_EQ(found[0].end, 0);
    EXPECT_EQ(found[0].measure, 1);
    const uint8_t* endNote = MeasureEvents(GetMeasureNode(2));
    ASSERT_EQ(CollectLineMarksAtNote(found, endNote, 2), 1);
    EXPECT_EQ(found[0].end, 2);
    EXPECT_EQ(found[0].measure, 1);
    EXPECT_EQ(found[0].mark, area1);

    // Mark points count from the barline, notes from the content's start:
    // behind a start width of 30 the slur meets the note at 40 from 70.
    GetMeasureNode(1)->attr.leftOffset = 30;
    EXPECT_EQ(CollectLineMarksAtNote(found, startNote, 1), 0);
    SetEvI16(MeasureEvents(GetMeasureNode(1)), kLineMarkStartX, 70);
    EXPECT_EQ(CollectLineMarksAtNote(found, startNote, 1), 1);
}

// The n-th live record of a kind in a measure, or null.
uint8_t* NthOfKind(int16_t measure, uint8_t kind, int n)
{
    MeasureNode* node = GetChainMeasureNode(kDocumentList, measure);
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && EventKind(area + at) == kind && n-- == 0)
            return area + at;
    return nullptr;
}

// A line-mark search prepared once for a measure serves all its notes: each
// note gets the marks that start at it, then those that end at it, of its
// own row and voice; also when the measures hold more line marks than the
// prepared table takes; at most eight.
TEST_F(Measures, APreparedLineMarkSearchServesEveryNoteOfTheMeasure)
{
    ASSERT_EQ(EnsureMeasure(2), 1);
    auto slur = [](int16_t measure, uint8_t voice, int16_t start, uint16_t endMeasure, int16_t end) {
        uint8_t* r = Add(measure, 0, KindMark, 28, 0, voice);
        if (r) {
            r[5] = 33;
            SetEvI16(r, kLineMarkStartX, start);
            SetEvU16(r, 18, endMeasure);
            SetEvI16(r, 20, end);
        }
        return r;
    };
    // Notes at 40 and 80 of measure 2; at each a slur ends (from measure 1)
    // and one starts; another voice's slur starts there too.
    ASSERT_NE(Add(2, 0, KindNote, kNoteLength, 0, 0, 40), nullptr);
    ASSERT_NE(Add(2, 480, KindNote, kNoteLength, 0, 0, 80), nullptr);
    for (int16_t x : {40, 80}) {
        ASSERT_NE(slur(1, 0, 10, 1, x), nullptr);
        ASSERT_NE(slur(2, 0, x, 0, 100), nullptr);
        ASSERT_NE(slur(2, 1, x, 0, 100), nullptr);
    }
    auto check = [](const char* what) {
        SCOPED_TRACE(what);
        LineMarkSearch search;
        ASSERT_TRUE(PrepareLineMarkSearch(&search, 2));
        for (int n = 0; n < 2; ++n) {
            const uint8_t* note = NthOfKind(2, KindNote, n);
            ASSERT_NE(note, nullptr);
            LineMarkRef found[kMaxLineMarksAtNote];
            ASSERT_EQ(CollectLineMarksAtNote(found, note, 2, &search), 2) << "note " << n;
            EXPECT_EQ(found[0].end, 0);
            EXPECT_EQ(found[0].measure, 2);
            EXPECT_EQ(EvI16(found[0].mark, kLineMarkStartX), EventX(note));
            EXPECT_EQ(EventVoice(found[0].mark), 0);
            EXPECT_EQ(found[1].end, 2);
            EXPECT_EQ(found[1].measure, 1);
            EXPECT_EQ(EvI16(found[1].mark, 20), EventX(note));
        }
    };
    check("a few line marks");
    // 300 more ending in measure 2, on staff 1: more than the table takes.
    for (int i = 0; i < 300; ++i) {
        uint8_t* other = slur(1, 0, 10, 1, 40);
        ASSERT_NE(other, nullptr);
        other[4] = 1;
    }
    check("more line marks than the table");

    for (int i = 0; i < 10; ++i)
        ASSERT_NE(slur(2, 0, 40, 0, 100), nullptr);
    LineMarkSearch search;
    ASSERT_TRUE(PrepareLineMarkSearch(&search, 2));
    LineMarkRef found[kMaxLineMarksAtNote];
    EXPECT_EQ(CollectLineMarksAtNote(found, NthOfKind(2, KindNote, 0), 2, &search), kMaxLineMarksAtNote);
    EXPECT_FALSE(PrepareLineMarkSearch(&search, 3)) << "no measure 3";
}

// Measure 1 (content width 100, left offset 0) grows to 200 with its left
// offset moving to 4: span positions p become (p x 200 + 50) / 100, plus 4 for
// positions counted from the measure start.
class StretchedMeasure : public Measures {
protected:
    void SetUp() override
    {
        Measures::SetUp();
        ASSERT_EQ(EnsureMeasure(1), 1);
        SetMeasureWidths(1, 100, 0, 108);
    }

    static void Stretch() { SetMeasureWidths(1, 200, 4, 208); }

    struct BeamEntry {
        int16_t start, end;
        uint8_t flags;
    };
    // A beam group with its entries; groupFlags 3: it continues into the next
    // measure. Entry 0 keeps the time of the group's last note beside its
    // heights, as beaming stores it.
    static uint8_t* AddBeamGroup(int16_t measure, uint16_t time, uint8_t groupFlags,
                                 std::initializer_list<BeamEntry> entries, uint16_t lastTime = 0)
    {
        uint8_t count = static_cast<uint8_t>(entries.size());
        uint8_t* group = Add(measure, time, KindBeamGroup, static_cast<uint8_t>(kBeamGroupHeadLength + 16 * count));
        if (!group)
            return nullptr;
        group[5] = count;
        group[6] = groupFlags;
        int at = 14;
        for (const BeamEntry& entry : entries) {
            SetEvI16(group, at, entry.start);
            SetEvI16(group, at + 2, entry.end);
            group[at + kBeamSegmentLevel] = static_cast<uint8_t>(entry.flags | 1);
            at += 16;
        }
        SetBeamLastTime(group, lastTime);
        return group;
    }

    static uint8_t* AddLineMark(int16_t measure, uint16_t time, uint8_t voice, int16_t start, uint16_t endMeasure,
                                int16_t end)
    {
        uint8_t* mark = Add(measure, time, KindMark, 28, 0, voice);
        if (mark) {
            mark[5] = 33;
            SetEvI16(mark, kLineMarkStartX, start);
            SetEvU16(mark, 18, endMeasure);
            SetEvI16(mark, 20, end);
        }
        return mark;
    }
};

TEST_F(StretchedMeasure, BeamEntriesFollowTheirMeasure)
{
    // Measure 1: a main beam 40..90 and a second beam from 40 that ends in
    // measure 2 (end untouched).
    ASSERT_NE(AddBeamGroup(1, 240, 0, {{40, 90, 0}, {40, 10, 0x20}}), nullptr);
    // Measure 0: a group continuing into measure 1 whose main beam starts at
    // 50 there and ends at 30 in measure 1.
    ASSERT_NE(AddBeamGroup(0, 720, 3, {{50, 30, 0x20}}), nullptr);
    // A beam that does not continue: its end stays even with the flag.
    ASSERT_NE(AddBeamGroup(0, 0, 0, {{0, 30, 0x20}}), nullptr);
    // Measure 1: a group whose last note's time (0x1E0 and 0x0F0, their low
    // bytes holding the next-measure bits) lies beside the entry flags; both
    // ends are in this measure and stretch.
    ASSERT_NE(AddBeamGroup(1, 0, 0, {{10, 60, 0}}, 0x1E0), nullptr);
    ASSERT_NE(AddBeamGroup(0, 960, 3, {{70, 20, 0x20}}, 0x0F0), nullptr);

    Stretch();
    uint8_t* group = NthOfKind(1, KindBeamGroup, 1);
    EXPECT_EQ(EvI16(group, 14), 84);
    EXPECT_EQ(EvI16(group, 16), 184);
    EXPECT_EQ(EvI16(group, 30), 84);
    EXPECT_EQ(EvI16(group, 32), 10);
    const uint8_t* closed = NthOfKind(0, KindBeamGroup, 0);
    const uint8_t* before = NthOfKind(0, KindBeamGroup, 1);
    EXPECT_EQ(EvI16(before, 14), 50);
    EXPECT_EQ(EvI16(before, 16), 64);
    EXPECT_EQ(EvI16(closed, 16), 30);
    const uint8_t* early = NthOfKind(1, KindBeamGroup, 0);
    EXPECT_EQ(EvI16(early, 14), 24);
    EXPECT_EQ(EvI16(early, 16), 124);
    EXPECT_EQ(BeamLastTime(early), 0x1E0);
    const uint8_t* into = NthOfKind(0, KindBeamGroup, 2);
    EXPECT_EQ(EvI16(into, 14), 70) << "its start lies in measure 0";
    EXPECT_EQ(EvI16(into, 16), 44);

    // A count larger than the record holds stops at the record's end.
    group = NthOfKind(1, KindBeamGroup, 1);
    group[5] = 200;
    SetEvI16(group, 14, 40);
    SetEvI16(group, 16, 90);
    SetMeasureWidths(1, 100, 0, 108);
    group = NthOfKind(1, KindBeamGroup, 1);
    EXPECT_EQ(EvI16(group, 14), 18);   // (36 x 100 + 100) / 200
    EXPECT_EQ(group[5], 200);
    EXPECT_EQ(EventTime(group + EventLength(group)), 0xFFFF);
}

TEST_F(StretchedMeasure, LineMarksFollowTheNotesTheyAttachTo)
{
    // A chord at 40 in voice 0; line marks start at 41 (voice 0, attached),
    // 41 (voice 1, not attached) and one from measure 0 ends at 41 in
    // measure 1 (attached). The voice-0 mark ends at 90, where no note is.
    ASSERT_NE(Add(1, 240, KindNote, kNoteLength, 0, 0, 40), nullptr);
    ASSERT_NE(Add(1, 240, KindNote, kNoteLength, 0, 0, 40), nullptr);
    ASSERT_NE(AddLineMark(1, 240, 0, 41, 0, 90), nullptr);
    ASSERT_NE(AddLineMark(1, 240, 1, 41, 0, 90), nullptr);
    ASSERT_NE(AddLineMark(0, 480, 0, 20, 1, 41), nullptr);

    Stretch();
    // The note moves from 40 to 84; attached points keep their distance to
    // it (41 + 44 - 4 from the new left offset), once for the whole chord.
    EXPECT_EQ(EventX(NthOfKind(1, KindNote, 0)), 84);
    EXPECT_EQ(EventX(NthOfKind(1, KindNote, 1)), 84);
    // Of equal times the later added stands first.
    uint8_t* attached = NthOfKind(1, KindMark, 1);
    uint8_t* other = NthOfKind(1, KindMark, 0);
    ASSERT_EQ(EventVoice(attached), 0);
    EXPECT_EQ(EvI16(attached, kLineMarkStartX), 81);
    EXPECT_EQ(EvI16(attached, 20), 180);   // follows the span
    EXPECT_EQ(EvI16(other, kLineMarkStartX), 82);       // (41 x 200 + 50) / 100
    const uint8_t* fromBefore = NthOfKind(0, KindMark, 0);
    EXPECT_EQ(EvI16(fromBefore, kLineMarkStartX), 20);
    EXPECT_EQ(EvI16(fromBefore, 20), 81);

    // A stretch limited to voice 1 leaves voice 0 and its marks alone.
    StretchMeasureEvents(1, kNone16, kNone16, 1, kNone16, 200, 100);
    EXPECT_EQ(EventX(NthOfKind(1, KindNote, 0)), 84);
    EXPECT_EQ(EvI16(NthOfKind(1, KindMark, 1), kLineMarkStartX), 81);
    EXPECT_EQ(EvI16(NthOfKind(0, KindMark, 0), 20), 81);
    EXPECT_EQ(EvI16(NthOfKind(1, KindMark, 0), kLineMarkStartX), 41);
}

TEST_F(StretchedMeasure, GraphicMarksStretchTheirFrameAndKeepTheirOwnFields)
{
    // Frames from x 40 in measure 1 to x 90 in the same measure, or to x 30 in
    // measure 2. Behind the frame each code keeps its own fields: a text
    // block its style (24-30) and pool index (32), an expression mark its
    // font (32), a MIDI mark its style (30-34).
    struct Row {
        uint8_t code, length;
        uint16_t endMeasure;
        int16_t endX, expectedEndX;
    } rows[] = {
        {kMarkTextBlock, kTextBlockLength, 0, 90, 184},
        {kMarkTextBlock, kTextBlockLength, 1, 30, 30},
        {50, 38, 0, 90, 184},
        {52, 36, 0, 90, 184},
        {25, 24, 0, 90, 184},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "code " << int(row.code) << " to measure +" << row.endMeasure);
        SetMeasureWidths(1, 100, 0, 108);
        uint8_t* mark = Add(1, 240, KindMark, row.length);
        ASSERT_NE(mark, nullptr);
        mark[5] = row.code;
        SetEvI16(mark, 14, 40);
        SetEvU16(mark, 18, row.endMeasure);
        SetEvI16(mark, 20, row.endX);
        std::vector<uint8_t> own;
        for (int at = 24; at < row.length; ++at)
            mark[at] = static_cast<uint8_t>(at == 28 ? 2 : at == 30 || at == 31 ? 0 : at);   // read as a point list: 2 points, the first in measure +0
        own.assign(mark + 24, mark + row.length);

        Stretch();
        mark = NthOfKind(1, KindMark, 0);
        EXPECT_EQ(EvI16(mark, 14), 84);
        EXPECT_EQ(EvI16(mark, 20), row.expectedEndX);
        EXPECT_EQ(std::vector<uint8_t>(mark + 24, mark + row.length), own);
        mark[7] |= kEventDeleted;
        CompactMeasure(1);
    }

    // A mark of measure 0 whose frame ends in measure 1 at 30 follows it; code
    // 37's points follow their own measures.
    SetMeasureWidths(1, 100, 0, 108);
    uint8_t* box = Add(0, 0, KindMark, 24);
    box[5] = 25;
    SetEvI16(box, 14, 10);
    SetEvU16(box, 18, 1);
    SetEvI16(box, 20, 30);
    uint8_t* points = Add(1, 0, KindMark, 38);
    points[5] = 37;
    SetEvI16(points, 14, 40);
    SetEvU16(points, 18, 0);
    SetEvI16(points, 20, 40);
    SetEvU16(points, 28, 2);
    SetEvU16(points, 30, 0);
    SetEvI16(points, 32, 50);
    SetEvU16(points, 34, 1);
    SetEvI16(points, 36, 50);
    Stretch();
    box = NthOfKind(0, KindMark, 0);
    EXPECT_EQ(EvI16(box, 14), 10);
    EXPECT_EQ(EvI16(box, 20), 64);
    points = NthOfKind(1, KindMark, 0);
    EXPECT_EQ(EvI16(points, 32), 104);
    EXPECT_EQ(EvI16(points, 36), 50) << "a point in the next measure stays";
}

TEST(TextLines, MeasuresWidthAndLineHeight)
{
    TextStyleRecord style{0, 24, 0, 0, 0};
    TextLineMetrics empty{}, narrow{}, wide{}, bold{};
    ASSERT_EQ(MeasureTextLine(style, L"", &empty), 1);
    ASSERT_EQ(MeasureTextLine(style, L"iii", &narrow), 1);
    ASSERT_EQ(MeasureTextLine(style, L"WWW", &wide), 1);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
    EXPECT_EQ(empty.height, wide.height);
    EXPECT_GE(empty.height, empty.ascent + empty.descent);
    EXPECT_GT(narrow.width, 0);
    EXPECT_GT(wide.width, narrow.width);
    style.style = 1;
    ASSERT_EQ(MeasureTextLine(style, L"WWW", &bold), 1);
    EXPECT_GE(bold.width, wide.width);

    // A text without its terminator is measured up to the line bound only.
    std::vector<wchar_t> unterminated(kMaxTextLineChars + 16, L'i');
    TextLineMetrics bounded{};
    ASSERT_EQ(MeasureTextLine(style, unterminated.data(), &bounded), 1);
    EXPECT_GT(bounded.width, 0);

    EXPECT_EQ(MeasureTextLine(style, nullptr, &empty), 0);
    EXPECT_EQ(MeasureTextLine(style, L"x", nullptr), 0);
}

} // namespace
