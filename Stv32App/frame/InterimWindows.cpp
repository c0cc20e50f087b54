// Window procedures of the custom controls that are not built yet.

#include "frame/Frame.h"

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "render/Render.h"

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

