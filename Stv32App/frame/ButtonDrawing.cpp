// The look of the program's own buttons: the two-band face, the one-pixel 3D
// frame, the bitmap button with its pressed frame and the palette button.
// Every routine makes and deletes its own pens and brushes and leaves the
// device context's objects as it found them.

#include "frame/Frame.h"

namespace {

// Paints buttons in layers on a device context the caller supplies. DrawPaletteButton finds the
// button's rectangle, DrawFrameWithImage shrinks it and lays down face, bitmap and pressed frame,
// and FillButtonFace paints the face as two flat bands through FillBand. The raised argument picks
// the light or the darker colour set. Draw3DFrame and FillSolidRect stand apart from this path.
// The public routines return without drawing when a pointer or the context is null.
constexpr COLORREF kRaisedUpper = RGB(245, 245, 255);
constexpr COLORREF kRaisedLower = RGB(235, 235, 255);
constexpr COLORREF kPressedUpper = RGB(200, 220, 250);
constexpr COLORREF kPressedLower = RGB(190, 210, 230);
constexpr COLORREF kPressedShade = RGB(195, 195, 255);
constexpr COLORREF kPressedEdge = RGB(190, 190, 190);
constexpr COLORREF kSeparator = RGB(225, 225, 225);

void FillBand(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    if (top >= bottom)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    const RECT band = {left, top, right, bottom};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
}

} // namespace

void FillButtonFace(const RECT* rect, int raised, HDC dc)
{
    if (!rect || !dc)
        return;
    // DrawFrameWithImage passes a rectangle already shrunk by one pixel, so widening by one on
    // either side brings the face back to the button's full width.
    const int left = rect->left - 1;
    const int right = rect->right + 1;
    const int top = rect->top;
    const int bottom = rect->bottom + 2;
    const int height = bottom - top;
    // The split lies just above the middle: a rectangle from 0 to 20 gives a height of 22 and 22 /
    // 2.1 cut to 10, so the bands cover rows 0 to 9 and 10 to 21.
    const int upper = static_cast<int>(height / 2.1);
    FillBand(dc, left, top, right, top + upper, raised ? kRaisedUpper : kPressedUpper);
    FillBand(dc, left, top + upper, right, bottom, raised ? kRaisedLower : kPressedLower);
}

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
    // RestoreDC brings back the caller's pen and position, and so also frees both pens from the
    // context before they are deleted.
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
    // LineTo leaves out its end point, so the last line runs to r + 1 to paint the bottom right
    // corner.
    LineTo(dc, r + 1, b);
    RestoreDC(dc, saved);
    DeleteObject(lightPen);
    DeleteObject(darkPen);
}

void DrawFrameWithImage(RECT* rect, const PaletteButton* button, uint16_t bitmapBase, int raised, HDC dc)
{
    if (!rect || !button || !dc)
        return;
    // The caller's own rectangle is shrunk, and DrawPaletteButton counts on getting it back that
    // way.
    InflateRect(rect, -1, -1);
    FillButtonFace(rect, raised, dc);
    const int x = static_cast<int16_t>(rect->left + button->imageX);
    int y = static_cast<int16_t>(rect->top + button->imageY);
    const uint16_t id = static_cast<uint16_t>(bitmapBase + button->imageIndex);
    if (raised != 1)
        ++y;
    if (HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id))) {
        // SRCAND keeps the face visible wherever the bitmap is white.
        BlitBitmap(dc, bitmap, x, y, SRCAND);
        DeleteObject(bitmap);
    }
    if (raised == 1)
        return;
    HPEN shade = CreatePen(PS_SOLID, 1, kPressedShade);
    HPEN edge = CreatePen(PS_SOLID, 1, kPressedEdge);
    POINT position;
    // One path goes round from the top right corner: right and bottom sides in the shade colour,
    // then left and top in the edge colour.
    MoveToEx(dc, rect->right, rect->top, &position);
    HGDIOBJ previous = SelectObject(dc, shade);
    LineTo(dc, rect->right, rect->bottom);
    LineTo(dc, rect->left, rect->bottom);
    SelectObject(dc, edge);
    LineTo(dc, rect->left, rect->top);
    LineTo(dc, rect->right, rect->top);
    SelectObject(dc, previous);
    MoveToEx(dc, position.x, position.y, nullptr);
    DeleteObject(shade);
    DeleteObject(edge);
}

void DrawPaletteButton(const PaletteButton* button, int raised, HDC dc, uint16_t bitmapBase)
{
    if (!button || !dc)
        return;
    RECT rect = PaletteButtonRect(*button);
    DrawFrameWithImage(&rect, button, bitmapBase, raised, dc);
    if (!raised)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, kSeparator);
    POINT position;
    // The rectangle is one pixel smaller by now, so top - 1 and bottom + 1 span the button's full
    // height again.
    MoveToEx(dc, rect.left, rect.top - 1, &position);
    HGDIOBJ previous = SelectObject(dc, pen);
    LineTo(dc, rect.left, rect.bottom + 1);
    SelectObject(dc, previous);
    MoveToEx(dc, position.x, position.y, nullptr);
    DeleteObject(pen);
}

void FillSolidRect(const RECT* rect, HDC dc, int look)
{
    if (!rect || !dc)
        return;
    // The two colours equal kPressedUpper and kRaisedUpper, so a flat area matches the upper band
    // of a button.
    if (HBRUSH brush = CreateSolidBrush(look == 0 ? RGB(0xC8, 0xDC, 0xFA) : RGB(0xF5, 0xF5, 0xFF))) {
        FillRect(dc, rect, brush);
        DeleteObject(brush);
    }
}
