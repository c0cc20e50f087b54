// Systems and pages: structural edits, reflow by count, systems per page,
// barline moves and compressed rests.

#include <gtest/gtest.h>

#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

using Counts = std::vector<int>;

// Builds small scores with a chosen page and system layout, makes one structural change, and
// compares the measure counts per system and the system counts per page that result. Build lays
// out pages and systems first and adds measures afterwards, so the two can disagree on purpose and
// give a reflow something to settle. SystemCounts and PageCounts read the linked lists back, and
// ExpectConsistent checks that the derived indexes still match them. A test that needs several
// scores closes the current one and calls SetUp again. The compressed rest tests reuse the fixture
// with a score of notes and empty measures.
class Layout : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SystemNode& head = CurrentDocument->header.systemHead;
        // The head of the list is no system itself, but its values serve as defaults: its y of 40
        // turns up in a system inserted first on a page.
        head.size = kSystemNodeStoredSize;
        head.y = 40;
    }

    // Pages of systems with the given measure counts, and `measures` measures.
    static void Build(const std::vector<Counts>& pages, int measures)
    {
        // InsertPage makes the page together with its systems, so the list already has a node for
        // each count before the loop below fills them in.
        for (size_t p = 0; p < pages.size(); ++p)
            ASSERT_NE(InsertPage(uint16_t(p), int16_t(pages[p].size())), nullptr);
        SystemNode* system = CurrentDocument->header.systemHead.next;
        for (const Counts& page : pages) {
            for (int count : page) {
                ASSERT_NE(system, nullptr);
                system->measureCount = int16_t(count);
                system = system->next;
            }
        }
        // The counts were written straight into the nodes, so first measures and page indexes are
        // stale until this call derives them again.
        RenumberSystemsAndPages();
        // EnsureMeasure takes an index, not a count, hence the minus one. With 0 measures it is
        // skipped, as 0 - 1 would wrap to 65535.
        if (measures > 0) {
            ASSERT_EQ(EnsureMeasure(uint16_t(measures - 1)), 1);
        }
    }

    static Counts SystemCounts()
    {
        // The walk starts behind the head, which is not a system.
        Counts counts;
        for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
            counts.push_back(s->measureCount);
        return counts;
    }

    static Counts PageCounts()
    {
        Counts counts;
        for (PageNode* p = CurrentDocument->header.pageHead.next; p; p = p->next)
            counts.push_back(p->systemCount);
        return counts;
    }

    static void ExpectConsistent()
    {
        // Walks pages and systems in step with running totals. Pages of 2 and 1 systems with 4
        // measures each must give first systems 0 and 2, and first measures 0, 4 and 8. The test
        // on s stops the walk if a page claims more systems than the list has.
        const ScoreHeader& header = CurrentDocument->header;
        EXPECT_EQ(size_t(header.systemCount), SystemCounts().size());
        EXPECT_EQ(size_t(header.pageCount), PageCounts().size());
        int measure = 0, pageIndex = 0, systemIndex = 0;
        SystemNode* s = header.systemHead.next;
        for (PageNode* p = header.pageHead.next; p; p = p->next, ++pageIndex) {
            EXPECT_EQ(p->firstSystem, systemIndex);
            for (int i = 0; i < p->systemCount && s; ++i, ++systemIndex, s = s->next) {
                EXPECT_EQ(s->page, pageIndex);
                EXPECT_EQ(s->firstMeasure, measure);
                measure += s->measureCount;
            }
        }
    }
};

