// Selecting with the selection tool: a rubber band over the staves, a
// rectangle given by two clicks, whole measures of a staff row, the rows of a
// page, a staff row from the left margin, a measure column of a system, and
// notes picked one by one with a Shift-drag. Every range goes into the
// current document's selection and is shown inverted on the display pane.

#include "editing/Editing.h"

#include <algorithm>
#include <vector>

#include "dialogs/MeasureDialogs.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Turns mouse gestures into ranges of the current selection and shows them by inverting pixels. A
// point goes through PointToMeasurePosition to a measure, time and staff position; whole measures
// go through AppendRowMeasures instead. Each range also stores its highlight rectangle, which is
// what gets inverted. Inverting twice restores the pixels, so code that changes a range already
// shown has to take the selection's highlight away first and show it again afterwards. The
// two-click rectangle keeps state between calls, in Corner and in the view's pending fields.
constexpr int kRowMargin = 16;        // points above a row's top and below its bottom
constexpr int kBandReach = 64;        // how far the wider row test reaches past a row
// Staff positions grow upwards, so the largest value as upper bound and the smallest as lower
// bound leave a range open in height.
constexpr int16_t kNoTopBound = 32767;
constexpr int16_t kNoBottomBound = -32767;
// The kinds of range, kept in rangeByte1: an area with its own start and end points, a row across
// one system, a row through the score, and whole measures. IsStaffRowSelected and
// SelectSystemColumn decide by them, so a range whose extent changes must change its kind too.
constexpr uint8_t kAreaRange = 0;
constexpr uint8_t kSystemRowRange = 1;
constexpr uint8_t kScoreRowRange = 2;
constexpr uint8_t kMeasuresRange = 4;
constexpr int kAuditionVelocity = 80;

// Takes 64 bits so that callers can add page positions and offsets without overflow; the result
// also fits the 16-bit fields it is often stored in.
int32_t ClampPoint(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, -32767, 32767));
}

// A valid system of the document (not the list head), or null.
SystemNode* SystemAt(int index)
{
    // An index above 32767 would turn negative in the cast below, so it is refused here.
    if (!CurrentDocument || index < 0 || index > 32767)
        return nullptr;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(index));
    return system && system != &CurrentDocument->header.systemHead ? system : nullptr;
}

// A system without measures gives the number before its first measure; AppendRowMeasures and
// AddSystemPart refuse such a span because first is then greater than last.
int SystemLastMeasure(const SystemNode* system)
{
    return system->firstMeasure + system->measureCount - 1;
}

bool IsPickable(const uint8_t* event)
{
    return event && (EventKind(event) == KindNote || EventKind(event) == KindRest || EventKind(event) == KindRawNote);
}

// The next gesture number; 0 stays for ranges not made by a gesture.
uint8_t NextGesture(SelectionRecord& selection)
{
    // A counter that wraps round to 0 moves on to 1, which keeps 0 free.
    if (++selection.gestureCounter == 0)
        selection.gestureCounter = 1;
    return selection.gestureCounter;
}

// Sets the flag without which IsStaffRowSelected answers 0 whatever ranges there are, and fixes
// the voice filter to the one the view has now.
void MarkRangesMade(SelectionRecord& selection)
{
    selection.mode = 0;
    HasSelection(selection) = 1;
    selection.voiceFilter = ViewVoiceFilter();
}

// A range's start or end fields from a point of its row.
void SetRangeStart(SelectionRange& range, const MeasurePosition& at)
{
    range.firstMeasure = static_cast<uint16_t>(at.measure);
    range.startPosition = at.x;
    range.startTime = at.time;
    range.upperBound = at.staffPosition;
}

// The start carries the upper bound and the end the lower one, so callers must pass the top left
// corner as start and the bottom right corner as end.
void SetRangeEnd(SelectionRange& range, const MeasurePosition& at)
{
    range.lastMeasure = static_cast<uint16_t>(at.measure);
    range.endPosition = at.x;
    range.endTime = at.time;
    range.lowerBound = at.staffPosition;
}

// Whole measures of one staff row from `first` to `last`: start at 0 in the
// first, end at the last one's spaced width and length.
void SetWholeMeasures(SelectionRange& range, int first, int last)
{
    const MeasureNode* lastNode = DocumentMeasure(last);
    range.firstMeasure = static_cast<uint16_t>(first);
    range.startTime = 0;
    range.startPosition = 0;
    range.upperBound = kNoTopBound;
    range.lastMeasure = static_cast<uint16_t>(last);
    // A last measure that cannot be found gives an end of 0 instead of a failure.
    range.endPosition = lastNode ? lastNode->attr.contentWidth : 0;
    range.endTime = lastNode ? lastNode->attr.measureTicks : 0;
    range.lowerBound = kNoBottomBound;
}

void SetRowIdentity(SelectionRange& range, uint16_t system, uint8_t staff, uint8_t row)
{
    range.system = system;
    range.staff = staff;
    range.row = row;
    range.staffByte = StaffRowByte(staff, row);
    // The highlight rectangles are worked out with the view's offset taken off, so the offset they
    // belong to is kept with the range.
    range.displayOffset = CurrentView->leftOffset;
}

