// The current printer (its device names and device mode), a document's
// PrintRecord adapted to it, the page size and printable rectangle in points
// from which the layout works, and the paper sizes by paper code.

#include "render/Render.h"

#include <cstring>

#include "model/ScoreModel.h"
#include "render/PrintSeam.h"

// Keeps the default printer's names and device mode in two moveable blocks and turns printer and
// document into page measures in points. ReadDefaultPrinter fills the blocks and must run before
// the rest can use a printer. AdaptPrintRecordToPrinter fits a document's record to that device
// mode, and CreatePrinterDC joins the printer's names with the record. ComputePageMetrics measures
// the page through that device context, or takes US Letter when there is none, and writes size and
// frame into the current view.
HGLOBAL PrinterDeviceNames = nullptr;
HGLOBAL PrinterDeviceMode = nullptr;
// Size in bytes of the block in PrinterDeviceMode, driver part included; 0 while there is no
// usable one.
int16_t PrintRecordSize = 0;

namespace {

// A page without a printer: US Letter at 72 dots per inch, printable from an
// offset of 18 points.
constexpr int kLetterWidth = 612;
constexpr int kLetterHeight = 792;
constexpr int kNoPrinterResolution = 72;
constexpr int kNoPrinterOffset = 18;
// The sheet less the offset on both sides: 612 - 2 * 18 = 576 and 792 - 2 * 18 = 756.
constexpr int kNoPrinterPrintableWidth = 576;
constexpr int kNoPrinterPrintableHeight = 756;

// Margins of the margin codes 100 to 109; any other code takes 18 points.
constexpr int kMarginTable[10] = {0, 18, 24, 27, 36, 45, 54, 72, 90, 108};
constexpr int kFirstMarginCode = 100;
constexpr int kDefaultMargin = 18;

// Profile entry naming the default printer when the print dialog gives no
// device names: "device,driver,port".
constexpr int kProfileDeviceLength = 80;

// The driver lists of paper sizes this long are not searched for a custom size.
constexpr int kMaxPaperSizesSearched = 40;

// Every device-mode field up to the print quality lies in the record.
constexpr size_t kDevModeFieldsEnd = offsetof(DEVMODEW, dmPrintQuality) + sizeof(short);

// Code 0 has an entry of its own with no size, so a custom paper comes out as 0 by 0 and not as
// Letter; PreviewSheetRect handles that case itself.
struct PaperEntry {
    int code;
    int width;
    int height;
};
// Paper sizes in points by paper code; any other code is US Letter.
constexpr PaperEntry kPaperSizes[] = {
    {0, 0, 0},
    {1, 612, 792}, {2, 612, 792}, {18, 612, 792},
    {3, 792, 1224}, {17, 792, 1224},
    {4, 1224, 792},
    {5, 612, 1008},
    {6, 396, 612},
    {7, 522, 756},
    {14, 612, 936},
    {16, 720, 1008},
    {24, 1224, 1584},
    {25, 1584, 2448},
    {26, 2448, 3168},
};

// The view's page size is stored in 16 bits: 40000 becomes 32767 instead of wrapping to a negative
// number.
int16_t ClampPoints(int value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

// Takes the handle by reference and clears it, so a second call on the same variable does nothing.
void FreeBlock(HGLOBAL& block)
{
    if (block)
        GlobalFree(block);
    block = nullptr;
}

// A device-names block for a device, its driver and its output port.
HGLOBAL MakeDeviceNames(const wchar_t* device, const wchar_t* driver, const wchar_t* port)
{
    const size_t deviceLength = wcslen(device) + 1;
    const size_t driverLength = wcslen(driver) + 1;
    const size_t portLength = wcslen(port) + 1;
    // DEVNAMES offsets count characters, not bytes. The header's 8 bytes are 4 characters, so the
    // names "A", "B" and "C", each with its terminator, start at 4, 6 and 8 in a block of 10
    // characters.
    const size_t head = sizeof(DEVNAMES) / sizeof(wchar_t);
    const size_t total = head + deviceLength + driverLength + portLength;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total * sizeof(wchar_t));
    if (!block)
        return nullptr;
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    if (!names) {
        GlobalFree(block);
        return nullptr;
    }
    auto* text = reinterpret_cast<wchar_t*>(names);
    names->wDeviceOffset = static_cast<WORD>(head);
    names->wDriverOffset = static_cast<WORD>(head + deviceLength);
    names->wOutputOffset = static_cast<WORD>(head + deviceLength + driverLength);
    memcpy(text + names->wDeviceOffset, device, deviceLength * sizeof(wchar_t));
    memcpy(text + names->wDriverOffset, driver, driverLength * sizeof(wchar_t));
    memcpy(text + names->wOutputOffset, port, portLength * sizeof(wchar_t));
    GlobalUnlock(block);
    return block;
}

// The device names from the profile's "device" entry of [windows].
HGLOBAL DeviceNamesFromProfile()
{
    wchar_t entry[kProfileDeviceLength + 1] = L"";
    if (!GetProfileStringW(L"windows", L"device", L"", entry, kProfileDeviceLength + 1) || !entry[0])
        return nullptr;
    // The entry is cut in place by writing terminators over the commas: "Laser,spool,LPT1:" leaves
    // "Laser" at the start and driver pointing at "spool".
    wchar_t* driver = wcschr(entry, L',');
    if (driver) {
        *driver++ = 0;
        if (wchar_t* port = wcschr(driver, L','))
            *port = 0;
    } else {
        driver = entry + wcslen(entry);
    }
    return MakeDeviceNames(entry, driver, driver);
}

// The printer's own default device mode; null when the driver gives none.
HGLOBAL DriverDefaultDeviceMode(const wchar_t* device)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(device), &printer, nullptr))
        return nullptr;
    HGLOBAL block = nullptr;
    // With no output buffer the call returns the size needed, private driver data included; the
    // second call fills a block of that size.
    const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(device), nullptr, nullptr, 0);
    // The cast keeps the comparison signed, so a negative error result is rejected and not taken
    // for a huge size.
    if (size >= static_cast<LONG>(kDevModeFieldsEnd)) {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
        auto* mode = block ? static_cast<DEVMODEW*>(GlobalLock(block)) : nullptr;
        bool filled = mode &&
            DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(device), mode, nullptr, DM_OUT_BUFFER) == IDOK;
        if (mode)
            GlobalUnlock(block);
        // A failed allocation, lock or driver call ends here. The block is already unlocked, and
        // FreeBlock leaves null to return.
        if (!filled)
            FreeBlock(block);
    }
    ClosePrinter(printer);
    return block;
}

