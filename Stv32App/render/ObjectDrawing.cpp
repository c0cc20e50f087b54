// Graphic objects on the page: a framed object drawn in its frame, objects
// in their one or two frames, and the curves that cross system breaks, drawn
// piece by piece.

#include "render/Render.h"
#include "render/RenderState.h"
#include "render/SmoothSurface.h"

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

#include <algorithm>
#include <cwchar>

namespace {

using namespace Gdiplus;

// Narrows a coordinate for the 16-bit scaling functions: 100000 becomes 32767 instead of wrapping
// round. The lower limit is -32767, so that a negated result fits as well.
int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}
using namespace Gdiplus::DllExports;

// Fields of a graphic object's record.
constexpr int kObjectLineStyle = 24;     // boxes, lines, ellipses: 0 dotted, 1-5 points
constexpr int kObjectFlips = 26;         // bit 0 right to left, bit 1 bottom to top
constexpr uint8_t kFlipX = 0x01, kFlipY = 0x02;
constexpr int kNotchCount = 28;          // half pedal: the notches from 30, 4 bytes each
constexpr int kNotchesAt = 30;
constexpr int kLabelText = 30;           // text with dashed extension: up to 12 characters
constexpr int kLabelCharacters = 12;
// Offsets of three 16-bit fields. The style ends at byte 36, the least length DrawMidiObject
// accepts.
constexpr int kMidiFont = 30, kMidiSize = 32, kMidiStyle = 34;
constexpr uint8_t kTrillGlyph = 0x60;
constexpr uint8_t kControlPoints = 0x01;   // preference: show control points
constexpr uint8_t kPrintMidiObjects = 0x10;

// The values are bits: 1 stands for the handles at (l, t) and (r, b), 2 for the other two corners,
// so kCornerHandles gives all four.
enum Handles { kNoHandles = 0, kEndHandles = 1, kCornerHandles = 3 };

bool Handwritten() { return CurrentDocument && (CurrentDocument->header.flags & kScoreHandwrittenMusic); }

// A negative face index means the font is not available, and the fallback is taken.
int16_t FaceOr(int face, int16_t fallback) { return face >= 0 ? static_cast<int16_t>(face) : fallback; }

// The staff size code (0-3) of the object's own staff row: the row being
// drawn when it is the object's, else the row in the object's system.
int ObjectRowSize(const uint8_t* event)
{
    const SystemStaffEntry* entry = RowDrawState.entry;
    if (!entry || entry->staffRow != EventStaffRowByte(event)) {
        SystemNode* system = SystemOfMeasure(DrawMeasureIndex);
        // Without a system or an entry for the row, the size code of StaffSizeMetrics is used
        // instead.
        entry = system ? FindRowEntry(system, EventStaff(event), EventRow(event)) : nullptr;
    }
    return entry ? (entry->size & 3) : (StaffSizeMetrics.code & 3);
}

// The pen of an object: solid in the text colour, or dotted.
HPEN MakePen(HDC dc, int width, bool dotted)
{
    const COLORREF color = GetTextColor(dc);
    // CreatePen draws PS_DOT solid at widths above 1, so a wider dotted line needs a geometric
    // pen.
    if (dotted && width > 1) {
        LOGBRUSH brush = {BS_SOLID, color, 0};
        return ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, static_cast<DWORD>(width), &brush, 0, nullptr);
    }
    return CreatePen(dotted ? PS_DOT : PS_SOLID, width, color);
}

