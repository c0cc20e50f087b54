// Line breaking and pagination by count: the system and page lists follow the
// measure list, changing only the last system and the last page.

#include "model/ScoreModel.h"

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

} // namespace

void ReflowSystems()
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    bool changed = false;
    uint16_t lastIndex = 0;
    // Each pass moves the lists one step towards agreement; the bound only
    // guards against lists that a damaged file left inconsistent.
    long passes = 4L * (header.measureCount + header.systemCount + header.pageCount) + 64;
    while (passes-- > 0 && ReflowPass(lastIndex)) {
        changed = true;
        AdvanceBusyCursor();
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
