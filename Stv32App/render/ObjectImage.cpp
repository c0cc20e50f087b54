// Drag images: one object drawn into an off-screen bitmap, as image, mask or
// background copy, for the drag loops of the editing code.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

#include <cwchar>

namespace {

// Bit of byte 6 of a chord record that asks for the diagram.
constexpr uint8_t kChordDiagram = 0x04;
constexpr int kHandleRoom = 24;        // points around a graphic object for its handles
constexpr int kMarkImageWidth = 96, kMarkImageHeight = 48;
// The mark's reference point lies in the middle of its 96 by 48 image, leaving equal room on all
// sides.
constexpr int kMarkImageX = 48, kMarkImageBase = 24;
// Extra points above a chord name, and on each side of it, for its diagram.
constexpr int kDiagramRise = 25, kDiagramIndent = 12;
constexpr int kCodaGlyphRoom = 24;
constexpr int kObjectY = 16;           // y of a graphic object's first corner, from its reference line
constexpr int kNameCapacity = 128;
constexpr uint8_t kControlPoints = 0x01;

int16_t Clamp16(int value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

SIZE TextExtent(HDC dc, const wchar_t* text)
{
    // Null text gives an extent of 0 by 0.
    SIZE extent = {};
    if (text)
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
    return extent;
}

// Used as the baseline of an image whose text touches the top edge; 0 if the metrics cannot be
// read.
int Ascent(HDC dc)
{
    TEXTMETRICW metrics = {};
    return GetTextMetricsW(dc, &metrics) ? metrics.tmAscent : 0;
}

bool ChordDiagramShown(const uint8_t* chord)
{
    // The chord must ask for the diagram and the font for it must be available.
    return (chord[6] & kChordDiagram) && RequiredFaceIndexes[kFaceFretsA] >= 0;
}

// The row and page state a drawer reads, put back after the image is drawn.
struct SavedDrawState {
    // The copies are taken when the object is created, so it has to be declared before either
    // global is changed.
    RowDrawStateRecord row = RowDrawState;
    uint8_t preferences = PreferenceFlags;
    ~SavedDrawState()
    {
        RowDrawState = row;
        PreferenceFlags = preferences;
    }
};

} // namespace

// Measures the object, creates a bitmap of that size, prepares its background by mode and draws
// into it. Mode 0 gives the image on black, 1 the mask, 2 only a copy of the background, 3 the
// object over that copy. The caller owns the bitmap and must delete it; null comes back for
// missing arguments or a failed creation. The given width and height count only for kinds that do
// not measure themselves.
HBITMAP DrawObjectImage(HDC dc, int kind, int width, int height, int sx, int sy, int mode, const void* object)
{
    if (!dc || !object)
        return nullptr;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return nullptr;
    SetTextAlign(memory, TA_BASELINE);
    SetBkMode(memory, TRANSPARENT);
    HGDIOBJ oldFont = nullptr;
    if (HFONT recent = MostRecentScoreFont())
        oldFont = SelectObject(memory, recent);
    // The kind decides which reading holds: an event record, a text ending in a null, or for a
    // coda phrase a single byte.
    const auto* event = static_cast<const uint8_t*>(object);
    const auto* text = static_cast<const wchar_t*>(object);

    // The size of the bitmap and the baseline of what is written in it.
    int baseline = 0;
    bool diagram = false;
    HFONT measured = nullptr;
    switch (kind) {
    case kImageGraphicObject:
    case kImageMidiObject:
        width += ScaleX(kHandleRoom);
        height += ScaleY(kHandleRoom);
        break;
    case kImageText: {
        const SIZE extent = TextExtent(memory, text);
        width = extent.cx;
        height = extent.cy;
        break;
    }
    case kImageSymbolMark:
        width = ScaleX(kMarkImageWidth);
        height = ScaleY(kMarkImageHeight);
        break;
    case kImageChordSymbol: {
        // Without settings, font 0 at size 12 is used.
        const TextStyleRecord style = CurrentSettings ? CurrentSettings->chordStyle : TextStyleRecord{0, 12, 0, 0, 0};
        measured = SelectScoreFont(static_cast<int16_t>(style.font), memory, ScaleY(Clamp16(style.size)), style.style);
        wchar_t name[kNameCapacity] = {0};
        FormatChordName(event, name, kNameCapacity);
        const SIZE extent = TextExtent(memory, name);
        width = extent.cx;
        height = extent.cy;
        baseline = Ascent(memory);
        diagram = EventLength(event) >= kChordSymbolLength && ChordDiagramShown(event);
        // The diagram goes above the name, so the baseline moves down by as much as the image
        // grows in height.
        if (diagram) {
            height += ScaleY(kDiagramRise);
            width += 2 * ScaleX(kDiagramIndent);
            baseline += ScaleY(kDiagramRise);
        }
        break;
    }
    case kImageCodaPhrase: {
        const TextStyleRecord style = CurrentSettings ? CurrentSettings->codaStyle : TextStyleRecord{0, 12, 0, 0, 0};
        measured = SelectScoreFont(static_cast<int16_t>(style.font), memory, ScaleY(Clamp16(style.size)), style.style);
        baseline = Ascent(memory);
        // Codes from 8 up get extra room above the baseline.
        if (*event >= 8)
            baseline += ScaleY(kCodaGlyphRoom);
        break;
    }
    default:
        break;
    }
    // Takes out the font selected for measuring, by putting back the one SelectScoreFont returned.
    if (measured)
        SelectObject(memory, measured);
    // Empty text measures 0, and a bitmap needs at least one pixel each way.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;

    // Made from dc, not from memory: a new memory DC holds a monochrome bitmap, and anything
    // compatible with it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!bitmap) {
        if (oldFont)
            SelectObject(memory, oldFont);
        DeleteDC(memory);
        return nullptr;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    switch (mode) {
    case 0:
        SetTextColor(memory, GetTextColor(dc));
        SetBkColor(memory, RGB(0, 0, 0));
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        break;
    // Black on white, the usual mask to combine by AND before the image of mode 0 is added by OR.
    case 1:
        SetTextColor(memory, RGB(0, 0, 0));
        SetBkColor(memory, RGB(255, 255, 255));
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        break;
    // Copies what lies at (sx, sy) in dc; whatever is drawn on it takes dc's background colour.
    default:
        SetTextColor(memory, GetBkColor(dc));
        SetBkColor(memory, GetBkColor(dc));
        BitBlt(memory, 0, 0, width, height, dc, sx, sy, SRCCOPY);
        break;
    }
    // Lines and fills of the drawers follow the text colour.
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(memory));
    HGDIOBJ oldPen = SelectObject(memory, pen);

