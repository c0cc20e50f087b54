// The staff rows of a page: their vertical positions, the table of the
// page's shown rows with their bracket and brace groups, where barlines end,
// how far the page reaches, and the caret's row among the shown ones.

#include "model/ScoreModel.h"

#include <algorithm>
#include <new>

#include "model/EventTypes.h"
#include "model/FlaggedTextBlocks.h"
#include "model/LiveEvents.h"
#include "model/PageRows.h"

// Turns the row distances stored in a page's systems into vertical positions and keeps what is
// derived from them. PositionPageStaves adds the distances up from the frame top, writes the
// results into the entries, and fills this table and parts of the view, so the table describes one
// page at a time: the one positioned last. SelectVisibleStaffEntry copies those results into the
// caret fields and so relies on an earlier positioning. The flagged text functions move the view
// from page to page to measure blocks, then put the view and its page back.
PageStaffLine PageStaffLineTable[kPageStaffLineRows + 1];

namespace {

using PageRows::kRowShown;
constexpr uint8_t kRowBarlineEnds = 0x02;
constexpr uint8_t kGroupStarts = 0x08;
constexpr uint8_t kGroupEnds = 0x04;

// The page positioned last (kNone16: none since start-up).
uint16_t LastPositionedPage = kNone16;

// Height and line space of a shown row by its staff's kind and its size.
void RowMetrics(const StaffRecord& staff, const SystemStaffEntry& entry, int* height, int* space)
{
    const int size = entry.size & 3;
    if (staff.kind == kStaffTablature) {
        const StaffSize& tab = StaffSizeTable[kStaffTablature][size];
        // At most eight strings; a staff without strings is drawn as one line.
        const int strings = std::min<int>(std::max<int>(staff.tablature.strings, 1), 8);
        *space = tab.lineSpace;
        *height = (strings - 1) * tab.lineSpace;
        // With one string there is no space between lines, so the product is 0; a height of 1
        // keeps the row's bottom below its top. Six strings at a line space of 10 would give 50.
        if (*height == 0)
            *height = 1;
        return;
    }
    // Every kind other than tablature and rhythm falls back to the notes sizes, so an unexpected
    // kind cannot index past the table.
    const StaffSize& row = StaffSizeTable[staff.kind == kStaffRhythm ? kStaffRhythm : kStaffNotes][size];
    *height = row.height;
    *space = row.lineSpace;
}

// Opens, continues or closes the bracket or brace group of one level at a
// shown row that has a table entry.
void TrackGroup(PageStaffSpan*& open, PageStaffLine& line, SystemStaffEntry* entry, uint8_t nibble, uint8_t level)
{
    // The nibble holds the kind in bits 0 and 1, the end in bit 2 and the start in bit 3. The
    // group lives in the table line of its first row, and `open` points there so that later rows
    // only move its last entry. Nibbles 9, 1, 5 on three rows open a group of kind 1, extend it,
    // then extend and close it; the second and third lines keep empty spans.
    PageStaffSpan& span = line.span[level];
    span = PageStaffSpan{};
    // A zero nibble ends an open group at the row before. A nonzero nibble without the start bit
    // still opens a group when none is open.
    if (!open || nibble == 0 || (nibble & kGroupStarts)) {
        open = nullptr;
        if (nibble != 0) {
            span.kind = nibble & 3;
            span.level = level;
            span.first = entry;
            open = &span;
        }
    }
    if (open) {
        open->last = entry;
        if (nibble & kGroupEnds)
            open = nullptr;
    }
}

} // namespace

PageNode* PageRows::Page(uint16_t index)
{
    // Larger values would turn negative in the cast to int16_t below.
    if (!CurrentDocument || index > 32767)
        return nullptr;
    PageNode* page = GetPageNode(static_cast<int16_t>(index));
    return page == &CurrentDocument->header.pageHead ? nullptr : page;
}

