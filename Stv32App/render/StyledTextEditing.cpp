// Styled text editing: positions and points of a laid-out text, word steps,
// the caret's attributes, and the edits (insert, delete, restyle, copy a
// range out as a record, paste a record in) on a TextLayout's record.

#include "render/Render.h"
#include "render/StyledTextRecord.h"

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstring>

using namespace styled_text;

// Edits a styled text that is stored as one packed record of 16-bit values: the run and style
// counts, the runs, the styles, the characters and a closing zero. An edit unpacks the record with
// Decode, changes the vectors and writes them back with Encode, which also binds the layout to the
// new contents. A run is a start position and a style index, and it reaches to the next run that
// is not marked kDeletedRun. Caret points, hit tests and inversion read the layout's line arrays
// instead, so these must match the text when they are called.
bool PendingStyleFlag = false;

namespace styled_text {

// StyleIndexAt already turns a bad index into 0, so the default style comes back just when the
// record has no styles.
Style Record::StyleAt(size_t position) const
{
    const uint16_t index = StyleIndexAt(position);
    return index < styles.size() ? styles[index] : Style{};
}

// The last live run that starts at or before the position wins, also among runs with equal starts.
// With starts 0, 5 and 9, position 7 belongs to the run at 5. Run 0 is the fallback, even for
// positions before its start.
uint16_t Record::StyleIndexAt(size_t position) const
{
    if (runs.empty())
        return 0;
    size_t run = 0;
    for (size_t i = 1; i < runs.size(); ++i)
        if (runs[i].start != kDeletedRun && runs[i].start <= position)
            run = i;
    const uint16_t index = runs[run].style;
    return index < styles.size() ? index : 0;
}

// Copies the record out, so the result stays valid while Encode overwrites the layout. A layout
// without bound runs, styles or text gives an empty record.
Record Decode(const TextLayout* layout)
{
    Record r;
    if (!layout || !layout->runs || !layout->styles || !layout->text)
        return r;
    // A run takes 4 bytes, start then style index; a style takes 6, font, size and bits.
    for (int i = 0; i < layout->runCount; ++i)
        r.runs.push_back({Get16(layout->runs + 4 * i), Get16(layout->runs + 4 * i + 2)});
    for (int i = 0; i < layout->styleCount; ++i) {
        const uint8_t* s = layout->styles + 6 * i;
        r.styles.push_back({Get16(s), Get16(s + 2), Get16(s + 4)});
    }
    for (int i = 0; i < layout->length; ++i)
        r.text.push_back(CharAt(layout, i));
    return r;
}

// The size is checked before the first write, so a refused record leaves the layout as it was. The
// field order and widths must match Decode, BuildSelectionRecord and PasteStyledRecord.
bool Encode(TextLayout* layout, const Record& record)
{
    if (record.Size() > kStyledTextCapacity)
        return false;
    uint8_t* p = layout->record;
    Put16(p, static_cast<uint16_t>(record.runs.size()));
    Put16(p + 2, static_cast<uint16_t>(record.styles.size()));
    p += 4;
    for (const Run& run : record.runs) {
        Put16(p, run.start);
        Put16(p + 2, run.style);
        p += 4;
    }
    for (const Style& style : record.styles) {
        Put16(p, style.font);
        Put16(p + 2, style.size);
        Put16(p + 4, style.bits);
        p += 6;
    }
    for (uint16_t c : record.text) {
        Put16(p, c);
        p += 2;
    }
    Put16(p, 0);
    // Where the styles and the text begin depends on the counts just written, so the layout must
    // be bound again before its runs, styles or text are read.
    BindLayoutRecord(layout, 0);
    return true;
}

} // namespace styled_text

