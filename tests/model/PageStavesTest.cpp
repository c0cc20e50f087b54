// The staff rows of a page: vertical positions, the table of shown rows with
// their groups, barline ends, the page-height count, the caret's row, and
// the Center Staves and Center Systems commands.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

class PageStaves : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        CurrentView->pageFrame[0] = 18;
        CurrentView->pageFrame[1] = 36;
        CurrentView->pageFrame[2] = 594;
        CurrentView->pageFrame[3] = 756;
        CurrentView->pageHeight = 792;
        CurrentView->currentPage = 0;
    }

    // Pages holding the given numbers of systems; every system has one shown
    // normal-size entry per staff row of the score (SetStaves first), each
    // 60 points below the row before it, and every first system of a page
    // stands at 40.
    static void BuildPages(const std::vector<int>& systemsPerPage)
    {
        ScoreHeader& header = CurrentDocument->header;
        const int rows = header.rowCount;
        PageNode** pageLink = &header.pageHead.next;
        SystemNode** systemLink = &header.systemHead.next;
        int systemIndex = 0;
        for (size_t p = 0; p < systemsPerPage.size(); ++p) {
            auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
            ASSERT_NE(page, nullptr);
            page->size = kPageNodeStoredSize;
            page->firstSystem = static_cast<uint16_t>(systemIndex);
            page->systemCount = static_cast<uint16_t>(systemsPerPage[p]);
            *pageLink = page;
            pageLink = &page->next;
            for (int k = 0; k < systemsPerPage[p]; ++k, ++systemIndex) {
                auto* system = static_cast<SystemNode*>(
                    AllocHeapBlock(int32_t(sizeof(SystemNode) + rows * sizeof(SystemStaffEntry))));
                ASSERT_NE(system, nullptr);
                system->size = static_cast<uint16_t>(kSystemNodeStoredSize + rows * sizeof(SystemStaffEntry));
                system->page = static_cast<uint16_t>(p);
                system->y = k == 0 ? 40 : 0;
                system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
                for (int i = 0; i < rows; ++i) {
                    SystemStaffEntry& e = system->entries[i];
                    e.size = 2;
                    e.flags = 1;
                    e.rowDistance = 60;
                }
                *systemLink = system;
                systemLink = &system->next;
            }
        }
        for (int staff = 0; staff < kMaxStaves; ++staff)
            memset(CurrentStaves[staff].size, 2, sizeof CurrentStaves[staff].size);
        header.pageCount = static_cast<uint16_t>(systemsPerPage.size());
        header.systemCount = static_cast<uint16_t>(systemIndex);
    }

    static SystemNode* System(int index) { return GetSystemNode(static_cast<int16_t>(index)); }
    static SystemStaffEntry& Entry(int system, int i) { return System(system)->entries[i]; }
    static PageNode* Page(int index) { return GetPageNode(static_cast<int16_t>(index)); }
};

TEST_F(PageStaves, RowGeometryByStaffKindAndSize)
{
    // Page frame top 36, first system at 40, the row 60 below it: top 136.
    struct Case {
        uint8_t kind, size;
        uint16_t strings;
        int bottom, lyricLine, lineSpace;
        const char* what;
    } cases[] = {
        {kStaffNotes, 2, 0, 160, 166, 6, "a normal notes staff"},
        {kStaffNotes, 3, 0, 172, 181, 9, "a large notes staff"},
        {kStaffRhythm, 0, 0, 152, 156, 4, "a small rhythm staff"},
        {kStaffTablature, 2, 6, 181, 190, 9, "six strings: five line spaces of 9"},
        {kStaffTablature, 0, 4, 154, 160, 6, "four small strings"},
        {kStaffTablature, 2, 1, 137, 146, 9, "one string: one point high"},
        {kStaffTablature, 2, 0, 137, 146, 9, "no strings counts as one"},
        {kStaffTablature, 2, 40, 199, 208, 9, "at most eight strings"},
    };
    for (const Case& c : cases) {
        OpenScoreFixture::TearDown();
        SetUp();
        SetStaves({1});
        CurrentStaves[0].kind = c.kind;
        CurrentStaves[0].tablature.strings = c.strings;
        BuildPages({1});
        Entry(0, 0).size = c.size;
        PositionPageStaves(0);
        const SystemStaffEntry& e = Entry(0, 0);
        EXPECT_EQ(e.top, 136) << c.what;
        EXPECT_EQ(e.bottom, c.bottom) << c.what;
        EXPECT_EQ(e.lyricLine, c.lyricLine) << c.what;
        EXPECT_EQ(e.lineSpace, c.lineSpace) << c.what;
        EXPECT_EQ(e.kind, c.kind) << c.what << ": kind copied from the staff";
    }
}

