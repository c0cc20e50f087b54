// The display pane of a score window: double-buffered painting of the
// current page with the grey surround, mouse presses and moves, the
// invalidation services, tool switching, emptying the selection and showing
// a newly opened score.

#include "render/Render.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

// Runs the drawing pane of a score window: DisplayWndProc sends paints, presses and pointer moves
// to their handlers. These work on the current document, so ScopedScoreDocument makes the pane's
// own score current for the call and puts the other one back. Painting and hit testing use page
// pixels, which are client pixels plus the view's window origin, while the model uses unscaled
// page units. Pointer guides and point marks are toggled, so a drawn one must be toggled again at
// the same place before its coordinates change.
uint8_t PaintingFlag = 0;
uint8_t ScrollingFlag = 0;
POINT LastClickPoint = {0, 0};
// PanePress sets the three modifier words before the click is handled and clears them afterwards,
// so they describe the press only while it is being processed.
uint16_t CtrlWord = 0;
uint16_t ShiftWord = 0;
uint16_t AltWord = 0;
uint8_t DoubleClickFlag = 0;
// A right press sets one of these two, depending on Ctrl. Unlike the modifier words they keep
// their value until the next press.
uint8_t SecondClickFlag = 0;
uint8_t CtrlSecondClickFlag = 0;
uint16_t SelectionToolFlag = 1;

namespace {

constexpr COLORREF kSurroundColor = RGB(128, 128, 128);
// These rectangles are in client pixels of the score window, the pane's parent, and must be
// invalidated there.
constexpr RECT kVoiceButton = {0, 0, 56, 22};
constexpr RECT kToolButtons[3] = {{55, 0, 80, 22}, {80, 0, 105, 22}, {105, 0, 130, 22}};
constexpr RECT kZoomBoxAndArrow = {309, 0, 364, 22};
constexpr RECT kMeasureBox = {376, 0, 431, 22};

// The text tools are stored as the characters '0' to '2', which keeps them apart from the numeric
// tools 1 to 3.
bool IsTextTool(uint8_t tool)
{
    return tool == '0' || tool == '1' || tool == '2';
}

// The three text tools share the third button. Tool numbers without a button invalidate nothing.
void InvalidateToolButton(uint8_t tool)
{
    if (!ActiveScoreWindow)
        return;
    const int button = IsTextTool(tool) ? 3 : tool;
    if (button >= 1 && button <= 3)
        InvalidateRect(ActiveScoreWindow, &kToolButtons[button - 1], TRUE);
}

// The mouse presses of the pane.
void PanePress(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Requires a current view, which the window procedure checks first. The steps are: record the
    // press, hide the caret, zoom or click, then clear the record, show the caret and refresh the
    // toolbar.
    HWND window = GetParent(pane);
    HDC dc = PaneContext(pane);
    ShiftWord = static_cast<uint16_t>(wParam & MK_SHIFT);
    CtrlWord = static_cast<uint16_t>(wParam & MK_CONTROL);
    // The message's key flags cover Shift and Ctrl but not Alt, so Alt is read from the keyboard;
    // a negative state means the key is down.
    AltWord = GetAsyncKeyState(VK_MENU) < 0 ? 1 : 0;
    DoubleClickFlag = message == WM_LBUTTONDBLCLK ? 1 : 0;
    SecondClickFlag = 0;
    CtrlSecondClickFlag = 0;
    if (message == WM_RBUTTONDOWN) {
        if (CtrlWord)
            CtrlSecondClickFlag = 1;
        else
            SecondClickFlag = 1;
    }
    LastClickPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ViewState& view = *CurrentView;
    // Adding the origin turns the pane point into page pixels, and unscaling then gives page
    // units. The sum is clamped first because the scaling takes 16-bit values.
    const int16_t x = UnscaleX(Clamp16(LastClickPoint.x + view.windowOrigin[0]));
    const int16_t y = UnscaleY(Clamp16(LastClickPoint.y + view.windowOrigin[1]));
    if (!view.textEditor)
        HideCaret(pane);
    InvalidateRect(window, &kMeasureBox, FALSE);
    // An armed zoom uses up the press: the click does not reach the score, and the zoom is
    // disarmed afterwards. The scroll position is saved before ZoomAtPoint can change it.
    if (ArmedZoom != kZoomNone) {
        view.previousScrollX = view.scrollX;
        view.previousScrollY = view.scrollY;
        ZoomAtPoint(ArmedZoom, x, y);
        ArmZoom(kZoomNone);
    } else {
        ScoreClick(dc, SecondClickFlag, CtrlSecondClickFlag, x, y);
    }
    DoubleClickFlag = 0;
    AltWord = 0;
    CtrlWord = 0;
    ShiftWord = 0;
    // Tests the global again instead of the earlier reference, because handling the click may have
    // changed the current view.
    if (CurrentView && !CurrentView->textEditor)
        ShowScoreCaret(pane, 1);
    UpdateToolbarStates();
    InvalidateRect(window, &kMeasureBox, TRUE);
    InvalidateRect(window, &kZoomBoxAndArrow, TRUE);
    InvalidateRect(window, &kVoiceButton, TRUE);
    if (ShowsRulers())
        InvalidateRulerStrips(window, false);
    ReleasePaneContext(pane, dc);
}

} // namespace

