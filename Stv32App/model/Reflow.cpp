// Line breaking and pagination by count: the system and page lists follow the
// measure list, changing only the last system and the last page.

#include "model/ScoreModel.h"

#include <algorithm>
#include <new>
#include <vector>

#include "model/ListEdits.h"

namespace {

SystemNode* LastSystem()
{
    SystemNode* last = nullptr;
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
        last = s;
    return last;
}

// One pass: true when it changed the lists, false at the fixed point.
bool ReflowPass(uint16_t& lastIndex)
{
    ScoreHeader& header = CurrentDocument->header;
    RenumberSystemsAndPages();
    SystemNode* last = LastSystem();
    if (!last)
        return false;
    const int measures = header.measureCount;
    lastIndex = static_cast<uint16_t>(header.systemCount ? header.systemCount - 1 : 0);
    uint16_t pageIndex = last->page;
    PageNode* page = GetPageNode(static_cast<int16_t>(pageIndex));
    if (!page || page == &header.pageHead)
        return false;

    if (last->firstMeasure >= measures) {
        if (page->systemCount <= 1) {
            if (!page->next && pageIndex == 0)
                return false;   // the only page stays
            DeletePage(pageIndex);
        } else {
            DeleteSystem(lastIndex);
        }
        return true;
    }
    int end = last->firstMeasure + last->measureCount;
    if (end > measures) {
        --last->measureCount;
        return true;
    }
    if (end == measures)
        return false;

    if ((CurrentView && CurrentView->linearView) || last->measureCount < GetPreviousSystemMeasureCount()) {
        ++last->measureCount;
        return true;
    }
    SystemNode* added = nullptr;
    if (page->systemCount < GetPreviousPageSystemCount()) {
        added = InsertSystem(pageIndex, page->systemCount);
    } else if (PageNode* newPage = InsertPage(static_cast<uint16_t>(pageIndex + 1), 1)) {
        added = GetSystemNode(static_cast<int16_t>(newPage->firstSystem));
    }
    if (!added)
        return false;
    added->measureCount = 1;
    return true;
}

// The lists as reflow finds them in the usual shape: as many systems and
// pages as the header counts, each page holding at least one system, the
// last page the last system, all numbered. Reflow then changes only the ends
// of the lists, and keeps them numbered itself, so that all it does is one
// walk however many measures, systems and pages come and go.
struct ListEnds {
    std::vector<SystemNode*> systems;
    std::vector<PageNode*> pages;
};

bool TakeListEnds(ListEnds& ends)
{
    ScoreHeader& header = CurrentDocument->header;
    RenumberSystemsAndPages();
    try {
        ends.systems.clear();
        ends.pages.clear();
        for (SystemNode* s = header.systemHead.next; s; s = s->next)
            ends.systems.push_back(s);
        int held = 0;
        for (PageNode* p = header.pageHead.next; p; p = p->next) {
            if (p->systemCount < 1)
                return false;
            ends.pages.push_back(p);
            held += p->systemCount;
        }
        return !ends.systems.empty() && held == int(ends.systems.size()) &&
               header.systemCount == ends.systems.size() && header.pageCount == ends.pages.size();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The passes of reflow on lists in the usual shape, which they keep: the last
// system shrinks or grows to its final count in one step, a system that is
// deleted or made is taken off or put on the ends kept here. Sets *changed
// when anything changed.
void ReflowAtTheEnds(ListEnds& ends, bool* changed)
{
    ScoreHeader& header = CurrentDocument->header;
    const int measures = header.measureCount;
    for (;;) {
        SystemNode* last = ends.systems.back();
        const uint16_t pageIndex = static_cast<uint16_t>(ends.pages.size() - 1);
        PageNode* page = ends.pages.back();
        if (last->firstMeasure >= measures) {
            if (ends.systems.size() == 1)
                return;   // the only page keeps its only system
            SystemNode* before = ends.systems[ends.systems.size() - 2];
            // As DeleteSystem, and DeletePage for a page that held only this system.
            before->next = nullptr;
            ends.systems.pop_back();
            ForgetSystemAndPagePositions();
            --header.systemCount;
            if (page->systemCount > 1) {
                --page->systemCount;
            } else {
                ends.pages[ends.pages.size() - 2]->next = nullptr;
                ends.pages.pop_back();
                --header.pageCount;
                FreeHeapBlock(page);
            }
            FreeHeapBlock(last);
            header.modified = 1;
            *changed = true;
            continue;
        }
        const int end = last->firstMeasure + last->measureCount;
        if (end == measures)
            return;
        *changed = true;
        if (end > measures) {
            last->measureCount = static_cast<int16_t>(measures - last->firstMeasure);
            return;
        }
        const int previousCount = ends.systems[ends.systems.size() >= 2 ? ends.systems.size() - 2 : 0]->measureCount;
        if ((CurrentView && CurrentView->linearView) || last->measureCount < previousCount) {
            const int grown = CurrentView && CurrentView->linearView ? measures - last->firstMeasure
                                                                    : std::min(previousCount, measures - last->firstMeasure);
            last->measureCount = static_cast<int16_t>(grown);
            continue;
        }
        const int previousSystems = ends.pages[ends.pages.size() >= 2 ? ends.pages.size() - 2 : 0]->systemCount;
        SystemNode* added = nullptr;
        try {
            ends.systems.reserve(ends.systems.size() + 1);
            ends.pages.reserve(ends.pages.size() + 1);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (page->systemCount < previousSystems) {
            added = AppendSystemToPage(page, pageIndex, last);
        } else if (PageNode* newPage = AppendPageWithSystem(page, static_cast<uint16_t>(pageIndex + 1), last)) {
            ends.pages.push_back(newPage);
            added = last->next;
        }
        if (!added)
            return;
        added->measureCount = 1;
        ends.systems.push_back(added);
        AdvanceBusyCursor();
    }
}

} // namespace

void ReflowSystems()
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    bool changed = false;
    ListEnds ends;
    if (TakeListEnds(ends)) {
        ReflowAtTheEnds(ends, &changed);
    } else {
        // Lists out of the usual shape: pass by pass, each moving them one
        // step towards agreement; the bound only guards against lists that a
        // damaged file left inconsistent.
        uint16_t lastIndex = 0;
        long passes = 4L * (header.measureCount + header.systemCount + header.pageCount) + 64;
        while (passes-- > 0 && ReflowPass(lastIndex)) {
            changed = true;
            AdvanceBusyCursor();
        }
    }
    RenumberSystemsAndPages();

    if (CurrentView) {
        ViewState& view = *CurrentView;
        if (header.pageCount > 0 && view.currentPage >= header.pageCount)
            view.currentPage = static_cast<uint16_t>(header.pageCount - 1);
        if (header.measureCount > 0 && view.caretMeasure >= header.measureCount)
            view.caretMeasure = static_cast<uint16_t>(header.measureCount - 1);
        if (header.systemCount > 0 && view.currentSystemIndex >= header.systemCount)
            view.currentSystemIndex = static_cast<uint16_t>(header.systemCount - 1);
    }
    if (changed)
        LayOutPageSystems(0);
}
