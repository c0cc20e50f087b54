// A GDI+ drawing surface on a device context for one antialiased shape: made
// with its smoothing mode and, while printing, the page scale that makes its
// world units the printer's device units; released at the end of the scope.
// Private to the renderer.
#pragma once

#include <windows.h>

#include <gdiplus.h>

class SmoothSurface {
public:
    SmoothSurface(HDC dc, Gdiplus::SmoothingMode mode);
    ~SmoothSurface();
    SmoothSurface(const SmoothSurface&) = delete;
    SmoothSurface& operator=(const SmoothSurface&) = delete;

    // Null when GDI+ could not make the surface: nothing is drawn then.
    Gdiplus::GpGraphics* get() const { return graphics_; }

    // A pen or solid brush of an ARGB colour, released with the surface;
    // null when it cannot be made.
    Gdiplus::GpPen* Pen(Gdiplus::ARGB color, float width);
    Gdiplus::GpBrush* Brush(Gdiplus::ARGB color);

private:
    Gdiplus::GpGraphics* graphics_ = nullptr;
    Gdiplus::GpPen* pen_ = nullptr;
    Gdiplus::GpSolidFill* brush_ = nullptr;
};

// The opaque ARGB colour of a device context's text colour.
Gdiplus::ARGB OpaqueTextColor(HDC dc);
