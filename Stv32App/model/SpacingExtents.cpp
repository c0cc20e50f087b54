// What spacing measures: the staff glyph metrics of a record, the left and
// right extents of notes, rests and lyric syllables, the room of a duration,
// and the weights by which a system shares its width among its measures.

#include "model/SpacingPasses.h"

#include <algorithm>

#include "render/Render.h"

namespace {

// Music glyph codes.
constexpr uint8_t kHeadGlyphs[9] = {87, 119, 250, 246, 246, 246, 246, 246, 246};
// Entries 0 and 4 are not looked up, as MeasureEventExtents handles those variants itself. Other
// zero entries give a width of 0.
constexpr uint8_t kShapeGlyphs[16] = {0, 226, 209, 208, 0, 235, 159, 243, 225, 32, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kRestGlyphs[9] = {208, 183, 238, 206, 228, 197, 168, 244, 229};
constexpr uint8_t kAccidentalGlyphs[8] = {0, 35, 98, 110, 220, 186, 1, 1};
constexpr uint8_t kLedgerGlyph = 0x5F;
constexpr uint8_t kFlagGlyph = 0x65;
constexpr uint8_t kParenthesisGlyph = 0x28;

int GlyphWidth(HDC dc, uint8_t code)
{
    return code ? GetGlyphWidth(dc, code) : 0;
}

} // namespace

using SpacingPasses::SpacingDC;

// Without a document, or for a staff beyond its count, kind 0 and size 2 are used. Bit 0x20 of
// byte 6 reduces both values to seven tenths, rounded down: a line space of 6 becomes 4.
void GetStaffGlyphMetrics(const uint8_t* record, int16_t* fontSize, int16_t* lineSpace)
{
    int kind = 0, size = 2;
    if (CurrentStaves && CurrentDocument && EventStaff(record) < CurrentDocument->header.staffCount) {
        const StaffRecord& staff = CurrentStaves[EventStaff(record)];
        kind = staff.kind < 3 ? staff.kind : 0;
        size = staff.size[EventRow(record)] & 3;
    }
    int font = StaffSizeTable[kind][size].fontSize;
    int space = StaffSizeTable[kind][size].lineSpace;
    if (record[6] & 0x20) {
        font = font * 7 / 10;
        space = space * 7 / 10;
    }
    *fontSize = static_cast<int16_t>(font);
    *lineSpace = static_cast<int16_t>(space);
}

// Gives distances to the left and right of the record's x, not positions. Both stay 0 for other
// kinds of record or when no device context can be had. The steps build on each other: head,
// ledger line, head side, accidental, dots, flag, displacement.
void MeasureEventExtents(const uint8_t* record, int16_t* left, int16_t* right)
{
    *left = 0;
    *right = 0;
    const bool note = EventKind(record) == KindNote;
    if (!note && EventKind(record) != KindRest)
        return;
    // The shared context is used when there is one; otherwise a temporary one is made for this
    // call and deleted at the end.
    HDC dc = SpacingDC ? SpacingDC : CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    int16_t fontSize = 0, space = 0;
    GetStaffGlyphMetrics(record, &fontSize, &space);
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, fontSize, 0);

    const uint8_t code = EventDurationCode(record), variant = record[5] >> 4;
    int w;
    if (note)
        w = variant == 0 ? GlyphWidth(dc, code < 9 ? kHeadGlyphs[code] : kHeadGlyphs[8])
            : variant == 4 ? space : GlyphWidth(dc, kShapeGlyphs[variant]);
    else
        w = variant == 0 ? GlyphWidth(dc, code < 9 ? kRestGlyphs[code] : kRestGlyphs[8]) : variant == 1 ? 2 * space : 0;
    int l = 0, r = w;
    const int position = EventStaffPosition(record);
    const bool ledger = note ? (position >= 12 || position <= 0)
                             : ((code == 1 || code == 2) && (position > 9 || position < 2));
    if (ledger) {
        // The head is centred on the wider ledger line. With a head of 10 and a ledger line of 16,
        // left is 3 and right 13.
        l = (GlyphWidth(dc, kLedgerGlyph) - w) / 2;
        r = l + w;
    }
    if (note) {
        // These bits put the head on one side: a head of 10 without ledger lines gives left 10 and
        // right 0 for 0x80, or left 0 and right 20 for 0x40. If both are set, 0x80 wins.
        if (record[21] & 0x80) {
            l += w;
            r = 0;
        } else if (record[21] & 0x40) {
            r += w;
            l = 0;
        }
        const uint8_t accidental = NoteAccidental(record);
        if (accidental) {
            int column = NoteAccidentalColumn(record), extra = 1;
            // On a ledger line the nearest column is moved out by one, half a line space, in place
            // of the single extra unit.
            if (column == 0 && ledger) {
                column = 1;
                extra = 0;
            }
            // Each column adds half a line space: a glyph of 6 in column 2 with line space 6 needs
            // 6 + 1 + 6 = 13. The two columns taken off by DisplaceTimeGroup therefore make up one
            // line space.
            int width = GlyphWidth(dc, kAccidentalGlyphs[accidental]) + extra + column * space / 2;
            if (record[7] & kEventCautionary)
                width += 2 * GlyphWidth(dc, kParenthesisGlyph);
            l = std::max(l, width);
        }
    }
    // With line space 6, one dot reaches 6 + 4 = 10 and two reach 14. Bit 0x20 of byte 14 starts
    // them a line space further out.
    if (const int dots = EventDots(record))
        r = ((record[14] & 0x20) ? 2 * space : space) + ((space + 1) / 2 + 1) * dots;
    if (note) {
        // Only a flag on an upward stem can widen the right side, and only where the note is
        // unbeamed or has bit 0x08 set.
        if (!NoteStemDown(record) && code > 3 && (!NoteBeamed(record) || (record[6] & 0x08)))
            r = std::max(r, GlyphWidth(dc, kFlagGlyph));
        // DisplaceVoiceSeconds sets this bit, so it has to run before the extents are measured for
        // the added line space to count.
        if (record[22] & 1)
            r += space;
    }
    // The old font goes back first, so that a shared context is left as it was found and a
    // temporary one is deleted without the score font selected.
    if (previous)
        SelectObject(dc, previous);
    if (dc != SpacingDC)
        DeleteDC(dc);
    *left = static_cast<int16_t>(l);
    *right = static_cast<int16_t>(r);
}