// The size a device mode says it has (fixed part and driver part); 0 for a
// block too small to hold what it says.
int16_t DeviceModeSize(HGLOBAL block)
{
    if (!block)
        return 0;
    const SIZE_T available = GlobalSize(block);
    auto* mode = static_cast<const DEVMODEW*>(GlobalLock(block));
    if (!mode)
        return 0;
    int size = 0;
    // The size fields are read only if the block is long enough to hold them.
    if (available >= kDevModeFieldsEnd)
        size = mode->dmSize + mode->dmDriverExtra;
    GlobalUnlock(block);
    // A mode stating 220 + 1000 bytes in a block of 1200 is refused, since copying 1220 would read
    // past its end. The upper limit is that of the 16-bit result.
    if (size < static_cast<int>(kDevModeFieldsEnd) || static_cast<SIZE_T>(size) > available || size > 32767)
        return 0;
    return static_cast<int16_t>(size);
}

// The device-names strings of a locked block.
const wchar_t* DeviceNamesString(const DEVNAMES* names, WORD offset)
{
    return reinterpret_cast<const wchar_t*>(names) + offset;
}

bool InList(const WORD* list, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == value)
            return true;
    return false;
}

} // namespace

int ReadDefaultPrinter()
{
    // The old printer is dropped first, so a failure below leaves no printer rather than a stale
    // one.
    FreeBlock(PrinterDeviceNames);
    FreeBlock(PrinterDeviceMode);
    PrintRecordSize = 0;

    PRINTDLGW dialog = {};
    dialog.lStructSize = sizeof dialog;
    // With this flag the call shows no dialog and only returns the default printer. It requires
    // both handles to be null on entry, which the zeroed structure ensures.
    dialog.Flags = PD_RETURNDEFAULT;
    if (!CurrentPrintProcs().printDialog(&dialog)) {
        FreeBlock(dialog.hDevMode);
        FreeBlock(dialog.hDevNames);
        return 0;
    }
    // The blocks the dialog allocated now belong to these globals and are freed by the next call.
    PrinterDeviceNames = dialog.hDevNames ? dialog.hDevNames : DeviceNamesFromProfile();
    if (dialog.hDevMode) {
        PrinterDeviceMode = dialog.hDevMode;
    } else if (PrinterDeviceNames) {
        if (auto* names = static_cast<const DEVNAMES*>(GlobalLock(PrinterDeviceNames))) {
            // The device string lies inside the names block, which therefore stays locked while
            // the driver is asked.
            PrinterDeviceMode = DriverDefaultDeviceMode(DeviceNamesString(names, names->wDeviceOffset));
            GlobalUnlock(PrinterDeviceNames);
        }
    }
    PrintRecordSize = DeviceModeSize(PrinterDeviceMode);
    if (PrinterDeviceMode && !PrintRecordSize)
        FreeBlock(PrinterDeviceMode);   // a device mode shorter than it says it is
    if (PrinterDeviceMode) {
        if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(PrinterDeviceMode))) {
            // A missing or zero scale becomes 100, so the stored mode holds a usable percentage.
            if (!(mode->dmFields & DM_SCALE) || mode->dmScale == 0)
                mode->dmScale = 100;
            GlobalUnlock(PrinterDeviceMode);
        }
    }
    return PrinterDeviceNames && PrinterDeviceMode ? 1 : 0;
}

