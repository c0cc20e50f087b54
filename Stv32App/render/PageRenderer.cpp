// The page walk: one page of the current score drawn system by system and
// row by row, with the measures' events, the courtesy signatures at system
// ends, the open octave lines and lyric extenders carried across systems,
// the objects reaching in from earlier measures, titles, headers, footers
// and the page's own text blocks.

#include "render/Render.h"
#include "render/RenderState.h"

#include <algorithm>
#include <cstring>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

// DrawPage walks a page's systems and, within each, its shown rows; it sets metrics, font and row
// state first, then has DrawMeasureEvents step through the measures, because the drawing calls
// read that shared state. Lines that outlast a system wait in the two tables here: an open
// extension line is drawn to the system's right edge after its row, pending extender lines once
// the system's rows are done. Text blocks attached to the page are gathered on the way and painted
// last, so later rows cannot cover them. Linear view starts near the scroll position and leaves
// out titles, headers and footers.
ExtensionLineEntry ExtensionLineTable[kExtensionLineRows] = {};
// Slot of the row being drawn: it starts at 0 for a system and moves on with each shown row, so a
// line left open is picked up by the row in the same place of the next system.
int ExtensionLineCursor = 0;
ExtenderLineEntry ExtenderLineTable[kExtenderVerses] = {};

