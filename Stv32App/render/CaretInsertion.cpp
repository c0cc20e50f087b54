// What the placing tools insert at the insertion cursor: a mark, a user
// expression as a text block, and the points of an object's point list.

#include "render/Render.h"

#include <cstdlib>
#include <cstring>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// The point list is a 16-bit count at 28 followed by 4-byte points from 30, each two signed 16-bit
// values. Point 2 therefore starts at 38.
constexpr int kPointCountOffset = 28;
constexpr int kFirstPointOffset = 30;
constexpr int kPointSize = 4;

constexpr uint8_t kColorMarks = 4;        // colour choice of marks, lyrics and chord symbols
constexpr uint8_t kColorNoteMarks = 6;    // colour choice of the note-mark tool group
constexpr uint16_t kNoteMarkToolKind = 8;
constexpr uint16_t kAddItemOperation = 5;
constexpr int kTextBlockMargin = 8;
constexpr int kMinimumTextWidth = 16;

// Outside single-voice mode new marks go to voice 0, whatever voice the view has current.
uint8_t CurrentVoiceOrZero()
{
    const ViewState& view = *CurrentView;
    return static_cast<uint8_t>(view.singleVoiceMode ? view.currentVoice & 7 : 0);
}

uint8_t ColorChoice(int element)
{
    return CurrentColors ? CurrentColors->choice[element] : 0;
}

// The time of a mark placed by the current tool at the caret.
uint16_t MarkTime(uint8_t voice)
{
    const ViewState& view = *CurrentView;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow);
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    const int16_t x = static_cast<int16_t>(view.caretPosition);
    const uint16_t tool = CurrentToolCode;
    // Tools 17 and 19 take their time from a mark near the caret, and the listed codes below
    // interpolate from x. Other tools fall through to GetTimeX.
    if (tool == 17 || tool == 19)
        return FindMarkNearTime(staff, row, measure, x, tool == 17 ? 1 : 0);
    if ((tool >= 128 && tool <= 138) || tool == 170 || tool == 171)
        return InterpolateTimeX(staff, measure, x, voice);
    return GetTimeX(staff, x, voice, measure, 1);
}

// Builds the expression's styled text (one run, one style) in the transfer
// buffer; its length in bytes, 0 when it does not fit or there is no buffer.
size_t BuildExpressionText(const UserExpression& expression, uint8_t* buffer, size_t capacity)
{
    // A text of 64 characters may have no terminator, so the count stops there.
    size_t chars = 0;
    while (chars < 64 && expression.text[chars])
        ++chars;
    // 14 bytes of header and style, then the characters and a terminator: 5 characters need 14 +
    // 12 = 26 bytes. The terminator is never written separately; it is left over from the clearing
    // below.
    const size_t length = 4 + 4 + 6 + 2 * (chars + 1);
    if (length > capacity)
        return 0;
    memset(buffer, 0, length);
    SetEvU16(buffer, 0, 1);
    SetEvU16(buffer, 2, 1);
    SetEvU16(buffer, 4, 0);
    SetEvU16(buffer, 6, 0);
    uint16_t font = expression.font;
    uint16_t style = expression.style;
    // In a handwritten score the face replaces the expression's own font, and its style is reset.
    // Without that face, index below 0, the expression keeps both. The size is kept in either
    // case.
    const int16_t handFace = RequiredFaceIndexes[kFaceInkScript];
    if (CurrentDocument && (CurrentDocument->header.flags & kScoreHandwrittenMusic) && handFace >= 0) {
        font = static_cast<uint16_t>(handFace);
        style = 0;
    }
    // The caller reads font and style back from offsets 8 and 12, so measuring and the stored
    // record use the same face as the text.
    SetEvU16(buffer, 8, font);
    SetEvU16(buffer, 10, expression.size);
    SetEvU16(buffer, 12, style);
    for (size_t i = 0; i < chars; ++i)
        SetEvU16(buffer, static_cast<int>(14 + 2 * i), static_cast<uint16_t>(expression.text[i]));
    return length;
}

struct TextExtent {
    int width;
    int height;
    int ascent;
    int descent;
    int leading;
    int overhang;
};

