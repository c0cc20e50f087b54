// Printing: the common Print dialog on the current score, a changed printer
// taken over, and the chosen pages drawn by the page renderer at the
// printer's resolution while the Printing box offers Cancel.

#include "render/Render.h"

#include <cstring>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/PrintSeam.h"
#include "render/RenderState.h"

// Runs a print job from the Print dialog to the last sheet. PrintScore fills the dialog from the
// score's PrintRecord, takes over a changed printer, switches the shared scale, colour and view
// state to the printer and calls PrintPages, then puts that state back. PrintPages moves the
// view's page frame over the page sheet by sheet, has DrawPage draw it and restores the frame.
// PrintingState links the job to its Cancel button: PrintingBoxProc sets it, and PrintAbortProc
// and the print loops read it. PrintPages relies on ScreenScale already holding the printer's dots
// per inch, so it has to run inside PrintScore's switch-over.
uint8_t PostScriptFlag = 0;
uint16_t PrintingState = kPrintingIdle;
uint16_t PrintingPageIndex = 0;
uint16_t PrintingCopies = 1;
HWND PrintingBoxWindow = nullptr;

#if defined(__i386__)
// The 32-bit Print dialog record, byte-packed.
static_assert(sizeof(PRINTDLGW) == 66, "PRINTDLGW is 66 bytes in the 32-bit build");
#endif

