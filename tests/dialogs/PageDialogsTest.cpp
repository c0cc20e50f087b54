// Insert Page, Delete Page and Systems per Page on a laid-out score in its
// score window: the real dialogs opened by their commands, typed into and
// clicked, and the pages, systems and measures checked after OK (and that
// the music of the pages that stayed moved with them).
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

using namespace measure_dialogs;

namespace {

constexpr int kBeforeRadio = 1170;
constexpr int kAfterRadio = 1171;
constexpr int kPageCount = 1172;
constexpr int kTotal = 1450;
constexpr int kSystemsField = 1640;
constexpr int kOnlyThisPage = 1641;
constexpr int kAllRemainingPages = 1642;
constexpr int kSystemsLabel = 1644;

class PageDialogsTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        // The dialogs remember their last choice in these globals, so they are cleared to keep one
        // test's choice from deciding what the next one's dialog opens with.
        InsertPageBefore = 0;
        SystemsPerPageAllRemaining = 0;
        LowMemoryFlag = 0;
    }

    void TearDown() override
    {
        // Ends the use of the failing allocator before the base class closes the score, in case a
        // test stopped while it was still installed.
        SetHeapBlockProcs({nullptr, nullptr});
        LowMemoryFlag = 0;
        MeasureDialogsTest::TearDown();
    }

    // Pages of two systems of four measures, two staves; the view on `page`.
    void OpenPages(int pages, int page = 0, int staves = 2)
    {
        // Each score in a document of its own.
        if (opened_) {
            ASSERT_EQ(OpenDocumentSlot(0), 1);
        }
        opened_ = true;
        LaidOutScoreShape shape;
        shape.staves = staves;
        // Two systems of four measures make eight a page, so page p starts at measure 8 * p. The
        // expected indexes throughout these tests rest on this.
        shape.measures = pages * 8;
        shape.measuresPerSystem = 4;
        shape.systemsPerPage = 2;
        shape.ties = false;
        shape.slurs = false;
        window_ = OpenLaidOutScore(shape);
        // The layout must really have come out at the planned number of pages, or the measure
        // indexes in the cases would point at the wrong pages.
        ASSERT_EQ(CurrentDocument->header.pageCount, pages);
        GoToPage(static_cast<int16_t>(page));
    }

    // An undo waiting in Edit > Undo, which the page commands discard.
    static void PendUndo()
    {
        // Making a selection is a simple way to get an undo stored. Asserting it matters, as the
        // later checks that the undo is gone would otherwise pass without one.
        SelectStaffMeasureRange(1, 0, 0, 0, 0);
        ASSERT_TRUE(CurrentUndo->holdsUndo);
    }

    // Read from the page nodes in page order. Comparing the whole list checks the number of pages
    // along with each page's systems.
    static std::vector<int> SystemsPerPage()
    {
        std::vector<int> counts;
        for (int p = 0; p < CurrentDocument->header.pageCount; ++p)
            counts.push_back(GetPageNode(static_cast<int16_t>(p))->systemCount);
        return counts;
    }

    // The lists agree with each other: the systems hold every measure in
    // order, the pages every system, each system lies on its page.
    static void ExpectConsistentLayout()
    {
        const ScoreHeader& header = CurrentDocument->header;
        // Running totals: measure is where the next system must start, index is the first system
        // the next page must name.
        int measure = 0, systems = 0, index = 0;
        for (SystemNode* s = header.systemHead.next; s; s = s->next, ++systems) {
            // Each system must begin where the one before ended, for example 0, 4, 8 and so on for
            // systems of four. A gap or an overlap shows at the first system that is off.
            EXPECT_EQ(s->firstMeasure, measure) << "system " << systems;
            measure += s->measureCount;
        }
        EXPECT_EQ(measure, header.measureCount) << "the systems hold every measure";
        EXPECT_EQ(systems, header.systemCount);
        int pages = 0;
        for (PageNode* p = header.pageHead.next; p; p = p->next, ++pages) {
            // Checked in both directions: the page names its first system and its count, and each
            // of those systems must name the page in return.
            EXPECT_EQ(p->firstSystem, index) << "page " << pages;
            for (int i = 0; i < p->systemCount; ++i)
                EXPECT_EQ(GetSystemNode(static_cast<int16_t>(index + i))->page, pages);
            index += p->systemCount;
        }
        // Catches systems left over after the last page, which the loop over the pages cannot see.
        EXPECT_EQ(index, header.systemCount);
        EXPECT_EQ(pages, header.pageCount);
    }

    // Starts false for each test, since gtest builds a new fixture object every time. Only a
    // second score within the same test asks for another document.
    bool opened_ = false;

    // The caption must match the dialog's title, as it is how the script finds its dialog. The two
    // launchers below work the same way.
    void RunInsert(std::function<void(HWND)> script)
    {
        Run(L"Insert Page", [] { RunInsertPageDialog(); }, std::move(script));
    }
    void RunDeletePages(std::function<void(HWND)> script)
    {
        Run(L"Delete Page", [] { RunDeletePageDialog(); }, std::move(script));
    }
    void RunSystems(std::function<void(HWND)> script)
    {
        Run(L"Systems per Page", [] { RunSystemsPerPageDialog(); }, std::move(script));
    }
};

