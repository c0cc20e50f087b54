// The score window's services to the rest of the program.

#include "render/Render.h"

#include "frame/Frame.h"

void InvalidateScore()
{
    if (!ActiveScoreWindow)
        return;
    if (HWND pane = GetDlgItem(ActiveScoreWindow, kDisplayPaneId))
        InvalidateRect(pane, nullptr, TRUE);
}

void LayoutScoreWindow(int structureEdit)
{
    // interim: the score window's pane layout and scroll ranges are not built yet
    (void)structureEdit;
}
