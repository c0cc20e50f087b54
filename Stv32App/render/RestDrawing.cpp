// Rests (standard, slashed and compressed) and the fret numbers of
// tablature rows.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <cwchar>

namespace {

constexpr int kDurationCodes = 9;   // breve to 128th
// Rest glyphs by duration code.
constexpr uint8_t kRestGlyphs[kDurationCodes] = {0xD0, 0xB7, 0xEE, 0xCE, 0xE4, 0xC5, 0xA8, 0xF4, 0xE5};
// Duration codes, used as indexes into kRestGlyphs. DrawRest relies on their order: d <= kHalfRest
// picks exactly the rests that may need a ledger line.
constexpr uint8_t kBreveRest = 0, kWholeRest = 1, kHalfRest = 2;
constexpr uint8_t kLedgerGlyph = 0x5F;
constexpr uint8_t kDotGlyph = 0x2E;
constexpr uint8_t kDeadNoteGlyph = 0xC0;
// Compared with the high four bits of event byte 5; the cue and tuplet values below are bit masks
// for byte 6, and kTabFret is a byte offset.
constexpr uint8_t kDeadNote = 3;
constexpr uint8_t kCueSize = 0x20;
constexpr uint8_t kTupletHidden = 0x10;
constexpr int kTabFret = 13;

// Saturates instead of wrapping, so a coordinate far off one side cannot reappear on the other:
// 40000 gives 32767, not -25536.
int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

int16_t ScaledSize(uint16_t points)
{
    return ScaleY(static_cast<int16_t>(points > 32767 ? 32767 : points));
}

// The voice number selects a bit of the document's options; without a document no rest is hidden.
bool RestHidden(const uint8_t* rest)
{
    return CurrentDocument && (CurrentDocument->header.options >> EventVoice(rest)) & 1;
}

// The bar over the middle line that stands for several empty measures, its
// two end strokes and the count above it.
void DrawCompressedRest(HDC dc, const uint8_t* rest)
{
    const RowDrawStateRecord& row = RowDrawState;
    const int s = row.staffSpace;
    const int32_t fill = CurrentSettings ? CurrentSettings->compressedRestWidth : 80;
    const int32_t width = row.tickWidth;
    // Half of the unfilled percentage goes on each side: fill 80 and width 200 give an inset of 20
    // and a bar 160 wide.
    const int32_t inset = (100 - fill) * width / 200;
    const int x1 = ScaleX(Clamp16(row.contentLeft + inset));
    const int x2 = ScaleX(Clamp16(row.contentLeft - inset + width));
    const int space = ScaleY(static_cast<int16_t>(s));
    // Centres a bar half a space thick on the middle line: with a space of 8 it starts 2 above and
    // is 4 high.
    const int top = StaffPositionY(6) - (space + 3) / 4;
    RECT bar = {x1, top, x2, top + (space + 1) / 2};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int high = StaffPositionY(8), low = StaffPositionY(4) - 1;
    DrawLineSegment(dc, x1, high, x1, low);
    DrawLineSegment(dc, x2, high, x2, low);

    const TextStyleRecord style = CurrentSettings ? CurrentSettings->restNumberStyle : TextStyleRecord{0, 14, 1, 0, 0};
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, ScaledSize(style.size), style.style);
    wchar_t count[8];
    swprintf(count, 8, L"%u", unsigned(CompressedRestCount(rest)));
    DrawTextString(dc, ScaleX(Clamp16(row.contentLeft + width / 2)),
                   high - ScaleY(static_cast<int16_t>(3 * s / 2)), count);
    if (previous)
        SelectObject(dc, previous);
}

} // namespace