// The highlight of measures first..last of a row: from the first one's left
// barline to the last one's right end, 16 points beyond the row.
void SetMeasuresRect(SelectionRange& range, int first, int last, const SystemStaffEntry* entry)
{
    const MeasureNode* firstNode = DocumentMeasure(first);
    const MeasureNode* lastNode = DocumentMeasure(last);
    const int32_t offset = CurrentView->leftOffset;
    range.highlight[0] = firstNode ? ClampPoint(int64_t(firstNode->attr.position) - offset) : 0;
    // The right edge is the last point inside the measure: position 100, width 50 and offset 0
    // give 149.
    range.highlight[2] =
        lastNode ? ClampPoint(int64_t(lastNode->attr.position) - offset + lastNode->attr.contentWidth - 1) : 0;
    // Without a row entry the highlight has no height; the range itself is still usable.
    range.highlight[1] = entry ? entry->top - kRowMargin : 0;
    range.highlight[3] = entry ? entry->bottom + kRowMargin : 0;
}

// The highlight of a row across its whole system.
void SetSystemRowRect(SelectionRange& range, const SystemNode* system, const SystemStaffEntry* entry)
{
    // Unlike SetMeasuresRect this needs a valid entry, which callers have to check beforehand.
    const int32_t offset = CurrentView->leftOffset;
    range.highlight[0] = ClampPoint(int64_t(SystemLeftEdge(system)) - offset);
    range.highlight[2] = ClampPoint(int64_t(SystemRightEdge(system)) - offset);
    range.highlight[1] = entry->top - kRowMargin;
    range.highlight[3] = entry->bottom + kRowMargin;
}

// A rectangle in points as the pane shows it inverted: in pixels, its right
// and bottom edges included.
RECT DeviceRect(const RECT& points)
{
    RECT rect = points;
    ScaleRect(&rect);
    // InvertRect leaves out the right and bottom edges, so one pixel is added after scaling; added
    // before, it would grow with the zoom.
    ++rect.right;
    ++rect.bottom;
    return rect;
}

void InvertScoreRect(HDC dc, const RECT& points)
{
    if (!dc)
        return;
    const RECT rect = DeviceRect(points);
    // ApplyViewOrigin changes the device context, and the caller goes on using it, so its state is
    // saved and put back.
    const int saved = SaveDC(dc);
    ApplyViewOrigin(dc);
    InvertRect(dc, &rect);
    RestoreDC(dc, saved);
}

// Inverts the whole selection on the visible part of the pane (shows it, or
// takes it away when it is shown).
void ToggleSelectionShown(HDC dc)
{
    const ViewState& view = *CurrentView;
    // The same call shows and hides, so two calls with unchanged ranges cancel out. Ranges changed
    // between them must not have been shown under their old rectangles.
    const RECT visible = {view.secondRect[0], view.secondRect[1], view.secondRect[2], view.secondRect[3]};
    InvertSelection(&visible, dc);
}

// Appends whole measures first..last of a staff row of a system; null when
// the ranges are used up.
SelectionRange* AppendRowMeasures(uint16_t systemIndex, uint8_t staff, uint8_t row, int first, int last)
{
    SelectionRecord& selection = *CurrentSelection;
    if (selection.rangeCount >= kMaxSelectionRanges || first > last)
        return nullptr;
    SelectionRange& range = selection.ranges[selection.rangeCount];
    // The slot may still hold a range of an earlier selection, and the setters below do not fill
    // every field, so it is cleared first.
    range = SelectionRange{};
    SetRowIdentity(range, systemIndex, staff, row);
    SetWholeMeasures(range, first, last);
    range.rangeByte1 = kMeasuresRange;
    SetMeasuresRect(range, first, last, FindRowEntry(SystemAt(systemIndex), staff, row));
    ++selection.rangeCount;
    MarkRangesMade(selection);
    // The caller gets the stored slot itself, which lets AddSystemPart narrow the range
    // afterwards.
    return &range;
}

// ---------------------------------------------------------------------------
// The rubber band

struct RubberBand {
    // The press point stays fixed while the other corner follows the mouse, so the band can be
    // drawn out in any direction from it.
    int16_t pressX, pressY;
    RECT points;    // the rectangle now shown
    // Kept in pixels because the next move inverts only the difference from what is on the pane
    // now.
    RECT shown;     // in pixels
};

RECT PageLimitedRect(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
    const ViewState& view = *CurrentView;
    // Puts the corners in order: a drag from (200,150) to (120,90) gives left 120, top 90, right
    // 200, bottom 150 before the page limits apply.
    RECT rect = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const int32_t left = ClampPoint(int64_t(view.pageFrame[0]) - view.leftOffset);
    rect.left = std::max<LONG>(rect.left, left);
    rect.top = std::max<LONG>(rect.top, view.pageFrame[1]);
    // In the linear view the page frame's right edge does not limit the band.
    if (!view.linearView)
        rect.right = std::min<LONG>(rect.right, ClampPoint(int64_t(view.pageFrame[2]) - view.leftOffset - 1));
    return rect;
}

// Called by TrackDrag with the band as its context. It updates both rectangles, so that after the
// drag band.points is the area to select and band.shown is what has to be inverted to remove it.
void MoveRubberBand(HDC dc, int16_t x, int16_t y, void* context)
{
    auto& band = *static_cast<RubberBand*>(context);
    band.points = PageLimitedRect(band.pressX, band.pressY, x, y);
    const RECT next = DeviceRect(band.points);
    InvertRectChange(dc, &band.shown, &next);
    band.shown = next;
}

