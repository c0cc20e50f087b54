// Meeting a modal dialog from the test's own thread: a timer looks for a
// visible window of this thread with the dialog's caption and, once it is up,
// runs one step on it inside the dialog's own message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

namespace dialog_watch {

struct WatchState {
    std::wstring caption;
    std::function<void(HWND)> step;
    UINT_PTR timer = 0;
    // The dialog a step works on, null between steps.
    HWND current = nullptr;
};

inline WatchState& Watch()
{
    static WatchState state;
    return state;
}

inline BOOL CALLBACK FindCaption(HWND window, LPARAM found)
{
    wchar_t caption[128] = L"";
    GetWindowTextW(window, caption, 128);
    if (Watch().caption == caption && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

inline void StopWatching()
{
    if (Watch().timer)
        KillTimer(nullptr, Watch().timer);
    Watch().timer = 0;
    Watch().step = nullptr;
}

inline void CALLBACK WatchDialogs(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindCaption, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !Watch().step)
        return;
    auto step = std::move(Watch().step);
    StopWatching();
    Watch().current = dialog;
    step(dialog);
    Watch().current = nullptr;
}

// Runs the step on the dialog of this caption once it is up.
inline void OnDialog(const wchar_t* caption, std::function<void(HWND)> step, UINT interval = 50)
{
    StopWatching();
    Watch().caption = caption;
    Watch().step = std::move(step);
    Watch().timer = SetTimer(nullptr, 0, interval, WatchDialogs);
}

// Pumps this thread's messages for a time; while a step works on a dialog,
// its messages pass the dialog's keyboard handling (Enter, Escape, arrows,
// tabs) as in its own loop.
inline void Pump(int milliseconds = 60)
{
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            HWND dialog = Watch().current;
            if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount() >= end)
            break;
        Sleep(5);
    }
}

} // namespace dialog_watch