namespace {

// The last line whose start is at or before a position (0 without lines).
int LineOfPosition(const TextLayout* layout, int position)
{
    int line = 0;
    for (int i = 1; i < layout->lineCount && i < kTextLayoutLines; ++i)
        if (layout->lineStarts[i] <= position)
            line = i;
    return line;
}

int LineEnd(const TextLayout* layout, int line)
{
    return line + 1 < layout->lineCount ? layout->lineStarts[line + 1] : layout->length;
}

// Top of a line, the scroll offset taken off, relative to the rectangle.
int LineTop(const TextLayout* layout, int line)
{
    int y = -layout->scroll;
    for (int i = 0; i < line && i < layout->lineCount; ++i)
        y += layout->lineHeights[i];
    return y;
}

// Room on a line that its alignment puts before the text.
int FreeSpace(const TextLayout* layout, int line)
{
    // Alignment 0 has no room before the text, 6 takes half and other values take it whole. For a
    // width of 200 and a line of 120 that is 0, 40 or 80. A line wider than the rectangle starts
    // at its left side.
    const int width = layout->rect[2] - layout->rect[0];
    const int lineWidth = line < layout->lineCount ? layout->lineWidths[line] : 0;
    int free = width - lineWidth;
    if (layout->alignment == 0 || free < 0)
        return 0;
    return layout->alignment == 6 ? free / 2 : free;
}

int RangeWidth(HDC dc, const TextLayout* layout, int from, int to)
{
    TextRangeMetrics m;
    MeasureTextRange(dc, from, to, layout, &m);
    return m.width;
}

// Such a text has one more, empty line below the last one in the line arrays; the caret, inversion
// and scrolling code treat it separately.
bool EndsWithLineEnd(const TextLayout* layout)
{
    return layout->length > 0 && IsLineEnd(CharAt(layout, layout->length - 1));
}

// A size limit of zero or less gives 0, which makes InsertPlainText and ApplyStyleToRange refuse
// any change.
size_t LimitOf(const TextLayout* layout)
{
    const size_t limit = layout->sizeLimit > 0 ? static_cast<size_t>(layout->sizeLimit) : 0;
    return std::min(limit, kStyledTextCapacity);
}

// Inserts n characters at a position when the record stays within `limit`
// bytes; the runs starting there or later move behind them.
int InsertAt(TextLayout* layout, int position, const uint16_t* chars, int n, size_t limit)
{
    if (n <= 0)
        return 0;
    Record r = Decode(layout);
    if (r.Size() + 2 * static_cast<size_t>(n) > limit)
        return 0;
    position = std::clamp(position, 0, static_cast<int>(r.text.size()));
    r.text.insert(r.text.begin() + position, chars, chars + n);
    // A run that starts exactly at the position moves too, so new text takes the style before it:
    // 3 characters at 5 push a run from 5 to 8. At position 0 the first run moves as well, and
    // StyleIndexAt still falls back on it.
    for (Run& run : r.runs)
        if (run.start != kDeletedRun && run.start >= position)
            run.start = static_cast<uint16_t>(run.start + n);
    if (!Encode(layout, r))
        return 0;
    return n;
}

} // namespace

bool styled_text::LyricEntryActive()
{
    return CurrentView && CurrentView->tool == '1';
}

// Bounded by the record's capacity alone, where InsertPlainText also respects the layout's
// sizeLimit. The text goes in at the lower end of the selection; the selection is neither deleted
// nor moved here.
int styled_text::InsertTypedText(TextLayout* layout, const uint16_t* chars, int n)
{
    if (!layout)
        return 0;
    return InsertAt(layout, std::min(layout->anchor, layout->end), chars, n, kStyledTextCapacity);
}

// Finds the line, adds up the heights above it and measures the text from the line's start to the
// position. A nonzero trailing puts the point one pixel further left, though not left of the
// rectangle.
POINT CaretPointOfPos(const TextLayout* layout, HDC dc, int position, int trailing)
{
    if (!layout)
        return POINT{0, 0};
    POINT point = {layout->rect[0], layout->rect[1]};
    position = std::clamp(position, 0, static_cast<int>(layout->length));
    const int line = LineOfPosition(layout, position);
    int y = LineTop(layout, line);
    const int free = FreeSpace(layout, line);
    int x;
    if (position == layout->length && position > 0 && EndsWithLineEnd(layout)) {
        // After a final line end: the start of the empty line below.
        y += layout->lineHeights[line];
        const int width = layout->rect[2] - layout->rect[0];
        // An empty line has no text to measure, so its alignment alone places the caret: the
        // middle, the last pixel column or the left side.
        x = layout->alignment == 6 ? width / 2 : layout->alignment == 2 ? width - 1 : 0;
    } else if (position == layout->lineStarts[line] && trailing && layout->alignment == 2 && free > 0) {
        x = free - 1;
    } else {
        const int from = line < layout->lineCount ? layout->lineStarts[line] : 0;
        x = free + RangeWidth(dc, layout, from, position) + layout->overhang;
        if (trailing)
            x = std::max(0, x - 1);
    }
    point.x += x;
    point.y += y;
    return point;
}