// Switches only to a valid, occupied slot that is not already current; in the other cases nothing
// changes. The page's staves are positioned again because the drawing and hit testing that follow
// need those of the new document.
ScopedScoreDocument::ScopedScoreDocument(HWND window)
{
    const uint16_t slot = ScoreWindowSlot(window);
    if (slot >= kMaxDocuments || slot == CurrentDocumentIndex || !DocumentSlots[slot])
        return;
    previous_ = CurrentDocumentIndex;
    switched_ = true;
    ActiveScoreWindow = window;
    SelectDocument(slot);
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
}

// Goes back only if a switch took place and the earlier document's slot is still occupied, since
// it can be emptied while the message is handled.
ScopedScoreDocument::~ScopedScoreDocument()
{
    if (!switched_ || previous_ >= kMaxDocuments || !DocumentSlots[previous_])
        return;
    SelectDocument(previous_);
    ActiveScoreWindow = WindowTable[previous_].window;
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
}

LRESULT CALLBACK DisplayWndProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(pane);
    // A window that is closing no longer has a document to work on, so its messages get default
    // handling.
    if (ScoreWindowSlot(window) == kClosingSlot)
        return DefWindowProcW(pane, message, wParam, lParam);
    switch (message) {
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        if (window == ActiveScoreWindow) {
            HDC dc = PaneContext(pane);
            XorPointMarks(dc);
            ScopedScoreDocument own(window);
            TrackPointer(window, dc, x, y);
            ReleasePaneContext(pane, dc);
        } else {
            // For a window that is not active TrackPointer just sets the arrow cursor, so no
            // device context is fetched.
            TrackPointer(window, nullptr, x, y);
        }
        return 0;
    }
    case WM_PAINT: {
        // A pane paints its own score, also while another score is current.
        ScopedScoreDocument own(window);
        PaintDisplay(pane, 1);
        return 0;
    }
    case WM_ERASEBKGND:
        // The background is normally left alone, as PaintDisplay fills the area itself and erasing
        // first would flicker. While scrolling, default erasing is allowed.
        return ScrollingFlag ? DefWindowProcW(pane, message, wParam, lParam) : 0;
    case WM_MOVE:
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        ScopedScoreDocument own(window);
        if (CurrentView)
            PanePress(pane, message, wParam, lParam);
        return 0;
    }
    case kMsgEntryLineMarker: {
        HDC dc = PaneContext(pane);
        DrawEntryLineMarker(wParam != 0, dc);
        ReleasePaneContext(pane, dc);
        return 0;
    }
    case kMsgTogglePointMarks: {
        HDC dc = PaneContext(pane);
        XorPointMarks(dc);
        ReleasePaneContext(pane, dc);
        return 0;
    }
    default:
        return DefWindowProcW(pane, message, wParam, lParam);
    }
}