// Edges count as part of both rectangles, so two that merely touch overlap.
bool Overlaps(const RECT& a, const RECT& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// A shown staff row of the current page with its system.
struct PageRow {
    // The pointers lead into the document's own system nodes and entries, so a list of rows is for
    // use at once and must not be kept over a change of layout.
    uint16_t system;
    SystemNode* node;
    const SystemStaffEntry* entry;
};

// The shown rows of the current page, top to bottom.
std::vector<PageRow> PageRows()
{
    std::vector<PageRow> rows;
    PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage));
    if (!page)
        return rows;
    for (int s = page->firstSystem; s < page->firstSystem + page->systemCount; ++s) {
        SystemNode* system = SystemAt(s);
        if (!system || !system->entries)
            continue;
        // Hidden rows are left out, which makes the neighbours in the list the rows that are next
        // to each other on the page.
        const int entries = std::min<int>(SystemEntryCount(system), CurrentDocument->header.rowCount);
        for (int i = 0; i < entries; ++i)
            if (system->entries[i].flags & 1)
                rows.push_back(PageRow{static_cast<uint16_t>(s), system, &system->entries[i]});
    }
    return rows;
}

// Makes an area range of every shown row of the current page that the
// rectangle meets (wide: against the row's band reaching towards its
// neighbours on the page, else against the rectangle of its measures);
// their count.
int AddRowsMet(const RECT& rect, bool wide, uint8_t& gesture)
{
    // All ranges of one call share a gesture number, and only the first carries the rectangle as
    // highlight; the others keep an empty one, so the area is not inverted once per row. The
    // gesture argument is written only when a range is made.
    SelectionRecord& selection = *CurrentSelection;
    const ViewState& view = *CurrentView;
    const std::vector<PageRow> rows = PageRows();
    const int count = static_cast<int>(rows.size());
    int made = 0;
    for (int k = 0; k < count; ++k) {
        const SystemStaffEntry* entry = rows[k].entry;
        RECT area;
        if (wide) {
            // Between two systems the bands reach towards each other as
            // between two rows of one system: a band never takes in the
            // rows of another system.
            area.left = ClampPoint(int64_t(view.pageFrame[0]) - view.leftOffset);
            area.right =
                ClampPoint(int64_t(view.linearView ? view.secondOffset : view.pageFrame[2]) - view.leftOffset);
            // The band reaches at least 64 points, and up to the neighbouring row if that is
            // further away. With a row top of 400 and the row above ending at 300 it starts at
            // 300; if that one ends at 380, it starts at 336. The first row reaches to the page
            // top and the last one has no practical limit below.
            area.top = k == 0 ? 0 : std::min<LONG>(rows[k - 1].entry->bottom, entry->top - kBandReach);
            area.bottom = k == count - 1 ? 32767 : std::max<LONG>(rows[k + 1].entry->top, entry->bottom + kBandReach);
        } else {
            GetSystemMeasuresRect(rows[k].system, entry->index, &area);
            if (IsRectEmpty(&area))
                continue;
        }
        if (!Overlaps(rect, area))
            continue;
        MeasurePosition start{}, end{};
        // The same two corners are converted anew for each row, because staff positions count from
        // that row's own line and spacing.
        if (!PointToMeasurePosition(rect.left, rows[k].node, rect.top, entry, &start) ||
            !PointToMeasurePosition(rect.right, rows[k].node, rect.bottom, entry, &end))
            continue;
        // When the ranges are used up, those already made stay and their number is returned.
        if (selection.rangeCount >= kMaxSelectionRanges)
            return made;
        // The number is drawn only when a first range is certain, so a pass that meets nothing
        // uses none up.
        if (made == 0)
            gesture = NextGesture(selection);
        SelectionRange& range = selection.ranges[selection.rangeCount++];
        range = SelectionRange{};
        SetRowIdentity(range, rows[k].system, entry->staffRow & 0x3F, static_cast<uint8_t>(entry->staffRow >> 6));
        SetRangeStart(range, start);
        SetRangeEnd(range, end);
        range.rangeByte1 = kAreaRange;
        range.rangeByte2 = gesture;
        if (made == 0) {
            range.highlight[0] = rect.left;
            range.highlight[1] = rect.top;
            range.highlight[2] = rect.right;
            range.highlight[3] = rect.bottom;
        }
        ++made;
    }
    return made;
}

// A click without a drag: MIDI thru follows the staff clicked (when the
// MIDI setting asks for it), and playback starts at the caret.
void ClickWithoutArea()
{
    ViewState& view = *CurrentView;
    if (ThruFollowsStaff && CurrentStaves && view.caretStaff < kMaxStaves) {
        const StaffRecord& staff = CurrentStaves[view.caretStaff];
        // Channels 0 to 15 become columns 1 to 16, and any other value becomes column 0: channel 9
        // gives 10.
        const int column = staff.channel[0] < 16 ? staff.channel[0] + 1 : 0;
        SetupThruTarget(staff.port, column);
        ThruChannelChoice = static_cast<uint8_t>(column);
        InvalidateScoreWindows();
    }
    // Both ends of the play range are cleared before the caret is set as the place where playback
    // starts.
    view.playRange[0] = 0;
    view.playRange[1] = 0;
    SetPlaybackCaret();
}

