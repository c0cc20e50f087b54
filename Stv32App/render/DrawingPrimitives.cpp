// The small drawing primitives the renderer, the score window and the editing
// code share: slanted bars, beams, dashed and wavy lines, quarter arcs,
// arrowheads, edit handles, inclusive frames and placed texts. Every routine
// puts back what it selects into the device context.

#include "render/Render.h"
#include "render/RenderState.h"
#include "render/SmoothSurface.h"

#include <cmath>
#include <cwchar>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Wave step of the wavy lines by staff size code: trill waves, plain waves.
constexpr int kTrillWaveStep[4] = {4, 5, 7, 9};
constexpr int kPlainWaveStep[4] = {3, 4, 6, 8};
constexpr uint8_t kTrillWaveGlyph = 0x67;
constexpr uint8_t kPlainWaveGlyph = 0x6D;

// Selects a solid brush of the text colour and the null pen; both are put
// back and the brush deleted at the end of the scope.
class TextColorFill {
public:
    // The brush takes the text colour in force when the object is built, so a later SetTextColor
    // does not affect the fill. The null pen leaves the shape without an outline.
    explicit TextColorFill(HDC dc) : dc_(dc), brush_(CreateSolidBrush(GetTextColor(dc)))
    {
        // If no brush could be created, the one already selected stays and does the filling; the
        // destructor tests the same handle.
        if (brush_)
            oldBrush_ = SelectObject(dc_, brush_);
        oldPen_ = SelectObject(dc_, GetStockObject(NULL_PEN));
    }
    ~TextColorFill()
    {
        // The old objects go back first, because GDI does not delete a brush that is still
        // selected into a device context.
        SelectObject(dc_, oldPen_);
        if (brush_) {
            SelectObject(dc_, oldBrush_);
            DeleteObject(brush_);
        }
    }
    // A copy would restore the context and delete the same brush a second time.
    TextColorFill(const TextColorFill&) = delete;
    TextColorFill& operator=(const TextColorFill&) = delete;

private:
    HDC dc_;
    HBRUSH brush_;
    HGDIOBJ oldBrush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
};

} // namespace

void FillSlantedBar(HDC dc, int x1, int y1, int x2, int y2, int thickness)
{
    const int t = thickness <= 0 ? 1 : thickness;
    // Equal extents count as a horizontal bar, thickened downward.
    const bool horizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // Thickness is measured along one axis, not at right angles to the bar, and the offset moves
    // both ends alike. From (0,0) to (10,4) with thickness 3 the corners are (0,0), (10,4), (10,7)
    // and (0,3). A bar steeper than that diagonal is thickened to the right.
    const int dx = horizontal ? 0 : t;
    const int dy = horizontal ? t : 0;
    // Polygon obeys the raster operation set in the device context, which GDI+ drawing ignores.
    if (DragFeedbackFlag) {
        const POINT corners[4] = {{x1, y1}, {x2, y2}, {x2 + dx, y2 + dy}, {x1 + dx, y1 + dy}};
        TextColorFill fill(dc);
        Polygon(dc, corners, 4);
        return;
    }
    const GpPointF corners[4] = {{float(x1), float(y1)},
                                 {float(x2), float(y2)},
                                 {float(x2 + dx), float(y2 + dy)},
                                 {float(x1 + dx), float(y1 + dy)}};
    SmoothSurface surface(dc, SmoothingModeHighQuality);
    if (GpBrush* brush = surface.Brush(OpaqueTextColor(dc)))
        GdipFillPolygon(surface.get(), brush, corners, 4, FillModeAlternate);
}

// Both x values come before both y values here, unlike in FillSlantedBar. The bar is moved by h so
// that it overlaps the given line: with y 100, thickness 6 and h 2 it covers 96 to 102 when above
// is set, otherwise 98 to 104.
void DrawThickLine(HDC dc, int x1, int x2, int y1, int y2, int above, int thickness)
{
    const int h = MulDiv(9, ScaleY(static_cast<int16_t>(4 * RowDrawState.staffSpace)), 1000) / 2;
    if (h != 0) {
        y1 += above ? h : -h;
        y2 += above ? h : -h;
    }
    if (above) {
        y1 -= thickness;
        y2 -= thickness;
    }
    FillSlantedBar(dc, x1, y1, x2, y2, thickness);
}