SystemNode* PageRows::FirstSystem(const PageNode* page)
{
    if (!page || page->systemCount == 0 || page->firstSystem > 32767)
        return nullptr;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem));
    return system == &CurrentDocument->header.systemHead ? nullptr : system;
}

int PageRows::EntryCount(const SystemNode* system)
{
    if (!system || !system->entries || system->size < kSystemNodeStoredSize)
        return 0;
    // The node's byte size tells how many entries really follow its fixed part; taking the smaller
    // of that and the row count keeps walks inside the node when the two disagree.
    const int stored = (system->size - kSystemNodeStoredSize) / int(sizeof(SystemStaffEntry));
    return std::min<int>(stored, CurrentDocument->header.rowCount);
}

int PageRows::TextItemsHeight()
{
    int height = 0;
    // Reads CurrentSettings without a check, so callers must have made sure it is set.
    for (int i = kCopyrightItem; i < kScoreTextItems; ++i) {
        const ScoreTextItem& item = CurrentSettings->items[i];
        if (item.text[0] != 0)
            height += item.lineHeight;
    }
    return height;
}

void PositionPageStaves(uint16_t pageIndex)
{
    if (!CurrentDocument || !CurrentView || !CurrentStaves)
        return;
    PageNode* page = PageRows::Page(pageIndex);
    if (!page)
        return;
    ViewState& view = *CurrentView;
    const ScoreHeader& header = CurrentDocument->header;
    const int frameTop = view.pageFrame[1];
    const int staffCount = std::min<int>(header.staffCount, kMaxStaves);
    LastPositionedPage = pageIndex;

    SystemNode* system = PageRows::FirstSystem(page);
    // Distances run from row top to row top, across system borders too. With a frame top of 20, a
    // first system at 40 and distances 30 and 50, the rows stand at 90 and 140.
    int y = frameTop + (system ? system->y : 0);
    int reach = y;
    int n = 0;
    for (int k = 0; system && k < page->systemCount; ++k, system = system->next) {
        view.largestLineSpace = 0;
        // The first system keeps its position; for each later one it is recomputed as the top of
        // the last shown row before it, relative to the frame. A value stored there earlier is
        // overwritten.
        system->y = static_cast<int16_t>(y - frameTop);
        PageStaffSpan* open[2] = {nullptr, nullptr};
        SystemStaffEntry* lastShown = nullptr;
        const int entries = PageRows::EntryCount(system);
        int staff = 0, row = 0;
        for (int i = 0; i < entries && staff < staffCount; ++i) {
            const StaffRecord& staffRecord = CurrentStaves[staff];
            SystemStaffEntry& e = system->entries[i];
            // Set for hidden rows as well, while positions are written for shown rows only.
            e.kind = staffRecord.kind;
            if (e.flags & kRowShown) {
                y += e.rowDistance;
                int height = 0, space = 0;
                RowMetrics(staffRecord, e, &height, &space);
                e.top = static_cast<int16_t>(y);
                e.bottom = static_cast<int16_t>(y + height);
                e.lyricLine = static_cast<int16_t>(y + height + space);
                e.index = static_cast<uint8_t>(i);
                // The row within the staff takes the upper two bits and the staff the lower six:
                // row 2 of staff 5 is stored as 133. SelectVisibleStaffEntry takes the two apart
                // again.
                e.staffRow = static_cast<uint8_t>(row * 64 + staff);
                e.lineSpace = static_cast<int16_t>(space);
                // Rows beyond the table's capacity still get their positions, but no table line
                // and no part in groups.
                if (n < kPageStaffLineRows) {
                    e.pageRow = static_cast<uint8_t>(n);
                    PageStaffLine& line = PageStaffLineTable[n++];
                    line.systemIndex = static_cast<int16_t>(page->firstSystem + k);
                    line.system = system;
                    line.entry = &e;
                    const uint8_t nibbles = staffRecord.grouping[row];
                    TrackGroup(open[0], line, &e, nibbles & 0x0F, 0);
                    TrackGroup(open[1], line, &e, nibbles >> 4, 1);
                } else {
                    e.pageRow = kNoPageRow;
                }
                // The comparison uses the notes sizes whatever the staff's kind, so a tablature
                // row counts by its size and not by its own string spacing.
                const StaffSize& notes = StaffSizeTable[kStaffNotes][e.size & 3];
                if (notes.lineSpace > view.largestLineSpace) {
                    view.largestLineSpace = notes.lineSpace;
                    view.largestFontSize = notes.fontSize;
                }
                reach = e.bottom + PageRows::kBottomRoom;
                lastShown = &e;
            }
            // A hidden row hands its barline break to the nearest shown row above it. That row's
            // flag was already settled in its own turn, so the handed-down break is not cleared
            // again.
            if ((staffRecord.breakBarlines >> row) & 1)
                (lastShown ? lastShown : &system->entries[0])->flags |= kRowBarlineEnds;
            else
                e.flags &= static_cast<uint8_t>(~kRowBarlineEnds);
            // The limit of four keeps the row number within the two bits it has in staffRow.
            const int rows = std::min<int>(std::max<int>(staffRecord.rows, 1), 4);
            if (++row >= rows) {
                row = 0;
                ++staff;
            }
        }
        // Barlines always end at a system's last shown row.
        if (entries > 0)
            (lastShown ? lastShown : &system->entries[0])->flags |= kRowBarlineEnds;
    }
    // The bound is inclusive: the table has one line more than rows can fill, so an empty line
    // follows the last used one even when the table is full.
    for (int i = n; i <= kPageStaffLineRows; ++i)
        PageStaffLineTable[i] = PageStaffLine{};
    page->shownRows = static_cast<uint16_t>(n);

    view.pageHeightCount = 1;
    // A reach of 2500 on a height of 1000 gives 3, and a reach of exactly 1000 stays at 1. The
    // test for a positive height keeps the loop from running forever.
    while (view.pageHeight > 0 && reach > view.pageHeight) {
        ++view.pageHeightCount;
        reach -= view.pageHeight;
    }
}

