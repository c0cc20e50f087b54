// Systems and pages: inserting and deleting them, renumbering, the measure
// count of a system, the system count of a page and moving a barline.

#include "model/ScoreModel.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/Editing.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ListEdits.h"
#include "render/Render.h"

namespace {

void SetModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// Real nodes only: null for a negative index or one past the end.
SystemNode* SystemAt(int index) { return index < 0 ? nullptr : GetSystemNode(static_cast<int16_t>(index)); }
PageNode* PageAt(int index) { return index < 0 ? nullptr : GetPageNode(static_cast<int16_t>(index)); }

// A stored size covers the fixed part of the system and then its staff entries. A size below the
// fixed part gives 0 here, which keeps the unsigned subtraction from wrapping to a huge count.
int EntryCount(uint16_t storedSize)
{
    return storedSize >= kSystemNodeStoredSize ? (storedSize - kSystemNodeStoredSize) / sizeof(SystemStaffEntry) : 0;
}

// Counts the linked nodes themselves instead of reading header.systemCount, so the shifting loops
// below stay within systems that SystemAt can return.
int SystemListLength()
{
    int n = 0;
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
        ++n;
    return n;
}

// GetKeyState returns a negative value while the key is down, so holding Alt suppresses automatic
// spacing even when the preference bit is set.
bool AutoSpacing()
{
    return (PreferenceFlags & 0x40) && GetKeyState(VK_MENU) >= 0;
}

// Shifts the measure counts of the systems from `from` to the end of the
// list towards the end by `places` (the last ones fall off).
void ShiftCountsTowardsEnd(int from, int places)
{
    int n = SystemListLength();
    // Runs from the back so that a count is read before it is overwritten. With counts 4, 3, 5, 2,
    // from 2 and places 1, the last system takes 5 and the third takes 3, giving 4, 3, 3, 5.
    for (int k = n - 1; k >= from && k - places >= 0; --k)
        SystemAt(k)->measureCount = SystemAt(k - places)->measureCount;
}

// Shifts the measure counts from `from` up to the system before the last
// towards the front by `places`.
void ShiftCountsTowardsFront(int from, int places)
{
    int n = SystemListLength();
    // Runs from the front for the same reason: the source lies behind the target and must still
    // hold its old count. The final system keeps its own count, so 4, 3, 5, 5, 2 with from 2 and
    // places 1 becomes 4, 3, 5, 2, 2.
    for (int k = from; k <= n - 2 && k + places < n; ++k)
        SystemAt(k)->measureCount = SystemAt(k + places)->measureCount;
}

// Gives a page `count` systems, handing the line breaks of the systems that
// leave it on, or pulling the following measures up into the systems that
// join it.
void ResizePage(uint16_t pageIndex, uint16_t count, bool ensureMeasures)
{
    PageNode* page = PageAt(pageIndex);
    if (!page)
        return;
    // The old count is kept because InsertSystem and DeleteSystem change page->systemCount while
    // the loops run, and the shifts need the index just behind the page's old last system.
    int had = page->systemCount;
    int d = int(count) - had;
    if (d < 0) {
        // Must precede the deletions, since it reads the counts of the systems about to go. For
        // counts 4, 3, 5, 2 and a page shrinking from two systems to one, the shift gives 4, 3, 3,
        // 5 and deleting the second system leaves 4, 3, 5.
        ShiftCountsTowardsEnd(page->firstSystem + had, -d);
        while (page->systemCount > count) {
            uint16_t before = page->systemCount;
            DeleteSystem(static_cast<uint16_t>(page->firstSystem + page->systemCount - 1));
            // DeleteSystem can return without removing anything; an unchanged count ends the loop,
            // which would otherwise spin forever.
            if (page->systemCount == before)
                break;
        }
        return;
    }
    while (page->systemCount < count) {
        if (!InsertSystem(pageIndex, page->systemCount))
            break;
        // On the last page no later system can supply measures, so the new one has copied the
        // count of the system before it. EnsureMeasure is asked for the last measure that this
        // range reaches. InsertSystem has already renumbered, so firstMeasure is current.
        if (ensureMeasures && !page->next) {
            SystemNode* last = SystemAt(page->firstSystem + page->systemCount - 1);
            int end = last->firstMeasure + last->measureCount - 1;
            if (end >= 0)
                EnsureMeasure(static_cast<uint16_t>(end));
        }
    }
    // The inserted systems begin as copies of the system that followed the page. Moving the later
    // counts forward turns those duplicates into the line breaks that came next.
    if (d > 0)
        ShiftCountsTowardsFront(page->firstSystem + had, d);
}

} // namespace