// Reads 16-bit characters from byte 20 up to a zero, the record's end or 127 characters, which
// leaves the last array element as terminator. Returns 0 for a record too short to hold one
// character.
int MeasureLyricSyllable(const uint8_t* lyric, TextLineMetrics* out)
{
    const size_t length = EventLength(lyric);
    if (length < 22 || !out)
        return 0;
    wchar_t text[128] = {};
    size_t count = 0;
    for (size_t at = 20; at + 1 < length && count + 1 < 128; at += 2) {
        const wchar_t c = static_cast<wchar_t>(EvU16(lyric, static_cast<int>(at)));
        if (!c)
            break;
        text[count++] = c;
    }
    // With bit 2 set the first character is left out of the measurement, unless it is the only
    // one.
    const wchar_t* shown = (lyric[6] & 2) && count > 1 ? text + 1 : text;
    TextStyleRecord style{EvU16(lyric, 12), EvU16(lyric, 14), EvU16(lyric, 16), 0, 0};
    return MeasureTextLine(style, shown, out);
}

// Unlike MeasureEventExtents this gives positions, not distances. With the low three bits clear
// the text is centred: x 100 and width 40 give 82 and 122. Otherwise it runs right from x. If
// measuring fails, both stay at x.
void MeasureLyricExtent(const uint8_t* lyric, int16_t x, int16_t* left, int16_t* right)
{
    *left = x;
    *right = x;
    TextLineMetrics metrics{};
    if (!MeasureLyricSyllable(lyric, &metrics))
        return;
    const int32_t w = metrics.width;
    if ((lyric[6] & 7) == 0) {
        *left = static_cast<int16_t>(x - w / 2 + 2);
        *right = static_cast<int16_t>(x + w / 2 + 2);
    } else {
        *right = static_cast<int16_t>(x + w);
    }
}

int16_t DurationSpace(uint16_t ticks)
{
    static const struct {
        uint16_t below;
        int16_t points;
    } kSpace[] = {{80, 9}, {120, 12}, {240, 15}, {360, 21}, {480, 27}, {720, 30}, {960, 36}};
    // The first bound above the duration wins, so a duration equal to a bound takes the next row:
    // 239 ticks give 15 points, 240 give 21. From 960 on the result is 42.
    for (const auto& row : kSpace)
        if (ticks < row.below)
            return row.points;
    return 42;
}

// Handles whole systems, so measures outside the given range are weighted too if they share a
// system with it. A system's weights aim at a total of 200 per measure, divided in proportion to
// time width.
void ComputeMeasureWeights(int16_t firstMeasure, int16_t lastMeasure)
{
    if (!CurrentDocument)
        return;
    const uint16_t firstSystem = MeasureToSystemIndex(firstMeasure);
    const uint16_t lastSystem = MeasureToSystemIndex(lastMeasure);
    for (uint16_t s = firstSystem; s <= lastSystem; ++s) {
        SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
        if (!system || system->measureCount <= 0)
            continue;
        const int32_t count = system->measureCount;
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            if (MeasureNode* node = DocumentMeasure(system->firstMeasure + i))
                sum += node->attr.timeWidth;
        // Without any time width there is nothing to divide by, and the old weights stay.
        if (sum <= 0)
            continue;
        int64_t total = 0;
        MeasureNode* last = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            MeasureNode* node = DocumentMeasure(system->firstMeasure + i);
            if (!node)
                continue;
            const int64_t weight = (int64_t(node->attr.timeWidth) * count * 200 + sum / 2) / sum;
            node->attr.weight = static_cast<uint16_t>(std::min<int64_t>(weight, 0xFFFF));
            total += node->attr.weight;
            last = node;
        }
        // The last measure absorbs the rounding error. Time widths 1, 1 and 5 round to 86, 86 and
        // 429, which is 601, so the last becomes 428 to make 600.
        if (last)
            last->attr.weight = static_cast<uint16_t>(
                std::clamp<int64_t>(last->attr.weight + int64_t(200) * count - total, 0, 0xFFFF));
        // A 16-bit index would wrap to 0 after 0xFFFF and the loop would not end.
        if (s == 0xFFFF)
            break;
    }
    AdvanceBusyCursor();
}

// Room of a system for measures: the printable width (or the linear view's)
