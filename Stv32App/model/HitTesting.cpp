// Hit testing: the event under a page point (first on the caret's row and
// measure, then row by row down the page), the graphic objects of a page,
// curves tested along their drawn outline; and the small position queries of
// note entry and editing.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "render/Render.h"

namespace {

// Curves are tested as 16 straight pieces, so t advances by 1/16. Since PointNearSegment tests a
// box around each piece, fewer pieces would make those boxes larger and accept points further from
// the curve.
constexpr int kCurveSteps = 16;
// How many measures before the page's first one HitTestPageText searches for line marks that reach
// forward onto the page. Each step walks a whole measure, so a larger value costs time on every
// click that hits nothing.
constexpr int kLineMarkLookBack = 29;

// Marks with code 52 are skipped by both hit testers while this is true. Without a document it is
// false.
bool MidiObjectsHidden()
{
    return CurrentDocument && (CurrentDocument->header.flags & kScoreMidiObjectsHidden);
}

// The cubic through P0, C1, C2, P3 cut into straight pieces; 1 when one of
// them passes the point.
bool BezierNear(const POINT p[4], POINT point)
{
    // px and py hold the end of the previous piece. The curve at t = 0 is P0 itself, which is why
    // the loop can begin at step 1.
    double px = p[0].x, py = p[0].y;
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps, u = 1 - t;
        // The four weights add up to 1. At t = 1/2 they are 1/8, 3/8, 3/8 and 1/8, so x values 0,
        // 0, 16, 16 give 0 + 0 + 6 + 2 = 8.
        const double x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
        const double y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
        if (PointNearSegment(static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(x),
                             static_cast<int32_t>(y), point))
            return true;
        px = x;
        py = y;
    }
    return false;
}

// A quarter of an ellipse from P to Q, below or above the chord PQ, as a
// cubic (the corner of the points' box on that side pulls the curve).
void QuarterArc(POINT from, POINT to, bool below, POINT out[4])
{
    // These are the two corners of the chord's box that are not its ends. Page y grows downward,
    // so the corner with the larger y is the lower one. From (0,0) to (10,20), a is (10,0) and b
    // is (0,20); `below` picks b, otherwise a is taken. On a level chord both corners fall on the
    // ends and the arc becomes a straight line.
    POINT a{to.x, from.y}, b{from.x, to.y};
    POINT corner = below ? (a.y >= b.y ? a : b) : (a.y >= b.y ? b : a);
    // The usual factor for drawing a quarter ellipse as one cubic: each control point lies this
    // share of the way from its end to the corner. From (0,0) with the corner at (0,20) the first
    // control point is (0,11).
    constexpr double k = 0.5523;
    out[0] = from;
    out[1] = POINT{static_cast<LONG>(from.x + k * (corner.x - from.x)), static_cast<LONG>(from.y + k * (corner.y - from.y))};
    out[2] = POINT{static_cast<LONG>(to.x + k * (corner.x - to.x)), static_cast<LONG>(to.y + k * (corner.y - to.y))};
    out[3] = to;
}

// One drawn piece of a three-point mark near the point.
bool PieceNear(uint8_t code, const POINT* p, POINT point)
{
    // p must hold three points: start, control, end. HitTestCurve passes the points at 0 or at 3,
    // so the same shapes serve both halves of a mark broken between systems.
    POINT curve[4];
    switch (code) {
    case 33:
    case 35: {
        // Both codes have the same shape with x and y exchanged. For 33 both inner points lie at
        // the control's height, 30% of the way from start to control and 70% of the way from
        // control to end: x values 0, 50, 100 put them at 15 and 85.
        const bool horizontal = code == 33;
        curve[0] = p[0];
        curve[3] = p[2];
        if (horizontal) {
            curve[1] = POINT{static_cast<LONG>(p[0].x + 0.3 * (p[1].x - p[0].x)), p[1].y};
            curve[2] = POINT{static_cast<LONG>(p[1].x + 0.7 * (p[2].x - p[1].x)), p[1].y};
        } else {
            curve[1] = POINT{p[1].x, static_cast<LONG>(p[0].y + 0.3 * (p[1].y - p[0].y))};
            curve[2] = POINT{p[1].x, static_cast<LONG>(p[1].y + 0.7 * (p[2].y - p[1].y))};
        }
        return BezierNear(curve, point);
    }
    case 41:
        // Two quarter arcs meet in the control point, the first bulging down and the second up,
        // which gives an S. Code 43 below keeps the second arc but has a straight line for the
        // first half.
        QuarterArc(p[0], p[1], true, curve);
        if (BezierNear(curve, point))
            return true;
        QuarterArc(p[1], p[2], false, curve);
        return BezierNear(curve, point);
    case 43:
        if (PointNearSegment(p[0].x, p[0].y, p[1].x, p[1].y, point))
            return true;
        QuarterArc(p[1], p[2], false, curve);
        return BezierNear(curve, point);
    case 48:
        return PointNearSegment(p[0].x, p[0].y, p[1].x, p[1].y, point) ||
               PointNearSegment(p[1].x, p[1].y, p[2].x, p[2].y, point);
    // A code without a shape here is never near. HitTestMeasureObjects can still find such a mark
    // by the rectangles of its end points.
    default:
        return false;
    }
}