TEST_F(Layout, ReflowByCount)
{
    // Systems before the last keep their counts and the end of the score absorbs the difference.
    // With {4, 4}, {4} and 15 measures, 12 are placed and 3 are left; the last page has one system
    // where the page before has two, so the new system of 3 goes there. With {4}, {4} and 11
    // measures both pages are equally full, so it gets a page of its own.
    struct Row {
        const char* what;
        std::vector<Counts> pages;
        int measures;
        int linear;
        Counts systems;
        Counts pagesAfter;
    } rows[] = {
        {"the last system shrinks", {{4, 4, 4}}, 10, 0, {4, 4, 2}, {3}},
        {"a new system on a page that holds fewer than the one before", {{4, 4}, {4}}, 15, 0,
         {4, 4, 4, 3}, {2, 2}},
        {"a new page when the last page is as full as the one before", {{4}, {4}}, 11, 0, {4, 4, 3}, {1, 1, 1}},
        {"an emptied last system goes with its page", {{4, 4}, {4}}, 8, 0, {4, 4}, {2}},
        {"an emptied last system goes, its page stays", {{4, 4}}, 4, 0, {4}, {1}},
        {"the last system grows to the count of the one before", {{4, 1}}, 8, 0, {4, 4}, {2}},
        {"the linear view only grows its single system", {{4}}, 10, 1, {10}, {1}},
        {"the only page is never deleted", {{4}}, 0, 0, {4}, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a fresh score; the first pass throws away the one the fixture has just
        // opened.
        CloseCurrentDocument();
        SetUp();
        Build(row.pages, row.measures);
        CurrentView->linearView = int16_t(row.linear);
        ReflowSystems();
        EXPECT_EQ(SystemCounts(), row.systems);
        EXPECT_EQ(PageCounts(), row.pagesAfter);
        ExpectConsistent();
    }
}

TEST_F(Layout, ReflowKeepsTheViewInsideTheScore)
{
    Build({{4, 4}, {4, 4}}, 16);
    CurrentView->caretMeasure = 12;
    CurrentView->currentPage = 1;
    CurrentView->currentSystemIndex = 3;
    // Removing index 8 eight times takes out measures 8 to 15, since each removal moves the next
    // measure into that place.
    for (int i = 0; i < 8; ++i)
        RemoveMeasureNode(8);
    // Removing nodes does not touch the header's count, and the reflow works from that count, so
    // it is set by hand.
    CurrentDocument->header.measureCount = 8;
    ReflowSystems();
    EXPECT_EQ(SystemCounts(), (Counts{4, 4}));
    // Eight measures and one page are left, so the caret goes from 12 to the last measure 7, the
    // page from 1 to 0 and the system from 3 to 1.
    EXPECT_EQ(CurrentView->caretMeasure, 7);
    EXPECT_EQ(CurrentView->currentPage, 0);
    EXPECT_EQ(CurrentView->currentSystemIndex, 1);
}

TEST_F(Layout, InsertingAndDeletingSystems)
{
    // One system of one staff row on page 0, placed lower than a new one.
    Build({{3}}, 3);
    CurrentDocument->header.rowCount = 1;
    SystemNode* old = CurrentDocument->header.systemHead.next;
    // A system's staff entries lie directly behind the node in the same block, so a system with
    // one entry has to be allocated anew at the larger size.
    auto* system = static_cast<SystemNode*>(AllocHeapBlock(sizeof(SystemNode) + sizeof(SystemStaffEntry)));
    *system = *old;
    system->size = kSystemNodeStoredSize + sizeof(SystemStaffEntry);
    // The copy took over the old node's pointer, so entries must be aimed at the new block before
    // the old one is freed.
    system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
    system->entries[0].rowDistance = 77;
    system->y = 55;
    CurrentDocument->header.systemHead.next = system;
    // The copy already carries the old next pointer and the head points to the copy, so nothing in
    // the list refers to the old node any more.
    FreeHeapBlock(old);

    SystemNode* inserted = InsertSystem(0, 0);
    ASSERT_NE(inserted, nullptr);
    // The 40 comes from the list head, not from the displaced system, which stands at 55.
    EXPECT_EQ(inserted->y, 40) << "a new first system of a page";
    ASSERT_NE(inserted->entries, nullptr);
    EXPECT_EQ(inserted->entries, reinterpret_cast<SystemStaffEntry*>(inserted + 1)) << "its own entries";
    EXPECT_EQ(inserted->entries[0].rowDistance, 77) << "the displaced system's entries";
    EXPECT_EQ(CurrentDocument->header.systemCount, 2);
    EXPECT_EQ(CurrentDocument->header.pageHead.systemCount, 2);

    // A value unlike 40 and 55 shows where the remaining system's position comes from after the
    // deletion.
    inserted->y = 63;
    DeleteSystem(0);
    EXPECT_EQ(CurrentDocument->header.systemHead.next->y, 63) << "the page keeps its vertical start";
    EXPECT_EQ(CurrentDocument->header.systemCount, 1);
    ExpectConsistent();

    EXPECT_EQ(InsertSystem(5, 0), nullptr) << "no such page";
    DeletePage(9);
    EXPECT_EQ(CurrentDocument->header.pageCount, 0) << "a missing page resets the count";
}

TEST_F(Layout, ChangingTheMeasureCountOfASystem)
{
    Build({{4}, {4}}, 8);
    ChangeSystemMeasureCount(1, +1);
    EXPECT_EQ(SystemCounts(), (Counts{4, 4})) << "+1 on the last system does nothing";
    // The system drops from 4 to 3. There is no later system to take the freed measure, so a new
    // one is added at the end.
    ChangeSystemMeasureCount(1, -1);
    EXPECT_EQ(SystemCounts(), (Counts{4, 3, 1})) << "the measure given back gets a system of its own";
    EXPECT_EQ(PageCounts(), (Counts{1, 1, 1})) << "on a new page: the last page was as full as the one before";
    ExpectConsistent();

    CloseCurrentDocument();
    SetUp();
    Build({{4, 4, 2}}, 10);
    // The extra measure is paid for by the end of the score: the middle system keeps its 4 and the
    // last falls from 2 to 1, for 5 + 4 + 1 = 10 in all.
    ChangeSystemMeasureCount(0, +1);
    EXPECT_EQ(SystemCounts(), (Counts{5, 4, 1}));
    ChangeSystemMeasureCount(2, -1);
    EXPECT_EQ(SystemCounts(), (Counts{5, 4, 1})) << "-1 on a one-measure system does nothing";
}

TEST_F(Layout, SystemsPerPageKeepLaterBreaks)
{
    Build({{1, 2, 3, 4}, {5, 6}}, 21);
    SetSystemsPerPage(0, 3, 0);
    Counts counts = SystemCounts();
    ASSERT_GE(counts.size(), 5u);
    // Only the first five counts are compared; how the remaining measures are laid out is left
    // open here.
    EXPECT_EQ(Counts(counts.begin(), counts.begin() + 5), (Counts{1, 2, 3, 4, 5}))
        << "the system that left page 0 keeps its 4 measures, the next its 5";
    EXPECT_EQ(PageCounts()[0], 3);
    ExpectConsistent();

    CloseCurrentDocument();
    SetUp();
    Build({{1, 2, 3}, {4, 5}}, 15);
    SetSystemsPerPage(0, 4, 0);
    EXPECT_EQ(SystemCounts(), (Counts{1, 2, 3, 4, 5})) << "the next system's measures are pulled up";
    EXPECT_EQ(PageCounts(), (Counts{4, 1}));
    ExpectConsistent();

    CloseCurrentDocument();
    SetUp();
    Build({{2, 2}, {2, 2, 2}, {2}}, 12);
    // With 1 as the last argument the later pages are set to two systems as well: the six systems
    // go from 2, 3, 1 to 2, 2, 2. With 0, as above, only the named page gets the new number.
    SetSystemsPerPage(0, 2, 1);
    EXPECT_EQ(PageCounts(), (Counts{2, 2, 2}));
    ExpectConsistent();
}

TEST_F(Layout, MovingABarlineShiftsWidthWeights)
{
    Build({{3}}, 3);
    // The weight moved is delta x weight / contentWidth of the measure right of the barline: 10 x
    // 200 / 100 = 20. For weight 50 a step of 1 gives 0.5 but still moves 1, so a small drag is
    // not lost. What one measure loses the other gains, so their sum stays the same.
    struct Row {
        uint16_t weight;
        int16_t delta;
        int moved;
    } rows[] = {{200, 10, 20}, {200, 1, 2}, {50, 1, 1}, {50, -1, -1}, {200, -10, -20}};
    for (const Row& row : rows) {
        MeasureNode* m = GetMeasureNode(1);
        MeasureNode* before = GetMeasureNode(0);
        // Each move changes both weights, so they are set again for every row.
        m->attr.weight = row.weight;
        m->attr.contentWidth = 100;
        before->attr.weight = 200;
        before->attr.contentWidth = 100;
        MoveBarline(1, row.delta);
        EXPECT_EQ(m->attr.weight, row.weight - row.moved) << row.weight << " by " << row.delta;
        EXPECT_EQ(before->attr.weight, 200 + row.moved) << row.weight << " by " << row.delta;
    }

    // Two notes of one voice 12 points apart in a measure whose right end is 50.
    SystemStaffEntry entry{};
    entry.lineSpace = 5;
    CurrentView->currentEntry = &entry;
    for (int x : {10, 22}) {
        ASSERT_NE(RecordBuilder(KindNote).Time(uint16_t(x * 10)).X(int16_t(x)).AddTo(1), nullptr);
    }
    // The node is fetched after the notes are added, since adding records can replace a measure's
    // node with a larger one.
    MeasureNode* m = GetMeasureNode(1);
    m->attr.contentWidth = 50;
    m->attr.weight = 200;
    // Shrinking the measure from 50 to 20 would press the two notes closer together than the line
    // space of 5, so the move is refused as a whole and not shortened.
    MoveBarline(1, 30);
    EXPECT_EQ(GetMeasureNode(1)->attr.weight, 200) << "12 x 20 / 50 = 4.8 is within a line space";
    MoveBarline(1, 20);
    // The allowed move takes 20 x 200 / 50 = 80 from the weight of 200.
    EXPECT_EQ(GetMeasureNode(1)->attr.weight, 120) << "12 x 30 / 50 = 7.2 leaves room";
    // The entry is a local of this test, so the view must let go of it before the fixture is torn
    // down.
    CurrentView->currentEntry = nullptr;
}

class CompressedRests : public Layout {
protected:
    // One grand staff (two rows); measures 0-4 and 10 hold a note, 5-9 whole
    // rests in both rows, measure 5 a key change too.
    void BuildScore()
    {
        CurrentDocument->header.staffCount = 1;
        CurrentDocument->header.rowCount = 2;
        CurrentStaves[0].rows = 2;
        ASSERT_EQ(EnsureMeasure(10), 1);
        for (int m = 0; m <= 10; ++m) {
            if (m >= 5 && m <= 9) {
                ResetMeasureRests(int16_t(m), 0);
            } else {
                RecordBuilder(KindNote, 1).AddTo(int16_t(m));
            }
        }
        // The key change stands in the first measure of the run, where it does not keep the run
        // from being found.
        RecordBuilder(KindKey, 9).AddTo(5);
        GetMeasureNode(9)->attr.rightBarline = 3;
    }

    static int CountRests(int16_t measure, uint8_t code, uint8_t number = 0)
    {
        int count = 0;
        MeasureNode* node = GetChainMeasureNode(kDocumentList, measure);
        const uint8_t* area = MeasureEvents(node);
        // EventRecordAt returns the length of the record at this offset and 0 at the end, which
        // stops the loop. Deleted records still lie in the area, so they are stepped over but not
        // counted.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            const uint8_t* r = area + at;
            // Byte 5 holds the kind of rest and byte 15 the number it shows; a number of 0 accepts
            // any.
            if (!EventDeleted(r) && EventKind(r) == KindRest && r[5] == code && (!number || r[15] == number))
                ++count;
        }
        return count;
    }
};

