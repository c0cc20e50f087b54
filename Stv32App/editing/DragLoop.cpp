// The frame of the drag loops: the pane's device context set up for
// feedback while the mouse is captured, the mouse point in score units, the
// message pump that keeps playback fed while the button is held, and the
// moving picture of dragged glyphs and texts.

#include "editing/Editing.h"

#include <algorithm>
#include <iterator>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Runs a mouse drag from button press to release on one device context. BeginDrag sets up the
// context and captures the mouse, TrackDrag loops over pointer position, feedback and messages,
// and EndDrag undoes the setup. The steps share DragState, so one drag runs at a time and EndDrag
// needs the context given to BeginDrag. MoveDragImage and FreeDragImage keep their bitmaps in
// DragImage, which EndDrag does not release.
DragStateRecord DragState = {};
DragImageRecord DragImage = {};

namespace {

// Limits a value before it is narrowed: 40000 becomes 32767, where a plain cast would wrap to
// -25536.
int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

constexpr COLORREF kGreyDragPen = RGB(192, 192, 192);
// How long a pass of the pump waits for input when none is there, so that
// a held button does not spin the processor.
constexpr DWORD kIdleWaitMilliseconds = 5;

COLORREF CustomColour(int index)
{
    if (!CurrentColors || index < 0 || index >= 16)
        return RGB(0, 0, 0);
    return CurrentColors->custom[index];
}

// Takes the handle by reference and clears it, so a second call does nothing and MoveDragImage
// knows to build the bitmap again.
void DeleteBitmap(HBITMAP& bitmap)
{
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
}

} // namespace

void BeginDrag(int colorIndex, HDC dc, unsigned flags)
{
    // Starts from an empty state, so EndDrag finds a pen or colours to restore only if this drag
    // set them.
    DragState = DragStateRecord{};
    HWND window = ActiveScoreWindow;
    DragState.pane = window ? GetDlgItem(window, kDisplayPaneId) : nullptr;
    DragState.dc = dc;
    if (!dc)
        return;
    // Pairs with RestoreDC in EndDrag, which also brings back the drawing mode and window origin
    // set below.
    SaveDC(dc);

    HPEN pen = nullptr;
    // Grey wins over the colour index. With neither, the context keeps the pen it has.
    if (flags & kDragGreyPen)
        pen = CreatePen(PS_SOLID, 1, kGreyDragPen);
    else if (colorIndex >= 0)
        pen = CreatePen(PS_SOLID, 1, CustomColour(colorIndex));
    if (pen) {
        DragState.dragPen = pen;
        DragState.oldPen = static_cast<HPEN>(SelectObject(dc, pen));
    }
    // In this mode, drawing the same shape a second time restores the pixels beneath it, so
    // feedback can erase itself by repeating.
    if (flags & kDragInvert)
        SetROP2(dc, R2_NOTXORPEN);
    if (colorIndex >= 0) {
        DragState.oldTextColor = SetTextColor(dc, CustomColour(colorIndex));
        const int background = CurrentColors ? CurrentColors->choice[5] : 0;
        DragState.oldBackColor = SetBkColor(dc, CustomColour(background));
        DragState.coloursSaved = 1;
    }

    if (CurrentView) {
        const ViewState& view = *CurrentView;
        // Kept in score units, so that pointer positions can be compared directly. It is taken
        // once, at the start of the drag.
        DragState.visible[0] = UnscaleX(Clamp16(view.secondRect[0]));
        DragState.visible[1] = UnscaleY(Clamp16(view.secondRect[1]));
        DragState.visible[2] = UnscaleX(Clamp16(view.secondRect[2]));
        DragState.visible[3] = UnscaleY(Clamp16(view.secondRect[3]));
        if (view.windowOrigin[0] != 0 || view.windowOrigin[1] != 0)
            SetWindowOrgEx(dc, view.windowOrigin[0], view.windowOrigin[1], nullptr);
    }
    // With the capture, the pane still gets the button release when the pointer is outside it.
    if (DragState.pane)
        SetCapture(DragState.pane);
}

void EndDrag(HDC dc)
{
    if (dc) {
        if (DragState.dragPen) {
            // A pen must not be deleted while it is selected, so the old one goes back in first.
            SelectObject(dc, DragState.oldPen);
            DeleteObject(DragState.dragPen);
        }
        if (DragState.coloursSaved) {
            SetTextColor(dc, DragState.oldTextColor);
            SetBkColor(dc, DragState.oldBackColor);
        }
    }
    DragState.dragPen = nullptr;
    DragState.oldPen = nullptr;
    DragState.coloursSaved = 0;
    ReleaseCapture();
    if (dc)
        RestoreDC(dc, -1);
}