// Order matters throughout: the score goes to a bitmap, the bitmap to the window, and then the
// entry marker, editor frame and grey surround are drawn directly on top. PaintingFlag is set for
// the whole run and cleared on both ways out.
void PaintDisplay(HWND pane, int restoreLayout)
{
    (void)restoreLayout;
    PaintingFlag = 1;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(pane, &paint);
    if (!dc || !CurrentView || !CurrentDocument) {
        if (dc)
            EndPaint(pane, &paint);
        PaintingFlag = 0;
        return;
    }
    ViewState& view = *CurrentView;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);

    // A paint during a print run shows the screen's scale and colours and
    // gives the print run its own back afterwards.
    const bool printRun = PrintingFlag != 0;
    // Both values are saved before SetZoomScale and the colour switch overwrite them; the print
    // run depends on getting them back unchanged.
    const ScaleFactorSet printScale = ScreenScale;
    const uint8_t printColor = ColorDisplayFlag;
    if (printRun) {
        PrintingFlag = 0;
        SetZoomScale(static_cast<int16_t>(view.zoom));
        ColorDisplayFlag = 1;
    }

    const RECT display = {view.displayRect[0], view.displayRect[1], view.displayRect[2], view.displayRect[3]};
    RECT area;
    // Work is limited to the part of the update region inside the display rectangle. If they do
    // not meet, the drawing is skipped but the paint is still ended.
    if (IntersectRect(&area, &display, &paint.rcPaint)) {
        HBRUSH background = CreateSolidBrush(ColorDisplayFlag == 1 ? ScoreClassColor(kColorTextBackground)
                                                                   : GetSysColor(COLOR_WINDOW));
        ApplyViewOrigin(dc);
        HDC memory = CreateCompatibleDC(dc);
        // The bitmap reaches from the client origin to the area's far corner, so one origin
        // setting fits both the window and the memory context.
        HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, area.right, area.bottom) : nullptr;
        HGDIOBJ oldBitmap = nullptr;
        HDC target = dc;
        // The update rectangle in page pixels.
        RECT update = area;
        // The context's origin is now shifted, so drawing needs page coordinates. With an origin
        // of (200, 300) a client corner at (10, 20) becomes (210, 320).
        OffsetRect(&update, view.windowOrigin[0], view.windowOrigin[1]);
        if (memory && bitmap) {
            oldBitmap = SelectObject(memory, bitmap);
            SetTextAlign(memory, TA_BASELINE);
            SetBkMode(memory, TRANSPARENT);
            RECT whole = {0, 0, area.right, area.bottom};
            // Filled before the view origin is applied, because this rectangle still counts from
            // the bitmap's own corner.
            FillRect(memory, &whole, background);
            ApplyViewOrigin(memory);
            target = memory;
        } else {
            // If either object could not be created, the one that was is freed and the page is
            // drawn straight into the window.
            if (bitmap)
                DeleteObject(bitmap);
            if (memory)
                DeleteDC(memory);
            memory = nullptr;
            bitmap = nullptr;
            FillRect(dc, &update, background);
        }
        RECT drawn = update;
        if (!view.linearView) {
            // In page view nothing of the score is drawn left or right of the paper; the area to
            // the right belongs to the grey surround.
            drawn.left = std::max<LONG>(drawn.left, 0);
            drawn.right = std::min<LONG>(drawn.right, ScaleX(view.pageWidth));
        }
        if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
            ClipToScoreRect(target, &drawn);
            DrawPage(&drawn, target, view.currentPage, (PreferenceFlags & 0x02) ? 1 : 0);
            if (CurrentSelection && CurrentSelection->wholeScoreDisplay)
                InvertSelection(&drawn, target);
            XorPointMarks(target);
            if (CaretWindow == pane && !view.textEditor)
                ShowScoreCaret(pane, 0);
            // The background fill wiped out the pointer guides, so they are drawn again. Otherwise
            // the next toggle, meant to remove them, would draw them instead.
            if (view.tool == 3 && CurrentToolKind != 5 && CurrentToolKind != 8 && view.hoverPoint[0] != -1) {
                const POINT hover = {ScaleX(Clamp16(view.hoverPoint[0])), ScaleY(Clamp16(view.hoverPoint[1]))};
                if (PtInRect(&drawn, hover))
                    ToggleLedgerGuides(target);
            }
            // Without a bitmap the target is the window itself, and the clip would cut off the
            // marker, frame and surround that follow.
            SelectClipRgn(target, nullptr);
        }
        if (memory) {
            BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, memory,
                   update.left, update.top, SRCCOPY);
            SelectStockObjects(memory);
            // The original bitmap goes back in before the context and the bitmap are deleted,
            // since a bitmap still selected into a context cannot be deleted.
            SelectObject(memory, oldBitmap);
            DeleteDC(memory);
            DeleteObject(bitmap);
        }
        DeleteObject(background);

        if (view.tool == '1' || view.tool == '2')
            DrawEntryLineMarker(1, dc);
        DrawActiveEditorFrame(dc);

        if (!view.linearView) {
            const int width = ScaleX(view.pageWidth);
            // The total height covers the stacked pages, counting at least one. The product is
            // formed in 32 bits and clamped before scaling.
            const int height =
                ScaleY(Clamp16(int32_t(std::max<int16_t>(view.pageHeightCount, 1)) * view.pageHeight));
            HBRUSH grey = CreateSolidBrush(kSurroundColor);
            RECT right = {width, update.top, update.right, update.bottom};
            if (right.right > right.left)
                FillRect(dc, &right, grey);
            if (height < update.bottom) {
                RECT below = {update.left, height, width, update.bottom};
                if (below.right > below.left)
                    FillRect(dc, &below, grey);
            }
            DeleteObject(grey);
            MoveToEx(dc, width, update.top, nullptr);
            // The page border is a line down the right edge. When the lower edge falls within the
            // update area, the line turns there and runs back to the left.
            if (height > update.bottom) {
                LineTo(dc, width, update.bottom);
            } else {
                LineTo(dc, width, height);
                LineTo(dc, 0, height);
            }
        }
    }

    if (printRun) {
        ScreenScale = printScale;
        ColorDisplayFlag = printColor;
        PrintingFlag = 1;
    }
    SelectStockObjects(dc);
    EndPaint(pane, &paint);
    // Comes after EndPaint and after the print values are back, so the header does not share the
    // pane's paint context.
    if (ActiveScoreWindow)
        PaintScoreHeader(ActiveScoreWindow);
    PaintingFlag = 0;
}