// Width of the filled note head in the music font of the row being measured.
int HeadWidth()
{
    const SystemStaffEntry* entry = StaffGeometry.entry;
    // Without an entry, kind 0 and size 2 are used; a kind of 3 or more also falls back to 0. The
    // mask keeps the size index within 0 to 3.
    const int kind = entry && entry->kind < 3 ? entry->kind : 0;
    const int size = StaffSizeTable[kind][entry ? entry->size & 3 : 2].fontSize;
    int width = 0;
    // A memory DC is enough to measure a glyph. The previous font goes back in before DeleteDC, so
    // that the score font is no longer selected in a DC that is being deleted.
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
        width = GetGlyphWidth(dc, kGlyphFilledHead);
        if (previous)
            SelectObject(dc, previous);
        DeleteDC(dc);
    }
    // One line space stands in for the width when no DC could be made or the glyph reports no
    // width.
    return width > 0 ? width : StaffGeometry.lineSpace;
}

bool InRect(const RECT& rect, POINT point)
{
    // PtInRect counts the left and top edges as inside but not the right and bottom ones, so a
    // rectangle left empty contains no point.
    return PtInRect(&rect, point) != 0;
}

// The rest mask of the header: bit v hides the rests of voice v.
bool RestHidden(const uint8_t* rest)
{
    return CurrentDocument && (CurrentDocument->header.options & (1u << EventVoice(rest)));
}

} // namespace