// ---------------------------------------------------------------------------
// The two-click rectangle: where its first corner was clicked.

struct FirstCorner {
    // A copy of the caret taken at the first click, needed because the second click has moved the
    // caret by the time the rectangle is made. Its page is read again from the system at the
    // second click.
    uint16_t page;
    uint16_t system;
    uint16_t measure;
    uint8_t staffRow;
    uint16_t caretX;
    int16_t staffPosition;
    uint16_t time;
    int16_t measureLeft;
};
// Only meaningful while the view's pendingPointCount is above 0; the first click overwrites all of
// it.
FirstCorner Corner = {};

// Ranges of the staff rows with indices lo..hi of a system over measures
// first..last; `cutFirst` makes the first measure run from x (time) to its
// end, `cutLast` the last one from its start to x.
struct CornerCut {
    // An inactive cut leaves the range at the edge of its whole measures.
    bool active;
    int16_t x;      // from the note area
    uint16_t time;
    int32_t pageX;  // the cut on the page (view offset taken off)
};

// Makes one whole-measure range per shown row and then moves its start or end to the cut. An empty
// span does nothing, which SelectByTwoCorners relies on when a corner lies in the first or last
// measure of its system.
void AddSystemPart(uint16_t systemIndex, int lo, int hi, int first, int last, const CornerCut& fromCut,
                   const CornerCut& toCut)
{
    SystemNode* system = SystemAt(systemIndex);
    if (!system || first > last)
        return;
    for (int i = lo; i <= hi && i < SystemEntryCount(system); ++i) {
        const SystemStaffEntry* entry = &system->entries[i];
        if (!(entry->flags & 1))
            continue;
        const uint8_t staff = entry->staffRow & 0x3F;
        const uint8_t row = static_cast<uint8_t>(entry->staffRow >> 6);
        SelectionRange* range = AppendRowMeasures(systemIndex, staff, row, first, last);
        // A null here means that the ranges are used up, so trying the remaining rows would be
        // pointless.
        if (!range)
            return;
        if (fromCut.active) {
            // A cut range no longer covers whole measures, so its kind changes to an area;
            // otherwise SelectSystemColumn would extend it as if it did.
            range->rangeByte1 = kAreaRange;
            range->startPosition = fromCut.x;
            range->startTime = fromCut.time;
            range->highlight[0] = fromCut.pageX;
        }
        if (toCut.active) {
            const MeasureNode* node = DocumentMeasure(last);
            range->rangeByte1 = kAreaRange;
            range->endPosition = toCut.x;
            // The end may not pass the measure's length: in a measure of 480 ticks a time of 500
            // becomes 480.
            range->endTime = std::min<uint16_t>(toCut.time, node ? node->attr.measureTicks : 0);
            range->highlight[2] = toCut.pageX;
        }
    }
}

} // namespace

// Finds the measure of a system that a point falls in, with the offset, time and staff position
// there. A point left of the system counts for its first measure and one to the right for its
// last, so a rectangle reaching past the system still gives valid ends. Returns 0 and leaves the
// output alone when something is missing.
int PointToMeasurePosition(int32_t x, const SystemNode* system, int32_t y, const SystemStaffEntry* entry,
                           MeasurePosition* out)
{
    if (!CurrentView || !CurrentDocument || !system || !entry || !out || system->measureCount <= 0)
        return 0;
    const int64_t pageX = int64_t(x) + CurrentView->leftOffset;
    int measure = system->firstMeasure;
    const int last = SystemLastMeasure(system);
    const MeasureNode* node = DocumentMeasure(measure);
    // The right edge belongs to the next measure: at position 100 with width 80, 179 is still
    // inside and 180 moves on.
    while (node && measure < last && pageX >= int64_t(node->attr.position) + node->attr.contentWidth) {
        const MeasureNode* next = DocumentMeasure(measure + 1);
        if (!next)
            break;
        node = next;
        ++measure;
    }
    if (!node)
        return 0;
    // Negative for a point before the note area. The offset keeps that sign, while the time is
    // held at 0.
    const int32_t inside = ClampPoint(pageX - node->attr.position - node->attr.leftOffset);
    // MulDiv gives -1 for a zero width; that ends at 0 below.
    const int time = MulDiv(inside, node->attr.measureTicks, node->attr.timeWidth);
    // Counts half line spaces upwards from the row's lyricLine: 12 points above it with a line
    // space of 8 gives 3. A line space of 0 or less gives 0 instead of a division.
    const int position = entry->lineSpace > 0 ? MulDiv(2, entry->lyricLine - y, entry->lineSpace) : 0;
    out->measure = static_cast<int16_t>(measure);
    out->x = static_cast<int16_t>(inside);
    out->time = static_cast<uint16_t>(std::clamp<int>(time, 0, node->attr.measureTicks));
    out->staffPosition = static_cast<int16_t>(ClampPoint(position));
    return 1;
}