// ---------------------------------------------------------------------------
// The Score menu reaches each dialog

TEST_F(PageDialogsTest, ScoreMenuCommandsOpenTheDialogsWithTheirHelpTopics)
{
    struct Case {
        UINT command;
        const wchar_t* caption;
        uint32_t topic;
    };
    const Case cases[] = {
        {IDM_SCORE_ADD_PAGE, L"Insert Page", 239},
        {IDM_SCORE_DELETE_PAGE, L"Delete Page", 240},
        {IDM_SCORE_SYSTEMS_PER_PAGE, L"Systems per Page", 250},
    };
    OpenPages(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command);
        uint32_t topic = 0;
        // Sent as a menu command through the frame, so a command wired to the wrong dialog is
        // found by its caption or its help topic.
        Run(c.caption, [&] { FrameCommand(MAKEWPARAM(c.command, 0), 0); }, [&](HWND dialog) {
            topic = HelpContext;
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(topic, c.topic);
        EXPECT_EQ(CurrentDocument->header.pageCount, 2) << "Cancel changes nothing";
        EXPECT_EQ(CurrentDocument->header.measureCount, 16);
    }
}

// ---------------------------------------------------------------------------
// Insert Page

struct InsertCase {
    const char* name;
    int pages;          // of the score
    int page;           // the current page
    int radio;
    const wchar_t* count;
    // Also the number of measures in front of the new ones, which therefore keep their index.
    int firstEmpty;     // the first new (empty) measure
    int added;          // measures added
};

// Joins the page fixture with a test parameter, so that each place of insertion runs as a test of
// its own with a fresh score.
class InsertPages : public PageDialogsTest, public testing::WithParamInterface<InsertCase> {};

TEST_P(InsertPages, AddEmptyPagesWithTheirMeasuresAndKeepTheMusic)
{
    const InsertCase& c = GetParam();
    OpenPages(c.pages, c.page);
    const int measures = CurrentDocument->header.measureCount;
    // One entry per measure, taken before anything changes, so each measure's music can be looked
    // for at its new index.
    std::vector<Music> before = StaffMusicOfScore(0);
    // The measure before the new ones closes with a repeat: the new measures
    // take its header but not its barline or flags.
    if (MeasureNode* previous = DocumentMeasure(c.firstEmpty - 1)) {
        // Marks that would turn up in the new measures if the neighbour's header were copied
        // whole. When the new page goes before the first one, index -1 has no measure and this is
        // skipped.
        previous->attr.rightBarline = 3;
        previous->attr.flags |= kMeasureEndingStops;
    }
    PendUndo();
    std::wstring beforeCaption, afterCaption, shownCount;
    RunInsert([&](HWND dialog) {
        SavePicture(dialog, L"d2-insert-page.png");
        // The captions and the count are read before anything is pressed or typed, so they show
        // how the dialog opens.
        beforeCaption = Text(dialog, kBeforeRadio);
        afterCaption = Text(dialog, kAfterRadio);
        shownCount = Text(dialog, kPageCount);
        Press(dialog, c.radio);
        Type(dialog, kPageCount, c.count);
        Press(dialog, IDOK);
    });
    // Pages are counted from 0 inside the program and from 1 in the dialog.
    const std::wstring number = std::to_wstring(c.page + 1);
    EXPECT_EQ(beforeCaption, L"&Before page " + number);
    EXPECT_EQ(afterCaption, L"A&fter page " + number);
    EXPECT_EQ(shownCount, L"1");

    const int newPages = std::stoi(c.count);
    EXPECT_EQ(CurrentDocument->header.pageCount, c.pages + newPages);
    EXPECT_EQ(SystemsPerPage(), std::vector<int>(c.pages + newPages, 2)) << "as many systems as the current page";
    // An ASSERT, because the loops below index the list of measures by these counts and would run
    // past its end if they were wrong.
    ASSERT_EQ(CurrentDocument->header.measureCount, measures + c.added);
    ExpectConsistentLayout();
    std::vector<Music> after = StaffMusicOfScore(0);
    for (int m = 0; m < measures; ++m) {
        // With one page after the first, firstEmpty and added are both 8: measure 7 stays at 7,
        // while measure 8 is now at 16.
        const int moved = m < c.firstEmpty ? m : m + c.added;
        EXPECT_EQ(after[moved], before[m]) << "measure " << m << " now at " << moved;
    }
    for (int m = c.firstEmpty; m < c.firstEmpty + c.added; ++m) {
        EXPECT_TRUE(after[m].empty()) << "new measure " << m;
        const MeasureAttributes& attr = DocumentMeasure(m)->attr;
        // The score's last measure is left out because it carries the closing barline. This
        // matters when pages go after the last page, where the final measure is a new one.
        if (m < CurrentDocument->header.measureCount - 1) {
            EXPECT_EQ(attr.rightBarline, 0) << m;
        }
        EXPECT_EQ(attr.flags & kMeasureEndingFlags, 0) << m;
        EXPECT_EQ(attr.beats, DocumentMeasure(0)->attr.beats) << m;
    }
    // The choice outlives the dialog in this global, 1 for before and 0 for after.
    EXPECT_EQ(InsertPageBefore, c.radio == kBeforeRadio ? 1 : 0) << "the choice is kept";
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "not undoable";
    EXPECT_TRUE(CurrentDocument->header.modified);
}

// In the first case two pages hold measures 0 to 15, so new ones after the last page start at 16,
// and two pages of eight add 16.
INSTANTIATE_TEST_SUITE_P(Places, InsertPages,
                         testing::Values(InsertCase{"two after the last page", 2, 1, kAfterRadio, L"2", 16, 16},
                                         InsertCase{"one before the first page", 2, 0, kBeforeRadio, L"1", 0, 8},
                                         InsertCase{"one after the first page", 3, 0, kAfterRadio, L"1", 8, 8}));

TEST_F(PageDialogsTest, InsertPageCountRunsFromOneToTheLastPageNumber)
{
    struct Case {
        const char* name;
        int page;
        const wchar_t* typed;
        const wchar_t* shown;
    };
    // The limit is 999 less the pages in front of the current one: on page 3 that is 999 - 2 =
    // 997, so a typed 998 is brought down.
    const Case cases[] = {
        {"on page 1 up to 999", 0, L"999", L"999"},
        {"on page 1 no more than 999", 0, L"1000", L"999"},
        {"no fewer than 1", 0, L"0", L"1"},
        {"on page 3 up to 997", 2, L"998", L"997"},
    };
    // One score serves all the cases, since each dialog is cancelled and the page count stays at
    // 3.
    OpenPages(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoToPage(static_cast<int16_t>(c.page));
        std::wstring shown;
        RunInsert([&](HWND dialog) {
            Type(dialog, kPageCount, c.typed);
            shown = Text(dialog, kPageCount);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(CurrentDocument->header.pageCount, 3);
}

// The heap refuses the n-th block of one size (a page node, a new measure).
size_t g_failSize = 0;
// Which request of that size is refused, counted from 1; g_seen counts the requests so far.
int g_failAt = 0;
int g_seen = 0;
void* FailingAlloc(size_t size)
{
    // Other sizes are not counted, because the size is compared first. Exactly one request fails:
    // the count then moves past g_failAt and later requests succeed, so the clean-up can still get
    // memory.
    if (size == g_failSize && ++g_seen == g_failAt)
        return nullptr;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}
// Must use the same heap as FailingAlloc, since the two are installed as a pair and a block has to
// go back to the heap it came from.
void HeapFreeBlock(void* block)
{
    HeapFree(GetProcessHeap(), 0, block);
}

TEST_F(PageDialogsTest, InsertPageTakesBackItsPagesWhenMemoryRunsOut)
{
    struct Case {
        const char* name;
        size_t size;
        int failAt;
    };
    // The first page of the three asked for succeeds in both cases, so there is something to take
    // back. In the second, 8 + 3 passes the eight measures of that page and refuses the third of
    // the next.
    const Case cases[] = {
        {"the second page cannot be made", sizeof(PageNode), 2},
        {"a measure of the second page cannot be made", sizeof(MeasureNode) + 2, 8 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPages(3, 0);
        const int measures = CurrentDocument->header.measureCount;
        std::vector<Music> before = StaffMusicOfScore(1);
        // Set only after the score is open and its music read, so the allocations made for those
        // are neither counted nor refused.
        g_failSize = c.size;
        g_failAt = c.failAt;
        g_seen = 0;
        SetHeapBlockProcs({FailingAlloc, HeapFreeBlock});
        RunInsert([&](HWND dialog) {
            Type(dialog, kPageCount, L"3");
            Press(dialog, IDOK);
        });
        // The normal heap returns before the checks and before the next case opens its score.
        SetHeapBlockProcs({nullptr, nullptr});
        // Without this, a wrong size or count would let the insertion go through unrefused and the
        // cause would be hard to see.
        EXPECT_GE(g_seen, c.failAt) << "the refusal was reached";
        EXPECT_EQ(LowMemoryFlag, 1) << "the program's memory warning follows";
        EXPECT_EQ(CurrentDocument->header.pageCount, 3) << "the page made first is taken back";
        EXPECT_EQ(CurrentDocument->header.measureCount, measures) << "with its measures";
        EXPECT_EQ(StaffMusicOfScore(1), before);
        ExpectConsistentLayout();
        LowMemoryFlag = 0;
    }
}

// ---------------------------------------------------------------------------
// Delete Page

struct DeleteCase {
    const char* name;
    int pages;
    // Fills in the range; the test itself presses OK afterwards.
    std::function<void(HWND)> choose;
    int pagesLeft;
    int firstKept;      // the old index of the measure now first
};

TEST_F(PageDialogsTest, DeletePageRemovesThePagesWithTheirMeasures)
{
    // Asked to delete both pages of two, the dialog deletes the first only, because a score keeps
    // at least one page; what was measure 8 is then the first.
    const DeleteCase cases[] = {
        {"the middle page of three", 3,
         [](HWND dialog) {
             // The fields open on page 1. Raising "from" to 2 takes "to" along, so this one entry
             // picks just page 2.
             Type(dialog, kRangeFirstField, L"2");
         },
         2, 0},
        {"every page of two, up to the end by the button: the last page stays", 2,
         [](HWND dialog) {
             Type(dialog, kRangeFirstField, L"1");
             Press(dialog, kRangeEndButton);
         },
         1, 8},
        {"two pages from the first by the total", 3,
         [](HWND dialog) {
             Type(dialog, kRangeFirstField, L"1");
             // The total sets the end of the range: 2 pages from page 1 makes 1 to 2, which leaves
             // the third page with old measure 16 first.
             Type(dialog, kTotal, L"2");
         },
         1, 16},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPages(c.pages);
        std::vector<Music> before = StaffMusicOfScore(1);
        PendUndo();
        RunDeletePages([&](HWND dialog) {
            SavePicture(dialog, L"d2-delete-page.png");
            c.choose(dialog);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(CurrentDocument->header.pageCount, c.pagesLeft);
        // Must hold before the loop below, which reads eight measures for each page that is left.
        ASSERT_EQ(CurrentDocument->header.measureCount, 8 * c.pagesLeft);
        ExpectConsistentLayout();
        std::vector<Music> after = StaffMusicOfScore(1);
        // In the middle case old measures 8 to 15 are gone, so new measure 8 is compared with old
        // 16. In the others the kept music is one block starting at firstKept.
        for (int m = 0; m < 8 * c.pagesLeft; ++m) {
            // In the middle case the first page stays and the last moves up.
            const int old = c.firstKept == 0 && m >= 8 ? m + 8 : c.firstKept + m;
            EXPECT_EQ(after[m], before[old]) << "measure " << m;
        }
        EXPECT_FALSE(CurrentUndo->holdsUndo) << "not undoable";
        // The view may have stood on a page or measure that was deleted, so both indexes must lie
        // inside the shorter score.
        EXPECT_LT(CurrentView->currentPage, CurrentDocument->header.pageCount);
        EXPECT_LT(CurrentView->caretMeasure, CurrentDocument->header.measureCount);
    }
}

TEST_F(PageDialogsTest, DeletePageFieldsFollowEachOtherAndOkMendsAReversedRange)
{
    OpenPages(3, 1);
    std::wstring from, to, total, emptyTotal, mendedTo;
    bool stayed = false;
    RunDeletePages([&](HWND dialog) {
        from = Text(dialog, kRangeFirstField);
        to = Text(dialog, kRangeLastField);
        total = Text(dialog, kTotal);
        // Lowering "to" below "from" does not move "from". The reversed range 2 to 1 stands, with
        // an empty total, until OK is pressed.
        Type(dialog, kRangeLastField, L"1");
        emptyTotal = Text(dialog, kTotal);
        Press(dialog, IDOK);
        // Asked right after OK, while the script still runs: a dialog that had closed would no
        // longer be visible. Cancel then ends it without deleting.
        stayed = IsWindowVisible(dialog) != 0;
        mendedTo = Text(dialog, kRangeLastField);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(from, L"2") << "the current page, counted from 1";
    EXPECT_EQ(to, L"2");
    EXPECT_EQ(total, L"1");
    EXPECT_EQ(emptyTotal, L"") << "to before from totals nothing";
    EXPECT_TRUE(stayed) << "OK corrects the range and waits";
    EXPECT_EQ(mendedTo, L"2");
    EXPECT_EQ(CurrentDocument->header.pageCount, 3);

    // "From" past "to" raises "to"; the fields stay within the pages.
    std::wstring raisedTo, raisedTotal, cappedFrom;
    RunDeletePages([&](HWND dialog) {
        Type(dialog, kRangeFirstField, L"3");
        raisedTo = Text(dialog, kRangeLastField);
        raisedTotal = Text(dialog, kTotal);
        // The score has three pages, so 7 is cut to 3.
        Type(dialog, kRangeFirstField, L"7");
        cappedFrom = Text(dialog, kRangeFirstField);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(raisedTo, L"3");
    EXPECT_EQ(raisedTotal, L"1");
    EXPECT_EQ(cappedFrom, L"3");
}

TEST_F(PageDialogsTest, DeletingTheCurrentPageMovesTheViewToTheLastPage)
{
    OpenPages(3, 2);
    // Measure 23 is the last of 24 and goes with its page. Its barline is kept here to compare
    // with the measure that ends the score afterwards.
    const uint8_t closing = DocumentMeasure(23)->attr.rightBarline;
    // Caret and current system are both put on the page about to go, so the view has to move each
    // of them.
    SetCaret(21, 1);
    CurrentView->currentSystemIndex = 5;
    // OK alone is enough, because the range opens on the current page, here the third.
    RunDeletePages([&](HWND dialog) { Press(dialog, IDOK); });
    ASSERT_EQ(CurrentDocument->header.pageCount, 2);
    EXPECT_EQ(CurrentView->currentPage, 1);
    // Two pages of eight leave measures 0 to 15 and systems 0 to 3, and the view goes to the last
    // of each.
    EXPECT_EQ(CurrentView->caretMeasure, 15) << "the last measure";
    EXPECT_EQ(CurrentView->currentSystemIndex, 3) << "the last system";
    // The view holds a pointer as well as an index. Both must name the same system, or drawing
    // would use a node that is no longer in the score.
    EXPECT_EQ(CurrentView->currentSystem, GetSystemNode(3));
    EXPECT_EQ(DocumentMeasure(15)->attr.rightBarline, closing) << "the score still ends with its closing barline";
    // The score window draws the page that is left.
    Capture(window_)->SavePng(L"d2-after-delete-page.png");
}

// ---------------------------------------------------------------------------
// Systems per Page

TEST_F(PageDialogsTest, SystemsPerPageSetsTheCurrentPageOrEveryPageFromIt)
{
    struct Case {
        const char* name;
        int radio;
    };
    const Case cases[] = {
        {"only this page", kOnlyThisPage},
        {"all remaining pages", kAllRemainingPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is on the second page of four, so there is a page before it that must stay as
        // it is and pages after it that the second choice reaches.
        OpenPages(4, 1);
        const int measures = CurrentDocument->header.measureCount;
        std::wstring label, shown;
        RunSystems([&](HWND dialog) {
            SavePicture(dialog, L"d2-systems-per-page.png");
            label = Text(dialog, kSystemsLabel);
            shown = Text(dialog, kSystemsField);
            Press(dialog, c.radio);
            Type(dialog, kSystemsField, L"3");
            Press(dialog, IDOK);
        });
        EXPECT_EQ(label, L"&Set systems on page 2 to");
        EXPECT_EQ(shown, L"2");
        std::vector<int> counts = SystemsPerPage();
        // Guards the two reads below, as regrouping the systems can change the number of pages.
        ASSERT_GE(counts.size(), 2u);
        EXPECT_EQ(counts[0], 2) << "the pages before stay";
        EXPECT_EQ(counts[1], 3);
        if (c.radio == kAllRemainingPages) {
            for (size_t p = 2; p + 1 < counts.size(); ++p)
                EXPECT_EQ(counts[p], 3) << "page " << p;
        }
        // Only the grouping of systems into pages changes, so the measure count and the order of
        // the lists must hold for both choices.
        EXPECT_EQ(CurrentDocument->header.measureCount, measures) << "no measure comes or goes";
        ExpectConsistentLayout();
        EXPECT_EQ(SystemsPerPageAllRemaining, c.radio == kAllRemainingPages ? 1 : 0);
    }
}

TEST_F(PageDialogsTest, SystemsPerPageAllowsSixtyFourRowsAPage)
{
    struct Case {
        int staves;
        const wchar_t* typed;
        const wchar_t* shown;
    };
    // The limit is 64 divided by the staves of a system: 64 / 16 = 4 and 64 / 2 = 32. The lower
    // end is 1, whatever the number of staves.
    const Case cases[] = {
        {16, L"9", L"4"},
        {16, L"0", L"1"},
        {2, L"40", L"32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.staves << " staves, typed " << std::string(c.typed, c.typed + wcslen(c.typed)));
        // A new score for each case, because the limit depends on its number of staves.
        OpenPages(1, 0, c.staves);
        std::wstring shown;
        RunSystems([&](HWND dialog) {
            Type(dialog, kSystemsField, c.typed);
            shown = Text(dialog, kSystemsField);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(SystemsPerPage(), std::vector<int>{2}) << "Cancel changes nothing";
    }
}

} // namespace
