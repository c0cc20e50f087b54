// The score window's geometry: where the display pane sits, how the scroll
// positions map to the window origin, page changes, the text caret, the line
// marker of lyric and chord entry, and the zoom steps.

#include "render/Render.h"

#include <algorithm>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

// Turns scroll positions, zoom and pane size into the view's window origin, on which drawing,
// caret and rulers depend. LayoutScoreWindow is the centre: scrolling and zooming change scrollX,
// scrollY or zoom and then call it to clamp, to place the origin and to move scroll bars and
// caret. Its full form is needed when pane or scale changes, the short form after a scroll.
// Vertical scrolling counts steps of kScrollStep pixels; horizontal scrolling does so in the page
// view but counts measures in the linear view.
HWND CaretWindow = nullptr;
int16_t ScrollMaximum[2] = {0, 0};
// A zoom code picked but not yet applied; ArmZoom stores it without touching the view.
int16_t ArmedZoom = kZoomNone;

// StepZoom walks the rows in this order, so it has to run from the smallest step to the largest.
// Rows of kZoomNone are gaps that it passes over.
const ZoomTableRow ZoomTable[kZoomTableRows] = {
    {kZoomNone, 0},     {kZoomFitPage, 1102}, {kZoomFitWidth, 1103}, {kZoomPrintScale, 1104},
    {kZoom100, 1105},   {kZoomNone, 0},       {kZoomNone, 0},        {200, 1108},
    {300, 1109},        {400, 1110},          {kZoomCustom, 1111},
};

namespace {

constexpr int kCaretHeight = 32;       // points
constexpr RECT kZoomBox = {309, 0, 348, 22};

int16_t ViewZoom()
{
    // The view stores the zoom unsigned; the cast makes a negative code compare as negative again.
    return static_cast<int16_t>(CurrentView->zoom);
}

// Vertical maximum: the scaled height of the page's layout less the pane's
// height, in whole steps.
int VerticalMaximum(const ViewState& view)
{
    const int32_t height = int32_t(view.pageHeightCount < 1 ? 1 : view.pageHeightCount) * view.pageHeight;
    const int scaled = ScaleY(Clamp16(height));
    // A page shorter than the pane gives a negative difference, which becomes 0: nothing to
    // scroll.
    return std::max(0, (scaled + view.displayRect[1] - view.displayRect[3] + 17) / kScrollStep);
}

int HorizontalMaximum(const ViewState& view)
{
    // One step is one measure here, so 12 measures give positions 0 to 11.
    if (view.linearView)
        return std::max(0, int(CurrentDocument->header.measureCount) - 1);
    return std::max(0, (ScaleX(view.pageWidth) - view.displayRect[2] + 17) / kScrollStep);
}

void SetScrollBar(HWND window, int bar, int maximum)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The bars stay shown (greyed) when there is nothing to scroll, so that
    // the pane keeps its size and setting a range never resizes the window.
    info.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = maximum;
    SetScrollInfo(window, bar, &info, TRUE);
}

void InvalidateZoomBox()
{
    if (ActiveScoreWindow)
        InvalidateRect(ActiveScoreWindow, &kZoomBox, TRUE);
}

} // namespace

int16_t VerticalScrollMaximum()
{
    return CurrentView ? static_cast<int16_t>(VerticalMaximum(*CurrentView)) : 0;
}

int16_t HorizontalScrollMaximum()
{
    return CurrentView && CurrentDocument ? static_cast<int16_t>(HorizontalMaximum(*CurrentView)) : 0;
}

