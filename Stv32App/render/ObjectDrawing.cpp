// Graphic objects on the page: framed objects in their one or two frames,
// and the curves that cross system breaks, drawn piece by piece.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <algorithm>

namespace {

constexpr int kObjectSpan = 18;
constexpr int kCurveEndHeight = 22;
constexpr uint8_t kControlPoints = 0x01;   // preference: show control points

bool EmptyFrame(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

bool HandlesShown() { return !PrintingFlag && EventActiveFlag && (PreferenceFlags & kControlPoints); }

void HandleAt(HDC dc, POINT point)
{
    DrawEditHandle(dc, ScaleWideX(point.x), ScaleWideY(point.y));
}

// Half the height in points of a signed half-space count on a row, rounded
// away from zero.
int32_t HalfSpaces(int height, int space)
{
    const int32_t v = int32_t(height) * space;
    return v > 0 ? (v + 1) / 2 : v < 0 ? (v - 1) / 2 : 0;
}

// A piece of the curve that spans a whole system it passes through.
void DrawMiddlePiece(HDC dc, uint8_t* event, uint16_t systemIndex)
{
    SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
    if (!system || !CurrentView || system == &CurrentDocument->header.systemHead)
        return;
    const SystemStaffEntry* entry = FindRowEntry(system, EventStaff(event), EventRow(event));
    if (!entry)
        return;
    MeasureNode* first = DocumentMeasure(system->firstMeasure);
    const int32_t L = ClampScrollOffset(system->leftIndent + (first ? static_cast<uint8_t>(first->attr.leftOffset) : 0) +
                                        CurrentView->pageFrame[0]);
    const int32_t R = ClampScrollOffset(CurrentView->pageFrame[2] - system->rightIndent) - 4;
    const int32_t y0 = entry->lyricLine - HalfSpaces(EvI16(event, kLineMarkStartHeight), entry->lineSpace);
    const int32_t y1 = entry->lyricLine - HalfSpaces(EvI16(event, kCurveEndHeight), entry->lineSpace);
    const int32_t side = y0 + static_cast<int32_t>(0.3 * (y1 - y0));
    const POINT points[3] = {{L, side}, {L + static_cast<int32_t>(0.4 * (R - L)), y0}, {R, side}};
    DrawSlur(dc, points, event, 0);
}

// A curve that may cross system breaks and pages.
void DrawSpanningCurve(HDC dc, uint8_t* event, const PageNode* page)
{
    if (EventLength(event) < kCurveEndHeight + 2 || !CurrentDocument)
        return;
    const int16_t measure = DrawMeasureIndex;
    int sA = MeasureToSystemIndex(measure);
    int sB = MeasureToSystemIndex(static_cast<int16_t>(measure + EvI16(event, kObjectSpan)));
    POINT points[6];
    const int endOnThisPage = GetEventPagePoint(event, measure, 1, points);
    const bool handles = HandlesShown() && sA != sB;
    // The systems of the page being drawn: pieces of other pages are drawn
    // with those pages.
    const PageNode* shown = page ? page : GetPageNode(DrawPageIndex);
    const int pageFirst = shown ? shown->firstSystem : sA;
    const int pageLast = shown ? shown->firstSystem + shown->systemCount - 1 : sB;
    if (!page) {
        DrawSlur(dc, points, event, sA == sB ? 1 : 0);
        if (handles)
            HandleAt(dc, points[0]);
        if (sA == sB)
            return;
    }
    if (endOnThisPage || (page && sB <= pageLast)) {
        DrawSlur(dc, points + 3, event, 0);
        if (handles)
            HandleAt(dc, points[5]);
        --sB;
    }
    sA = std::max(sA, pageFirst - 1);
    sB = std::min(sB, pageLast);
    for (int s = sB; s > sA; --s)
        DrawMiddlePiece(dc, event, static_cast<uint16_t>(s));
}

} // namespace

void DrawMarkObject(HDC dc, uint8_t* event, const PageNode* page)
{
    if (!dc || !event || EventKind(event) != KindMark)
        return;
    if (IsLineMarkCode(MarkCode(event))) {
        DrawSpanningCurve(dc, event, page);
        return;
    }
    RECT frame, second;
    const int continues =
        GetObjectFrame(DrawMeasureIndex, event, &frame, &second, 0, static_cast<uint16_t>(DrawPageIndex));
    // A frame on another page comes back empty.
    if (!EmptyFrame(frame))
        DrawGraphicObject(event, dc, &frame, 0);
    if (continues && !EmptyFrame(second))
        DrawGraphicObject(event, dc, &second, 0);
}
