// The current help topic, which dialogs, menu items and tool windows set
// while they are in use, the help pages and the maker's home page.

#include "frame/Frame.h"

#include <shellapi.h>

#include <cwchar>

#include "dialogs/Dialogs.h"

uint32_t HelpContext = 0;

const wchar_t* MakerHomePage = L"https://www.wexa.com/";

namespace {

constexpr UINT kHelpPageFormat = 15069;     // "%s\Stvhelp\%d.html"
constexpr UINT kHelpIndexPage = 15070;      // "\Stvhelp\index.htm"
constexpr int16_t kBrowserAlert = 64;

INT_PTR ShellOpen(HWND owner, const wchar_t* target)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", target, nullptr, nullptr, SW_SHOWNORMAL));
}

ShellOpenProc g_shellOpen = ShellOpen;

} // namespace

void SetShellOpenProc(ShellOpenProc proc)
{
    g_shellOpen = proc ? proc : ShellOpen;
}

void HelpTopicPath(uint32_t context, wchar_t* path, size_t capacity)
{
    if (!path || capacity == 0)
        return;
    path[0] = 0;
    wchar_t text[64] = L"";
    if (context == 0) {
        LoadStringW(ProgramInstance, kHelpIndexPage, text, 64);
        wcsncpy(path, ProgramFolder, capacity - 1);
        path[capacity - 1] = 0;
        wcsncat(path, text, capacity - 1 - wcslen(path));
        return;
    }
    // Pages skip the number 80: context 79 opens page 81.
    const uint32_t page = context < 79 ? context + 1 : context + 2;
    LoadStringW(ProgramInstance, kHelpPageFormat, text, 64);
    wchar_t formatted[1024];   // wsprintfW writes at most 1024 characters
    wsprintfW(formatted, text, ProgramFolder, static_cast<int>(page));
    wcsncpy(path, formatted, capacity - 1);
    path[capacity - 1] = 0;
}

void OpenHelpTopic(uint32_t context)
{
    wchar_t path[MAX_PATH + 64];
    HelpTopicPath(context, path, sizeof path / sizeof path[0]);
    g_shellOpen(WindowTable[kFrameWindow].window, path);
}

void OpenMakerHomePage()
{
    if (g_shellOpen(WindowTable[kFrameWindow].window, MakerHomePage) <= 32)
        ShowProblemMessage(kBrowserAlert, -1, nullptr);
}