// Takes page pixels and subtracts the window origin to get pane coordinates. A null rectangle or a
// missing view invalidates the whole pane.
void InvalidateDisplayRect(const RECT* rect)
{
    HWND pane = CurrentPane();
    if (!pane)
        return;
    if (!rect || !CurrentView) {
        InvalidateRect(pane, nullptr, FALSE);
        return;
    }
    RECT moved = *rect;
    OffsetRect(&moved, -CurrentView->windowOrigin[0], -CurrentView->windowOrigin[1]);
    InvalidateRect(pane, &moved, FALSE);
}

// Takes page units, unlike InvalidateDisplayRect, to which it passes the scaled result. Each edge
// is clamped before scaling.
void InvalidateScoreRect(const RECT* rect)
{
    if (!rect) {
        InvalidateDisplayRect(nullptr);
        return;
    }
    RECT scaled = {ScaleX(Clamp16(rect->left)), ScaleY(Clamp16(rect->top)), ScaleX(Clamp16(rect->right)),
                   ScaleY(Clamp16(rect->bottom))};
    InvalidateDisplayRect(&scaled);
}

namespace {

// A measure's rectangle on a staff row of the current page in page pixels;
// false when the measure is not on the page.
bool ScaledMeasureRect(int16_t measure, uint8_t staff, uint8_t row, RECT* out)
{
    RECT rect;
    if (!GetMeasureRectOnPage(measure, staff, row, &rect))
        return false;
    *out = {ScaleX(Clamp16(rect.left)), ScaleY(Clamp16(rect.top)), ScaleX(Clamp16(rect.right)),
            ScaleY(Clamp16(rect.bottom))};
    return true;
}

// Skips rectangles that do not touch the visible part, so edits elsewhere on the page cause no
// repaint. The callers have checked that a view exists.
void InvalidateVisiblePart(const RECT& rect)
{
    const ViewState& view = *CurrentView;
    const RECT visible = {view.secondRect[0], view.secondRect[1], view.secondRect[2], view.secondRect[3]};
    RECT part;
    if (IntersectRect(&part, &rect, &visible))
        InvalidateDisplayRect(&part);
}

} // namespace