// Measures the expression's lines in its font on a memory context.
TextExtent MeasureExpression(const UserExpression& expression, uint16_t font, uint16_t style)
{
    // The minimum width is also the answer when no device context can be made; the height is then
    // 0.
    TextExtent extent = {kMinimumTextWidth, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return extent;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    HFONT old = SelectScoreFont(static_cast<int16_t>(font), dc, static_cast<int16_t>(expression.size), style);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    extent.ascent = metrics.tmAscent;
    extent.descent = metrics.tmDescent;
    extent.leading = metrics.tmExternalLeading;
    extent.overhang = metrics.tmOverhang;
    const int lineHeight = extent.leading + extent.descent + extent.ascent;
    const wchar_t* line = expression.text;
    const wchar_t* end = expression.text + 64;
    // Every carriage return begins another line, and the widest line sets the width. An empty text
    // still counts one line height, and a trailing return adds an empty line.
    for (;;) {
        const wchar_t* stop = line;
        while (stop < end && *stop && *stop != L'\r')
            ++stop;
        SIZE size = {};
        if (stop > line)
            GetTextExtentPoint32W(dc, line, static_cast<int>(stop - line), &size);
        if (size.cx > extent.width)
            extent.width = size.cx;
        extent.height += lineHeight;
        if (stop >= end || *stop != L'\r')
            break;
        line = stop + 1;
    }
    // The font has to leave the context before DeleteDC, since GDI does not delete a font while it
    // is selected.
    if (old)
        SelectObject(dc, old);
    SelectStockObjects(dc);
    DeleteDC(dc);
    return extent;
}

} // namespace

// Orders points by their first value, then by their second. Equal results mean identical points,
// so it does not matter that qsort may swap them.
int ComparePointPair(const void* first, const void* second)
{
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    const int16_t am = EvI16(a, 0), bm = EvI16(b, 0);
    if (am != bm)
        return am < bm ? -1 : 1;
    const int16_t ax = EvI16(a, 2), bx = EvI16(b, 2);
    if (ax != bx)
        return ax < bx ? -1 : 1;
    return 0;
}

void AddObjectPointSorted(uint8_t* object, int32_t x, int32_t y)
{
    if (!object || !CurrentView || EventLength(object) < kFirstPointOffset)
        return;
    const uint16_t count = EvU16(object, kPointCountOffset);
    // The point goes in only when the record has room for it; then the count
    // grows and the list is sorted.
    if (!StoreObjectEndPoint(object, count, POINT{x, y}))
        return;
    SetEvU16(object, kPointCountOffset, static_cast<uint16_t>(count + 1));
    // Sorting includes the point just stored at index count, hence count + 1 elements. Indexes
    // held from before this call may no longer name the same points.
    qsort(object + kFirstPointOffset, count + 1u, kPointSize, ComparePointPair);
    const ViewState& view = *CurrentView;
    InvalidateVisibleRect(static_cast<int16_t>(view.caretMeasure), static_cast<uint8_t>(view.caretStaff),
                          static_cast<uint8_t>(view.caretRow));
}

// Closes the gap left by one point and repaints nothing, so showing the change is up to the
// caller.
void RemoveObjectEntry(int index, uint8_t* object)
{
    if (!object || EventLength(object) < kFirstPointOffset)
        return;
    const int count = EvU16(object, kPointCountOffset);
    // A stored count larger than the record can hold is cut to the room: count 5 in a record with
    // room for 3 is treated as 3 and becomes 2 after the removal.
    const int room = (EventLength(object) - kFirstPointOffset) / kPointSize;
    const int held = count < room ? count : room;
    if (index < 0 || index >= held)
        return;
    uint8_t* at = object + kFirstPointOffset + kPointSize * index;
    // With 4 points held, removing index 1 moves two points, 8 bytes. Removing the last moves
    // none. The freed last slot is then cleared.
    memmove(at, at + kPointSize, static_cast<size_t>(kPointSize * (held - index - 1)));
    memset(object + kFirstPointOffset + kPointSize * (held - 1), 0, kPointSize);
    SetEvU16(object, kPointCountOffset, static_cast<uint16_t>(held - 1));
}