// Picks the line by adding heights until one reaches below y, then steps through its characters by
// measured width. A point above the text falls on the first line, one below the last line gives
// the text's length.
int HitTestChar(const TextLayout* layout, HDC dc, int x, int y)
{
    if (!layout)
        return 0;
    x -= layout->rect[0];
    y -= layout->rect[1];
    int line = -1;
    int bottom = -layout->scroll;
    for (int i = 0; i < layout->lineCount && i < kTextLayoutLines; ++i) {
        bottom += layout->lineHeights[i];
        if (bottom > y) {
            line = i;
            break;
        }
    }
    if (line < 0)
        return layout->length;
    const int start = layout->lineStarts[line];
    const int end = std::min<int>(LineEnd(layout, line), layout->length);
    const int free = FreeSpace(layout, line);
    // Leading blanks are passed over first, so a point to the left of the line's text lands behind
    // them.
    int position = start;
    while (position < end && IsBlank(CharAt(layout, position)))
        ++position;
    while (position < end) {
        const int before = RangeWidth(dc, layout, start, position);
        const int own = RangeWidth(dc, layout, position, position + 1);
        // The middle of a character decides. With 20 pixels before it, a width of 10 and no free
        // space or overhang, x 24 stops in front of it and x 25 goes past.
        if (free + before + own / 2 + layout->overhang > x)
            break;
        ++position;
    }
    // Not behind the line's own end.
    while (position > start && position >= end - 1 && IsLineEnd(CharAt(layout, position - 1)))
        --position;
    return position;
}

// Finds the last word start strictly before the position, so repeated calls keep moving back. In
// "ab cd" position 5 gives 3, and position 3 gives 0.
int WordStartBefore(const TextLayout* layout, int position)
{
    if (!layout)
        return 0;
    position = std::min<int>(position, layout->length);
    int found = 0;
    for (int i = 0; i + 1 < position; ++i)
        if (IsWhite(CharAt(layout, i)) && !IsWhite(CharAt(layout, i + 1)))
            found = i + 1;
    return found;
}

// Returns where the next word starts, not where the current one ends: in "ab cd" position 0 gives
// 3. Without a further word it returns the text's length.
int WordEndAfter(const TextLayout* layout, int position)
{
    if (!layout)
        return 0;
    for (int i = std::max(position, 0); i + 1 < layout->length; ++i)
        if (IsWhite(CharAt(layout, i)) && !IsWhite(CharAt(layout, i + 1)))
            return i + 1;
    return layout->length;
}

// Brings the caret fields in line with the text after a change: the selection is clamped into it,
// then line, run and current style are derived from the selection's end.
void SyncCaretAttributes(TextLayout* layout)
{
    if (!layout)
        return;
    layout->anchor = std::clamp<int16_t>(layout->anchor, 0, layout->length);
    layout->end = std::clamp<int16_t>(layout->end, 0, layout->length);
    layout->caretLine = static_cast<int16_t>(LineOfPosition(layout, layout->end));
    int run = 0;
    // Strictly less, so a caret on a run boundary shows the style of the run before it, the same
    // one InsertAt gives to text inserted there.
    for (int i = 0; i < layout->runCount; ++i)
        if (RunStart(layout, i) < layout->end)
            run = i;
    layout->caretRun = static_cast<int16_t>(run);
    if (layout->runCount > 0 && layout->styleCount > 0) {
        int index = Get16(layout->runs + 4 * run + 2);
        if (index >= layout->styleCount)
            index = 0;
        const uint8_t* s = layout->styles + 6 * index;
        layout->currentFont = Get16(s);
        layout->currentSize = Get16(s + 2);
        layout->currentStyle = Get16(s + 4);
    }
}

