// Print preview: the current score's pages one at a time on a sheet with a
// frame and a drop shadow, in a modal dialog that covers the screen. The page
// is drawn off screen at the score window's fit-page scale and copied onto
// the sheet in one block transfer.

#include "render/Render.h"

#include <cstddef>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

// Shows the current score's pages one by one in a modal dialog nearly as large as the screen.
// ShowPrintPreview opens it, and the dialog procedure starts PreviewPage at the view's current
// page and passes painting and button clicks on. Each paint first computes PreviewPageRect from
// the client size, the paper and the orientation, then draws the page into a bitmap and copies it
// there. Stepping changes PreviewPage and invalidates the rectangle left by the last paint, so
// those two globals are the state that painting and stepping share.
int16_t PreviewPage = 0;
// In client coordinates of the dialog. It is empty until the first paint and computed anew by each
// later one.
RECT PreviewPageRect = {0, 0, 0, 0};

namespace {

constexpr int kButtonBarHeight = 45;     // the area below the buttons starts here
constexpr int kSheetTop = 50;
constexpr int kPortraitBottomGap = 15;   // between the sheet and the client's bottom
constexpr int kPortraitExtraWidth = 15;
constexpr int kLandscapeSideGap = 15;    // kept by a scaled-down landscape sheet
constexpr int kShadowWidth = 5;
constexpr int kShadowOffset = 10;
constexpr int kLetterWidth = 612;
constexpr int kLetterHeight = 792;
constexpr int kPaletteCount = 11;

constexpr UINT kBackButton = 2625;
constexpr UINT kForwardButton = 2624;
constexpr UINT kPageSetupButton = 4;
constexpr UINT kPrintButton = 3;
constexpr int kOrientationPortrait = 1;
constexpr int kOrientationLandscape = 2;
constexpr int16_t kObjectTool = 3;
constexpr uint16_t kGraphicObjectCategory = 5;
constexpr uint16_t kNoteMarkCategory = 8;

// Without a document the count is 0, so the Forward test compares with -1 and the button stays
// off.
int PageCount()
{
    return CurrentDocument ? CurrentDocument->header.pageCount : 0;
}

// The orientation of the current document's PrintRecord; 0 when it has none.
int DocumentOrientation()
{
    // The record must reach past dmOrientation before that field is read. The 0 returned otherwise
    // matches neither orientation, and PreviewSheetRect then leaves the paper unturned and
    // unscaled.
    if (!CurrentDocument || CurrentDocument->printRecordSize < offsetof(DEVMODEW, dmOrientation) + sizeof(short))
        return 0;
    return DocumentPrintRecord(CurrentDocument)->dmOrientation;
}

// Back is on while an earlier page exists, Forward while a later one does.
void EnableStepButtons(HWND dialog)
{
    // A score of one page turns both buttons off: 0 > 0 and 0 < 0 are both false.
    EnableWindow(GetDlgItem(dialog, kBackButton), PreviewPage > 0);
    EnableWindow(GetDlgItem(dialog, kForwardButton), PreviewPage < PageCount() - 1);
}

void ShowPalettes(int show)
{
    for (int index = kFirstPaletteWindow; index < kFirstPaletteWindow + kPaletteCount; ++index) {
        if (show == SW_HIDE) {
            // The table may hold a handle whose window is already gone, so IsWindow is asked as
            // well.
            if (WindowTable[index].window && IsWindow(WindowTable[index].window))
                ShowWindow(WindowTable[index].window, SW_HIDE);
        } else {
            ShowToolWindow(index, 0, show);
        }
    }
}

// The page at the score window's fit-page scale, drawn off screen and copied
// to the sheet's top left, clipped to the sheet.
void DrawPreviewImage(HDC dc, const RECT& client)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    SetTextAlign(memory, TA_BASELINE);
    SetBkMode(memory, TRANSPARENT);
    // As large as the client area, not the sheet. The surplus is cut off by the clip set before
    // the copy.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
    const COLORREF background = ColorDisplayFlag == 1 ? ScoreClassColor(kColorTextBackground)
                                                      : GetSysColor(COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(background);
    RECT whole = {0, 0, width, height};
    // A new bitmap has undefined pixels. It is filled before the view origin is applied, while (0,
    // 0) is still its top-left corner.
    if (brush)
        FillRect(memory, &whole, brush);

    ApplyViewOrigin(memory);
    ViewState& view = *CurrentView;
    RECT clip = client;
    // The clip moves into the coordinates of the view's origin: with an origin of (100, 40), a
    // client of 0 to 800 across becomes 100 to 900.
    OffsetRect(&clip, view.windowOrigin[0], view.windowOrigin[1]);
    if (!view.linearView) {
        // Page view narrows the clip at the left and right of the printable frame only; top and
        // bottom stay those of the client area.
        RECT printable = {view.pageFrame[0], view.pageFrame[1], view.pageFrame[2], view.pageFrame[3]};
        ScaleRect(&printable);
        if (clip.left < printable.left)
            clip.left = printable.left;
        if (clip.right > printable.right)
            clip.right = printable.right;
    }
    if (clip.right > clip.left && clip.bottom > clip.top) {
        ClipToScoreRect(memory, &clip);
        // The staves must be positioned and the page drawn between this call and the ApplyZoom at
        // the end of the block, which puts back the view's previous zoom and scroll.
        ApplyZoom(kZoomFitPage, view.scrollX, view.scrollY);
        PositionPageStaves(static_cast<uint16_t>(PreviewPage));
        DrawPage(&clip, memory, static_cast<uint16_t>(PreviewPage), 0);
        const int32_t hoverX = view.hoverPoint[0], hoverY = view.hoverPoint[1];
        // The guides are drawn only for the object tool, outside two tool categories, and with the
        // hover point inside the client area; its right and bottom edges count as outside.
        if (view.tool == kObjectTool && CurrentToolKind != kGraphicObjectCategory &&
            CurrentToolKind != kNoteMarkCategory && hoverX >= client.left && hoverX < client.right &&
            hoverY >= client.top && hoverY < client.bottom) {
            FindStaffAtPoint(hoverX, hoverY);
            XorLedgerGuides(view.currentEntry, memory, hoverX, hoverY);
        }
        ApplyZoom(static_cast<int16_t>(view.previousZoom), view.previousScrollX, view.previousScrollY);
    }

    if (bitmap) {
        // Keeps the client-sized bitmap off the button bar and the grey surround. After the copy
        // the clip goes back to the client area, because the shadow lies outside the sheet.
        ClipToScoreRect(dc, &PreviewPageRect);
        // The bitmap's top-left pixel is the logical point of the memory
        // context's window origin.
        POINT origin = {0, 0};
        GetWindowOrgEx(memory, &origin);
        BitBlt(dc, PreviewPageRect.left, PreviewPageRect.top, width, height, memory, origin.x, origin.y, SRCCOPY);
        ClipToScoreRect(dc, &client);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    if (brush)
        DeleteObject(brush);
}

void PaintPreview(HWND dialog)
{
    PAINTSTRUCT paint;
    // The device context returned here is not used, but the call is needed: it validates the
    // update region, without which WM_PAINT would keep arriving.
    BeginPaint(dialog, &paint);
    // The whole client area is drawn, whatever the update region.
    HDC dc = GetDC(dialog);
    const int saved = SaveDC(dc);

    RECT client;
    GetClientRect(dialog, &client);
    RECT area = client;
    area.top += kButtonBarHeight;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The separating line lies one pixel above the grey area, at y = 44 for a bar of 45.
    MoveToEx(dc, area.left, area.top - 1, nullptr);
    LineTo(dc, area.right, area.top - 1);
    SelectObject(dc, oldPen);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));

