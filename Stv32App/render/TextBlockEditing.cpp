// Text blocks on the score: a TextEdit window put over the display pane to
// type a new block or edit an existing one, the block sized by dragging its
// handle, the Text menu's attributes passed on to the editor, and the
// editor's contents turned back into a text-block mark and a pool record.

#include "render/Render.h"
#include "render/ScoreWindowParts.h"
#include "render/StyledTextRecord.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

using namespace score_window;
using styled_text::Put16;

// Attributes of the block in the editor, shared by the functions below. Opening an editor fills
// it, from the existing event or from zeros. PushTextAttributesToEditor refreshes its style, and
// FinishTextEdit copies it into the new event, so it has to stay intact while an editor is open.
uint8_t TextBlockTemplate[kTextBlockLength];
// Alignment last sent to an editor. OpenEditor sets it, and PushTextAttributesToEditor compares
// against it to send the alignment message only on a change.
int16_t LastEditorAlignment = -1;
// Both this index and EndingTextBuffer have to be set before CreateEndingTextEditor is called,
// which reads them to place and fill its editor.
int16_t EndingTextMeasure = -1;
// The last element is forced to NUL before use, so at most kEndingTextChars - 1 characters count.
wchar_t EndingTextBuffer[kEndingTextChars];

namespace {

constexpr int kTextBlockEditorId = 48;
constexpr int kNewBlockWidth = 144;     // points
constexpr int kMinimumDragWidth = 18;   // pixels
// Byte offsets into a text-block event, and so into TextBlockTemplate as well.
constexpr int kFrameFlags = 34;
constexpr int kFrameWidth = 35;
constexpr int kMargins = 36;
constexpr int kColourClass = 8;
constexpr int kMarkElement = 4;
constexpr COLORREF kFrameColour = RGB(192, 192, 192);

// The layouts the editors are built with: a work block of the heap.
struct LayoutBlock {
    // Null when the allocation fails, so users test it before doing anything that would need
    // undoing.
    TextLayout* layout = static_cast<TextLayout*>(AllocHeapBlock(sizeof(TextLayout)));
    ~LayoutBlock() { FreeHeapBlock(layout); }
};

// The shared transfer buffer, locked for one operation.
class TransferBuffer {
public:
    // Without a block, or when the lock fails, bytes_ is null; get() has to be tested before
    // writing.
    TransferBuffer() : block_(TextTransferBuffer()), bytes_(block_ ? static_cast<uint8_t*>(GlobalLock(block_)) : nullptr)
    {
    }
    ~TransferBuffer()
    {
        // Balances a successful lock only. The block itself is not freed here, since it is shared
        // and outlives this object.
        if (bytes_)
            GlobalUnlock(block_);
    }
    uint8_t* get() const { return bytes_; }
    // Capacity that the record builders and copies are checked against.
    static constexpr size_t size() { return sizeof(TextLayout); }

private:
    // Declared before bytes_ because members are initialised in declaration order and the lock
    // needs the handle.
    HGLOBAL block_;
    uint8_t* bytes_;
};

// An empty record of one run and one style; its size.
size_t EmptyRecord(uint8_t* out, uint16_t font, uint16_t size, uint16_t style)
{
    // The record is 4 + 4 + 6 + 2 = 16 bytes. Zeroing already gives the run start 0 and style
    // index 0 (bytes 4 to 7) and writes the closing NUL (bytes 14 and 15), so only the two counts
    // and the style remain to be set.
    memset(out, 0, styled_text::RecordSize(1, 1, 0));
    Put16(out, 1);
    Put16(out + 2, 1);
    Put16(out + 8, font);
    Put16(out + 10, size);
    Put16(out + 12, style);
    return styled_text::RecordSize(1, 1, 0);
}

// A record of one run and one style holding a text; its size (0 when it does
// not fit).
size_t SingleStyleRecord(uint8_t* out, size_t capacity, const wchar_t* text, uint16_t font, uint16_t size,
                         uint16_t style)
{
    const size_t chars = wcslen(text);
    // Three characters need 14 head bytes plus 2 * (3 + 1), 22 in all. The test comes before any
    // write, so a text that is too long leaves the buffer untouched.
    const size_t bytes = styled_text::RecordSize(1, 1, chars);
    if (bytes > capacity)
        return 0;
    // Writes the head and a NUL at byte 14; the characters then start at that same byte and
    // overwrite the NUL, which is why another one is written after them.
    EmptyRecord(out, font, size, style);
    for (size_t i = 0; i < chars; ++i)
        Put16(out + styled_text::HeadSize(1, 1) + 2 * i, static_cast<uint16_t>(text[i]));
    Put16(out + styled_text::HeadSize(1, 1) + 2 * chars, 0);
    return bytes;
}

// Stores font, size and style bits as three consecutive 16-bit values, the order in which
// OpenEditor reads them back. It therefore has to run before OpenEditor.
void PutTemplateStyle(uint16_t font, uint16_t size, uint16_t style, int16_t alignment)
{
    SetEvU16(TextBlockTemplate, kTextBlockStyle, font);
    SetEvU16(TextBlockTemplate, kTextBlockStyle + 2, size);
    SetEvU16(TextBlockTemplate, kTextBlockStyle + 4, style);
    SetEvI16(TextBlockTemplate, kTextBlockJustification, alignment);
}

// No frame, no fill, frame width 1, no margins.
void PlainTemplateFrame()
{
    TextBlockTemplate[kFrameFlags] = 0;
    TextBlockTemplate[kFrameWidth] = 1;
    memset(TextBlockTemplate + kMargins, 0, 16);
}

// The editor's window rectangle in page pixels (pane coordinates plus the
// window origin).
RECT EditorPageRect(HWND editor)
{
    RECT rect;
    GetWindowRect(editor, &rect);
    // GetWindowRect answers in screen coordinates; the null source window means the screen, and
    // the count 2 maps both corners of the rectangle. With a window origin of 500, an editor at
    // pane x 40 comes out at page x 540.
    MapWindowPoints(nullptr, GetParent(editor), reinterpret_cast<POINT*>(&rect), 2);
    if (CurrentView)
        OffsetRect(&rect, CurrentView->windowOrigin[0], CurrentView->windowOrigin[1]);
    return rect;
}

// The view origin on a context for the length of a scope.
class OriginScope {
public:
    // Lets the drawing code pass page pixels unchanged: with an origin of 500, page x 540 lands on
    // pane x 40. The former origin is put back on leaving the scope, so scopes on one context may
    // follow each other or nest.
    explicit OriginScope(HDC dc) : dc_(dc)
    {
        if (dc_ && CurrentView)
            SetWindowOrgEx(dc_, CurrentView->windowOrigin[0], CurrentView->windowOrigin[1], &previous_);
    }
    ~OriginScope()
    {
        if (dc_ && CurrentView)
            SetWindowOrgEx(dc_, previous_.x, previous_.y, nullptr);
    }

private:
    HDC dc_;
    POINT previous_ = {};
};

// Where a record lies: its measure and its offset in the measure's events.
struct EventPlace {
    // -1 means that no measure holds the event.
    int16_t measure = -1;
    size_t offset = 0;
};

// Turns an event's address into a measure index, counted from 0, and a byte offset, by looking for
// the measure whose event area contains the address. The result can be checked again later, which
// a bare pointer could not.
EventPlace FindEventPlace(const uint8_t* event)
{
    EventPlace place;
    if (!CurrentDocument || !event)
        return place;
    int16_t index = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next, ++index) {
        const uint8_t* area = MeasureEvents(m);
        if (event >= area && event < area + m->attr.capacity) {
            place.measure = index;
            place.offset = static_cast<size_t>(event - area);
            return place;
        }
    }
    return place;
}