// With resize set, the pane is moved and the zoom fit, scroll limits and page buttons are worked
// out anew. Without it the present limits stand, and scrollX and scrollY are taken as they are,
// unclamped.
void LayoutScoreWindow(int resize)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !CurrentDocument || !window || !pane)
        return;
    ViewState& view = *CurrentView;
    if (resize) {
        RECT client;
        GetClientRect(window, &client);
        client.top += kHeaderBarHeight;
        if (ShowsRulers()) {
            client.left += kRulerWidth;
            client.top += kRulerWidth;
        }
        MoveWindow(pane, client.left, client.top, std::max<LONG>(0, client.right - client.left),
                   std::max<LONG>(0, client.bottom - client.top), TRUE);
        RECT display;
        GetClientRect(pane, &display);
        view.displayRect[0] = display.left;
        view.displayRect[1] = display.top;
        view.displayRect[2] = display.right;
        view.displayRect[3] = display.bottom;
        // The fit zooms depend on the pane's size, so their scale is set after displayRect and
        // before the scroll limits, which are measured in scaled pixels.
        if (ViewZoom() == kZoomFitPage || ViewZoom() == kZoomFitWidth)
            SetZoomScale(ViewZoom());
        PositionPageStaves(view.currentPage);
        ScrollMaximum[1] = static_cast<int16_t>(VerticalMaximum(view));
        view.scrollY = std::clamp<int16_t>(view.scrollY, 0, ScrollMaximum[1]);
        ScrollMaximum[0] = static_cast<int16_t>(HorizontalMaximum(view));
        view.scrollX = std::clamp<int16_t>(view.scrollX, 0, ScrollMaximum[0]);
    }

    if (view.linearView) {
        // The linear view scrolls by starting at another measure: leftOffset takes that measure's
        // position in points and the pixel origin stays 0. The page view does the reverse.
        view.firstMeasureShown = view.scrollX;
        const MeasureNode* first = view.scrollX > 0 ? DocumentMeasure(view.scrollX) : nullptr;
        view.leftOffset = first ? first->attr.position : 0;
        view.windowOrigin[0] = 0;
    } else {
        view.leftOffset = 0;
        view.windowOrigin[0] = view.scrollX * kScrollStep - view.displayRect[0];
    }
    view.windowOrigin[1] = view.scrollY * kScrollStep - view.displayRect[1];
    // The pane's rectangle in scrolled coordinates; i % 2 picks the horizontal origin for left and
    // right, the vertical one for top and bottom.
    for (int i = 0; i < 4; ++i)
        view.secondRect[i] = view.displayRect[i] + view.windowOrigin[i % 2];

    const int pageCount = CurrentDocument->header.pageCount;
    if (resize) {
        const int width = view.displayRect[2] - view.displayRect[0];
        // 493 pixels are set aside and each button takes 24: a width of 800 fits 12 buttons, 500
        // still gets one, and 493 or less gets none.
        view.pageButtonsFit = static_cast<int16_t>(width <= 493 ? 0 : std::max(1, (width - 493) / 24));
        view.pageButtonsShown = static_cast<int16_t>(std::min<int>(view.pageButtonsFit, pageCount));
        SetScrollBar(window, SB_HORZ, ScrollMaximum[0]);
        SetScrollBar(window, SB_VERT, ScrollMaximum[1]);
    }
    // Keeps the row of buttons from running past the last page: with 20 pages, 12 buttons and a
    // first button of 10, it goes back to 8.
    if (view.firstPageButton + view.pageButtonsShown >= pageCount)
        view.firstPageButton = static_cast<int16_t>(std::max(0, pageCount - view.pageButtonsShown));
    SetScrollPos(window, SB_HORZ, view.scrollX, TRUE);
    SetScrollPos(window, SB_VERT, view.scrollY, TRUE);
    // The caret's place is reckoned from the window origin, so it comes after the origin is set.
    ShowScoreCaret(pane, 1);
    PositionPageStaves(view.currentPage);
}

// Moves by one pane height within the page and stops at the page's end first; the next call turns
// the page. From 10 with a step of 30 and a maximum of 25 it goes to 25, then to the top of the
// next page. Going up mirrors this and enters the previous page at its bottom. At either end of
// the score nothing happens.
void PageScroll(int down)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !window || !pane)
        return;
    ViewState& view = *CurrentView;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    const int step = (view.displayRect[3] - view.displayRect[1]) / kScrollStep;
    int position = view.scrollY;
    if (down) {
        if (position < maximum) {
            position = std::min(position + step, maximum);
        } else if (view.currentPage + 1 < CurrentDocument->header.pageCount) {
            GoToPage(static_cast<int16_t>(view.currentPage + 1));
            position = 0;
            InvalidateRect(window, nullptr, FALSE);
        } else {
            return;
        }
    } else {
        if (position > minimum) {
            position = std::max(position - step, minimum);
        } else if (view.currentPage > 0) {
            GoToPage(static_cast<int16_t>(view.currentPage - 1));
            position = maximum;
            InvalidateRect(window, nullptr, FALSE);
        } else {
            return;
        }
    }
    view.scrollY = static_cast<int16_t>(position);
    LayoutScoreWindow(0);
    InvalidateRect(pane, nullptr, FALSE);
}