    const SIZE paper = GetPaperSizeInPoints();
    // Must precede DrawPreviewImage, which takes the copy's target and clip from this rectangle.
    PreviewPageRect = PreviewSheetRect(client.right - client.left, client.bottom - client.top, paper.cx, paper.cy,
                                       DocumentOrientation());
    FillRect(dc, &PreviewPageRect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Without a view the sheet stays blank.
    if (CurrentView)
        DrawPreviewImage(dc, client);

    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &PreviewPageRect, black);
    const RECT& sheet = PreviewPageRect;
    // Two black strips make the shadow, each starting 10 pixels in from the sheet's corner. A
    // sheet from (100, 50) to (712, 842) gets one from (712, 60) to (717, 842) and one from (110,
    // 842) to (717, 847).
    const RECT right = {sheet.right, sheet.top + kShadowOffset, sheet.right + kShadowWidth, sheet.bottom};
    const RECT below = {sheet.left + kShadowOffset, sheet.bottom, sheet.right + kShadowWidth,
                        sheet.bottom + kShadowWidth};
    FillRect(dc, &right, black);
    FillRect(dc, &below, black);

    EndPaint(dialog, &paint);
    RestoreDC(dc, saved);
    ReleaseDC(dialog, dc);
    DeleteObject(pen);
}

void StepPage(HWND dialog, int step)
{
    // A step past the first or last page changes nothing and repaints nothing.
    if ((step < 0 && PreviewPage > 0) || (step > 0 && PreviewPage < PageCount() - 1)) {
        PreviewPage = static_cast<int16_t>(PreviewPage + step);
        // No background erase is asked for, since PaintPreview covers the whole client area itself
        // and erasing would only flicker.
        InvalidateRect(dialog, &PreviewPageRect, FALSE);
    }
    EnableStepButtons(dialog);
}

} // namespace