void AdaptPrintRecordToPrinter(DEVMODEW* record, size_t recordSize)
{
    if (!record || recordSize == 0)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    if (!PrinterDeviceMode) {
        // A zeroed record has no device name, so CreatePrinterDC will not pass it to a driver.
        memset(bytes, 0, recordSize);
        return;
    }
    auto* global = static_cast<const DEVMODEW*>(GlobalLock(PrinterDeviceMode));
    if (!global)
        return;
    const size_t globalSize = PrintRecordSize > 0 ? static_cast<size_t>(PrintRecordSize) : 0;
    if (recordSize < kDevModeFieldsEnd || globalSize < kDevModeFieldsEnd) {
        // Too short to carry the fields worth keeping: it takes what fits.
        memcpy(bytes, global, recordSize < globalSize ? recordSize : globalSize);
        GlobalUnlock(PrinterDeviceMode);
        return;
    }
    // A record made for the same device and the same versions is left as it is, with all the
    // user's settings and the driver's private data.
    if (memcmp(record->dmDeviceName, global->dmDeviceName, sizeof record->dmDeviceName) == 0 &&
        record->dmSpecVersion == global->dmSpecVersion && record->dmDriverVersion == global->dmDriverVersion) {
        GlobalUnlock(PrinterDeviceMode);
        return;
    }
    DEVMODEW old = {};   // the fields kept below
    // The record is overwritten in place, so its old fields must be copied first. Only the public
    // part is kept; private data of another driver would mean nothing to this one.
    memcpy(&old, record, recordSize < sizeof old ? recordSize : sizeof old);
    memset(bytes, 0, recordSize);
    // A record smaller than the printer's mode takes only the part that fits. CreatePrinterDC
    // later compares the stated size with the real one and does not use such a record.
    memcpy(bytes, global, recordSize < globalSize ? recordSize : globalSize);
    GlobalUnlock(PrinterDeviceMode);
    // The scale is carried over without asking the driver. The other fields return only if the
    // driver reports that it supports them or lists their value.
    record->dmScale = old.dmScale;

    auto* names = PrinterDeviceNames ? static_cast<const DEVNAMES*>(GlobalLock(PrinterDeviceNames)) : nullptr;
    if (!names)
        return;
    const wchar_t* device = DeviceNamesString(names, names->wDeviceOffset);
    const wchar_t* port = DeviceNamesString(names, names->wOutputOffset);
    const DWORD fields = static_cast<DWORD>(DeviceCapabilitiesW(device, port, DC_FIELDS, nullptr, nullptr));
    // Failure is reported as -1, which has every bit set and would otherwise pass for a driver
    // supporting every field.
    if (fields != static_cast<DWORD>(-1)) {
        if (fields & DM_ORIENTATION)
            record->dmOrientation = old.dmOrientation;
        if (fields & DM_PRINTQUALITY)
            record->dmPrintQuality = old.dmPrintQuality;
        if (old.dmCopies && (fields & DM_COPIES))
            record->dmCopies = old.dmCopies;
    }

    const int paperCount = DeviceCapabilitiesW(device, port, DC_PAPERS, nullptr, nullptr);
    if (paperCount > 0) {
        WORD* papers = new WORD[static_cast<size_t>(paperCount)];
        // The list is used only if the second call returns the count the array was sized for.
        if (DeviceCapabilitiesW(device, port, DC_PAPERS, reinterpret_cast<wchar_t*>(papers), nullptr) == paperCount) {
            if (old.dmPaperSize != 0) {
                // A paper the printer does not list is dropped, and the printer's own choice,
                // copied above, stays.
                if (InList(papers, paperCount, old.dmPaperSize))
                    record->dmPaperSize = old.dmPaperSize;
            } else if (paperCount < kMaxPaperSizesSearched) {
                POINT sizes[kMaxPaperSizesSearched];
                // The array holds 40 points and the test above admits at most 39 papers, so the
                // list fits.
                if (DeviceCapabilitiesW(device, port, DC_PAPERSIZE, reinterpret_cast<wchar_t*>(sizes), nullptr) == paperCount) {
                    for (int i = 0; i < paperCount; ++i) {
                        // Code 0 is a custom paper, known only by its size. It is kept if the
                        // printer has a paper of exactly that width and length, with the code
                        // still 0.
                        if (sizes[i].x == old.dmPaperWidth && sizes[i].y == old.dmPaperLength) {
                            record->dmPaperSize = 0;
                            record->dmPaperWidth = old.dmPaperWidth;
                            record->dmPaperLength = old.dmPaperLength;
                            break;
                        }
                    }
                }
            }
        }
        delete[] papers;
    }

    const int binCount = DeviceCapabilitiesW(device, port, DC_BINS, nullptr, nullptr);
    if (binCount > 0) {
        WORD* bins = new WORD[static_cast<size_t>(binCount)];
        // The paper source follows the rule for paper codes: kept if listed, otherwise the
        // printer's default.
        if (DeviceCapabilitiesW(device, port, DC_BINS, reinterpret_cast<wchar_t*>(bins), nullptr) == binCount &&
            InList(bins, binCount, old.dmDefaultSource))
            record->dmDefaultSource = old.dmDefaultSource;
        delete[] bins;
    }
    GlobalUnlock(PrinterDeviceNames);
}