void SelectVisibleStaffEntry()
{
    if (!CurrentDocument || !CurrentView)
        return;
    ViewState& view = *CurrentView;
    SystemNode* system = view.currentSystem;
    if (!system && view.currentSystemIndex <= 32767) {
        system = GetSystemNode(static_cast<int16_t>(view.currentSystemIndex));
        if (system == &CurrentDocument->header.systemHead)
            system = nullptr;
    }
    const int rows = PageRows::EntryCount(system);
    if (rows == 0)
        return;
    int i = 0;
    // An entry pointer left over from another system falls outside this range, and the search then
    // starts at the first row.
    if (view.currentEntry >= system->entries && view.currentEntry < system->entries + rows)
        i = static_cast<int>(view.currentEntry - system->entries);
    auto shown = [&](int at) { return (system->entries[at].flags & kRowShown) != 0; };
    // The caret's own row when shown, else the next shown row down, else the
    // nearest shown row up from the bottom, else the first row.
    int found = i;
    while (found < rows && !shown(found))
        ++found;
    if (found >= rows) {
        found = rows - 1;
        while (found > 0 && !shown(found))
            --found;
    }
    SystemStaffEntry& e = system->entries[found];
    view.currentSystem = system;
    view.currentEntry = &e;
    view.caretEntryIndex = static_cast<uint16_t>(found);
    view.caretStaffRow = e.staffRow;
    view.caretRow = static_cast<uint16_t>(e.staffRow >> 6);
    view.caretStaff = static_cast<uint16_t>(e.staffRow & 63);
    view.caretLyricLine = e.lyricLine;
    view.caretLineSpace = e.lineSpace;
    view.caretTop = e.top;
    view.caretBottom = e.bottom;
}

