// The linear view: the whole score on one system of one page, and back to
// pages. While it is on, the first page and system stand alone in their lists
// and the view's save area holds the rest aside.

#include "model/ScoreModel.h"

#include <cstring>

#include "model/ListEdits.h"

#include "render/Render.h"

namespace {

// The first system's rows that are shown now, bounded by the header's total.
int FirstSystemRows(const SystemNode* system)
{
    int count = SystemEntryCount(system);
    int total = CurrentDocument->header.rowCount;
    return system->entries ? (count < total ? count : total) : 0;
}

// Points the view's current system at `target`, its current entry at the
// entry of the same index there.
void PointViewAt(SystemNode* target)
{
    ViewState& view = *CurrentView;
    if (!target || !view.currentSystem || view.currentSystem == target)
        return;
    const SystemNode* from = view.currentSystem;
    const SystemStaffEntry* entry = view.currentEntry;
    const int rows = FirstSystemRows(target);
    if (entry && from->entries && entry >= from->entries && entry < from->entries + SystemEntryCount(from)) {
        const int at = int(entry - from->entries);
        view.currentEntry = at < rows ? target->entries + at : nullptr;
    }
    view.currentSystem = target;
}

int32_t LinearRightEdge(const SystemNode* system)
{
    int32_t width = system->leftIndent + 2;
    int16_t index = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next, ++index)
        width += GetMeasureStartWidth(index) + m->attr.contentWidth;
    return width + 6;
}

void TurnOn()
{
    ScoreHeader& header = CurrentDocument->header;
    ViewState& view = *CurrentView;
    LinearViewSave& save = view.linearSave;
    SystemNode* system = header.systemHead.next;
    PageNode* page = header.pageHead.next;

    save.currentPage = view.currentPage;
    save.currentSystem = view.currentSystemIndex;
    view.currentPage = 0;
    view.currentSystemIndex = 0;
    save.pageCount = header.pageCount;
    save.systemCount = header.systemCount;
    save.firstPage = *page;
    save.firstSystem = *system;

    page->next = nullptr;
    system->next = nullptr;
    ForgetSystemAndPagePositions();
    system->measureCount = static_cast<int16_t>(header.measureCount);
    header.systemCount = 1;
    page->systemCount = 1;
    PointViewAt(system);

    memset(save.hiddenRows, 0, sizeof save.hiddenRows);
    const int rows = FirstSystemRows(system);
    for (int i = 0; i < rows; ++i) {
        if (!(system->entries[i].flags & 1))
            save.hiddenRows[i] = 1;
        system->entries[i].flags |= 1;
    }

    view.secondOffset = LinearRightEdge(system);
    LayOutPageSystems(0);
}

// Relinks the held pages and systems. The first system keeps its present
// size and entries (a row edit may have replaced its block).
void RestoreLists()
{
    ScoreHeader& header = CurrentDocument->header;
    LinearViewSave& save = CurrentView->linearSave;
    header.pageCount = save.pageCount;
    header.systemCount = save.systemCount;
    if (PageNode* page = header.pageHead.next)
        *page = save.firstPage;
    if (SystemNode* system = header.systemHead.next) {
        const uint16_t size = system->size;
        SystemStaffEntry* entries = system->entries;
        *system = save.firstSystem;
        system->size = size;
        system->entries = entries;
    }
    ForgetSystemAndPagePositions();
}

void TurnOff()
{
    ViewState& view = *CurrentView;
    LinearViewSave& save = view.linearSave;
    view.currentPage = save.currentPage;
    view.currentSystemIndex = save.currentSystem;
    view.leftOffset = 0;
    RestoreLists();
    ReflowSystems();
    PointViewAt(GetSystemNode(static_cast<int16_t>(view.currentSystemIndex)));
    if (SystemNode* system = CurrentDocument->header.systemHead.next) {
        const int rows = FirstSystemRows(system);
        for (int i = 0; i < rows; ++i) {
            if (save.hiddenRows[i])
                system->entries[i].flags &= static_cast<uint8_t>(~1);
            else
                system->entries[i].flags |= 1;
        }
    }
    LayOutPageSystems(0);
}

} // namespace

SystemNode** NextSystemLink(SystemNode* system)
{
    if (!system)
        return nullptr;
    if (CurrentDocument && CurrentView && CurrentView->linearView && system == CurrentDocument->header.systemHead.next)
        return &CurrentView->linearSave.firstSystem.next;
    return &system->next;
}

void RejoinLinearViewLists()
{
    if (!CurrentDocument || !CurrentView || !CurrentView->linearView)
        return;
    RestoreLists();
    CurrentView->linearView = 0;
}

void ToggleLinearView()
{
    if (!CurrentDocument || !CurrentView)
        return;
    Notifications.resetSelection(0);
    if (!CurrentView->linearView) {
        // A score without a page or system has nothing to show on one line.
        if (!CurrentDocument->header.pageHead.next || !CurrentDocument->header.systemHead.next)
            return;
        CurrentView->linearView = 1;
        TurnOn();
    } else {
        CurrentView->linearView = 0;
        TurnOff();
    }
}