void InvalidateVisibleRect(int16_t measure, uint8_t staff, uint8_t row)
{
    if (!CurrentView)
        return;
    RECT rect;
    if (ScaledMeasureRect(measure, staff, row, &rect))
        InvalidateVisiblePart(rect);
}

// Covers an object that spans two measures, such as a tie. The union also takes in what lies
// between them; if only one measure is on the page that one is used, and with neither nothing
// happens.
void InvalidateObjectPair(uint8_t staff, uint8_t row, int16_t firstMeasure, int16_t secondMeasure)
{
    if (!CurrentView)
        return;
    RECT first, second, both;
    const bool hasFirst = ScaledMeasureRect(firstMeasure, staff, row, &first);
    const bool hasSecond = ScaledMeasureRect(secondMeasure, staff, row, &second);
    if (hasFirst && hasSecond)
        UnionRect(&both, &first, &second);
    else if (hasFirst)
        both = first;
    else if (hasSecond)
        both = second;
    else
        return;
    InvalidateVisiblePart(both);
}

// The window is laid out first, so the repaint requested afterwards uses the new layout. Window
// and pane are invalidated separately.
void InvalidateScore()
{
    if (!CurrentDocument || !ActiveScoreWindow)
        return;
    LayoutScoreWindow(1);
    InvalidateRect(ActiveScoreWindow, nullptr, FALSE);
    if (HWND pane = CurrentPane())
        InvalidateRect(pane, nullptr, FALSE);
}

// Works in three steps: remove the guides at the old hover point, choose the cursor and store the
// new point, then draw the guides there. A null context changes only the cursor, the stored point
// and the ruler marker.
void TrackPointer(HWND scoreWindow, HDC dc, int x, int y)
{
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    if (scoreWindow != ActiveScoreWindow || !CurrentView) {
        SetCursor(arrow);
        return;
    }
    ViewState& view = *CurrentView;
    const int saved = dc ? SaveDC(dc) : 0;
    if (dc)
        ApplyViewOrigin(dc);
    const POINT point = {x + view.windowOrigin[0], y + view.windowOrigin[1]};
    RECT area;
    if (view.linearView)
        area = {view.secondRect[0], view.secondRect[1], view.secondRect[2], view.secondRect[3]};
    else
        area = {0, 0, ScaleX(view.pageWidth), ScaleY(view.pageHeight)};
    // The lower limit is opened up, so a point below the first page still counts as inside.
    area.bottom = 32767;
    const bool inside = PtInRect(&area, point) != 0;
    // Must run before hoverPoint is overwritten, because the guides disappear only when drawn a
    // second time at the same point.
    if (view.hoverPoint[0] != -1 || view.hoverPoint[1] != -1)
        ToggleLedgerGuides(dc);
    if (ArmedZoom != kZoomNone) {
        view.hoverPoint[0] = view.hoverPoint[1] = -1;
        HCURSOR zoom = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kZoomCursor));
        SetCursor(zoom ? zoom : LoadCursorW(nullptr, IDC_CROSS));
    } else if (view.tool == 3 && CurrentToolKind != 5 && CurrentToolKind != 8 && inside) {
        // The point is stored in page units rather than pixels, so PaintDisplay can scale it again
        // when it redraws the guides.
        view.hoverPoint[0] = UnscaleX(Clamp16(point.x));
        view.hoverPoint[1] = UnscaleY(Clamp16(point.y));
        ToggleLedgerGuides(dc);
        SetCursor(CurrentToolCursor ? CurrentToolCursor : arrow);
    } else {
        view.hoverPoint[0] = view.hoverPoint[1] = -1;
        SetCursor(view.toolCursor && inside ? view.toolCursor : arrow);
    }
    if (dc)
        RestoreDC(dc, saved);
    DrawRulerMarker(point.x, point.y);
}