namespace {

// Makes a system and links it in after `after` at `position` of the page,
// modelled on the system that now sits there (or on `after` at the end);
// the lists are not renumbered. Null when it cannot be made.
SystemNode* LinkNewSystem(PageNode* page, uint16_t pageIndex, uint16_t position, SystemNode* after)
{
    ScoreHeader& header = CurrentDocument->header;
    // The model supplies the measure count, the staff entries and the other fields that are not
    // set again below. In an empty list `after` is the list head, which has no entries to copy.
    const SystemNode* model = after->next ? after->next : after;
    if (model->size == 0 || model->size < kSystemNodeStoredSize)
        return nullptr;
    int entries = model == &header.systemHead ? 0 : EntryCount(model->size);
    if (entries > 0 && !model->entries)
        return nullptr;

    // Node and entries share one block, with the entries directly behind the node. Freeing the
    // node therefore frees both, and the entries must not be freed separately.
    auto* node = static_cast<SystemNode*>(
        AllocHeapBlock(int32_t(sizeof(SystemNode) + entries * sizeof(SystemStaffEntry))));
    if (!node)
        return nullptr;
    *node = *model;
    node->size = static_cast<uint16_t>(kSystemNodeStoredSize + entries * sizeof(SystemStaffEntry));
    // The structure copy brought along the model's pointer. It has to be redirected into the new
    // block, or both systems would edit the same entries.
    node->entries = entries ? reinterpret_cast<SystemStaffEntry*>(node + 1) : nullptr;
    if (entries)
        memcpy(node->entries, model->entries, entries * sizeof(SystemStaffEntry));
    node->leftIndent = ComputeSystemIndent(node);
    node->rightIndent = 0;
    if (position == 0) {
        node->y = 40;
        // While recording, the first system of a later page takes the top row distance from the
        // first system of the page before it, not from its model.
        if (CurrentPlaybackMode() == kRecording && pageIndex > 0 && entries > 0) {
            PageNode* previous = PageAt(pageIndex - 1);
            SystemNode* first = previous ? SystemAt(previous->firstSystem) : nullptr;
            if (first && first->entries)
                node->entries[0].rowDistance = first->entries[0].rowDistance;
        }
    }

    node->next = after->next;
    after->next = node;
    // A system appended at the end leaves every other one at its index.
    if (node->next)
        ForgetSystemAndPagePositions();
    ++page->systemCount;
    ++header.systemCount;
    // The page list head mirrors the system count of page 0, so the two are kept equal here.
    if (pageIndex == 0)
        header.pageHead.systemCount = page->systemCount;
    return node;
}

// Makes a page with no system and links it in after `previous` at `index`.
PageNode* LinkNewPage(PageNode* previous, uint16_t index)
{
    auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
    if (!page)
        return nullptr;
    page->size = kPageNodeStoredSize;
    page->next = previous->next;
    previous->next = page;
    if (page->next)
        ForgetSystemAndPagePositions();
    // InsertSystem finds its place from firstSystem, so this must be right before any renumbering.
    // A previous page that starts at system 4 and has 3 systems gives 7, and an insertion at
    // position 0 then links in after system 6.
    if (index > 0)
        page->firstSystem = static_cast<uint16_t>(previous->firstSystem + previous->systemCount);
    ++CurrentDocument->header.pageCount;
    SetModified();
    return page;
}

} // namespace

// The position counts within the page, from 0 up to its current system count. The new node goes
// behind the system at firstSystem + position - 1; for the very first system that index is -1,
// which stands for the list head. Null means nothing was linked in.
SystemNode* InsertSystem(uint16_t pageIndex, uint16_t position)
{
    if (!CurrentDocument)
        return nullptr;
    PageNode* page = PageAt(pageIndex);
    if (!page)
        return nullptr;
    SystemNode* after = GetSystemNode(static_cast<int16_t>(page->firstSystem + position - 1));
    if (!after)
        return nullptr;
    SystemNode* node = LinkNewSystem(page, pageIndex, position, after);
    if (!node)
        return nullptr;
    // Later systems and pages have moved by one, so their first measures, page numbers and first
    // systems are derived again before the caller sees the node.
    RenumberSystemsAndPages();
    SetModified();
    return node;
}