namespace {

// Measures a flagged live text block of measure `index` on its own page's
// staves and clears its flag; the page is positioned once for the blocks on
// it (`positioned`: the page positioned last here, -1 for none).
void MeasureFlaggedBlock(ViewState& view, int index, uint8_t* r, int& positioned)
{
    // Changes the view's measure and page without restoring them; the caller saves the view
    // beforehand and calls PutViewBack afterwards.
    view.caretMeasure = static_cast<uint16_t>(index);
    const uint16_t systemIndex = MeasureToSystemIndex(static_cast<int16_t>(index));
    SystemNode* system = systemIndex > 32767 ? nullptr : GetSystemNode(static_cast<int16_t>(systemIndex));
    // Measured against its own page's staves, positioned here once:
    // what an earlier caller positioned may be out of date.
    if (system && system != &CurrentDocument->header.systemHead && system->page != positioned) {
        view.currentPage = system->page;
        PositionPageStaves(system->page);
        positioned = system->page;
    }
    StoreTextBlock(r, 1);
    // With the flag cleared, a block met a second time fails FlaggedTextBlock and is not measured
    // again.
    r[7] &= static_cast<uint8_t>(~kEventTransient);
}

bool FlaggedTextBlock(const uint8_t* r)
{
    return !EventDeleted(r) && EventKind(r) == KindMark && r[5] == kMarkTextBlock && (r[7] & kEventTransient);
}

// After blocks were measured: the view as it was, its page positioned.
void PutViewBack(const ViewState& saved)
{
    *CurrentView = saved;
    // Copying the view back does not restore the entries and the line table, which still describe
    // the page positioned last, so the saved page is positioned again when it is a different one.
    if (saved.currentPage != LastPositionedPage)
        PositionPageStaves(saved.currentPage);
}

} // namespace

void UpdateFlaggedTextMarks(int16_t measure)
{
    // A measure of -1 means every measure; any other value limits the work to that one.
    if (!CurrentDocument || !CurrentView || measure < -1)
        return;
    ViewState saved = *CurrentView;
    ViewState& view = *CurrentView;
    bool measured = false;
    int positioned = -1;
    int index = 0;
    for (MeasureNode* node = CurrentDocument->header.measureHead.node.next; node; node = node->next, ++index) {
        if (measure != -1 && index != measure)
            continue;
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = RecordLengthAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (!FlaggedTextBlock(r))
                continue;
            MeasureFlaggedBlock(view, index, r, positioned);
            measured = true;
        }
        if (measure != -1)
            break;
    }
    if (measured)
        PutViewBack(saved);
}

void FlaggedTextBlocks::Keep(int m, uint8_t* r)
{
    if (m_failed)
        return;
    // Running out of memory drops the whole list, since a partial one would miss blocks;
    // MeasureAll then scans the full score, which needs no list.
    try {
        m_found.push_back({m, r});
    } catch (const std::bad_alloc&) {
        m_failed = true;
        m_found.clear();
    }
}

// The list holds plain pointers to event records, so the records must stay where they are between
// being noted and being measured here.
void FlaggedTextBlocks::MeasureAll()
{
    if (!CurrentDocument || !CurrentView)
        return;
    if (m_failed) {
        UpdateFlaggedTextMarks(-1);
        return;
    }
    // The measures no pass looked at, in list order from the last one taken.
    int index = m_next;
    for (MeasureNode* node = m_last ? m_last->next : CurrentDocument->header.measureHead.node.next; node;
         node = node->next, ++index) {
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = RecordLengthAt(area, node->attr.capacity, at); at += length)
            if (!EventDeleted(area + at))
                Note(index, area + at);
        if (m_failed) {
            UpdateFlaggedTextMarks(-1);
            return;
        }
    }
    if (m_found.empty())
        return;
    ViewState saved = *CurrentView;
    ViewState& view = *CurrentView;
    int positioned = -1;
    bool measured = false;
    for (const Found& found : m_found) {
        // Tested again because a record's state may have changed since it was noted, for instance
        // through a measurement that cleared its flag.
        if (!FlaggedTextBlock(found.record))
            continue;
        MeasureFlaggedBlock(view, found.measure, found.record, positioned);
        measured = true;
    }
    m_found.clear();
    if (measured)
        PutViewBack(saved);
}