int InsertPlainText(TextLayout* layout, const wchar_t* text)
{
    if (!layout || !text)
        return 0;
    const size_t n = wcslen(text);
    // Refuses text that could not fit at two bytes a character before it is copied and its length
    // narrowed to int.
    if (n == 0 || n > kStyledTextCapacity / 2)
        return 0;
    std::vector<uint16_t> chars(text, text + n);
    return InsertAt(layout, std::min(layout->anchor, layout->end), chars.data(), static_cast<int>(n),
                    LimitOf(layout));
}

// Takes out the characters between anchor and end, adjusts the runs and puts the caret at the
// lower end. Nothing happens when the selection is empty.
void DeleteSelectionText(TextLayout* layout)
{
    if (!layout)
        return;
    const int from = std::max(0, static_cast<int>(std::min(layout->anchor, layout->end)));
    const int to = std::min(static_cast<int>(std::max(layout->anchor, layout->end)), static_cast<int>(layout->length));
    if (from >= to)
        return;
    Record r = Decode(layout);
    const int removed = to - from;
    const int length = static_cast<int>(r.text.size());
    for (size_t i = 0; i < r.runs.size(); ++i) {
        Run& run = r.runs[i];
        if (run.start == kDeletedRun)
            continue;
        // Where this run ends: the start of the next live run, or the end of the text. Later runs
        // are still unchanged at this point, so their starts are old positions, as are from and
        // to.
        int next = length;
        for (size_t k = i + 1; k < r.runs.size(); ++k)
            if (r.runs[k].start != kDeletedRun) {
                next = r.runs[k].start;
                break;
            }
        if (run.start < from)
            continue;
        // Deleting 4 to 8 with runs at 0, 5, 7 and 10: the run at 5 ends inside and goes, the run
        // at 7 reaches past 8 and now starts at 4, and the run at 10 moves to 6.
        if (run.start >= to)
            run.start = static_cast<uint16_t>(run.start - removed);
        else if (next <= to)
            run.start = kDeletedRun;   // all its characters go
        else
            run.start = static_cast<uint16_t>(from);
    }
    r.text.erase(r.text.begin() + from, r.text.begin() + to);
    Encode(layout, r);
    CompactRunsAndStyles(layout);
    layout->anchor = layout->end = static_cast<int16_t>(from);
}

// Gives count characters the layout's requested font, size and bits. Returns 1 when the record was
// changed, and 0 for an empty range or when the larger record would pass the limit.
int ApplyStyleToRange(TextLayout* layout, int start, int count)
{
    if (!layout || count <= 0)
        return 0;
    Record r = Decode(layout);
    const int length = static_cast<int>(r.text.size());
    start = std::clamp(start, 0, length);
    const int end = std::min(start + count, length);
    if (start >= end)
        return 0;
    // Room for the record after the change: two more runs, one more style.
    if (RecordSize(r.runs.size() + 2, r.styles.size() + 1, r.text.size()) > LimitOf(layout))
        return 0;
    // Without runs the text gets one over its whole length first, so the part outside the range
    // has a style to keep.
    if (r.runs.empty()) {
        r.runs.push_back({0, 0});
        if (r.styles.empty())
            r.styles.push_back({layout->currentFont, layout->currentSize, layout->currentStyle});
    }
    const Style requested{layout->requestedFont, layout->requestedSize, layout->requestedStyle};
    uint16_t index = 0;
    // An equal style is reused, so restyling does not grow the style table each time.
    const auto same = std::find(r.styles.begin(), r.styles.end(), requested);
    if (same != r.styles.end()) {
        index = static_cast<uint16_t>(same - r.styles.begin());
    } else {
        index = static_cast<uint16_t>(r.styles.size());
        r.styles.push_back(requested);
    }

    // The runs before the range stay; the range gets one run; what follows
    // it keeps the style it had.
    const uint16_t after = r.StyleIndexAt(end);
    std::vector<Run> live;
    for (const Run& run : r.runs)
        if (run.start != kDeletedRun)
            live.push_back(run);
    // Restyling 5 to 12 in a text of 20 with runs at 0 and 10 gives runs at 0, 5 and 12, the last
    // one with the style of the run at 10.
    std::vector<Run> runs;
    for (const Run& run : live)
        if (run.start < start)
            runs.push_back(run);
    if (start > 0 && runs.empty())
        runs.push_back({0, live.empty() ? uint16_t(0) : live.front().style});   // what was before the first run
    runs.push_back({static_cast<uint16_t>(start), index});
    // A run that already starts at the end of the range is copied below; adding one here too would
    // give two runs with the same start.
    const bool boundaryAtEnd =
        std::any_of(live.begin(), live.end(), [&](const Run& run) { return run.start == end; });
    if (end < length && !boundaryAtEnd)
        runs.push_back({static_cast<uint16_t>(end), after});
    for (const Run& run : live)
        if (run.start >= end && run.start < length)
            runs.push_back(run);
    r.runs = std::move(runs);
    if (!Encode(layout, r))
        return 0;
    CompactRunsAndStyles(layout);
    return 1;
}

