// Styled text layout: a StyledText loaded into a TextLayout, broken into
// lines that fit the layout's rectangle (or at the line ends it stored), each
// line measured and drawn; and the record written back with its line ends
// marked.

#include "render/Render.h"
#include "render/RenderState.h"
#include "render/StyledTextRecord.h"

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace styled_text;

namespace {

// Turns a styled text record, which is a run count, a style count, the run and style tables and
// then 16-bit characters up to a zero, into measured lines, and draws or writes back those lines.
// BindLayoutRecord comes first, since it points the layout at its own record and finds the text
// length that the other functions rely on. Line breaking then fills the per-line arrays through
// MeasureTextRange, and drawing and copying only read them, so a layout must be measured before
// either. Measuring shares one memory context and a cache of font metrics that lives as long as
// the program.
struct RunStyle {
    uint16_t font = 0, size = 12, style = 0;
};

// The font, size and style bits of a run.
RunStyle StyleOfRun(const TextLayout* layout, int run)
{
    // These defaults (font 0, size 12, no style bits) stand when the record has no runs or no
    // styles, so text without any styling can still be measured and drawn.
    RunStyle r;
    if (layout->runCount > 0 && layout->styleCount > 0) {
        // A run entry takes four bytes and its second word is the style index. An index past the
        // style table falls back to style 0, so the read below stays inside the table.
        int index = Get16(layout->runs + 4 * run + 2);
        if (index >= layout->styleCount)
            index = 0;
        // A style takes six bytes: font, size and style bits, one 16-bit word each.
        const uint8_t* s = layout->styles + 6 * index;
        r.font = Get16(s);
        r.size = Get16(s + 2);
        r.style = Get16(s + 4);
    }
    return r;
}

// Selects the font of a run at its size on this device.
HFONT SelectRunFont(const TextLayout* layout, HDC dc, int run)
{
    // The result is the font that was selected before; callers select it again when it is not
    // null.
    const RunStyle r = StyleOfRun(layout, run);
    return SelectScoreFont(static_cast<int16_t>(r.font), dc, ScaleY(static_cast<int16_t>(r.size)), r.style);
}

// The memory context MeasureStyledText measures in, made once: making one per
// text costs more than the measuring.
HDC MeasuringContext()
{
    // Created on the first call and kept. MeasureTextRange recognises this context by its handle
    // to decide whether the cached widths apply.
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// Line height, ascent and character advance widths of the fonts texts are
// measured in, kept by face, character set, size and style, so that measuring
// in the memory context selects a font only for characters not seen before.
// The extent GDI gives a run of text is the sum of its characters' advance
// widths.
struct FontMetrics {
    wchar_t face[LF_FACESIZE] = {};
    uint8_t charSet = 0;
    int16_t size = 0;
    uint8_t style = 0;
    int32_t height = 0, ascent = 0, averageWidth = 0;
    // The high byte of a character picks the page and the low byte the slot: 0x2019 is slot 25 of
    // page 32. A null page has not been fetched yet.
    std::unique_ptr<int32_t[]> pages[256];   // 256 characters each, filled when first needed
};

// When this many fonts are known the whole cache is emptied; single entries are not replaced.
constexpr size_t kFontMetricsEntries = 64;
// Entries are held by pointer, so a FontMetrics* handed out stays good while the vector grows.
// Emptying the vector ends it.
std::vector<std::unique_ptr<FontMetrics>> KnownFontMetrics;

// The metrics of a run's font; null when the font list cannot name it.
FontMetrics* MetricsOfRun(const TextLayout* layout, HDC dc, int run)
{
    const RunStyle r = StyleOfRun(layout, run);
    // As SelectScoreFont picks the font.
    int16_t size = ScaleY(static_cast<int16_t>(r.size));
    // A size that scales to 0 is looked up as 12 points, so that the cache key names the size the
    // font is really made at.
    if (size == 0)
        size = ScaleY(12);
    uint16_t index = r.font;
    if (FontListCount <= 0 || !FontList)
        return nullptr;
    // The comparison is unsigned, so an index that would be negative as a signed number also falls
    // back to the first font.
    if (index >= static_cast<uint16_t>(FontListCount))
        index = 0;
    const auto* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return nullptr;
    wchar_t face[LF_FACESIZE];
    // Face and character set are copied out so that the font list can be unlocked at once; the
    // locked pointer is not used after that.
    memcpy(face, fonts[index].lfFaceName, sizeof face);
    const uint8_t charSet = fonts[index].lfCharSet;
    GlobalUnlock(FontList);
    // The terminator is forced because wcscmp below needs one.
    face[LF_FACESIZE - 1] = 0;
    const uint8_t style = static_cast<uint8_t>(r.style & 0xFF);
    for (const auto& known : KnownFontMetrics)
        if (known->size == size && known->style == style && known->charSet == charSet &&
            wcscmp(known->face, face) == 0)
            return known.get();

    // Reached only when the cache has no matching entry; a hit above returns without touching the
    // device context.
    HFONT previous = SelectRunFont(layout, dc, run);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != 0;
    if (previous)
        SelectObject(dc, previous);
    if (!measured)
        return nullptr;
    // Frees every entry, including those returned by earlier calls. Callers therefore use a result
    // before they ask for the metrics of another run, and do not keep it.
    if (KnownFontMetrics.size() >= kFontMetricsEntries)
        KnownFontMetrics.clear();
    auto entry = std::make_unique<FontMetrics>();
    memcpy(entry->face, face, sizeof face);
    entry->charSet = charSet;
    entry->size = size;
    entry->style = style;
    entry->height = metrics.tmHeight;
    entry->ascent = metrics.tmAscent;
    entry->averageWidth = metrics.tmAveCharWidth;
    KnownFontMetrics.push_back(std::move(entry));
    return KnownFontMetrics.back().get();
}

// Sum of the advance widths of n characters in a run's font; false when GDI
// gives no widths for them.
bool SumAdvanceWidths(FontMetrics* metrics, const TextLayout* layout, HDC dc, int run, const wchar_t* text, int n,
                      int32_t* width)
{
    int32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = static_cast<uint16_t>(text[i]);
        std::unique_ptr<int32_t[]>& page = metrics->pages[c >> 8];
        if (!page) {
            // Widths are fetched for the whole page at once: the first character 0x2019 asks for
            // 0x2000 to 0x20FF, and later characters of that page need no font selection.
            const UINT first = c & 0xFF00u;
            INT widths[256];
            HFONT previous = SelectRunFont(layout, dc, run);
            const bool ok = GetCharWidth32W(dc, first, first + 255, widths) != 0;
            if (previous)
                SelectObject(dc, previous);
            // The page stays null after a failure, so a later call tries again, and width is left
            // unset. The caller then measures the piece by its extent.
            if (!ok)
                return false;
            page.reset(new int32_t[256]);
            for (int k = 0; k < 256; ++k)
                page[k] = widths[k];
        }
        sum += page[c & 0xFF];
    }
    *width = sum;
    return true;
}

// Adds a run piece of the music font measured on the screen at its nominal
// size, scaled by the vertical factors (scaled size / size).
void AddNominalMusicMetrics(const TextLayout* layout, int run, const wchar_t* piece, int n, TextRangeMetrics* out)
{
    const RunStyle style = StyleOfRun(layout, run);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    // The unscaled size is selected here. Scaling is applied to the results below, not to the
    // font.
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), screen, static_cast<int16_t>(style.size), style.style);
    SIZE extent{};
    TEXTMETRICW metrics{};
    const int scaled = ScaleY(static_cast<int16_t>(style.size));
    // With size 12 scaled to 50, an extent of 30 adds 30 * 50 / 12 = 125. The division relies on
    // the caller having checked that the size is above zero.
    if (n > 0 && GetTextExtentPoint32W(screen, piece, n, &extent))
        out->width += MulDiv(extent.cx, scaled, style.size);
    if (GetTextMetricsW(screen, &metrics)) {
        const int height = MulDiv(metrics.tmHeight, scaled, style.size);
        const int ascent = MulDiv(metrics.tmAscent, scaled, style.size);
        if (height > out->height)
            out->height = height;
        if (ascent > out->ascent)
            out->ascent = ascent;
    }
    if (previous)
        SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
}

} // namespace