namespace {

constexpr uint32_t kPrintHelpTopic = 184;
constexpr uint8_t kPreferencePrintInColor = 0x20;
constexpr size_t kTechnologyBufferSize = 260;
constexpr char kPostScript[] = "PostScript";   // compared with its terminating zero
constexpr int kSelectionRowMargin = 16;
constexpr int32_t kWidestSelection = 32000;
constexpr int kFirstToolWindow = kStaffSheetWindow;   // tool windows and the frame: 16 to 31
constexpr int kLastToolWindow = kFrameWindow;

// Alerts and the texts that end them.
constexpr int16_t kAlertLowMemory = 3;
constexpr int16_t kAlertPrinterInit = 14;
constexpr int16_t kEndingContinuePrinting = 15;
constexpr int16_t kAlertPrintingFailed = 23;
constexpr int16_t kAlertLowDisk = 24;

// The smallest device-mode block StatedDeviceModeSize accepts: the fixed fields up to and
// including dmPrintQuality, 92 bytes in the wide layout.
constexpr size_t kDevModeFieldsEnd = offsetof(DEVMODEW, dmPrintQuality) + sizeof(short);

void ShowPrinterInitError()
{
    ShowProblemMessage(kAlertPrinterInit, kAlertPrintingFailed, nullptr);
}

RECT FrameRect(const ViewState& view)
{
    return RECT{view.pageFrame[0], view.pageFrame[1], view.pageFrame[2], view.pageFrame[3]};
}

void SetFrameRect(ViewState& view, const RECT& rect)
{
    view.pageFrame[0] = rect.left;
    view.pageFrame[1] = rect.top;
    view.pageFrame[2] = rect.right;
    view.pageFrame[3] = rect.bottom;
}

// The job's name: the score's file path, or its window's title up to the
// first parenthesis.
void DocumentName(wchar_t* name, size_t capacity)
{
    name[0] = 0;
    // An open file decides the name alone: if it has no path the name stays empty, and the window
    // title is not tried.
    if (CurrentFile) {
        if (const wchar_t* path = CurrentFile->GetFilePath()) {
            wcsncpy(name, path, capacity - 1);
            name[capacity - 1] = 0;
        }
        return;
    }
    if (CurrentDocumentIndex < kMaxDocuments && WindowTable[CurrentDocumentIndex].window) {
        GetWindowTextW(WindowTable[CurrentDocumentIndex].window, name, static_cast<int>(capacity));
        // Cuts at whichever parenthesis comes first and keeps what stands before it, spaces
        // included: "Sonata (2)" becomes "Sonata ".
        if (wchar_t* cut = wcspbrk(name, L"()"))
            *cut = 0;
    }
}

// Whether two blocks hold the same bytes.
bool SameBlocks(HGLOBAL a, HGLOBAL b)
{
    // Two missing blocks count as equal, one missing block as different. A block that cannot be
    // locked also counts as different.
    if (!a || !b)
        return a == b;
    const SIZE_T size = GlobalSize(a);
    if (size != GlobalSize(b))
        return false;
    const void* x = GlobalLock(a);
    const void* y = GlobalLock(b);
    const bool same = x && y && memcmp(x, y, size) == 0;
    if (x)
        GlobalUnlock(a);
    if (y)
        GlobalUnlock(b);
    return same;
}

// The size a device-mode block states (fixed part plus driver part), 0 when
// the block is shorter than that.
size_t StatedDeviceModeSize(HGLOBAL block)
{
    // The length is checked before dmSize is read, so a short block is never read past its end.
    // With 300 bytes available, a dmSize of 220 and 60 driver bytes give 280, while 100 driver
    // bytes would state 320 and give 0.
    const SIZE_T available = GlobalSize(block);
    auto* mode = available >= kDevModeFieldsEnd ? static_cast<const DEVMODEW*>(GlobalLock(block)) : nullptr;
    if (!mode)
        return 0;
    const size_t stated = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
    GlobalUnlock(block);
    return stated <= available && stated >= kDevModeFieldsEnd ? stated : 0;
}

// Copies a device-mode block into the current document's PrintRecord, never
// past the record.
void CopyIntoPrintRecord(HGLOBAL block)
{
    const void* mode = GlobalLock(block);
    if (!mode)
        return;
    const size_t size = GlobalSize(block);
    const size_t recordSize = CurrentDocument->printRecordSize;
    // The smaller size wins: a 200-byte block copied into a 280-byte record leaves the record's
    // last 80 bytes as they were.
    memcpy(DocumentPrintRecord(CurrentDocument), mode, size < recordSize ? size : recordSize);
    GlobalUnlock(block);
}

// Tells whether the block differs from the score's PrintRecord in size or content. The size test
// comes first, so memcmp runs only on equal lengths and stays inside the record. A block that
// cannot be locked counts as unchanged, and nothing is then taken over.
bool DiffersFromPrintRecord(HGLOBAL block)
{
    const void* mode = GlobalLock(block);
    if (!mode)
        return false;
    const size_t size = GlobalSize(block);
    const bool differs = size != CurrentDocument->printRecordSize ||
                         memcmp(mode, DocumentPrintRecord(CurrentDocument), size) != 0;
    GlobalUnlock(block);
    return differs;
}

// Page metrics come from the current printer, so callers store the new device mode first. The
// systems are then laid out on those metrics before the repaint is asked for.
void RelayOutForPrinter()
{
    ComputePageMetrics();
    LayOutPageSystems(0);
    InvalidateScore();
}

// Takes over what the Print dialog returned: another printer replaces the
// program's; a changed device mode of the same printer becomes the score's.
void AdoptDialogPrinter(PRINTDLGW& dialog)
{
    if (dialog.hDevNames && !SameBlocks(dialog.hDevNames, PrinterDeviceNames)) {
        if (PrinterDeviceNames)
            GlobalFree(PrinterDeviceNames);
        PrinterDeviceNames = dialog.hDevNames;
        // A handle taken over is cleared in the dialog record, because FreeDialogBlocks frees
        // whatever is still there.
        dialog.hDevNames = nullptr;
        const size_t stated = dialog.hDevMode ? StatedDeviceModeSize(dialog.hDevMode) : 0;
        if (stated) {
            if (PrinterDeviceMode)
                GlobalFree(PrinterDeviceMode);
            PrinterDeviceMode = dialog.hDevMode;
            // The size is kept in 16 signed bits, so a stated 40000 is held as 32767.
            PrintRecordSize = static_cast<int16_t>(stated > 32767 ? 32767 : stated);
        }
        RebuildFontList();
        if (stated) {
            CopyIntoPrintRecord(PrinterDeviceMode);
            RelayOutForPrinter();
            dialog.hDevMode = nullptr;   // now the program's
        }
        return;
    }
    // Same printer: only the score's PrintRecord changes, and only if the returned mode states
    // exactly the size in use. The block stays the dialog's and is freed by FreeDialogBlocks.
    if (dialog.hDevMode && DiffersFromPrintRecord(dialog.hDevMode) &&
        StatedDeviceModeSize(dialog.hDevMode) == static_cast<size_t>(PrintRecordSize) && PrintRecordSize > 0) {
        CopyIntoPrintRecord(dialog.hDevMode);
        RelayOutForPrinter();
    }
}

void FreeDialogBlocks(PRINTDLGW& dialog)
{
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    dialog.hDevMode = nullptr;
    dialog.hDevNames = nullptr;
}

// The pages' selection rectangles, united, moved by the printer's offsets and
// in device units.
RECT SelectionBounds(int first, int last, int ox, int oy)
{
    RECT bounds = {0, 0, 0, 0};
    for (int p = first; p <= last; ++p) {
        RECT rect = GetSelectionRectOnPage(static_cast<uint16_t>(p));
        if (IsRectEmpty(&rect))
            continue;
        // The offsets are in points, so they are taken off before the rectangle is scaled to
        // device units.
        OffsetRect(&rect, -ox, -oy);
        ScaleRect(&rect);
        UnionRect(&bounds, &bounds, &rect);
    }
    return bounds;
}

} // namespace