RECT PreviewSheetRect(int clientWidth, int clientHeight, int paperWidth, int paperHeight, int orientation)
{
    // A paper without a size (the custom paper code) is shown as US Letter,
    // as every paper the program does not know.
    if (paperWidth <= 0 || paperHeight <= 0) {
        paperWidth = kLetterWidth;
        paperHeight = kLetterHeight;
    }
    int w = paperWidth, h = paperHeight;
    if (orientation == kOrientationLandscape) {
        w = paperHeight;
        h = paperWidth;
    }
    RECT sheet = {(clientWidth - w) / 2, kSheetTop, 0, kSheetTop + h};
    sheet.right = sheet.left + w;

    if (orientation == kOrientationPortrait) {
        // The sheet fills the height, also when the paper is small.
        int fitted = clientHeight - kSheetTop - kPortraitBottomGap;
        // Keeps the divisor below from being zero or negative when the client is less than 66
        // pixels high.
        if (fitted < 1)
            fitted = 1;
        sheet.bottom = kSheetTop + fitted;
        // For Letter in a client of 1024 by 768, fitted is 703 and the width 612 * 703 / 792 =
        // 543. The extra 15 make it 558, and centring gives a sheet from 233 to 791.
        const float ratio = static_cast<float>(h) / static_cast<float>(fitted);
        const float scaled = static_cast<float>(w) / ratio;
        sheet.right = sheet.left + static_cast<int>(scaled) + kPortraitExtraWidth;
    } else if (orientation == kOrientationLandscape && (w >= clientWidth || h >= clientHeight)) {
        // Scaled down, both sides by one ratio, to fit below the buttons.
        const int64_t roomWidth = clientWidth - 2 * kLandscapeSideGap > 0 ? clientWidth - 2 * kLandscapeSideGap : 0;
        const int64_t roomHeight = clientHeight - kSheetTop - kPortraitBottomGap > 0
                                       ? clientHeight - kSheetTop - kPortraitBottomGap
                                       : 0;
        int64_t scaledWidth, scaledHeight;
        // Compares the proportions of sheet and room by cross-multiplying, free of rounding.
        // Letter on its side, 792 by 612, in a client of 1024 by 600 has room for 994 by 535;
        // 423720 <= 608328, so the height decides and the sheet becomes 692 by 535.
        if (w * roomHeight <= h * roomWidth) {
            scaledHeight = roomHeight;
            scaledWidth = w * roomHeight / h;
        } else {
            scaledWidth = roomWidth;
            scaledHeight = h * roomWidth / w;
        }
        sheet.right = sheet.left + static_cast<LONG>(scaledWidth);
        sheet.bottom = sheet.top + static_cast<LONG>(scaledHeight);
    }

    // Scaling may have changed the width, so the sheet is centred again; the width is taken before
    // left moves.
    const int sheetWidth = sheet.right - sheet.left;
    sheet.left = (clientWidth - sheetWidth) / 2;
    sheet.right = sheet.left + sheetWidth;
    return sheet;
}

INT_PTR CALLBACK PrintPreviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        ShowPalettes(SW_HIDE);
        // On a screen 1080 high the dialog is 1045 high and spans 30 to 1075.
        SetWindowPos(dialog, nullptr, 0, 30, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 35,
                     SWP_NOZORDER | SWP_NOREDRAW);
        // Set before EnableStepButtons, which reads it.
        PreviewPage = CurrentView ? static_cast<int16_t>(CurrentView->currentPage) : 0;
        EnableStepButtons(dialog);
        return 1;
    case WM_PAINT:
        PaintPreview(dialog);
        return 0;
    case WM_CTLCOLORDLG:
        // For this message a dialog procedure returns the brush itself, not a handled flag.
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            // EndDialog only marks the dialog for closing, so the palettes and the focus are still
            // restored here, before the procedure returns. The Esc key arrives as IDCANCEL too.
            EndDialog(dialog, 0);
            ShowPalettes(SW_SHOWNORMAL);
            if (ActiveScoreWindow)
                SetFocus(ActiveScoreWindow);
            return 1;
        case kPrintButton:
            PrintScore(dialog, 0);
            return 0;
        case kPageSetupButton:
            PageSetupCommand(dialog);
            return 0;
        case kBackButton:
            StepPage(dialog, -1);
            return 0;
        case kForwardButton:
            StepPage(dialog, 1);
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

int ShowPrintPreview()
{
    // The dialog is modal, so the saved help context is put back only once the preview has closed.
    // The result is 1 however it ended.
    const uint32_t savedHelp = HelpContext;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPrintPreviewDialog), ActiveScoreWindow,
                    PrintPreviewDlgProc, 0);
    HelpContext = savedHelp;
    return 1;
}