// Inverts just the pixels that lie in one rectangle but not in both, so the common part does not
// flicker. A null rectangle stands for an empty one: null as the old one shows the new, null as
// the new one removes the old.
void InvertRectChange(HDC dc, const RECT* oldRect, const RECT* newRect)
{
    if (!dc)
        return;
    const RECT none = {0, 0, 0, 0};
    const RECT& a = oldRect ? *oldRect : none;
    const RECT& b = newRect ? *newRect : none;
    HRGN from = CreateRectRgnIndirect(&a);
    HRGN to = CreateRectRgnIndirect(&b);
    HRGN change = CreateRectRgn(0, 0, 0, 0);
    if (from && to && change && CombineRgn(change, from, to, RGN_XOR) != ERROR)
        InvertRgn(dc, change);
    // Each region is deleted on its own, so a failure to create one of them does not leak the
    // others.
    for (HRGN region : {from, to, change})
        if (region)
            DeleteObject(region);
}

// Every way out after BeginDrag goes through EndDrag. The band is narrowed to the page while it
// moves, and the ranges are made only after the button is released.
void SelectMeasuresByDrag(HDC dc, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    BeginDrag(-1, dc, 0);
    RubberBand band = {x, y, {x, y, x, y}, {}};
    // The starting rectangle has to be on the pane before tracking begins, since MoveRubberBand
    // inverts only the change from it.
    band.shown = DeviceRect(band.points);
    InvertRectChange(dc, nullptr, &band.shown);   // the mark at the press point
    int16_t releaseX = x, releaseY = y;
    TrackDrag(dc, 1, DragFeedback{MoveRubberBand, nullptr, &band}, &releaseX, &releaseY);

    // A drag that ends on the same x or the same y has no area, so even a long straight one counts
    // as a click.
    if (releaseX == x || releaseY == y) {
        InvertRectChange(dc, &band.shown, nullptr);
        EndDrag(dc);
        ClickWithoutArea();
        return;
    }
    SelectionRecord& selection = *CurrentSelection;
    selection.voiceFilter = ViewVoiceFilter();
    uint8_t gesture = 0;
    // The rows' own measure rectangles are tried first. Only when none is met do the wide bands
    // count, so that a drag in the space between rows still finds one.
    int made = AddRowsMet(band.points, false, gesture);
    if (made == 0)
        made = AddRowsMet(band.points, true, gesture);
    if (made == 0) {
        InvertRectChange(dc, &band.shown, nullptr);
    } else {
        // The band is left inverted here: it already is the highlight stored with the first range,
        // and inverting it again would remove it.
        MarkRangesMade(selection);
        RecomputeSelectionBounds();
    }
    EndDrag(dc);
}