// The block being edited, found again where it was when editing started:
// only while that place still holds a text block with the same pool index.
struct EditedBlock {
    EventPlace place;
    uint16_t poolIndex = 0;
};
// Set by CreateTextEditor when an existing block is opened, and cleared for new blocks, for ending
// texts and once an edit is finished. A measure of -1 makes FindEditedBlock return null, so
// nothing is restored.
EditedBlock g_edited;

// Returns the hidden original, or null when it can't be recognised any more. It steps from record
// to record instead of jumping to the offset, because after other edits the offset might fall in
// the middle of a record.
uint8_t* FindEditedBlock()
{
    if (g_edited.place.measure < 0)
        return nullptr;
    MeasureNode* node = DocumentMeasure(g_edited.place.measure);
    if (!node)
        return nullptr;
    uint8_t* area = MeasureEvents(node);
    size_t at = 0;
    for (size_t length; (length = EventRecordAt(area, node->attr.capacity, at)) != 0; at += length)
        if (at == g_edited.place.offset)
            break;
    // The walk can also stop at the wanted offset because the records end there: with two records
    // of 8 bytes and a stored offset of 16, the position matches but no record follows. Hence the
    // second test.
    if (at != g_edited.place.offset || !EventRecordAt(area, node->attr.capacity, at))
        return nullptr;
    uint8_t* event = area + at;
    // Another text block may have moved to the same offset; the pool index tells it from the one
    // being edited.
    if (!IsTextBlock(event) || EventLength(event) < kTextBlockLength || TextBlockPoolIndex(event) != g_edited.poolIndex)
        return nullptr;
    return event;
}

