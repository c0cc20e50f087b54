// Slurs, ties and the three-point line objects: curves stroked antialiased
// through GDI+, or as one plain GDI Bezier while the drag loops draw their
// feedback.

#include "render/Render.h"
#include "render/RenderState.h"
#include "render/SmoothSurface.h"

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Draws curves and line objects defined by three points: a start, a middle that sets the bulge or
// corner, and an end. DrawSlur scales the points it is given and picks a curve or a set of arcs
// and segments by mark code, while DrawTie works out its own points from the tie record and the
// shared row state. Both pass curves to DrawSlurCurve, which expects device pixels and chooses
// between plain GDI and GDI+.
constexpr uint8_t kMarkSlur = 33;
constexpr uint8_t kMarkVerticalSlur = 35;
constexpr uint8_t kMarkArcsWithArrow = 41;
constexpr uint8_t kMarkLineArcWithArrow = 43;
constexpr uint8_t kMarkTwoSegments = 48;
constexpr uint8_t kHandwrittenFlag = 0x08;

// Tie flag byte 6: the tie continues from the previous system and starts at
// the content's left edge.
constexpr uint8_t kTieFromPreviousSystem = 0x40;

// Above this pen width a curve is stroked as overlapping passes.
constexpr float kThinCurve = 0.4f;

bool Handwritten() { return CurrentDocument && (CurrentDocument->header.flags & kHandwrittenFlag); }

// The size code of a record's staff row, which sets its curve thickness.
int RowThickness(const uint8_t* record)
{
    // The code lies between 0 and 3, and without a staff table it is 0, the thinnest.
    if (!CurrentStaves)
        return 0;
    return CurrentStaves[EventStaff(record)].size[EventRow(record)] & 3;
}

} // namespace

// The ends lie on the curve; the middle point only pulls it. For a horizontal slur both control
// points take the middle's y, so with ends at height 0 and the middle at -20 the curve peaks at
// -15. With x values 0, 50 and 100 the control points stand at 15 and 85.
void DrawSlurCurve(HDC dc, const POINT points[3], int horizontal, int rowThickness)
{
    const int saved = SaveDC(dc);
    const float x0 = float(points[0].x), y0 = float(points[0].y);
    const float x1 = float(points[1].x), y1 = float(points[1].y);
    const float x2 = float(points[2].x), y2 = float(points[2].y);
    float c1x, c1y, c2x, c2y;
    if (horizontal) {
        c1x = x0 + 0.3f * (x1 - x0);
        c1y = y1;
        c2x = x1 + 0.7f * (x2 - x1);
        c2y = y1;
    } else {
        c1x = x1;
        c1y = y0 + 0.3f * (y1 - y0);
        c2x = x1;
        c2y = y1 + 0.7f * (y2 - y1);
    }
    if (DragFeedbackFlag) {
        // The feedback curve uses whatever pen and drawing mode the caller has selected into the
        // context, and returns before any GDI+ work. Its control points are cut to whole pixels.
        const POINT curve[4] = {points[0],
                                {static_cast<LONG>(c1x), static_cast<LONG>(c1y)},
                                {static_cast<LONG>(c2x), static_cast<LONG>(c2y)},
                                points[2]};
        PolyBezier(dc, curve, 4);
        RestoreDC(dc, saved);
        return;
    }
    {
        // The enclosing block ends the surface's life before RestoreDC puts the context back.
        SmoothSurface surface(dc, SmoothingModeHighQuality);
        const float factor = ScreenScale.factorY + ScreenScale.hundredthsY / 100.0f;
        // The row code adds to a base of 3, and the handwritten flag doubles the result. Code 1 at
        // a factor of 100 gives 4 * 100 * 0.0015 = 0.6.
        const float w = (rowThickness + 3) * factor * (Handwritten() ? 0.003f : 0.0015f);
        const ARGB color = OpaqueTextColor(dc);
        // The control points are captured by reference, so every call strokes them as last shifted
        // by the loop below.
        auto stroke = [&](GpPen* pen) {
            if (pen)
                GdipDrawBezier(surface.get(), pen, x0, y0, c1x, c1y, c2x, c2y, x2, y2);
        };
        if (w <= kThinCurve) {
            stroke(surface.Pen(color, w));
        } else {
            // Thick curves are built from passes three quarters as wide. A width of 0.6 gives
            // passes of 0.45, above the limit, so three are drawn; a width of 0.5 gives 0.375 and
            // two passes.
            const float pass = 0.75f * w;
            GpPen* pen = surface.Pen(color, pass);
            const int passes = pass > kThinCurve ? 3 : 2;
            for (int i = 0; i < passes; ++i) {
                if (i > 0) {
                    // Only the control points move between passes. The ends stay put, so the
                    // passes spread in the middle and meet at the tips, which makes the curve
                    // taper.
                    if (horizontal) {
                        c1y += pass;
                        c2y += pass;
                    } else {
                        c1x += pass;
                        c2x += pass;
                    }
                }
                stroke(pen);
            }
        }
    }
    RestoreDC(dc, saved);
}

