// What the score window's own files share: the pane of the current score
// window, its device contexts, the rulers' strips and 16-bit clamping.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace score_window {

inline int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

// The display pane of the current score window, or null.
inline HWND CurrentPane()
{
    return ActiveScoreWindow ? GetDlgItem(ActiveScoreWindow, kDisplayPaneId) : nullptr;
}

inline bool ShowsRulers()
{
    return CurrentDocument && (CurrentDocument->header.flags & kScoreShowsRulers);
}

// A device context of the pane with baseline alignment and a transparent
// background; given back with the stock objects selected.
inline HDC PaneContext(HWND pane)
{
    HDC dc = pane ? GetDC(pane) : nullptr;
    if (dc) {
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
    }
    return dc;
}

inline void ReleasePaneContext(HWND pane, HDC dc)
{
    if (!dc)
        return;
    SelectStockObjects(dc);
    ReleaseDC(pane, dc);
}

// The rulers' strips: the left one from the top (fromTop) or from under the
// top ruler, and the top one under the header bar.
inline void InvalidateRulerStrips(HWND window, bool fromTop)
{
    RECT client;
    GetClientRect(window, &client);
    RECT left = {0, fromTop ? 0 : kHeaderBarHeight + kRulerWidth, kRulerWidth, client.bottom};
    RECT top = {fromTop ? 0 : kRulerWidth, kHeaderBarHeight, client.right, kHeaderBarHeight + kRulerWidth};
    InvalidateRect(window, &left, TRUE);
    InvalidateRect(window, &top, TRUE);
}

} // namespace score_window