// The caller owns the device context and must delete it. Null means no printer, or one that could
// not be opened.
HDC CreatePrinterDC()
{
    if (!PrinterDeviceNames)
        return nullptr;
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(PrinterDeviceNames));
    if (!names)
        return nullptr;
    const auto* text = reinterpret_cast<const wchar_t*>(names);
    DEVMODEW* mode = nullptr;
    if (CurrentDocument) {
        DEVMODEW* record = DocumentPrintRecord(CurrentDocument);
        const size_t size = CurrentDocument->printRecordSize;
        // The driver reads as many bytes as the record states: never past it.
        if (size >= kDevModeFieldsEnd && record->dmDeviceName[0] && record->dmSize >= kDevModeFieldsEnd &&
            static_cast<size_t>(record->dmSize) + record->dmDriverExtra <= size)
            mode = record;
    }
    short scale = 0;
    if (mode) {
        scale = mode->dmScale;
        // The document's record is lent to the driver at 100 percent and gets its own scale back
        // right after the call. The notation size enters separately, in ComputePageMetrics.
        mode->dmScale = 100;
    }
    HDC dc = CreateDCW(text + names->wDriverOffset, text + names->wDeviceOffset, text + names->wOutputOffset, mode);
    if (mode)
        mode->dmScale = scale;
    GlobalUnlock(PrinterDeviceNames);
    if (dc && CurrentDocument)
        SetPrinterMapping(dc, 0);
    return dc;
}

void ReadPaperList(DEVMODEW* printRecord)
{
    // The record is the current document's: its size is the document's.
    if (!CurrentDocument || printRecord != DocumentPrintRecord(CurrentDocument))
        return;
    AdaptPrintRecordToPrinter(printRecord, CurrentDocument->printRecordSize);
}

