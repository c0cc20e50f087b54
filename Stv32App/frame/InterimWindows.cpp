// Window procedures of the program's classes whose windows are not built yet:
// the tool windows and the custom controls. Each window is an empty window of
// its class that closes like the real one.

#include "frame/Frame.h"

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "render/Render.h"

namespace {

// A tool window keeps its window-table index in its first extra word (the
// creation parameter) and is closed through the window table.
LRESULT ToolWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongW(window, 0, static_cast<LONG>(reinterpret_cast<INT_PTR>(create->lpCreateParams)));
        return 0;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        DestroyToolWindow(window);
        return message == WM_QUERYENDSESSION ? 1 : 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

LRESULT CALLBACK StaffSheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: an empty window; the Staff Sheet completes this
    return ToolWindow(window, message, wParam, lParam);
}

LRESULT CALLBACK KeyboardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: an empty window; the on-screen keyboard completes this
    return ToolWindow(window, message, wParam, lParam);
}

// Set and cleared by the on-screen keyboard's QWERTY note entry check box.
uint8_t QwertyEntryMode = 0;

LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the control draws nothing and sends nothing; the custom controls complete this
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ColorButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the control draws nothing and sends nothing; the custom controls complete this
    return DefWindowProcW(window, message, wParam, lParam);
}
