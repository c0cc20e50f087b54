// The font dialog of the program's text styles: the system font dialog,
// offering the scalable screen fonts, started from a style record and written
// back into it when the user picks a face of the program's font list; and the
// hook that trims and centres the program's common dialogs.

#include "dialogs/Dialogs.h"

#include <commdlg.h>

#include <cwchar>
#include <initializer_list>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Controls of the system font dialog that the program does not use.
constexpr int kStrikeoutBox = 1040;
constexpr int kColorLabel = 1091;
constexpr int kColorList = 1139;

constexpr uint16_t kBold = 1;
constexpr uint16_t kItalic = 2;
constexpr uint16_t kUnderline = 4;

// The tool windows and open entries 16 to 31 other than the frame, disabled
// (enable 0) or enabled again around a font dialog that nobody owns.
void EnableAroundDialog(int enable)
{
    HWND frame = WindowTable[kFrameWindow].window;
    if (enable)
        EnableToolWindows(1);
    for (int index = kStaffSheetWindow; index <= kFrameWindow; ++index) {
        const WindowEntry& entry = WindowTable[index];
        if (entry.open && entry.window && entry.window != frame && IsWindow(entry.window))
            EnableWindow(entry.window, enable ? TRUE : FALSE);
    }
    if (!enable)
        EnableToolWindows(0);
}

// The FontList index of a face name, -1 when the list does not hold it.
int FindListedFace(const wchar_t* face)
{
    if (!FontList || FontListCount <= 0 || !face[0])
        return -1;
    const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!list)
        return -1;
    int found = -1;
    for (int i = 0; i < FontListCount; ++i) {
        if (_wcsicmp(list[i].lfFaceName, face) == 0) {
            found = i;
            break;
        }
    }
    GlobalUnlock(FontList);
    return found;
}

// The dialog's starting font: the record's face of the FontList (when it
// names one) at its size on a screen of `pixelsPerInch`, with its style.
LOGFONTW StartingFont(const TextStyleRecord& style, int pixelsPerInch)
{
    LOGFONTW font = {};
    if (FontList && style.font < static_cast<uint16_t>(FontListCount > 0 ? FontListCount : 0)) {
        if (const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList))) {
            font = list[style.font];
            GlobalUnlock(FontList);
        }
    }
    font.lfHeight = -(style.size * pixelsPerInch / 72);
    font.lfWidth = 0;
    font.lfItalic = (style.style & kItalic) ? TRUE : FALSE;
    font.lfUnderline = (style.style & kUnderline) ? TRUE : FALSE;
    font.lfStrikeOut = FALSE;
    font.lfWeight = (style.style & kBold) ? FW_BOLD : FW_NORMAL;
    return font;
}

// Height plus external leading of a listed font at a point size on a screen
// device context, as the program measures its text styles.
uint16_t MeasureLineHeight(HDC screen, int font, uint16_t size, uint16_t style)
{
    if (!screen)
        return 0;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(font), screen, ScaleY(static_cast<int16_t>(size)), style);
    TEXTMETRICW metrics;
    uint16_t height = 0;
    if (GetTextMetricsW(screen, &metrics))
        height = static_cast<uint16_t>(metrics.tmHeight + metrics.tmExternalLeading);
    if (previous)
        SelectObject(screen, previous);
    return height;
}

} // namespace

UINT_PTR CALLBACK CommonDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message != WM_INITDIALOG)
        return 0;
    for (int id : {kStrikeoutBox, kColorLabel, kColorList})
        if (HWND control = GetDlgItem(dialog, id))
            ShowWindow(control, SW_HIDE);
    RECT area;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &area))
        GetWindowRect(GetDesktopWindow(), &area);
    RECT box;
    if (GetWindowRect(dialog, &box)) {
        const int width = box.right - box.left, height = box.bottom - box.top;
        SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

int ChooseTextFont(HWND owner, TextStyleRecord* style)
{
    if (!style)
        return 0;
    const bool ownerGiven = owner != nullptr;
    if (!ownerGiven)
        owner = WindowTable[kFrameWindow].window;
    if (!ownerGiven)
        EnableAroundDialog(0);

    HDC printer = CreatePrinterDC();
    HDC screen = GetDC(owner);
    LOGFONTW font = StartingFont(*style, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96);

    CHOOSEFONTW choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.hDC = printer;
    choice.lpLogFont = &font;
    choice.Flags = CF_SCREENFONTS | CF_SCALABLEONLY | CF_NOVECTORFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT |
                   CF_ENABLEHOOK;
    choice.lpfnHook = CommonDialogHookProc;
    int written = 0;
    if (ChooseFontW(&choice)) {
        const int index = FindListedFace(font.lfFaceName);
        if (index >= 0) {
            style->font = static_cast<uint16_t>(index);
            style->size = static_cast<uint16_t>(choice.iPointSize / 10);
            style->style = static_cast<uint16_t>((font.lfWeight > 699 ? kBold : 0) | (font.lfItalic ? kItalic : 0) |
                                                 (font.lfUnderline ? kUnderline : 0));
            style->word5 = MeasureLineHeight(screen, index, style->size, style->style);
            written = 1;
        }
    }

    if (screen)
        ReleaseDC(owner, screen);
    if (printer)
        DeleteDC(printer);
    if (!ownerGiven)
        EnableAroundDialog(1);
    return written;
}
