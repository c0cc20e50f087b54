// Chord symbols: the name with its superscripts and music-font accidentals,
// and the guitar fret diagram above it.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

namespace {

// Draws chord symbols character by character, choosing font, size and height for each one, and
// adds a fret diagram taken from a guitar font. DrawChordSymbol turns the event's place in its
// measure and row into page units, scales them, and hands the pixel point to DrawChordSymbolText,
// which does the drawing. Row geometry comes from the shared RowDrawState, which has to describe
// the event's row before the call.
constexpr uint8_t kChordCustomName = 0x01;
constexpr uint8_t kChordDiagram = 0x04;
constexpr int kChordDiagramField = 14;
constexpr uint8_t kBlankDiagram = 0xE1;
constexpr int kDiagramRise = 25;      // points between the name's baseline and the diagram's
constexpr int kDiagramSize = 30;
constexpr int kDiagramIndent = 10;
constexpr int kNameCapacity = 128;

// Sizes are unsigned but ScaleY takes a signed 16-bit value, so anything above 32767 is capped
// first; 40000 becomes 32767 instead of turning negative.
int16_t ScaledSize(uint16_t points)
{
    return ScaleY(static_cast<int16_t>(points > 32767 ? 32767 : points));
}

TextStyleRecord ChordStyle()
{
    return CurrentSettings ? CurrentSettings->chordStyle : TextStyleRecord{0, 12, 0, 0, 0};
}

// The diagram needs its flag in byte 6 and a loaded first fret font. The face finally used can be
// another one, so it is tested again before the glyph is drawn.
bool DiagramShown(const uint8_t* chord)
{
    return (chord[6] & kChordDiagram) && RequiredFaceIndexes[kFaceFretsA] >= 0;
}

// Measures in the font selected at that moment, so the caller must select the character's font
// first. A failed measurement counts as width 0.
int CharacterWidth(HDC dc, wchar_t c)
{
    SIZE extent = {};
    return GetTextExtentPoint32W(dc, &c, 1, &extent) ? extent.cx : 0;
}

} // namespace

// The name and the diagram share the anchor y: with a diagram the name's baseline goes up by the
// scaled rise and the diagram's goes down by the same amount. Without one the name stays on y.
void DrawChordSymbolText(HDC dc, int x, int y, const uint8_t* event)
{
    // The length test comes before the reads of byte 6 and of the field at byte 14, which a
    // shorter event would not hold.
    if (!dc || !event || EventLength(event) < kChordSymbolLength)
        return;
    const TextStyleRecord style = ChordStyle();
    const int s = ScaledSize(style.size);
    const int16_t face = static_cast<int16_t>(style.font);
    HFONT previous = SelectScoreFont(face, dc, static_cast<int16_t>(s), style.style);
    wchar_t name[kNameCapacity];
    name[0] = 0;
    // The returned index limits the raising of slashes and bracketed text. If it is 4 for
    // "C6/9/G", the slash at index 2 is raised while the one at index 4 stays on the baseline.
    const int beforeBass = FormatChordName(event, name, kNameCapacity);
    const int length = static_cast<int>(wcslen(name));
    const int nameY = y;
    const bool diagram = DiagramShown(event);
    if (diagram)
        y -= ScaleY(kDiagramRise);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, name, length, &extent);
    // The name starts a fifth of its width left of x, so 50 pixels of text start 10 to the left.
    // The width is measured in the full-size text font, before any smaller or music-font
    // characters are chosen.
    int cx = x - (2 * extent.cx) / 10;

    // Once an opening bracket is seen this stays set, so the closing bracket and everything
    // between are raised too, up to beforeBass.
    bool parenthesis = false;
    int mode = 0, drawY = y;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = name[i];
        const bool accidental = c == L'#' || c == L'b';
        if (c == L'(')
            parenthesis = true;
        const bool superscript = (c >= L'0' && c <= L'9') || c == L'(' || (c == L'/' && i < beforeBass) ||
                                 (i < beforeBass && parenthesis);
        // Bit 0 stands for an accidental and bit 1 for a superscript, which gives the four modes
        // of the switch. "C#7" runs through modes 0, 1 and 2.
        const int next = (accidental ? 1 : 0) + (superscript ? 2 : 0);
        if (next != mode || i == 0) {
            mode = next;
            switch (mode) {
            case 0:
                SelectScoreFont(face, dc, static_cast<int16_t>(s), style.style);
                drawY = y;
                break;
            case 1:
                // A baseline accidental is set larger than the text: for s = 18 the music font
                // gets size 28 and is lifted by 7 pixels.
                SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(14 * s / 9), 0);
                drawY = y - 5 * s / 12;
                if (14 * s / 9 >= ScaleX(18))
                    cx += 1;
                break;
            case 2:
                SelectScoreFont(face, dc, static_cast<int16_t>(3 * s / 4), style.style);
                drawY = y - s / 4;
                break;
            default:
                SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(s), 0);
                drawY = y - s / 2;
                if (s >= ScaleX(18))
                    cx += 1;
                break;
            }
        }
        // Accidentals are the music font's sharp and flat glyphs.
        const wchar_t drawn = accidental ? static_cast<wchar_t>(0xF000 + c) : c;
        TextOutW(dc, cx, drawY, &drawn, 1);
        // The width is taken while the character's own font is still selected. Accidentals get one
        // extra pixel of space after them.
        cx += CharacterWidth(dc, drawn) + (mode == 1 || mode == 3 ? 1 : 0);
    }

    if (diagram) {
        // The low byte is the glyph and bits 8 and 9 choose the font: 0 takes A, 1 and 3 take B, 2
        // takes C. A field of 0x0241 therefore draws glyph 0x41 from C. A custom name ignores the
        // field and shows the blank diagram.
        const uint16_t field = EvU16(event, kChordDiagramField);
        int fretFace;
        uint8_t glyph;
        if (event[6] & kChordCustomName) {
            fretFace = RequiredFaceIndexes[kFaceFretsB];
            glyph = kBlankDiagram;
        } else {
            const int group = (field >> 8) & 3;
            fretFace = RequiredFaceIndexes[group == 0 ? kFaceFretsA : (group & 1) ? kFaceFretsB : kFaceFretsC];
            glyph = static_cast<uint8_t>(field & 0xFF);
        }
        if (fretFace >= 0) {
            SelectScoreFont(static_cast<int16_t>(fretFace), dc, ScaleY(kDiagramSize), 0);
            const wchar_t c = static_cast<wchar_t>(0xF000 + glyph);
            TextOutW(dc, x - ScaleX(kDiagramIndent), nameY + ScaleY(kDiagramRise), &c, 1);
        }
    }
    if (previous)
        SelectObject(dc, previous);
}

void DrawChordSymbol(uint8_t* event, SystemStaffEntry* entry, HDC dc)
{
    if (!event || !dc)
        return;
    // A chord symbol never stands left of its measure's content.
    if (EventX(event) < 0)
        SetEventX(event, 0);
    const int s = RowDrawState.staffSpace;
    const int chordLine = entry ? entry->chordLine : 0;
    const int32_t y = RowDrawState.baseY - chordLine * s / 2 - int32_t(EventVoice(event)) * ChordStyle().word5;
    const int32_t x = int32_t(RowDrawState.contentLeft) + EventX(event) + 2;
    DrawChordSymbolText(dc, ScaleWideX(x), ScaleWideY(y), event);
}