// Must run again whenever the record's bytes change or its memory moves, because runs, styles and
// text are plain pointers into it. The length is not stored in the record but found by scanning
// for the zero. With reset set, the line table and the caret's line and run are cleared as well.
void BindLayoutRecord(TextLayout* layout, int reset)
{
    if (!layout)
        return;
    uint8_t* record = layout->record;
    int runs = Get16(record), styles = Get16(record + 2);
    // The head and at least one terminating character have to fit; otherwise the three pointers
    // would reach past the record.
    if (HeadSize(runs, styles) + 2 > kStyledTextCapacity) {
        // A damaged head: no runs, no styles, no text.
        memset(record, 0, 8);
        runs = styles = 0;
    }
    layout->runCount = static_cast<int16_t>(runs);
    layout->styleCount = static_cast<int16_t>(styles);
    layout->runs = record + 4;
    layout->styles = record + 4 + 4 * runs;
    layout->text = record + HeadSize(runs, styles);
    // One character is held back for the terminator: 100 bytes after the head give 50 characters,
    // of which 49 may be text.
    const int room = static_cast<int>((kStyledTextCapacity - HeadSize(runs, styles)) / 2) - 1;
    int length = 0;
    while (length < room && Get16(layout->text + 2 * length))
        ++length;
    // Has an effect only when the scan ran out of room: the text is then cut there, so that it
    // always ends inside the record.
    Put16(layout->text + 2 * length, 0);
    layout->length = static_cast<int16_t>(length);
    if (reset) {
        for (int i = 0; i < kTextLayoutLines; ++i) {
            layout->lineStarts[i] = kNoLineStart;
            layout->lineRuns[i] = -1;
            layout->lineHeights[i] = 0;
            layout->lineAscents[i] = 0;
            layout->lineWidths[i] = 0;
        }
        // Entry 0 stays usable although lineCount is 0, because caretLine and caretRun are set to
        // it even for an empty text.
        layout->lineStarts[0] = 0;
        layout->lineRuns[0] = 0;
        layout->lineCount = 0;
        layout->caretLine = 0;
        layout->caretRun = 0;
    }
}

