// Page Setup: the common dialog with the program's template, which adds the
// score's notation size; on OK the paper, orientation, margins and size
// become the score's page.

#include "render/Render.h"

#include <cstring>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/PrintSeam.h"

#if defined(__i386__)
// Runs the system's page setup dialog in the score's terms and rebuilds the layout from the
// answer. PageSetupCommand converts the page frame to dialog units and hands over copies of the
// printer blocks; while the dialog is open, PageSetupHook keeps the typed notation size in a
// variable that is read back after OK. The answer goes into the score's print record and the
// program's device mode, then page size and margins are recomputed in points, and metrics, systems
// and spacing follow in that order. Cancelling leaves the score's page as it was.
static_assert(sizeof(PAGESETUPDLGW) == 84, "PAGESETUPDLGW is 84 bytes in the 32-bit build");
#endif

namespace {

constexpr int kMinNotationSize = 1;
constexpr int kMaxNotationSize = 1000;
// The field accepts values from 1 so that a number can be typed digit by digit: on the way to 85
// the 8 stays in the field while 10 is stored.
constexpr int kSmallestStoredSize = 10;
constexpr uint8_t kPreferenceCentimetres = 0x08;
constexpr uint8_t kPreferenceAutoSpace = 0x40;

// The notation size percent the dialog's field holds, stored as it is typed.
int g_pageSetupPercent = 100;

int Rounded(double value)
{
    // Rounds to nearest for values that are not negative: 841.9 gives 842.
    return static_cast<int>(value + 0.5);
}

} // namespace

// The block may be larger than the source; the rest stays zero. The caller owns the result and
// frees it, and null means no memory.
HGLOBAL CopyIntoBlock(const void* source, size_t bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(target, source, bytes < size ? bytes : size);
    GlobalUnlock(block);
    return block;
}

// Gives the dialog a block of its own, since it may replace or free the handles it gets and the
// program's block must survive that.
HGLOBAL DuplicateBlock(HGLOBAL source)
{
    if (!source)
        return nullptr;
    const SIZE_T size = GlobalSize(source);
    const void* bytes = GlobalLock(source);
    if (!bytes)
        return nullptr;
    HGLOBAL copy = CopyIntoBlock(bytes, size, size);
    GlobalUnlock(source);
    return copy;
}

UINT_PTR CALLBACK PageSetupHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemInt(dialog, kNotationSizeField, static_cast<UINT>(g_pageSetupPercent), FALSE);
        // Zero lets the dialog go on with its own handling of the message.
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kNotationSizeField && HIWORD(wParam) == EN_CHANGE) {
            ClampDlgItemInt(dialog, kNotationSizeField, kMinNotationSize, kMaxNotationSize);
            BOOL number = FALSE;
            int value = static_cast<int>(GetDlgItemInt(dialog, kNotationSizeField, &number, FALSE));
            // An empty field counts as no number and stores 10, so a later division by the percent
            // never meets zero.
            if (!number || value < kSmallestStoredSize)
                value = kSmallestStoredSize;
            g_pageSetupPercent = value > kMaxNotationSize ? kMaxNotationSize : value;
        }
        return 0;
    default:
        return 0;
    }
}

UINT_PTR CALLBACK PageSetupPaintHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)dialog;
    // Other paint messages return 0, which leaves the drawing of the sample page to the dialog.
    if (message != WM_PSD_MARGINRECT || !wParam || !lParam)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wParam);
    const RECT* rect = reinterpret_cast<const RECT*>(lParam);
    HPEN pen = CreatePen(PS_DASHDOT, 0, GetSysColor(COLOR_HIGHLIGHT));
    if (!pen)
        return 0;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // Nonzero tells the dialog that the margin rectangle has been drawn.
    return 1;
}

