// The Notes menu opened from the keyboard on a frame with a score, as a
// picture for people (written under the build folder).

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "PngWriter.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

namespace {

bool g_menuSeen = false;
bool g_written = false;
std::wstring g_shotPath;

HWND OpenMenuWindow()
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

void CALLBACK TakeShot(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    g_menuSeen = OpenMenuWindow() != nullptr;
    RECT frame;
    GetWindowRect(WindowTable[kFrameWindow].window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HDC screen = GetDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    // The open menus from their own windows: a screen read under Wine can miss a pop-up whose
    // pixels have not reached the display yet.
    for (HWND menu = nullptr; (menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr;) {
        if (!IsWindowVisible(menu))
            continue;
        RECT shown;
        GetWindowRect(menu, &shown);
        HDC menuDc = GetWindowDC(menu);
        BitBlt(dc, shown.left - frame.left, shown.top - frame.top, shown.right - shown.left, shown.bottom - shown.top,
               menuDc, 0, 0, SRCCOPY);
        ReleaseDC(menu, menuDc);
    }
    GdiFlush();
    g_written = bits && WritePng(g_shotPath, width, height, static_cast<const uint32_t*>(bits), width);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    EndMenu();
}

void CALLBACK GiveUp(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    EndMenu();
}

TEST(MenuScreenshot, TheNotesMenuOpensFromTheKeyboard)
{
    CloseAllScores();
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    EnableScoreMenus(1);
    // One measure of the first staff is selected: the note commands apply.
    memset(CurrentSelection, 0, sizeof *CurrentSelection);
    CurrentSelection->rangeCount = 1;
    CurrentSelection->ranges[0].rangeByte1 = 1;
    HWND frame = WindowTable[kFrameWindow].window;
    SetWindowPos(frame, HWND_TOP, 0, 0, 900, 640, SWP_SHOWWINDOW);
    SetForegroundWindow(frame);
    UpdateWindow(frame);
    RedrawWindow(frame, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_INVALIDATE | RDW_ERASE);

    CreateDirectoryW(L"" STV_SHOT_DIR, nullptr);
    g_shotPath = L"" STV_SHOT_DIR L"\\notes-menu.png";
    g_menuSeen = g_written = false;
    SetTimer(nullptr, 0, 800, TakeShot);
    const UINT_PTR fallback = SetTimer(nullptr, 0, 8000, GiveUp);
    // Alt+N as the frame receives it: the menu loop runs until the shot ends it.
    SendMessageW(frame, WM_SYSCOMMAND, SC_KEYMENU, 'n');
    KillTimer(nullptr, fallback);
    EXPECT_TRUE(g_menuSeen);
    EXPECT_TRUE(g_written);
    EXPECT_FALSE(GetMenuState(GetMenu(frame), IDM_NOTES_TIE_NOTES, MF_BYCOMMAND) & MF_GRAYED);
    CloseAllScores();
    EnableScoreMenus(0);
}

} // namespace