// Tests the upright box around the segment, widened by one unit on each side, not the distance to
// the line. From (0,0) to (10,10) the point (10,0) is therefore near. The box follows the line
// closely when the segment is short, level or upright.
int PointNearSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, POINT point)
{
    const int32_t left = (x1 < x2 ? x1 : x2) - 1, right = (x1 < x2 ? x2 : x1) + 1;
    const int32_t top = (y1 < y2 ? y1 : y2) - 1, bottom = (y1 < y2 ? y2 : y1) + 1;
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

// The height at x on the line through both points; an x outside them extends the line. MulDiv
// keeps the product in 64 bits and rounds to the nearest: from (0,0) to (4,10), x = 1 gives 3 for
// 2.5.
int InterpolateLinear(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x)
{
    // An upright line has no single height, and MulDiv would answer -1 for a zero divisor. At the
    // line's own x the first height is used, anywhere else the second.
    if (x1 == x2)
        return x == x1 ? y1 : y2;
    return y1 + MulDiv(y2 - y1, x - x1, x2 - x1);
}

// Points 0, 1 and 2 receive start, control and end of a line mark. With `split` and an end on
// another system, 0 to 2 become the first piece and 3 to 5 the second, with the real end in 5. The
// result is 1 when the end lies lower on the same page; if the end has no row or needs no second
// piece, the control point decides instead. A 0 can mean failure as well as no lower row.
int GetEventPagePoint(uint8_t* mark, int16_t measure, int split, POINT points[6])
{
    if (!points)
        return 0;
    // Cleared before any early return, because HitTestCurve ignores the result and reads the
    // points in every case.
    for (int i = 0; i < 6; ++i)
        points[i] = POINT{0, 0};
    if (!mark || !CurrentView || EventLength(mark) < 26)
        return 0;
    SystemNode* system = SystemOfMeasure(measure);
    const SystemStaffEntry* entry = system ? FindRowEntry(system, EventStaff(mark), EventRow(mark)) : nullptr;
    if (!entry)
        return 0;
    const POINT start{ClampScrollOffset(DocumentMeasure(measure)->attr.position) + EventX(mark),
                      StaffLineYFromStep(entry, EvI16(mark, kLineMarkStartHeight))};
    // Control and end start out as copies of the start, so a mark whose control or end has no row
    // still has defined page points.
    for (int i = 0; i < 3; ++i)
        points[i] = start;

    // Control and end measures are stored relative to the mark's own measure: an offset of 2 in
    // measure 7 means measure 9. The sum is kept in 32 bits so that it cannot wrap.
    const int32_t controlMeasure = int32_t(measure) + LineMarkControlMeasure(mark);
    SystemNode* controlSystem = SystemOfMeasure(controlMeasure);
    const SystemStaffEntry* controlEntry =
        controlSystem ? FindRowEntry(controlSystem, EventStaff(mark), EventRow(mark)) : nullptr;
    if (!controlEntry)
        return 0;
    const int32_t startRight = ClampScrollOffset(CurrentView->pageFrame[2] - system->rightIndent);
    POINT control{ClampScrollOffset(DocumentMeasure(controlMeasure)->attr.position) + EvI16(mark, kLineMarkControlX),
                  StaffLineYFromStep(controlEntry, EvI16(mark, kLineMarkControlHeight))};
    int result = 0;
    // A control point on another system is moved beside the start row: it keeps its distance from
    // lyricLine and takes the system's right edge as x. With lyricLine 100 for the start and 300
    // for the control, y 280 becomes 80.
    if (split && (controlEntry->lyricLine != entry->lyricLine || controlSystem->page != system->page)) {
        control.y += entry->lyricLine - controlEntry->lyricLine;
        control.x = startRight;
        if (controlSystem->page == system->page && controlEntry->lyricLine > entry->lyricLine)
            result = 1;
    }
    points[1] = control;

    const int32_t endMeasure = int32_t(measure) + LineMarkEndMeasure(mark);
    SystemNode* endSystem = SystemOfMeasure(endMeasure);
    const SystemStaffEntry* endEntry = endSystem ? FindRowEntry(endSystem, EventStaff(mark), EventRow(mark)) : nullptr;
    if (!endEntry)
        return result;
    const POINT end{ClampScrollOffset(DocumentMeasure(endMeasure)->attr.position) + EvI16(mark, kLineMarkEndX),
                    StaffLineYFromStep(endEntry, EvI16(mark, kLineMarkEndHeight))};
    points[2] = end;
    if (!split || (endEntry->lyricLine == entry->lyricLine && endSystem->page == system->page))
        return result;

    // Two pieces: the first runs to the start system's right edge, the
    // second from the end system's left, both along the line from the start
    // to the stored end as if the systems stood side by side.
    MeasureNode* endFirst = DocumentMeasure(endSystem->firstMeasure);
    const int32_t endLeft = ClampScrollOffset(endSystem->leftIndent + (endFirst ? endFirst->attr.leftOffset : 0) +
                                              CurrentView->pageFrame[0]);
    // Heights are taken relative to each row's own lyricLine, so that the distance between the two
    // systems does not enter the slope.
    const int32_t h0 = start.y - entry->lyricLine;
    const int32_t h2 = end.y - endEntry->lyricLine;
    const int32_t firstRun = startRight - 4 - start.x;
    const int32_t total = firstRun + (end.x - endLeft);
    // The share of the rise that falls to the first piece. With h0 = -20, h2 = 10, firstRun = 200
    // and total = 300 it is 30 * 200 / 300 = 20, so both pieces meet the break at height 0. When
    // there is no run to share, the break stays at the start's height.
    const int32_t cut = total > 0 ? MulDiv(h2 - h0, firstRun, total) : 0;
    // Point 5 takes over the real end, since point 2 now marks the break, 4 units inside the right
    // edge.
    points[5] = end;
    points[2] = POINT{startRight - 4, entry->lyricLine + h0 + cut};
    points[3] = POINT{endLeft, endEntry->lyricLine + h0 + cut};
    // PieceNear needs a middle point for the second piece as well; it is put halfway along the
    // straight line from point 3 to point 5.
    points[4] = POINT{(endLeft + end.x) / 2, InterpolateLinear(points[3].x, points[3].y, end.x, end.y, (endLeft + end.x) / 2)};
    const bool lower = endSystem->page == system->page && endEntry->lyricLine > entry->lyricLine;
    return lower ? 1 : 0;
}

// Tests only the drawn line: a tie as one cubic, a line mark by its one or two pieces. Callers add
// rectangle tests of their own where a wider target is wanted.
int HitTestCurve(const uint8_t* record, int16_t measure, POINT point)
{
    if (!record || !CurrentView)
        return 0;
    if (EventKind(record) == KindTie) {
        POINT p[4];
        // HeadWidth reads StaffGeometry, so the geometry of the tie's row has to be set before
        // this call, as HitTestMeasureObjects does.
        GetTieCurvePoints(record, HeadWidth(), p);
        return BezierNear(p, point) ? 1 : 0;
    }
    if (EventKind(record) != KindMark || !IsLineMarkCode(record[5]))
        return 0;
    POINT p[6];
    uint8_t* mark = const_cast<uint8_t*>(record);
    GetEventPagePoint(mark, measure, 1, p);
    const uint16_t page = CurrentView->currentPage;
    SystemNode* startSystem = SystemOfMeasure(measure);
    SystemNode* endSystem = SystemOfMeasure(int32_t(measure) + LineMarkEndMeasure(record));
    // GetEventPagePoint fills point 5 only when it breaks the mark in two, so a point other than
    // (0,0) tells of a second piece.
    const bool twoPieces = p[5].x != 0 || p[5].y != 0;
    // The points are page coordinates and say nothing about which page they are on. Without the
    // page check, a piece on another page would be hit at the same spot of this one.
    if (startSystem && startSystem->page == page && PieceNear(record[5], p, point))
        return 1;
    if (twoPieces && endSystem && endSystem->page == page && PieceNear(record[5], p + 3, point))
        return 1;
    return 0;
}

// Tests the records on the caret's row in the caret's measure, then ties and beams of the measure
// before it. It works on the view's currentEntry, which the caller has to choose first, and it
// moves the caret and changes StaffGeometry on the way.
uint8_t* HitTestMeasureObjects(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    SetCursorFromPoint(x, y);
    ViewState& view = *CurrentView;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    // SetStaffGeometry has to succeed first: the line space read below and HeadWidth both come
    // from what it fills in.
    if (!view.currentEntry || !DocumentMeasure(measure) || !SetStaffGeometry(measure, view.currentEntry))
        return nullptr;
    const POINT point{x, y};
    const uint8_t staffByte = view.caretStaffRow;
    const int sp = StaffGeometry.lineSpace;

    uint8_t* hit = FindLive(DocumentMeasure(measure), [&](uint8_t* r) {
        // Byte 4 is compared whole with caretStaffRow, so a record on the other row of the same
        // staff does not match.
        if (r[4] != staffByte || EventKind(r) == KindMidiData)
            return false;
        RECT rect{};
        // Lyrics and chord symbols are decided before the voice check and can be hit whichever
        // voice is current. The kinds in the second switch must pass EventInCurrentVoice.
        switch (EventKind(r)) {
        case KindLyric:
            GetLyricRect(r, &rect);
            return InRect(rect, point);
        case KindChordSymbol:
            GetChordSymbolRect(r, &rect);
            return InRect(rect, point);
        default:
            break;
        }
        if (!EventInCurrentVoice(r))
            return false;
        switch (EventKind(r)) {
        case KindNote:
        case KindRawNote:
            GetNoteRect(r, &rect);
            // Widens the head by half a line space on the left and on the right, not in height: a
            // line space of 8 adds 4 units on either side.
            InflateRect(&rect, sp / 2, 0);
            return InRect(rect, point);
        case KindTabNote:
            GetTabNumberRect(r, &rect);
            return InRect(rect, point);
        case KindRest:
            if (RestHidden(r))
                return false;
            GetRestRect(r, &rect);
            return InRect(rect, point);
        case KindBeamGroup:
            // The rectangles of the beam's three points are tried before the band between them, so
            // a click on a point counts even where the band test would fail.
            for (int part = 0; part < 3; ++part) {
                GetBeamPointRect(r, part, &rect);
                if (InRect(rect, point))
                    return true;
            }
            return HitTestBeamBand(r, point) != 0;
        case KindTie:
            if (HitTestCurve(r, measure, point))
                return true;
            GetTieRect(r, &rect);
            return InRect(rect, point);
        case KindMark:
            if (r[5] == 52 && MidiObjectsHidden())
                return false;
            // A line mark is hit on its drawn line or at its start and end; the loop steps from 0
            // to 2 and leaves out the control point. The return after it keeps such a mark from
            // being tested by GetMarkRect as well.
            if (IsLineMarkCode(r[5]) && EventLength(r) >= 26) {
                if (HitTestCurve(r, measure, point))
                    return true;
                for (int end = 0; end <= 2; end += 2) {
                    GetLineMarkPointRect(r, measure, end, &rect);
                    if (InRect(rect, point))
                        return true;
                }
                return false;
            }
            GetMarkRect(r, measure, &rect);
            return InRect(rect, point);
        case KindClef:
            GetClefRect(r, &rect);
            return InRect(rect, point);
        default:
            return false;
        }
    });
    if (hit)
        return hit;

    // Ties and beams of the previous measure of the system reach over the barline.
    SystemNode* system = view.currentSystem;
    // The first measure of a system has no neighbour to its left on the same row, so the search
    // ends here.
    if (!system || measure <= system->firstMeasure)
        return nullptr;
    const int16_t previous = static_cast<int16_t>(measure - 1);
    // The geometry must belong to the measure being tested. It stays on the previous measure after
    // the return, so later code has to set it again for its own measure.
    if (!SetStaffGeometry(previous, view.currentEntry))
        return nullptr;
    return FindLive(DocumentMeasure(previous), [&](uint8_t* r) {
        if (r[4] != staffByte || !EventInCurrentVoice(r))
            return false;
        if (EventKind(r) == KindTie) {
            RECT rect;
            GetTieRect(r, &rect);
            return InRect(rect, point);
        }
        return EventKind(r) == KindBeamGroup && HitTestBeamBand(r, point) != 0;
    });
}

// Tries the row that FindStaffAtPoint picks, then the rows of PageStaffLineTable in order, because
// an object can be drawn far from its own row. After a hit the view stays on the row where the
// object was found.
uint8_t* HitTestScorePoint(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    ViewState& view = *CurrentView;
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    if (uint8_t* hit = HitTestMeasureObjects(x, y))
        return hit;
    for (int row = 0; row < kPageStaffLineRows && PageStaffLineTable[row].system; ++row) {
        const PageStaffLine& line = PageStaffLineTable[row];
        // The view is switched to the row of the table before each try, since
        // HitTestMeasureObjects takes system and entry from there and not as arguments.
        view.currentSystemIndex = static_cast<uint16_t>(line.systemIndex);
        view.currentSystem = line.system;
        view.currentEntry = line.entry;
        if (uint8_t* hit = HitTestMeasureObjects(x, y))
            return hit;
    }
    // The loop has left the view on the last row tried; these two calls put it back where the
    // point alone places it.
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    return nullptr;
}

// Searches the marks of all measures on the current page without comparing rows, then line marks
// that begin before the page. The caret is placed from the point first, and once more when nothing
// is hit.
uint8_t* HitTestPageText(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    const POINT point{x, y};
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage));
    // A node that is the list head is no real page or system, so it is treated like null here and
    // below.
    if (page && page != &CurrentDocument->header.pageHead) {
        for (int i = 0; i < page->systemCount; ++i) {
            SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem + i));
            if (!system || system == &CurrentDocument->header.systemHead)
                break;
            for (int j = 0; j < system->measureCount; ++j) {
                const int16_t measure = static_cast<int16_t>(system->firstMeasure + j);
                uint8_t* hit = FindLive(DocumentMeasure(measure), [&](uint8_t* r) {
                    if (EventKind(r) != KindMark || !EventInCurrentVoice(r))
                        return false;
                    // Line marks are settled by their drawn line before the code range below is
                    // checked, so that range does not apply to them.
                    if (IsLineMarkCode(r[5]))
                        return EventLength(r) >= 26 && HitTestCurve(r, measure, point) != 0;
                    if (r[5] < 25 || r[5] > 55 || (r[5] == 52 && MidiObjectsHidden()))
                        return false;
                    RECT rect;
                    GetMarkRect(r, measure, &rect);
                    return InRect(rect, point);
                });
                if (hit)
                    return hit;
            }
        }
        // Line marks that start on earlier pages and reach this one.
        SystemNode* first = GetSystemNode(static_cast<int16_t>(page->firstSystem));
        // Without a usable first system this is 0, and the loop below does not run at all.
        const int32_t firstMeasure = first && first != &CurrentDocument->header.systemHead ? first->firstMeasure : 0;
        for (int back = 1; back <= kLineMarkLookBack && firstMeasure - back >= 0; ++back) {
            const int16_t measure = static_cast<int16_t>(firstMeasure - back);
            uint8_t* hit = FindLive(DocumentMeasure(measure), [&](uint8_t* r) {
                // The mark must reach at least the page's first measure: if that is 40, a mark in
                // measure 35 needs an end offset of 5 or more. The curve test comes last because
                // it costs the most.
                return EventKind(r) == KindMark && IsLineMarkCode(r[5]) && EventLength(r) >= 26 &&
                       EventInCurrentVoice(r) && measure + LineMarkEndMeasure(r) >= firstMeasure &&
                       HitTestCurve(r, measure, point) != 0;
            });
            if (hit)
                return hit;
        }
    }
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    return nullptr;
}

// Joins the rectangles of one row over the measures of a system. With a bad index or entry the
// result is an empty rectangle, not an unchanged one.
void GetSystemMeasuresRect(uint16_t systemIndex, int entry, RECT* rect)
{
    if (!rect)
        return;
    *rect = RECT{};
    SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
    if (!CurrentDocument || !system || system == &CurrentDocument->header.systemHead || !system->entries ||
        entry < 0 || entry >= CurrentDocument->header.rowCount)
        return;
    const SystemStaffEntry& row = system->entries[entry];
    for (int j = 0; j < system->measureCount; ++j) {
        RECT part;
        // The low six bits of staffRow are the staff and the bits above them the row: 0x45 is
        // staff 5, row 1. UnionRect ignores an empty rectangle, so the first part simply replaces
        // the empty start value.
        if (GetEventRect(row.staffRow & 0x3F, row.staffRow >> 6, static_cast<int16_t>(system->firstMeasure + j), &part))
            UnionRect(rect, rect, &part);
    }
}

// x must match exactly. Raw notes do not count here or in HasNoteOrRestAt, while HasChordPartner
// accepts them.
uint8_t* FindNoteOrRestAt(int16_t measure, uint8_t staff, uint8_t voice, int16_t x)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return (EventKind(r) == KindNote || EventKind(r) == KindRest) && EventStaff(r) == staff &&
               EventVoice(r) == voice && EventX(r) == x;
    });
}