// The phase is how much of the dash and gap pattern is already used up at x1. With dash 4 and gap
// 2, phase 1 gives a first dash of 3 and the next at x1 + 5; phase 5 leaves one unit of gap. A
// phase of dash + gap or more starts with a full dash. Nothing is drawn unless x1 is less than x2.
void DrawDashedLine(HDC dc, int x1, int x2, int y, int dash, int gap, int phase)
{
    // Dashes and gaps scale with the zoom; below some zoom they would become
    // 0 and the walk would never advance: every step is at least one unit.
    if (dash < 1)
        dash = 1;
    if (gap < 1)
        gap = 1;
    // The current position is saved here and put back at the end, since each dash moves it.
    POINT start;
    MoveToEx(dc, x1, y, &start);
    int x = x1;
    // A dash never runs past the line's end, the first one included.
    auto drawTo = [&](int to) {
        if (to > x2)
            to = x2;
        if (to <= x)
            return;
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, to, y);
    };
    if (dash - phase > 0) {
        drawTo(x + dash - phase);
        x += dash - phase + gap;
    } else if (dash - phase + gap > 0) {
        x += dash - phase + gap;
    }
    while (x < x2) {
        if (x2 - x >= dash) {
            drawTo(x + dash);
            x += dash + gap;
        } else {
            drawTo(x2);
            x = x2;
        }
    }
    MoveToEx(dc, start.x, start.y, nullptr);
}

void DrawQuarterArc(HDC dc, int below, int x1, int y1, int x2, int y2)
{
    // A line with both x or both y values negative is skipped; a single negative coordinate is
    // moved to 0 below.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0))
        return;
    POINT p{x1 < 0 ? 0 : x1, y1 < 0 ? 0 : y1};
    POINT q{x2 < 0 ? 0 : x2, y2 < 0 ? 0 : y2};
    auto differences = [&](int16_t& dx, int16_t& dy) {
        dx = static_cast<int16_t>(q.x - p.x);
        dy = static_cast<int16_t>(q.y - p.y);
    };
    int16_t dx, dy;
    differences(dx, dy);
    if (dx == 0 || dy == 0) {
        POINT current;
        MoveToEx(dc, p.x, p.y, &current);
        LineTo(dc, q.x, q.y);
        MoveToEx(dc, current.x, current.y, nullptr);
        return;
    }
    // From here on p is the left end, so dx is positive and only the sign of dy selects the case.
    if (dx < 0) {
        std::swap(p, q);
        differences(dx, dy);
    }
    RECT box;
    SetOrderedRect(&box, p.x, p.y, q.x, q.y);
    POINT from = p, to = q;
    // Arc needs the box of the whole ellipse, so the box of the two ends is doubled both ways. For
    // p (0,0), q (10,6) and below set, it becomes (0,-6) to (20,6): p is its leftmost point and q
    // its lowest.
    if (below) {
        if (dy > 0) {
            box.top -= dy;
            box.right += dx;
        } else {
            box.top += dy;
            box.left -= dx;
        }
    } else {
        from = q;
        to = p;
        if (dy > 0) {
            box.bottom += dy;
            box.left -= dx;
        } else {
            box.right += dx;
            box.bottom -= dy;
        }
    }
    // The order of from and to above holds for a counterclockwise arc; the other direction would
    // draw the remaining three quarters.
    const int direction = SetArcDirection(dc, AD_COUNTERCLOCKWISE);
    Arc(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y);
    if (direction)
        SetArcDirection(dc, direction);
}

void DrawArrowHead(HDC dc, int x, int y, int up)
{
    const int d = ScaleX(3), e = ScaleY(3);
    const POINT corners[3] = {{x, up ? y - e : y + e}, {x - d, y}, {x + d, y}};
    TextColorFill fill(dc);
    Polygon(dc, corners, 3);
}