// Avoids the full renumbering of InsertSystem by setting the new node's derived fields directly.
// This holds only if `last` is the final system of the list and `page` the final page, because
// nothing behind them is updated. After a last system starting at measure 12 with 4 measures, the
// new one starts at 16.
SystemNode* AppendSystemToPage(PageNode* page, uint16_t pageIndex, SystemNode* last)
{
    SystemNode* node = LinkNewSystem(page, pageIndex, page->systemCount, last);
    if (!node)
        return nullptr;
    node->firstMeasure = static_cast<int16_t>(last->firstMeasure + last->measureCount);
    node->page = pageIndex;
    SetModified();
    return node;
}

// The index must be the one directly behind lastPage. If the system cannot be made, the page is
// taken out again, so a null result leaves no empty page behind.
PageNode* AppendPageWithSystem(PageNode* lastPage, uint16_t index, SystemNode* last)
{
    PageNode* page = LinkNewPage(lastPage, index);
    if (!page)
        return nullptr;
    if (!AppendSystemToPage(page, index, last)) {
        DeletePage(index);
        return nullptr;
    }
    return page;
}

// The sign of `systems` selects the mode. A positive number creates that many systems, and 0
// creates as many as the previous page has, or none for page 0. A negative number creates none: -3
// makes the page claim the three systems already in the list at its place.
PageNode* InsertPage(uint16_t index, int16_t systems)
{
    if (!CurrentDocument)
        return nullptr;
    PageNode* previous = GetPageNode(static_cast<int16_t>(index - 1));
    if (!previous)
        return nullptr;
    PageNode* page = LinkNewPage(previous, index);
    if (!page)
        return nullptr;

    int n = systems;
    if (n < 0) {
        page->systemCount = static_cast<uint16_t>(-n);
    } else {
        if (n == 0)
            n = index > 0 ? previous->systemCount : 0;
        for (int i = 0; i < n; ++i) {
            // Inserting at position 0 keeps firstSystem valid throughout. From the second pass on,
            // the model is the system inserted just before. If one fails, DeletePage also removes
            // those already made.
            if (!InsertSystem(index, 0)) {
                DeletePage(index);
                return nullptr;
            }
        }
    }
    // Needed when no system was inserted, as after a negative count, where the following pages
    // must start further down the list.
    RenumberSystemsAndPages();
    return page;
}

void DeleteSystem(uint16_t index)
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    SystemNode* system = SystemAt(index);
    if (!system || header.systemCount < 1)
        return;
    PageNode* page = PageAt(system->page);
    // Remembers the height of the page's first system before unlinking. If that system is the one
    // deleted, its successor takes over the height and the page keeps its top.
    SystemNode* first = page ? SystemAt(page->firstSystem) : nullptr;
    int16_t top = first ? first->y : system->y;

    // For system 0 this is the list head, so the first system needs no special case.
    SystemNode* before = GetSystemNode(static_cast<int16_t>(index - 1));
    before->next = system->next;
    // Comes before the next lookup by index, so that no remembered position from before the
    // unlinking is used.
    ForgetSystemAndPagePositions();
    if (page && page->systemCount > 0)
        --page->systemCount;
    --header.systemCount;
    RenumberSystemsAndPages();
    // Looked up only after renumbering, when firstSystem and the list agree again.
    if (page && page->systemCount > 0)
        if (SystemNode* newFirst = SystemAt(page->firstSystem))
            newFirst->y = top;
    FreeHeapBlock(system);
    SetModified();
}

void DeletePage(uint16_t index)
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    PageNode* page = PageAt(index);
    if (!page) {
        header.pageCount = 0;
        return;
    }
    while (page->systemCount > 0) {
        uint16_t before = page->systemCount;
        // DeleteSystem lowers the page's count and renumbers, so the next system of the page moves
        // up to firstSystem and the same index serves until the page is empty.
        DeleteSystem(page->firstSystem);
        if (page->systemCount == before) {
            page->systemCount = 0;   // its systems are missing from the list
            break;
        }
    }
    PageNode* previous = GetPageNode(static_cast<int16_t>(index - 1));
    previous->next = page->next;
    ForgetSystemAndPagePositions();
    FreeHeapBlock(page);
    if (header.pageCount > 0)
        --header.pageCount;
    RenumberSystemsAndPages();
    SetModified();
}