// Drops runs marked as deleted and styles that no run uses, and numbers the remaining styles in
// order of first use.
void CompactRunsAndStyles(TextLayout* layout)
{
    if (!layout)
        return;
    Record r = Decode(layout);
    std::vector<Run> runs;
    for (size_t i = 0; i < r.runs.size(); ++i) {
        Run run = r.runs[i];
        if (run.start == kDeletedRun) {
            if (i != 0)
                continue;
            // A deleted first run is kept at 0, so a text emptied completely still has a style for
            // what is typed next. If the following run also starts at 0, StyleIndexAt prefers that
            // later one.
            run.start = 0;
        }
        if (run.style >= r.styles.size())
            run.style = 0;
        runs.push_back(run);
    }
    std::vector<uint16_t> map(r.styles.size(), 0xFFFF);
    std::vector<Style> styles;
    for (Run& run : runs) {
        if (r.styles.empty())
            break;
        // 0xFFFF marks a style not met yet. Runs using styles 2, 0, 2 become 0, 1, 0, and the new
        // table holds old styles 2 and 0.
        if (map[run.style] == 0xFFFF) {
            map[run.style] = static_cast<uint16_t>(styles.size());
            styles.push_back(r.styles[run.style]);
        }
        run.style = map[run.style];
    }
    if (runs.empty() && !r.styles.empty())
        styles.push_back(r.styles[0]);   // a record without runs keeps its default style
    r.runs = std::move(runs);
    r.styles = std::move(styles);
    Encode(layout, r);
}

// Builds a record of the selection alone in the shared transfer buffer and returns a copy in a new
// block, which the caller then owns. Null means an empty selection, a failed allocation or a
// record larger than the buffer.
HGLOBAL BuildSelectionRecord(const TextLayout* layout)
{
    if (!layout)
        return nullptr;
    const int from = std::max(0, static_cast<int>(std::min(layout->anchor, layout->end)));
    const int to = std::min(static_cast<int>(std::max(layout->anchor, layout->end)), static_cast<int>(layout->length));
    if (from >= to)
        return nullptr;
    HGLOBAL scratch = TextTransferBuffer();
    auto* out = scratch ? static_cast<uint8_t*>(GlobalLock(scratch)) : nullptr;
    if (!out)
        return nullptr;

    // Runs: the one holding the selection start, then those starting inside.
    std::vector<Run> runs;
    if (layout->runCount > 0) {
        const int first = RunAt(layout, from);
        // Starts are counted from the selection. For 4 to 12 with runs at 0, 6 and 12, the copy
        // has runs at 0 and 2; the run at 12 lies outside.
        runs.push_back({0, Get16(layout->runs + 4 * first + 2)});
        for (int i = first + 1; i < layout->runCount; ++i) {
            const int start = RunStart(layout, i);
            if (start > from && start < to)
                runs.push_back({static_cast<uint16_t>(start - from), Get16(layout->runs + 4 * i + 2)});
        }
    }
    // Styles in order of use; an index past the count reads as style 0.
    std::vector<uint16_t> map(static_cast<size_t>(std::max<int16_t>(layout->styleCount, 0)), 0xFFFF);
    std::vector<uint16_t> order;
    for (Run& run : runs) {
        if (map.empty()) {
            run.style = 0;
            continue;
        }
        const uint16_t old = run.style < map.size() ? run.style : 0;
        if (map[old] == 0xFFFF) {
            map[old] = static_cast<uint16_t>(order.size());
            order.push_back(old);
        }
        run.style = map[old];
    }
    const size_t size = RecordSize(runs.size(), order.size(), static_cast<size_t>(to - from));
    HGLOBAL block = nullptr;
    if (size <= sizeof(TextLayout)) {
        uint8_t* p = out;
        Put16(p, static_cast<uint16_t>(runs.size()));
        Put16(p + 2, static_cast<uint16_t>(order.size()));
        p += 4;
        for (const Run& run : runs) {
            Put16(p, run.start);
            Put16(p + 2, run.style);
            p += 4;
        }
        for (uint16_t old : order) {
            memcpy(p, layout->styles + 6 * old, 6);
            p += 6;
        }
        memcpy(p, layout->text + 2 * from, 2 * static_cast<size_t>(to - from));
        p += 2 * (to - from);
        Put16(p, 0);
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (void* copy = block ? GlobalLock(block) : nullptr) {
            memcpy(copy, out, size);
            GlobalUnlock(block);
        }
    }
    // Reached whether or not the record fitted, so the lock on the shared buffer is released
    // either way.
    GlobalUnlock(scratch);
    return block;
}