// Cuts the range into pieces of one run each, adds up their widths and keeps the largest height
// and ascent. The result is zeroed before the arguments are checked, so an empty range or a null
// context gives zeros and not old values.
void MeasureTextRange(HDC dc, int from, int to, const TextLayout* layout, TextRangeMetrics* out)
{
    *out = TextRangeMetrics{};
    if (!dc || !layout || from >= to)
        return;
    if (to > layout->length)
        to = layout->length;
    // Large enough for any text a record can hold, and static to keep it off the stack, so the
    // function cannot be entered twice at the same time.
    static wchar_t piece[kStyledTextCapacity / 2];
    for (int run = RunAt(layout, from); from < to; ++run) {
        // A run reaches to the start of the next one: with runs at 0 and 5, the range 3 to 9 is
        // measured as 3 to 5 and 5 to 9. A next start that does not lie ahead is replaced by the
        // range's end, which keeps the loop from standing still.
        int end = run + 1 < layout->runCount ? RunStart(layout, run + 1) : to;
        if (end > to || end <= from)
            end = to;
        int n = 0;
        for (int i = from; i < end; ++i)
            piece[n++] = static_cast<wchar_t>(CharAt(layout, i));
        // A line's end is not measured.
        if (n >= 1 && IsLineEnd(piece[n - 1]))
            --n;
        if (n >= 1 && piece[n - 1] == kCR)
            --n;
        const RunStyle style = StyleOfRun(layout, run);
        if (PrintingFlag && MusicFontIndex >= 0 && style.font == static_cast<uint16_t>(MusicFontIndex) &&
            style.size > 0) {
            // Music glyphs on the printer: measured on the screen at their
            // nominal size and scaled as they are printed.
            AddNominalMusicMetrics(layout, run, piece, n, out);
            from = end;
            continue;
        }
        // Cached widths belong to this context only; on another device the same font can have
        // other widths, so it goes through GDI below.
        if (dc == MeasuringContext()) {
            FontMetrics* known = MetricsOfRun(layout, dc, run);
            int32_t width = 0;
            if (known && SumAdvanceWidths(known, layout, dc, run, piece, n, &width)) {
                out->width += width;
                if (known->height > out->height)
                    out->height = known->height;
                if (known->ascent > out->ascent)
                    out->ascent = known->ascent;
                from = end;
                continue;
            }
        }
        HFONT previous = SelectRunFont(layout, dc, run);
        SIZE extent{};
        TEXTMETRICW metrics{};
        // An empty piece adds no width but still gives its height and ascent below, which is how
        // an empty line gets the height of its font.
        if (n > 0 && GetTextExtentPoint32W(dc, piece, n, &extent))
            out->width += extent.cx;
        if (GetTextMetricsW(dc, &metrics)) {
            if (metrics.tmHeight > out->height)
                out->height = metrics.tmHeight;
            if (metrics.tmAscent > out->ascent)
                out->ascent = metrics.tmAscent;
        }
        if (previous)
            SelectObject(dc, previous);
        from = end;
    }
}