// Takes points in page units and scales them once here; the helpers below all receive pixels.
// Codes without a case draw no line but can still get handles.
void DrawSlur(HDC dc, const POINT points[3], const uint8_t* mark, int handles)
{
    POINT p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = POINT{ScaleWideX(points[i].x), ScaleWideY(points[i].y)};
    const uint8_t code = MarkCode(mark);
    if (code == kMarkSlur || code == kMarkVerticalSlur) {
        DrawSlurCurve(dc, p, code == kMarkSlur, RowThickness(mark));
    } else {
        const int thin = ScaleX(1) / 2;
        // The plain width is half a scaled unit but at least one pixel, so the line does not
        // vanish at small zooms.
        const int width = Handwritten() ? ScaleX(2) : (thin > 1 ? thin : 1);
        HPEN pen = CreatePen(PS_SOLID, width, GetTextColor(dc));
        HGDIOBJ previous = pen ? SelectObject(dc, pen) : nullptr;
        // The arcs and segments can move the context's current position, so it is kept here and
        // put back after the switch.
        POINT current;
        GetCurrentPositionEx(dc, &current);
        switch (code) {
        case kMarkArcsWithArrow:
            DrawQuarterArc(dc, 1, p[0].x, p[0].y, p[1].x, p[1].y);
            DrawQuarterArc(dc, 0, p[1].x, p[1].y, p[2].x, p[2].y);
            DrawArrowHead(dc, p[2].x, p[2].y, 0);
            break;
        case kMarkLineArcWithArrow:
            DrawLineSegment(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            DrawQuarterArc(dc, 0, p[1].x, p[1].y, p[2].x, p[2].y);
            DrawArrowHead(dc, p[2].x, p[2].y, 0);
            break;
        case kMarkTwoSegments:
            DrawLineSegment(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            // Continues from the current position, so it depends on the segment before it having
            // ended at the middle point.
            LineTo(dc, p[2].x, p[2].y);
            break;
        default:
            break;
        }
        MoveToEx(dc, current.x, current.y, nullptr);
        if (pen) {
            // The pen has to leave the context before it is deleted. If CreatePen failed, the
            // drawing used the context's own pen and there is nothing to undo.
            SelectObject(dc, previous);
            DeleteObject(pen);
        }
    }
    // Handles appear only on screen, and only at the two ends; the middle point gets none.
    if (handles && !PrintingFlag && EventActiveFlag && (PreferenceFlags & 0x01)) {
        DrawEditHandle(dc, p[0].x, p[0].y);
        DrawEditHandle(dc, p[2].x, p[2].y);
    }
}

// Expects the tie's row and measure in RowDrawState and the music font selected, since the filled
// head's width sets the gaps and the minimum length.
void DrawTie(HDC dc, const uint8_t* tie)
{
    const RowDrawStateRecord& row = RowDrawState;
    const int w = GetGlyphWidth(dc, kGlyphFilledHead);
    const int s = row.staffSpace;
    // The offsets are counted in quarter staff spaces: an offset of 2 with a space of 8 is 4 units
    // before scaling.
    const int dxi = CurrentSettings ? ScaleX(static_cast<int16_t>(CurrentSettings->tieOffsetX * s / 4)) : 0;
    const int dyo = CurrentSettings ? ScaleY(static_cast<int16_t>(CurrentSettings->tieOffsetY * s / 4)) : 0;
    const int mx = ScaleX(row.contentLeft);
    const int16_t startX = TieStartX(tie);
    const int16_t endX = TieEndX(tie);

    // A tie that starts at a note begins behind its head, one head width plus the offset after the
    // note's x.
    int xs = (tie[6] & kTieFromPreviousSystem) ? mx : mx + ScaleX(startX) + w + dxi;
    int xe;
    if (TieIntoNextMeasure(tie)) {
        xe = ScaleX(static_cast<int16_t>(row.contentLeft + row.contentWidth));
        // At the end of a system there is no following measure to reach into, so the tie stops
        // half a head before the right edge. Otherwise nextLeftOffset is a real distance and leads
        // to the note in the next measure.
        if (row.nextLeftOffset == kLastMeasureOfSystem)
            xe -= w / 2;
        else
            xe += ScaleX(static_cast<int16_t>(endX + static_cast<int16_t>(row.nextLeftOffset))) - dxi;
    } else {
        xe = ScaleX(static_cast<int16_t>(endX + row.contentLeft)) - dxi;
    }
    // Shorter than two heads: both ends move out by half the shortfall.
    const int shortfall = 2 * w - (xe - xs);
    // With heads 10 wide and ends at 100 and 109 the shortfall is 11; the ends move to 95 and 115.
    // Giving the right end the remainder keeps an odd shortfall from losing a pixel.
    if (shortfall > 0) {
        xs -= shortfall / 2;
        xe += shortfall - shortfall / 2;
    }
    const int xm = (xs + xe) / 2;
    const int curvature = TieCurve(tie);
    int y = StaffPositionY(TieStartPosition(tie));
    // Positive curvature bows upwards, so the ends move up by the offset; otherwise they move
    // down. The middle then lies curvature quarter spaces from the ends, 8 units for curvature 4
    // and a space of 8.
    y += curvature > 0 ? -dyo : dyo;
    const int ym = y - ScaleY(static_cast<int16_t>(curvature * s / 4));
    const POINT curve[3] = {{xs + 1, y}, {xm, ym}, {xe, y}};
    DrawSlurCurve(dc, curve, 1, RowThickness(tie));
}