// Four horizontal strokes just outside the lower right corner. LineTo leaves out its end point, so
// each covers right + 1 to right + 4. They use whatever pen is selected in the context.
void DrawHandleLines(HDC dc, const RECT& rect)
{
    for (int i = 0; i < 4; ++i) {
        MoveToEx(dc, rect.right + 1, rect.bottom + 1 + i, nullptr);
        LineTo(dc, rect.right + 5, rect.bottom + 1 + i);
    }
}

// Creates the editor over a page rectangle, gives it the template's
// attributes and the laid-out record, shows and focuses it.
HWND OpenEditor(const RECT& pageRect, TextLayout* layout, const uint8_t* record, size_t recordSize, int keepBreaks,
                bool invalidate)
{
    HWND pane = CurrentPane();
    if (!pane || !CurrentView)
        return nullptr;
    ViewState& view = *CurrentView;
    RECT rect = pageRect;
    // From page pixels to pane coordinates, the reverse of EditorPageRect.
    OffsetRect(&rect, -view.windowOrigin[0], -view.windowOrigin[1]);
    // The layout's rectangle starts at 0, 0 and has the editor's size; it is filled in before
    // MeasureStyledText lays out the text.
    layout->rect[0] = 0;
    layout->rect[1] = 0;
    layout->rect[2] = rect.right - rect.left;
    layout->rect[3] = rect.bottom - rect.top;
    MeasureStyledText(layout, record, recordSize, keepBreaks);

    // Created without WS_VISIBLE, so the window stays hidden until it has its attributes and
    // layout.
    HWND editor = CreateWindowExW(0, L"TextEdit", L"", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, pane,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextBlockEditorId)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!editor)
        return nullptr;
    const uint16_t font = EvU16(TextBlockTemplate, kTextBlockStyle);
    const uint16_t size = EvU16(TextBlockTemplate, kTextBlockStyle + 2);
    const uint16_t style = EvU16(TextBlockTemplate, kTextBlockStyle + 4);
    const int16_t alignment = EvI16(TextBlockTemplate, kTextBlockJustification);
    // The size travels in the low word and the style bits in the high word, as in
    // PushTextAttributesToEditor.
    SendMessageW(editor, kMsgEditorAttributes, font, MAKELPARAM(size, style));
    SendMessageW(editor, kMsgEditorAlignment, static_cast<WPARAM>(alignment), 0);
    LastEditorAlignment = alignment;
    SendMessageW(editor, kMsgEditorSetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(layout));
    ShowWindow(editor, SW_SHOW);
    SetFocus(editor);
    // From here on the resize, attribute, frame and finish functions find the editor through the
    // view. A failed creation returns earlier and leaves this field alone.
    view.textEditor = editor;
    if (invalidate)
        InvalidateRect(editor, nullptr, FALSE);
    return editor;
}

} // namespace

