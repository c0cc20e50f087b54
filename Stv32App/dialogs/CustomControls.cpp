// The program's own controls of the dialog templates: the shadow button (a
// framed face with a text and a small picture), the colour button (a swatch
// that opens a palette of the 16 colours), the spin button (a pair of arrows
// with auto-repeat) and the head menu (a note-head picture that opens a menu
// of the eight heads). Each tells its parent with WM_COMMAND (its control
// number, notification 0) and the low 16 bits of its own handle.

#include <windows.h>

#include <climits>

#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Four window procedures paint these controls and turn mouse and key input into notifications. A
// control that offers a choice stores it first, in HeadMenuChoice, ColorButtonChoice or the spin
// button's window property, and then calls NotifyParent, so the parent finds it ready while it
// handles WM_COMMAND. The pressed looks of the spin button and the head menu live in flags shared
// by the whole file, that of the shadow button in a property of its window. The colour button
// draws its palette straight onto the screen and runs a message loop of its own until a cell is
// picked.
uint16_t HeadMenuChoice = 0;
uint8_t ColorButtonChoice = 0;
// Borrowed, never freed here. It must point to at least 16 colours, since ColorButtonColour can
// read index 0 to 15; null falls back to the colours PaletteColours finds.
const COLORREF* ColorButtonColours = nullptr;
// Colour shown on the face of the button; a negative index leaves the face without a square.
int ColorButtonFaceIndex = -1;

namespace {

constexpr UINT_PTR kRepeatTimer = 47;
constexpr UINT kRepeatMilliseconds = 250;
constexpr int kSpinWidth = 11;
constexpr int kSpinHeight = 28;
// Rows 0 to 13 belong to the upper arrow, 14 to 27 to the lower one.
constexpr int kSpinHalf = 14;
constexpr int kSpinUpBitmap = 802;
constexpr int kSpinDownBitmap = 803;
constexpr int kHeadMenuSize = 24;
constexpr int kFirstHeadBitmap = 804;
constexpr int kHeadCount = 8;
constexpr int kFirstHeadItem = 1000;
const wchar_t kSpinStateProperty[] = L"State";
const wchar_t kShadowStateProperty[] = L"STATE";
const wchar_t kShadowFontProperty[] = L"FONT";
constexpr int kShadowTextLength = 63;
constexpr int kMenuShadowButtons[] = {1803, 2582};
constexpr int kMenuShadowBitmap = 786;
constexpr int kMoreShadowButton = 1816;
constexpr int kMoreShadowBitmap = 787;
constexpr int kColourCount = 16;

// One instance of each control is up at a time.
bool ShadowMouseDown = false;
// True while neither half is held; SpinUpper then only tells which half was pressed last.
bool SpinReleased = true;
bool SpinUpper = true;
bool HeadRaised = true;
bool HeadTracking = false;

// The message is sent, not posted, so the parent has finished with it on return and may even have
// destroyed the window. Anything the parent reads must be stored before this call.
void NotifyParent(HWND window)
{
    HWND parent = GetParent(window);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0),
                     static_cast<LPARAM>(reinterpret_cast<UINT_PTR>(window) & 0xFFFF));
}

// DrawFocusRect inverts pixels, so a second call on the same rectangle removes the first one's
// outline. That is why gaining and losing the focus share this method.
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

// The face has to be painted before the picture: SRCAND combines the two, so white pixels let the
// face through and black ones stay black.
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

// Ends a press, either on button up or when the timer finds the cursor off the control. The parent
// is not told.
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
    // The remainder keeps the resource number within 804 to 811 whatever is stored: a choice of 9
    // loads 805.
    DrawBitmapResource(dc, kFirstHeadBitmap + (HeadMenuChoice % kHeadCount), 2 + shift, 4 + shift, SRCAND);
    Draw3DFrame(&rect, dc, HeadRaised ? 1 : 0);
    EndPaint(window, &paint);
}

// Shows the heads as bitmap items numbered from 1000. The pick is not returned here but reaches
// the window as WM_COMMAND, where HeadMenuWndProc stores it.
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
        // The menu opens with its top left corner at the button's top right corner.
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.right, rect.top, 0, window, nullptr);
        DestroyMenu(menu);
    }
    // DestroyMenu does not free the bitmaps of its items, and the menu needs them while it is up,
    // so they are deleted last.
    for (HBITMAP bitmap : bitmaps)
        if (bitmap)
            DeleteObject(bitmap);
}

// ---- Shadow ----

bool ShadowPressed(HWND window)
{
    return GetPropW(window, kShadowStateProperty) != nullptr;
}

// The state 0 is stored as a null handle, which ShadowPressed can't tell from a missing property;
// both mean not pressed.
void SetShadowPressed(HWND window, bool pressed)
{
    SetPropW(window, kShadowStateProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(pressed ? 1 : 0)));
}