void ToggleLedgerGuides(HDC dc)
{
    if (!CurrentView || !dc || CurrentView->hoverPoint[0] == -1)
        return;
    ViewState& view = *CurrentView;
    // FindStaffAtPoint stores what it finds in the view. The three fields are saved and put back
    // so that moving the pointer does not change the current staff.
    const uint16_t system = view.currentSystemIndex;
    SystemNode* systemNode = view.currentSystem;
    SystemStaffEntry* entry = view.currentEntry;
    FindStaffAtPoint(view.hoverPoint[0], view.hoverPoint[1]);
    XorLedgerGuides(view.currentEntry, dc, view.hoverPoint[0], view.hoverPoint[1]);
    view.currentSystemIndex = system;
    view.currentSystem = systemNode;
    view.currentEntry = entry;
}

// Maps the requested tool to the one stored in the view, sets its cursor and, if the tool really
// changes, ends what the old one had in progress. The caret is hidden during the change and shown
// again at the end.
void UpdateToolCursor(int tool)
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    if (ArmedZoom != kZoomNone)
        ArmZoom(kZoomNone);
    HWND pane = CurrentPane();
    if (pane && CaretWindow == pane)
        HideCaret(pane);
    HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
    uint8_t entryActive = 0;
    uint8_t newTool = static_cast<uint8_t>(tool);
    // Tool 3 depends on the tool kind: kinds 6, 7 and 9 become the text tools '0', '1' and '2' and
    // activate entry, while the others remain tool 3.
    if (tool == 3) {
        switch (CurrentToolKind) {
        case 6:
            newTool = '0';
            entryActive = 1;
            break;
        case 7:
            newTool = '1';
            entryActive = 1;
            if (view.singleVoiceMode && pane)
                InvalidateRect(pane, nullptr, FALSE);
            break;
        case 9:
            newTool = '2';
            entryActive = 1;
            cursor = LoadCursorW(nullptr, IDC_CROSS);
            break;
        case 5:
        case 8:
        case 10:
            cursor = LoadCursorW(nullptr, IDC_CROSS);
            break;
        default:
            // A null cursor is deliberate here: with tool 3 TrackPointer shows CurrentToolCursor
            // inside the page and falls back to the arrow elsewhere.
            cursor = nullptr;
            break;
        }
    } else if (tool == 2) {
        cursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSecondToolCursor));
    } else if (tool == 1 && CurrentToolKind == 7 && pane) {
        InvalidateRect(pane, nullptr, FALSE);
    }
    view.toolCursor = cursor;
    if (newTool != view.tool) {
        // Text entry and selection are ended while view.tool still holds the old tool, which
        // ResetSelection tests. The old button is invalidated here for the same reason.
        EndTextEntry();
        ResetSelection(1);
        InvalidateToolButton(view.tool);
        view.entryActive = entryActive;
        view.tool = newTool;
        if ((newTool == '1' || newTool == '2') && pane)
            SendMessageW(pane, kMsgEntryLineMarker, 1, 0);
        // The toggle is sent before the count is cleared, since the marks it concerns belong to
        // the points still pending. SendMessageW returns only after the pane has handled it.
        if (pane)
            SendMessageW(pane, kMsgTogglePointMarks, 0, 0);
        view.pendingPointCount = 0;
        InvalidateToolButton(newTool);
    }
    SelectionToolFlag = newTool == 1 ? 1 : 0;
    if (view.entryActive)
        SetTextMenuMode(1);
    SyncColorPanel();
    if (pane && CaretWindow == pane)
        ShowScoreCaret(pane, 1);
    UpdateToolbarStates();
}