void LineScroll(int down)
{
    HWND window = ActiveScoreWindow;
    HWND pane = CurrentPane();
    if (!CurrentView || !window || !pane)
        return;
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_VERT, &minimum, &maximum);
    const int position = GetScrollPos(window, SB_VERT);
    if ((down && position >= maximum) || (!down && position <= minimum))
        return;
    // Just scrollY and the pane's pixels move here; the window origin and the scroll bar's
    // position are set by LayoutScoreWindow.
    CurrentView->scrollY = static_cast<int16_t>(position + (down ? 1 : -1));
    ScrollWindow(pane, 0, down ? -kScrollStep : kScrollStep, nullptr, nullptr);
}

// Makes the page current and brings its button into view, but leaves scroll position and
// repainting to the caller. A page outside the document is ignored.
void GoToPage(int16_t page)
{
    if (!CurrentView || !CurrentDocument || page < 0 || page >= CurrentDocument->header.pageCount)
        return;
    ViewState& view = *CurrentView;
    view.currentPage = static_cast<uint16_t>(page);
    PositionPageStaves(view.currentPage);
    const int pageCount = CurrentDocument->header.pageCount;
    const int fit = view.pageButtonsFit;
    // The page becomes the first button unless that would leave buttons empty at the end: page 17
    // of 20 with room for 12 starts the row at 8.
    if (page < view.firstPageButton || page > view.firstPageButton + fit - 1)
        view.firstPageButton = static_cast<int16_t>(page + fit > pageCount ? std::max(0, pageCount - fit) : page);
}

void ShowScoreCaret(HWND pane, int show)
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    // -1000 marks a caret without a place and also keeps it outside the pane when it is set there.
    view.caretPixel[0] = -1000;
    view.caretPixel[1] = -1000;
    const int tool = view.tool;
    // These tools are the numbers 1 and 3, not the characters '1' and '2' that the text entry code
    // below compares with.
    const bool toolShowsCaret = tool == 1 || (tool == 3 && (CurrentToolKind == 0 || CurrentToolKind == 1));
    SystemNode* system = GetSystemNode(static_cast<int16_t>(view.currentSystemIndex));
    const MeasureNode* measure = DocumentMeasure(view.caretMeasure);
    if (CurrentPlaybackMode() == 0 && toolShowsCaret && !(CurrentSelection && CurrentSelection->wholeScoreDisplay) &&
        system && view.currentSystemIndex < CurrentDocument->header.systemCount && system->page == view.currentPage &&
        measure && view.caretMeasure < CurrentDocument->header.measureCount &&
        view.caretStaff < CurrentDocument->header.staffCount && system->entries &&
        view.caretEntryIndex < SystemEntryCount(system)) {
        const SystemStaffEntry& row = system->entries[view.caretEntryIndex];
        // Despite its name caretPixel holds points: the pixel origin is unscaled before it is
        // taken off, and CreateScoreCaret scales the result.
        view.caretPixel[0] = int32_t(view.caretPosition) + static_cast<uint8_t>(measure->attr.leftOffset) +
                             measure->attr.position - view.leftOffset - UnscaleX(Clamp16(view.windowOrigin[0]));
        // Centres the caret on the row: top 100 and bottom 140 give (240 - 32) / 2 = 104, so it
        // reaches from 104 to 136.
        view.caretPixel[1] = (row.top + row.bottom - kCaretHeight) / 2 - UnscaleY(Clamp16(view.windowOrigin[1]));
    }
    // A new caret is made even without a place for it, as its height follows the zoom. Windows
    // creates it hidden, hence the ShowCaret.
    CreateScoreCaret(pane);
    if (view.caretPixel[0] != -1000 && show)
        ShowCaret(pane);
}