TEST_F(PageStaves, RowsChainDownThePageAndFillTheTable)
{
    // A grand staff and a single staff; two systems on page 1.
    SetStaves({2, 1});
    BuildPages({1, 2});
    CurrentView->currentPage = 1;
    PositionPageStaves(1);

    struct Row {
        int system, entry, top, staffRow;
    } rows[] = {
        {1, 0, 136, 0}, {1, 1, 196, 64}, {1, 2, 256, 1},
        // The second system starts at the top of the first one's last row.
        {2, 0, 316, 0}, {2, 1, 376, 64}, {2, 2, 436, 1},
    };
    int n = 0;
    for (const Row& row : rows) {
        const SystemStaffEntry& e = Entry(row.system, row.entry);
        EXPECT_EQ(e.top, row.top) << "row " << n;
        EXPECT_EQ(e.pageRow, n) << "row " << n;
        EXPECT_EQ(e.index, row.entry) << "row " << n;
        EXPECT_EQ(e.staffRow, row.staffRow) << "row " << n;
        const PageStaffLine& line = PageStaffLineTable[n];
        EXPECT_EQ(line.systemIndex, row.system) << "row " << n;
        EXPECT_EQ(line.system, System(row.system)) << "row " << n;
        EXPECT_EQ(line.entry, &e) << "row " << n;
        ++n;
    }
    EXPECT_EQ(System(1)->y, 40) << "the first system keeps its position";
    EXPECT_EQ(System(2)->y, 256 - 36);
    EXPECT_EQ(PageStaffLineTable[6].system, nullptr) << "the page's rows end";
    EXPECT_EQ(PageStaffLineTable[kPageStaffLineRows].system, nullptr);
    EXPECT_EQ(Page(1)->shownRows, 6);
    EXPECT_EQ(Entry(0, 0).top, 0) << "another page is not touched";

    // Positioning a shorter page clears what the longer one left.
    PositionPageStaves(0);
    EXPECT_EQ(PageStaffLineTable[2].entry, &Entry(0, 2));
    EXPECT_EQ(PageStaffLineTable[3].system, nullptr);
    EXPECT_EQ(Page(0)->shownRows, 3);
}

TEST_F(PageStaves, MissingPagesAreLeftAlone)
{
    SetStaves({1});
    BuildPages({1});
    PositionPageStaves(0);
    Entry(0, 0).rowDistance = 100;
    for (uint16_t page : {uint16_t(1), uint16_t(0x7FFF), uint16_t(0xFFFF)}) {
        PositionPageStaves(page);
        EXPECT_EQ(Entry(0, 0).top, 136) << page;
        EXPECT_EQ(PageStaffLineTable[0].entry, &Entry(0, 0)) << page;
    }
    CloseAllDocuments();
    PositionPageStaves(0);   // no document: nothing to do
}