// A hidden rest or an unknown duration returns early and so gets no picked marker either; every
// other shape reaches the marker at the end.
void DrawRest(HDC dc, uint8_t* event)
{
    if (!dc || !event || RestHidden(event))
        return;
    const RowDrawStateRecord& row = RowDrawState;
    const int s = row.staffSpace;
    // Kept apart from X, which the dots advance, so that the marker stays at the rest itself.
    const int xPoints = Clamp16(row.contentLeft + EventX(event));
    int X = ScaleX(static_cast<int16_t>(xPoints));
    const uint8_t shape = RestShape(event);
    const uint8_t d = EventDurationCode(event);
    const int position = EventStaffPosition(event);

    if (shape == kRestWide) {
        // The rounded half of four spaces lifts the start two spaces above baseY; the bar then
        // rises two more, from about position 4 to 8.
        const int y1 = ScaleY(row.baseY) - 1 - (4 * ScaleY(static_cast<int16_t>(4 * s)) + 4) / 8;
        FillSlantedBar(dc, X, y1, X + ScaleX(static_cast<int16_t>(2 * s)), y1 - ScaleY(static_cast<int16_t>(2 * s)),
                       ScaleX(3));
    } else if (shape >= kRestCompressed) {
        DrawCompressedRest(dc, event);
    } else {
        // The glyph table has nine durations; a code past it is no rest.
        if (d >= kDurationCodes)
            return;
        // A breve sits one staff position higher. Ledger line, dots and tuplet number follow p,
        // while the marker keeps the stored position.
        const int p = position + (d == kBreveRest ? 1 : 0);
        int Y = StaffPositionY(p);
        if (!PrintingFlag && d == kHalfRest)
            Y -= 1;
        const bool cue = (event[6] & kCueSize) != 0;
        HFONT previous = nullptr;
        if (cue) {
            // Stays selected through the dots and tuplet number, so glyph widths are measured at
            // cue size too.
            previous = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.cueSize, 0);
            if (d == kWholeRest)
                Y -= (StaffSizeMetrics.fontSize - StaffSizeMetrics.cueSize + 2) / 4;
        }
        const uint8_t glyph = kRestGlyphs[d];
        DrawMusicGlyph(dc, X, Y, glyph);
        if (d <= kHalfRest && (row.rowKind == kStaffRhythm || p > 9 || p < 2)) {
            const int ledgerX = X - (GetGlyphWidth(dc, kLedgerGlyph) - GetGlyphWidth(dc, glyph)) / 2;
            // A half rest takes the line at its own y. A whole rest at position 10 gives 10 + 1 +
            // 1 = 12, and a breve there, with p already 11, also gives 12.
            DrawMusicGlyph(dc, ledgerX, d == kHalfRest ? Y : StaffPositionY(p + d + 1), kLedgerGlyph);
        }
        const int dots = EventDots(event);
        if (dots) {
            int D = ScaleX(static_cast<int16_t>(s));
            if (cue)
                D = D * 7 / 10;
            X += D;
            // A dot place of 6 means level with p; other values shift the dots by staff positions.
            const int dotY = StaffPositionY(p + EventDotPlace(event) - 6);
            for (int i = 0; i < dots; ++i) {
                // With D = 8 the dots fall 13 and 18 past the rest. X ends at the last dot, where
                // the tuplet number takes it up.
                X += (D + 1) / 2 + 1;
                DrawMusicGlyph(dc, X, dotY, kDotGlyph);
            }
        }
        if (EventTuplet(event) && !(event[6] & kTupletHidden))
            DrawTupletNumber(dc, event, X, p);
        if (previous)
            SelectObject(dc, previous);
    }
    if (EventPicked(event))
        DrawSelectedMarker(dc, ScaleX(static_cast<int16_t>(xPoints)), position, StaffSizeMetrics.headWidth);
}

void DrawTabNumber(HDC dc, uint8_t* event)
{
    if (!dc || !event)
        return;
    const int X = ScaleX(Clamp16(RowDrawState.contentLeft + EventX(event)));
    const int Y = StaffPositionY(EventStaffPosition(event));
    // Returns before a text font is selected, so there is nothing to restore.
    if ((event[5] >> 4) == kDeadNote) {
        DrawMusicGlyph(dc, X, Y, kDeadNoteGlyph);
        return;
    }
    const TextStyleRecord style = CurrentSettings ? CurrentSettings->tabNumberStyle : TextStyleRecord{0, 10, 0, 0, 0};
    int size = ScaledSize(style.size);
    if (event[6] & kCueSize)
        size = size * 3 / 4;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, static_cast<int16_t>(size), style.style);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    wchar_t fret[8];
    // The fret byte is read as signed, so 0xFF prints as -1.
    swprintf(fret, 8, L"%d", int(static_cast<int8_t>(event[kTabFret])));
    // The ascent belongs to the font just selected, so this must follow SelectScoreFont. An ascent
    // of 12 moves the number down by 5.
    DrawTextString(dc, X, Y + (metrics.tmAscent + 1) / 2 - 1, fret);
    if (previous)
        SelectObject(dc, previous);
}
