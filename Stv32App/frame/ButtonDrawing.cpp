// The 3D frame of the program's own buttons.

#include "frame/Frame.h"

void Draw3DFrame(const RECT* rect, HDC dc, int style)
{
    if (!rect || !dc)
        return;
    const int l = static_cast<int16_t>(rect->left + 1);
    const int t = static_cast<int16_t>(rect->top + 1);
    const int r = static_cast<int16_t>(rect->right - 1);
    const int b = static_cast<int16_t>(rect->bottom - 1);
    if (l >= r || t >= b)
        return;
    const int saved = SaveDC(dc);
    const COLORREF light = style == 1 ? GetSysColor(COLOR_BTNHIGHLIGHT) : RGB(150, 150, 150);
    const COLORREF dark = style == 1 ? RGB(170, 170, 170) : GetSysColor(COLOR_BTNFACE);
    HPEN lightPen = CreatePen(PS_SOLID, 1, light);
    HPEN darkPen = CreatePen(PS_SOLID, 1, dark);
    SelectObject(dc, lightPen);
    MoveToEx(dc, l, t, nullptr);
    LineTo(dc, r, t);
    MoveToEx(dc, l, t, nullptr);
    LineTo(dc, l, b);
    SelectObject(dc, darkPen);
    MoveToEx(dc, r, t, nullptr);
    LineTo(dc, r, b);
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, r + 1, b);
    RestoreDC(dc, saved);
    DeleteObject(lightPen);
    DeleteObject(darkPen);
}