void PageSetupCommand(HWND owner)
{
    if (!PrinterDeviceNames || !CurrentDocument || !CurrentView || !CurrentSettings)
        return;
    ScoreDocument* doc = CurrentDocument;
    ViewState& view = *CurrentView;
    const bool metric = (PreferenceDisplay & kPreferenceCentimetres) != 0;
    const double units = metric ? 25.4 : 10.0;
    // Points per dialog unit. At 100 percent, 1000 thousandths of an inch or 2540 hundredths of a
    // millimetre make 72 points; at 50 percent they make 144, as smaller notation fits more points
    // on the paper.
    double c = 72.0 / (units * NotationSizePercent());

    PAGESETUPDLGW setup = {};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = owner;
    DEVMODEW* record = DocumentPrintRecord(doc);
    const size_t recordSize = doc->printRecordSize;
    // The record has to reach through the print quality field before its paper fields and scale
    // may be touched.
    const bool hasFields = recordSize >= offsetof(DEVMODEW, dmPrintQuality) + sizeof(short);
    // Kept because the dialog's answer overwrites the record; it is put back after OK.
    const short scale = hasFields ? record->dmScale : 100;
    if (hasFields) {
        // The dialog reads as many bytes as the record says it has.
        size_t stated = static_cast<size_t>(record->dmSize) + record->dmDriverExtra;
        // Where the record claims more bytes than are stored, the block gets the claimed size with
        // zeros at the end, so reading it stays within bounds.
        setup.hDevMode = CopyIntoBlock(record, recordSize, stated > recordSize ? stated : recordSize);
    }
    setup.hDevNames = DuplicateBlock(PrinterDeviceNames);
    setup.Flags = PSD_MARGINS | (metric ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES) |
                  PSD_ENABLEPAGESETUPTEMPLATE | PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGEPAINTHOOK;
    setup.hInstance = GetModuleHandleW(nullptr);
    setup.lpPageSetupTemplateName = MAKEINTRESOURCEW(kPageSetupTemplate);
    setup.lpfnPageSetupHook = PageSetupHook;
    setup.lpfnPagePaintHook = PageSetupPaintHook;
    setup.rtMargin.left = static_cast<LONG>(view.pageFrame[0] / c);
    setup.rtMargin.top = static_cast<LONG>(view.pageFrame[1] / c);
    // The frame holds edges, the dialog wants distances from the paper's edge: a width of 612 with
    // the right edge at 576 is 36 points, about half an inch at 100 percent.
    setup.rtMargin.right = static_cast<LONG>((view.pageWidth - view.pageFrame[2]) / c);
    setup.rtMargin.bottom = static_cast<LONG>((view.pageHeight - view.pageFrame[3]) / c);
    // Set before the dialog opens, because its first message fills the field from here.
    g_pageSetupPercent = NotationSizePercent();

    // Cancel and failure end alike. The handles are freed as they stand in the structure, since
    // the dialog may have exchanged them.
    if (!CurrentPrintProcs().pageSetupDialog(&setup)) {
        if (setup.hDevMode)
            GlobalFree(setup.hDevMode);
        if (setup.hDevNames)
            GlobalFree(setup.hDevNames);
        if (NewScoreWizardFlag) {
            ResetSelection(0);
            InvalidateScore();
            NewScoreWizardFlag = 0;
        }
        return;
    }

    // The device mode chosen becomes the score's and the program's.
    bool lengthAndWidth = false, landscape = false;
    int paperLength = 0, paperWidth = 0;
    if (auto* chosen = setup.hDevMode ? static_cast<const DEVMODEW*>(GlobalLock(setup.hDevMode)) : nullptr) {
        const size_t chosenSize = GlobalSize(setup.hDevMode);
        // Copies no more than the score's record can hold; a longer driver part is cut off.
        memcpy(record, chosen, chosenSize < recordSize ? chosenSize : recordSize);
        if (PrinterDeviceMode && PrintRecordSize > 0) {
            if (void* global = GlobalLock(PrinterDeviceMode)) {
                size_t size = static_cast<size_t>(PrintRecordSize);
                // The stated record size may exceed the block really allocated, so the smaller one
                // limits the copy.
                if (size > GlobalSize(PrinterDeviceMode))
                    size = GlobalSize(PrinterDeviceMode);
                memcpy(global, chosen, chosenSize < size ? chosenSize : size);
                GlobalUnlock(PrinterDeviceMode);
            }
        }
        if (chosenSize >= offsetof(DEVMODEW, dmPrintQuality) + sizeof(short)) {
            // Both sizes must be marked as valid; with one missing, the paper size reported by the
            // dialog is used instead.
            lengthAndWidth = (chosen->dmFields & DM_PAPERLENGTH) && (chosen->dmFields & DM_PAPERWIDTH);
            landscape = (chosen->dmFields & DM_ORIENTATION) && chosen->dmOrientation == DMORIENT_LANDSCAPE;
            paperLength = chosen->dmPaperLength;
            paperWidth = chosen->dmPaperWidth;
        }
        GlobalUnlock(setup.hDevMode);
    }
    if (setup.hDevMode)
        GlobalFree(setup.hDevMode);
    if (setup.hDevNames)
        GlobalFree(setup.hDevNames);
    // Stored before the percent is asked for again, so that the page is computed at the new size.
    doc->header.printScale = static_cast<uint16_t>(g_pageSetupPercent);
    if (hasFields)
        record->dmScale = scale;

    // Page size and margins in points at the new notation size.
    const int percent = NotationSizePercent();
    c = 72.0 / (units * percent);
    int width, height;
    if (lengthAndWidth) {
        // Device mode sizes are tenths of a millimetre whatever units the dialog shows: A4 at 100
        // percent, 2100 by 2970, becomes 595 by 842 points. They describe the upright sheet, so
        // landscape swaps them.
        const double c2 = 72.0 / (2.54 * percent);
        width = Rounded((landscape ? paperLength : paperWidth) * c2);
        height = Rounded((landscape ? paperWidth : paperLength) * c2);
    } else {
        width = Rounded(setup.ptPaperSize.x * c);
        height = Rounded(setup.ptPaperSize.y * c);
        if (hasFields) {
            // Converts dialog units to tenths of a millimetre for the record: 8500 thousandths of
            // an inch become 2159.
            const double g = metric ? 0.1 : 0.254;
            record->dmPaperWidth = static_cast<short>(Rounded(setup.ptPaperSize.x * g));
            record->dmPaperLength = static_cast<short>(Rounded(setup.ptPaperSize.y * g));
        }
    }
    // Taken before the frame is overwritten, to tell later whether the line width may have
    // changed.
    const int32_t oldLeft = view.pageFrame[0], oldRight = view.pageFrame[2];
    view.pageWidth = static_cast<int16_t>(width > 32767 ? 32767 : width);
    view.pageHeight = static_cast<int16_t>(height > 32767 ? 32767 : height);
    view.pageFrame[1] = Rounded(setup.rtMargin.top * c);
    view.pageFrame[0] = Rounded(setup.rtMargin.left * c);
    // Bottom and right margins turn back into edges, measured from the far side of the new page.
    view.pageFrame[3] = height - static_cast<int>(setup.rtMargin.bottom * c);
    view.pageFrame[2] = width - static_cast<int>(setup.rtMargin.right * c);

    CurrentSettings->pageSetup = kMarginsSetByUser;
    doc->header.modified = 1;
    EndPendingEdit();
    // This zoom depends on the notation size just changed, so it is set again before the metrics
    // are computed.
    if (static_cast<int16_t>(view.zoom) == kZoomPrintScale)
        SetZoomScale(kZoomPrintScale);
    ComputePageMetrics();
    LayOutPageSystems(0);
    // Measures are respaced only when the left or right edge moved; the count checks keep the last
    // indexes below from becoming -1.
    if ((view.pageFrame[0] != oldLeft || view.pageFrame[2] != oldRight) && (PreferenceFlags & kPreferenceAutoSpace) &&
        doc->header.staffCount > 0 && doc->header.measureCount > 0)
        SpaceMeasures(0, static_cast<int16_t>(doc->header.staffCount - 1), 0,
                      static_cast<int16_t>(doc->header.measureCount - 1), 0, 7, 0, 0, 0, 1);
    InvalidateScore();
    // The new score wizard goes on with its next dialog, and its flag stays set here.
    if (NewScoreWizardFlag)
        RunKeySignatureDialog();
}