// Joins the ranges' rectangles in page points; the result is empty without a selection, without
// the page, or when no range touches it. Ranges with bit 2 of rangeByte1 are worked out from the
// systems' edges and staff rows, the others bring a ready highlight rectangle.
RECT GetSelectionRectOnPage(uint16_t page)
{
    RECT result = {0, 0, 0, 0};
    PageNode* pageNode = CurrentSelection ? GetPageNode(static_cast<int16_t>(page)) : nullptr;
    if (!pageNode)
        return result;
    const int firstSystem = pageNode->firstSystem;
    // The end is exclusive: a first system of 4 and a count of 3 cover systems 4 to 6.
    const int endSystem = firstSystem + pageNode->systemCount;
    const int count = CurrentSelection->rangeCount < kMaxSelectionRanges ? CurrentSelection->rangeCount
                                                                         : kMaxSelectionRanges;
    for (int i = 0; i < count; ++i) {
        const SelectionRange& range = CurrentSelection->ranges[i];
        if (range.rangeByte1 & 2) {
            // Whole staff rows from the range's system on.
            for (int s = firstSystem > range.system ? firstSystem : range.system; s < endSystem; ++s) {
                SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
                SystemStaffEntry* entry =
                    system ? FindRowEntry(system, static_cast<uint8_t>(range.staff), static_cast<uint8_t>(range.row))
                           : nullptr;
                if (!entry)
                    continue;
                int32_t right = SystemRightEdge(system);
                RECT rect = {SystemLeftEdge(system), entry->top - kSelectionRowMargin,
                             right < kWidestSelection ? right : kWidestSelection, entry->bottom + kSelectionRowMargin};
                UnionRect(&result, &result, &rect);
            }
        } else if (range.system >= firstSystem && range.system < endSystem) {
            RECT rect = {range.highlight[0], range.highlight[1], range.highlight[2], range.highlight[3]};
            if (!IsRectEmpty(&rect))
                UnionRect(&result, &result, &rect);
        }
    }
    return result;
}

// GDI calls this during the job, and a zero return stops it. The loop takes messages for every
// window of the thread, which is how a click on Cancel reaches PrintingBoxProc while PrintPages is
// busy. The state is tested before each message, so the rest of the queue is left alone once
// Cancel is handled. Without a box no messages are taken.
BOOL CALLBACK PrintAbortProc(HDC dc, int code)
{
    (void)dc;
    (void)code;
    MSG message;
    while (PrintingState == kPrintingActive && PrintingBoxWindow &&
           PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(PrintingBoxWindow, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return PrintingState == kPrintingActive;
}

// Cancel only marks the job as cancelled and disables the button; the print loops stop at their
// next test of PrintingState. The window stays until PrintScore destroys it.
INT_PTR CALLBACK PrintingBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        SetWindowTextW(dialog, L"Cancelling Printing...");
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        PrintingState = kPrintingCancelled;
        return TRUE;
    }
    return FALSE;
}

