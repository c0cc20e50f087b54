// The in-place styled text editor (class TextEdit): one TextLayout per
// window, kept in the window property DATA; keys, characters, the mouse and
// the clipboard turned into edits of it; double-buffered painting, a caret,
// and the attributes at the caret reported to the score window.

#include "render/Render.h"
#include "render/StyledTextRecord.h"
#include "render/TextEditParts.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

using namespace styled_text;
using namespace text_edit;

namespace {

// Each message that needs the text builds an EditorState, which locks the window's layout block
// for as long as that message is handled. An edit changes the styled record first, then recomputes
// the line tables, enlarges the window if the text no longer fits and invalidates it; the scroll
// and caret steps come last because they read the new tables. The selection is the pair anchor and
// end, in either order, and shows on screen as inverted pixels, so a change of either must invert
// exactly the pixels that differ. A style chosen without a selection waits in PendingStyleFlag,
// which belongs to no single layout, until a character is typed.
constexpr wchar_t kStateProperty[] = L"DATA";

// An index of zero or below gives 0, so a negative one cannot wrap: -1 cast to uint16_t would
// become 65535.
uint16_t DefaultTextFontIndex()
{
    const int16_t times = RequiredFaceIndexes[kFaceTimes];
    return static_cast<uint16_t>(times > 0 ? times : 0);
}

// Tells the score window the attributes at the caret.
void ReportAttributes(const TextLayout* layout)
{
    // Size travels in the low word and style in the high word, the same packing the window
    // procedure unpacks when this message sets attributes.
    if (ActiveScoreWindow)
        SendMessageW(ActiveScoreWindow, kMsgEditorAttributes, layout->currentFont,
                     MAKELPARAM(layout->currentSize, layout->currentStyle));
}

// Removes (or shows) the highlight of the selection by inverting it.
void InvertHighlight(HDC dc, const TextLayout* layout)
{
    // Inverting the same range twice restores the pixels, so one call serves both to show and to
    // remove. Call it before anchor or end changes; afterwards the old range is no longer known.
    if (layout->anchor != layout->end)
        InvertTextRange(layout, dc, layout->anchor, layout->end);
}

// Rebuilds the record as one run of one style with the requested attributes.
void SingleStyleRecord(TextLayout* layout)
{
    // Decoding first keeps the characters; just the run and style lists are replaced before the
    // record is written back.
    Record r = Decode(layout);
    r.runs.assign(1, Run{0, 0});
    r.styles.assign(1, Style{layout->requestedFont, layout->requestedSize, layout->requestedStyle});
    Encode(layout, r);
}

// Stores the attributes as requested, then takes one of four ways: lyric entry restyles the whole
// text, an empty text adopts them as current, a bare caret leaves them pending, and a selection is
// restyled. All four end with a new layout, since a different font can change line breaks and
// heights.
void SetRequestedAttributes(HWND window, TextLayout* layout, uint16_t font, uint16_t size, uint16_t style)
{
    layout->requestedFont = font;
    layout->requestedSize = size;
    layout->requestedStyle = style;
    const bool lyric = LyricEntryActive();
    WindowContext context(window);
    HDC dc = context.get();
    if (dc) {
        HFONT previous = SelectScoreFont(static_cast<int16_t>(font), dc, ScaleY(static_cast<int16_t>(size)), style);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc, &metrics)) {
            // The overhang is kept in one byte, so it is held to 0..255 before the cast.
            layout->overhang = static_cast<uint8_t>(std::clamp<LONG>(metrics.tmOverhang, 0, 255));
            // The height of an empty line follows the default font or the lyric font; choosing
            // another font leaves it as it was.
            if (font == DefaultTextFontIndex() || lyric)
                layout->emptyLineHeight =
                    static_cast<int16_t>(std::min<LONG>(metrics.tmHeight + metrics.tmExternalLeading, 32767));
        }
        // The DC gets its earlier font back before the WindowContext gives it up.
        if (previous)
            SelectObject(dc, previous);
    }

    // Lyric entry comes first, so the selection plays no part here, and the choice also goes into
    // the score's settings.
    if (lyric && CurrentSettings) {
        // A syllable has one style: the score's lyric font.
        CurrentSettings->lyricStyle.font = font;
        CurrentSettings->lyricStyle.size = size;
        CurrentSettings->lyricStyle.style = style;
        SingleStyleRecord(layout);
    } else if (layout->length == 0) {
        // With no characters there is no run to read attributes from, so the current ones are set
        // directly.
        layout->currentFont = font;
        layout->currentSize = size;
        layout->currentStyle = style;
        SingleStyleRecord(layout);
        layout->anchor = layout->end = 0;
    } else if (layout->anchor == layout->end) {
        // Nothing is restyled yet: EditKey applies the style to the next typed character, and a
        // key that is not a character drops it.
        PendingStyleFlag = true;
    } else {
        const int from = std::min(layout->anchor, layout->end);
        const int to = std::max(layout->anchor, layout->end);
        if (from >= 0 && to <= layout->length) {
            HideCaret(window);
            // The highlight comes off while anchor and end still describe it. Afterwards the
            // selection collapses to its far end: 2..5 restyles three characters and leaves the
            // caret at 5.
            InvertHighlight(dc, layout);
            ApplyStyleToRange(layout, from, to - from);
            layout->anchor = layout->end = static_cast<int16_t>(to);
        }
    }
    LayOutEditor(window, layout);
    SyncCaretAttributes(layout);
    GrowEditorToFit(layout, window);
    InvalidateRect(window, nullptr, FALSE);
    if (layout->hasFocus)
        RecreateEditorCaret(dc, window, layout);
}

