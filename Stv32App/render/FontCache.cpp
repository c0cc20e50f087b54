// The font cache behind SelectScoreFont: the 64 most recently used fonts,
// keyed by FontList index, size and style.

#include "render/Render.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

struct FontCacheEntry {
    uint16_t font;
    uint16_t size;
    uint8_t style;
    HFONT handle;     // null ends the used part of the cache
};

// Ordered from most to least recently used with no gaps, so the first null handle marks the end
// and the last used entry is the one to evict.
FontCacheEntry FontCache[kFontCacheEntries];

// Moves entry i to the front, the entries before it down by one.
void MoveToFront(int i)
{
    FontCacheEntry hit = FontCache[i];
    for (int k = i; k > 0; --k)
        FontCache[k] = FontCache[k - 1];
    FontCache[0] = hit;
}

// The index must lie inside the list; SelectScoreFont ensures this. Returns null when the list is
// absent or cannot be locked.
HFONT CreateListedFont(uint16_t font, int16_t size, uint8_t style)
{
    if (!FontList)
        return nullptr;
    const LOGFONTW* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return nullptr;
    // Copied so that the list can be unlocked before the font is built.
    LOGFONTW request = fonts[font];
    GlobalUnlock(FontList);
    // A negative height asks GDI for the character height rather than the cell height, and width 0
    // keeps the face's own proportions.
    request.lfHeight = -size;
    request.lfWidth = 0;
    request.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
    request.lfItalic = (style & 2) ? TRUE : FALSE;
    request.lfUnderline = (style & 4) ? TRUE : FALSE;
    return CreateFontIndirectW(&request);
}

} // namespace

HFONT SelectScoreFont(int16_t font, HDC dc, int16_t size, uint16_t style)
{
    if (size == 0)
        size = ScaleY(12);
    // A negative index turns into a large unsigned one (-1 becomes 65535) and so falls back to
    // font 0 with the others out of range.
    uint16_t index = static_cast<uint16_t>(font);
    if (FontListCount <= 0 || index >= static_cast<uint16_t>(FontListCount))
        index = 0;
    uint8_t styleKey = static_cast<uint8_t>(style & 0xFF);

    int used = 0;
    while (used < kFontCacheEntries && FontCache[used].handle)
        ++used;
    for (int i = 0; i < used; ++i) {
        const FontCacheEntry& entry = FontCache[i];
        if (entry.font == index && entry.size == static_cast<uint16_t>(size) && entry.style == styleKey) {
            MoveToFront(i);
            // Read from slot 0, because after the move slot i may hold a different font.
            return static_cast<HFONT>(SelectObject(dc, FontCache[0].handle));
        }
    }

    // Without a font list there is no record to build a font from: the
    // context keeps its font.
    if (FontListCount <= 0)
        return static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    HFONT created = CreateListedFont(index, size, styleKey);
    // Returning the font already in the context makes a caller's later restore change nothing.
    if (!created)
        return static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));

    // A GDI font must not be deleted while selected, so the context first takes a stock font in
    // case it holds the evicted one.
    if (used == kFontCacheEntries) {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(FontCache[used - 1].handle);
        FontCache[used - 1].handle = nullptr;
        --used;
    }
    for (int k = used; k > 0; --k)
        FontCache[k] = FontCache[k - 1];
    FontCache[0] = {index, static_cast<uint16_t>(size), styleKey, created};
    return static_cast<HFONT>(SelectObject(dc, created));
}

HFONT MostRecentScoreFont()
{
    // Null while the cache is empty.
    return FontCache[0].handle;
}

void FreeFontCache()
{
    for (FontCacheEntry& entry : FontCache) {
        if (entry.handle)
            DeleteObject(entry.handle);
        entry = FontCacheEntry{};
    }
}

int GetGlyphWidth(HDC dc, uint16_t character)
{
    ABC abc = {};
    // The sum is the advance width; A and C can be negative where a glyph overhangs. This call
    // works for TrueType fonts only, hence the plain width query as fallback and 0 when both fail.
    if (GetCharABCWidthsW(dc, character, character, &abc))
        return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    INT width = 0;
    if (GetCharWidth32W(dc, character, character, &width))
        return width;
    return 0;
}