TEST_F(PageStaves, HiddenRowsAndBarlineEnds)
{
    // Four single-row staves; staff 2 hidden with its break-barline bit set,
    // staff 1 carries a stale barline-end flag, staff 3 is the last row.
    SetStaves({1, 1, 1, 1});
    BuildPages({1});
    SystemStaffEntry& hidden = Entry(0, 2);
    hidden.flags = 0;
    hidden.top = 999;
    hidden.bottom = 1023;
    hidden.pageRow = 7;
    CurrentStaves[2].breakBarlines = 1;
    Entry(0, 0).flags |= 2;
    PositionPageStaves(0);

    EXPECT_EQ(hidden.top, 999) << "a hidden row keeps its geometry";
    EXPECT_EQ(hidden.bottom, 1023);
    EXPECT_EQ(hidden.pageRow, 7) << "and gets no page row index";
    EXPECT_EQ(Entry(0, 3).top, 136 + 60 * 2) << "the next shown row follows the one above the hidden row";
    EXPECT_EQ(PageStaffLineTable[2].entry, &Entry(0, 3));
    EXPECT_EQ(Page(0)->shownRows, 3);

    EXPECT_EQ(Entry(0, 0).flags & 2, 0) << "a stale flag is cleared";
    EXPECT_EQ(Entry(0, 1).flags & 2, 2) << "the shown row above a hidden break row ends the barline";
    EXPECT_EQ(Entry(0, 3).flags & 2, 2) << "the last shown row always ends it";

    // Every row hidden: the system's first entry ends the barlines.
    for (int i = 0; i < 4; ++i)
        Entry(0, i).flags = 0;
    CurrentStaves[2].breakBarlines = 0;
    PositionPageStaves(0);
    EXPECT_EQ(Entry(0, 0).flags, 2);
    EXPECT_EQ(PageStaffLineTable[0].system, nullptr);
    EXPECT_EQ(Page(0)->shownRows, 0);
}

TEST_F(PageStaves, BracketAndBraceGroups)
{
    // Connection nibbles per row (level 0 low, level 1 high) and the groups
    // expected to start at table entries: {entry, level, kind, first, last}.
    struct Span {
        int entry, level, kind, first, last;
    };
    struct Case {
        std::vector<uint8_t> nibbles;
        std::vector<Span> spans;
        const char* what;
    } cases[] = {
        {{10, 6}, {{0, 0, 2, 0, 1}}, "a grand staff: one brace over both rows"},
        {{9, 1, 5}, {{0, 0, 1, 0, 2}}, "a bracket over three rows"},
        {{10, 0, 2}, {{0, 0, 2, 0, 0}, {2, 0, 2, 2, 2}}, "a 0 nibble closes the open group"},
        {{9, 9, 5}, {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 2}}, "a start bit inside a group starts a new one"},
        {{9, 13, 5}, {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 1}, {2, 0, 1, 2, 2}}, "a group that starts and ends on one row"},
        {{0x99, 0x11, 0x55}, {{0, 0, 1, 0, 2}, {0, 1, 1, 0, 2}}, "both levels over the same rows"},
        {{0xA9, 0x65, 9, 5}, {{0, 0, 1, 0, 1}, {0, 1, 2, 0, 1}, {2, 0, 1, 2, 3}}, "a brace and a bracket over two rows, a bracket over two more"},
    };
    for (const Case& c : cases) {
        OpenScoreFixture::TearDown();
        SetUp();
        std::vector<int> rows(c.nibbles.size(), 1);
        CurrentDocument->header.staffCount = static_cast<uint8_t>(rows.size());
        CurrentDocument->header.rowCount = static_cast<uint8_t>(rows.size());
        for (size_t s = 0; s < rows.size(); ++s) {
            CurrentStaves[s].rows = 1;
            CurrentStaves[s].grouping[0] = c.nibbles[s];
        }
        BuildPages({1});
        PositionPageStaves(0);
        int found = 0;
        for (size_t n = 0; n < rows.size(); ++n)
            for (int level = 0; level < 2; ++level)
                found += PageStaffLineTable[n].span[level].kind != 0;
        EXPECT_EQ(found, int(c.spans.size())) << c.what;
        for (const Span& s : c.spans) {
            const PageStaffSpan& span = PageStaffLineTable[s.entry].span[s.level];
            EXPECT_EQ(span.kind, s.kind) << c.what << " at " << s.entry;
            EXPECT_EQ(span.level, s.level) << c.what << " at " << s.entry;
            EXPECT_EQ(span.first, &Entry(0, s.first)) << c.what << " at " << s.entry;
            EXPECT_EQ(span.last, &Entry(0, s.last)) << c.what << " at " << s.entry;
        }
    }

    // A group still open at the end of a system does not run into the next.
    OpenScoreFixture::TearDown();
    SetUp();
    SetStaves({2});
    CurrentStaves[0].grouping[0] = 10;
    CurrentStaves[0].grouping[1] = 2;
    BuildPages({2});
    PositionPageStaves(0);
    EXPECT_EQ(PageStaffLineTable[0].span[0].last, &Entry(0, 1));
    EXPECT_EQ(PageStaffLineTable[2].span[0].kind, 2) << "the second system opens its own group";
    EXPECT_EQ(PageStaffLineTable[2].span[0].first, &Entry(1, 0));
}

