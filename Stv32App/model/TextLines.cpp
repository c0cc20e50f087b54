// Measuring one line of text in a text style, for editors that sit on the
// score (lyric entry) and need its width and line height before drawing.

#include "model/ScoreModel.h"

#include "render/Render.h"

#include <cwchar>

int MeasureTextLine(const TextStyleRecord& style, const wchar_t* text, TextLineMetrics* out)
{
    if (!text || !out)
        return 0;
    *out = TextLineMetrics{};
    // A line is at most a measure's worth of text; a missing terminator ends
    // the line at this bound.
    size_t length = wcsnlen(text, kMaxTextLineChars);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return 0;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, static_cast<int16_t>(style.size),
                                     style.style);
    TEXTMETRICW metrics;
    SIZE extent{};
    int ok = GetTextMetricsW(dc, &metrics) &&
             (length == 0 || GetTextExtentPoint32W(dc, text, static_cast<int>(length), &extent));
    if (ok) {
        out->width = extent.cx;
        out->ascent = metrics.tmAscent;
        out->descent = metrics.tmDescent;
        out->height = metrics.tmHeight + metrics.tmExternalLeading;
    }
    if (previous)
        SelectObject(dc, previous);
    DeleteDC(dc);
    return ok ? 1 : 0;
}
