// The stand-in PostScript printer: the PPD written into the printer-driver
// folder, the driver registered with it as data file, the printer added with
// a file as its port.

#include "PsPrinter.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

// A constant at namespace scope is local to its file by default; the extern declaration in the
// header, included above, is what lets other files link to this one.
const wchar_t* const kStandInDriverName = L"Wine PostScript Driver";

namespace {

// The PPD text repeats this name in its *PCFileName line, so change both together.
constexpr wchar_t kPpdFileName[] = L"STVSTANDIN.PPD";

// US Letter and A4 at 300 dpi with 18 points unprintable on every side.
constexpr char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"STVSTANDIN.PPD\"\n"
    "*Manufacturer: \"Stavio\"\n"
    "*Product: \"(Stand-in)\"\n"
    "*ModelName: \"Stavio Stand-in PostScript\"\n"
    "*NickName: \"Stavio Stand-in PostScript\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize/Page Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: Letter\n"
    "*PageRegion Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n"
    "*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/US Letter: \"612 792\"\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n";

// The default printer before the stand-in took over (empty: none).
std::wstring g_previousDefault;
// Kept apart from the saved name because an empty name is a valid state: there was no default
// printer before.
bool g_tookDefault = false;

// Writes the PPD into the system's printer-driver folder and hands back its full path, which the
// driver registration needs. False when the folder is unknown or the file is not written whole.
bool WritePpd(std::wstring* path)
{
    wchar_t folder[MAX_PATH];
    DWORD needed = 0;
    // The buffer size is in bytes here, not in characters.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
        return false;
    // The result is ignored: the call also fails when the folder already exists, and a folder that
    // is really missing makes CreateFileW fail next.
    CreateDirectoryW(folder, nullptr);
    *path = std::wstring(folder) + L"\\" + kPpdFileName;
    HANDLE file = CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The array ends with a zero that does not belong in the file, hence the - 1. A short write
    // counts as a failure.
    const bool ok = WriteFile(file, kPpd, sizeof kPpd - 1, &written, nullptr) && written == sizeof kPpd - 1;
    CloseHandle(file);
    return ok;
}

// Empty when there is no default printer, and also when the name does not fit into 256 characters
// with its ending zero.
std::wstring DefaultPrinterName()
{
    wchar_t name[256];
    DWORD size = 256;
    return GetDefaultPrinterW(name, &size) ? std::wstring(name) : std::wstring();
}

} // namespace

// The order matters: the driver names the PPD file, the printer names the driver, and only an
// existing printer can become the default.
bool InstallStandInPrinter(const std::wstring& name, const std::wstring& portPath, bool makeDefault)
{
    std::wstring ppd;
    if (!WritePpd(&ppd))
        return false;
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    // The structures have non-const string fields, hence the casts here and below. The strings,
    // `ppd` among them, must live until the call that takes the structure returns.
    driver.pName = const_cast<wchar_t*>(kStandInDriverName);
    driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDataFile = const_cast<wchar_t*>(ppd.c_str());
    driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    driver.pDefaultDataType = const_cast<wchar_t*>(L"RAW");
    // A driver that is already there is no failure, so further printers can be installed with the
    // same one.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
        return false;

    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<wchar_t*>(name.c_str());
    info.pPortName = const_cast<wchar_t*>(portPath.c_str());
    info.pDriverName = const_cast<wchar_t*>(kStandInDriverName);
    info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer)
        return false;
    // Closes only the handle; the printer stays installed.
    ClosePrinter(printer);
    if (makeDefault) {
        // Read before the switch, since afterwards the call would return the new printer's own
        // name. The globals are set only once the switch has succeeded.
        const std::wstring previous = DefaultPrinterName();
        if (!SetDefaultPrinterW(name.c_str())) {
            // Takes the printer just added away again, so that a failed call does not leave it
            // behind.
            RemoveStandInPrinter(name);
            return false;
        }
        g_previousDefault = previous;
        g_tookDefault = true;
    }
    return true;
}

// When the printer cannot be opened, returns false and leaves the default printer as it is. Once
// it is open, the default is put back even if the deletion fails; the result tells only about the
// deletion.
bool RemoveStandInPrinter(const std::wstring& name)
{
    // DeletePrinter needs a handle opened with administrative access, which the default access
    // would not give.
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, &access))
        return false;
    const bool deleted = DeletePrinter(printer) != FALSE;
    ClosePrinter(printer);
    if (g_tookDefault) {
        // Cleared first, so that a later removal does not put back the old default a second time.
        g_tookDefault = false;
        // An empty name would make SetDefaultPrinterW choose a printer itself. To return to having
        // none, the `device` entry is deleted instead, which is what a null value does.
        if (!g_previousDefault.empty())
            SetDefaultPrinterW(g_previousDefault.c_str());
        else
            WriteProfileStringW(L"windows", L"device", nullptr);
    }
    return deleted;
}
