// The window origin of the display pane: every drawing on the pane goes
// through it, so page pixels land where the scroll position puts them.

#include "render/Render.h"

#include "model/ScoreModel.h"

void ApplyViewOrigin(HDC dc)
{
    if (!dc || !CurrentView)
        return;
    const int32_t x = CurrentView->windowOrigin[0];
    const int32_t y = CurrentView->windowOrigin[1];
    if (x != 0 || y != 0)
        SetWindowOrgEx(dc, x, y, nullptr);
}