TEST_F(PageStaves, PageHeightCount)
{
    // The last row's bottom + 32 is the reach: 36 + 40 + distance + 24 + 32.
    struct Case {
        int reach, pageHeight, count;
    } cases[] = {
        {1700, 792, 3}, {792, 792, 1}, {793, 792, 2}, {1584, 792, 2}, {1585, 792, 3}, {5000, 0, 1}, {5000, -1, 1},
    };
    SetStaves({1});
    BuildPages({1});
    for (const Case& c : cases) {
        Entry(0, 0).rowDistance = static_cast<int16_t>(c.reach - 132);
        CurrentView->pageHeight = static_cast<int16_t>(c.pageHeight);
        PositionPageStaves(0);
        EXPECT_EQ(CurrentView->pageHeightCount, c.count) << c.reach << " on " << c.pageHeight;
    }
}

TEST_F(PageStaves, LargestStaffSizeOfTheLastSystem)
{
    SetStaves({1, 1});
    CurrentStaves[1].kind = kStaffTablature;
    CurrentStaves[1].tablature.strings = 6;
    BuildPages({2});
    Entry(0, 0).size = 3;
    Entry(1, 0).size = 0;
    Entry(1, 1).size = 1;   // tablature: the notes table's line space counts
    PositionPageStaves(0);
    EXPECT_EQ(CurrentView->largestLineSpace, 5) << "the large row of the first system does not count";
    EXPECT_EQ(CurrentView->largestFontSize, 20);
}

TEST_F(PageStaves, ThePageTableStopsAtItsCapacity)
{
    // Two systems of 255 rows (the most a score holds) on one page: the
    // table lists the first 255, the rest are positioned without an entry.
    std::vector<int> rows(63, 4);
    rows.push_back(3);
    CurrentDocument->header.staffCount = 64;
    CurrentDocument->header.rowCount = 255;
    for (int s = 0; s < 64; ++s)
        CurrentStaves[s].rows = static_cast<int8_t>(rows[s]);
    BuildPages({2});
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 255; ++i)
            Entry(k, i).rowDistance = 20;
    PositionPageStaves(0);

    EXPECT_EQ(Page(0)->shownRows, kPageStaffLineRows);
    EXPECT_EQ(PageStaffLineTable[254].entry, &Entry(0, 254)) << "one full system fits";
    EXPECT_EQ(Entry(0, 254).pageRow, 254);
    EXPECT_EQ(PageStaffLineTable[kPageStaffLineRows].system, nullptr) << "the end entry stays";
    EXPECT_EQ(Entry(1, 0).pageRow, kNoPageRow);
    EXPECT_EQ(Entry(1, 254).pageRow, kNoPageRow);
    EXPECT_EQ(Entry(1, 254).top, 76 + 20 * 510) << "rows past the table are still positioned";
    EXPECT_EQ(Entry(1, 254).staffRow, 2 * 64 + 63) << "the last staff's third row";
    EXPECT_EQ(CurrentView->pageHeightCount, (76 + 20 * 510 + 24 + 32 - 1) / 792 + 1);

    // A damaged system that claims more entries than the score has rows is
    // walked only as far as the rows go.
    System(0)->size = static_cast<uint16_t>(kSystemNodeStoredSize + 300 * sizeof(SystemStaffEntry));
    PositionPageStaves(0);
    EXPECT_EQ(Entry(1, 0).top, 76 + 20 * 256);
}