TEST_F(CompressedRests, CompressAndExpandARunOfEmptyMeasures)
{
    BuildScore();
    int16_t first = -1, last = -1;
    ASSERT_EQ(FindEmptyMeasureRun(0, &first, &last), 1);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);

    ProcessEmptyMeasureRuns();
    // Five measures become one, so 11 - 4 = 7 remain. The folded measure counts itself apart from
    // its 4 extra ones, while its rest shows all 5.
    EXPECT_EQ(CurrentDocument->header.measureCount, 7);
    MeasureNode* folded = GetMeasureNode(5);
    EXPECT_EQ(folded->attr.extraMeasures, 4);
    EXPECT_EQ(folded->attr.rightBarline, 3) << "the last measure's barline";
    EXPECT_EQ(CountRests(5, 0x20, 5), 2) << "one compressed rest per staff row showing 5";
    EXPECT_EQ(CountRests(5, 1), 0);

    // The run is now the single measure 5, so it is both first and last; 0 expands it and 1, as in
    // the next test, folds.
    RewriteMeasureRun(5, 5, 0);
    EXPECT_EQ(CurrentDocument->header.measureCount, 11);
    for (int16_t m = 5; m <= 9; ++m) {
        EXPECT_EQ(CountRests(m, 1), 2) << "measure " << m << " has a whole rest per row";
        EXPECT_EQ(GetMeasureNode(m)->attr.extraMeasures, 0);
        // The barline that moved to the folded measure returns to the last measure of the run, and
        // the others get a plain 0.
        EXPECT_EQ(GetMeasureNode(m)->attr.rightBarline, m == 9 ? 3 : 0) << "measure " << m;
        EXPECT_EQ(GetMeasureNode(m)->attr.measureTicks, 960);
    }
    EXPECT_EQ(CountRests(5, 0x20), 0);
}

