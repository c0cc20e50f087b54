#include "PrinterFixture.h"

#include <cstdio>
#include <utility>

#include "../common/DialogWatcher.h"
#include "PsPrinter.h"
#include "dialogs/MessageBoxSeam.h"
#include "render/PrintSeam.h"
#include "render/Render.h"

namespace {

std::wstring g_printer, g_jobFile, g_otherPrinter, g_otherJobFile;
std::vector<ShownAlert> g_alerts;

int WINAPI RecordAlert(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    g_alerts.push_back({text ? text : L"", caption ? caption : L""});
    return IDOK;
}

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// Both stand-in printers for the whole test program, the first the default.
class StandInPrinters : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::wstring id = std::to_wstring(GetCurrentProcessId());
        g_printer = L"Stavio Stand-in " + id;
        g_jobFile = TempPath((L"stavio-print-" + id + L".ps").c_str());
        g_otherPrinter = L"Stavio Other Stand-in " + id;
        g_otherJobFile = TempPath((L"stavio-print-other-" + id + L".ps").c_str());
        ASSERT_TRUE(InstallStandInPrinter(g_otherPrinter, g_otherJobFile, false));
        ASSERT_TRUE(InstallStandInPrinter(g_printer, g_jobFile, true));
    }
    void TearDown() override
    {
        UseNoPrinter();
        EXPECT_TRUE(RemoveStandInPrinter(g_printer));
        EXPECT_TRUE(RemoveStandInPrinter(g_otherPrinter));
        RemoveJobFile(g_jobFile);
        RemoveJobFile(g_otherJobFile);
    }
};

[[maybe_unused]] ::testing::Environment* const printers = ::testing::AddGlobalTestEnvironment(new StandInPrinters);

} // namespace

const std::wstring& StandInPrinterName() { return g_printer; }
const std::wstring& StandInJobFile() { return g_jobFile; }
const std::wstring& OtherPrinterName() { return g_otherPrinter; }
const std::wstring& OtherJobFile() { return g_otherJobFile; }

void UsePrinter()
{
    ASSERT_EQ(ReadDefaultPrinter(), 1);
}

void UseNoPrinter()
{
    if (PrinterDeviceNames)
        GlobalFree(PrinterDeviceNames);
    if (PrinterDeviceMode)
        GlobalFree(PrinterDeviceMode);
    PrinterDeviceNames = nullptr;
    PrinterDeviceMode = nullptr;
    PrintRecordSize = 0;
}

std::string ReadJobFile(const std::wstring& path)
{
    std::string text;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, read);
    fclose(file);
    return text;
}

void RemoveJobFile(const std::wstring& path)
{
    DeleteFileW(path.c_str());
}

std::vector<ShownAlert>& ShownAlerts()
{
    return g_alerts;
}

void OnDialog(const wchar_t* caption, std::function<void(HWND)> step)
{
    dialog_watch::OnDialog(caption, std::move(step));
}

void StopDialogWatch()
{
    dialog_watch::StopWatching();
}

void PrinterFixture::SetUp()
{
    // The printer is read before the score is made: the score's PrintRecord
    // takes the printer's size.
    UsePrinter();
    RemoveJobFile(g_jobFile);
    RemoveJobFile(g_otherJobFile);
    g_alerts.clear();
    SetMessageBoxProc(RecordAlert);
    RenderFixture::SetUp();
}

void PrinterFixture::TearDown()
{
    StopDialogWatch();
    SetPrintProcs(nullptr);
    RenderFixture::TearDown();
    UseNoPrinter();
}
