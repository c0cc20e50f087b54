// Coda phrases: the words of the form marks ("D.C. al Coda", "Fine" ...),
// the segno and the coda sign, in the score's coda-phrase font.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/ScoreModel.h"

namespace {

constexpr UINT kCodaPhraseStrings = 11300;
constexpr int kSegnoPhrase = 8;
constexpr int kCodaPhrase = 9;
constexpr uint8_t kSegnoGlyph = 0x25;
constexpr uint8_t kCodaGlyph = 0xDE;

} // namespace

void DrawCodaPhrase(HDC dc, int16_t x, int16_t y, int phrase)
{
    if (!dc || !CurrentSettings)
        return;
    const TextStyleRecord& style = CurrentSettings->codaStyle;
    const int16_t size = ScaleY(static_cast<int16_t>(style.size));
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, size, style.style);
    int left = ScaleX(x);
    const int baseline = ScaleY(y);
    if (phrase == kSegnoPhrase || phrase == kCodaPhrase) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(2 * size), 0);
        if (phrase == kSegnoPhrase) {
            DrawMusicGlyph(dc, left, baseline - metrics.tmAscent, kSegnoGlyph);
        } else {
            DrawMusicGlyph(dc, left, baseline, kCodaGlyph);
            left += GetGlyphWidth(dc, kCodaGlyph);
            if (style.style & 2)
                left += ScaleX(2);
        }
        SelectScoreFont(static_cast<int16_t>(style.font), dc, size, style.style);
    }
    // Phrases past the table (the coda byte's kind holds four bits) have no
    // words.
    wchar_t text[33];
    if (phrase != kSegnoPhrase && phrase >= 0 && phrase <= kCodaPhrase) {
        const int length = LoadStringW(GetModuleHandleW(nullptr), kCodaPhraseStrings + phrase, text, 33);
        if (length > 0)
            TextOutW(dc, left, baseline, text, length);
    }
    if (previous)
        SelectObject(dc, previous);
}