// The layout rectangle becomes the client rectangle.
RECT TakeClientRect(HWND window, TextLayout* layout)
{
    RECT client;
    GetClientRect(window, &client);
    // The order is left, top, right, bottom; the Up key relies on rect[1] being the top.
    layout->rect[0] = client.left;
    layout->rect[1] = client.top;
    layout->rect[2] = client.right;
    layout->rect[3] = client.bottom;
    return client;
}

// Copies a record and its line tables from one layout into another.
void CopyLayout(TextLayout* to, const TextLayout* from)
{
    // The record is copied as bytes and then bound in its new place. Selection, scroll position
    // and requested attributes are not copied here.
    memcpy(to->record, from->record, sizeof to->record);
    BindLayoutRecord(to, 1);
    // The source may come from another window through a message, so its count is held to the table
    // size; later loops index the line tables by it.
    to->lineCount = static_cast<int16_t>(std::clamp<int>(from->lineCount, 0, kTextLayoutLines));
    memcpy(to->lineStarts, from->lineStarts, sizeof to->lineStarts);
    memcpy(to->lineRuns, from->lineRuns, sizeof to->lineRuns);
    memcpy(to->lineHeights, from->lineHeights, sizeof to->lineHeights);
    memcpy(to->lineAscents, from->lineAscents, sizeof to->lineAscents);
    memcpy(to->lineWidths, from->lineWidths, sizeof to->lineWidths);
}

int PointLineHeight(const TextLayout* layout, int position)
{
    int line = 0;
    for (int i = 1; i < layout->lineCount; ++i)
        if (layout->lineStarts[i] <= position)
            line = i;
    // After a final line end the caret stands on an empty line that has no entry in the tables, so
    // the empty line height is used instead.
    const bool afterLastEnd = position == layout->length && position > 0 && IsLineEnd(CharAt(layout, position - 1));
    const int height = line < layout->lineCount && !afterLastEnd ? layout->lineHeights[line] : 0;
    return height > 0 ? height : std::max<int>(layout->emptyLineHeight, 1);
}

// The selection range's ends, ordered.
void SelectionBounds(const TextLayout* layout, int* from, int* to)
{
    *from = std::min(layout->anchor, layout->end);
    *to = std::max(layout->anchor, layout->end);
}

// After an edit that removed characters: lines, size and paint.
void AfterDeletion(HWND window, HDC dc, TextLayout* layout)
{
    // The layout must come first: growing and scrolling both work from the line tables, which
    // still describe the deleted text until then.
    LayOutEditor(window, layout);
    GrowEditorToFit(layout, window);
    InvalidateRect(window, nullptr, FALSE);
    ScrollCaretIntoView(layout, dc, layout->end, 0);
}

