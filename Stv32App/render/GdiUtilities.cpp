// Small GDI services shared by the renderer and the windows: music glyphs,
// the stock objects, the printer mapping, clipping, bitmaps from the
// program's resources and the palette of a bitmap.

#include "render/Render.h"

#include <cstdlib>

#include "model/ScoreModel.h"

void DrawMusicGlyph(HDC dc, int x, int y, uint8_t code)
{
    // Windows places the characters of symbol fonts at U+F000 onwards, so code 0x26 is written as
    // 0xF026.
    const wchar_t character = static_cast<wchar_t>(0xF000 + code);
    TextOutW(dc, x, y, &character, 1);
}

// Replaces font, pen and brush with stock ones, which frees objects made by the program from this
// context so that they can be deleted.
void SelectStockObjects(HDC dc)
{
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
}

void SetPrinterMapping(HDC dc, int keepMapping)
{
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    // The text settings above apply in both cases; a nonzero keepMapping leaves the context's
    // units and scale alone.
    if (keepMapping)
        return;
    SetMapMode(dc, MM_ANISOTROPIC);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // The larger resolution serves both axes, keeping the scale equal in x and y.
    const int dpi = dpiX > dpiY ? dpiX : dpiY;
    SetWindowExtEx(dc, dpi, dpi, nullptr);
    const int percent = CurrentDocument ? CurrentDocument->header.printScale : 0;
    // Window and viewport extents are equal at full size. At 600 dpi and 50 percent the viewport
    // is 300 for a window of 600, which halves everything drawn. A scale of 0 counts as unset.
    const int viewport = percent != 0 && percent != 100 ? MulDiv(dpi, percent, 100) : dpi;
    SetViewportExtEx(dc, viewport, viewport, nullptr);
}

void ClipToScoreRect(HDC dc, const RECT* rect)
{
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    // Clip regions are in device units, so the logical corners are converted first.
    LPtoDP(dc, corners, 2);
    HRGN region = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    if (!region)
        return;
    SelectClipRgn(dc, region);
    // SelectClipRgn works with a copy, so the region can go at once.
    DeleteObject(region);
}

void SetOrderedRect(RECT* rect, int x0, int y0, int x1, int y1)
{
    *rect = RECT{x0, y0, x1, y1};
    NormalizeRect(rect);
}

void BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, DWORD rop)
{
    if (!bitmap)
        return;
    BITMAP info;
    if (!GetObjectW(bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, rop);
    // The bitmap is taken out of the memory context before that is deleted, leaving it free for
    // the caller, who still owns it.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void DrawBitmapResource(HDC dc, uint16_t id, int x, int y, DWORD rop)
{
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    if (!bitmap)
        return;
    BlitBitmap(dc, bitmap, x, y, rop);
    DeleteObject(bitmap);
}

void DrawMaskedBitmap(HDC dc, int x, int y)
{
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kWebLinkBitmap));
    if (!bitmap)
        return;
    BITMAP info;
    // Each object is created only if the one before it succeeded, so a single test of maskBitmap
    // covers all three, and the cleanup below releases whatever was made.
    HDC picture = GetObjectW(bitmap, sizeof info, &info) ? CreateCompatibleDC(dc) : nullptr;
    HDC mask = picture ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP maskBitmap = mask ? CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr) : nullptr;
    if (maskBitmap) {
        HGDIOBJ oldPicture = SelectObject(picture, bitmap);
        HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
        // White pixels become 1 in the mask, all others 0.
        const COLORREF pictureBackground = SetBkColor(picture, RGB(255, 255, 255));
        BitBlt(mask, 0, 0, info.bmWidth, info.bmHeight, picture, 0, 0, SRCCOPY);
        SetBkColor(picture, pictureBackground);
        // A monochrome source takes the target's text colour for 0 and its
        // background colour for 1: black and white keep the mask as it is.
        const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        const COLORREF background = SetBkColor(dc, RGB(255, 255, 255));
        // XOR, AND, XOR makes white transparent. Where the mask is 0, the AND clears the target
        // and the last XOR writes the picture's pixel; where it is 1, the two XORs cancel out and
        // the target's own pixel returns.
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, picture, 0, 0, SRCINVERT);
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mask, 0, 0, SRCAND);
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, picture, 0, 0, SRCINVERT);
        SetTextColor(dc, text);
        SetBkColor(dc, background);
        // Both bitmaps leave their contexts here because a selected bitmap cannot be deleted.
        SelectObject(mask, oldMask);
        SelectObject(picture, oldPicture);
    }
    if (maskBitmap)
        DeleteObject(maskBitmap);
    if (mask)
        DeleteDC(mask);
    if (picture)
        DeleteDC(picture);
    DeleteObject(bitmap);
}

HPALETTE CreateScorePalette(const BITMAPINFOHEADER* info)
{
    if (!info)
        return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // Colour tables hold at most 256 entries; a bitmap of more than 8 bits
    // per pixel has one only when it names its count.
    constexpr DWORD kMaxTable = 256;
    DWORD count = info->biClrUsed;
    // A count of 0 means the full table for the depth, for instance 16 entries at 4 bits.
    if (count == 0 && info->biBitCount >= 1 && info->biBitCount <= 8)
        count = DWORD(1) << info->biBitCount;
    if (count > kMaxTable)
        count = kMaxTable;
    if (info->biBitCount == 24 || count == 0)
        return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // The colour table is found through the header's own size field, so longer header versions
    // work too.
    const RGBQUAD* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + info->biSize);
    // LOGPALETTE already contains one entry, so this leaves room for one more than is filled.
    const size_t bytes = sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY);
    auto* palette = static_cast<LOGPALETTE*>(malloc(bytes));
    if (!palette)
        return nullptr;
    // The version number Windows requires for a logical palette.
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (DWORD i = 0; i < count; ++i)
        palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    HPALETTE result = CreatePalette(palette);
    free(palette);
    return result;
}