// Works in two calls: the first click only stores the corner and the second makes the ranges. Two
// corners on one page give a single range on the row clicked last; corners on different pages give
// ranges over all the systems between them.
void SelectByTwoCorners(HDC dc, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    ViewState& view = *CurrentView;
    if (view.pendingPointCount <= 0) {
        Corner = FirstCorner{view.currentPage,  view.currentSystemIndex, view.caretMeasure, view.caretStaffRow,
                             view.caretPosition, view.pointStaffPosition, view.caretTime,  view.measureLeft};
        const int16_t measure = static_cast<int16_t>(view.caretMeasure);
        const int16_t entry = static_cast<int16_t>(view.caretEntryIndex);
        const POINT origin = MeasureRowOrigin(measure, entry);
        view.pendingMeasure[0] = measure;
        view.pendingEntry[0] = entry;
        view.pendingX[0] = view.pointOffset;
        // The corner is kept relative to its measure and row, so the second click can find it
        // again after the view has been scrolled.
        view.pendingY[0] = static_cast<int16_t>(ClampPoint(int64_t(y) - origin.y));
        view.pendingPointCount = 1;
        return;
    }

    // Cleared before anything can fail, so an early return below ends the gesture and the next
    // click starts a new one.
    view.pendingPointCount = 0;
    SystemNode* firstSystem = SystemAt(Corner.system);
    SystemNode* system = view.currentSystem;
    const SystemStaffEntry* entry = view.currentEntry;
    if (!firstSystem || !system || !entry)
        return;
    Corner.page = firstSystem->page;
    const POINT origin = MeasureRowOrigin(view.pendingMeasure[0], view.pendingEntry[0]);
    // Adding the row's present origin turns the stored offsets back into points of the view as it
    // is now.
    int32_t cornerX = ClampPoint(int64_t(view.pendingX[0]) + origin.x);
    int32_t cornerY = ClampPoint(int64_t(view.pendingY[0]) + origin.y);
    SelectionRecord& selection = *CurrentSelection;

    if (Corner.page != view.currentPage) {
        // Across pages the selection runs in score order from the earlier
        // corner to the later one, over the staff rows between the two
        // corners' rows: the rest of the earlier corner's system from its
        // point on, every system between whole, and the later corner's
        // system up to its point.
        const bool forward = Corner.page < view.currentPage;
        const int firstRow = view.pendingEntry[0];
        const int lastRow = view.caretEntryIndex;
        // The corners' rows may come in either order, independent of which corner is earlier in
        // the score.
        const int lo = std::min(firstRow, lastRow), hi = std::max(firstRow, lastRow);
        const uint16_t earlySystem = forward ? Corner.system : view.currentSystemIndex;
        const uint16_t lateSystem = forward ? view.currentSystemIndex : Corner.system;
        SystemNode* early = SystemAt(earlySystem);
        SystemNode* late = SystemAt(lateSystem);
        if (!early || !late)
            return;
        const uint16_t earlyMeasure = forward ? Corner.measure : view.caretMeasure;
        const uint16_t lateMeasure = forward ? view.caretMeasure : Corner.measure;
        const MeasureNode* earlyNode = DocumentMeasure(earlyMeasure);
        const MeasureNode* lateNode = DocumentMeasure(lateMeasure);
        if (!earlyNode || !lateNode)
            return;
        // The cut's place in the view is the measure's position less the view offset, plus the
        // note area's start and the caret: 500 - 100 + 10 + 30 gives 440.
        const auto cutAt = [](const MeasureNode* node, uint16_t caretX, uint16_t time) {
            return CornerCut{true, static_cast<int16_t>(std::min<int>(caretX, 32767)), time,
                             ClampPoint(int64_t(node->attr.position) - CurrentView->leftOffset +
                                        node->attr.leftOffset + caretX)};
        };
        const CornerCut earlyCut = forward ? cutAt(earlyNode, Corner.caretX, Corner.time)
                                           : cutAt(earlyNode, view.caretPosition, view.caretTime);
        const CornerCut lateCut = forward ? cutAt(lateNode, view.caretPosition, view.caretTime)
                                          : cutAt(lateNode, Corner.caretX, Corner.time);
        const CornerCut none = {};
        // The cut measure gets ranges of its own and the whole measures after it another set. With
        // the corner in measure 5 of a system holding 3 to 8, that is 5 from the cut on, then 6 to
        // 8.
        AddSystemPart(earlySystem, lo, hi, earlyMeasure, earlyMeasure, earlyCut, none);
        AddSystemPart(earlySystem, lo, hi, earlyMeasure + 1, SystemLastMeasure(early), none, none);
        for (int s = earlySystem + 1; s < lateSystem; ++s)
            if (SystemNode* between = SystemAt(s))
                AddSystemPart(static_cast<uint16_t>(s), lo, hi, between->firstMeasure, SystemLastMeasure(between),
                              none, none);
        // The mirror image for the later system: whole measures up to the one before the corner,
        // then the corner's measure up to the cut. The corners lie on different pages, so the two
        // systems are never the same one.
        AddSystemPart(lateSystem, lo, hi, late->firstMeasure, lateMeasure - 1, none, none);
        AddSystemPart(lateSystem, lo, hi, lateMeasure, lateMeasure, none, lateCut);
    } else if (selection.rangeCount < kMaxSelectionRanges) {
        // The staff positions of both corners are measured against the row of the second click,
        // even if the first was made on another row.
        const RECT rect = {std::min<LONG>(cornerX, x), std::min<LONG>(cornerY, y), std::max<LONG>(cornerX, x),
                           std::max<LONG>(cornerY, y)};
        MeasurePosition start{}, end{};
        if (!PointToMeasurePosition(rect.left, system, rect.top, entry, &start) ||
            !PointToMeasurePosition(rect.right, system, rect.bottom, entry, &end))
            return;
        SelectionRange& range = selection.ranges[selection.rangeCount++];
        range = SelectionRange{};
        SetRowIdentity(range, view.currentSystemIndex, static_cast<uint8_t>(view.caretStaff),
                       static_cast<uint8_t>(view.caretRow));
        SetRangeStart(range, start);
        SetRangeEnd(range, end);
        range.rangeByte1 = kAreaRange;
        range.rangeByte2 = NextGesture(selection);
        range.highlight[0] = rect.left;
        range.highlight[1] = rect.top;
        range.highlight[2] = rect.right;
        range.highlight[3] = rect.bottom;
        MarkRangesMade(selection);
    }
    if (selection.rangeCount == 0)
        return;
    MarkRangesMade(selection);
    RecomputeSelectionBounds();
    ToggleSelectionShown(dc);
}

// Note the order of the arguments: the last measure comes before the first. Only the new range's
// rectangle is inverted, so highlights already on the pane are left alone.
void SelectRowMeasures(HDC dc, uint8_t staff, uint8_t row, int16_t lastMeasure, uint16_t system, int16_t firstMeasure)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    const SelectionRange* range = AppendRowMeasures(system, staff, row, firstMeasure, lastMeasure);
    if (!range)
        return;
    RecomputeSelectionBounds();
    const SystemStaffEntry* entry = FindRowEntry(SystemAt(system), staff, row);
    // A hidden or absent row still gets its range but has nothing to show on the pane.
    if (entry && (entry->flags & 1)) {
        const RECT points = {range->highlight[0], range->highlight[1], range->highlight[2], range->highlight[3]};
        InvertScoreRect(dc, points);
    }
}