// Pages are 0-based and `last` is included. The caller keeps ownership of dc. A cancelled job also
// returns 1, since only errors give 0.
int PrintPages(HDC dc, int first, int last, int selection)
{
    const PrintProcs& procs = CurrentPrintProcs();
    PrintingState = kPrintingActive;
    if (!CurrentDocument || !CurrentView) {
        PrintingState = kPrintingIdle;
        return 0;
    }
    if (procs.setAbortProc(dc, PrintAbortProc) <= 0) {
        ShowPrinterInitError();
        PrintingState = kPrintingIdle;
        return 0;
    }
    ViewState& view = *CurrentView;
    const RECT saved = FrameRect(view);
    RECT margin = saved;
    int kx = ScreenScale.factorX, ky = ScreenScale.factorY;
    const int percent = CurrentDocument->header.printScale;
    // A print scale of 0 counts as 100 percent.
    if (percent != 0 && percent != 100) {
        kx = MulDiv(kx, percent, 100);
        ky = MulDiv(ky, percent, 100);
    }
    // Converts the unprintable edge from device dots to page points. At 600 dots per inch an
    // offset of 150 dots is 150 * 72 / 600 = 18 points; at 50 percent notation size kx is 300 and
    // the same edge is 36 points.
    const int ox = kx > 0 ? MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETX), 72, kx) : 0;
    const int oy = ky > 0 ? MulDiv(GetDeviceCaps(dc, PHYSICALOFFSETY), 72, ky) : 0;
    // The printer context's origin is the corner of the printable area, not of the paper, so the
    // frame moves left and up by the offsets to land at its true place on the sheet.
    OffsetRect(&margin, -ox, -oy);

    wchar_t name[MAX_PATH] = L"";
    DocumentName(name, MAX_PATH);

    if (selection && PostScriptFlag) {
        RECT bounds = SelectionBounds(first, last, ox, oy);
        // Only the size of the united selection is passed on; the box itself starts at (0, 0).
        RECT box = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
        procs.escape(dc, SET_BOUNDS, sizeof box, reinterpret_cast<LPCSTR>(&box), nullptr);
    }

    DOCINFOW info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name;
    // Starting the document comes before tool windows are disabled and the frame is moved, so a
    // failure here has only the state to reset.
    if (procs.startDoc(dc, &info) <= 0) {
        ShowPrinterInitError();
        PrintingState = kPrintingIdle;
        return 0;
    }

    // PrintAbortProc dispatches messages for the whole thread, so an enabled tool window could act
    // on the score in the middle of the job. The array remembers which ones to enable again.
    bool disabled[kWindowTableEntries] = {};
    for (int i = kFirstToolWindow; i <= kLastToolWindow; ++i) {
        if (WindowTable[i].open && WindowTable[i].window) {
            EnableWindow(WindowTable[i].window, FALSE);
            disabled[i] = true;
        }
    }

    bool error = false;
    int result = 1;
    const int copies = PrintingCopies > 0 ? PrintingCopies : 1;
    // The whole page range is repeated for each copy: two copies of pages 1 to 3 come out as 1, 2,
    // 3, 1, 2, 3. A count of 0 prints once.
    for (int copy = 0; copy < copies && !error && PrintingState == kPrintingActive; ++copy) {
        for (int p = first; p <= last && !error && PrintingState == kPrintingActive; ++p) {
            PrintingPageIndex = static_cast<uint16_t>(p);
            RECT region = margin;
            if (selection) {
                region = GetSelectionRectOnPage(static_cast<uint16_t>(p));
                // A page the selection does not touch is passed over before a sheet is started, so
                // it leaves no blank paper.
                if (IsRectEmpty(&region))
                    continue;
                OffsetRect(&region, -ox, -oy);
            }
            if (PrintingBoxWindow)
                SetDlgItemInt(PrintingBoxWindow, kPrintingPageField, static_cast<UINT>(p + 1), FALSE);
            // The sheet loop below shifts the frame, so every page begins again from the
            // offset-corrected one.
            SetFrameRect(view, margin);
            PositionPageStaves(static_cast<uint16_t>(p));
            const int sheets = view.pageHeightCount > 1 ? view.pageHeightCount : 1;
            for (int sheet = 0; sheet < sheets && !error && PrintingState == kPrintingActive; ++sheet) {
                const RECT frame = FrameRect(view);
                RECT visible;
                // A sheet is started only if the frame and the wanted region overlap.
                if (IntersectRect(&visible, &frame, &region)) {
                    result = procs.startPage(dc);
                    if (result <= 0) {
                        error = true;
                        break;
                    }
                    SetPrinterMapping(dc, 0);
                    POINT origin = {0, 0};
                    if (selection) {
                        GetWindowOrgEx(dc, &origin);
                        // Moves the window origin so that the selection's corner prints where the
                        // frame's corner would. With frame.left at 36 and region.left at 136, the
                        // origin moves by 100 points and the selection starts at 36.
                        SetWindowOrgEx(dc, origin.x + ScaleWideX(region.left - frame.left),
                                       origin.y + ScaleWideY(region.top - frame.top), nullptr);
                    }
                    RECT clip = visible;
                    ScaleRect(&clip);
                    // The clip rectangle is in logical units, so it is set after the origin has
                    // moved and shifts along with it.
                    ClipToScoreRect(dc, &clip);
                    LayOutPageSystems(0);
                    PositionPageStaves(static_cast<uint16_t>(p));
                    RECT drawn = frame;
                    ScaleRect(&drawn);
                    DrawPage(&drawn, dc, static_cast<uint16_t>(p), 0);
                    // The origin and the clip region are put back before the page ends, so neither
                    // carries over to the next sheet.
                    if (selection)
                        SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
                    SelectClipRgn(dc, nullptr);
                    result = procs.endPage(dc);
                    if (result < 0) {
                        error = true;
                        break;
                    }
                }
                RECT next = FrameRect(view);
                // The next sheet shows the part of the page one page height further down: with a
                // height of 700, a frame top of 36 becomes -664. Left and right come from the
                // frame at the start of this sheet, whatever the layout calls left in the view.
                OffsetRect(&next, 0, -view.pageHeight);
                next.left = frame.left;
                next.right = frame.right;
                SetFrameRect(view, next);
                if (selection) {
                    region.top -= view.pageHeight;
                    region.bottom -= view.pageHeight;
                }
            }
        }
    }

    if (!error && PrintingState == kPrintingActive) {
        result = procs.endDoc(dc);
        if (result <= 0) {
            error = true;
            ShowProblemMessage(kAlertPrintingFailed, -1, nullptr);
            procs.abortDoc(dc);
        }
    } else {
        // A cancel seen by the loops arrives here with error unset, so the document is dropped
        // without an alert. After an error, result still holds the code of the failing page call
        // and chooses the text.
        if (error) {
            if (result == SP_OUTOFDISK)
                ShowProblemMessage(kAlertLowDisk, kEndingContinuePrinting, nullptr);
            else if (result == SP_OUTOFMEMORY)
                ShowProblemMessage(kAlertLowMemory, kEndingContinuePrinting, nullptr);
            else
                ShowProblemMessage(kAlertPrintingFailed, -1, nullptr);
        }
        procs.abortDoc(dc);
    }

    for (int i = kFirstToolWindow; i <= kLastToolWindow; ++i)
        if (disabled[i] && WindowTable[i].window)
            EnableWindow(WindowTable[i].window, TRUE);
    // The view gets its own frame back whether the job succeeded, failed or was cancelled.
    SetFrameRect(view, saved);
    LayOutPageSystems(0);
    PrintingState = kPrintingIdle;
    return error ? 0 : 1;
}