// Returns the position after the first line end at or past from, or -1. CR LF counts as one line
// end, so the result can be one past limit: for a, b, CR, LF, c with limit 3 it is 4. It does not
// pass the text's length.
int FindHardBreak(int limit, const TextLayout* layout, int from)
{
    const int end = limit < layout->length ? limit : layout->length;
    for (int i = from < 0 ? 0 : from; i < end; ++i) {
        const uint16_t c = CharAt(layout, i);
        if (c == kCR)
            return i + 1 < layout->length && CharAt(layout, i + 1) == kLF ? i + 2 : i + 1;
        if (c == kLF)
            return i + 1;
    }
    return -1;
}

// A break is the start of the word after a stretch of blanks, so the blanks stay with the line
// before. In "one two three" the search from 0 gives 4 with first set and otherwise 8, the last
// break before the limit. It returns -1 when there is none.
int NextWordBreak(const TextLayout* layout, int from, int limit, int first)
{
    if (limit > layout->length)
        limit = layout->length;
    if (from >= limit)
        return -1;
    bool blank = false;
    int found = -1;
    for (int i = from; i < limit; ++i) {
        const uint16_t c = CharAt(layout, i);
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (!blank)
            continue;
        blank = false;
        int start = i;
        const bool lineEnd = IsLineEnd(c);
        // When the blanks are followed by a line end, the break moves behind it, CR LF as a pair,
        // and ends the search in either mode.
        if (lineEnd)
            start = c == kCR && i + 1 < layout->length && CharAt(layout, i + 1) == kLF ? i + 2 : i + 1;
        if (first || lineEnd)
            return start;
        found = start;
    }
    // Blanks running up to the limit make the limit itself a break, moved past a CR and LF that
    // follow it.
    if (blank) {
        int at = limit;
        if (at < layout->length && CharAt(layout, at) == kCR)
            ++at;
        if (at < layout->length && CharAt(layout, at) == kLF)
            ++at;
        return at;
    }
    return found;
}