// A pen of its own for one part of an object, put back at the end of scope.
class ScopedPen {
public:
    // If no pen can be created, the DC keeps the one it has and the destructor does nothing.
    ScopedPen(HDC dc, int width) : dc_(dc), pen_(CreatePen(PS_SOLID, std::max(1, width), GetTextColor(dc)))
    {
        if (pen_)
            old_ = SelectObject(dc_, pen_);
    }
    ~ScopedPen()
    {
        if (pen_) {
            // The old pen goes back first, since GDI must not delete an object still selected in a
            // DC.
            SelectObject(dc_, old_);
            DeleteObject(pen_);
        }
    }
    // A copy would delete the same pen a second time.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ old_ = nullptr;
};

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// A crescendo's two lines from the opening (r) to the apex (l).
void DrawHairpin(HDC dc, int l, int t, int r, int b, float width)
{
    const int mid = (t + b) / 2;
    // Under this flag the lines are drawn by plain GDI with the pen already selected in the DC,
    // and width is not used. Otherwise the smoothing surface makes a pen of that width itself.
    if (DragFeedbackFlag) {
        MoveToEx(dc, r, t, nullptr);
        LineTo(dc, l, mid);
        LineTo(dc, r, b);
        return;
    }
    SmoothSurface surface(dc, SmoothingModeHighQuality);
    if (GpPen* pen = surface.Pen(OpaqueTextColor(dc), width)) {
        GdipDrawLine(surface.get(), pen, float(r), float(t), float(l), float(mid));
        GdipDrawLine(surface.get(), pen, float(l), float(mid), float(r), float(b));
    }
}

// Wavy lines of half-ellipse arcs along y = t from x while they end at or
// before r, alternating above and below. Every arc advances at least one
// unit, so that the line ends at any zoom.
void DrawArcWaves(HDC dc, int x, int t, int r, int period, int amplitude)
{
    // Neighbouring arcs share one unit, so the wave has no gaps. With x 0, r 20 and period 6, arcs
    // start at 0, 5 and 10; one at 15 would end at 21 and is left out.
    const int advance = std::max(1, period - 1);
    bool upper = true;
    // GDI draws an arc counterclockwise from its first point to its second: from the right end to
    // the left gives the upper half, the reverse the lower half.
    while (x + period <= r) {
        if (upper)
            Arc(dc, x, t - amplitude, x + period, t + amplitude, x + period, t, x, t);
        else
            Arc(dc, x, t - amplitude, x + period, t + amplitude, x, t, x + period, t);
        upper = !upper;
        x += advance;
    }
}

// Gives 0 for empty text or a failed measurement, so the result can always be added to an x.
int TextWidth(HDC dc, const wchar_t* text, int count)
{
    SIZE extent = {};
    return count > 0 && GetTextExtentPoint32W(dc, text, count, &extent) ? extent.cx : 0;
}

// The label of a text with dashed extension: at most 12 characters, inside
// the record.
int LabelText(const uint8_t* event, wchar_t* out)
{
    // The buffer needs room for the 12 characters and a terminator, as the caller in
    // DrawGraphicObject provides.
    return ReadEventText(event, kLabelText, kLabelCharacters, out);
}

// Writes the event's name beside a small arrow, on the side chosen by where the frame lies against
// the staff. The baselines computed here need a DC set to TA_BASELINE.
void DrawMidiObject(HDC dc, const uint8_t* event, int l, int t, int b)
{
    if (!CurrentDocument || (CurrentDocument->header.flags & kScoreMidiObjectsHidden) ||
        EventLength(event) < kMidiStyle + 2)
        return;
    // On paper these objects appear only if the display preference asks for it.
    if (PrintingFlag && !(PreferenceDisplay & kPrintMidiObjects))
        return;
    const uint16_t size = EvU16(event, kMidiSize);
    // The size is capped before it is narrowed to 16 bits; a stored 40000 would otherwise turn
    // negative.
    HFONT previous = SelectScoreFont(static_cast<int16_t>(EvU16(event, kMidiFont)), dc,
                                     ScaleY(static_cast<int16_t>(std::min<uint16_t>(size, 32767))),
                                     EvU16(event, kMidiStyle));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    wchar_t text[128] = {0};
    FormatMidiEventName(text, 128, event, EventStaff(event));
    const int x = l + ScaleX(3);
    int baseline;
    // y grows downward, so this is an object below the staff position: the arrow points up from
    // the top of the frame and the text hangs under its stem. Otherwise everything is mirrored
    // from the bottom of the frame.
    if (t > StaffPositionY(7)) {
        const int tip = t + ScaleY(3);
        DrawArrowHead(dc, x, tip, 1);
        const int end = tip + ScaleY(4);
        Line(dc, x, tip, x, end);
        // Adding the ascent puts the top of the text at the end of the stem; in the other branch,
        // subtracting the descent puts its bottom there.
        baseline = end + metrics.tmAscent;
    } else {
        const int tip = b - ScaleY(3);
        DrawArrowHead(dc, x, tip, 0);
        const int end = tip - 1 - ScaleY(4);
        Line(dc, x, tip - 1, x, end);
        baseline = end - metrics.tmDescent;
    }
    TextOutW(dc, x, baseline, text, static_cast<int>(wcslen(text)));
    if (previous)
        SelectObject(dc, previous);
}

} // namespace