// The frame lies around the rectangle, not in it. Rectangle leaves out its right and bottom edges,
// so for 10 to 50 the vertical lines fall on 9 and 50. Under R2_NOTXORPEN a second call with the
// same rectangle erases the first.
void DrawTextBlockFrame(const RECT* rect, HDC dc)
{
    if (!rect || !dc)
        return;
    HPEN grey = CreatePen(PS_SOLID, 1, kFrameColour);
    HGDIOBJ previousPen = grey ? SelectObject(dc, grey) : nullptr;
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, rect->left - 1, rect->top - 1, rect->right + 1, rect->bottom + 1);
    SelectObject(dc, previousBrush);
    // The pen has to be out of the context before it is deleted. The handle lines below are then
    // drawn with the context's own pen.
    if (previousPen)
        SelectObject(dc, previousPen);
    if (grey)
        DeleteObject(grey);
    DrawHandleLines(dc, *rect);
}

// Runs its own loop until the button goes up or the capture is lost, and returns the size through
// rect, in page pixels. The top left corner stays fixed, and the result is never smaller than one
// text line high and the minimum width.
void ResizeTextBlockDrag(HDC dc, RECT* rect)
{
    if (!dc || !rect || !CurrentView)
        return;
    ViewState& view = *CurrentView;
    OriginScope origin(dc);
    // Used as they are when the font's metrics can't be read.
    int minimumHeight = 1, minimumWidth = kMinimumDragWidth;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(view.textFont), dc,
                                     ScaleY(static_cast<int16_t>(view.textSize)), view.textStyle);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) {
        minimumHeight = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, 1);
        // Room for two of the widest characters, but at least 18 pixels: a widest character of 14
        // gives 28, one of 6 gives 18.
        minimumWidth = std::max<int>(2 * metrics.tmMaxCharWidth, kMinimumDragWidth);
    }
    if (previous)
        SelectObject(dc, previous);
    // A new block arrives with no height and is opened up to one line here, before the first frame
    // is drawn.
    rect->right = std::max<LONG>(rect->right, rect->left + minimumWidth);
    rect->bottom = std::max<LONG>(rect->bottom, rect->top + minimumHeight);

    // Frames come and go by not-XOR drawing, the first one too, so that every
    // removal erases.
    const int previousMode = SetROP2(dc, R2_NOTXORPEN);
    DrawTextBlockFrame(rect, dc);
    // Null when the context belongs to no window. The loop below then ends on its first pass,
    // leaving the minimum size.
    HWND pane = WindowFromDC(dc);
    if (pane)
        SetCapture(pane);
    // GetAsyncKeyState reports the physical buttons, whereas WM_LBUTTONUP follows the user's swap
    // setting, so the key to poll is chosen to match.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    POINT last = {-32768, -32768};
    for (;;) {
        // Playback goes on being fed while the button is held.
        ForwardLibraryMessage(kPulseDataRequestMessage, kPulseDataRequestMessage);
        MSG message;
        bool released = false;
        POINT pointer;
        GetCursorPos(&pointer);
        if (pane)
            ScreenToClient(pane, &pointer);
        // The pointer belongs to the drag while it lasts, whichever window
        // its messages name.
        while (pane && PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
            if (message.message == WM_LBUTTONUP) {
                // Where the button went up is the last place.
                pointer = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
                // The message's coordinates are relative to the window it names, so they are
                // converted before being used as pane coordinates.
                if (message.hwnd && message.hwnd != pane)
                    MapWindowPoints(message.hwnd, pane, &pointer, 1);
                released = true;
                break;
            }
        // Ends the drag when no button-up message was found but the button is no longer down or
        // another window took the capture. The last accepted size then stands. A release seen
        // above skips this test, so that its position is still applied.
        if (!released && (!pane || GetCapture() != pane || !(GetAsyncKeyState(button) & 0x8000)))
            break;
        // The pane position becomes a page position through the origin set by OriginScope,
        // matching the units of rect.
        DPtoLP(dc, &pointer, 1);
        // Both directions must exceed the minimum, or the frame keeps its last size in both. With
        // a minimum width of 28 and a left edge at 100, the pointer has to be beyond 128.
        if ((pointer.x != last.x || pointer.y != last.y) && pointer.x > rect->left + minimumWidth &&
            pointer.y > rect->top + minimumHeight) {
            DrawRulerMarker(pointer.x, pointer.y);
            // Erases the old frame; it must run before rect changes, since only an identical
            // rectangle cancels out.
            DrawTextBlockFrame(rect, dc);
            rect->right = pointer.x;
            rect->bottom = pointer.y;
            DrawTextBlockFrame(rect, dc);
        }
        last = pointer;
        if (released)
            break;
        // Waits for input, but at most 10 ms, so that playback is fed again soon even when the
        // mouse rests and the loop doesn't spin.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // The caller draws the final frame.
    DrawTextBlockFrame(rect, dc);
    SetROP2(dc, previousMode);
    if (pane && GetCapture() == pane)
        ReleaseCapture();
}

// Takes a point in page pixels. Returns 0 with nothing changed when the point misses the handle,
// and 1 after the drag is done and the editor has its new size.
int ResizeTextEditorAtHandle(HDC dc, int x, int y)
{
    if (!CurrentView)
        return 0;
    HWND editor = CurrentView->textEditor;
    if (!editor || !IsWindow(editor))
        return 0;
    RECT rect = EditorPageRect(editor);
    if (x < rect.right + 1 || x > rect.right + 5 || y < rect.bottom + 1 || y > rect.bottom + 5)
        return 0;
    RECT dirty = rect;
    // The frame and handle reach outside the rectangle; 6 pixels cover them.
    InflateRect(&dirty, 6, 6);
    InvalidateDisplayRect(&dirty);
    // The child window would otherwise lie over the frame that is drawn in the pane during the
    // drag.
    ShowWindow(editor, SW_HIDE);
    ResizeTextBlockDrag(dc, &rect);
    ShowWindow(editor, SW_SHOW);
    const ViewState& view = *CurrentView;
    MoveWindow(editor, rect.left - view.windowOrigin[0], rect.top - view.windowOrigin[1], rect.right - rect.left,
               rect.bottom - rect.top, TRUE);
    SetFocus(editor);
    return 1;
}

void PushTextAttributesToEditor()
{
    if (!CurrentView)
        return;
    ViewState& view = *CurrentView;
    HWND editor = view.textEditor;
    if (!editor || !IsWindow(editor))
        return;
    const int16_t alignment = static_cast<int16_t>(view.textAlign);
    if (alignment != LastEditorAlignment) {
        LastEditorAlignment = alignment;
        SendMessageW(editor, kMsgEditorAlignment, static_cast<WPARAM>(static_cast<uint16_t>(alignment)), 0);
    }
    // The template is kept in step with the editor because FinishTextEdit takes the stored block's
    // style and alignment from it.
    PutTemplateStyle(view.textFont, view.textSize, view.textStyle, alignment);
    SendMessageW(editor, kMsgEditorAttributes, view.textFont, MAKELPARAM(view.textSize, view.textStyle));
}

// Opens an editor for the given text block, or for a new block at x, y when the event is null, of
// another kind or too short. The memory is obtained first, so running out of it returns before an
// existing block has been hidden.
void CreateTextEditor(uint8_t* event, HDC dc, int x, int y)
{
    if (!CurrentView || !CurrentDocument || !dc)
        return;
    ViewState& view = *CurrentView;
    LayoutBlock work;
    if (!work.layout) {
        LowMemoryFlag = 1;
        return;
    }
    TransferBuffer buffer;
    if (!buffer.get()) {
        LowMemoryFlag = 1;
        return;
    }
    uint8_t* record = buffer.get();
    size_t recordSize = 0;
    RECT rect;
    g_edited = {};
    const bool existing = event && IsTextBlock(event) && EventLength(event) >= kTextBlockLength;
    if (!existing) {
        // Starts 144 points wide and with no height; the drag supplies the height and the final
        // width.
        rect = {ScaleX(Clamp16(x)), ScaleY(Clamp16(y)), ScaleX(Clamp16(x + kNewBlockWidth)), ScaleY(Clamp16(y))};
        ResizeTextBlockDrag(dc, &rect);
        recordSize = EmptyRecord(record, view.textFont, view.textSize, view.textStyle);
        memset(TextBlockTemplate, 0, sizeof TextBlockTemplate);
        PlainTemplateFrame();
        {
            OriginScope origin(dc);
            DrawTextBlockFrame(&rect, dc);
        }
    } else {
        // The view takes over the block's attributes, so that later attribute changes start from
        // them and the template written below keeps them.
        view.textFont = EvU16(event, kTextBlockStyle);
        view.textSize = EvU16(event, kTextBlockStyle + 2);
        view.textStyle = EvU16(event, kTextBlockStyle + 4);
        view.textAlign = EvU16(event, kTextBlockJustification);
        const uint8_t* stored = TextPoolRecord(TextBlockPoolIndex(event));
        // The 16-bit value just before a pool record is its size. A record that is absent or
        // larger than the buffer is replaced by an empty one in the block's style.
        const size_t storedSize = stored ? EvU16(stored - 2, 0) : 0;
        if (stored && storedSize <= buffer.size()) {
            memcpy(record, stored, storedSize);
            recordSize = storedSize;
        } else {
            recordSize = EmptyRecord(record, view.textFont, view.textSize, view.textStyle);
        }
        if (CurrentTextPool)
            CurrentTextPool->changed = 1;
        // Hidden while it is edited; finishing stores it again, or drops it
        // when the text was emptied.
        g_edited.place = FindEventPlace(event);
        g_edited.poolIndex = TextBlockPoolIndex(event);
        MarkEventDeleted(event);
        RECT frame = {}, second = {};
        // When the event's measure was not found, the caret's measure stands in for it.
        GetObjectFrame(g_edited.place.measure >= 0 ? g_edited.place.measure : static_cast<int16_t>(view.caretMeasure),
                       event, &frame, &second, 0, view.currentPage);
        NormalizeRect(&frame);
        RECT text = frame;
        // The editor covers only the text area inside frame and margins; FinishTextEdit adds them
        // again with ExpandRectByFrame.
        ShrinkRectByFrame(&text, event);
        ScaleRect(&frame);
        ScaleRect(&text);
        rect = text;
        OriginScope origin(dc);
        if (PreferenceFlags & 0x01) {
            DrawEditHandle(dc, text.left, text.top);
            DrawEditHandle(dc, text.right, text.top);
            DrawEditHandle(dc, text.left, text.bottom);
            DrawEditHandle(dc, text.right, text.bottom);
        }
        DrawTextBlockFrame(&rect, dc);
        memcpy(TextBlockTemplate, event, kTextBlockLength);
        // The event was marked deleted before it was copied, so the copy carries that bit and has
        // to lose it.
        TextBlockTemplate[7] &= static_cast<uint8_t>(~kEventDeleted);
    }
    PutTemplateStyle(view.textFont, view.textSize, view.textStyle, static_cast<int16_t>(view.textAlign));
    if (!OpenEditor(rect, work.layout, record, recordSize, 1, true) && existing) {
        // Without an editor the block stays as it was.
        if (uint8_t* block = FindEditedBlock())
            block[7] &= static_cast<uint8_t>(~kEventDeleted);
        g_edited = {};
    }
}

// Places an editor over the ending text of EndingTextMeasure, sized to the text in the settings'
// ending style. No original event is recorded in g_edited, so FinishTextEdit has none to bring
// back.
void CreateEndingTextEditor()
{
    if (!CurrentView || !CurrentDocument || !CurrentSettings)
        return;
    ViewState& view = *CurrentView;
    LayoutBlock work;
    if (!work.layout) {
        LowMemoryFlag = 1;
        return;
    }
    MeasureNode* node = DocumentMeasure(EndingTextMeasure);
    const SystemStaffEntry* entry = view.currentEntry;
    if (!node || !entry)
        return;
    RevealCaret(EndingTextMeasure);
    HWND pane = CurrentPane();
    HDC dc = PaneContext(pane);
    if (!dc)
        return;
    EndingTextBuffer[kEndingTextChars - 1] = 0;
    const TextStyleRecord style = CurrentSettings->endingStyle;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, ScaleY(static_cast<int16_t>(style.size)),
                                     style.style);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, EndingTextBuffer, static_cast<int>(wcslen(EndingTextBuffer)), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (previous)
        SelectObject(dc, previous);
    const int height = metrics.tmHeight + metrics.tmExternalLeading;
    const int space = entry->lineSpace;
    const MeasureAttributes& attr = node->attr;
    // A signed 16-bit value stored low byte first, followed by a signed byte for the height.
    const int16_t indent = static_cast<int16_t>(attr.endingText[0] | (attr.endingText[1] << 8));
    const int8_t rise = static_cast<int8_t>(attr.endingText[2]);
    // Indent and rise count half line spaces: with a line space of 8, an indent of 3 moves the
    // text 12 to the right, and a rise of 4 lifts the baseline 16 above the entry's top, before
    // scaling.
    const int x = ScaleX(Clamp16(ClampScrollOffset(attr.position) + attr.leftOffset + indent * space / 2));
    const int baseline = ScaleY(Clamp16(entry->top - rise * space / 2));
    // The top is the baseline less the ascent, so the text's baseline falls on the computed
    // height. The width gets 8 spare pixels.
    RECT rect = {x, baseline - metrics.tmAscent, x + extent.cx + 8, baseline - metrics.tmAscent + height};
    {
        OriginScope origin(dc);
        DrawTextBlockFrame(&rect, dc);
    }
    ReleasePaneContext(pane, dc);

    TransferBuffer buffer;
    if (!buffer.get()) {
        LowMemoryFlag = 1;
        return;
    }
    const size_t recordSize =
        SingleStyleRecord(buffer.get(), buffer.size(), EndingTextBuffer, style.font, style.size, style.style);
    memset(TextBlockTemplate, 0, sizeof TextBlockTemplate);
    PlainTemplateFrame();
    PutTemplateStyle(style.font, style.size, style.style, 0);
    view.textFont = style.font;
    view.textSize = style.size;
    view.textStyle = style.style;
    view.textAlign = 0;
    g_edited = {};
    OpenEditor(rect, work.layout, buffer.get(), recordSize, 0, false);
}

