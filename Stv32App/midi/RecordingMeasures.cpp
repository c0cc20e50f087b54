// Recording past the end of the score: the score grows system by system (and
// page by page) so that the clock always finds its next measure.

#include "midi/PlaybackParts.h"

#include <algorithm>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// At most this many systems are added for one measure.
constexpr int kMaxAddedSystems = 256;

// The top of the first and the bottom of the last shown row of a system;
// false when it shows none.
bool ShownExtent(const SystemNode* system, int* top, int* bottom)
{
    const int entries = SystemEntryCount(system);
    bool any = false;
    for (int i = 0; system->entries && i < entries; ++i) {
        const SystemStaffEntry& entry = system->entries[i];
        if (!(entry.flags & 1))
            continue;
        *top = any ? std::min<int>(*top, entry.top) : entry.top;
        *bottom = any ? std::max<int>(*bottom, entry.bottom) : entry.bottom;
        any = true;
    }
    return any;
}

// Whether the page holding the last system has room below it for one more
// system of the same height, kept as far from it as it is from the system
// above. Without positions the page takes as many systems as the first page.
bool PageHasRoomBelow(uint16_t pageIndex, const SystemNode* last)
{
    const PageNode* page = GetPageNode(static_cast<int16_t>(pageIndex));
    const PageNode* first = GetPageNode(0);
    if (!page || !first)
        return false;
    int top = 0, bottom = 0;
    const int frameBottom = CurrentView ? CurrentView->pageFrame[3] : 0;
    if (frameBottom <= 0 || !ShownExtent(last, &top, &bottom) || bottom <= top)
        return page->systemCount < std::max<int>(1, first->systemCount);
    const int height = bottom - top;
    int gap = height / 4;
    if (page->systemCount > 1) {
        const SystemNode* above = GetSystemNode(static_cast<int16_t>(page->firstSystem + page->systemCount - 2));
        int aboveTop = 0, aboveBottom = 0;
        if (above && ShownExtent(above, &aboveTop, &aboveBottom) && top > aboveBottom)
            gap = top - aboveBottom;
    }
    return bottom + gap + height <= frameBottom;
}

// One more system at the end of the score, on the last page when it has room,
// else on a new page; the measures it holds are made. False when memory ran out.
bool AddSystem()
{
    const int systems = CurrentDocument->header.systemCount;
    SystemNode* last = GetSystemNode(static_cast<int16_t>(systems - 1));
    if (!last)
        return false;
    const uint16_t pageIndex = last->page;
    const PageNode* page = GetPageNode(static_cast<int16_t>(pageIndex));
    if (!page)
        return false;
    if (PageHasRoomBelow(pageIndex, last)) {
        if (!InsertSystem(pageIndex, page->systemCount))
            return false;
    } else if (!InsertPage(static_cast<uint16_t>(pageIndex + 1), 1)) {
        return false;
    }
    SystemNode* added = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
    if (!added || CurrentDocument->header.systemCount <= systems)
        return false;
    added->leftIndent = ComputeSystemIndent(added);
    const int needed = added->firstMeasure + std::max<int>(1, added->measureCount) - 1;
    if (needed >= CurrentDocument->header.measureCount && !EnsureMeasure(static_cast<uint16_t>(needed)))
        return false;
    LayOutPageSystems(0);
    PositionPageStaves(added->page);
    return true;
}

} // namespace

void AppendRecordMeasure(int16_t index)
{
    if (!CurrentDocument || !CurrentView || index < 0)
        return;
    bool grew = false;
    if (CurrentView->linearView) {
        SystemNode* system = GetSystemNode(0);
        if (system && index >= system->firstMeasure + system->measureCount) {
            if (index >= CurrentDocument->header.measureCount && !EnsureMeasure(static_cast<uint16_t>(index)))
                return;
            system->measureCount = static_cast<int16_t>(CurrentDocument->header.measureCount - system->firstMeasure);
            LayOutPageSystems(0);
            PositionPageStaves(0);
            grew = true;
        }
    } else {
        for (int added = 0; added < kMaxAddedSystems; ++added) {
            SystemNode* last = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
            if (!last || index < last->firstMeasure + last->measureCount)
                break;
            if (!AddSystem())
                break;
            grew = true;
        }
    }
    if (!grew)
        return;
    HWND window = MidiFunctions.PLGetMessageWindow ? MidiFunctions.PLGetMessageWindow() : nullptr;
    if (!window || !IsWindow(window))
        window = ActiveScoreWindow;
    if (!window)
        return;
    LayoutScoreWindow(1);
    InvalidateRect(window, nullptr, FALSE);
    if (HWND pane = GetDlgItem(window, kDisplayPaneId))
        InvalidateRect(pane, nullptr, FALSE);
}