// Converts in a fixed order: screen to pane, pane to logical, logical to score units. With a
// window origin of 300 and one unit per pixel, pane x 50 becomes 350 before unscaling.
void CursorToScorePoint(int16_t* x, int16_t* y)
{
    POINT point = {0, 0};
    GetCursorPos(&point);
    if (DragState.pane)
        ScreenToClient(DragState.pane, &point);
    if (DragState.dc)
        DPtoLP(DragState.dc, &point, 1);
    if (x)
        *x = UnscaleX(Clamp16(point.x));
    if (y)
        *y = UnscaleY(Clamp16(point.y));
}

// Returns 1 only for the release of the button the drag follows. Other pane messages taken here
// are dropped, not dispatched.
int PollDragMessage(int left)
{
    MSG message;
    const bool took = DragState.pane && PeekMessageW(&message, DragState.pane, 0, 0, PM_REMOVE);
    // Runs on every pass, with or without a mouse message, so playback is served even while the
    // pointer rests.
    ForwardLibraryMessage(kPulseDataRequestMessage, kPulseDataRequestMessage);
    if (!took) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWaitMilliseconds, QS_ALLINPUT);
        return 0;
    }
    return message.message == (left ? WM_LBUTTONUP : WM_RBUTTONUP) ? 1 : 0;
}

int DragPointVisible(int16_t x, int16_t y)
{
    return x >= DragState.visible[0] && x <= DragState.visible[2] && y >= DragState.visible[1] &&
           y <= DragState.visible[3];
}

void TrackDrag(HDC dc, int left, const DragFeedback& feedback, int16_t* x, int16_t* y)
{
    int16_t lastX = x ? *x : 0;
    int16_t lastY = y ? *y : 0;
    // Forces a first drawing even if the pointer has not left its starting point.
    bool drawn = false;
    for (;;) {
        int16_t px, py;
        CursorToScorePoint(&px, &py);
        // Points outside the visible area are skipped, so the feedback stays at the last visible
        // one. From 100,50 to 120,50 and then out of view, the drag reports 120,50.
        if ((!drawn || px != lastX || py != lastY) && DragPointVisible(px, py)) {
            lastX = px;
            lastY = py;
            if (feedback.move)
                feedback.move(dc, px, py, feedback.context);
            drawn = true;
            DrawRulerMarker(ScaleX(px), ScaleY(py));
        }
        if (PollDragMessage(left))
            break;
    }
    // The erase callback runs only if something was drawn.
    if (drawn && feedback.erase)
        feedback.erase(dc, feedback.context);
    if (x)
        *x = lastX;
    if (y)
        *y = lastY;
}

void MoveDragImage(HDC dc, int kind, int width, int height, const void* object, int x, int y)
{
    if (!dc || !object)
        return;
    // The picture and its mask are made on the first move and reused until FreeDragImage. If
    // either cannot be made, nothing is drawn and the next move tries again.
    if (!DragImage.image)
        DragImage.image = DrawObjectImage(dc, kind, width, height, x, y, 0, object);
    if (!DragImage.mask)
        DragImage.mask = DrawObjectImage(dc, kind, width, height, x, y, 1, object);
    if (!DragImage.image || !DragImage.mask)
        return;
    if (DragImage.background) {
        // The old background goes back before the new one is copied; otherwise the copy could
        // contain the picture itself and leave a trail.
        BlitBitmap(dc, DragImage.background, DragImage.lastRect[0], DragImage.lastRect[1], SRCCOPY);
        DeleteBitmap(DragImage.background);
    }
    DragImage.background = DrawObjectImage(dc, kind, width, height, x, y, 2, object);
    BITMAP size = {};
    // The covered size comes from the mask bitmap itself, not from the width and height passed in.
    GetObjectW(DragImage.mask, sizeof size, &size);
    DragImage.lastRect[0] = x;
    DragImage.lastRect[1] = y;
    DragImage.lastRect[2] = x + size.bmWidth;
    DragImage.lastRect[3] = y + size.bmHeight;
    // The AND pass blackens the pixels where the mask is black, and the OR pass then lays the
    // picture into them. The order matters.
    BlitBitmap(dc, DragImage.mask, x, y, SRCAND);
    BlitBitmap(dc, DragImage.image, x, y, SRCPAINT);
}

void FreeDragImage(HDC dc, int restore)
{
    // Must come before the bitmaps are deleted. With restore zero, the picture stays where it was
    // last drawn.
    if (restore && dc && DragImage.background)
        BlitBitmap(dc, DragImage.background, DragImage.lastRect[0], DragImage.lastRect[1], SRCCOPY);
    DeleteBitmap(DragImage.background);
    DeleteBitmap(DragImage.mask);
    DeleteBitmap(DragImage.image);
    std::fill(std::begin(DragImage.lastRect), std::end(DragImage.lastRect), 0);
}
