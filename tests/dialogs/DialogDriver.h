// Driving real dialogs from a test as a user does: a timer of the test's
// thread finds a dialog by its caption once it shows and runs a step on it
// (../common/DialogWatcher.h); clicks and keys go through SendInput; a
// picture of a window is kept for people. Input that must reach a modal mouse loop (a palette the control
// tracks itself) is sent from a second thread with InputLater.
#pragma once

#include "../common/SyntheticInput.h"
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common/DialogWatcher.h"
#include "../render/DibCanvas.h"
#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"

namespace driver {

using ::SendKey;

using dialog_watch::OnDialog;
using dialog_watch::Pump;
using dialog_watch::StopWatching;

inline void SendClick(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

inline void ClickScreen(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    Pump(20);
    SendClick(screen);
    Pump();
}

inline POINT CentreOf(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline void ClickControl(HWND dialog, int control)
{
    ClickScreen(CentreOf(GetDlgItem(dialog, control)));
}

inline void ClickListItem(HWND dialog, int list, int item)
{
    HWND box = GetDlgItem(dialog, list);
    RECT rect{};
    SendMessageW(box, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect));
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(box, &point);
    ClickScreen(point);
}

inline void PressKeys(const std::vector<WORD>& keys)
{
    for (WORD key : keys) {
        SendKey(key, false);
        SendKey(key, true);
        Pump(30);
    }
}

inline std::wstring ItemText(HWND dialog, int control)
{
    wchar_t text[256] = L"";
    GetDlgItemTextW(dialog, control, text, 256);
    return text;
}

inline void Bring(HWND dialog)
{
    SetForegroundWindow(dialog);
    Pump(50);
}

// What is on the screen in a rectangle (screen coordinates).
inline void CaptureScreen(DibCanvas& canvas, int left, int top)
{
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
}

// A picture of the whole window, frame and caption included, for people.
inline void SavePicture(HWND window, const wchar_t* name)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Pump(50);
    RECT rect;
    GetWindowRect(window, &rect);
    DibCanvas canvas(rect.right - rect.left, rect.bottom - rect.top);
    CaptureScreen(canvas, rect.left, rect.top);
    canvas.SavePng(name);
}

// Steps run on a second thread after a pause each, while the test's thread
// sits in a modal loop; Join waits for the last.
class InputLater {
public:
    explicit InputLater(std::vector<std::pair<int, std::function<void()>>> steps)
        : thread_([steps = std::move(steps)] {
              for (const auto& step : steps) {
                  Sleep(static_cast<DWORD>(step.first));
                  step.second();
              }
          })
    {
    }
    ~InputLater() { Join(); }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

// The window classes the frame registers at start-up, the custom controls among them.
inline void RegisterCustomControlClasses()
{
    RegisterWindowClasses(GetModuleHandleW(nullptr));
}

// The centre of the palette cell that shows a colour index (column c and row
// r show 15 - (2r + c)), in screen coordinates.
inline POINT PaletteCellCentre(const RECT& palette, int colourIndex)
{
    const int cell = 15 - colourIndex;
    return {palette.left + 20 * (cell % 2) + 10, palette.top + 20 * (cell / 2) + 10};
}

// Opens a colour button's palette with a click and picks a colour index
// from it (-1: clicks beside the palette).
inline void PickFromPalette(HWND button, int colourIndex)
{
    const RECT palette = ColorPaletteRect(button);
    const POINT target =
        colourIndex >= 0 ? PaletteCellCentre(palette, colourIndex) : POINT{palette.right + 40, palette.top + 20};
    InputLater later({{300, [target] { SendClick(target); }}});
    ClickScreen(CentreOf(button));
    later.Join();
    Pump();
}

} // namespace driver