// Reads the layout back from the editor, stores text and block, and closes the window. The old
// block stays hidden if the new one was stored or the text was emptied; otherwise it is shown
// again. Without memory for the layout it returns early and leaves the editor open.
void FinishTextEdit()
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    HWND editor = view.textEditor;
    if (!editor || !IsWindow(editor)) {
        view.textEditor = nullptr;
        return;
    }
    LayoutBlock work;
    if (!work.layout) {
        LowMemoryFlag = 1;
        return;
    }
    RECT rect = EditorPageRect(editor);
    TransferBuffer buffer;
    // Any answer other than the full structure size counts as no layout, and the text is then not
    // stored.
    const bool haveLayout = SendMessageW(editor, kMsgEditorGetLayout, sizeof(TextLayout),
                                         reinterpret_cast<LPARAM>(work.layout)) == sizeof(TextLayout);
    const bool emptied = haveLayout && work.layout->length == 0;
    bool stored = false;
    if (haveLayout && !emptied && buffer.get()) {
        TextLayout& layout = *work.layout;
        int widest = 0, height = 0;
        // The block is fitted to the text, not to the editor window: the widest line gives its
        // width and the sum of the line heights its height.
        for (int i = 0; i < layout.lineCount && i < kTextLayoutLines; ++i) {
            widest = std::max<int>(widest, layout.lineWidths[i]);
            height += layout.lineHeights[i];
        }
        RECT block = {rect.left, rect.top, rect.left + widest, rect.top + height};
        UnscaleRect(&block);
        // Above this factor the unscaled block is enlarged by 2 in width and by one per line plus
        // one in height, so three lines add 4.
        if (ScreenScale.factorX > 72) {
            block.right += 2;
            block.bottom += layout.lineCount + 1;
        }
        ExpandRectByFrame(&block, TextBlockTemplate);
        // The anchor is taken for a text-block mark.
        SetEventKindAndVoice(TextBlockTemplate, KindMark, 0);
        TextBlockTemplate[3] = kTextBlockLength;
        TextBlockTemplate[5] = kMarkTextBlock;
        // The text goes into the pool first: a block is made only for a
        // stored text.
        const size_t size = CopyStyledText(buffer.get(), buffer.size(), &layout);
        // Both a copy of size 0 and a refused pool entry end up as 0xFFFF, which means no text was
        // stored.
        const uint16_t index = size ? TextPoolAdd(buffer.get(), size) : 0xFFFF;
        if (index != 0xFFFF) {
            // Keep this before the EventTime call below, which reads the time from the template
            // after the anchor has been computed on it.
            const int16_t measure = ComputeObjectAnchor(TextBlockTemplate, block.left, block.top, block.right,
                                                        block.bottom);
            if (uint8_t* event = OpenEventSpace(measure, EventTime(TextBlockTemplate), kTextBlockLength)) {
                memcpy(event, TextBlockTemplate, kTextBlockLength);
                event[kColourClass] = CurrentColors ? CurrentColors->choice[kMarkElement] : 0;
                SetEventKindAndVoice(event, KindMark, 0);
                event[3] = kTextBlockLength;
                event[5] = kMarkTextBlock;
                event[7] &= static_cast<uint8_t>(~kEventDeleted);
                // For an existing block the template still holds the old pool index, so the new
                // one has to be written after the copy.
                SetTextBlockPoolIndex(event, index);
                CurrentDocument->header.modified = 1;
                stored = true;
            }
        }
        if (!stored)
            LowMemoryFlag = 1;
    } else if (haveLayout && !emptied) {
        LowMemoryFlag = 1;
    }
    // A block whose new text could not be stored keeps its old text.
    if (!stored && !emptied)
        if (uint8_t* original = FindEditedBlock())
            original[7] &= static_cast<uint8_t>(~kEventDeleted);
    // Emptying an existing block removes it and so changes the document; an emptied new block
    // leaves nothing behind.
    if (emptied && g_edited.place.measure >= 0)
        CurrentDocument->header.modified = 1;
    g_edited = {};

    InflateRect(&rect, 6, 6);
    InvalidateDisplayRect(&rect);
    // Cleared before the window is destroyed, so code that runs during the destruction no longer
    // finds an editor in the view.
    view.textEditor = nullptr;
    DestroyWindow(editor);
    if (ActiveScoreWindow)
        SetFocus(ActiveScoreWindow);
}

// Redraws the frame around an open editor when the pane is painted. A hidden editor is skipped, as
// it is during a handle drag, which draws its own frame.
void DrawActiveEditorFrame(HDC dc)
{
    if (!dc || !CurrentView || CurrentView->tool != '0')
        return;
    HWND editor = CurrentView->textEditor;
    if (!editor || !IsWindow(editor) || !IsWindowVisible(editor))
        return;
    const RECT rect = EditorPageRect(editor);
    OriginScope origin(dc);
    DrawTextBlockFrame(&rect, dc);
}
