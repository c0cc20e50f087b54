// The score window's header bar: its background, the zoom box and the zoom
// arrow with the Zoom popup menu.

#include "render/Render.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

struct HeaderItem {
    RECT rect;
    uint32_t helpTopic;
};

// Items 0-12 of the bar, in hit-test order: Voice, the three tools, Record,
// Play, Stop, silence, thru, zoom box, zoom arrow, measure box, page-strip
// left arrow.
constexpr HeaderItem kHeaderItems[] = {
    {{0, 0, 55, 22}, 19},    {{55, 0, 80, 22}, 20},   {{80, 0, 105, 22}, 21},  {{105, 0, 130, 22}, 22},
    {{142, 0, 167, 22}, 23}, {{167, 0, 192, 22}, 24}, {{192, 0, 217, 22}, 25}, {{217, 0, 242, 22}, 28},
    {{242, 0, 297, 22}, 26}, {{309, 0, 348, 22}, 29}, {{348, 0, 364, 22}, 30}, {{376, 0, 431, 22}, 27},
    {{443, 0, 468, 22}, 36},
};
constexpr int kZoomBoxItem = 9;
constexpr int kZoomArrowItem = 10;
constexpr COLORREF kBarColor = RGB(148, 189, 239);
constexpr COLORREF kBarLineColor = RGB(175, 175, 175);

PopupMenuProc ActivePopupMenuProc = nullptr;

BOOL ShowPopup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (ActivePopupMenuProc)
        return ActivePopupMenuProc(menu, flags, x, y, owner);
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

bool Meets(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

void DrawZoomBox(HDC dc)
{
    const RECT& rect = kHeaderItems[kZoomBoxItem].rect;
    if (ArmedZoom != kZoomNone) {
        Draw3DFrame(&rect, dc, 0);
        DrawBitmapResource(dc, kZoomBoxPressedBitmap, 311, 1, SRCCOPY);
    } else {
        Draw3DFrame(&rect, dc, 1);
        DrawBitmapResource(dc, kZoomBoxBitmap, 310, 0, SRCCOPY);
    }
}

} // namespace

PopupMenuProc SetPopupMenuProc(PopupMenuProc proc)
{
    PopupMenuProc previous = ActivePopupMenuProc;
    ActivePopupMenuProc = proc;
    return previous;
}

void PaintScoreHeader(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    RECT client;
    GetClientRect(window, &client);
    RECT bar = {0, 0, client.right, kHeaderBarHeight};
    RECT update;
    if (IntersectRect(&update, &bar, &paint.rcPaint)) {
        HBRUSH brush = CreateSolidBrush(kBarColor);
        FillRect(dc, &update, brush);
        DeleteObject(brush);
        HPEN pen = CreatePen(PS_SOLID, 1, kBarLineColor);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, update.left, 0, nullptr);
        LineTo(dc, update.right, 0);
        MoveToEx(dc, update.left, 23, nullptr);
        LineTo(dc, update.right, 23);
        SelectObject(dc, old);
        DeleteObject(pen);
        // interim: the bar shows only the zoom box and its arrow; the header bar's other items complete this
        if (Meets(update, kHeaderItems[kZoomBoxItem].rect))
            DrawZoomBox(dc);
        if (Meets(update, kHeaderItems[kZoomArrowItem].rect))
            DrawZoomArrow(1, dc);
    }
    SelectStockObjects(dc);
    EndPaint(window, &paint);
}

void ScoreHeaderClick(int x, int y)
{
    HWND window = ActiveScoreWindow;
    if (!window || !CurrentView)
        return;
    const POINT point = {x, y};
    int hit = -1;
    for (int i = 0; i < int(sizeof kHeaderItems / sizeof kHeaderItems[0]); ++i)
        if (PtInRect(&kHeaderItems[i].rect, point)) {
            hit = i;
            break;
        }
    // interim: the page strip's buttons and right arrow are not built; the header bar completes this
    if (hit < 0)
        return;
    HelpContext = kHeaderItems[hit].helpTopic;
    if (CurrentView->tool == '0')
        FinishTextEdit();
    else if (CurrentView->tool == '1')
        FinishLyricEntry();
    const bool disarmed = ArmedZoom != kZoomNone;
    if (disarmed)
        ArmZoom(kZoomNone);
    HDC dc = GetDC(window);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    switch (hit) {
    case kZoomBoxItem:
        if (!disarmed)
            ToggleZoomBack();
        break;
    case kZoomArrowItem:
        DrawZoomArrow(0, dc);
        ShowZoomMenu(window);
        DrawZoomArrow(1, dc);
        break;
    default:
        // interim: the Voice, tool, transport, thru, measure and page-strip items are not built; the header bar completes this
        break;
    }
    SelectStockObjects(dc);
    ReleaseDC(window, dc);
}

void ShowZoomMenu(HWND window)
{
    if (!CurrentView)
        return;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kZoomMenu));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    const ViewState& view = *CurrentView;
    const int16_t previous = static_cast<int16_t>(view.previousZoom);
    const int16_t chosen = static_cast<int16_t>(view.chosenPercent);
    bool chosenMatched = false;
    const int items = GetMenuItemCount(popup);
    for (int position = 0; position < items && position < kZoomTableRows; ++position) {
        const int16_t code = ZoomTable[position].code;
        bool checked = code != kZoomNone && (code == previous || code == chosen);
        if (code == kZoomCustom)
            checked = !chosenMatched;
        else if (code != kZoomNone && code == chosen)
            chosenMatched = true;
        CheckMenuItem(popup, position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
        if (view.linearView && code < kZoom100)
            EnableMenuItem(popup, position, MF_BYPOSITION | MF_GRAYED);
    }
    POINT corner = {kHeaderItems[kZoomArrowItem].rect.right, kHeaderItems[kZoomArrowItem].rect.top};
    ClientToScreen(window, &corner);
    ShowPopup(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, window);
    DestroyMenu(menu);
    RECT arrow = kHeaderItems[kZoomArrowItem].rect;
    arrow.right += 1;
    InvalidateRect(window, &arrow, TRUE);
}

void DrawZoomArrow(int raised, HDC dc)
{
    const RECT& rect = kHeaderItems[kZoomArrowItem].rect;
    if (raised) {
        Draw3DFrame(&rect, dc, 1);
        DrawBitmapResource(dc, kZoomArrowBitmap, 349, 0, SRCCOPY);
    } else {
        Draw3DFrame(&rect, dc, 0);
        DrawBitmapResource(dc, kZoomArrowPressedBitmap, 350, 1, SRCCOPY);
    }
}