void DrawWavyLine(HDC dc, int x1, int y1, int x2, int y2, int form)
{
    const unsigned code = StaffSizeMetrics.code & 3;
    int d = ScaleY(static_cast<int16_t>(form ? kTrillWaveStep[code] : kPlainWaveStep[code]));
    // Below about a third of the normal size the step would be 0.
    if (d < 1)
        d = 1;
    const int dx = x2 - x1, dy = y2 - y1;
    int escapement, count;
    POINT start, step;
    // Two equal points also come here and give a count of 0, so no glyph is drawn.
    if (dx == 0) {
        escapement = 0;
        start = POINT{x1, (y1 < y2 ? y1 : y2) + 2 * d};
        step = POINT{0, d};
        count = std::abs(dy / d);
    } else if (dy == 0) {
        escapement = 2700;
        start = POINT{x1 < x2 ? x1 : x2, y1};
        step = POINT{d, 0};
        count = std::abs(dx / d);
    } else {
        // Walk from the point with the smaller x.
        int ax = x1, ay = y1, bx = x2, by = y2;
        if (bx < ax) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const double ddx = bx - ax, ddy = by - ay;
        const double theta = std::atan2(ddy, ddx);
        // Escapement counts tenths of a degree counterclockwise, while theta grows clockwise
        // because y points down. A line falling at 45 degrees gives phi -135, hence -1350 and,
        // after the wrap, 2250.
        const double phi = -kPi / 2 - theta;
        escapement = static_cast<int>(phi * 1800 / kPi);
        if (escapement < 0)
            escapement += 3600;
        // Only whole steps count; a shorter remainder at the end stays bare. The step's 0.5 terms
        // round to the nearest unit, away from zero for a rising line.
        count = static_cast<int>(std::sqrt(ddx * ddx + ddy * ddy) / d);
        start = POINT{ax, ay};
        if (ddy < 0)
            step = POINT{static_cast<int>(std::cos(phi + kPi / 2) * d + 0.5),
                         static_cast<int>(-std::sin(phi + kPi / 2) * d - 0.5)};
        else
            step = POINT{static_cast<int>(std::cos(-kPi / 2 - phi) * d + 0.5),
                         static_cast<int>(std::sin(-kPi / 2 - phi) * d + 0.5)};
    }
    if (!FontList || MusicFontIndex < 0 || MusicFontIndex >= FontListCount)
        return;
    const auto* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return;
    // The copy lets the font list be unlocked before the fields are changed.
    LOGFONTW request = fonts[MusicFontIndex];
    GlobalUnlock(FontList);
    request.lfHeight = -ScaleY(StaffSizeTable[0][code].fontSize);
    request.lfWidth = 0;
    request.lfWeight = FW_NORMAL;
    // The plain wave's glyph is turned a further quarter, so on a horizontal line it reaches 3600,
    // a full turn, and stands upright.
    request.lfEscapement = request.lfOrientation = escapement + (form ? 0 : 900);
    HFONT font = CreateFontIndirectW(&request);
    if (!font)
        return;
    HGDIOBJ previous = SelectObject(dc, font);
    const uint8_t glyph = form ? kTrillWaveGlyph : kPlainWaveGlyph;
    for (int i = 0; i < count; ++i)
        DrawMusicGlyph(dc, start.x + i * step.x, start.y + i * step.y, glyph);
    SelectObject(dc, previous);
    DeleteObject(font);
}

void DrawEditHandle(HDC dc, int x, int y)
{
    FillSmoothRect(dc, x - 2, y - 2, x + 3, y + 3);
}

// LineTo leaves out the end pixel, and the current position stays at the end point.
void DrawLineSegment(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void FrameRectInclusive(HDC dc, const RECT* rect)
{
    // FrameRect excludes the right and bottom edges, hence the added 1.
    const RECT r{rect->left, rect->top, rect->right + 1, rect->bottom + 1};
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void InvertRectInclusive(HDC dc, const RECT* rect)
{
    const RECT r{rect->left, rect->top, rect->right + 1, rect->bottom + 1};
    InvertRect(dc, &r);
}

void DrawShadowFrame(HDC dc, const RECT* rect)
{
    FrameRectInclusive(dc, rect);
    // The shadow runs one pixel outside the frame with the selected pen, starting two pixels in
    // from the top right and ending two in from the bottom left.
    MoveToEx(dc, rect->right + 1, rect->top + 2, nullptr);
    LineTo(dc, rect->right + 1, rect->bottom + 1);
    LineTo(dc, rect->left + 2, rect->bottom + 1);
}

void DrawTextString(HDC dc, int x, int y, const wchar_t* text)
{
    if (!text)
        return;
    const int length = static_cast<int>(wcslen(text));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    // With left text alignment, x is the middle of the text.
    TextOutW(dc, x - extent.cx / 2, y, text, length);
}

void DrawHeaderNumber(HDC dc, int number, int x)
{
    constexpr int kHeaderBaseline = 34;
    wchar_t text[16];
    const int length = swprintf(text, 16, L"%d", number);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    // With left text alignment, the number ends at x, however many digits it has.
    TextOutW(dc, x - extent.cx, kHeaderBaseline, text, length);
}