// Checks and copies the whole block first, then inserts its text and restyles it run by run.
// Returns 1 also for a valid block without characters, and 0 when the block is refused or the text
// does not fit.
int PasteStyledRecord(TextLayout* layout, HGLOBAL block)
{
    if (!layout || !block)
        return 0;
    const size_t size = GlobalSize(block);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (!p)
        return 0;
    // The block comes from the clipboard, where any program may have put
    // this format: everything is checked against its size first.
    bool valid = size >= 6;
    size_t runCount = 0, styleCount = 0, head = 0, characters = 0;
    if (valid) {
        runCount = Get16(p);
        styleCount = Get16(p + 2);
        head = HeadSize(runCount, styleCount);
        // Asks for room for the closing zero behind the head, and refuses runs when there are no
        // styles for them to point to.
        valid = head + 2 <= size && (runCount == 0 || styleCount > 0);
    }
    if (valid) {
        // The text ends at its zero, not at the block's size, which GlobalSize may report larger
        // than requested. The bounds test comes before each read, and the check after the loop
        // tells a found zero from running out of block.
        while (head + 2 * characters + 2 <= size && Get16(p + head + 2 * characters))
            ++characters;
        valid = head + 2 * characters + 2 <= size && characters < kStyledTextCapacity / 2;
    }
    std::vector<Run> runs;
    std::vector<Style> styles;
    for (size_t i = 0; valid && i < runCount; ++i) {
        const Run run{Get16(p + 4 + 4 * i), Get16(p + 6 + 4 * i)};
        // Starts may repeat but not go back or pass the text's end; the restyling loop below takes
        // the differences between them as lengths.
        valid = run.start <= characters && run.style < styleCount && (runs.empty() || run.start >= runs.back().start);
        runs.push_back(run);
    }
    for (size_t i = 0; valid && i < styleCount; ++i) {
        const uint8_t* s = p + 4 + 4 * runCount + 6 * i;
        styles.push_back({Get16(s), Get16(s + 2), Get16(s + 4)});
    }
    std::vector<wchar_t> text;
    if (valid) {
        for (size_t i = 0; i < characters; ++i)
            text.push_back(static_cast<wchar_t>(Get16(p + head + 2 * i)));
        text.push_back(0);
    }
    // What is needed has been copied into the vectors, so the block can be unlocked before the
    // layout changes.
    GlobalUnlock(block);
    if (!valid)
        return 0;
    if (characters == 0)
        return 1;

    const int at = std::max(0, static_cast<int>(std::min(layout->anchor, layout->end)));
    const int inserted = InsertPlainText(layout, text.data());
    if (inserted <= 0)
        return 0;
    if (!LyricEntryActive() && !runs.empty()) {
        // ApplyStyleToRange reads the style from the requested fields, so they are borrowed for
        // the loop and put back afterwards.
        const uint16_t font = layout->requestedFont, sizeInPoints = layout->requestedSize,
                       bits = layout->requestedStyle;
        for (size_t i = 0; i < runs.size(); ++i) {
            const int from = runs[i].start;
            // Each run lasts to the next start, the last one to the end of the insertion. Pasting
            // 10 characters at 5 with runs at 0 and 4 restyles 5 to 9 and 9 to 15; a run of length
            // 0 is turned away by ApplyStyleToRange.
            const int to = i + 1 < runs.size() ? runs[i + 1].start : inserted;
            const Style& style = styles[runs[i].style];
            layout->requestedFont = style.font;
            layout->requestedSize = style.size;
            layout->requestedStyle = style.bits;
            ApplyStyleToRange(layout, at + from, to - from);
        }
        layout->requestedFont = font;
        layout->requestedSize = sizeInPoints;
        layout->requestedStyle = bits;
    }
    layout->anchor = layout->end = static_cast<int16_t>(std::min<int>(at + inserted, layout->length));
    return 1;
}