// Rebuilds the derived fields from the list order and the stored counts, which it leaves alone.
// Measure counts 4, 3, 5 give first measures 0, 4, 7; pages of 2 and 1 systems give first systems
// 0 and 2 and page numbers 0, 0, 1. Call it after changing a count or a link.
void RenumberSystemsAndPages()
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    int measure = 0;
    for (SystemNode* s = header.systemHead.next; s; s = s->next) {
        s->firstMeasure = static_cast<int16_t>(measure);
        measure += s->measureCount;
    }
    int first = 0;
    uint16_t pageIndex = 0;
    SystemNode* system = header.systemHead.next;
    for (PageNode* p = header.pageHead.next; p; p = p->next, ++pageIndex) {
        p->firstSystem = static_cast<uint16_t>(first);
        first += p->systemCount;
        // A page may claim more systems than the list holds; the walk then simply ends with the
        // list.
        for (int i = 0; i < p->systemCount && system; ++i, system = system->next)
            system->page = pageIndex;
    }
}

uint16_t GetPreviousSystemMeasureCount()
{
    if (!CurrentDocument)
        return 0;
    // Index of the last system but one. With a single system the index falls back to 0, so that
    // system's own count is returned.
    int index = CurrentDocument->header.systemCount - 2;
    SystemNode* s = SystemAt(index < 0 ? 0 : index);
    return s ? static_cast<uint16_t>(s->measureCount) : 0;
}

uint16_t GetPreviousPageSystemCount()
{
    if (!CurrentDocument)
        return 0;
    int index = CurrentDocument->header.pageCount - 2;
    PageNode* p = PageAt(index < 0 ? 0 : index);
    return p ? p->systemCount : 0;
}

// Moves one measure across the end of a system. Growing takes a measure from the system behind, so
// the last system cannot grow, and shrinking stops at one measure. Steps other than 1 and -1 are
// ignored.
void ChangeSystemMeasureCount(uint16_t index, int delta)
{
    if (!CurrentDocument || (delta != 1 && delta != -1))
        return;
    EndPendingEdit();
    SystemNode* system = SystemAt(index);
    if (!system)
        return;
    bool last = system->next == nullptr;
    if ((delta > 0 && (last || system->measureCount >= 32767)) || (delta < 0 && system->measureCount <= 1))
        return;

    system->measureCount = static_cast<int16_t>(system->measureCount + delta);
    SystemNode* changed = system;
    // The measure dropped by the last system has no following system to go to, so one is made for
    // it. It joins the same page while that has fewer systems than the last page but one,
    // otherwise a new page. In a document of one page the comparison is with the page itself, so a
    // new page is made.
    if (delta < 0 && last) {
        uint16_t pageIndex = system->page;
        PageNode* page = PageAt(pageIndex);
        SystemNode* added = nullptr;
        if (page && page->systemCount < GetPreviousPageSystemCount()) {
            added = InsertSystem(pageIndex, page->systemCount);
        } else if (PageNode* newPage = InsertPage(static_cast<uint16_t>(pageIndex + 1), 1)) {
            added = SystemAt(newPage->firstSystem);
        }
        if (added) {
            // The new system copied its model's count, so 5 measures shrunk to 4 would be followed
            // by another 4 without this. The renumbering below then accounts for the changed
            // count.
            added->measureCount = 1;
            changed = added;
        }
        RenumberSystemsAndPages();
        LayOutPageSystems(0);
    } else {
        ReflowSystems();
    }

    if (AutoSpacing()) {
        // Spacing covers all staves, but only the measures of the system that was changed or
        // added.
        int16_t lastStaff = static_cast<int16_t>(CurrentDocument->header.staffCount - 1);
        SpaceMeasures(0, lastStaff, changed->firstMeasure,
                      static_cast<int16_t>(changed->firstMeasure + changed->measureCount), 0, 7, 0, 0, 0, 1);
    }
    RebuildScoreBeams();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SetModified();
    Notifications.invalidateScore();
}