namespace {

constexpr uint8_t kEntryShown = 0x01;
constexpr uint8_t kSystemStartsWithMeter = 0x01;
constexpr uint8_t kSystemNoBrackets = 0x02;
constexpr uint8_t kSystemKeyChangeFollows = 0x04;
constexpr uint8_t kHandwritten = 0x08;
constexpr uint8_t kNoCourtesyKeys = 0x20;
constexpr uint8_t kNoCourtesyMeters = 0x40;
constexpr uint8_t kExtensionGlyph = 0xC3;
constexpr COLORREF kMarginGuideColor = 0xC8C8C8;
// Objects are searched this many measures back from the page's first.
constexpr int kObjectSearchBack = 29;
// Graphic objects: the measure span (measures after its own where it ends).
constexpr int kObjectSpan = 18;
// Tie flag: the tie continues from the previous system at the content's start.
constexpr uint8_t kTieFromPreviousSystem = 0x40;
constexpr int kBandSlack = 16;
constexpr int kBandMinimum = 64;
constexpr int16_t kPageTitleRise = 12;

// Saturates instead of wrapping: 40000 becomes 32767, not a negative coordinate. The range is
// symmetric, so -32768 never comes out.
int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

int SpacingUnit() { return CurrentView ? CurrentView->largestLineSpace : 0; }

bool Handwritten() { return CurrentDocument && (CurrentDocument->header.flags & kHandwritten); }

// Linear view: the first measure shown.
int LinearFirstMeasure() { return std::max<int>(0, CurrentView->scrollX); }

// Time-signature room in half spacing units: wider for two-digit numbers.
int MeterOffset(const MeasureNode* node)
{
    const int room = CurrentSettings ? CurrentSettings->measureSpacing[2] : 0;
    // The result counts half units, so callers multiply by the spacing unit and halve. With a room
    // of 4, 12/8 gives 9; at a spacing unit of 8 that is 36 points, while 3/4 gives 7 and 28
    // points.
    return room + (node->attr.beats > 9 || node->attr.beatValue > 9 ? 5 : 3);
}

void DrawMarginGuides(HDC dc, const RECT& band)
{
    const ViewState& view = *CurrentView;
    const int pageHeight = ScaleWideY(view.pageHeight);
    // The loop below advances by the page height, so a height of zero would never let it end.
    if (view.linearView || pageHeight <= 0)
        return;
    RECT margin{ScaleWideX(view.pageFrame[0]), ScaleWideY(view.pageFrame[1]), ScaleWideX(view.pageFrame[2]),
                ScaleWideY(view.pageFrame[3])};
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // One frame per sheet, a page height apart, until the next would start below the band.
    for (; margin.top < band.bottom; OffsetRect(&margin, 0, pageHeight)) {
        HPEN pen = CreatePen(PS_SOLID, 0, kMarginGuideColor);
        HGDIOBJ previous = SelectObject(dc, pen);
        Rectangle(dc, margin.left, margin.top, margin.right, margin.bottom);
        // The pen must be out of the DC before it is deleted, as GDI does not free a selected
        // object.
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
    SelectObject(dc, brush);
}

// The vertical band a row may draw in: from the previous row's bottom line
// to the next row's top line on the page, at least 64 points past its own.
void RowBand(const SystemStaffEntry* entry, const PageNode* page, int32_t* top, int32_t* bottom)
{
    const int row = entry->pageRow;
    *top = 0;
    *bottom = 32767;
    // A row without a place in the page table has no neighbours to measure against and keeps the
    // widest band.
    if (row == kNoPageRow)
        return;
    // With the previous row's bottom at 300 and this row's top at 340 the band starts at 276, as
    // 340 - 64 lies above 300; a previous bottom at 200 would give 200.
    if (row > 0 && PageStaffLineTable[row - 1].entry)
        *top = std::min<int32_t>(PageStaffLineTable[row - 1].entry->bottom, entry->top - kBandMinimum);
    // The next row has to be shown on the page and also lie inside the table, which may hold fewer
    // rows than the page.
    if (row + 1 < page->shownRows && row + 1 < kPageStaffLineRows && PageStaffLineTable[row + 1].entry)
        *bottom = std::max<int32_t>(PageStaffLineTable[row + 1].entry->top, entry->bottom + kBandMinimum);
}

// Graphic objects of earlier measures that reach into the page.
void DrawObjectsFromEarlierMeasures(HDC dc, const PageNode* page, int first)
{
    // Walks backwards from the measure before the page and stops at the document's start, so a
    // page that begins at measure 0 searches nothing.
    for (int m = first - 1; m >= 0 && m >= first - kObjectSearchBack; --m) {
        MeasureNode* node = DocumentMeasure(m);
        ForEachLive(node, [&](uint8_t* event) {
            // The length test guarantees that the two bytes of the span can be read before the
            // next check uses them.
            if (EventKind(event) != KindMark || MarkCode(event) < kFirstGraphicMarkCode ||
                MarkCode(event) > kLastGraphicMarkCode || EventLength(event) < kObjectSpan + 2)
                return;
            // With the page starting at measure 40, an object in measure 35 needs a span of at
            // least 5; a span of 4 ends in 39 and is skipped.
            if (m + EvI16(event, kObjectSpan) < first)
                return;
            // DrawMarkObject is not given the measure, so the shared index has to name the
            // object's own measure first.
            DrawMeasureIndex = static_cast<int16_t>(m);
            DrawMarkObject(dc, event, page);
        });
    }
}

// The tie that ends at a note carried over a system break, drawn from the
// content's start of the system's first measure.
void DrawTieContinuation(uint8_t* note, SystemStaffEntry* entry, HDC dc, MeasureNode* node, int16_t m)
{
    const uint8_t* tie = FindTieRecord(note, m, 1, 1);
    if (!tie)
        return;
    // The flags are changed in a local copy, because the stored tie must still draw normally from
    // its own measure.
    uint8_t copy[64];
    const size_t length = std::min<size_t>(EventLength(tie), sizeof copy);
    // A record cut short would leave tie fields unset in the copy, so it is not drawn.
    if (length < kTieLength)
        return;
    memcpy(copy, tie, length);
    // Marks the tie as coming from the previous system and clears the flag for running on into the
    // next measure, which would contradict it.
    copy[6] = static_cast<uint8_t>((copy[6] | kTieFromPreviousSystem) & ~kTieIntoNextMeasure);
    DrawEvent(copy, entry, dc, node, m);
}

} // namespace

void DrawPenLine(HDC dc, int x0, int y0, int x1, int y1, int width)
{
    // The pen takes the DC's text colour, so lines follow whatever colour is set for text.
    HPEN pen = CreatePen(PS_SOLID, width, GetTextColor(dc));
    HGDIOBJ previous = SelectObject(dc, pen);
    DrawLineSegment(dc, x0, y0, x1, y1);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void DrawMarkExtensionLine(HDC dc, int position, int x0, int x1)
{
    x0 += GetGlyphWidth(dc, kExtensionGlyph);
    // Rounds position times half a staff space to the nearest point, halves upwards. With a staff
    // space of 7, position 3 is 10.5 and gives 88 / 8 = 11; position -3 gives -87 / 8 = -10, as
    // integer division drops the fraction.
    const int r = position > 0 ? 4 : position < 0 ? -3 : 0;
    int points = RowDrawState.baseY - (position * RowDrawState.staffSpace * 4 + r) / 8;
    if (ScreenScale.factorY <= 72 && ScreenScale.hundredthsY == 0)
        points -= 1;
    const int y = ScaleWideY(points);
    const int width = std::max<int>(1, ScaleX(Handwritten() ? 2 : 1));
    HPEN pen = CreatePen(PS_SOLID, width, GetTextColor(dc));
    HGDIOBJ previous = SelectObject(dc, pen);
    DrawDashedLine(dc, x0, x1, y, ScaleX(4), ScaleX(3), ScaleX(2));
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void FlushExtenderLines(HDC dc)
{
    // Half a scaled point wide. Where that comes to less than a pixel, the line is one pixel wide
    // and sits one pixel higher.
    int width = ScaleX(1) / 2;
    int lift = 0;
    if (width < 1) {
        width = 1;
        lift = 1;
    }
    for (ExtenderLineEntry& line : ExtenderLineTable) {
        if (!line.pending)
            continue;
        // The table keeps coordinates unsigned; the casts bring back negative ones, such as a
        // start left of the visible area.
        const int y = static_cast<int16_t>(line.y) - lift;
        DrawPenLine(dc, static_cast<int16_t>(line.x0), y, static_cast<int16_t>(line.x1), y, width);
        // Cleared so that the next system does not draw the same line again.
        line.pending = 0;
    }
}

void DrawMeasureEvents(PageTextList* list, SystemNode* system, HDC dc, SystemStaffEntry* entry, int visible)
{
    if (!system || !entry || !CurrentView || !CurrentDocument)
        return;
    const ViewState& view = *CurrentView;
    RowDrawStateRecord& row = RowDrawState;
    row.key = entry->key;
    row.clef = entry->clef;
    const bool linear = view.linearView != 0;
    // Linear view begins one measure before the first shown, so whatever reaches out of that
    // measure is still drawn.
    const int firstIndex = linear ? std::max(0, LinearFirstMeasure() - 1) : system->firstMeasure;
    MeasureNode* node = DocumentMeasure(firstIndex);
    if (!node)
        return;

    // The row's right end and first content x.
    if (linear) {
        row.systemRightX = UnscaleX(Clamp16(view.secondRect[2]));
    } else {
        MeasureNode* last = DocumentMeasure(system->firstMeasure + system->measureCount - 1);
        row.systemRightX = last ? Clamp16(ClampScrollOffset(last->attr.position + last->attr.contentWidth)) : 0;
    }
    row.firstContentX = Clamp16(static_cast<uint8_t>(node->attr.leftOffset) + ClampScrollOffset(node->attr.position));

    const int spacingUnit = SpacingUnit();
    const uint16_t filter = view.singleVoiceMode;
    const int measureCount = system->measureCount;
    // In linear view the count runs as a document index, because the loop compares it with the
    // system's full number of measures.
    int count = linear ? firstIndex : 0;
    int previousStart = 0;
    int16_t m = static_cast<int16_t>(firstIndex);
    MeasureNode* lastDrawn = nullptr;
    for (; count < measureCount && node; ++count, ++m, node = node->next) {
        // Tests the start of the measure drawn before, so one measure beyond the right edge may
        // still be drawn before the walk stops. Printing does not stop early.
        if (!PrintingFlag && ScaleX(Clamp16(previousStart)) > PageClipRect.right)
            break;
        SetRowDrawMeasure(m, count + 1 >= measureCount);
        previousStart = row.eventStartX;
        lastDrawn = node;
        if ((node->attr.flags & kMeasureShowsMeter) && row.rowKind == kStaffNotes)
            DrawTimeSignature(node, dc, Clamp16(row.contentLeft - spacingUnit * MeterOffset(node) / 2));
        // A row outside the band still steps through its measures, since the courtesy signatures
        // below need the row state of the last one; its events are what is skipped.
        if (!visible)
            continue;
        // Ties need a second half only in a system's first measure, and not at the document's
        // start or in linear view, where no break precedes.
        const bool continuesTies = count == 0 && m > 0 && !linear;
        // With a voice filter, the first pass draws the other voices and the second the current
        // one, which therefore lies on top. Without a filter one pass draws everything.
        for (int pass = filter ? 0 : 1; pass < 2; ++pass) {
            ForEachLive(node, [&](uint8_t* event) {
                if (EventKind(event) == KindMidiData || event[4] != entry->staffRow)
                    return;
                if (filter) {
                    const bool current = (EventVoice(event) & filter) == view.currentVoice;
                    if (current != (pass == 1))
                        return;
                }
                // A collected text is drawn after the whole page; when collecting fails, the call
                // returns 0 and the text is drawn here instead.
                if (CollectPageText(list, event, DrawPageIndex, m))
                    return;
                DrawEvent(event, entry, dc, node, m);
                if (continuesTies && IsNoteOrRawNote(event) && NoteEndsTie(event))
                    DrawTieContinuation(event, entry, dc, node, m);
            });
        }
    }

    // Courtesy signatures before the next system.
    SystemNode* next = linear ? nullptr : system->next;
    if (!next || !lastDrawn)
        return;
    const uint8_t scoreFlags = CurrentDocument->header.flags;
    const bool courtesyMeter = (next->flags & kSystemStartsWithMeter) && !(scoreFlags & kNoCourtesyMeters);
    const bool courtesyKey = (system->flags & kSystemKeyChangeFollows) && !(scoreFlags & kNoCourtesyKeys);
    if (!courtesyMeter && !courtesyKey)
        return;
    // Starts at the right end of the last measure walked, as the loop left it in the row state.
    int32_t x = int32_t(row.measureLeft) + row.spacedWidth;
    const int entryIndex = static_cast<int>(entry - system->entries);
    // The same entry index stands for the same row in the next system, which may have fewer
    // entries.
    if (courtesyKey && entryIndex >= 0 && entryIndex < SystemEntryCount(next)) {
        const uint8_t key = next->entries[entryIndex].key;
        x += CurrentSettings->measureSpacing[1] * spacingUnit / 2;
        DrawKeySignature(dc, Clamp16(x), key, row.key, row.clef);
        // Moves past the accidentals so that a meter lands after the key: two of them at a spacing
        // unit of 8 take 16 points.
        x += CountKeyChangeAccidentals(row.key, key) * spacingUnit;
    }
    if (courtesyMeter && row.rowKind == kStaffNotes) {
        MeasureNode* following = DocumentMeasure(next->firstMeasure);
        if (following)
            DrawTimeSignature(following, dc,
                              Clamp16(x + CurrentSettings->measureSpacing[2] * spacingUnit / 2));
    }
}

void DrawPage(const RECT* rect, HDC dc, uint16_t page, int guides)
{
    if (!rect || !CurrentDocument || !CurrentView)
        return;
    const ViewState& view = *CurrentView;
    HFONT pageFont = SelectScoreFont(MusicFontIndex, dc, 24, 0);
    PageClipRect = *rect;
    RECT band = *rect;
    // The band used for culling is 16 device units larger on each side than the paint rectangle.
    InflateRect(&band, kBandSlack, kBandSlack);
    DrawPageIndex = static_cast<int16_t>(page);

    if (guides)
        DrawMarginGuides(dc, band);
    // Open lines are carried between the systems of one page, so leftovers of the page painted
    // before must go.
    memset(ExtensionLineTable, 0, sizeof ExtensionLineTable);

    PageTextList texts{};
    const PageNode* pageNode = GetPageNode(static_cast<int16_t>(page));
    SystemNode* system = pageNode ? GetSystemNode(static_cast<int16_t>(pageNode->firstSystem)) : nullptr;
    const int firstMeasure = system ? system->firstMeasure : 0;
    const int rowCount = CurrentDocument->header.rowCount;
    for (int s = 0; pageNode && system && s < pageNode->systemCount; ++s, system = system->next) {
        ExtensionLineCursor = 0;
        const int32_t left = ClampScrollOffset(SystemLeftEdge(system));
        const int32_t right = ClampScrollOffset(SystemRightEdge(system));
        const int16_t x0 = Clamp16(left);
        SystemStaffEntry* firstDrawn = nullptr;
        SystemStaffEntry* lastDrawn = nullptr;
        const int entries = std::min(SystemEntryCount(system), rowCount);
        for (int e = 0; e < entries; ++e) {
            SystemStaffEntry* entry = &system->entries[e];
            // Hidden rows take no extension line slot either.
            if (!(entry->flags & kEntryShown))
                continue;
            // The metrics come first because the font size on the next line is read from them.
            SetStaffSizeMetrics(entry->size, dc);
            HFONT rowFont = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.fontSize, 0);
            SetRowDrawRow(entry);
            if (ColorDisplayFlag)
                SelectObjectColor(dc, kColorFirstStaffRow + entry->index, 1);
            if (!(system->flags & kSystemNoBrackets) && entry->pageRow != kNoPageRow) {
                for (const PageStaffSpan& group : PageStaffLineTable[entry->pageRow].span)
                    if (group.kind)
                        DrawGroupBracket(dc, x0, &group);
            }
            int32_t top, bottom;
            RowBand(entry, pageNode, &top, &bottom);
            const int visible = ScaleWideY(bottom) >= band.top && ScaleWideY(top) <= band.bottom;
            if (visible)
                DrawRowHeader(entry, dc, system, s == 0, page);
            if (ColorDisplayFlag)
                RestoreObjectColor(dc);
            // Called for invisible rows too, with the flag telling it to leave out the events.
            DrawMeasureEvents(&texts, system, dc, entry, visible);
            if (ExtensionLineCursor < kExtensionLineRows) {
                ExtensionLineEntry& line = ExtensionLineTable[ExtensionLineCursor];
                if (line.open) {
                    DrawMarkExtensionLine(dc, line.position, static_cast<int16_t>(line.x), ScaleWideX(right));
                    // The line stays open, and its start moves to the left edge so that the next
                    // system draws it from there.
                    line.x = static_cast<uint16_t>(ScaleWideX(left));
                }
                ++ExtensionLineCursor;
            }
            SelectObject(dc, rowFont);
            if (!firstDrawn)
                firstDrawn = entry;
            lastDrawn = entry;
        }
        if (firstDrawn)
            DrawMeasureLabels(firstDrawn, lastDrawn, dc, system);
        // Must run before the next system reuses the table for its own verses.
        FlushExtenderLines(dc);
    }

    if (pageNode)
        DrawObjectsFromEarlierMeasures(dc, pageNode, firstMeasure);

    if (!view.linearView) {
        if (ColorDisplayFlag)
            SelectObjectColor(dc, kColorPageTexts, 1);
        if (page == 0)
            DrawTitleTexts(dc);
        if (CurrentSettings) {
            if (ScaleWideY(view.pageFrame[1] + kPageTitleRise) > band.top) {
                DrawHeaderFooterItem(&CurrentSettings->items[kHeader1Item], dc, page);
                DrawHeaderFooterItem(&CurrentSettings->items[kHeader2Item], dc, page);
            }
            if (ScaleWideY(view.pageFrame[3] - kPageTitleRise) < band.bottom) {
                DrawHeaderFooterItem(&CurrentSettings->items[kFooter1Item], dc, page);
                DrawHeaderFooterItem(&CurrentSettings->items[kFooter2Item], dc, page);
            }
        }
        if (ColorDisplayFlag)
            RestoreObjectColor(dc);
    }

    SelectObject(dc, pageFont);
    // The list holds pointers to the events, not copies, so it is drawn and released within this
    // call.
    DrawPageTexts(&texts, dc);
    ReleasePageTextList(&texts);
}