// The face inside the frame, one pixel right and down: what a press inverts.
RECT ShadowPressRect(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    // A client area of 100 by 30 gives 3, 3, 99, 29.
    InflateRect(&rect, -2, -2);
    OffsetRect(&rect, 1, 1);
    return rect;
}

void PaintShadow(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH face = FaceBrush ? FaceBrush : GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &client, face);
    RECT inner = client;
    InflateRect(&inner, -2, -2);
    // Only the inside turns white; a two-pixel border keeps the face colour.
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    const int id = GetDlgCtrlID(window);
    int bitmap = 0, bitmapX = 0;
    if (id == kMenuShadowButtons[0] || id == kMenuShadowButtons[1]) {
        bitmap = kMenuShadowBitmap;
        bitmapX = client.right - 8;
    } else if (id == kMoreShadowButton) {
        bitmap = kMoreShadowBitmap;
        bitmapX = client.right - 12;
    }
    // The caption is drawn only on the buttons that have a picture; others get just the face and
    // the frame.
    if (bitmap) {
        wchar_t text[kShadowTextLength + 1] = L"";
        const int length = GetWindowTextW(window, text, kShadowTextLength + 1);
        HFONT font = static_cast<HFONT>(GetPropW(window, kShadowFontProperty));
        // Until a WM_SETFONT has stored a font, the system font serves.
        HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, client.left + 2, client.top + 3, text, length);
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
        DrawBitmapResource(dc, bitmap, bitmapX, client.top + 5, SRCCOPY);
    }

    // The frame's shadow falls one pixel right and below the framed rectangle.
    const RECT framed = {client.left, client.top, client.right - 2, client.bottom - 2};
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    DrawShadowFrame(dc, &framed);
    SelectObject(dc, oldPen);
    // The fills above have wiped out the inversion made by BM_SETSTATE, so a pressed button is
    // inverted again, over the same rectangle, which lets the next BM_SETSTATE undo it exactly.
    if (ShadowPressed(window)) {
        const RECT pressed = ShadowPressRect(window);
        InvertRect(dc, &pressed);
    }
    EndPaint(window, &paint);
}

// ---- ColorButton ----

const COLORREF* PaletteColours()
{
    // Colours set for the button come first, then the current set, then those of the preferences.
    if (ColorButtonColours)
        return ColorButtonColours;
    if (CurrentColors)
        return CurrentColors->custom;
    return PreferenceColors.custom;
}