// Each pass fixes one line in four steps: guess its end from the average character width, cut the
// guess at a line end, grow it word by word while it fits, then shrink it until it fits. The
// rectangle must be set beforehand. Text beyond kTextLayoutLines lines gets no entry, and an empty
// text gives no lines.
void LayoutStyledText(TextLayout* layout, HDC dc)
{
    BindLayoutRecord(layout, 1);
    const int available = layout->rect[2] - layout->rect[0];
    const int length = layout->length;
    int start = 0, line = 0;
    while (start < length && line < kTextLayoutLines) {
        const int run = RunAt(layout, start);
        layout->lineStarts[line] = static_cast<uint16_t>(start);
        layout->lineRuns[line] = static_cast<int16_t>(run);
        int averageWidth = 0;
        const FontMetrics* known = dc == MeasuringContext() ? MetricsOfRun(layout, dc, run) : nullptr;
        if (known) {
            averageWidth = known->averageWidth;
        } else {
            TEXTMETRICW metrics{};
            HFONT previous = SelectRunFont(layout, dc, run);
            GetTextMetricsW(dc, &metrics);
            if (previous)
                SelectObject(dc, previous);
            averageWidth = metrics.tmAveCharWidth;
        }
        // With 300 units available and an average width of 7 the guess is 42 characters past
        // start. The guess only saves measuring; the loops below correct it either way.
        int estimate = averageWidth > 0 ? start + available / averageWidth : start + 1;
        // A line takes at least one character, or the outer loop would not advance.
        if (estimate < start + 1)
            estimate = start + 1;
        if (estimate > length)
            estimate = length;
        bool hard = false;
        const int lineBreak = FindHardBreak(estimate, layout, start);
        if (lineBreak >= 0) {
            estimate = lineBreak;
            // From here on hard means that the line must not grow. It may still shrink when the
            // text before the line end is too wide.
            hard = true;
        }
        TextRangeMetrics m;
        MeasureTextRange(dc, start, estimate, layout, &m);
        while (m.width <= available && !hard) {
            int next = NextWordBreak(layout, estimate, length, 1);
            // Without a further word break the line grows by one character at a time.
            if (next < 0 || next <= estimate)
                next = estimate + 1;
            // Setting hard at the end of the text is what ends this loop, since a last line that
            // fits would otherwise keep asking for more.
            if (next >= length) {
                next = length;
                hard = true;
            }
            // The step just taken may have crossed a line end, in which case the line is cut right
            // behind it.
            const int inside = FindHardBreak(next, layout, estimate);
            if (inside >= 0) {
                next = inside;
                hard = true;
            }
            estimate = next;
            MeasureTextRange(dc, start, estimate, layout, &m);
        }
        // Goes back to the last word break before the current end, or by one character when there
        // is none. "one two three" shrinks from 13 to 8 and then to 4, and after that through
        // "one" letter by letter. A single character stays even if it is too wide.
        while (m.width > available && estimate > start + 1) {
            const int back = NextWordBreak(layout, start, estimate - 1, 0);
            estimate = back > start && back < estimate ? back : estimate - 1;
            MeasureTextRange(dc, start, estimate, layout, &m);
        }
        layout->lineWidths[line] = static_cast<uint16_t>(m.width);
        layout->lineHeights[line] = static_cast<uint16_t>(m.height);
        layout->lineAscents[line] = static_cast<uint16_t>(m.ascent);
        start = estimate;
        ++line;
    }
    layout->lineCount = static_cast<int16_t>(line);
}

