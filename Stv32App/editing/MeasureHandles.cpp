// The handles of the things a measure carries above its staves: the two
// corners of an ending bracket's start, its closing end, its number text and
// the coda phrase; and the small proximity test of the object drags.

#include "editing/Editing.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Works out where the handles of a measure's ending bracket and coda phrase stand and tells which
// one a point touches. HitTestMeasureHandles tests one measure and answers 0 or 1 for the two
// start corners, 2 for the closing end, 3 for the number text, 4 for the coda phrase and -1 for
// none. FindSystemAtPoint runs that test over the measures around the caret and passes the code on
// as the part. Everything is measured from the system's first shown row, and document and view are
// only read.
constexpr int kHandleReach = 3;          // points either side of a handle
constexpr uint8_t kRepeatEndBarline = 4;
constexpr UINT kCodaPhraseStrings = 11300;
constexpr uint8_t kCodaShown = 0x80;

// Both limits are inclusive, so a handle takes a square of 7 by 7 points.
bool Near(int x, int y, int hx, int hy)
{
    return std::abs(x - hx) <= kHandleReach && std::abs(y - hy) <= kHandleReach;
}

// The first shown staff row of a system: the row the endings and coda
// phrases stand on.
const SystemStaffEntry* TopRow(const SystemNode* system)
{
    // The smaller of the two counts bounds the scan, so it passes neither the system's own entries
    // nor the document's rows.
    const int entries = std::min<int>(SystemEntryCount(system), CurrentDocument->header.rowCount);
    for (int i = 0; system->entries && i < entries; ++i)
        if (system->entries[i].flags & 1)
            return &system->entries[i];
    return nullptr;
}

// Whether a point lies in the box of a text written from x on the baseline
// in a score text style (sizes in points).
bool InTextBox(const TextStyleRecord& style, const wchar_t* text, int x, int baseline, int s, int px, int py)
{
    if (!text[0])
        return false;
    // Text in the music font is not measured: its box is taken as 2 points wide and two line
    // spaces high above the baseline.
    if (style.font == static_cast<uint16_t>(MusicFontIndex))
        return px >= x && px <= x + 2 && py >= baseline - 2 * s && py <= baseline;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, static_cast<int16_t>(style.size),
                                     style.style);
    SIZE extent = {0, 0};
    TEXTMETRICW metrics = {};
    const bool measured = GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent) &&
                          GetTextMetricsW(dc, &metrics);
    // The earlier font goes back first, so the score font is no longer selected in the context
    // when that is deleted.
    if (previous)
        SelectObject(dc, previous);
    DeleteDC(dc);
    return measured && px >= x && px <= x + extent.cx && py >= baseline - metrics.tmAscent &&
           py <= baseline + metrics.tmDescent;
}

} // namespace

// The tests run in a fixed order, start corners, number text, closing end, coda phrase, and the
// first hit wins where boxes overlap.
int HitTestMeasureHandles(uint16_t systemIndex, int16_t measure, int16_t x, int16_t y)
{
    if (!CurrentDocument || !CurrentView || !CurrentSettings)
        return -1;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
    const MeasureNode* node = DocumentMeasure(measure);
    if (!system || system == &CurrentDocument->header.systemHead || !node)
        return -1;
    const SystemStaffEntry* row = TopRow(system);
    if (!row)
        return -1;
    const MeasureAttributes& attr = node->attr;
    const int s = row->lineSpace;
    const int top = row->top;
    const int left = ClampScrollOffset(attr.position);

    if (attr.flags & 0x80) {
        // Only in a system's first measure does the bracket start further in, by the measure's
        // left offset.
        const int x0 = left + (measure == system->firstMeasure ? static_cast<uint8_t>(attr.leftOffset) : 0);
        // Heights count half line spaces: with a line space of 8, a value of 6 puts the handle 24
        // points above the row's top.
        if (Near(x, y, x0, top - attr.endingDisplay[0] * s / 2))
            return 0;
        if (Near(x, y, x0, top - attr.endingDisplay[1] * s / 2))
            return 1;
        wchar_t text[64];
        FormatEndingNumbers(text, 64, static_cast<uint8_t>(attr.endingPasses & 0x3F));
        // Low byte first, then signed: the bytes 0xFE 0xFF give -2, which puts the text one line
        // space left of the corner.
        const int16_t textX = static_cast<int16_t>(attr.endingText[0] | (attr.endingText[1] << 8));
        if (InTextBox(CurrentSettings->endingStyle, text, x0 + textX * s / 2, top - attr.endingText[2] * s / 2, s, x,
                      y))
            return 3;
    }
    if (attr.flags & 0x40) {
        int x1 = attr.contentWidth + left - 2;
        if (attr.rightBarline != 0)
            x1 -= s / 2;
        const MeasureNode* next = node->next;
        const uint8_t closing = attr.endingText[3];
        // A closing value of 1 leaves the bracket open and 0 decides by context: open unless this
        // measure ends with the repeat barline or the next one has ending passes. Other values
        // close it.
        const bool open = closing == 1 || (closing == 0 && attr.rightBarline != kRepeatEndBarline &&
                                            !(next && (next->attr.endingPasses & 0x3F)));
        const int height = open ? attr.endingDisplay[0] : attr.endingDisplay[1];
        if (Near(x, y, x1, top - height * s / 2))
            return 2;
    }
    if (attr.coda[0] & kCodaShown) {
        wchar_t text[33] = L"";
        // The low four bits choose one of sixteen consecutive strings. The buffer starts empty,
        // and InTextBox refuses an empty text.
        LoadStringW(GetModuleHandleW(nullptr), kCodaPhraseStrings + (attr.coda[0] & 0x0F), text, 33);
        const int offset = attr.coda[2] | (attr.coda[3] << 8);
        if (InTextBox(CurrentSettings->codaStyle, text, left + offset, row->lyricLine - attr.coda[1] * s / 2, s, x, y))
            return 4;
    }
    return -1;
}

// Returns 1 for the first hit in system and measure order. The outputs may be null and stay
// unwritten when 0 is returned.
int FindSystemAtPoint(int16_t x, int16_t y, uint16_t* system, int16_t* measure, int* part)
{
    if (!CurrentDocument || !CurrentView)
        return 0;
    const ViewState& view = *CurrentView;
    const int caret = view.currentSystemIndex;
    for (int s = caret - 1; s <= caret + 1; ++s) {
        if (s < 0)
            continue;
        SystemNode* node = GetSystemNode(static_cast<int16_t>(s));
        // A neighbour of the caret's system can stand on another page, where the same coordinates
        // would mean something else.
        if (!node || node == &CurrentDocument->header.systemHead || node->page != view.currentPage)
            continue;
        for (int m = node->firstMeasure; m < node->firstMeasure + node->measureCount; ++m) {
            const int code = HitTestMeasureHandles(static_cast<uint16_t>(s), static_cast<int16_t>(m), x, y);
            if (code < 0)
                continue;
            if (system)
                *system = static_cast<uint16_t>(s);
            if (measure)
                *measure = static_cast<int16_t>(m);
            if (part)
                *part = code;
            return 1;
        }
    }
    return 0;
}

// The reach is uneven: a handle at 100 takes 98 to 103.
int NearHandle(int16_t x, int16_t y, int16_t handleX, int16_t handleY)
{
    return x >= handleX - 2 && x <= handleX + 3 && y >= handleY - 2 && y <= handleY + 3 ? 1 : 0;
}
