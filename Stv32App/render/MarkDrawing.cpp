// Symbol marks (dynamics, octave lines, ornaments and articulations placed on
// their own) and tempo marks.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <cwchar>

namespace {

// Draws symbol marks and tempo marks with font glyphs on a device context, and puts the earlier
// font back at the end. A symbol mark is a pair of glyphs centred on its x, or is passed on to
// DrawArticulation when its code is 172 or more. Octave lines span two calls: the start mark
// leaves its x and position in the ExtensionLineTable row at ExtensionLineCursor, and the end mark
// reads them, draws the line and closes the row. The start must therefore be drawn first, under
// the same cursor. A tempo mark is written left to right, x advancing by each measured width.
constexpr uint8_t kCueSize = 0x20;
constexpr unsigned kFirstArticulationCode = 172;
constexpr uint8_t kOctaveUpStart = 16, kOctaveUpEnd = 17, kOctaveDownStart = 18, kOctaveDownEnd = 19;
constexpr uint8_t kOctaveDownHookShift = 0x71;

// Tempo marks (38 bytes): the note codes (bits 0-6, bit 7 dotted), the tempo
// (0: a note equals a note) and the text style.
constexpr int kTempoNote = 28;
constexpr int kTempoSecondNote = 29;
constexpr int kTempoValue = 30;
constexpr int kTempoFont = 32;
constexpr int kTempoSize = 34;
constexpr int kTempoStyle = 36;
constexpr uint8_t kTempoDotted = 0x80;
constexpr unsigned kQuarterNoteValue = 2;

// The music-font characters of a tempo mark's note: the note glyph, and for
// a dotted note the dot (after a space for the longer notes). A note code
// past the table is drawn as the quarter the mark's rectangle measures.
int TempoNoteText(uint8_t code, wchar_t* out)
{
    // Code 0x82 gives value 2 with the dot bit set: glyph, space and dot, so 3 is returned. With
    // the terminator that is the most written, and it fills the callers' four-character buffer.
    const unsigned value = code & 0x7F;
    int n = 0;
    out[n++] = static_cast<wchar_t>(0xF000 + TempoNoteGlyphs[value < kTempoNoteValues ? value : kQuarterNoteValue]);
    if (code & kTempoDotted) {
        if (value <= 2)
            out[n++] = 0xF020;
        out[n++] = 0xF02E;
    }
    out[n] = 0;
    return n;
}

int TextWidth(HDC dc, const wchar_t* text, int count)
{
    SIZE extent = {};
    // A failed measurement counts as width 0, so the next piece starts at the same x.
    return GetTextExtentPoint32W(dc, text, count, &extent) ? extent.cx : 0;
}

} // namespace

void DrawSymbolMark(HDC dc, uint8_t* event, int16_t x, int16_t position, int image)
{
    if (!dc || !event)
        return;
    const int16_t size = (event[6] & kCueSize) ? StaffSizeMetrics.cueSize : StaffSizeMetrics.fontSize;
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, size, 0);
    const int X = ScaleX(x);
    const unsigned code = MarkCode(event);
    if (code >= kFirstArticulationCode) {
        DrawArticulation(dc, X, position, static_cast<int>(code - kFirstArticulationCode), 0);
    } else {
        const MarkGlyphPair pair = MarkGlyphs(code);
        const int w1 = pair.first ? GetGlyphWidth(dc, pair.first) : 0;
        const int w2 = pair.second ? GetGlyphWidth(dc, pair.second) : 0;
        // Centres both glyphs as one block: at X = 100 with widths 10 and 6, the first starts at
        // 92 and the second at 102.
        const int X1 = X - (w1 + w2) / 2;
        const int Y = StaffPositionY(position);
        if (pair.first)
            DrawMusicGlyph(dc, X1, Y, pair.first);
        // Outside the table's range no line state is read or written, but the glyphs are still
        // drawn.
        const bool rowEntry = ExtensionLineCursor >= 0 && ExtensionLineCursor < kExtensionLineRows;
        if (code == kOctaveUpStart || code == kOctaveDownStart) {
            if (!image && rowEntry) {
                ExtensionLineEntry& entry = ExtensionLineTable[ExtensionLineCursor];
                // Stored unsigned and cast back to int16_t by the end mark, so an x left of the
                // origin survives: -5 is kept as 65531 and read as -5.
                entry.x = static_cast<uint16_t>(X1);
                entry.open = 1;
                entry.position = position;
            }
        } else if (code == kOctaveUpEnd || code == kOctaveDownEnd) {
            if (!image && rowEntry && ExtensionLineTable[ExtensionLineCursor].open) {
                ExtensionLineEntry& entry = ExtensionLineTable[ExtensionLineCursor];
                // The line runs at the height of the start mark, not of the end mark. Clearing the
                // open flag afterwards keeps a second end mark from drawing it again.
                DrawMarkExtensionLine(dc, entry.position, static_cast<int16_t>(entry.x), X1);
                entry.open = 0;
            }
            int hookX = X1 + w1 - 1;
            // The hook's x becomes X1 + w1 less the width of glyph 0x71, cancelling the one-pixel
            // overlap set above.
            if (code == kOctaveDownEnd)
                hookX += 1 - GetGlyphWidth(dc, kOctaveDownHookShift);
            DrawMusicGlyph(dc, hookX, Y, pair.second);
        } else if (pair.second) {
            DrawMusicGlyph(dc, X1 + w1, Y, pair.second);
        }
    }
    if (previous)
        SelectObject(dc, previous);
}

void DrawTempoMark(HDC dc, const uint8_t* event, int x, int y)
{
    // The style is the last field read, at bytes 36 and 37, so a shorter record is refused before
    // any read.
    if (!dc || !event || EventLength(event) < kTempoStyle + 2)
        return;
    // Capped so that the cast to int16_t can't turn a large size negative.
    const uint16_t points = EvU16(event, kTempoSize);
    const int size = ScaleY(static_cast<int16_t>(points > 32767 ? 32767 : points));
    // Notes are set a quarter larger than the text and raised by an eighth of their size: size 16
    // gives glyphs of 20, raised by 2.
    const int glyphSize = size * 5 / 4;
    const int dy = glyphSize / 8;
    // Keeps the caller's font. The later selections drop their return values, so this handle is
    // the one to restore.
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(glyphSize), 0);
    wchar_t note[4];
    int n = TempoNoteText(event[kTempoNote], note);
    TextOutW(dc, x, y - dy, note, n);
    x += TextWidth(dc, note, n);

    SelectScoreFont(static_cast<int16_t>(EvU16(event, kTempoFont)), dc, static_cast<int16_t>(size),
                    EvU16(event, kTempoStyle));
    const wchar_t equals[] = L" = ";
    TextOutW(dc, x, y, equals, 3);
    x += TextWidth(dc, equals, 3);
    const int16_t tempo = EvI16(event, kTempoValue);
    if (tempo) {
        wchar_t number[8];
        const int length = swprintf(number, 8, L"%d", int(tempo));
        TextOutW(dc, x, y, number, length);
    } else {
        SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(glyphSize), 0);
        n = TempoNoteText(event[kTempoSecondNote], note);
        TextOutW(dc, x, y - dy, note, n);
    }
    if (previous)
        SelectObject(dc, previous);
}
