// What the display pane shows of the selection (its rows and rectangles
// inverted), the ranges the keyboard adds to it, and the crosses at the
// points of a three-point object being placed.

#include "render/Render.h"

#include <algorithm>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// Draws the selection by inverting pixels over the finished score, and marks its area for
// repainting when it changes. InvertSelection clips to the visible part and sends each range to a
// row band or to its stored rectangle, while InvalidateSelection walks the same page's systems
// measure by measure. Positions are in unscaled units with the view's leftOffset taken off, and
// are scaled last. Inverting is its own undo: drawing the same thing twice over one picture
// removes it, so callers must keep count of what is on screen.
constexpr int kRowMargin = 16;   // points above the top line and below the bottom line
constexpr int kCrossArm = 2;     // points

// Keeps a coordinate within what a signed 16-bit value can hold, so that the later casts to
// int16_t cannot wrap.
int32_t ClampOffset(int32_t value)
{
    return std::clamp<int32_t>(value, -32767, 32767);
}

// The systems of the current page, or an empty span.
struct PageSystems {
    int first = 0;
    // One past the last system. With both fields 0, loops over the span do nothing.
    int end = 0;
};

PageSystems CurrentPageSystems()
{
    PageSystems span;
    if (!CurrentView)
        return span;
    if (PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage))) {
        span.first = page->firstSystem;
        span.end = page->firstSystem + page->systemCount;
    }
    return span;
}

// Inverts the whole width of a staff row of a system, 16 points above its top
// line to 16 points below its bottom line, one pixel wider and taller.
void InvertRowBand(HDC dc, const SystemNode* system, const SystemStaffEntry& entry)
{
    const int32_t offset = CurrentView->leftOffset;
    RECT rect = {static_cast<LONG>(ClampOffset(SystemLeftEdge(system) - offset)), entry.top - kRowMargin,
                 static_cast<LONG>(ClampOffset(SystemRightEdge(system) - offset)), entry.bottom + kRowMargin};
    ScaleRect(&rect);
    // Added after scaling, so the extra width and height stay one pixel at any zoom, whereas the
    // 16-point margin grows with it.
    ++rect.right;
    ++rect.bottom;
    InvertRect(dc, &rect);
}

// Index of a staff row among the rows of all staves.
int ScoreRowIndex(int staff, int row)
{
    // Adds the row counts of the staves above: with staves of 2 and 1 rows, staff 2, row 0 has
    // index 3.
    int index = row;
    for (int s = 0; s < staff && s < kMaxStaves; ++s)
        index += CurrentStaves[s].rows;
    return index;
}

void InvertWholeScore(HDC dc, const PageSystems& page)
{
    const int rows = CurrentDocument->header.rowCount;
    for (int s = page.first; s < page.end; ++s) {
        SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
        if (!system)
            continue;
        const int entries = std::min(rows, SystemEntryCount(system));
        for (int e = 0; e < entries; ++e)
            if (system->entries[e].flags & 1)
                InvertRowBand(dc, system, system->entries[e]);
    }
}

// With bit 2 of rangeByte1 set, the row is inverted from the range's first system to the end of
// the page. Otherwise the stored highlight rectangle is used, and just when its system is on this
// page.
void InvertRange(HDC dc, const SelectionRange& range, const PageSystems& page)
{
    const ViewState& view = *CurrentView;
    if (range.rangeByte1 & 2) {
        const int index = ScoreRowIndex(range.staff, range.row);
        // A range that began on an earlier page starts at the top of this one; one that begins on
        // a later page gives an empty loop.
        for (int s = std::max<int>(page.first, range.system); s < page.end; ++s) {
            SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
            if (system && index < SystemEntryCount(system) && (system->entries[index].flags & 1))
                InvertRowBand(dc, system, system->entries[index]);
        }
        return;
    }
    RECT rect = {range.highlight[0], range.highlight[1], range.highlight[2], range.highlight[3]};
    if (IsRectEmpty(&rect) || range.system < page.first || range.system >= page.end)
        return;
    // The rectangle was stored relative to the leftOffset of its time. With displayOffset 300 and
    // leftOffset now 500 it moves 200 to the left, still before scaling.
    OffsetRect(&rect, ClampOffset(range.displayOffset - view.leftOffset), 0);
    ScaleRect(&rect);
    InvertRectInclusive(dc, &rect);
}

} // namespace