void ComputePageMetrics()
{
    if (!CurrentDocument || !CurrentSettings || !CurrentView)
        return;
    // A frame set by the user is final: neither it nor the page size is computed again.
    if (CurrentSettings->pageSetup == kMarginsSetByUser)
        return;

    int printableWidth = kNoPrinterPrintableWidth, printableHeight = kNoPrinterPrintableHeight;
    int physicalWidth = kLetterWidth, physicalHeight = kLetterHeight;
    int resolutionX = kNoPrinterResolution, resolutionY = kNoPrinterResolution;
    int offsetX = kNoPrinterOffset, offsetY = kNoPrinterOffset;
    if (HDC printer = CreatePrinterDC()) {
        printableWidth = GetDeviceCaps(printer, HORZRES);
        printableHeight = GetDeviceCaps(printer, VERTRES);
        physicalWidth = GetDeviceCaps(printer, PHYSICALWIDTH);
        physicalHeight = GetDeviceCaps(printer, PHYSICALHEIGHT);
        resolutionX = GetDeviceCaps(printer, LOGPIXELSX);
        resolutionY = GetDeviceCaps(printer, LOGPIXELSY);
        offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX);
        offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY);
        DeleteDC(printer);
        if (resolutionX < 1 || resolutionY < 1 || physicalWidth < 1 || physicalHeight < 1) {
            // A driver without its page: the page of a machine without a printer.
            printableWidth = kNoPrinterPrintableWidth, printableHeight = kNoPrinterPrintableHeight;
            physicalWidth = kLetterWidth, physicalHeight = kLetterHeight;
            resolutionX = resolutionY = kNoPrinterResolution;
            offsetX = offsetY = kNoPrinterOffset;
        }
    }
    // At least a quarter inch stays free at each side: 150 dots at 600 dots per inch, which is 18
    // points.
    if (offsetX < resolutionX / 4)
        offsetX = resolutionX / 4;
    if (offsetY < resolutionY / 4)
        offsetY = resolutionY / 4;
    // The printable part shrinks if the larger offset pushes it off the sheet: 2 * 150 + 4900
    // exceeds 5100, so 4800 remain.
    if (2 * offsetX + printableWidth > physicalWidth)
        printableWidth = physicalWidth - 2 * offsetX;
    if (2 * offsetY + printableHeight > physicalHeight)
        printableHeight = physicalHeight - 2 * offsetY;

    const int percent = NotationSizePercent();
    if (percent != 100) {
        // Scaling the resolution scales every measure derived from it. At 50 percent 600 becomes
        // 300, and a sheet 5100 dots wide counts as 1224 points instead of 612, room for twice as
        // much music across.
        resolutionX = MulDiv(resolutionX, percent, 100);
        resolutionY = MulDiv(resolutionY, percent, 100);
        // A small resolution can round to 0, and MulDiv returns -1 for a zero divisor.
        if (resolutionX < 1)
            resolutionX = 1;
        if (resolutionY < 1)
            resolutionY = 1;
    }
    const int width = MulDiv(physicalWidth, 72, resolutionX);
    const int height = MulDiv(physicalHeight, 72, resolutionY);

    int32_t frame[4];
    const uint16_t code = CurrentSettings->pageSetup;
    if (code != 0) {
        const int table = code >= kFirstMarginCode && code < kFirstMarginCode + 10 ? kMarginTable[code - kFirstMarginCode]
                                                                                      : kDefaultMargin;
        // Margins are enlarged like the page, so they keep their size on paper: code 104 gives 36
        // points, and at 50 percent m is 72.
        const int m = MulDiv(table, 100, percent);
        frame[0] = m;
        frame[1] = m;
        frame[2] = width - m;
        frame[3] = height - m;
        // A margin code is used once. After this the frame counts as the user's, and later calls
        // return early.
        CurrentSettings->pageSetup = kMarginsSetByUser;
    } else {
        // With code 0 the frame is the printer's printable area, computed anew on each call. An
        // offset of 150 and a width of 4800 dots at 600 per inch give 18 to 594.
        frame[0] = MulDiv(offsetX, 72, resolutionX);
        frame[1] = MulDiv(offsetY, 72, resolutionY);
        frame[2] = frame[0] + MulDiv(printableWidth, 72, resolutionX);
        frame[3] = frame[1] + MulDiv(printableHeight, 72, resolutionY);
    }
    ViewState& view = *CurrentView;
    view.pageHeight = ClampPoints(height);
    view.pageWidth = ClampPoints(width);
    for (int i = 0; i < 4; ++i)
        view.pageFrame[i] = frame[i];
}

int NotationSizePercent()
{
    // A stored 0 counts as 100, which also keeps the margin division in ComputePageMetrics from
    // dividing by zero.
    if (!CurrentDocument || CurrentDocument->header.printScale == 0)
        return 100;
    return CurrentDocument->header.printScale;
}

SIZE GetPaperSizeInPoints()
{
    // No table entry has this code, so the search falls through to Letter, also for a record too
    // short to hold the paper fields. The size ignores the orientation; PreviewSheetRect swaps the
    // sides.
    int code = -1;   // no document: US Letter
    if (CurrentDocument && CurrentDocument->printRecordSize >= kDevModeFieldsEnd)
        code = DocumentPrintRecord(CurrentDocument)->dmPaperSize;
    for (const PaperEntry& paper : kPaperSizes)
        if (paper.code == code)
            return SIZE{paper.width, paper.height};
    return SIZE{kLetterWidth, kLetterHeight};
}
