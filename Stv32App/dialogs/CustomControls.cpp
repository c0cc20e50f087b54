// The spin button (a pair of arrows with auto-repeat) and the head menu (a
// note-head picture that opens a menu of the eight heads) of the dialog
// templates. Each tells its parent with WM_COMMAND (its control number,
// notification 0) and the low 16 bits of its own handle.

#include <windows.h>

#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "render/Render.h"

uint16_t HeadMenuChoice = 0;

namespace {

constexpr UINT_PTR kRepeatTimer = 47;
constexpr UINT kRepeatMilliseconds = 250;
constexpr int kSpinWidth = 11;
constexpr int kSpinHeight = 28;
constexpr int kSpinHalf = 14;
constexpr int kSpinUpBitmap = 802;
constexpr int kSpinDownBitmap = 803;
constexpr int kHeadMenuSize = 24;
constexpr int kFirstHeadBitmap = 804;
constexpr int kHeadCount = 8;
constexpr int kFirstHeadItem = 1000;
const wchar_t kSpinStateProperty[] = L"State";

// One instance of each control is up at a time.
bool SpinReleased = true;
bool SpinUpper = true;
bool HeadRaised = true;
bool HeadTracking = false;

void NotifyParent(HWND window)
{
    HWND parent = GetParent(window);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0),
                     static_cast<LPARAM>(reinterpret_cast<UINT_PTR>(window) & 0xFFFF));
}

void ToggleFocusRect(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    InflateRect(&rect, -2, -2);
    HDC dc = GetDC(window);
    DrawFocusRect(dc, &rect);
    ReleaseDC(window, dc);
}

void DrawBitmapResource(HDC dc, int id, int x, int y, DWORD rop)
{
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    if (!bitmap)
        return;
    BlitBitmap(dc, bitmap, x, y, rop);
    DeleteObject(bitmap);
}

void PaintSpinHalf(HDC dc, const RECT& half, int bitmap, bool pressed)
{
    FillButtonFace(&half, pressed ? 0 : 1, dc);
    DrawBitmapResource(dc, bitmap, half.left, half.top, SRCAND);
    Draw3DFrame(&half, dc, pressed ? 0 : 1);
}

void PaintSpin(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const RECT upper = {0, 0, kSpinWidth, kSpinHalf};
    const RECT lower = {0, kSpinHalf, kSpinWidth, kSpinHeight};
    PaintSpinHalf(dc, upper, kSpinUpBitmap, !SpinReleased && SpinUpper);
    PaintSpinHalf(dc, lower, kSpinDownBitmap, !SpinReleased && !SpinUpper);
    EndPaint(window, &paint);
}

void ReleaseSpin(HWND window)
{
    KillTimer(window, kRepeatTimer);
    SpinReleased = true;
    InvalidateRect(window, nullptr, FALSE);
}

void PaintHeadMenu(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT rect;
    GetClientRect(window, &rect);
    FillButtonFace(&rect, HeadRaised ? 1 : 0, dc);
    const int shift = HeadRaised ? 0 : 1;
    DrawBitmapResource(dc, kFirstHeadBitmap + (HeadMenuChoice % kHeadCount), 2 + shift, 4 + shift, SRCAND);
    Draw3DFrame(&rect, dc, HeadRaised ? 1 : 0);
    EndPaint(window, &paint);
}

void OpenHeadMenu(HWND window)
{
    HMENU menu = CreatePopupMenu();
    HBITMAP bitmaps[kHeadCount] = {};
    for (int head = 0; head < kHeadCount; ++head) {
        bitmaps[head] = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kFirstHeadBitmap + head));
        if (menu)
            AppendMenuW(menu, MF_BITMAP, static_cast<UINT_PTR>(kFirstHeadItem + head),
                        reinterpret_cast<LPCWSTR>(bitmaps[head]));
    }
    if (menu) {
        RECT rect;
        GetWindowRect(window, &rect);
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.right, rect.top, 0, window, nullptr);
        DestroyMenu(menu);
    }
    for (HBITMAP bitmap : bitmaps)
        if (bitmap)
            DeleteObject(bitmap);
}

} // namespace

LRESULT CALLBACK SpinButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SpinReleased = true;
        SpinUpper = true;
        SetWindowPos(window, nullptr, 0, 0, kSpinWidth, kSpinHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ToggleFocusRect(window);
        return 0;
    case WM_PAINT:
        PaintSpin(window);
        return 0;
    case WM_LBUTTONDOWN: {
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        SpinUpper = x >= 0 && x < kSpinWidth && y >= 0 && y < kSpinHalf;
        SpinReleased = false;
        SetPropW(window, kSpinStateProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(SpinUpper ? 1 : 0)));
        NotifyParent(window);
        SetTimer(window, kRepeatTimer, kRepeatMilliseconds, nullptr);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            POINT cursor;
            GetCursorPos(&cursor);
            RECT rect;
            GetWindowRect(window, &rect);
            if (PtInRect(&rect, cursor))
                NotifyParent(window);
            else
                ReleaseSpin(window);
        }
        return 0;
    case WM_LBUTTONUP:
        ReleaseSpin(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kRepeatTimer);
        RemovePropW(window, kSpinStateProperty);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HeadMenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        HeadRaised = true;
        HeadTracking = false;
        SetWindowPos(window, nullptr, 0, 0, kHeadMenuSize, kHeadMenuSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ToggleFocusRect(window);
        return 0;
    case WM_PAINT:
        PaintHeadMenu(window);
        return 0;
    case WM_LBUTTONDOWN:
        HeadRaised = false;
        HeadTracking = true;
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (HeadTracking) {
            RECT rect;
            GetClientRect(window, &rect);
            const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const bool raised = !PtInRect(&rect, point);
            if (raised != HeadRaised) {
                HeadRaised = raised;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        const bool inside = HeadTracking && !HeadRaised;
        HeadTracking = false;
        ReleaseCapture();
        if (inside)
            OpenHeadMenu(window);
        HeadRaised = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (item >= kFirstHeadItem && item < kFirstHeadItem + kHeadCount) {
            HeadMenuChoice = static_cast<uint16_t>(item - kFirstHeadItem);
            NotifyParent(window);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