// Two equal ranges would cancel each other here, which is why AddSelectionEntry refuses
// duplicates. The saved context state takes the origin and the clipping back off at the end.
void InvertSelection(const RECT* update, HDC dc)
{
    if (!update || !dc || !CurrentView || !CurrentSelection || !CurrentDocument)
        return;
    const ViewState& view = *CurrentView;
    const RECT visible = {view.secondRect[0], view.secondRect[1], view.secondRect[2], view.secondRect[3]};
    RECT clip;
    if (!IntersectRect(&clip, update, &visible))
        return;
    const int saved = SaveDC(dc);
    ApplyViewOrigin(dc);
    ClipToScoreRect(dc, &clip);
    const PageSystems page = CurrentPageSystems();
    const SelectionRecord& selection = *CurrentSelection;
    if (selection.wholeScore) {
        InvertWholeScore(dc, page);
    } else {
        const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
        for (int i = 0; i < count; ++i)
            InvertRange(dc, selection.ranges[i], page);
    }
    RestoreDC(dc, saved);
}

void InvalidateSelection()
{
    if (!CurrentView || !CurrentSelection)
        return;
    const SelectionRecord& selection = *CurrentSelection;
    if (selection.wholeScore || selection.changed || selection.caretByte) {
        InvalidateDisplayRect(nullptr);
        return;
    }
    const PageSystems page = CurrentPageSystems();
    const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
    for (int i = 0; i < count; ++i) {
        const SelectionRange& range = selection.ranges[i];
        // Either of the two low bits makes the range count for whole systems, including those
        // before range.system on this page.
        const bool spans = (range.rangeByte1 & 3) != 0;
        for (int s = page.first; s < page.end; ++s) {
            SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
            if (!system || (s < range.system && !spans))
                continue;
            const int entries = SystemEntryCount(system);
            for (int e = 0; e < entries; ++e) {
                const SystemStaffEntry& entry = system->entries[e];
                if (!(entry.flags & 1) || entry.staffRow != static_cast<uint8_t>(range.staffByte))
                    continue;
                const int first = spans ? system->firstMeasure : range.firstMeasure;
                // The last measure is inclusive: a system starting at 12 with 4 measures gives 12
                // to 15.
                const int last = spans ? system->firstMeasure + system->measureCount - 1 : range.lastMeasure;
                for (int m = first; m <= last; ++m)
                    InvalidateVisibleRect(static_cast<int16_t>(m), static_cast<uint8_t>(range.staff),
                                          static_cast<uint8_t>(range.row));
            }
        }
    }
}

void XorPointMarks(HDC dc)
{
    if (!dc || !CurrentView || !CurrentDocument)
        return;
    const ViewState& view = *CurrentView;
    const int count = std::clamp<int>(view.pendingPointCount, 0, 3);
    if (count == 0)
        return;
    const int saved = SaveDC(dc);
    ApplyViewOrigin(dc);
    // With a black pen this mode inverts the pixels beneath, so a second call with unchanged
    // points removes the crosses again.
    SetROP2(dc, R2_NOTXORPEN);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    const int armX = ScaleX(kCrossArm);
    const int armY = ScaleY(kCrossArm);
    for (int i = 0; i < count; ++i) {
        uint16_t systemIndex = 0;
        SystemNode* system = SystemOfMeasure(view.pendingMeasure[i], &systemIndex);
        MeasureNode* node = GetMeasureNode(view.pendingMeasure[i]);
        const int entry = view.pendingEntry[i];
        if (!system || !node || system->page != view.currentPage || entry < 0 || entry >= SystemEntryCount(system) ||
            !(system->entries[entry].flags & 1))
            continue;
        // The measure's offset is clamped before the point's own offset is added, and the sum is
        // clamped again before it is narrowed to 16 bits.
        const int32_t x = ClampOffset(node->attr.position - view.leftOffset) + view.pendingX[i];
        const int32_t y = system->entries[entry].lyricLine + view.pendingY[i];
        const int cx = ScaleX(static_cast<int16_t>(ClampOffset(x)));
        const int cy = ScaleY(static_cast<int16_t>(ClampOffset(y)));
        // The second stroke leaves out the middle pixel, which the first one
        // inverted already.
        MoveToEx(dc, cx - armX, cy - armY, nullptr);
        // LineTo leaves out its end point, hence the extra 1: around 10 with an arm of 2 the
        // stroke runs from 8 to 12.
        LineTo(dc, cx + armX + 1, cy + armY + 1);
        MoveToEx(dc, cx - armX, cy + armY, nullptr);
        LineTo(dc, cx, cy);
        MoveToEx(dc, cx + 1, cy - 1, nullptr);
        LineTo(dc, cx + armX + 1, cy - armY - 1);
    }
    RestoreDC(dc, saved);
}