// The square of a colour inside a face: a pen of width w in the colour over
// the rectangle inset by `inset` + w / 2, framed in black at `inset`.
void DrawColourSquare(HDC dc, RECT rect, int inset, int w, COLORREF colour)
{
    if (w < 1)
        w = 1;
    // A pen straddles the line it draws, so the line lies half a pen width further in to make the
    // stroke's outer edge fall on the inset.
    const int centre = inset + w / 2;
    // Too small a face would turn the rectangle inside out, so no square is drawn.
    if (rect.right - rect.left <= 2 * centre || rect.bottom - rect.top <= 2 * centre)
        return;
    HPEN pen = CreatePen(PS_SOLID, w, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, rect.left + centre, rect.top + centre, rect.right - centre, rect.bottom - centre);
    // The pen and brush must be out of the device context before they are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    InflateRect(&rect, -inset, -inset);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

RECT PaletteCellRect(const RECT& palette, int column, int row)
{
    const int left = palette.left + kColorPaletteCell * column;
    const int top = palette.top + kColorPaletteCell * row;
    return {left, top, left + kColorPaletteCell, top + kColorPaletteCell};
}

int CellColourIndex(int cell)
{
    // The colours run backwards: cell 0 at the top left is colour 15, cell 15 at the bottom right
    // is colour 0.
    return kColourCount - 1 - cell;   // cell = 2 * row + column
}

// The cell (2 * row + column) under a screen point, -1 outside all cells.
int PaletteCellAt(const RECT& palette, POINT point)
{
    // Must come before the divisions, which round toward zero and would put a point just left of
    // the palette into column 0.
    if (!PtInRect(&palette, point))
        return -1;
    const int column = (point.x - palette.left) / kColorPaletteCell;
    const int row = (point.y - palette.top) / kColorPaletteCell;
    return 2 * row + column;
}

void DrawPaletteCell(HDC dc, const RECT& palette, int cell, int raised)
{
    // Lets callers pass -1 for no cell, as the tracking does when the cursor enters or leaves the
    // palette.
    if (cell < 0 || cell >= kColourCount)
        return;
    const RECT rect = PaletteCellRect(palette, cell % 2, cell / 2);
    DrawColorSwatch(&rect, CellColourIndex(cell), raised, dc);
}

// Shows the palette on the screen under the button and follows the mouse
// until the next button press; the colour index of the cell it was pressed
// on, or -1 when it was pressed outside the cells (or the capture was lost).
int TrackColorPalette(HWND button)
{
    // Shows the button pressed while the palette is up; RepaintUnderPalette brings the raised look
    // back.
    if (HDC own = GetDC(button)) {
        DrawColorButton(0, button, own);
        ReleaseDC(button, own);
    }
    const RECT palette = ColorPaletteRect(button);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return -1;
    // The black frame lies one pixel outside the cells, and RepaintUnderPalette widens its
    // rectangle by the same pixel.
    RECT frame = palette;
    InflateRect(&frame, 1, 1);
    FrameRect(screen, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(screen, &palette, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int cell = 0; cell < kColourCount; ++cell)
        DrawPaletteCell(screen, palette, cell, 1);
    GdiFlush();

    SetCapture(button);
    int highlighted = -1;
    // No real cursor position equals this, so the first pass already highlights the cell under the
    // mouse.
    POINT last = {LONG_MIN, LONG_MIN};
    auto follow = [&](POINT point) {
        const int cell = PaletteCellAt(palette, point);
        // Drawing only on a change of cell avoids flicker while the mouse moves within one.
        if (cell == highlighted)
            return;
        DrawPaletteCell(screen, palette, highlighted, 1);
        DrawPaletteCell(screen, palette, cell, 0);
        GdiFlush();
        highlighted = cell;
    };
    for (;;) {
        ForwardLibraryNotification();
        // Another window has taken the capture or the button is gone: the palette closes without a
        // choice.
        if (GetCapture() != button || !IsWindow(button)) {
            highlighted = -1;
            break;
        }
        MSG message;
        // Takes only the button's own messages, which include the mouse input while it has the
        // capture. A WM_PAINT would be returned again and again until the window is validated.
        if (PeekMessageW(&message, button, 0, 0, PM_REMOVE)) {
            if (message.message == WM_LBUTTONDOWN) {
                // The press decides by its own position, not by the cursor last polled; message.pt
                // is in screen coordinates, as the palette is.
                follow(message.pt);
                break;
            }
            // Other messages of the button are dropped; a paint waits for
            // the palette to close.
            if (message.message == WM_PAINT)
                ValidateRect(button, nullptr);
            continue;
        }
        POINT cursor;
        if (GetCursorPos(&cursor) && (cursor.x != last.x || cursor.y != last.y)) {
            last = cursor;
            follow(cursor);
        }
        // Sleeps until input arrives or 10 milliseconds pass, so that polling the cursor and the
        // capture does not keep the processor busy.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // If the capture has gone to another window, releasing it here would take it away from that
    // one.
    if (GetCapture() == button)
        ReleaseCapture();
    ReleaseDC(nullptr, screen);
    return highlighted < 0 ? -1 : CellColourIndex(highlighted);
}

// Whatever the palette covered on the screen paints again, the parent
// dialog first, and the button.
void RepaintUnderPalette(HWND button)
{
    RECT covered = ColorPaletteRect(button);
    InflateRect(&covered, 1, 1);
    // With a null window this reaches all windows on the screen. They are only marked for
    // painting; the parent and the button below are painted at once.
    RedrawWindow(nullptr, &covered, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    if (HWND parent = GetParent(button)) {
        RECT inParent = covered;
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&inParent), 2);
        RedrawWindow(parent, &inParent, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

} // namespace

COLORREF ColorButtonColour(int index)
{
    // The mask wraps the index into 0 to 15: 16 reads colour 0, and -1 reads colour 15.
    return PaletteColours()[index & (kColourCount - 1)];
}

void DrawColorButton(int raised, HWND control, HDC dc)
{
    if (!control || !dc)
        return;
    RECT rect;
    GetClientRect(control, &rect);
    FillButtonFace(&rect, raised ? 1 : 0, dc);
    Draw3DFrame(&rect, dc, raised ? 1 : 0);
    if (ColorButtonFaceIndex < 0)
        return;
    // A pressed face moves its square one pixel right and down.
    if (!raised)
        OffsetRect(&rect, 1, 1);
    const int w = (rect.right - rect.left - 12) / 2 + 1;
    DrawColourSquare(dc, rect, 6, w, ColorButtonColour(ColorButtonFaceIndex));
}

void DrawColorSwatch(const RECT* rect, int colourIndex, int raised, HDC dc)
{
    if (!rect || !dc)
        return;
    RECT face = *rect;
    FillButtonFace(&face, raised ? 1 : 0, dc);
    Draw3DFrame(&face, dc, raised ? 1 : 0);
    if (!raised)
        OffsetRect(&face, 1, 1);
    // The same sum as in DrawColorButton, with 8 for the two insets of 4.
    const int w = (face.right - face.left - 8) / 2 + 1;
    DrawColourSquare(dc, face, 4, w, ColorButtonColour(colourIndex));
}

// In screen coordinates. Both the drawing and the later repaint take the palette's place from
// here, so they must agree.
RECT ColorPaletteRect(HWND button)
{
    RECT rect = {};
    GetWindowRect(button, &rect);
    const int left = rect.left + 4, top = rect.bottom + 1;
    return {left, top, left + kColorPaletteWidth, top + kColorPaletteHeight};
}

LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SetShadowPressed(window, false);
        SetPropW(window, kShadowFontProperty, nullptr);
        ShadowMouseDown = false;
        return 0;
    case WM_DESTROY:
        RemovePropW(window, kShadowStateProperty);
        RemovePropW(window, kShadowFontProperty);
        return 0;
    case WM_SETFONT:
        // The font stays the sender's: WM_DESTROY drops the property without deleting it.
        SetPropW(window, kShadowFontProperty, reinterpret_cast<HANDLE>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        // Only marks the window; the paint comes after DefWindowProcW has stored the new text.
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ToggleFocusRect(window);
        return 0;
    case WM_PAINT:
        PaintShadow(window);
        return 0;
    // Flips the state at each message without looking at wParam, so a press and its release must
    // come as a pair.
    case BM_SETSTATE: {
        const RECT pressed = ShadowPressRect(window);
        if (HDC dc = GetDC(window)) {
            InvertRect(dc, &pressed);
            ReleaseDC(window, dc);
        }
        SetShadowPressed(window, !ShadowPressed(window));
        return 0;
    }
    case WM_LBUTTONDOWN:
        ShadowMouseDown = true;
        return 0;
    case WM_LBUTTONUP:
        // A release counts only after a press on this button, not when the mouse was pressed
        // elsewhere and let go here.
        if (ShadowMouseDown)
            NotifyParent(window);
        ShadowMouseDown = false;
        return 0;
    case WM_KEYUP:
        // Space acts when it is let go, so holding it down notifies the parent once.
        if (wParam == VK_SPACE) {
            NotifyParent(window);
            ShadowMouseDown = false;
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ColorButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // Painting draws the raised look; the pressed one is drawn directly by TrackColorPalette.
        DrawColorButton(1, window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Does not return until the palette has closed; -1 leaves the old choice and tells the
        // parent nothing.
        const int picked = TrackColorPalette(window);
        if (picked >= 0) {
            ColorButtonChoice = static_cast<uint8_t>(picked);
            NotifyParent(window);
        }
        // The button may have been destroyed during the tracking or by the parent's answer to the
        // notification.
        if (IsWindow(window))
            RepaintUnderPalette(window);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SpinButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SpinReleased = true;
        SpinUpper = true;
        // The control has a fixed size, whatever the template gives.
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
        // A press anywhere outside the upper half counts as the lower arrow.
        SpinUpper = x >= 0 && x < kSpinWidth && y >= 0 && y < kSpinHalf;
        SpinReleased = false;
        // Gives the parent the direction, 1 for up and 0 for down, so it must be set before the
        // notification.
        SetPropW(window, kSpinStateProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(SpinUpper ? 1 : 0)));
        NotifyParent(window);
        // The first step has been made at once above; further ones follow every 250 milliseconds
        // while the button is held.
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
            // Tested against the whole control, so sliding onto the other arrow goes on repeating
            // in the direction first pressed.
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
        // Needed when the window goes away while an arrow is still held.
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
        // With the capture, moves outside the window still arrive, so the button can rise when the
        // mouse slides off and sink when it returns.
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        if (HeadTracking) {
            RECT rect;
            GetClientRect(window, &rect);
            const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const bool raised = !PtInRect(&rect, point);
            // Repaints only when the mouse crosses the edge.
            if (raised != HeadRaised) {
                HeadRaised = raised;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        // Read before the flags are reset below: the menu opens only if the press began here and
        // the mouse is still over the button.
        const bool inside = HeadTracking && !HeadRaised;
        HeadTracking = false;
        ReleaseCapture();
        if (inside)
            OpenHeadMenu(window);
        // Comes after the menu has closed, so the button looks pressed for as long as the menu is
        // up.
        HeadRaised = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (item >= kFirstHeadItem && item < kFirstHeadItem + kHeadCount) {
            // Item 1003 is head 3. It is stored first because the parent reads it during the
            // notification.
            HeadMenuChoice = static_cast<uint16_t>(item - kFirstHeadItem);
            NotifyParent(window);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
