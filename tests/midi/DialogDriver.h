// Dialogs driven as a user meets them: a modal dialog run on the test's
// thread while a script on a second thread finds it, presses keys and clicks
// with SendInput and reads its fields back; modeless dialogs pumped in place.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "../common/MessagePump.h"
#include "../render/DibCanvas.h"

namespace dialog_driver {

inline void Pump(int milliseconds = 40)
{
    PumpMessages(milliseconds);
}

// Waits (on the script's thread) for input to be handled by the dialog's thread.
inline void Settle(int milliseconds = 120)
{
    Sleep(milliseconds);
}

inline void Key(WORD vk, bool shift = false)
{
    INPUT input[4] = {};
    int n = 0;
    auto add = [&](WORD key, DWORD flags) {
        input[n].type = INPUT_KEYBOARD;
        input[n].ki.wVk = key;
        input[n].ki.dwFlags = flags;
        ++n;
    };
    if (shift)
        add(VK_SHIFT, 0);
    add(vk, 0);
    add(vk, KEYEVENTF_KEYUP);
    if (shift)
        add(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(n, input, sizeof(INPUT));
}

// Digits and upper-case letters as their keys.
inline void Type(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c == L'#')
            Key('3', true);
        else
            Key(static_cast<WORD>(towupper(c)), iswupper(c) != 0);
    }
}

inline void ClickScreen(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    Sleep(30);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

// A click at a point of a window's client area.
inline void ClickClient(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    ClickScreen(client);
}

// A click in the middle of a dialog's control.
inline void ClickControl(HWND dialog, int id)
{
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    ClickScreen({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// Clicks into an edit field and replaces its whole text by typing.
inline void TypeInto(HWND dialog, int id, const std::wstring& text)
{
    ClickControl(dialog, id);
    Settle(60);
    Key(VK_END);
    Key(VK_HOME, true);
    Key(VK_DELETE);
    Type(text);
    Settle();
}

inline std::wstring Text(HWND dialog, int id)
{
    wchar_t text[256] = L"";
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

inline bool IsChecked(HWND dialog, int id)
{
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline BOOL CALLBACK FindDialogBox(HWND window, LPARAM param)
{
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The visible dialog box of a thread; null after the wait.
inline HWND WaitForDialog(DWORD thread, int milliseconds = 5000)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        HWND found = nullptr;
        EnumThreadWindows(thread, FindDialogBox, reinterpret_cast<LPARAM>(&found));
        if (found) {
            Sleep(100);
            return found;
        }
        Sleep(20);
    }
    return nullptr;
}

// The dialog's client area as a PNG for people; the canvas stays for pixel checks.
inline std::wstring SaveDialogPng(HWND dialog, const std::wstring& name)
{
    RECT client;
    GetClientRect(dialog, &client);
    DibCanvas canvas(client.right, client.bottom);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(250);   // from a script thread the dialog's own thread paints meanwhile
    canvas.CaptureWindow(dialog);
    return canvas.SavePng(name);
}

// Runs a modal dialog's launcher on this thread while the script drives the
// dialog from another; the script gets the dialog (null when none came) and
// must end it. Returns the launcher's result.
inline int RunScripted(const std::function<int()>& launcher, const std::function<void(HWND)>& script)
{
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
        HWND dialog = WaitForDialog(thread);
        script(dialog);
        if (dialog && IsWindow(dialog))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);   // a script that failed early
    });
    const int result = launcher();
    driver.join();
    return result;
}

} // namespace dialog_driver
