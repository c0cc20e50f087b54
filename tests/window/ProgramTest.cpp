// Stavio itself, started with a two-page score file: its score window is a
// VERovuz child of the frame's MDI client titled with the file's path, and
// its display pane shows the page's staff lines where the page renderer puts
// them at the window's zoom and origin, grey right of the page.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../files/TempFolder.h"
#include "../render/DibCanvas.h"
#include "ScoreWindowFixture.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// A folder of the build machine as the program sees it.
std::wstring HostFolder(const char* path)
{
    std::wstring folder = L"Z:";
    for (const char* c = path; *c; ++c)
        folder += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return folder;
}

// A folder with the program, the MIDI timing library and the virtual MIDI
// device, as a user's installation holds them.
std::wstring InstallProgram(const TempFolder& temp)
{
    const std::wstring bin = HostFolder(STV_BUILD_BIN);
    const std::wstring midi = HostFolder(STV_VIRTUALMIDI);
    const std::wstring folder = temp.Path(L"program");
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const auto& [from, name] : {std::pair{bin, L"Stavio.exe"}, std::pair{bin, L"Pulse32.dll"},
                                     std::pair{midi, L"winmm.dll"}})
        if (!CopyFileW((from + L"\\" + name).c_str(), (folder + L"\\" + name).c_str(), FALSE))
            return L"";
    return folder + L"\\Stavio.exe";
}

struct Found {
    DWORD process;
    HWND score = nullptr;
};

BOOL CALLBACK FindScoreChild(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Found*>(data);
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == found->process && lstrcmpW(name, L"VERovuz") == 0 && IsWindowVisible(window)) {
        found->score = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindInTopLevel(HWND window, LPARAM data)
{
    EnumChildWindows(window, FindScoreChild, data);
    return reinterpret_cast<Found*>(data)->score ? FALSE : TRUE;
}

class Program : public ScoreWindowFixture {};

TEST_F(Program, StavioShowsAScoreFileInItsScoreWindow)
{
    TempFolder temp;
    const std::wstring program = InstallProgram(temp);
    ASSERT_FALSE(program.empty()) << "Stavio.exe, Pulse32.dll and the virtual MIDI device are built";

    ShowWindow(frame_, SW_HIDE);
    // The fixture: a two-page score saved by the program's writer.
    LaidOutScoreShape shape;
    shape.measures = 16;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 2;
    ASSERT_TRUE(GenerateLaidOutScore(shape));
    ComputePageMetrics();
    LayOutPageSystems(0);
    const std::wstring path = temp.Path(L"two-page-score.stv");
    delete *CurrentFileSlot;
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    ASSERT_EQ(WriteScoreFile(1), 1) << FileStatus;
    ASSERT_EQ(CurrentDocument->header.pageCount, 2);

    std::wstring command = L"\"" + program + L"\" \"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The program takes the virtual MIDI device through its own overrides.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Stavio.exe\\DllOverrides", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const wchar_t value[] = L"native,builtin";
        RegSetValueExW(key, L"winmm", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
        RegCloseKey(key);
    }
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d");
    const BOOL started =
        CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", nullptr);
    ASSERT_TRUE(started);
    Found found{process.dwProcessId};
    wchar_t title[MAX_PATH] = L"";
    for (int wait = 0; wait < 200; ++wait) {
        found.score = nullptr;
        EnumWindows(FindInTopLevel, reinterpret_cast<LPARAM>(&found));
        if (found.score) {
            GetWindowTextW(found.score, title, MAX_PATH);
            if (std::wstring(title).find(L"two-page-score") != std::wstring::npos)
                break;
        }
        Pump(100);
    }
    ASSERT_NE(found.score, nullptr) << "no score window appeared";
    EXPECT_NE(std::wstring(title).find(path), std::wstring::npos) << "title: " << std::string(title, title + lstrlenW(title));
    HWND pane = GetDlgItem(found.score, kDisplayPaneId);
    ASSERT_NE(pane, nullptr);
    wchar_t paneClass[16] = L"";
    GetClassNameW(pane, paneClass, 16);
    EXPECT_STREQ(paneClass, L"CLDisplay");
    Pump(1500);

    // The pane on the screen, and what the page renderer draws of page 0 at
    // the program's zoom (100 % for a new view) from the origin.
    RECT rect;
    GetClientRect(pane, &rect);
    POINT corner = {0, 0};
    ClientToScreen(pane, &corner);
    // The picture is read from the screen: other test programs share the
    // display, so it is compared only while the pane is what shows there.
    SetForegroundWindow(GetAncestor(found.score, GA_ROOT));
    Pump(300);
    // The program's own tool windows (the palette) float over part of the pane: only the
    // columns that show the pane from top to bottom are compared.
    auto columnShown = [&](int x) {
        for (int y = 0; y < rect.bottom; y += 16)
            if (WindowFromPoint(POINT{corner.x + x, corner.y + y}) != pane)
                return false;
        return WindowFromPoint(POINT{corner.x + x, corner.y + rect.bottom - 1}) == pane;
    };
    const bool onTop = WindowFromPoint(POINT{corner.x + rect.right / 2, corner.y + rect.bottom / 2}) == pane;
    DibCanvas shown(rect.right, rect.bottom);
    HDC screen = GetDC(nullptr);
    BitBlt(shown.dc(), 0, 0, rect.right, rect.bottom, screen, corner.x, corner.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    shown.SavePng(L"stavio-score-window.png");

    SetZoomScale(kZoom100);
    PositionPageStaves(0);
    DibCanvas reference(rect.right, rect.bottom);
    SetTextAlign(reference.dc(), TA_BASELINE | TA_LEFT);
    SetBkMode(reference.dc(), TRANSPARENT);
    RECT area = {0, 0, std::min<LONG>(rect.right, ScaleX(CurrentView->pageWidth)), rect.bottom};
    CurrentView->secondRect[0] = 0;
    CurrentView->secondRect[1] = 0;
    CurrentView->secondRect[2] = rect.right;
    CurrentView->secondRect[3] = rect.bottom;
    ClipToScoreRect(reference.dc(), &area);
    DrawPage(&area, reference.dc(), 0, 0);
    GdiFlush();

    const int pageRight = ScaleX(CurrentView->pageWidth);
    if (!onTop) {
        PostMessageW(GetAncestor(found.score, GA_ROOT), WM_CLOSE, 0, 0);
        WaitForSingleObject(process.hProcess, 15000);
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Stavio.exe");
        GTEST_SKIP() << "another window covers the score window's pane on the shared display";
    }
    int compared = 0;
    for (int x = 60; x < std::min<int>(pageRight, rect.right) - 4; x += 101) {
        if (!columnShown(x))
            continue;
        const auto want = DarkRows(reference, x);
        EXPECT_EQ(DarkRows(shown, x), want) << "column " << x;
        compared += want.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 0);
    if (pageRight + 2 < rect.right) {
        EXPECT_EQ(shown.Pixel(pageRight + 2, rect.bottom / 2), RGB(128, 128, 128));
    }

    PostMessageW(GetAncestor(found.score, GA_ROOT), WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Stavio.exe");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace
