// The score window's rulers: a top strip under the header bar and a left
// strip, in printed inches or centimetres, and their markers that follow the
// pointer.

#include "render/Render.h"

#include <string>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

namespace {

// Paints the two ruler strips and keeps a marker line on each at the pointer's place. PaintRulers
// clips to a strip and shifts the window origin by the scroll, so PaintStrip can count units from
// the page's start. DrawRulerMarker works in unscrolled window pixels instead and keeps the last
// drawn places in the view's rulerMarker, where -1 means that no line is on the strip. Both unit
// length and pictures follow the metric display preference.
constexpr COLORREF kMarkerColor = RGB(255, 60, 0);
constexpr int kTopRulerTop = kHeaderBarHeight;                  // 24
constexpr int kTopRulerBottom = kHeaderBarHeight + kRulerWidth; // 38
constexpr uint8_t kMetricDisplay = 0x08;

// Ruler pictures, loaded once and kept.
HBITMAP RulerPicture(uint16_t id)
{
    static HBITMAP pictures[4] = {};
    static const uint16_t ids[4] = {kInchRulerBitmap, kInchRulerVerticalBitmap, kCentimetreRulerBitmap,
                                    kCentimetreRulerVerticalBitmap};
    for (int i = 0; i < 4; ++i)
        if (ids[i] == id) {
            // A failed load leaves the slot null, so the next call tries again.
            if (!pictures[i])
                pictures[i] = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
            return pictures[i];
        }
    return nullptr;
}

// Pixels from a ruler's start to the end of unit n.
int UnitEnd(int n, int32_t unit, bool horizontal)
{
    // Each end is worked out from n itself, so rounding does not add up along the strip: unit 3 at
    // 28346 is 85038 thousandths, or 85 points. The product is 64-bit because a small print scale
    // makes the unit large.
    const int64_t points = (static_cast<int64_t>(n) * unit + 500) / 1000;
    const int16_t clamped = Clamp16(static_cast<int32_t>(std::min<int64_t>(points, 32767)));
    return horizontal ? ScaleX(clamped) : ScaleY(clamped);
}

// One ruler strip: units stretched from the picture, each labelled with its
// number right-aligned one pixel before its end.
void PaintStrip(HDC dc, bool horizontal, int origin, int extent)
{
    const bool metric = (PreferenceDisplay & kMetricDisplay) != 0;
    HBITMAP picture = RulerPicture(horizontal ? (metric ? kCentimetreRulerBitmap : kInchRulerBitmap)
                                              : (metric ? kCentimetreRulerVerticalBitmap : kInchRulerVerticalBitmap));
    BITMAP info = {};
    if (!picture || !GetObjectW(picture, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ oldBitmap = SelectObject(memory, picture);
    const int32_t unit = RulerUnitThousandths();
    const int start = horizontal ? kRulerWidth : kTopRulerBottom;
    int previous = 0;
    for (int n = 1; n < 10000; ++n) {
        const int end = UnitEnd(n, unit, horizontal);
        // Ends stop growing once the points reach the 32767 limit, and this ends the loop. At 72
        // points a unit, 455 ends at 32760, 456 and 457 both at 32767.
        if (end <= previous)
            break;
        const int from = start + previous;
        const int to = start + end;
        // Moved on before the visibility test, so that units scrolled out of view still push the
        // next one along.
        previous = end;
        if (to < origin)
            continue;
        if (from > origin + extent)
            break;
        const std::wstring label = std::to_wstring(n);
        if (horizontal) {
            StretchBlt(dc, from, kTopRulerTop, to - from, kRulerWidth, memory, 0, 0, info.bmWidth, info.bmHeight,
                       SRCCOPY);
            TextOutW(dc, to - 1, 34, label.c_str(), static_cast<int>(label.size()));
        } else {
            StretchBlt(dc, 0, from, kRulerWidth, to - from, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            TextOutW(dc, kRulerWidth - 2, to - 1, label.c_str(), static_cast<int>(label.size()));
        }
    }
    // The picture is kept for later calls and a bitmap can be in just one memory context at a
    // time, so it has to come out before the context goes.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
}

// The marker lines, drawn by NOTXOR: drawing one twice removes it.
void MarkerLine(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

} // namespace

// Length of a ruler unit in thousandths of a point on the unscaled page. The ruler measures the
// printed result, so a print scale of 50 makes an inch 144000, or 144 points of the page. A
// missing document or a scale of 0 or less counts as 100 percent.
int32_t RulerUnitThousandths()
{
    int percent = CurrentDocument ? CurrentDocument->header.printScale : 0;
    if (percent <= 0)
        percent = 100;
    const int32_t unit = (PreferenceDisplay & kMetricDisplay) ? 28346 : 72000;
    return static_cast<int32_t>(static_cast<int64_t>(unit) * 100 / percent);
}

void PaintRulers(HWND window, HDC dc, const RECT& update)
{
    if (!CurrentView)
        return;
    RECT client;
    GetClientRect(window, &client);
    HFONT font = SmallUiFont ? SmallUiFont : UiFont;
    if (update.bottom > kTopRulerTop) {
        RECT corner = {0, kTopRulerTop, kRulerWidth + 1, kTopRulerBottom + 1};
        // The square where the strips meet is whitened here, since both clip rectangles leave it
        // out.
        FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const int saved = SaveDC(dc);
        // The clip is set before the origin moves, as its rectangle is in window pixels; after
        // SetWindowOrgEx it would shift with the scroll.
        IntersectClipRect(dc, kRulerWidth, kTopRulerTop, client.right, kTopRulerBottom);
        // In the linear view the top ruler stays at its start, because that view scrolls by
        // measures and keeps a horizontal origin of 0.
        const int origin = CurrentView->linearView ? 0 : CurrentView->windowOrigin[0];
        SetWindowOrgEx(dc, origin, 0, nullptr);
        if (font)
            SelectObject(dc, font);
        SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        PaintStrip(dc, true, origin, client.right);
        RestoreDC(dc, saved);
    }
    // The left strip is scrolled by the vertical origin in both views.
    if (update.left < kRulerWidth) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, kTopRulerBottom, kRulerWidth, client.bottom);
        const int origin = CurrentView->windowOrigin[1];
        SetWindowOrgEx(dc, 0, origin, nullptr);
        if (font)
            SelectObject(dc, font);
        SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        PaintStrip(dc, false, origin, client.bottom);
        RestoreDC(dc, saved);
    }
}

void DrawRulerMarker(int x, int y)
{
    if (!ShowsRulers() || !CurrentView || !ActiveScoreWindow)
        return;
    ViewState& view = *CurrentView;
    HWND window = ActiveScoreWindow;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, kMarkerColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    RECT client;
    GetClientRect(window, &client);
    // The pointer comes in scrolled pixels and is turned into a window position past the left
    // strip: x = 200 with an origin of 160 and a strip of 14 gives 54.
    const int horizontal = x + kRulerWidth - view.windowOrigin[0];
    // An unmoved marker is left alone, since a second drawing would remove it.
    if (horizontal != view.rulerMarker[0]) {
        if (view.rulerMarker[0] != -1)
            MarkerLine(dc, view.rulerMarker[0], 25, view.rulerMarker[0], 36);
        if (horizontal > kRulerWidth && horizontal < client.right) {
            MarkerLine(dc, horizontal, 25, horizontal, 36);
            view.rulerMarker[0] = horizontal;
        } else {
            // Off the strip nothing is drawn, and -1 keeps the next call from inverting a line
            // that is not there.
            view.rulerMarker[0] = -1;
        }
    }
    const int vertical = y + kTopRulerBottom - view.windowOrigin[1];
    if (vertical != view.rulerMarker[1]) {
        if (view.rulerMarker[1] != -1)
            MarkerLine(dc, 1, view.rulerMarker[1], 12, view.rulerMarker[1]);
        if (vertical > kTopRulerBottom && vertical < client.bottom) {
            MarkerLine(dc, 1, vertical, 12, vertical);
            view.rulerMarker[1] = vertical;
        } else {
            view.rulerMarker[1] = -1;
        }
    }
    // The pen has to leave the context before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectStockObjects(dc);
    ReleaseDC(window, dc);
}
