// Zoom of the score window at given scroll positions.

#include "render/Render.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"

void ApplyZoom(int16_t code, int16_t horizontal, int16_t vertical)
{
    // interim: no caret is hidden or shown and the rulers are not repainted; the score window's geometry completes this
    if (!CurrentView)
        return;
    CurrentView->scrollX = horizontal;
    CurrentView->zoom = static_cast<uint16_t>(code);
    CurrentView->scrollY = vertical;
    SetZoomScale(code);
    LayoutScoreWindow(1);
    if (ActiveScoreWindow)
        if (HWND pane = GetDlgItem(ActiveScoreWindow, kDisplayPaneId))
            InvalidateRect(pane, nullptr, FALSE);
}
