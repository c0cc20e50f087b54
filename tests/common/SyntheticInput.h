// Input as the user gives it: mouse buttons and keys sent through SendInput,
// so that they pass the system's input queue like real ones.
#pragma once

#include <windows.h>

// One mouse event at the pointer's place (MOUSEEVENTF_LEFTDOWN and so on).
inline void SendMouse(DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// One key going down or up.
inline void SendKey(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}