// The frame comes in unscaled points. Its corners are scaled, turned by the flip bits, and then
// (l, t) is the object's first end and (r, b) its second, so l may exceed r and t may exceed b.
// The code picks first a pen width, then a shape, then the handles. With drag set, neither the
// page clip test nor the handles apply.
void DrawGraphicObject(uint8_t* event, HDC dc, RECT* frame, int drag)
{
    if (!event || !dc || !frame || EventKind(event) != KindMark)
        return;
    const uint8_t code = MarkCode(event);
    int l = ScaleX(Clamp16(frame->left)), r = ScaleX(Clamp16(frame->right));
    int t = ScaleY(Clamp16(frame->top)), b = ScaleY(Clamp16(frame->bottom));
    // Only normal screen drawing skips objects outside the clip rectangle. The corners may come in
    // either order, hence min and max.
    if (!drag && !PrintingFlag &&
        (std::max(l, r) < PageClipRect.left || std::min(l, r) > PageClipRect.right ||
         std::max(t, b) < PageClipRect.top || std::min(t, b) > PageClipRect.bottom))
        return;
    // A text block has a drawer of its own that gets an ordered rectangle, so it leaves before any
    // pen or flip is handled.
    if (code == kMarkTextBlock) {
        RECT device;
        SetOrderedRect(&device, l, t, r, b);
        DrawTextBlockObject(&device, dc, event, 0);
        return;
    }
    // A record too short to hold the flip byte counts as not flipped.
    const uint8_t flips = EventLength(event) > kObjectFlips ? event[kObjectFlips] : 0;
    // Code 40 needs ordered corners for its arc and reads the vertical flip itself; the label and
    // line of code 38 run from left to right whatever the flips.
    if (code != 38 && code != 40) {
        if (flips & kFlipX)
            std::swap(l, r);
        if (flips & kFlipY)
            std::swap(t, b);
    }
    const bool hand = Handwritten();
    // The size codes 0 to 3 give 3 to 6, so line widths follow the size of the object's own staff
    // row.
    const int k = ObjectRowSize(event) + 3;
    float w;
    bool dotted = false;
    switch (code) {
    case 25: case 26: case 27: case 28: {
        // A record without a style byte gets a solid line of 1 point.
        const uint8_t style = EventLength(event) > kObjectLineStyle ? event[kObjectLineStyle] : 1;
        if (style > 0) {
            w = ScaleX(style);
        } else {
            dotted = true;
            w = PrintingFlag ? 2.0f : float(ScaleX(1));
        }
        break;
    }
    case 29: case 38: case 40: case 42: case 44:
        // Handwritten scores get thicker lines. The cast drops the fraction before scaling: k 5
        // gives 13.75, passed on as 13.
        w = hand ? ScaleY(static_cast<int16_t>(k * 2.75)) / 7.5f : ScaleY(static_cast<int16_t>(k)) / 10.0f;
        break;
    case 31: case 36: case 37: case 45: case 46: case 47:
        w = hand ? ScaleX(static_cast<int16_t>(k * 2.75)) / 5.0f : ScaleX(static_cast<int16_t>(k)) / 20.0f;
        break;
    case 52:
        w = ScaleX(1) * 0.25f;
        break;
    default:
        w = ScaleX(static_cast<int16_t>(k)) / 5.0f;
        break;
    }
    // A thick line is a filled bar; its pen stays thin.
    const int penWidth = code == 28 && w > 1 ? 1 : static_cast<int>(w);
    HPEN pen = MakePen(dc, penWidth, dotted);
    HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
    // With the null brush, boxes and ellipses leave what lies inside them visible.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HFONT oldFont = nullptr;
    auto selectFont = [&](int16_t face, int size, uint16_t style) {
        HFONT before = SelectScoreFont(face, dc, static_cast<int16_t>(std::clamp(size, 0, 32767)), style);
        // Only the font replaced first is kept, since that is the one the DC came with; later
        // calls would return fonts chosen here.
        if (!oldFont)
            oldFont = before;
    };
    // Shapes that are really a line set kEndHandles below; those without handles set kNoHandles.
    int handles = kCornerHandles;

    switch (code) {
    case 25:
        // GDI leaves out the right and bottom edges of a rectangle, so 1 is added to reach the
        // frame.
        Rectangle(dc, l, t, r + 1, b + 1);
        break;
    case 26:
        RoundRect(dc, l, t, r + 1, b + 1, ScaleX(12), ScaleY(12));
        break;
    case 27:
        DrawSmoothEllipse(dc, l, t, r + 1, b + 1);
        break;
    case 28:
        if (w > 1)
            FillSlantedBar(dc, l, t, r, b, static_cast<int>(w));
        else
            Line(dc, l, t, r, b);
        handles = kEndHandles;
        break;
    case 29:
        DrawHairpin(dc, l, t, r, b, w);
        break;
    case 31:
        // A bracket open at the side of t. After a vertical flip t is the lower edge, so it opens
        // downward.
        MoveToEx(dc, l, t, nullptr);
        LineTo(dc, l, b);
        LineTo(dc, r, b);
        LineTo(dc, r, t);
        break;
    case 36: {
        // Swapping the ends of a vertical line changes nothing to be seen, so here the vertical
        // flip turns the two hooks to the left instead.
        const int h = (flips & kFlipY) ? -ScaleX(5) : ScaleX(5);
        MoveToEx(dc, l + h, t, nullptr);
        LineTo(dc, l, t);
        LineTo(dc, l, b);
        LineTo(dc, l + h, b);
        handles = kEndHandles;
        break;
    }
    // A pedal line with a hook at each end and a peak for every notch, drawn as one path from l to
    // r.
    case 37: {
        const int h = ScaleY(5), notch = ScaleX(4), rise = ScaleY(4);
        MoveToEx(dc, l, t - h, nullptr);
        LineTo(dc, l, t);
        int previous = l;
        const int stored = EventLength(event) >= kNotchesAt ? EvU16(event, kNotchCount) : 0;
        // The stored count is not relied on beyond the record's end: a length of 43 has room for
        // (43 - 30) / 4 = 3 notches, even if 10 are stored.
        const int room = EventLength(event) > kNotchesAt ? (EventLength(event) - kNotchesAt) / 4 : 0;
        // While dragging, the notches are placed from the caret's measure, otherwise from the
        // measure being drawn.
        const int16_t measure =
            drag && CurrentView ? static_cast<int16_t>(CurrentView->caretMeasure) : DrawMeasureIndex;
        for (int i = 0; i < std::min(stored, room); ++i) {
            POINT point = {};
            if (!GetLineY(event, i, measure, &point))
                break;
            const int x = ScaleWideX(point.x);
            // A peak that would touch the one before it or the end of the line is left out. With
            // notch 4 and a peak at 20, previous is 24, so the next must lie beyond 28.
            if (x - notch > previous && x + notch < r) {
                LineTo(dc, x - notch, t);
                LineTo(dc, x, t - rise);
                LineTo(dc, x + notch, t);
                previous = x + notch;
            }
        }
        LineTo(dc, r, t);
        LineTo(dc, r, t - h);
        handles = kEndHandles;
        break;
    }
    case 38: {
        if (hand)
            selectFont(FaceOr(RequiredFaceIndexes[kFaceInkScript], 0), ScaleY(10), 0);
        else
            selectFont(FaceOr(RequiredFaceIndexes[kFaceTahoma], 0), ScaleY(9), 0);
        wchar_t text[kLabelCharacters + 1];
        const int n = LabelText(event, text);
        TextOutW(dc, l, t + ScaleX(1), text, n);
        // The dashes start just after the label. If it already reaches r, both the dashes and the
        // closing hook are left out.
        const int end = l + TextWidth(dc, text, n) + ScaleX(1);
        if (end < r) {
            // Lives only in this block, so the object's pen is back in the DC before the end of
            // the function replaces and deletes it.
            ScopedPen dashes(dc, hand ? ScaleX(2) : ScaleX(1));
            DrawDashedLine(dc, end, r, t, ScaleX(2), ScaleX(2), 0);
            Line(dc, r, t, r, t + ScaleY(4));
        }
        handles = kEndHandles;
        break;
    }
    case 40: {
        // A quarter ellipse that bulges to the right. Unflipped, its centre is (l, b) and it falls
        // from (l, t) to an arrow at (r, b); flipped, its centre is (l, t) and it rises from (l,
        // b) to an arrow at (r, t).
        const int width = r - l, height = b - t;
        if (!(flips & kFlipY)) {
            Arc(dc, l - width, b - height, l + width, b + height, r, b, l, t);
            DrawArrowHead(dc, r, b, 0);
        } else {
            Arc(dc, l - width, t - height, l + width, t + height, l, b, r, t);
            DrawArrowHead(dc, r, t, 1);
        }
        break;
    }
    case 42:
        Line(dc, l, t, l, b);
        // After a vertical flip b is the upper end, so the arrow head has to point up.
        DrawArrowHead(dc, l, b, (flips & kFlipY) ? 1 : 0);
        handles = kEndHandles;
        break;
    case 44: {
        ScopedPen dashes(dc, hand ? ScaleX(2) : ScaleX(1));
        DrawDashedLine(dc, l, r, t, ScaleX(2), ScaleX(2), 0);
        handles = kEndHandles;
        break;
    }
    case 45: case 46: case 47: {
        const int period = code == 46 ? ScaleX(6) : ScaleX(5);
        const int amplitude = code == 46 ? ScaleY(4) : ScaleY(2);
        int x = l;
        bool waves = true;
        if (code == 45) {
            selectFont(MusicFontIndex, StaffSizeMetrics.fontSize, 0);
            DrawMusicGlyph(dc, l, t - amplitude + ScaleY(2), kTrillGlyph);
            // The wave starts behind the trill sign, and is left out when the sign alone fills the
            // width.
            x = l + GetGlyphWidth(dc, kTrillGlyph);
            waves = x < r;
        }
        if (waves)
            DrawArcWaves(dc, x, t, r, period, amplitude);
        handles = kEndHandles;
        break;
    }
    case 49: {
        const int s = b - t;
        // Too low for legible parentheses; a negative height ends here as well.
        if (s < 5)
            break;
        // The baseline lies a sixth of the height above the bottom: 10 units for a height of 60.
        const int y = b - s / 6;
        if (hand) {
            selectFont(FaceOr(RequiredFaceIndexes[kFaceInkMusic], MusicFontIndex), static_cast<int>(s * 1.5), 0);
            DrawMusicGlyph(dc, l, y, 0x28);
            // Set back by its own width, so that the closing parenthesis ends at r.
            DrawMusicGlyph(dc, r - GetGlyphWidth(dc, 0x29), y, 0x29);
        } else {
            selectFont(FaceOr(RequiredFaceIndexes[kFaceTimes], 0), s, 0);
            TextOutW(dc, l, y, L"(", 1);
            TextOutW(dc, r - TextWidth(dc, L")", 1), y, L")", 1);
        }
        break;
    }
    case 50:
        DrawTempoMark(dc, event, l, b);
        handles = kNoHandles;
        break;
    case 52:
        DrawMidiObject(dc, event, l, t, b);
        handles = kNoHandles;
        break;
    case 53: case 55: {
        selectFont(MusicFontIndex, StaffSizeMetrics.fontSize, 0);
        DrawMusicGlyph(dc, l, t + ScaleY(static_cast<int16_t>(RowDrawState.staffSpace / 2)), kTrillGlyph);
        const int x = l + GetGlyphWidth(dc, kTrillGlyph);
        // As with code 45, the wave needs room to the right of the sign.
        if (x < r)
            DrawWavyLine(dc, x, t, r, b, code == 53 ? 1 : 0);
        handles = kEndHandles;
        break;
    }
    case 34: case 39: case 54:
        DrawWavyLine(dc, l, t, r, b, code == 54 ? 0 : 1);
        handles = kEndHandles;
        break;
    default:   // 32 and 51, and the curves, which their own drawer takes
        handles = kNoHandles;
        break;
    }

    // Everything selected above goes back before the pen is deleted, as GDI requires. The stock
    // brush is not ours to delete.
    if (oldFont)
        SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    if (pen) {
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // Handles belong to the screen only, and show only while the event is active and the
    // preference for control points is on.
    if (!drag && !PrintingFlag && EventActiveFlag && (PreferenceFlags & kControlPoints)) {
        if (handles & 1) {
            DrawEditHandle(dc, l, t);
            DrawEditHandle(dc, r, b);
        }
        if (handles & 2) {
            DrawEditHandle(dc, r, t);
            DrawEditHandle(dc, l, b);
        }
    }
}


namespace {

// Offset of the number of measures from the curve's start to its end, added to the start measure
// in DrawSpanningCurve.
constexpr int kObjectSpan = 18;
constexpr int kCurveEndHeight = 22;
// All four sides must be 0; a frame that merely has no width or height is still drawn.
bool EmptyFrame(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

bool HandlesShown() { return !PrintingFlag && EventActiveFlag && (PreferenceFlags & kControlPoints); }

void HandleAt(HDC dc, POINT point)
{
    DrawEditHandle(dc, ScaleWideX(point.x), ScaleWideY(point.y));
}

// Half the height in points of a signed half-space count on a row, rounded
// away from zero.
int32_t HalfSpaces(int height, int space)
{
    // For example, height 3 with space 5 gives 15 and so 8; height -3 gives -8. Plain division
    // would cut both to 7.
    const int32_t v = int32_t(height) * space;
    return v > 0 ? (v + 1) / 2 : v < 0 ? (v - 1) / 2 : 0;
}

// A piece of the curve that spans a whole system it passes through.
void DrawMiddlePiece(HDC dc, uint8_t* event, uint16_t systemIndex)
{
    SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
    // The head node of the document's list of systems is not a system and has no staves to draw
    // on.
    if (!system || !CurrentView || system == &CurrentDocument->header.systemHead)
        return;
    const SystemStaffEntry* entry = FindRowEntry(system, EventStaff(event), EventRow(event));
    // The row may be missing from this system; the curve then has no piece here.
    if (!entry)
        return;
    MeasureNode* first = DocumentMeasure(system->firstMeasure);
    // From the left indent, past the first measure's left offset, to 4 points short of the right
    // end of the system.
    const int32_t L = ClampScrollOffset(system->leftIndent + (first ? static_cast<uint8_t>(first->attr.leftOffset) : 0) +
                                        CurrentView->pageFrame[0]);
    const int32_t R = ClampScrollOffset(CurrentView->pageFrame[2] - system->rightIndent) - 4;
    // Positive heights go up from the row's reference line, hence the subtraction.
    const int32_t y0 = entry->lyricLine - HalfSpaces(EvI16(event, kLineMarkStartHeight), entry->lineSpace);
    const int32_t y1 = entry->lyricLine - HalfSpaces(EvI16(event, kCurveEndHeight), entry->lineSpace);
    // Both ends of the piece lie 30% of the way from the start height to the end height: with y0
    // 100 and y1 80, at 94. The middle point stands at y0, 40% along the piece.
    const int32_t side = y0 + static_cast<int32_t>(0.3 * (y1 - y0));
    const POINT points[3] = {{L, side}, {L + static_cast<int32_t>(0.4 * (R - L)), y0}, {R, side}};
    DrawSlur(dc, points, event, 0);
}

// A curve that may cross system breaks and pages.
void DrawSpanningCurve(HDC dc, uint8_t* event, const PageNode* page)
{
    if (EventLength(event) < kCurveEndHeight + 2 || !CurrentDocument)
        return;
    const int16_t measure = DrawMeasureIndex;
    int sA = MeasureToSystemIndex(measure);
    int sB = MeasureToSystemIndex(static_cast<int16_t>(measure + EvI16(event, kObjectSpan)));
    POINT points[6];
    // Points 0 to 2 serve the first piece or the whole curve, points 3 to 5 the last piece on the
    // end's system.
    const int endOnThisPage = GetEventPagePoint(event, measure, 1, points);
    // A curve within one system is left out here; DrawSlur is told of that case by its last
    // argument.
    const bool handles = HandlesShown() && sA != sB;
    // The systems of the page being drawn: pieces of other pages are drawn
    // with those pages.
    const PageNode* shown = page ? page : GetPageNode(DrawPageIndex);
    const int pageFirst = shown ? shown->firstSystem : sA;
    const int pageLast = shown ? shown->firstSystem + shown->systemCount - 1 : sB;
    if (!page) {
        DrawSlur(dc, points, event, sA == sB ? 1 : 0);
        if (handles)
            HandleAt(dc, points[0]);
        if (sA == sB)
            return;
    }
    if (endOnThisPage || (page && sB <= pageLast)) {
        DrawSlur(dc, points + 3, event, 0);
        if (handles)
            HandleAt(dc, points[5]);
        // The end's system now has its piece, so the loop below must not draw a middle piece
        // there.
        --sB;
    }
    // The loop leaves sA out, so it is held at one before the page's first system. For a curve
    // from system 2 to 7 and a page with systems 4 to 6, sA becomes 3 and sB 6, and pieces are
    // drawn on 6, 5 and 4.
    sA = std::max(sA, pageFirst - 1);
    sB = std::min(sB, pageLast);
    for (int s = sB; s > sA; --s)
        DrawMiddlePiece(dc, event, static_cast<uint16_t>(s));
}

} // namespace

// Curves find their own points across systems; other marks are drawn once for each frame they have
// on this page, at most two.
void DrawMarkObject(HDC dc, uint8_t* event, const PageNode* page)
{
    if (!dc || !event || EventKind(event) != KindMark)
        return;
    if (IsLineMarkCode(MarkCode(event))) {
        DrawSpanningCurve(dc, event, page);
        return;
    }
    RECT frame, second;
    const int continues =
        GetObjectFrame(DrawMeasureIndex, event, &frame, &second, 0, static_cast<uint16_t>(DrawPageIndex));
    // A frame on another page comes back empty.
    if (!EmptyFrame(frame))
        DrawGraphicObject(event, dc, &frame, 0);
    if (continues && !EmptyFrame(second))
        DrawGraphicObject(event, dc, &second, 0);
}