void CreateScoreCaret(HWND pane)
{
    if (!CurrentView || !pane)
        return;
    CreateCaret(pane, nullptr, 0, ScaleY(kCaretHeight));
    CaretWindow = pane;
    SetCaretPos(ScaleX(Clamp16(CurrentView->caretPixel[0])), ScaleY(Clamp16(CurrentView->caretPixel[1])));
}

void EndTextEntry()
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    // The marker message goes out while entryActive is still set. The finishing calls below depend
    // on the tool alone and run even if no entry was active.
    if (view.entryActive) {
        if (view.tool == '1' || view.tool == '2')
            if (HWND pane = CurrentPane())
                SendMessageW(pane, kMsgEntryLineMarker, 0, 0);
        SetTextMenuMode(0);
        view.entryActive = 0;
    }
    if (view.tool == '0')
        FinishTextEdit();
    else if (view.tool == '1')
        FinishLyricEntry();
}

void DrawEntryLineMarker(int show, HDC dc)
{
    if (!CurrentView || !dc)
        return;
    ViewState& view = *CurrentView;
    const SystemNode* system = GetSystemNode(static_cast<int16_t>(view.currentSystemIndex));
    const SystemStaffEntry* entry = view.currentEntry;
    if (!system || system->page != view.currentPage || !entry)
        return;
    const bool chord = view.tool == '2';
    // A chord line counts half line spaces up from the lyric line: 200 with a space of 8 and
    // chordLine 5 gives 180.
    const int y = chord ? entry->lyricLine - entry->lineSpace * entry->chordLine / 2
                        : StaffLineY(static_cast<uint16_t>(view.lyricLine), entry);
    // The kept rectangle is in unscaled points and stops at 0, while the drawing below uses scaled
    // positions. Its height of 26 is the 16 of the picture plus 10 for the number under it.
    view.lineMarkerRect[0] = 0;
    view.lineMarkerRect[1] = std::max(y - 7, 0);
    view.lineMarkerRect[2] = 12;
    view.lineMarkerRect[3] = view.lineMarkerRect[1] + 26;
    const int left = ScaleX(0);
    const int right = left + 12;
    const int top = ScaleY(Clamp16(y)) - 7;
    const int bottom = top + 16;
    const int saved = SaveDC(dc);
    ApplyViewOrigin(dc);
    if (show) {
        // The mask has to go first: it clears the marker's shape, and the second picture is then
        // combined into the cleared place.
        DrawBitmapResource(dc, kLineMarkerMaskBitmap, left, top, SRCAND);
        DrawBitmapResource(dc, kLineMarkerBitmap, left, top, SRCPAINT);
        // Lines count from 0 but are shown from 1; a negative lyric line is shown as 1.
        const int line = (chord ? view.chordLine : (view.lyricLine < 0 ? 0 : view.lyricLine)) + 1;
        wchar_t text[8];
        wsprintfW(text, L"%d", line);
        HFONT old = SelectScoreFont(RequiredFaceIndexes[kFaceTahoma], dc, 9, 0);
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, left + 1, bottom + 5, text, lstrlenW(text));
        SelectObject(dc, old);
    } else {
        const COLORREF background = ColorDisplayFlag && CurrentColors
                                         ? ScoreClassColor(kColorTextBackground)
                                         : GetSysColor(COLOR_WINDOW);
        HBRUSH brush = CreateSolidBrush(background);
        RECT area = {left, top, right, bottom + 10};
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    }
    RestoreDC(dc, saved);
}

