// Painting that dialogs share: the tooltip of one control and the owner-drawn
// end-of-score button of the measure-range dialogs.

#include "dialogs/Dialogs.h"

#include <commctrl.h>

#include <vector>

#include "frame/Frame.h"
#include "render/Render.h"

namespace {

// Two independent helpers for dialogs: one attaches a tooltip window to a control and leaves it to
// the dialog that owns it, the other repaints a button from its draw record, layer by layer,
// keeping no state between calls.
constexpr int kTooltipCapacity = 4096;
constexpr uint16_t kEndOfScoreBitmap = 707;

} // namespace

int AddDialogTooltip(HWND dialog, int controlId, unsigned stringId)
{
    if (!dialog || controlId == 0)
        return 0;
    HWND control = GetDlgItem(dialog, controlId);
    if (!control)
        return 0;
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tip)
        return 0;
    // Zero-filled, so a string that fails to load gives an empty text; a longer one is cut to 4095
    // characters plus the NUL.
    std::vector<wchar_t> text(kTooltipCapacity, 0);
    LoadStringW(GetModuleHandleW(nullptr), stringId, text.data(), kTooltipCapacity);
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // The tool is identified by the control's window handle, and the tooltip subclasses that
    // control to see its mouse messages, so the dialog needn't relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = GetModuleHandleW(nullptr);
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return 1;
}

void DrawBitmapButton(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->hDC)
        return;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &rect, face);
    DeleteObject(face);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    Draw3DFrame(&rect, dc, pressed ? 0 : 1);
    // A pressed button shifts its picture one pixel right and down: with rect.left 10 it starts at
    // 16 instead of 15.
    const int offset = pressed ? 6 : 5;
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kEndOfScoreBitmap));
    if (bitmap) {
        // SRCAND keeps the face colour under white pixels, so the face must be filled first.
        BlitBitmap(dc, bitmap, rect.left + offset, rect.top + offset, SRCAND);
        DeleteObject(bitmap);
    }
    SelectStockObjects(dc);
}