// Copies the record into the layout without its soft breaks and fills the line table. With
// keepBreaks set and marks present the stored lines are rebuilt; otherwise the text is broken to
// the layout's rectangle, which must then be set already. Returns 0 for a null argument, a head
// that does not fit or no context, and 1 once the lines are made.
int MeasureStyledText(TextLayout* layout, const uint8_t* record, size_t capacity, int keepBreaks)
{
    if (!layout || !record || capacity < 4)
        return 0;
    const size_t runs = Get16(record), styles = Get16(record + 2);
    const size_t head = HeadSize(runs, styles);
    // The source and the layout's own record can differ in size, so the head and one character
    // must fit in both.
    if (head + 2 > capacity || head + 2 > kStyledTextCapacity)
        return 0;
    memcpy(layout->record, record, head);
    layout->sizeLimit = kStyledTextCapacity;
    const uint8_t* source = record + head;
    // Bounds the scan below for a source text that has no terminating zero within its capacity.
    const size_t sourceChars = (capacity - head) / 2;
    bool marked = false;
    size_t n = 0;
    for (; n < sourceChars && Get16(source + 2 * n); ++n)
        marked = marked || Get16(source + 2 * n) == kSoftBreak;
    const size_t room = (kStyledTextCapacity - head) / 2 - 1;
    uint8_t* text = layout->record + head;
    size_t out = 0;
    // Dropping the marks makes positions in the layout count real characters only; a, b, mark, c
    // becomes a, b, c. Text beyond the room is cut.
    for (size_t i = 0; i < n && out < room; ++i)
        if (Get16(source + 2 * i) != kSoftBreak)
            Put16(text + 2 * out++, Get16(source + 2 * i));
    Put16(text + 2 * out, 0);

    HDC dc = MeasuringContext();
    if (!dc)
        return 0;
    if (keepBreaks && marked) {
        BindLayoutRecord(layout, 1);
        int line = 0, position = 0, lineStart = 0;
        // Records the line from lineStart to end and moves lineStart on. Once the table is full,
        // further lines are ignored.
        auto endLine = [&](int end) {
            if (line >= kTextLayoutLines)
                return;
            TextRangeMetrics m;
            MeasureTextRange(dc, lineStart, end, layout, &m);
            layout->lineStarts[line] = static_cast<uint16_t>(lineStart);
            layout->lineRuns[line] = static_cast<int16_t>(RunAt(layout, lineStart));
            layout->lineWidths[line] = static_cast<uint16_t>(m.width);
            layout->lineHeights[line] = static_cast<uint16_t>(m.height);
            layout->lineAscents[line] = static_cast<uint16_t>(m.ascent);
            ++line;
            lineStart = end;
        };
        // i walks the source with its marks while position counts the characters kept. For a, b,
        // mark, c, d, CR, LF, e the lines are 0 to 2, 2 to 6 and, after the loop, 6 to 7.
        for (size_t i = 0; i < n && position <= layout->length; ++i) {
            const uint16_t c = Get16(source + 2 * i);
            if (c == kSoftBreak) {
                endLine(position);
                continue;
            }
            ++position;
            if (c == kCR) {
                if (i + 1 < n && Get16(source + 2 * (i + 1)) == kLF) {
                    ++i;
                    ++position;
                }
                endLine(position);
            }
        }
        if (lineStart < layout->length)
            endLine(layout->length);
        layout->lineCount = static_cast<int16_t>(line);
    } else {
        LayoutStyledText(layout, dc);
    }
    return 1;
}

// The reverse of MeasureStyledText: each line without a line end of its own gets a soft break, so
// that reading the result with keepBreaks gives the same lines. The line table must be current.
// Returns the bytes written, or 0 when nothing was.
size_t CopyStyledText(uint8_t* destination, size_t capacity, const TextLayout* layout)
{
    if (!destination || !layout)
        return 0;
    const size_t head = HeadSize(layout->runCount, layout->styleCount);
    // Head, the characters, a mark per line, the NUL and one spare word.
    const size_t need = head + 2 * (size_t(layout->length) + layout->lineCount + 2);
    // A head of 14 bytes with 5 characters on one line needs 14 + 2 * (5 + 1 + 2) = 30 bytes. The
    // test comes before the first write, so a buffer that is too small is left alone.
    if (need > capacity)
        return 0;
    memcpy(destination, layout->record, head);
    uint8_t* out = destination + head;
    for (int line = 0; line < layout->lineCount; ++line) {
        const int from = layout->lineStarts[line];
        const int to = line + 1 < layout->lineCount ? layout->lineStarts[line + 1] : layout->length;
        bool hardEnd = false;
        for (int i = from; i < to && i < layout->length; ++i) {
            const uint16_t c = CharAt(layout, i);
            Put16(out, c);
            out += 2;
            // Only the last two characters are looked at, enough for a CR LF pair or a single line
            // end.
            if (i >= to - 2 && IsLineEnd(c))
                hardEnd = true;
        }
        // The last line is marked too when it does not end in a line end.
        if (!hardEnd) {
            Put16(out, kSoftBreak);
            out += 2;
        }
    }
    Put16(out, 0);
    Put16(out + 2, 0);
    return static_cast<size_t>(out + 4 - destination);
}