void ZoomAtPoint(int16_t code, int32_t x, int32_t y)
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    // The new scale is set before the point is converted, so that the point and page edges below
    // are in pixels of the new zoom.
    SetZoomScale(code);
    const int width = view.displayRect[2] - view.displayRect[0];
    const int height = view.displayRect[3] - view.displayRect[1];
    const int pointX = ScaleX(Clamp16(x));
    const int pointY = ScaleY(Clamp16(y));
    int left = pointX - width / 2;
    int top = pointY - height / 2;
    const int pageRight = ScaleX(view.pageWidth);
    const int pageBottom = ScaleY(view.pageHeight);
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // Centring must not show space past the page: a point at 600 in a pane of 400 gives left 400,
    // and a page ending at 700 pulls it back to 300. A page narrower than the pane gives 0.
    if (left + width > pageRight)
        left = std::max(0, pageRight - width);
    if (top + height > pageBottom)
        top = std::max(0, pageBottom - height);
    const int16_t vertical = static_cast<int16_t>(top / kScrollStep);
    int horizontal;
    if (view.linearView) {
        horizontal = view.scrollX;
        int edge = 0;
        // Adds up scaled measure widths until they reach the point. With widths of 100 and a point
        // at 250 two measures are passed, so the view starts two measures further on.
        for (int m = view.firstMeasureShown; m < CurrentDocument->header.measureCount; ++m) {
            const MeasureNode* node = DocumentMeasure(m);
            if (!node)
                break;
            edge += ScaleX(node->attr.contentWidth);
            if (edge >= pointX)
                break;
            ++horizontal;
        }
    } else {
        horizontal = left / kScrollStep;
    }
    ApplyZoom(code, static_cast<int16_t>(horizontal), vertical);
}

void ApplyZoom(int16_t code, int16_t horizontal, int16_t vertical)
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    HWND pane = CurrentPane();
    if (pane)
        HideCaret(pane);
    // The scroll positions may lie beyond the new limits; LayoutScoreWindow(1) clamps them. The
    // scale is set before it because the layout itself sets a scale just for the two fit zooms.
    view.scrollX = horizontal;
    view.zoom = static_cast<uint16_t>(code);
    view.scrollY = vertical;
    SetZoomScale(code);
    LayoutScoreWindow(1);
    if (!pane)
        return;
    ShowScoreCaret(pane, 1);
    InvalidateRect(pane, nullptr, FALSE);
    if (ShowsRulers() && ActiveScoreWindow)
        InvalidateRulerStrips(ActiveScoreWindow, true);
}

void ArmZoom(int16_t code)
{
    if (code == ArmedZoom)
        return;
    ArmedZoom = code;
    InvalidateZoomBox();
}

void StepZoom(int smaller)
{
    if (!CurrentView)
        return;
    const ViewState& view = *CurrentView;
    // A zoom that is not in the table starts from the last row, so a smaller step goes to 400 and
    // a larger one beeps.
    int row = kZoomTableRows - 1;
    for (int i = 0; i < kZoomTableRows - 1; ++i)
        if (ZoomTable[i].code != kZoomNone && ZoomTable[i].code == ViewZoom()) {
            row = i;
            break;
        }
    // Repeats until it meets a row that can be chosen: down from 200 it passes two gaps to
    // kZoom100. In the page view a step up from 400 reaches the custom row, which is no stop, and
    // the next pass beeps.
    for (;;) {
        const int16_t code = ZoomTable[row].code;
        if (smaller) {
            if (code == kZoomFitPage || (view.linearView && code == kZoom100) || row == 0) {
                MessageBeep(MB_ICONEXCLAMATION);
                return;
            }
            --row;
        } else {
            if (code == kZoomCustom || (view.linearView && code == 400) || row == kZoomTableRows - 1) {
                MessageBeep(MB_ICONEXCLAMATION);
                return;
            }
            ++row;
        }
        if (ZoomTable[row].code != kZoomNone && ZoomTable[row].code != kZoomCustom)
            break;
    }
    const int16_t code = ZoomTable[row].code;
    // Negative codes are applied at once around the middle of the pane; the others are armed and
    // leave the view as it is.
    if (code < 0)
        ZoomAtPoint(code, (view.displayRect[0] + view.displayRect[2]) / 2, (view.displayRect[1] + view.displayRect[3]) / 2);
    else
        ArmZoom(code);
}

void ToggleZoomBack()
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    // From a positive zoom it returns to the previous zoom with the scroll positions kept for it;
    // from any other it arms the percentage last chosen.
    if (ViewZoom() > 0)
        ApplyZoom(static_cast<int16_t>(view.previousZoom), view.previousScrollX, view.previousScrollY);
    else
        ArmZoom(static_cast<int16_t>(view.chosenPercent));
    // Needed here because ApplyZoom does not repaint the box and ArmZoom skips it when the code is
    // already armed.
    InvalidateZoomBox();
}