TEST_F(PageStaves, MeasuringAPageStoresTheTriedDistances)
{
    SetStaves({2});
    BuildPages({2});
    // Staff gap 8 and system gap 2 in line spaces of 6; the page's first row
    // keeps its 60; the large second row of system 1 has a line space of 9.
    Entry(1, 1).size = 3;
    EXPECT_EQ(MeasurePageHeight(0, 36, 2, 8), 36 + 40 + 60 + 48 + 60 + 72 + 36);
    EXPECT_EQ(Entry(0, 0).rowDistance, 60);
    EXPECT_EQ(Entry(0, 1).rowDistance, 48);
    EXPECT_EQ(Entry(1, 0).rowDistance, 60);
    EXPECT_EQ(Entry(1, 1).rowDistance, 72);

    // A system whose first row is hidden: its first shown row takes the
    // system gap, and the page's first shown row keeps its distance.
    Entry(0, 0).flags = 0;
    Entry(0, 1).rowDistance = 70;
    Entry(1, 0).flags = 0;
    EXPECT_EQ(MeasurePageHeight(0, 36, 3, 8), 36 + 40 + 70 + 66 * 3 / 2 + 36);
    EXPECT_EQ(Entry(0, 1).rowDistance, 70);
    EXPECT_EQ(Entry(1, 1).rowDistance, 99);

    for (int i = 0; i < 2; ++i)
        Entry(0, i).flags = Entry(1, i).flags = 0;
    EXPECT_EQ(MeasurePageHeight(0, 36, 3, 8), 0) << "no shown row";
    EXPECT_EQ(MeasurePageHeight(4, 36, 3, 8), 0) << "no such page";
}

TEST_F(PageStaves, CenterStavesCapsTheStaffGap)
{
    // On a very tall page every trial fits: the staff gap is the cap, the
    // system gap 35.
    struct Case {
        int systems, cap;
    } cases[] = {{1, 18}, {2, 36}, {3, 72}, {5, 72}};
    for (const Case& c : cases) {
        OpenScoreFixture::TearDown();
        SetUp();
        CurrentView->pageFrame[3] = 30000;
        SetStaves({2});
        BuildPages({c.systems});
        CenterStaves(0);
        EXPECT_EQ(Entry(0, 0).rowDistance, 60) << c.systems << ": the page's first row keeps its distance";
        EXPECT_EQ(Entry(0, 1).rowDistance, c.cap * 6) << c.systems << " systems";
        if (c.systems > 1) {
            EXPECT_EQ(Entry(1, 0).rowDistance, (35 + c.cap) * 6) << c.systems << " systems";
            EXPECT_EQ(Entry(1, 1).top, 36 + 40 + 60 + c.cap * 6 + (35 + c.cap) * 6 + c.cap * 6)
                << "the page is positioned again";
        }
    }
}

TEST_F(PageStaves, CenterStavesFitsThePage)
{
    // One system of four rows: the page's first row at 136, each further
    // row 6 × gap below, the last one 24 high; fits while below bottom - 32.
    // A staff gap of 10 reaches 160 + 180 = 340, a gap of 11 reaches 358.
    struct Case {
        int bottom;
        bool notice;
        int distance;
        const char* what;
    } cases[] = {
        {32 + 350, false, 60, "gap 10 fits, 11 does not"},
        {32 + 350, true, 54, "a notice line of 18 points leaves room for 9"},
        {32 + 341, false, 60, "fits strictly below the bottom"},
        {32 + 340, false, 54, "touching the bottom does not fit"},
        {32 + 200, false, 46, "not even gap 8 fits: every row 2 points closer"},
    };
    for (const Case& c : cases) {
        OpenScoreFixture::TearDown();
        SetUp();
        SetStaves({4});
        BuildPages({1});
        for (int i = 1; i < 4; ++i)
            Entry(0, i).rowDistance = 70;
        CurrentView->pageFrame[3] = c.bottom;
        if (c.notice) {
            wcscpy(CurrentSettings->items[kCopyrightItem + 2].text, L"Copyright");
            CurrentSettings->items[kCopyrightItem + 2].lineHeight = 18;
            CurrentSettings->items[kCopyrightItem + 3].lineHeight = 40;   // no text: no room
        }
        CenterStaves(0);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(Entry(0, i).rowDistance, c.distance) << c.what << ", row " << i;
        EXPECT_EQ(Entry(0, 0).rowDistance, c.distance == 46 ? 58 : 60) << c.what;
    }
}

