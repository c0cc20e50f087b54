// Window procedures of the program's classes whose windows are not built yet:
// the tool windows, the custom controls and the palette panels other than
// Notes. Each window is an empty window of its class that closes like the
// real one.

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

LRESULT CALLBACK TempoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: an empty window; the tempo window completes this
    return ToolWindow(window, message, wParam, lParam);
}

LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: an empty window without buttons; the toolbar completes this
    return ToolWindow(window, message, wParam, lParam);
}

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

LRESULT CALLBACK SpinButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the control draws nothing and sends nothing; the custom controls complete this
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK HeadMenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the control draws nothing and sends nothing; the custom controls complete this
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK MidiGridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // interim: the grid draws nothing and keeps no selection; the MIDI Setup dialog completes this
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunToolbarSetup()
{
    // interim: the Toolbar Setup dialog is not built and the command ends as cancelled; the toolbar completes this
    return 0;
}

// The palette panels other than Notes: each shows its title strip and
// chooses no tool.
void ClefsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Clefs panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 21);
}

void GraphicsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Graphics panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 22);
}

void ToolsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Tools panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 23);
}

void DynamicsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Dynamics panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 24);
}

void Marks1PanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Marks 1 panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 25);
}

void Marks2PanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Marks 2 panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 26);
}

void SymbolsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Symbols panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 27);
}

void GuitarPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Guitar panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 28);
}

void ExpressionsPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no buttons, no tool; the Expressions panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 29);
}

void ColorPanelProc(HDC dc, int operation, uint32_t)
{
    // interim: no swatches; the Color panel completes this
    if (operation == kPanelPaint)
        DrawPanelTitleStrip(dc, 30);
}
