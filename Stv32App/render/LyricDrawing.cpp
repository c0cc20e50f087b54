// Lyric syllables under the staff, one line per verse, and the extender lines
// that run from a syllable to the next one or to the end of the system.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <algorithm>

// The buffer needs room for maxChars + 1, since a terminator is always written. Reading stops at a
// zero character, at maxChars or at the record's end, where half a character is not read: with
// offset 20 and length 25 at most two characters come out.
int ReadEventText(const uint8_t* event, int offset, int maxChars, wchar_t* out)
{
    int n = 0;
    for (int at = offset; n < maxChars && at + 1 < EventLength(event); at += 2) {
        const wchar_t c = static_cast<wchar_t>(EvU16(event, at));
        if (!c)
            break;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

namespace {

constexpr uint8_t kExtenderFollows = 0x01;
constexpr uint8_t kContinuesExtender = 0x02;
constexpr uint8_t kLeftAligned = 0x04;
// Font index, size and style lie two bytes apart in the record, starting at kLyricStyle.
constexpr int kLyricFont = kLyricStyle;
constexpr int kLyricSize = kLyricStyle + 2;
constexpr int kLyricFontStyle = kLyricStyle + 4;
constexpr int kMaxSyllable = 128;

// The syllable's characters as far as the record holds them.
int ReadSyllable(const uint8_t* event, wchar_t* out)
{
    return ReadEventText(event, kLyricText, kMaxSyllable, out);
}

int TextWidth(HDC dc, const wchar_t* text, int count)
{
    SIZE size = {};
    if (count <= 0 || !GetTextExtentPoint32W(dc, text, count, &size))
        return 0;
    return size.cx;
}

} // namespace

void DrawLyric(SystemStaffEntry* entry, HDC dc, uint8_t* event)
{
    if (!entry || EventLength(event) < kLyricLength)
        return;
    const int verse = LyricVerse(event);
    const uint8_t flags = event[6];
    const int X = ScaleWideX(int32_t(RowDrawState.contentLeft) + EventX(event));
    // The verse line counts half staff spaces up from baseY, like a staff position.
    const int32_t baseline = int32_t(RowDrawState.baseY) - entry->verseLine[verse] * RowDrawState.staffSpace / 2;
    const int Y = ScaleWideY(baseline);
    // Selected before any text is measured, because the widths below depend on this font.
    HFONT previous = SelectScoreFont(static_cast<int16_t>(EvU16(event, kLyricFont)), dc,
                                     static_cast<int16_t>(ScaleY(static_cast<int16_t>(EvU16(event, kLyricSize)))),
                                     EvU16(event, kLyricFontStyle));
    wchar_t text[kMaxSyllable + 1];
    const int length = ReadSyllable(event, text);
    // Each branch sets this to the x just past what it drew, where an extender starting at this
    // syllable begins.
    int end;
    if (flags & kContinuesExtender) {
        // The line from the previous syllable (or the row's start); a
        // syllable after the first character is written where it stands.
        int width = ScaleX(1) / 2;
        int lift = 0;
        // When half a point scales to less than a pixel, the line is drawn one pixel thick and one
        // pixel higher.
        if (width < 1) {
            width = 1;
            lift = 1;
        }
        ExtenderLineEntry& pending = ExtenderLineTable[verse];
        int start;
        // Clearing the flag uses the stored line up, and doing so here lets the same syllable
        // start a new one for its verse further down. The cast brings back the sign of a start
        // left of zero.
        if (pending.pending) {
            start = static_cast<int16_t>(pending.x0);
            pending.pending = 0;
        } else {
            start = ScaleWideX(int32_t(RowDrawState.firstContentX) + 4);
        }
        int lineEnd;
        // The first character is not drawn in this branch. With more text the line stops short of
        // it; otherwise the line runs on past the width of a note head.
        if (length > 1) {
            lineEnd = X - ScaleX(4);
            TextOutW(dc, X, Y, text + 1, length - 1);
            end = X + TextWidth(dc, text + 1, length - 1) + ScaleX(2);
        } else {
            lineEnd = X + StaffSizeMetrics.headWidth + ScaleX(1);
            end = lineEnd;
        }
        DrawPenLine(dc, start, Y - lift, lineEnd, Y - lift, width);
    } else {
        const int width = TextWidth(dc, text, length);
        // Centred about two points right of X. A syllable that starts an extender or is marked
        // left-aligned begins at X instead.
        if (!(flags & (kExtenderFollows | kLeftAligned))) {
            TextOutW(dc, X + ScaleX(2) - width / 2, Y, text, length);
            end = X + ScaleX(2) + width / 2;
        } else {
            TextOutW(dc, X, Y, text, length);
            end = X + width + ScaleX(2);
        }
    }
    // The line is only recorded here. x1 holds the system's right end less half a note head, while
    // a continuing syllable in the same verse uses x0 and sets its own end.
    if (flags & kExtenderFollows) {
        ExtenderLineEntry& line = ExtenderLineTable[verse];
        line.pending = 1;
        line.x0 = static_cast<uint16_t>(end);
        line.y = static_cast<uint16_t>(Y);
        line.x1 = static_cast<uint16_t>(ScaleWideX(RowDrawState.systemRightX) - StaffSizeMetrics.headWidth / 2);
    }
    if (previous)
        SelectObject(dc, previous);
}
