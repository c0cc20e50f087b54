// Antialiased shapes through GDI+: the surface every smooth drawing uses, the
// ellipse outline and the translucent rectangle of edit handles.

#include "render/Render.h"
#include "render/SmoothSurface.h"

#include "editing/Editing.h"
#include "model/ScoreModel.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

SmoothSurface::SmoothSurface(HDC dc, SmoothingMode mode)
{
    if (!dc || GdipCreateFromHDC(dc, &graphics_) != Ok) {
        graphics_ = nullptr;
        return;
    }
    GdipSetSmoothingMode(graphics_, mode);
    // World units are the context's logical units, those of its GDI drawing,
    // and GDI+ maps them through the context's own mapping (a print scale, a
    // moved origin) as GDI does. The default display unit would make them
    // hundredths of an inch on a printer, and a page scale is not applied to it.
    GdipSetPageUnit(graphics_, UnitPixel);
}

SmoothSurface::~SmoothSurface()
{
    if (pen_)
        GdipDeletePen(pen_);
    if (brush_)
        GdipDeleteBrush(brush_);
    if (graphics_)
        GdipDeleteGraphics(graphics_);
}

GpPen* SmoothSurface::Pen(ARGB color, float width)
{
    if (!graphics_)
        return nullptr;
    if (pen_) {
        GdipDeletePen(pen_);
        pen_ = nullptr;
    }
    if (GdipCreatePen1(color, width, UnitWorld, &pen_) != Ok)
        pen_ = nullptr;
    return pen_;
}

GpBrush* SmoothSurface::Brush(ARGB color)
{
    if (!graphics_)
        return nullptr;
    if (brush_) {
        GdipDeleteBrush(brush_);
        brush_ = nullptr;
    }
    if (GdipCreateSolidFill(color, &brush_) != Ok)
        brush_ = nullptr;
    return brush_;
}

ARGB OpaqueTextColor(HDC dc)
{
    const COLORREF c = GetTextColor(dc);
    return 0xFF000000u | (ARGB(GetRValue(c)) << 16) | (ARGB(GetGValue(c)) << 8) | GetBValue(c);
}

void DrawSmoothEllipse(HDC dc, int left, int top, int right, int bottom)
{
    if (DragFeedbackFlag) {
        // The outline alone, like the smooth one, in the context's pen.
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, left, top, right, bottom);
        SelectObject(dc, brush);
        return;
    }
    SmoothSurface surface(dc, SmoothingModeAntiAlias);
    if (GpPen* pen = surface.Pen(0xFF000000u, 1.0f))
        GdipDrawEllipse(surface.get(), pen, float(left), float(top), float(right - left), float(bottom - top));
}

void FillSmoothRect(HDC dc, int left, int top, int right, int bottom)
{
    SmoothSurface surface(dc, SmoothingModeAntiAlias);
    if (GpBrush* brush = surface.Brush(0x64FF0000u))
        GdipFillRectangle(surface.get(), brush, float(left), float(top), float(right - left), float(bottom - top));
}