TEST_F(PageStaves, CenterStavesChoosesTheSystemGap)
{
    // Two systems of one row on page 0: the page's first row at 136, the
    // second system's row 6 × (d + s) below it and 24 high. Every staff gap
    // trial (d = 0) fits, so s = 36; then the row ends at 160 + 6 × (d + 36).
    SetStaves({1});
    BuildPages({2});
    CurrentView->pageFrame[3] = 32 + 160 + 6 * 40 + 1;   // d = 4 fits, 5 does not
    CenterStaves(0);
    EXPECT_EQ(Entry(1, 0).rowDistance, 6 * 40);
    EXPECT_EQ(Entry(1, 0).top, 136 + 240);
}

TEST_F(PageStaves, CenterStavesKeepsSystemsOfOneRowOnThePage)
{
    // Four systems of one row: the page's first row at 136, each further one
    // 6 × (d + s) below, the last 24 high, fitting below 350. Without system
    // gaps a staff gap of 10 fits (160 + 18 × 10 = 340); with the smallest
    // system gap only 9 does (160 + 18 × 10), and the rows stand 60 apart
    // rather than running past the page.
    SetStaves({1});
    BuildPages({4});
    CurrentView->pageFrame[3] = 32 + 350;
    CenterStaves(0);
    for (int system = 1; system < 4; ++system)
        EXPECT_EQ(Entry(system, 0).rowDistance, 60) << "system " << system;
    EXPECT_EQ(Entry(3, 0).bottom, 136 + 3 * 60 + 24);
}

TEST_F(PageStaves, CenterSystemsSpreadsTheSystems)
{
    // Three systems of one normal row: the first row at 136, each 25 high
    // (with the one point the count adds); m = 36.
    // A = 756 - 36 - 136 = 584; gap = (584 - 75) / 2 = 254.
    SetStaves({1});
    BuildPages({3});
    CenterSystems(0);
    EXPECT_EQ(Entry(1, 0).rowDistance, 24 + 254);
    EXPECT_EQ(Entry(2, 0).rowDistance, 24 + 254);
    EXPECT_EQ(Entry(2, 0).top, 136 + 2 * 278);
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    // A system without a shown row takes no height: T = 50, gap 267.
    Entry(1, 0).flags = 0;
    CenterSystems(0);
    EXPECT_EQ(Entry(2, 0).rowDistance, 24 + 267);
    EXPECT_EQ(Entry(2, 0).top, 136 + 291);
    Entry(1, 0).flags = 1;

    // A page whose systems cannot fit: the gap is one and a half staff
    // heights of staff 0's first row.
    CurrentView->pageFrame[3] = 200;
    CenterSystems(0);
    EXPECT_EQ(Entry(1, 0).rowDistance, 24 + 36);
    CurrentStaves[0].size[0] = 3;
    CenterSystems(0);
    EXPECT_EQ(Entry(1, 0).rowDistance, 24 + 54);

    // One system: nothing changes.
    OpenScoreFixture::TearDown();
    SetUp();
    SetStaves({2});
    BuildPages({1});
    CenterSystems(0);
    EXPECT_EQ(Entry(0, 1).rowDistance, 60);
    EXPECT_EQ(Entry(0, 1).top, 0);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(PageStaves, SelectVisibleStaffEntry)
{
    struct Case {
        const char* shown;   // one character per entry
        int caret, expected;
        const char* what;
    } cases[] = {
        {"1111", 1, 1, "a shown row keeps the caret"},
        {"1011", 1, 2, "down to the next shown row"},
        {"1100", 2, 1, "every row below hidden: up to the nearest shown row"},
        {"0100", 3, 1, "up from the bottom"},
        {"0000", 2, 0, "all hidden: entry 0"},
    };
    SetStaves({2, 2});
    BuildPages({1});
    PositionPageStaves(0);
    SystemNode* system = System(0);
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i)
            system->entries[i].flags = c.shown[i] == '1' ? 1 : 0;
        CurrentView->currentSystem = system;
        CurrentView->currentEntry = &system->entries[c.caret];
        SelectVisibleStaffEntry();
        const SystemStaffEntry& e = system->entries[c.expected];
        EXPECT_EQ(CurrentView->currentEntry, &e) << c.what;
        EXPECT_EQ(CurrentView->caretEntryIndex, c.expected) << c.what;
        EXPECT_EQ(CurrentView->caretStaff, c.expected / 2) << c.what;
        EXPECT_EQ(CurrentView->caretRow, c.expected % 2) << c.what;
        EXPECT_EQ(CurrentView->caretStaffRow, e.staffRow) << c.what;
        EXPECT_EQ(CurrentView->caretTop, e.top) << c.what;
        EXPECT_EQ(CurrentView->caretBottom, e.bottom) << c.what;
        EXPECT_EQ(CurrentView->caretLineSpace, 6) << c.what;
        EXPECT_EQ(CurrentView->caretLyricLine, e.bottom + 6) << c.what;
    }

    // Without the system pointer the caret's system index finds the system.
    CurrentView->currentSystem = nullptr;
    CurrentView->currentSystemIndex = 0;
    CurrentView->currentEntry = nullptr;
    system->entries[0].flags = 0;
    system->entries[1].flags = 1;
    SelectVisibleStaffEntry();
    EXPECT_EQ(CurrentView->currentSystem, system);
    EXPECT_EQ(CurrentView->currentEntry, &system->entries[1]);
}

