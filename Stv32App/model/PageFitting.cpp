// Page fitting for extracted parts: as many systems as fit three quarters of
// the page's music area stand on the page (taken from the pages after it, or
// handed on to them), their rows spread down it.

#include "model/ScoreModel.h"

namespace {

bool IsListHead(const void* node)
{
    return node == &CurrentDocument->header.systemHead || node == &CurrentDocument->header.pageHead;
}

SystemNode* SystemAt(int index)
{
    SystemNode* system = index < 0 || index > 32767 ? nullptr : GetSystemNode(static_cast<int16_t>(index));
    return system && !IsListHead(system) && system->entries ? system : nullptr;
}

PageNode* PageAt(int index)
{
    PageNode* page = index < 0 || index > 32767 ? nullptr : GetPageNode(static_cast<int16_t>(index));
    return page && !IsListHead(page) ? page : nullptr;
}

} // namespace

void SetPageSystemCount(int16_t count, uint16_t pageIndex)
{
    if (!CurrentDocument || !CurrentView)
        return;
    const int n = count < 1 ? 1 : count;
    PageNode* page = PageAt(pageIndex);
    if (!page || page->systemCount == n)
        return;
    const int d = int(page->systemCount) - n;
    page->systemCount = static_cast<uint16_t>(n);
    if (d < 0) {
        // Take the systems from the last pages, emptying them from the end.
        int need = -d;
        for (int last = CurrentDocument->header.pageCount - 1; need > 0 && last > pageIndex; --last) {
            PageNode* from = PageAt(last);
            if (!from)
                break;
            const int take = from->systemCount < need ? from->systemCount : need;
            from->systemCount = static_cast<uint16_t>(from->systemCount - take);
            need -= take;
        }
        // Fewer systems than asked for exist: the page keeps those there are.
        page->systemCount = static_cast<uint16_t>(page->systemCount - need);
        for (int last = CurrentDocument->header.pageCount - 1; last > pageIndex; --last) {
            PageNode* empty = PageAt(last);
            if (!empty || empty->systemCount != 0)
                break;
            DeletePage(static_cast<uint16_t>(last));
        }
    } else if (PageNode* next = PageAt(pageIndex + 1)) {
        next->systemCount = static_cast<uint16_t>(next->systemCount + d);
    } else if (!InsertPage(static_cast<uint16_t>(pageIndex + 1), static_cast<int16_t>(-d))) {
        page->systemCount = static_cast<uint16_t>(page->systemCount + d);   // no page: nothing moves
    }
    RenumberSystemsAndPages();
    PositionPageStaves(pageIndex);
    for (int p = pageIndex + 1; p < CurrentDocument->header.pageCount; ++p) {
        PageNode* later = PageAt(p);
        if (!later)
            break;
        if (SystemNode* first = SystemAt(later->firstSystem))
            first->y = 40;
        PositionPageStaves(static_cast<uint16_t>(p));
    }
}

void SpreadPageRowGaps(int32_t overhang, uint16_t pageIndex, int16_t count, const RECT* frame)
{
    if (!CurrentDocument || !frame || count < 1)
        return;
    PageNode* page = PageAt(pageIndex);
    SystemNode* first = page ? SystemAt(page->firstSystem) : nullptr;
    const int rows = CurrentDocument->header.rowCount;
    if (!first || rows <= 0)
        return;
    const StaffRecord& staff = CurrentStaves[0];
    const int kind = staff.kind < 3 ? staff.kind : 0;
    const int defaultDistance = StaffSizeTable[kind][staff.size[0] & 3].height * 5 / 2;
    int32_t t = defaultDistance - first->entries[0].rowDistance + 40;
    if (t < frame->top)
        t = frame->top;

    int64_t used = overhang;
    int systems = 0;
    for (int i = 0; i < count; ++i, ++systems) {
        SystemNode* system = SystemAt(page->firstSystem + i);
        if (!system)
            break;
        for (int e = 0; e < rows; ++e)
            used += system->entries[e].rowDistance;
    }
    if (systems == 0)
        return;
    // The rows are spread over the room below the place where the page's
    // first row will stand (the first system's position and the first row's
    // new distance), so that the last row stays inside the frame.
    const int64_t start = int64_t(first->y) + (t - 40);
    int32_t extra = static_cast<int32_t>((frame->bottom - used - start) / (int64_t(systems) * rows));
    for (int i = 0; i < systems; ++i) {
        SystemNode* system = SystemAt(page->firstSystem + i);
        for (int e = (i == 0 ? 1 : 0); e < rows; ++e) {
            const int distance = system->entries[e].rowDistance;
            if (distance > 0 && int64_t(extra + distance) * 100 / distance > 150)
                extra = distance / 2;
        }
    }
    for (int i = 0; i < systems; ++i) {
        SystemNode* system = SystemAt(page->firstSystem + i);
        for (int e = 0; e < rows; ++e) {
            SystemStaffEntry& entry = system->entries[e];
            if (i == 0 && e == 0)
                entry.rowDistance = static_cast<int16_t>(entry.rowDistance + t - 40);
            else if (extra > 0)
                entry.rowDistance = static_cast<int16_t>(entry.rowDistance + extra);
        }
    }
}

void FitImportedPages(uint16_t pageIndex)
{
    if (!CurrentDocument || !CurrentView)
        return;
    PageNode* page = PageAt(pageIndex);
    if (!page)
        return;
    ViewState& view = *CurrentView;
    const uint16_t savedPage = view.currentPage;
    view.currentPage = pageIndex;
    PositionPageStaves(pageIndex);

    RECT frame;
    GetPageFrameMetrics(pageIndex, &frame);
    frame.top -= view.pageFrame[1];
    frame.bottom -= view.pageFrame[1];
    frame.top += 18;
    int32_t budget = (frame.bottom - frame.top) * 3 / 4;

    const int rows = CurrentDocument->header.rowCount;
    int fitted = 0;
    int32_t overhang = 0;
    bool full = false;
    // The scan goes on past the page's own systems into those of the pages
    // after it: a page takes as many systems as fit, from wherever they stand.
    const int systems = int(CurrentDocument->header.systemCount) - page->firstSystem;
    uint16_t measuredPage = pageIndex;
    for (int i = 0; i < systems && !full; ++i) {
        const uint16_t index = static_cast<uint16_t>(page->firstSystem + i);
        SystemNode* system = SystemAt(index);
        if (!system)
            break;
        // A system of a later page is measured where its own page places its
        // rows (the rectangles are those of the view's current page).
        if (system->page != measuredPage) {
            measuredPage = system->page;
            view.currentPage = measuredPage;
            PositionPageStaves(measuredPage);
        }
        for (int e = 0; e < rows; ++e) {
            SystemStaffEntry& entry = system->entries[e];
            if (!(entry.flags & 1))
                continue;
            RECT ink;
            GetSystemMeasuresRect(index, e, &ink);
            budget -= ink.bottom - ink.top;
            if (budget < 0) {
                full = true;
                break;
            }
            entry.rowDistance = static_cast<int16_t>(entry.top - ink.top + overhang);
            overhang = ink.bottom - entry.top;
        }
        if (!full)
            ++fitted;
    }
    if (measuredPage != pageIndex) {
        view.currentPage = pageIndex;
        PositionPageStaves(pageIndex);
    }
    if (fitted < 1)
        fitted = 1;
    SpreadPageRowGaps(overhang, pageIndex, static_cast<int16_t>(fitted), &frame);
    SetPageSystemCount(static_cast<int16_t>(fitted), pageIndex);

    view.currentPage = savedPage;
    PositionPageStaves(savedPage);
    UpdateSystemIndents();
}