TEST_F(CompressedRests, RestsStandInTheMiddleOfTheWidthTimesMapTo)
{
    BuildScore();
    MeasureNode* node = GetMeasureNode(5);
    node->attr.contentWidth = 100;
    // The two widths differ so that the result tells which one was used.
    node->attr.timeWidth = 180;
    RewriteMeasureRun(5, 9, 1);
    // Folding rewrites the measure, so the node is looked up again instead of trusting the earlier
    // pointer.
    node = GetMeasureNode(5);
    const uint8_t* area = MeasureEvents(node);
    int rests = 0;
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        const uint8_t* r = area + at;
        if (EventDeleted(r) || EventKind(r) != KindRest)
            continue;
        ++rests;
        EXPECT_EQ(EventX(r), 90) << "half of 180, not of the spaced width 100";
        EXPECT_EQ(EventStaffPosition(r), 6);
        // The second row of the staff starts at voice 4, so each row's rest belongs to that row's
        // first voice.
        EXPECT_EQ(EventVoice(r), EventRow(r) == 0 ? 0 : 4);
    }
    EXPECT_EQ(rests, 2);
}

TEST_F(CompressedRests, AClefChangeEndsTheRun)
{
    BuildScore();
    // A clef change inside the run splits it, but measure 6 can still begin a run of its own: 6 to
    // 9 fold into one, and 11 - 3 = 8 measures remain.
    RecordBuilder(KindClef, 1).AddTo(6);
    int16_t first = -1, last = -1;
    EXPECT_EQ(FindEmptyMeasureRun(5, &first, &last), 0) << "measure 5 alone is too short";

    // A lone empty measure does not stop the whole pass: 6-9 still fold.
    ProcessEmptyMeasureRuns();
    EXPECT_EQ(CurrentDocument->header.measureCount, 8);
    EXPECT_EQ(GetMeasureNode(5)->attr.extraMeasures, 0);
    EXPECT_EQ(GetMeasureNode(6)->attr.extraMeasures, 3);
}

} // namespace

namespace {

TEST_F(Layout, StaffRowIndexCountsTheRowsOfEarlierStaves)
{
    SetStaves({2, 1, 3});
    // The index is the sum of the rows before the staff: 0, 2, 2 + 1 = 3. A negative staff gives
    // 0, and one past the end gives the total of 6.
    const struct {
        int staff;
        int row;
    } cases[] = {{-1, 0}, {0, 0}, {1, 2}, {2, 3}, {3, 6}, {9, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(GetStaffRowIndex(c.staff), c.row) << "staff " << c.staff;
}

} // namespace