// Page Up (up) or Page Down: scrolls by the lines from the caret's up or down
// that fill the client height and keeps the caret at its window point.
int PageMove(HWND window, HDC dc, TextLayout* layout, bool up)
{
    RECT client;
    GetClientRect(window, &client);
    const int page = client.bottom - client.top;
    // The caret's window point is taken before the scroll changes, because the same point is
    // hit-tested afterwards to find the new position.
    const POINT caret = CaretPointOfPos(layout, dc, layout->end, 0);
    int covered = 0;
    const int line = std::min<int>(layout->caretLine, std::max(layout->lineCount - 1, 0));
    if (up) {
        // Whole lines are added until the page is filled, so the sum may pass it: a page of 100
        // with lines of 30 gives 120.
        for (int i = line - 1; i >= 0 && covered < page; --i)
            covered += layout->lineHeights[i];
    } else {
        for (int i = line + 1; i < layout->lineCount && covered < page; ++i)
            covered += layout->lineHeights[i];
    }
    int scroll = layout->scroll + (up ? -covered : covered);
    // Scrolling down stops where the last page of text fills the window; a text shorter than the
    // page gives 0.
    const int most = std::max(TextHeight(layout) - page, 0);
    scroll = std::clamp(scroll, 0, up ? 32767 : most);
    if (scroll != layout->scroll) {
        layout->scroll = static_cast<int16_t>(scroll);
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    // Half a line below the caret's top falls inside a line rather than on the border between two.
    return HitTestChar(layout, dc, caret.x, caret.y + PointLineHeight(layout, layout->end) / 2);
}

// A key (Backspace, Delete, the page and arrow keys) or a typed character.
void EditKey(TextLayout* layout, HWND window, HDC dc, int code, bool isCharacter)
{
    // Callers hide the caret before this and recreate it afterwards, as the text, the line height
    // and the position may all have changed.
    SyncCaretAttributes(layout);
    if (isCharacter) {
        // The run and style tables share the limit with the characters, and room for one more run
        // is reserved. With 3 runs and 2 styles the head is 16 + 12 = 28, so under a limit of 1000
        // a character is refused from length 972 on. A refused character deletes nothing; the
        // selection just collapses to its end.
        const int head = 4 * (layout->runCount + 1) + 6 * layout->styleCount;
        if (layout->length >= layout->sizeLimit - head) {
            InvertHighlight(dc, layout);
            layout->anchor = layout->end;
            return;
        }
        InvertHighlight(dc, layout);
        if (layout->anchor != layout->end)
            DeleteSelectionText(layout);
        const int at = std::min(layout->anchor, layout->end);
        const uint16_t lineEnd[2] = {kCR, kLF};
        const uint16_t single = static_cast<uint16_t>(code);
        // Enter is stored as a CR LF pair, so n can be 2. Deletion and the arrow keys treat that
        // pair as one step.
        const int n = code == kCR ? InsertTypedText(layout, lineEnd, 2) : InsertTypedText(layout, &single, 1);
        // The waiting style goes to the inserted characters alone, and the flag is cleared even
        // when nothing went in.
        if (PendingStyleFlag) {
            if (n > 0)
                ApplyStyleToRange(layout, at, n);
            PendingStyleFlag = false;
        }
        LayOutEditor(window, layout);
        GrowEditorToFit(layout, window);
        InvalidateRect(window, nullptr, FALSE);
        layout->anchor = layout->end = static_cast<int16_t>(std::min<int>(at + n, layout->length));
        ScrollCaretIntoView(layout, dc, layout->end, 0);
        return;
    }

    // Moving or deleting abandons a style chosen for the next character.
    PendingStyleFlag = false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Shift does not turn Backspace or Delete into an extension; they act on the selection as it
    // stands.
    const bool extend = GetKeyState(VK_SHIFT) < 0 && code != VK_BACK && code != VK_DELETE;
    if (!extend)
        InvertHighlight(dc, layout);
    const int length = layout->length;
    const int end = layout->end;
    int position = end;
    switch (code) {
    case VK_BACK:
    case VK_DELETE: {
        // Without a selection, one is made over the neighbouring character and the common deletion
        // below removes it. A CR LF pair goes whole: in "a", CR, LF, "b" with the caret at 3,
        // Backspace moves anchor from 2 back to 1 and deletes both.
        if (layout->anchor == layout->end) {
            if (code == VK_BACK) {
                if (end == 0)
                    return;
                int from = end - 1;
                if (from > 0 && CharAt(layout, from) == kLF && CharAt(layout, from - 1) == kCR)
                    --from;
                layout->anchor = static_cast<int16_t>(from);
            } else {
                if (end >= length)
                    return;
                int to = end + 1;
                if (CharAt(layout, end) == kCR && to < length && CharAt(layout, to) == kLF)
                    ++to;
                layout->end = static_cast<int16_t>(to);
            }
        }
        DeleteSelectionText(layout);
        AfterDeletion(window, dc, layout);
        return;
    }
    case VK_PRIOR:
        position = ctrl ? 0 : PageMove(window, dc, layout, true);
        break;
    case VK_NEXT:
        position = ctrl ? length : PageMove(window, dc, layout, false);
        break;
    case VK_HOME:
        // An empty line table has no start to read, so Home gives 0.
        position = ctrl || layout->lineCount == 0 ? 0 : layout->lineStarts[layout->caretLine];
        break;
    case VK_END:
        if (ctrl || layout->caretLine >= layout->lineCount - 1) {
            position = length;
        } else {
            const int start = layout->lineStarts[layout->caretLine];
            const int next = layout->lineStarts[layout->caretLine + 1];
            position = next - 1;
            if (CharAt(layout, next - 1) == kLF && position > start && CharAt(layout, position - 1) == kCR)
                --position;
        }
        break;
    case VK_LEFT:
        if (ctrl) {
            position = WordStartBefore(layout, end);
        } else if (end > 0) {
            position = end - 1;
            // Landing between CR and LF would split the pair, so the step goes on to before the
            // CR.
            if (position > 0 && CharAt(layout, position) == kLF && CharAt(layout, position - 1) == kCR)
                --position;
        }
        break;
    case VK_RIGHT:
        if (ctrl) {
            position = WordEndAfter(layout, end);
        } else if (end < length) {
            position = end + 1;
            if (CharAt(layout, end) == kCR && position < length && CharAt(layout, position) == kLF)
                ++position;
        }
        break;
    case VK_UP: {
        const POINT caret = CaretPointOfPos(layout, dc, end, 0);
        const int y = caret.y - 1;
        // The text begins at the rectangle's top minus the scroll. With top 0 and scroll 40, a y
        // of -41 lies above the first line, and the caret goes to the start of the text.
        position = y < layout->rect[1] - layout->scroll ? 0 : HitTestChar(layout, dc, caret.x, y);
        break;
    }
    case VK_DOWN: {
        const POINT caret = CaretPointOfPos(layout, dc, end, 0);
        // A full line height below the caret's top is where the next line begins.
        position = HitTestChar(layout, dc, caret.x, caret.y + PointLineHeight(layout, end));
        break;
    }
    default:
        return;
    }
    position = std::clamp(position, 0, length);
    if (extend) {
        // Just the stretch between the old and new end is inverted. With anchor 2 and end 6,
        // moving to 4 inverts 4..6 and leaves 2..4 highlighted; crossing the anchor works out the
        // same way.
        InvertTextRange(layout, dc, position, layout->end);
        layout->end = static_cast<int16_t>(position);
    } else {
        layout->anchor = layout->end = static_cast<int16_t>(position);
    }
    ScrollCaretIntoView(layout, dc, position, 1);
}

// Extends the selection's end with the pointer while the left button is down.
void DragSelect(HWND window, TextLayout* layout, HDC dc)
{
    // Runs its own loop until the button is released or the capture is lost, and moves end alone,
    // so anchor stays at the start of the drag. Capture keeps mouse messages coming when the
    // pointer leaves the window.
    SetCapture(window);
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the logical left one is
    // the right one.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    for (;;) {
        // Playback goes on being fed while the button is held.
        ForwardLibraryMessage(kPulseDataRequestMessage, kPulseDataRequestMessage);
        MSG message;
        bool released = false;
        POINT pointer;
        GetCursorPos(&pointer);
        ScreenToClient(window, &pointer);
        while (PeekMessageW(&message, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
            if (message.message == WM_LBUTTONUP) {
                // Where the button went up ends the selection.
                pointer = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
                released = true;
                break;
            }
        // Ends the drag when another window took the capture or the button is up without its
        // message having arrived; the selection stays as last drawn.
        if (!released && (GetCapture() != window || !(GetAsyncKeyState(button) & 0x8000)))
            break;
        const int position = HitTestChar(layout, dc, pointer.x, pointer.y);
        if (position != layout->end) {
            // The scroll happens while end still has its old value, so a repaint shows the old
            // selection and the inversion adds the difference.
            ScrollCaretIntoView(layout, dc, position, 1);
            InvertTextRange(layout, dc, layout->end, position);
            layout->end = static_cast<int16_t>(position);
        }
        if (released)
            break;
        // Waits for input but at most 10 ms, so playback is still fed and a pointer held outside
        // keeps scrolling, without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (GetCapture() == window)
        ReleaseCapture();
}

// Widens the selection to the word around a position.
void SelectWordAt(TextLayout* layout, HDC dc, int position)
{
    // From just after the position, so that a word starting there is the one taken.
    const int start = WordStartBefore(layout, std::min<int>(position + 1, layout->length));
    // Anchor can move back and end forward, never the reverse, and each inverts just the part it
    // adds. Dragging or Shift-clicking later extends from the start of the word.
    if (start < layout->anchor) {
        ScrollCaretIntoView(layout, dc, start, 1);
        InvertTextRange(layout, dc, start, layout->anchor);
        layout->anchor = static_cast<int16_t>(start);
    }
    const int end = WordEndAfter(layout, position);
    if (end > layout->end) {
        ScrollCaretIntoView(layout, dc, end, 1);
        InvertTextRange(layout, dc, layout->end, end);
        layout->end = static_cast<int16_t>(end);
    }
}

// Text and highlight are composed in a memory bitmap and copied in one step, which avoids flicker.
// The highlight is drawn from anchor and end, so after a paint the screen agrees with the state
// that later inversions start from.
void Paint(HWND window, TextLayout* layout)
{
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(window, &ps);
    if (!screen)
        return;
    RECT client;
    GetClientRect(window, &client);
    // A client area of zero size still gets a bitmap of at least 1 by 1.
    const int width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(memory, TRANSPARENT);
        DrawStyledText(&client, memory, layout->alignment, layout, nullptr);
        InvertHighlight(memory, layout);
        BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        // A bitmap must be selected out of its DC before it can be deleted.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    // Reached even without a bitmap: EndPaint has to match BeginPaint.
    EndPaint(window, &ps);
}

// The zeroed block means empty text, no selection, no scroll and no focus. Returning -1 makes the
// window's creation fail.
LRESULT OnCreate(HWND window)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TextLayout));
    if (!block)
        return -1;
    // From here the property holds the block, and WM_DESTROY frees it; until then a failure must
    // free it here.
    if (!SetPropW(window, kStateProperty, block)) {
        GlobalFree(block);
        return -1;
    }
    {
        // The scope ends the lock before the window sends itself a message, whose handler takes
        // its own.
        EditorState layout(window);
        if (!layout)
            return -1;
        TakeClientRect(window, layout.get());
        layout->sizeLimit = static_cast<int16_t>(kStyledTextCapacity);
    }
    // The text is empty, so this goes through the empty-text branch, which builds the record with
    // its first run and style.
    SendMessageW(window, kMsgEditorAttributes, DefaultTextFontIndex(), MAKELPARAM(DefaultTextSize, 0));
    PendingStyleFlag = false;
    return 0;
}

} // namespace