    if (mode != 2) {
        SavedDrawState saved;
        switch (kind) {
        case kImageGraphicObject:
        case kImageMidiObject: {
            // Only mode 3 keeps the preference for control points; saved puts it back afterwards.
            if (mode != 3)
                PreferenceFlags &= static_cast<uint8_t>(~kControlPoints);
            // Half of the handle room is left on each side. DrawGraphicObject scales its frame, so
            // the device units are turned back into points first.
            RECT frame = {ScaleX(12), ScaleY(12), width - ScaleX(12), height - ScaleY(12)};
            UnscaleRect(&frame);
            if (kind == kImageMidiObject && EventLength(event) > kObjectY + 1) {
                // Which way the arrow points follows the side of the staff the object lies on.
                const int32_t base = RowDrawState.baseY;
                // Three and a half staff spaces above the reference line, rounded: with a space of
                // 8 that is 228 / 8 = 28, so base 100 gives 72.
                const int32_t seventh = base - (28 * RowDrawState.staffSpace + 4) / 8;
                // Inside the small image the real staff position means nothing. A base line far
                // below or far above it makes the side test in DrawMidiObject come out as it does
                // on the page.
                RowDrawState.baseY = EvI16(event, kObjectY) + base <= seventh ? 10000 : -10000;
            }
            DrawGraphicObject(const_cast<uint8_t*>(event), memory, &frame, 1);
            break;
        }
        case kImageText:
            SetTextAlign(memory, TA_TOP | TA_LEFT);
            TextOutW(memory, 0, 0, text, static_cast<int>(wcslen(text)));
            break;
        case kImageSymbolMark:
            RowDrawState.baseY = kMarkImageBase;
            DrawSymbolMark(memory, const_cast<uint8_t*>(event), kMarkImageX, 0, 1);
            break;
        case kImageChordSymbol:
            // The name starts a fifth of the width in, plus the diagram's indent: 20 units for a
            // width of 100 without a diagram.
            DrawChordSymbolText(memory, 2 * width / 10 + (diagram ? ScaleX(kDiagramIndent) : 0), baseline, event);
            break;
        case kImageCodaPhrase:
            // The baseline was measured in device units, but this drawer takes points.
            DrawCodaPhrase(memory, 0, UnscaleY(Clamp16(baseline)), *event);
            break;
        case kImageEndingText: {
            SetTextAlign(memory, TA_TOP | TA_LEFT);
            const TextStyleRecord style =
                CurrentSettings ? CurrentSettings->endingStyle : TextStyleRecord{0, 12, 0, 0, 0};
            const int length = static_cast<int>(wcslen(text));
            // In the music font, periods and commas are left out and the rest is set one character
            // at a time, so "1.,2." is drawn as "12".
            if (style.font == static_cast<uint16_t>(MusicFontIndex)) {
                const int y = 0 - (ScaleY(Clamp16(style.size)) / 4 - ScaleY(1));
                int x = 0;
                for (int i = 0; i < length; ++i) {
                    if (text[i] == L'.' || text[i] == L',')
                        continue;
                    TextOutW(memory, x, y, text + i, 1);
                    SIZE extent = {};
                    GetTextExtentPoint32W(memory, text + i, 1, &extent);
                    x += extent.cx;
                }
            } else {
                TextOutW(memory, 0, 0, text, length);
            }
            break;
        }
        default:
            break;
        }
    }

    // Each object leaves the DC before it is deleted, and the bitmap before it is returned, since
    // a bitmap can be selected into only one DC at a time.
    SelectObject(memory, oldPen);
    DeleteObject(pen);
    SelectObject(memory, oldBitmap);
    if (oldFont)
        SelectObject(memory, oldFont);
    DeleteDC(memory);
    return bitmap;
}