// The steps depend on their order: the dialog's printer is adopted before its leftover blocks are
// freed, and the shared state is saved before it is switched to the printer. Every return before
// that switch leaves scale, colour and view mode untouched.
int PrintScore(HWND owner, int selection)
{
    if (!CurrentDocument || !CurrentView || !CurrentSelection)
        return 0;
    ScoreDocument* doc = CurrentDocument;
    const int pageCount = doc->header.pageCount > 0 ? doc->header.pageCount : 1;

    PRINTDLGW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    if (selection)
        dialog.Flags |= PD_SELECTION;
    else if (!(CurrentSelection->rangeCount > 0 && !CurrentSelection->wholeScore))
        dialog.Flags |= PD_NOSELECTION;
    dialog.nMinPage = 1;
    dialog.nMaxPage = static_cast<WORD>(pageCount);
    dialog.nFromPage = 1;
    dialog.nToPage = static_cast<WORD>(pageCount);
    if (PrintRecordSize > 0) {
        // The dialog reads the size the printer's device mode has; the record
        // may be shorter.
        dialog.hDevMode = CopyIntoBlock(DocumentPrintRecord(doc), doc->printRecordSize, static_cast<size_t>(PrintRecordSize));
        if (!dialog.hDevMode)
            return 8;
    }
    dialog.hDevNames = DuplicateBlock(PrinterDeviceNames);
    if (auto* copy = dialog.hDevNames ? static_cast<DEVNAMES*>(GlobalLock(dialog.hDevNames)) : nullptr) {
        // With this bit set the dialog compares the names with the system's default printer and
        // fails if they differ. Only the copy is changed, not PrinterDeviceNames.
        copy->wDefault &= static_cast<WORD>(~DN_DEFAULTPRN);
        GlobalUnlock(dialog.hDevNames);
    }
    const uint32_t savedHelp = HelpContext;
    HelpContext = kPrintHelpTopic;
    const BOOL chosen = CurrentPrintProcs().printDialog(&dialog);
    HelpContext = savedHelp;
    if (!chosen) {
        FreeDialogBlocks(dialog);
        if (dialog.hDC)
            DeleteDC(dialog.hDC);
        // Cancel and failure both end here; a nonzero extended error tells them apart.
        return CurrentPrintProcs().dialogError() ? -1004 : 0;
    }
    AdoptDialogPrinter(dialog);
    FreeDialogBlocks(dialog);
    HDC dc = dialog.hDC;
    if (!dc) {
        ShowPrinterInitError();
        return 1;
    }

    // The box is modeless, so printing runs on while it shows. If it cannot be created the handle
    // is null, and the job prints without a page number or a Cancel button.
    PrintingBoxWindow = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPrintingBoxDialog), nullptr,
                                           PrintingBoxProc, 0);
    UpdateToolCursor(1);

    int first = 0, last = pageCount - 1;
    // The dialog counts pages from 1 and the renderer from 0: pages 3 to 5 become 2 to 4. A field
    // of 0 keeps the default end, and `last` never passes the final page.
    if (dialog.Flags & PD_PAGENUMS) {
        if (dialog.nFromPage)
            first = dialog.nFromPage - 1;
        if (dialog.nToPage)
            last = dialog.nToPage - 1;
        if (last > pageCount - 1)
            last = pageCount - 1;
    }
    const int selectionOnly = (dialog.Flags & PD_SELECTION) ? 1 : 0;
    PrintingCopies = dialog.nCopies;

    EndPendingEdit();

    ViewState& view = *CurrentView;
    // Pages are printed from the page view; the flag remembers to switch the linear view on again
    // afterwards.
    const bool linear = view.linearView != 0;
    if (linear)
        ToggleLinearView();

    const ScaleFactorSet savedScale = ScreenScale;
    const uint8_t savedColor = ColorDisplayFlag;
    PrintingFlag = 1;
    // From here on points are scaled to the printer: at 600 dots per inch, 72 points become 600
    // dots. PrintPages reads these factors for its offsets.
    ScreenScale = ScaleFactorSet{static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSX)), 0,
                                 static_cast<int16_t>(GetDeviceCaps(dc, LOGPIXELSY)), 0};
    ColorDisplayFlag = (PreferenceDisplay & kPreferencePrintInColor) ? 1 : 0;
    SetPrinterMapping(dc, 0);

    char technology[kTechnologyBufferSize] = {};
    CurrentPrintProcs().escape(dc, GETTECHNOLOGY, 0, nullptr, technology);
    // The comparison covers the terminating zero, so a longer name that merely begins with
    // "PostScript" does not match. The buffer starts zeroed, so a driver that writes nothing
    // leaves the flag at 0.
    PostScriptFlag = memcmp(technology, kPostScript, sizeof kPostScript) == 0 ? 1 : 0;

    const int printed = PrintPages(dc, first, last, selectionOnly);

    PostScriptFlag = 0;
    PrintingFlag = 0;
    // Stock objects replace the score's font, pen and brush before the context goes, so that no
    // cached font is still selected in it.
    SelectStockObjects(dc);
    DeleteDC(dc);
    ScreenScale = savedScale;
    ColorDisplayFlag = savedColor;
    if (PrintingBoxWindow)
        DestroyWindow(PrintingBoxWindow);
    PrintingBoxWindow = nullptr;
    if (linear)
        ToggleLinearView();

    // PrintPages made its last layout while ScreenScale was still the printer's, so the systems
    // and the current page's staves are laid out again at the screen's scale.
    LayOutPageSystems(0);
    PositionPageStaves(view.currentPage);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return printed ? 0 : 1;
}