namespace text_edit {

// A missing property or a failed lock leaves the layout null, which users must test for. The
// record is bound again at each lock, since a movable block may lie at a different address from
// last time.
EditorState::EditorState(HWND window) : block_(static_cast<HGLOBAL>(GetPropW(window, kStateProperty)))
{
    layout_ = block_ ? static_cast<TextLayout*>(GlobalLock(block_)) : nullptr;
    if (layout_)
        BindLayoutRecord(layout_, 0);
}

// Global locks are counted, so nested states work: a paste holds one while the WM_CLEAR it sends
// takes and releases another.
EditorState::~EditorState()
{
    if (layout_)
        GlobalUnlock(block_);
}

// Adds one empty line when the text ends in a line end: lines of 20 and 20 with an empty line
// height of 18 make 58. The cap keeps the result within int16_t.
int TextHeight(const TextLayout* layout)
{
    int total = 0;
    for (int i = 0; i < layout->lineCount && i < kTextLayoutLines; ++i)
        total += layout->lineHeights[i];
    if (layout->length > 0 && IsLineEnd(CharAt(layout, layout->length - 1)))
        total += layout->emptyLineHeight > 0 ? layout->emptyLineHeight
                                             : (layout->lineCount > 0 ? layout->lineHeights[layout->lineCount - 1] : 0);
    return std::min(total, 32767);
}

// Without a DC the previous line tables stay in place.
void LayOutEditor(HWND window, TextLayout* layout)
{
    WindowContext context(window);
    if (context.get())
        LayoutStyledText(layout, context.get());
}

// Never shrinks the window, so deleting text leaves its height alone, and does nothing during
// lyric entry. It reads the line tables, so lay out first.
void GrowEditorToFit(TextLayout* layout, HWND window)
{
    if (LyricEntryActive())
        return;
    RECT rect;
    GetWindowRect(window, &rect);
    HWND parent = GetParent(window);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    const int height = TextHeight(layout);
    if (height <= rect.bottom - rect.top)
        return;
    // The text block's frame around the active editor goes with it.
    const bool framed = CurrentView && CurrentView->textEditor == window && IsWindowVisible(window);
    HDC dc = framed ? GetDC(parent) : nullptr;
    int mode = 0;
    if (dc) {
        // Drawing in this mode twice restores the pixels: the first frame erases the one on
        // screen, and the second, after the move, draws it at the new height.
        mode = SetROP2(dc, R2_NOTXORPEN);
        DrawTextBlockFrame(&rect, dc);
    }
    // MoveWindow sends WM_SIZE before it returns, and that handler lays out and calls this method
    // again; with the height reached, the inner call returns early. Nothing is repainted here, so
    // callers invalidate the window themselves.
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, height, FALSE);
    if (dc) {
        rect.bottom = rect.top + height;
        DrawTextBlockFrame(&rect, dc);
        SetROP2(dc, mode);
        ReleaseDC(parent, dc);
    }
}

