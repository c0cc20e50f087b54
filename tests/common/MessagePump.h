// The message loop the window tests run between their steps: everything
// waiting is dispatched, for at least the given time (input sent with
// SendInput and timers arrive meanwhile).
#pragma once

#include <windows.h>

inline void PumpMessages(int milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (GetTickCount() >= end)
            break;
        Sleep(5);
    }
}