// Returns the new mark inside the measure's events, or null when there is no view, no document or
// no space for it.
uint8_t* InsertMarkAtCaret(uint8_t code)
{
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    ViewState& view = *CurrentView;
    const uint8_t voice = CurrentVoiceOrZero();
    const uint16_t time = MarkTime(voice);
    uint8_t* mark = OpenEventSpace(static_cast<int16_t>(view.caretMeasure), time, kMarkLength);
    if (!mark)
        return nullptr;
    // Clears the opened bytes so fields not set below are zero. This also wipes the time field, so
    // the time is written again afterwards.
    memset(mark, 0, kMarkLength);
    SetEventTime(mark, time);
    SetEventKindAndVoice(mark, KindMark, voice);
    mark[3] = kMarkLength;
    mark[4] = StaffRowByte(view.caretStaff, view.caretRow);
    mark[5] = code;
    mark[8] = ColorChoice(CurrentToolKind == kNoteMarkToolKind ? kColorNoteMarks : kColorMarks);
    SetEvI16(mark, 10, view.pointOffset);
    SetEvI16(mark, 12, view.pointStaffPosition);
    const uint16_t tool = CurrentToolCode;
    // The field is a byte, so -12 is stored as 244 and has to be read back as signed.
    mark[14] = static_cast<uint8_t>(tool == 16 ? 12 : tool == 18 ? -12 : 0);
    if ((tool >= 16 && tool <= 19) || view.pointOffset < 0)
        InvalidateScore();
    return mark;
}

void PlaceUserExpressionText(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument || !UserExpressionTable || UserExpressionCount <= 0)
        return;
    // An index outside the table falls back to the first expression, which exists because the
    // count was checked above.
    const int index = CurrentToolExpression >= 0 && CurrentToolExpression < UserExpressionCount ? CurrentToolExpression : 0;
    auto* table = static_cast<UserExpression*>(GlobalLock(UserExpressionTable));
    if (!table)
        return;
    // Copied by value so the table can be unlocked before the text is built and measured.
    const UserExpression expression = table[index];
    GlobalUnlock(UserExpressionTable);

    HGLOBAL block = TextTransferBuffer();
    auto* buffer = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (!buffer) {
        LowMemoryFlag = 1;
        return;
    }
    const size_t length = BuildExpressionText(expression, buffer, sizeof(TextLayout));
    const uint16_t font = EvU16(buffer, 8);
    const uint16_t style = EvU16(buffer, 12);
    const TextExtent extent = MeasureExpression(expression, font, style);
    // y is the baseline of the first line, so the top lies one ascent higher: y = 100 with an
    // ascent of 12 gives 88.
    RECT rect = {x, y - extent.ascent, x + extent.width + extent.overhang + kTextBlockMargin,
                 y + extent.height + extent.leading + extent.descent};

    ViewState& view = *CurrentView;
    // The record is assembled locally because its measure and time are needed before space can be
    // opened. ComputeObjectAnchor must run first: its measure and the record's field at 10 feed
    // the time calculation.
    uint8_t record[kTextBlockLength] = {};
    SetEventKindAndVoice(record, KindMark, static_cast<uint8_t>(view.currentVoice & 7));
    record[3] = kTextBlockLength;
    record[4] = static_cast<uint8_t>(view.caretStaff);
    record[5] = kMarkTextBlock;
    record[8] = ColorChoice(kColorMarks);
    SetEvU16(record, 24, font);
    SetEvU16(record, 26, expression.size);
    SetEvU16(record, 28, style);
    const int16_t measure = ComputeObjectAnchor(record, rect.left, rect.top, rect.right, rect.bottom);
    // When the caret stands in a later measure than the anchor, the range takes in one more
    // measure: anchor 4 and caret 6 give 4 to 5.
    const int16_t last = view.caretMeasure > static_cast<uint16_t>(measure) ? static_cast<int16_t>(measure + 1) : measure;
    const int16_t staff = static_cast<int16_t>(record[4] & 0x3F);
    SelectStaffMeasureRange(kAddItemOperation, measure, last, staff, staff);

    const uint16_t time = static_cast<uint16_t>(XToMeasureTime(EvI16(record, 10), measure, 0));
    SetEventTime(record, time);
    uint8_t* placed = OpenEventSpace(measure, time, kTextBlockLength);
    if (!placed) {
        GlobalUnlock(block);
        return;
    }
    memcpy(placed, record, kTextBlockLength);
    // The text enters the pool after the event has its space, so a failed placement leaves no
    // unused text there. The buffer stays locked until this call has read it.
    const uint16_t pooled = length ? TextPoolAdd(buffer, length) : kNone16;
    GlobalUnlock(block);
    if (pooled == kNone16) {
        // Without pooled text the block would have nothing to show, so the event just inserted is
        // marked deleted.
        MarkEventDeleted(placed);
        return;
    }
    SetEvU16(placed, 32, pooled);
    SetCursorFromPoint(x, rect.top);
    // The cursor takes the exact top, then the rectangle grows by 8 on each side so the repaint
    // also covers the block's edges.
    InflateRect(&rect, kTextBlockMargin, kTextBlockMargin);
    InvalidateScoreRect(&rect);
}