void RecreateEditorCaret(HDC dc, HWND window, TextLayout* layout)
{
    // The caret belongs to the thread: only the focused editor may take it.
    if (!layout->hasFocus)
        return;
    // A caret's height is fixed when it is created, so moving to a line of another height needs a
    // new one.
    HideCaret(window);
    DestroyCaret();
    const POINT point = CaretPointOfPos(layout, dc, layout->end, 1);
    SyncCaretAttributes(layout);
    int height = layout->caretLine < layout->lineCount ? layout->lineHeights[layout->caretLine] : 0;
    if (height < 1)
        height = layout->emptyLineHeight;
    // At least 1, because CreateCaret takes a height of 0 as a request for the system's border
    // height.
    CreateCaret(window, nullptr, GetSystemMetrics(SM_CXBORDER), std::max(height, 1));
    SetCaretPos(point.x, point.y);
    ShowCaret(window);
}

} // namespace text_edit

// Creation, destruction and WM_SETTEXT are dealt with before the layout is locked. Cases that
// return have handled the message fully; those that break also go to DefWindowProcW.
LRESULT CALLBACK TextEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return OnCreate(window);
    if (message == WM_DESTROY) {
        // Removing the property hands back the handle, so the block is freed once and later
        // messages find no layout.
        if (HGLOBAL block = static_cast<HGLOBAL>(RemovePropW(window, kStateProperty)))
            GlobalFree(block);
        return 0;
    }
    if (message == WM_SETTEXT)   // the layout comes by its own message
        return DefWindowProcW(window, message, wParam, lParam);

    EditorState layout(window);
    // Windows sends messages before WM_CREATE and after WM_DESTROY, when no layout exists. Private
    // messages then answer 0 and the rest get default handling.
    if (!layout) {
        switch (message) {
        case WM_SIZE:
        case WM_KEYDOWN:
        case WM_CHAR:
            return DefWindowProcW(window, message, wParam, lParam);
        default:
            return message >= WM_USER ? 0 : DefWindowProcW(window, message, wParam, lParam);
        }
    }
    TextLayout* text = layout.get();

    switch (message) {
    case WM_SIZE: {
        const RECT client = TakeClientRect(window, text);
        LayOutEditor(window, text);
        SyncCaretAttributes(text);
        GrowEditorToFit(text, window);
        // Uses the client size from before any growth; if the window grew, the nested WM_SIZE has
        // already handled the larger size.
        if (TextHeight(text) <= client.bottom - client.top)
            text->scroll = 0;   // everything shows
        if (text->hasFocus) {
            WindowContext dc(window);
            ScrollCaretIntoView(text, dc.get(), text->end, 0);
            const POINT point = CaretPointOfPos(text, dc.get(), text->end, 1);
            SetCaretPos(point.x, point.y);
        }
        InvalidateRect(window, nullptr, FALSE);
        break;
    }
    case WM_SETFOCUS: {
        // Set before the caret is made, because RecreateEditorCaret returns at once for an editor
        // without focus.
        text->hasFocus = 1;
        WindowContext dc(window);
        RecreateEditorCaret(dc.get(), window, text);
        ReportAttributes(text);
        return 0;
    }
    case WM_KILLFOCUS:
        if (text->hasFocus) {
            text->hasFocus = 0;
            HideCaret(window);
            DestroyCaret();
        }
        return 0;
    case WM_PAINT:
        Paint(window, text);
        return 0;
    case EM_GETSEL:
        // The ends are returned unordered, so the low word can exceed the high word after a
        // backward selection.
        return MAKELRESULT(static_cast<uint16_t>(text->anchor), static_cast<uint16_t>(text->end));
    case EM_SETSEL: {
        WindowContext dc(window);
        HideCaret(window);
        InvertHighlight(dc.get(), text);
        // Both positions come from lParam, anchor low and end high, and are cut to the text: with
        // length 10, the words 0 and 65535 select 0..10.
        text->anchor = static_cast<int16_t>(std::min<int>(LOWORD(lParam), text->length));
        text->end = static_cast<int16_t>(std::min<int>(HIWORD(lParam), text->length));
        SyncCaretAttributes(text);
        // A scroll repaints the new selection already.
        if (!ScrollCaretIntoView(text, dc.get(), text->end, 1))
            InvertHighlight(dc.get(), text);
        ShowCaret(window);
        RecreateEditorCaret(dc.get(), window, text);
        return 0;
    }
    case EM_LIMITTEXT: {
        // The stored limit is one above the requested number, 101 for 100, before the cap. EditKey
        // takes the run and style tables off it as well.
        const uint32_t limit = static_cast<uint32_t>(wParam) + 1u;
        text->sizeLimit = static_cast<int16_t>(std::min<uint32_t>(limit, kStyledTextCapacity));
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_BACK:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_DELETE: {
            WindowContext dc(window);
            // The caret is drawn on the same pixels that the highlight inverts, so it must be off
            // the screen while they change.
            HideCaret(window);
            EditKey(text, window, dc.get(), static_cast<int>(wParam), false);
            RecreateEditorCaret(dc.get(), window, text);
            ShowCaret(window);
            ReportAttributes(text);
            return 0;
        }
        default:
            break;
        }
        break;
    case WM_CHAR: {
        int code = static_cast<int>(wParam);
        if (code == VK_ESCAPE) {
            if (CurrentView)
                UpdateToolCursor(1);
            break;
        }
        // A tab is stored as a space. Other control characters except Enter are not inserted;
        // Backspace, for one, arrives here as code 8 after WM_KEYDOWN has already done its
        // deletion.
        if (code == '\t')
            code = ' ';
        if (code < 32 && code != '\r')
            break;
        WindowContext dc(window);
        HideCaret(window);
        EditKey(text, window, dc.get(), code, true);
        RecreateEditorCaret(dc.get(), window, text);
        ShowCaret(window);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // SetFocus delivers WM_SETFOCUS before returning, so the caret already exists when it is
        // hidden below.
        if (GetFocus() != window)
            SetFocus(window);
        WindowContext dc(window);
        HideCaret(window);
        const int position = HitTestChar(text, dc.get(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Shift from the click, or from the keyboard where the display leaves it out of the click.
        if ((wParam & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0) {
            ScrollCaretIntoView(text, dc.get(), position, 1);
            InvertTextRange(text, dc.get(), text->end, position);
            text->end = static_cast<int16_t>(position);
        } else {
            // A plain click drops the old highlight and puts both ends at the click; DragSelect
            // then moves end.
            InvertHighlight(dc.get(), text);
            text->anchor = text->end = static_cast<int16_t>(position);
        }
        DragSelect(window, text, dc.get());
        ShowCaret(window);
        RecreateEditorCaret(dc.get(), window, text);
        ReportAttributes(text);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        WindowContext dc(window);
        HideCaret(window);
        InvertHighlight(dc.get(), text);
        const int position = HitTestChar(text, dc.get(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        text->anchor = text->end = static_cast<int16_t>(position);
        SelectWordAt(text, dc.get(), position);
        ShowCaret(window);
        RecreateEditorCaret(dc.get(), window, text);
        ReportAttributes(text);
        return 0;
    }
    case WM_CUT:
    case WM_COPY:
        if (text->anchor != text->end)
            CopyEditorSelection(window, text);
        if (message == WM_COPY)
            return 0;
        // After copying, a cut continues with the same deletion as WM_CLEAR.
        [[fallthrough]];
    case WM_CLEAR:
        if (text->anchor != text->end) {
            WindowContext dc(window);
            HideCaret(window);
            int from, to;
            // The lower end is noted before the deletion, so a selection from 7 back to 3 leaves
            // the caret at 3.
            SelectionBounds(text, &from, &to);
            DeleteSelectionText(text);
            text->anchor = text->end = static_cast<int16_t>(std::min<int>(from, text->length));
            AfterDeletion(window, dc.get(), text);
            RecreateEditorCaret(dc.get(), window, text);
            ShowCaret(window);
        }
        return 0;
    case WM_PASTE:
        PasteIntoEditor(window, text);
        return 0;
    case kMsgEditorAlignment: {
        const int alignment = static_cast<int>(wParam);
        if ((alignment == 0 || alignment == 2 || alignment == 6) && alignment != text->alignment) {
            text->alignment = static_cast<int16_t>(alignment);
            LayOutEditor(window, text);
            GrowEditorToFit(text, window);
            InvalidateRect(window, nullptr, FALSE);
            WindowContext dc(window);
            RecreateEditorCaret(dc.get(), window, text);
        }
        return 0;
    }
    case kMsgEditorAttributes:
        SetRequestedAttributes(window, text, static_cast<uint16_t>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case kMsgEditorQueryAttributes:
        // The caller provides room for three uint16_t values: font, size and style, in that order.
        if (auto* out = reinterpret_cast<uint16_t*>(lParam)) {
            SyncCaretAttributes(text);
            out[0] = text->currentFont;
            out[1] = text->currentSize;
            out[2] = text->currentStyle;
        }
        return 0;
    case kMsgEditorGetLayout:
        // The size in wParam must match, so sender and editor agree on the structure; 0 reports a
        // refusal and the size reports success.
        if (wParam != sizeof(TextLayout) || !lParam)
            return 0;
        CopyLayout(reinterpret_cast<TextLayout*>(lParam), text);
        return sizeof(TextLayout);
    case kMsgEditorSetLayout:
        if (wParam != sizeof(TextLayout) || !lParam)
            return 0;
        // The line tables arrive together with the record, so the text is not laid out again here.
        CopyLayout(text, reinterpret_cast<const TextLayout*>(lParam));
        SyncCaretAttributes(text);
        if (text->length > 0) {
            GrowEditorToFit(text, window);
            InvalidateRect(window, nullptr, FALSE);
        }
        return sizeof(TextLayout);
    case kMsgEditorLength:
        return text->length;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