void SetSystemsPerPage(uint16_t pageIndex, uint16_t count, int32_t copyForward)
{
    if (!CurrentDocument || !PageAt(pageIndex))
        return;
    EndPendingEdit();
    ResizePage(pageIndex, count, true);
    // Runs after this page has its new count, because that count is read back from the page and
    // given to the later ones.
    if (copyForward)
        CopySystemsPerPageForward(pageIndex);
    ReflowSystems();
    LayOutPageSystems(0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Notifications.relayoutScoreWindow(CurrentDocumentIndex);
    SetModified();
}

void CopySystemsPerPageForward(uint16_t pageIndex)
{
    PageNode* page = PageAt(pageIndex);
    if (!page)
        return;
    uint16_t count = page->systemCount;
    // Later pages are resized without asking for new measures, unlike the page the user set.
    for (int q = pageIndex + 1; PageAt(q); ++q)
        ResizePage(static_cast<uint16_t>(q), count, false);
}

// The barline is the one at the left of `measure`, so it needs a measure before it. A positive
// delta moves it right and narrows `measure`; a negative one narrows the measure before. The move
// is refused with a beep, before anything is changed, if notes would come too close.
void MoveBarline(int16_t measure, int16_t delta)
{
    if (!CurrentDocument || delta == 0)
        return;
    MeasureNode* narrower = measure < 0 ? nullptr
                          : GetChainMeasureNode(kDocumentList, static_cast<int16_t>(delta > 0 ? measure : measure - 1));
    MeasureNode* node = measure < 0 ? nullptr : GetChainMeasureNode(kDocumentList, measure);
    MeasureNode* previous = measure < 1 ? nullptr : GetChainMeasureNode(kDocumentList, static_cast<int16_t>(measure - 1));
    if (!narrower || !node || !previous)
        return;

    // Notes of one voice must stay more than a line space apart.
    int narrowEnd = narrower->attr.leftOffset + narrower->attr.contentWidth;
    if (narrowEnd <= 0)
        return;
    int space = CurrentView && CurrentView->currentEntry ? CurrentView->currentEntry->lineSpace
                                                         : StaffSizeTable[0][2].lineSpace;
    // Share of the width that remains. At width 400 and delta 20 it is 0.95, so notes 10 apart
    // would end up 9.5 apart and are refused if the line space is 10.
    double factor = double(narrowEnd - std::abs(int(delta))) / narrowEnd;
    // One slot for each staff byte and voice: 256 times 8 is 2048, so staff 255 with voice 7 uses
    // the last slot. INT32_MIN marks a voice not met yet.
    std::vector<int> lastX(64 * 4 * 8, INT32_MIN);
    const uint8_t* area = MeasureEvents(narrower);
    for (size_t at = 0; size_t length = EventRecordAt(area, narrower->attr.capacity, at); at += length) {
        const uint8_t* r = area + at;
        if (EventDeleted(r) || (EventKind(r) != KindNote && EventKind(r) != KindRest))
            continue;
        int& seen = lastX[r[4] * 8 + EventVoice(r)];
        int x = EventX(r);
        // Notes at the same x form a chord and are not compared. The slot keeps the rightmost x so
        // far, so a record standing further left is passed over.
        if (seen != INT32_MIN && x > seen && (x - seen) * factor <= space) {
            MessageBeep(0);
            return;
        }
        if (seen == INT32_MIN || x > seen)
            seen = x;
    }

    int rightEnd = node->attr.leftOffset + node->attr.contentWidth;
    if (rightEnd <= 0)
        return;
    // Weight is handed over in proportion to the move. Weight 100, delta 20 and width 400 give a
    // shift of 5: this measure loses 5 and the previous one gains 5. Weight 10 would give 0, so it
    // is raised to 1 to let a small move still have an effect.
    int product = node->attr.weight * delta;
    int shift = product / rightEnd;
    if (product != 0 && std::abs(product) < rightEnd)
        shift = product > 0 ? 1 : -1;
    node->attr.weight = static_cast<uint16_t>(node->attr.weight - shift);
    previous->attr.weight = static_cast<uint16_t>(previous->attr.weight + shift);
    // Runs after both weights are set, so that the layout sees the pair in balance.
    LayOutPageSystems(1);
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
    SetModified();
}