// Goes by the document's staves and not by the entries shown, so hidden rows are selected too. A
// staff gives at most four rows, as the row number takes the top two bits of a staff row byte.
void SelectPageRows(HDC dc)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection || !CurrentStaves)
        return;
    PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage));
    if (!page)
        return;
    const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
    for (int s = page->firstSystem; s < page->firstSystem + page->systemCount; ++s) {
        SystemNode* system = SystemAt(s);
        if (!system || system->measureCount <= 0)
            continue;
        for (int staff = 0; staff < staves; ++staff)
            for (int row = 0; row < CurrentStaves[staff].rows && row < 4; ++row)
                SelectRowMeasures(dc, static_cast<uint8_t>(staff), static_cast<uint8_t>(row),
                                  static_cast<int16_t>(SystemLastMeasure(system)), static_cast<uint16_t>(s),
                                  system->firstMeasure);
    }
    RecomputeSelectionBounds();
}

// ---------------------------------------------------------------------------
// Staff rows, measure columns and picked notes

int IsStaffRowSelected(uint8_t staff, uint8_t row, int16_t measure)
{
    if (!CurrentSelection || !HasSelection(*CurrentSelection))
        return 0;
    const SelectionRecord& selection = *CurrentSelection;
    const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
    for (int i = 0; i < count; ++i) {
        const SelectionRange& range = selection.ranges[i];
        if (range.staff != staff || range.row != row)
            continue;
        // A score row covers any measure, whatever its stored limits; the other kinds are compared
        // by measure number, both ends included.
        if (range.rangeByte1 == kScoreRowRange || (measure >= range.firstMeasure && measure <= range.lastMeasure))
            return 1;
    }
    return 0;
}

// Selects a row across one system or, with wholeScore, from that system's first measure to the end
// of the score. A matching range is replaced in place, so the same row is not added twice.
void SelectStaffFromMargin(HDC dc, uint16_t systemIndex, uint8_t staff, uint8_t row, int wholeScore)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    SystemNode* system = SystemAt(systemIndex);
    const SystemStaffEntry* entry = FindRowEntry(system, staff, row);
    if (!system || !entry || system->measureCount <= 0)
        return;
    SelectionRecord& selection = *CurrentSelection;
    const int first = system->firstMeasure;
    const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
    // A slot equal to the count means appending; the search lowers it when a score row, or a
    // system row over exactly these measures, already exists for this staff row.
    int slot = count;
    for (int i = 0; i < count; ++i) {
        const SelectionRange& range = selection.ranges[i];
        if (range.staff != staff || range.row != row)
            continue;
        if (range.rangeByte1 == kScoreRowRange ||
            (range.rangeByte1 == kSystemRowRange && range.firstMeasure == first &&
             range.lastMeasure == SystemLastMeasure(system))) {
            slot = i;
            break;
        }
    }
    // Checked before the highlight is toggled, so giving up here leaves the pane as it was.
    if (slot >= kMaxSelectionRanges)
        return;

    // Takes the old highlight away while the ranges still match what is shown; the call at the end
    // shows the new state.
    ToggleSelectionShown(dc);
    int last = SystemLastMeasure(system);
    if (wholeScore) {
        // Walks to the end of the list, so the last system decides. The document's measure count
        // can only raise the result: 120 measures give at least 119.
        for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
            last = SystemLastMeasure(s);
        last = std::max<int>(last, CurrentDocument->header.measureCount - 1);
    }
    SelectionRange& range = selection.ranges[slot];
    range = SelectionRange{};
    SetRowIdentity(range, systemIndex, staff, row);
    SetWholeMeasures(range, first, last);
    range.rangeByte1 = wholeScore ? kScoreRowRange : kSystemRowRange;
    // Even a range through the whole score stores the rectangle of the clicked system's row.
    SetSystemRowRect(range, system, entry);
    if (slot == count)
        selection.rangeCount = static_cast<uint16_t>(count + 1);
    MarkRangesMade(selection);
    RecomputeSelectionBounds();
    ToggleSelectionShown(dc);
}

