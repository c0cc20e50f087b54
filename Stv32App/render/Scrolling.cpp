// The score window's scroll bars: line, page and thumb requests.

#include "render/Render.h"

#include <algorithm>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

namespace {

// The width of a measure in pixels at the current zoom.
int ScaledMeasureWidth(int measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    return node ? ScaleX(node->attr.contentWidth) : 0;
}

// A thumb position from a message: a signed 16-bit value, within 0..maximum.
int16_t ClampThumb(int thumb, int maximum)
{
    // The cast to 16 bits comes first, so a thumb of 40000 turns into -25536 and ends at 0.
    // std::max keeps the upper bound from falling below the lower one, which std::clamp requires.
    return static_cast<int16_t>(std::clamp<int>(static_cast<int16_t>(thumb), 0, std::max(0, maximum)));
}

} // namespace

// Line and page requests go to their own functions and a thumb request stores its position here;
// they then share one tail that lays out the window, moves an open text editor and paints. Codes
// beyond SB_THUMBPOSITION, such as SB_THUMBTRACK, are ignored.
void ScrollScore(int horizontal, int code, int thumb)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !CurrentDocument || !window || !pane)
        return;
    ViewState& view = *CurrentView;
    if (code < SB_LINEUP || code > SB_THUMBPOSITION)
        return;
    // Copied before the switch, because HorizontalPageScroll already lays out the window itself;
    // the editor's shift below is old origin minus new.
    const int32_t oldOrigin[2] = {view.windowOrigin[0], view.windowOrigin[1]};
    RECT client;
    GetClientRect(window, &client);
    if (horizontal) {
        switch (code) {
        case SB_LINELEFT:
        case SB_LINERIGHT:
            HorizontalLineScroll(code == SB_LINERIGHT);
            break;
        case SB_PAGELEFT:
        case SB_PAGERIGHT:
            HorizontalPageScroll(code == SB_PAGERIGHT);
            break;
        default: {
            const int maximum = HorizontalScrollMaximum();
            view.scrollX = ClampThumb(thumb, maximum);
            InvalidateRect(pane, nullptr, FALSE);
            break;
        }
        }
        if (ShowsRulers()) {
            RECT strip = {kRulerWidth, kHeaderBarHeight, client.right, kHeaderBarHeight + kRulerWidth};
            InvalidateRect(window, &strip, TRUE);
        }
    } else {
        const int maximum = VerticalScrollMaximum();
        if (maximum <= 0)
            return;
        switch (code) {
        case SB_LINEUP:
        case SB_LINEDOWN:
            LineScroll(code == SB_LINEDOWN);
            break;
        case SB_PAGEUP:
        case SB_PAGEDOWN:
            PageScroll(code == SB_PAGEDOWN);
            break;
        default:
            view.scrollY = ClampThumb(thumb, maximum);
            InvalidateRect(pane, nullptr, FALSE);
            break;
        }
        if (ShowsRulers()) {
            RECT strip = {0, kHeaderBarHeight + kRulerWidth, kRulerWidth, client.bottom};
            InvalidateRect(window, &strip, TRUE);
        }
    }
    LayoutScoreWindow(0);
    // Line steps are left out: ScrollWindow without a rectangle, as HorizontalLineScroll calls it
    // when linearView is off, already moves child windows along with the pixels.
    if (code >= SB_PAGEUP && view.textEditor && IsWindow(view.textEditor)) {
        RECT editor;
        GetWindowRect(view.textEditor, &editor);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&editor), 2);
        // The editor moves against the origin: a change from 100 to 150 shifts it by -50.
        OffsetRect(&editor, oldOrigin[0] - view.windowOrigin[0], oldOrigin[1] - view.windowOrigin[1]);
        MoveWindow(view.textEditor, editor.left, editor.top, editor.right - editor.left, editor.bottom - editor.top,
                   TRUE);
    }
    // Line and page steps are painted at once, while a thumb jump waits for the next WM_PAINT.
    // ScrollingFlag is set just around the pane's synchronous paint.
    if (code <= SB_PAGEDOWN) {
        if (ShowsRulers())
            UpdateWindow(window);
        ScrollingFlag = 1;
        UpdateWindow(pane);
        ScrollingFlag = 0;
    }
}

void HorizontalLineScroll(int right)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !window || !pane)
        return;
    ViewState& view = *CurrentView;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_HORZ, &minimum, &maximum);
    const int position = GetScrollPos(window, SB_HORZ);
    // Takes over the bar's position even when the step is then refused at a limit, so scrollX
    // agrees with the bar.
    view.scrollX = static_cast<int16_t>(position);
    if ((right && position >= maximum) || (!right && position <= minimum))
        return;
    view.scrollX = static_cast<int16_t>(position + (right ? 1 : -1));
    // In the linear view one position is one measure, and measures differ in width, so the pane is
    // redrawn whole. Otherwise one position is kScrollStep pixels, and shifting the picture leaves
    // just the uncovered strip to paint.
    if (view.linearView)
        InvalidateRect(pane, nullptr, FALSE);
    else
        ScrollWindow(pane, right ? -kScrollStep : kScrollStep, 0, nullptr, nullptr);
}

void HorizontalPageScroll(int right)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !CurrentDocument || !window || !pane)
        return;
    ViewState& view = *CurrentView;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_HORZ, &minimum, &maximum);
    int position = view.scrollX;
    const int displayWidth = view.displayRect[2] - view.displayRect[0];
    if (right) {
        if (position >= maximum)
            return;
        if (view.linearView) {
            const int count = CurrentDocument->header.measureCount;
            // Counts the measures that end before the right side. If 4, 5 and 6 fit and 7 crosses
            // it, the position rises by 3.
            for (int m = view.firstMeasureShown; m < count; ++m) {
                const MeasureNode* node = DocumentMeasure(m);
                if (!node)
                    break;
                // Summed in 64 bits and clamped before the cast, so a far edge of 40000 becomes
                // 32767 instead of wrapping to a negative number.
                const int64_t edge = int64_t(node->attr.position) + node->attr.contentWidth - view.leftOffset;
                if (ScaleX(static_cast<int16_t>(std::clamp<int64_t>(edge, -32767, 32767))) >= view.displayRect[2])
                    break;
                ++position;
            }
        } else {
            position += displayWidth / kScrollStep;
        }
        position = std::min(position, maximum);
    } else {
        if (position <= minimum)
            return;
        if (view.linearView) {
            // Walks back from the right side until the widths fill the display. With a display of
            // 0 to 600, first measure 5 and widths of 250, the edge goes 350, 100, -150 and m
            // stops at 2.
            int edge = view.displayRect[2];
            int m = view.firstMeasureShown;
            while (m > 0) {
                edge -= ScaledMeasureWidth(m - 1);
                --m;
                if (edge <= view.displayRect[0])
                    break;
            }
            position = m;
        } else {
            position -= displayWidth / kScrollStep;
        }
        position = std::max(position, minimum);
    }
    view.scrollX = static_cast<int16_t>(position);
    LayoutScoreWindow(0);
    InvalidateRect(pane, nullptr, FALSE);
}
