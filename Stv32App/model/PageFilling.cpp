// Filling a page: Center Staves chooses the largest staff and system gaps
// that still fit the page, Center Systems spreads the systems evenly down it.

#include "model/ScoreModel.h"

#include <algorithm>
#include <vector>

#include "model/PageRows.h"

namespace {

constexpr int kSmallestStaffGap = 8;
constexpr int kLargestSystemGap = 35;

const StaffSize& NotesSize(const SystemStaffEntry& entry)
{
    return StaffSizeTable[kStaffNotes][entry.size & 3];
}

// Calls `visit` for every shown row of the page's systems with the row's
// system place on the page and whether it is its system's first shown row.
template <typename Visit>
void ForEachShownRow(const PageNode* page, Visit visit)
{
    SystemNode* system = PageRows::FirstSystem(page);
    for (int k = 0; system && k < page->systemCount; ++k, system = system->next) {
        const int entries = PageRows::EntryCount(system);
        bool first = true;
        for (int i = 0; i < entries; ++i) {
            SystemStaffEntry& e = system->entries[i];
            if (!(e.flags & PageRows::kRowShown))
                continue;
            visit(k, first, e);
            first = false;
        }
    }
}

} // namespace

int16_t MeasurePageHeight(uint16_t pageIndex, int16_t top, int16_t systemGap, int16_t staffGap)
{
    if (!CurrentDocument)
        return 0;
    const PageNode* page = PageRows::Page(pageIndex);
    const SystemNode* firstSystem = PageRows::FirstSystem(page);
    if (!firstSystem)
        return 0;
    int y = top + firstSystem->y;
    int result = 0;
    ForEachShownRow(page, [&](int k, bool firstInSystem, SystemStaffEntry& e) {
        // The page's first shown row keeps its distance from the system's
        // position; every other system's first shown row takes the system gap.
        if (!(k == 0 && firstInSystem)) {
            const int gap = firstInSystem ? systemGap + staffGap : staffGap;
            e.rowDistance = static_cast<int16_t>(gap * NotesSize(e).lineSpace);
        }
        y += e.rowDistance;
        result = y + NotesSize(e).height;
    });
    return static_cast<int16_t>(result);
}

void CenterStaves(uint16_t pageIndex)
{
    if (!CurrentDocument || !CurrentView || !CurrentSettings)
        return;
    PageNode* page = PageRows::Page(pageIndex);
    if (!page)
        return;
    const ViewState& view = *CurrentView;
    const int systems = page->systemCount;
    const int limit = systems == 1 ? 18 : systems == 2 ? 36 : 72;
    const int16_t room =
        static_cast<int16_t>(view.pageFrame[3] - PageRows::kBottomRoom - PageRows::TextItemsHeight());
    const int16_t top = static_cast<int16_t>(view.pageFrame[1]);
    auto fits = [&](int systemGap, int staffGap) {
        return MeasurePageHeight(pageIndex, top, static_cast<int16_t>(systemGap), static_cast<int16_t>(staffGap)) <
               room;
    };
    // The distances the page had, and how far down they reach.
    std::vector<int16_t> before;
    int32_t reachBefore = 0;
    ForEachShownRow(page, [&](int, bool, SystemStaffEntry& e) {
        before.push_back(e.rowDistance);
        reachBefore += e.rowDistance;
    });

    // Staff gap: the largest below the limit that fits (the limit itself
    // when every one below it fits), never below the smallest.
    int staffGap = limit;
    for (int trial = kSmallestStaffGap; trial < limit; ++trial) {
        if (!fits(0, trial)) {
            staffGap = trial;
            while (staffGap > kSmallestStaffGap) {
                --staffGap;
                if (fits(0, staffGap))
                    break;
            }
            break;
        }
    }

    // The staff gap was found without system gaps; a page of several systems
    // must still fit with the smallest system gap, or its last rows would run
    // off the page: the staff gap comes down until it does, never below the
    // smallest.
    while (staffGap > kSmallestStaffGap && !fits(1, staffGap))
        --staffGap;

    // System gap: the largest that fits; the distances of the last trial stay.
    int systemGap = 1;
    while (systemGap <= kLargestSystemGap && fits(systemGap, staffGap))
        ++systemGap;
    if (systemGap > 1 && systemGap <= kLargestSystemGap) {
        fits(systemGap - 1, staffGap);
    } else if (systemGap == 1) {
        // Not even the smallest gaps fit: every row moves up a little, unless
        // the page's own distances were closer still; those then stay.
        int32_t reach = 0;
        ForEachShownRow(page, [&](int, bool, SystemStaffEntry& e) {
            e.rowDistance = static_cast<int16_t>(e.rowDistance - 2);
            reach += e.rowDistance;
        });
        if (reachBefore < reach) {
            size_t i = 0;
            ForEachShownRow(page, [&](int, bool, SystemStaffEntry& e) { e.rowDistance = before[i++]; });
        }
    }

    PositionPageStaves(CurrentView->currentPage);
    // Brace widths follow the row distances.
    UpdateSystemIndents();
}

void CenterSystems(uint16_t pageIndex)
{
    if (!CurrentDocument || !CurrentView || !CurrentSettings || !CurrentStaves)
        return;
    PageNode* page = PageRows::Page(pageIndex);
    // One system has nothing to spread (and a page without systems neither).
    if (!page || page->systemCount < 2)
        return;
    PositionPageStaves(pageIndex);

    // Heights of the systems (a system without shown rows takes none) and
    // the top of the page's first shown row.
    int total = 0, highest = 0, lowest = 0, firstTop = 0;
    bool anyShown = false;
    ForEachShownRow(page, [&](int, bool firstInSystem, SystemStaffEntry& e) {
        if (firstInSystem) {
            if (anyShown)
                total += lowest - highest + 1;
            else
                firstTop = e.top;
            highest = e.top;
            lowest = e.bottom;
            anyShown = true;
        }
        highest = std::min<int>(highest, e.top);
        lowest = std::max<int>(lowest, e.bottom);
    });
    if (!anyShown)
        return;
    total += lowest - highest + 1;

    const int smallest = 3 * StaffSizeTable[kStaffNotes][CurrentStaves[0].size[0] & 3].height / 2;
    const int available = CurrentView->pageFrame[3] - smallest - firstTop - PageRows::TextItemsHeight();
    const int gap = std::max((available - total) / (page->systemCount - 1), smallest);
    ForEachShownRow(page, [&](int k, bool firstInSystem, SystemStaffEntry& e) {
        if (k > 0 && firstInSystem)
            e.rowDistance = static_cast<int16_t>(e.bottom - e.top + gap);
    });

    PositionPageStaves(CurrentView->currentPage);
    CurrentDocument->header.modified = 1;
}