// Draws the lines as the table has them and breaks nothing anew. Clip region, text alignment and
// fonts are put back before it returns.
void DrawStyledText(const RECT* rect, HDC dc, int alignment, TextLayout* layout, const uint8_t* frameRecord)
{
    if (!rect || !dc || !layout)
        return;
    // Clip to the rectangle; italic overhangs may reach a little past its
    // right edge.
    HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn gives 1 only when the context had a clip region; without one, the clip is removed
    // at the end instead of restored.
    const bool hadClip = savedClip && GetClipRgn(dc, savedClip) == 1;
    IntersectClipRect(dc, rect->left, rect->top, rect->right + ScaleX(12), rect->bottom);

    RECT inner = *rect;
    // The length is tested first because the flag and width bytes lie at offsets 34 and 35.
    if (frameRecord && EventLength(frameRecord) >= kTextBlockLength) {
        const uint8_t flags = frameRecord[34];
        // The white ground has to come before the frame and the text, as it covers the whole
        // rectangle.
        if (flags & 2)
            FillRect(dc, rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (flags & 1) {
            const COLORREF ink = GetTextColor(dc);
            const int width = frameRecord[35];
            if (width > 0) {
                int border = ScaleX(static_cast<int16_t>(width - 1));
                // A border that scales to nothing is still drawn one unit thick.
                if (border < 1)
                    border = 1;
                HBRUSH brush = CreateSolidBrush(ink);
                const RECT sides[4] = {
                    {rect->left, rect->top, rect->right, rect->top + border},
                    {rect->left, rect->bottom - border, rect->right, rect->bottom},
                    {rect->left, rect->top, rect->left + border, rect->bottom},
                    {rect->right - border, rect->top, rect->right, rect->bottom},
                };
                for (const RECT& side : sides)
                    FillRect(dc, &side, brush);
                DeleteObject(brush);
            } else {
                // Width 0 means a dotted outline one unit inside the rectangle. The null brush and
                // the transparent background leave the inside and the gaps between the dots as
                // they were.
                HPEN pen = CreatePen(PS_DOT, 1, ink);
                HGDIOBJ oldPen = SelectObject(dc, pen);
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
                const int oldBackground = SetBkMode(dc, TRANSPARENT);
                Rectangle(dc, rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1);
                SetBkMode(dc, oldBackground);
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
                DeleteObject(pen);
            }
        }
        // The text is inset whether or not the frame flag is set.
        ShrinkScaledRectByFrame(&inner, frameRecord);
    }

    // Runs of different sizes share one line, so they are placed by their common baseline and not
    // by their tops.
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    static wchar_t piece[kStyledTextCapacity / 2];
    int top = inner.top - layout->scroll;
    for (int line = 0; line < layout->lineCount && line < kTextLayoutLines; ++line) {
        const int from = layout->lineStarts[line];
        int to = line + 1 < layout->lineCount ? layout->lineStarts[line + 1] : layout->length;
        if (to > layout->length)
            to = layout->length;
        // The line's end is not drawn.
        while (to > from && IsLineEnd(CharAt(layout, to - 1)))
            --to;
        const int baseline = top + layout->lineAscents[line];
        // With 200 units inside and a line of 140, 60 are free: alignment 0 uses none, 6 uses 30
        // to centre the line, and other values use all 60 to set it right. A line that is too wide
        // starts at the left edge.
        int free = inner.right - inner.left - layout->lineWidths[line];
        if (alignment == 0 || free < 0)
            free = 0;
        else if (alignment == 6)
            free /= 2;
        int x = inner.left + free;
        // One piece per run, split as in MeasureTextRange; x moves on by each piece's extent on
        // this device.
        for (int position = from; position < to;) {
            const int run = RunAt(layout, position);
            int end = run + 1 < layout->runCount ? RunStart(layout, run + 1) : to;
            if (end > to || end <= position)
                end = to;
            int n = 0;
            for (int i = position; i < end; ++i)
                piece[n++] = static_cast<wchar_t>(CharAt(layout, i));
            HFONT previous = SelectRunFont(layout, dc, run);
            TextOutW(dc, x, baseline, piece, n);
            SIZE extent{};
            if (GetTextExtentPoint32W(dc, piece, n, &extent))
                x += extent.cx;
            if (previous)
                SelectObject(dc, previous);
            position = end;
        }
        top += layout->lineHeights[line];
    }
    SetTextAlign(dc, oldAlign);

    SelectClipRgn(dc, hadClip ? savedClip : nullptr);
    if (savedClip)
        DeleteObject(savedClip);
}