int HasNoteOrRestAt(int16_t measure, uint8_t staff, uint8_t voice, uint16_t time)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
               return (EventKind(r) == KindNote || EventKind(r) == KindRest) && EventStaff(r) == staff &&
                      EventVoice(r) == voice && EventTime(r) == time;
           }) != nullptr;
}

// Notes of the same staff and voice at the same x form a chord. The note itself is left out by its
// address, so `note` must point to the record in the measure; a copy would find its own original.
int HasChordPartner(int16_t measure, uint8_t staff, const uint8_t* note)
{
    if (!note)
        return 0;
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* other) {
               return other != note && IsNoteOrRawNote(other) && EventStaff(other) == staff &&
                      EventVoice(other) == EventVoice(note) && EventX(other) == EventX(note);
           }) != nullptr;
}

// Tells whether x lies strictly between the neighbours of `note` in its voice; the result is 1 or
// 0, not a time. With events at 10, 30 and 50 and the note at 30, x = 40 gives 1, while 50 and 5
// give 0. Events at the note's own x, such as the rest of its chord, are no neighbours. The walk
// stops at the first larger x and so relies on records ordered by x.
int FindPrecedingVoiceTime(int16_t measure, uint8_t staff, uint8_t voice, const uint8_t* note, int16_t x)
{
    if (!note)
        return 0;
    const int16_t at = EventX(note);
    // With no earlier event the lower bound stays at -1, so that x = 0 is still allowed.
    int before = -1;
    int result = -1;
    FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        if ((EventKind(r) != KindNote && EventKind(r) != KindRest) || EventStaff(r) != staff || EventVoice(r) != voice)
            return false;
        if (EventX(r) < at) {
            before = EventX(r);
        } else if (EventX(r) > at) {
            result = before < x && x < EventX(r);
            return true;
        }
        return false;
    });
    // A result still at -1 means no later event was met, and only the lower bound counts.
    return result >= 0 ? result : before < x;
}