TEST_F(PageStaves, FlaggedTextBlocksAreMeasuredOnTheirPage)
{
    // Two pages of one system of two measures; text blocks in measures 1 and
    // 3, both flagged, and a flagged mark of another code.
    SetStaves({1});
    BuildPages({1, 1});
    System(0)->measureCount = 2;
    System(1)->firstMeasure = 2;
    System(1)->measureCount = 2;
    ASSERT_EQ(EnsureMeasure(3), 1);
    auto addMark = [](int16_t measure, uint16_t time, uint8_t code, bool deleted) {
        return RecordBuilder(KindMark)
            .Length(kTextBlockLength)
            .Code(code)
            .Time(time)
            .Flags(static_cast<uint8_t>(kEventTransient | (deleted ? kEventDeleted : 0)))
            .AddTo(measure);
    };
    addMark(1, 0, kMarkTextBlock, false);
    addMark(3, 0, kMarkTextBlock, false);
    addMark(3, 10, 12, false);
    addMark(3, 20, kMarkTextBlock, true);
    auto flagsOf = [](int16_t measure) {
        std::string flags;
        uint8_t* area = GetMeasureEvents(kDocumentList, measure);
        MeasureNode* node = GetMeasureNode(measure);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            flags += (area[at + 7] & kEventTransient) ? 'F' : '-';
        return flags;
    };
    CurrentView->caretMeasure = 0;
    CurrentView->currentPage = 0;

    UpdateFlaggedTextMarks(3);
    EXPECT_EQ(flagsOf(1), "F") << "another measure stays flagged";
    EXPECT_EQ(flagsOf(3), "-FF") << "only live text blocks are measured";
    EXPECT_EQ(CurrentView->caretMeasure, 0) << "the view is put back";
    EXPECT_EQ(CurrentView->currentPage, 0);
    EXPECT_EQ(PageStaffLineTable[0].system, System(0)) << "its page is positioned again";

    UpdateFlaggedTextMarks(-1);
    EXPECT_EQ(flagsOf(1), "-");
    UpdateFlaggedTextMarks(-2);   // no such measure: nothing happens
}

} // namespace