// Inverts the range as up to three rectangles: the rest of the first line, the full lines between
// and the start of the last line. A second call with the same range and layout restores the
// picture.
void InvertTextRange(const TextLayout* layout, HDC dc, int a, int b)
{
    if (!layout || !dc || a == b)
        return;
    if (a > b)
        std::swap(a, b);
    const POINT pa = CaretPointOfPos(layout, dc, a, 1);
    const POINT pb = CaretPointOfPos(layout, dc, b, 1);
    const int lineA = LineOfPosition(layout, a);
    // After a final line end, b is on the empty line below the text, which the line arrays do not
    // hold; using lineCount selects emptyLineHeight for it.
    const int lineB = (b == layout->length && b > 0 && EndsWithLineEnd(layout)) ? layout->lineCount
                                                                                 : LineOfPosition(layout, b);
    const int heightA = lineA < layout->lineCount ? layout->lineHeights[lineA] : layout->emptyLineHeight;
    const int heightB = lineB < layout->lineCount ? layout->lineHeights[lineB] : layout->emptyLineHeight;
    const int left = layout->rect[0], right = layout->rect[2];
    if (pa.y == pb.y) {
        PatBlt(dc, pa.x, pa.y, pb.x - pa.x, heightA, DSTINVERT);
        return;
    }
    PatBlt(dc, pa.x, pa.y, right - pa.x, heightA, DSTINVERT);
    // With the first line at 10, 12 high, and the last at 46, the middle band runs from 22 to 46.
    // Lines directly below each other leave no band.
    if (pb.y > pa.y + heightA)
        PatBlt(dc, left, pa.y + heightA, right - left, pb.y - pa.y - heightA, DSTINVERT);
    PatBlt(dc, left, pb.y, pb.x - left, heightB, DSTINVERT);
}

// Scrolls by the smallest amount that shows the position's line and returns 1 when the offset
// changed, so a caller can tell whether points it computed earlier are out of date.
int ScrollCaretIntoView(TextLayout* layout, HDC dc, int position, int repaint)
{
    if (!layout)
        return 0;
    position = std::clamp(position, 0, static_cast<int>(layout->length));
    int line = LineOfPosition(layout, position);
    int top = layout->rect[1] + LineTop(layout, line);
    int height = line < layout->lineCount ? layout->lineHeights[line] : layout->emptyLineHeight;
    if (position == layout->length && position > 0 && EndsWithLineEnd(layout)) {
        // The empty line after a final line end.
        top += height;
        height = layout->emptyLineHeight > 0 ? layout->emptyLineHeight : height;
    }
    const int old = layout->scroll;
    int scroll = old;
    // LineTop already has the old scroll taken off, so the overlap is added to it. With a
    // rectangle from 100 to 200, a line at 195 that is 12 high needs 7 more.
    if (top < layout->rect[1])
        scroll -= layout->rect[1] - top;
    else if (top + height > layout->rect[3])
        scroll += top + height - layout->rect[3];
    scroll = std::clamp(scroll, 0, 32767);
    if (scroll == old)
        return 0;
    layout->scroll = static_cast<int16_t>(scroll);
    if (repaint && dc) {
        // A memory context has no window, so then just the offset changes.
        if (HWND window = WindowFromDC(dc)) {
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        }
    }
    return 1;
}

// One buffer is allocated on first use and kept, so callers must not free it, and each new record
// overwrites the last. After a failed allocation the next call tries again.
HGLOBAL TextTransferBuffer()
{
    static HGLOBAL buffer = nullptr;
    if (!buffer)
        buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TextLayout));
    return buffer;
}