// Adds one measure on all shown rows of a system. For each row it extends an adjoining
// whole-measure range if there is one and otherwise starts a new range. The highlight is off while
// this runs, so every exit after the first toggle must show it again.
void SelectSystemColumn(HDC dc, uint16_t systemIndex, int16_t measure)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    SystemNode* system = SystemAt(systemIndex);
    const MeasureNode* node = DocumentMeasure(measure);
    if (!system || !system->entries || !node)
        return;
    const int first = system->firstMeasure;
    const int last = SystemLastMeasure(system);
    SelectionRecord& selection = *CurrentSelection;
    ToggleSelectionShown(dc);
    const int entries = std::min<int>(SystemEntryCount(system), CurrentDocument->header.rowCount);
    for (int e = 0; e < entries; ++e) {
        const SystemStaffEntry* entry = &system->entries[e];
        if (!(entry->flags & 1))
            continue;
        const uint8_t staff = entry->staffRow & 0x3F;
        const uint8_t row = static_cast<uint8_t>(entry->staffRow >> 6);
        if (IsStaffRowSelected(staff, row, measure))
            continue;

        SelectionRange* found = nullptr;
        const int count = std::min<int>(selection.rangeCount, kMaxSelectionRanges);
        for (int i = 0; i < count && !found; ++i) {
            SelectionRange& range = selection.ranges[i];
            if (range.staff != staff || range.row != row)
                continue;
            // Adjoining means directly before or after: measure 5 joins a range 2 to 4 or a range
            // 6 to 7 of the same system.
            const bool neighbour = range.rangeByte1 == kMeasuresRange && range.system == systemIndex &&
                                   (range.lastMeasure + 1 == measure || range.firstMeasure == measure + 1);
            if (neighbour || (range.rangeByte1 == kScoreRowRange && range.system > systemIndex) ||
                (range.rangeByte1 == kSystemRowRange && range.system == systemIndex))
                found = &range;
        }
        if (!found) {
            if (selection.rangeCount >= kMaxSelectionRanges) {
                // Rows handled before the ranges ran out keep their new ranges, and these are
                // shown together with the old ones.
                MessageBeep(0);
                ToggleSelectionShown(dc);
                return;
            }
            const bool firstRange = selection.rangeCount == 0;
            SelectionRange& range = selection.ranges[selection.rangeCount++];
            range = SelectionRange{};
            SetRowIdentity(range, systemIndex, staff, row);
            SetWholeMeasures(range, measure, measure);
            range.rangeByte1 = kMeasuresRange;
            SetMeasuresRect(range, measure, measure, entry);
            if (firstRange) {
                MarkRangesMade(selection);
                selection.wholeScore = 0;
            }
            continue;
        }
        // A system or score row that was found is left as it is, and the staff row gets no further
        // range.
        if (found->rangeByte1 != kMeasuresRange)
            continue;
        // When the measure completes the system, the range turns into a system row: in a system of
        // 3 to 6, a range 3 to 5 and measure 6 become one row range with the full-width highlight.
        if ((measure == first && found->lastMeasure == last) || (found->firstMeasure == first && measure == last)) {
            SetWholeMeasures(*found, first, last);
            found->rangeByte1 = kSystemRowRange;
            SetSystemRowRect(*found, system, entry);
        } else if (measure < found->firstMeasure) {
            // Growing to the left changes only the start. Position and time there are already 0,
            // and the end stays valid.
            found->firstMeasure = static_cast<uint16_t>(measure);
            found->highlight[0] = ClampPoint(int64_t(node->attr.position) - CurrentView->leftOffset);
        } else {
            // Growing to the right needs the end position and time of the new last measure, so the
            // whole extent is set again.
            SetWholeMeasures(*found, found->firstMeasure, measure);
            found->highlight[2] =
                ClampPoint(int64_t(node->attr.position) - CurrentView->leftOffset + node->attr.contentWidth - 1);
        }
    }
    RecomputeSelectionBounds();
    ToggleSelectionShown(dc);
}

// Picks or unpicks the notes and rests that the mouse passes until the drag ends. Each one is
// changed in the event itself, and its measure is redrawn, so no rectangle is inverted here.
void ExtendNoteSelection(uint8_t* event, HDC dc, int16_t x, int16_t y)
{
    if (!CurrentView || !CurrentDocument || !CurrentSelection)
        return;
    (void)x;
    (void)y;
    EndPendingEdit();
    ViewState& view = *CurrentView;
    bool pick = true;
    if (IsPickable(event)) {
        // The event under the press sets the direction for the whole drag: starting on a picked
        // one unpicks, starting on an unpicked one or on nothing picks.
        pick = !EventPicked(event);
        // A note without a velocity of its own sounds at the default of 80; a rest makes no sound.
        if (IsNoteOrRawNote(event))
            AuditionNote(NotePitch(event), NoteVelocity(event) ? NoteVelocity(event) : kAuditionVelocity);
    }
    BeginDrag(-1, dc, 0);
    bool first = true;
    uint16_t lastX = 0, lastMeasure = 0;
    int16_t lastPosition = 0;
    uint8_t lastRow = 0;
    for (;;) {
        int16_t px, py;
        CursorToScorePoint(&px, &py);
        FindStaffAtPoint(px, py);
        SetCursorFromPoint(px, py);
        // The hit test runs only when the caret or the staff position has changed, so a resting
        // mouse does not repeat it. The first pass always tests, which handles the event under the
        // press.
        if (first || view.caretPosition != lastX || view.pointStaffPosition != lastPosition ||
            view.caretMeasure != lastMeasure || view.caretStaffRow != lastRow) {
            first = false;
            lastX = view.caretPosition;
            lastPosition = view.pointStaffPosition;
            lastMeasure = view.caretMeasure;
            lastRow = view.caretStaffRow;
            uint8_t* hit = HitTestScorePoint(px, py);
            // Only events not yet in the wanted state are touched, so moving back and forth over a
            // note does not flip it again.
            if (IsPickable(hit) && EventPicked(hit) != pick) {
                // The row's size metrics are set on the device context before the picked event's
                // measure is invalidated.
                if (view.currentEntry)
                    SetStaffSizeMetrics(view.currentEntry->size, dc);
                // The state is known to differ from the wanted one, so flipping the bit sets it
                // correctly in both directions.
                hit[7] ^= kEventPicked;
                const int16_t measure = static_cast<int16_t>(view.caretMeasure);
                InvalidateVisibleRect(measure, static_cast<uint8_t>(view.caretStaff),
                                      static_cast<uint8_t>(view.caretRow));
                // Called for unpicked events as well as for picked ones.
                AddSelectionEntry(view.caretStaff, view.caretMeasure, view.currentSystemIndex, view.caretRow);
            }
        }
        if (PollDragMessage(1))
            break;
    }
    EndDrag(dc);
}