// Removes the visible highlighting first and clears the record afterwards, because both the pass
// and the messages need the selection still in place. With repaint 0 the highlighting messages are
// not sent.
void ResetSelection(int repaint)
{
    if (!CurrentSelection)
        return;
    if (CurrentSelection->mode == 1) {
        // The iterator parameters are shared, so callbacks and the voice filter from an earlier
        // pass must be reset before this one runs.
        IteratorParams.eventCallback = nullptr;
        IteratorParams.measureCallback = nullptr;
        IteratorParams.voiceFilter = kNone16;
        ApplyToSelection(0);
        if (repaint && ActiveScoreWindow)
            SendMessageW(ActiveScoreWindow, kMsgSelectionRemoved, 0, 0);
    } else if (repaint && CurrentSelection->wholeScoreDisplay && ActiveScoreWindow) {
        // A selection of the whole score is shown inverted; inverting it once more restores the
        // normal picture.
        SendMessageW(ActiveScoreWindow, kMsgInvertSelection, 0, 0);
    }
    memset(CurrentSelection, 0, sizeof *CurrentSelection);
    // Tool 3 keeps its pending points; for the other tools the marks are toggled and the count is
    // dropped.
    if (CurrentView && CurrentView->tool != 3) {
        if (HWND pane = CurrentPane())
            SendMessageW(pane, kMsgTogglePointMarks, 0, 0);
        CurrentView->pendingPointCount = 0;
    }
}

// Resets the view's tool and pointer state, shows the window, then puts the caret at the start of
// the current page. If no window results or the page has no system with entries, it stops before
// placing the caret.
void OpenScoreView(int show)
{
    if (!CurrentView || !CurrentDocument || CurrentDocumentIndex >= kMaxDocuments)
        return;
    ViewState& view = *CurrentView;
    static bool coloursChecked = false;
    // The colour depth is checked once per run. Screens of 1 to 15 bits get the low-colour images;
    // if the screen cannot be read, 24 is assumed.
    if (!coloursChecked) {
        coloursChecked = true;
        HDC screen = GetDC(nullptr);
        const int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 24;
        if (screen)
            ReleaseDC(nullptr, screen);
        if (bits >= 1 && bits <= 15)
            UseLowColourToolImages();
    }
    if (CaretWindow)
        HideCaret(CaretWindow);
    view.tool = 1;
    view.documentSlot = CurrentDocumentIndex;
    view.toolCursor = LoadCursorW(nullptr, IDC_ARROW);
    view.caretPixel[0] = view.caretPixel[1] = -1000;
    view.rulerMarker[0] = view.rulerMarker[1] = -1;
    // An x of -1 marks the hover point as unset, so the first pointer move does not try to remove
    // guides that were never drawn.
    view.hoverPoint[0] = view.hoverPoint[1] = -1;
    view.pageButtonsShown = 1;
    SelectionToolFlag = 1;
    const uint16_t slot = CurrentDocumentIndex;
    // Read before ShowToolWindow, which may change it. Only a window that was already open needs
    // the new layout, title and repaint below.
    const bool wasOpen = WindowTable[slot].open != 0;
    ShowToolWindow(slot, 0, show);
    if (!WindowTable[slot].window)
        return;
    ActiveScoreWindow = WindowTable[slot].window;
    if (wasOpen) {
        LayoutScoreWindow(1);
        SetScoreWindowTitle();
        InvalidateScore();
    }
    const PageNode* page = GetPageNode(static_cast<int16_t>(view.currentPage));
    SystemNode* system = page ? GetSystemNode(static_cast<int16_t>(page->firstSystem)) : nullptr;
    if (!system || !system->entries)
        return;
    const int32_t x = view.linearView ? system->leftIndent + 6 : view.pageFrame[0] + system->leftIndent + 2;
    int32_t y = system->y;
    const int entries = SystemEntryCount(system);
    // The first entry with flag bit 0 set provides the height; without one the system's own y is
    // used.
    for (int i = 0; i < entries; ++i)
        if (system->entries[i].flags & 1) {
            y = system->entries[i].lyricLine;
            break;
        }
    // This has to come first: it sets the view's current staff entry, and without one
    // SetCursorFromPoint returns without placing the caret.
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    if (HWND pane = CurrentPane())
        ShowScoreCaret(pane, 1);
}
