// Fonts from the font cache, music glyphs, colour display, the printer
// mapping, clipping, bitmaps and palettes, the date and time texts of header
// tags, the antialiased shapes and the shared pens and brushes, as a window or
// a printed page meets them: selections in device contexts, pixels in a DIB
// and records in a metafile.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class GdiUtilities : public RenderFixture {};

// The record starts zeroed, so a handle that GetObjectW can't read shows up as height 0 and not as
// leftover stack bytes.
LOGFONTW FontOf(HGDIOBJ font)
{
    LOGFONTW record = {};
    GetObjectW(font, sizeof record, &record);
    return record;
}

// Asks the context for the face it really uses. The face name in a LOGFONTW is only the request,
// and would hide a substitution by the font mapper.
std::wstring FaceIn(HDC dc)
{
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    return face;
}

// ---------------------------------------------------------------------------
// The font cache

TEST_F(GdiUtilities, FontCacheKeepsTheLastSixtyFourFontsAndDropsTheLeastRecentlyUsed)
{
    // Fonts cached by earlier tests would take up entries and shift which one is the least
    // recently used, so the count starts from an empty cache.
    FreeFontCache();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
    // 64 different requests fill the cache; the first is the least recent.
    std::vector<HGDIOBJ> fonts;
    // The font at index i has size 10 + i, so the sizes run from 10 to 73; the checks further down
    // rely on this numbering.
    for (int size = 10; size < 10 + kFontCacheEntries; ++size) {
        SelectScoreFont(kTestTimes, dc, static_cast<int16_t>(size), 0);
        fonts.push_back(GetCurrentObject(dc, OBJ_FONT));
    }
    // Takes the last cached font out of this context, so that from here on a font's life depends
    // on the cache alone.
    SelectObject(dc, original);
    for (HGDIOBJ font : fonts)
        ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));

    // The 65th, recorded: the system font is selected into the requesting
    // context before the least recently used font is deleted.
    MetafileRecorder emf;
    // Size 200 lies outside 10 to 73, so this request can't be a hit and has to push a font out.
    SelectScoreFont(kTestTimes, emf.dc(), 200, 0);
    const HGDIOBJ newest = GetCurrentObject(emf.dc(), OBJ_FONT);
    emf.Finish();
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which makes it a
    // test for deletion.
    EXPECT_EQ(GetObjectType(fonts.front()), 0u) << "the least recently used font is deleted";
    for (size_t i = 1; i < fonts.size(); ++i)
        EXPECT_EQ(GetObjectType(fonts[i]), static_cast<DWORD>(OBJ_FONT)) << "font " << i << " stays";
    const auto selects = emf.Of(EMR_SELECTOBJECT);
    ASSERT_GE(selects.size(), 2u) << emf.Dump();
    // In a metafile the high bit of an object index marks a stock object, so a font created during
    // the recording can't match this value.
    EXPECT_EQ(selects[0]->object, 0x80000000u | SYSTEM_FONT) << emf.Dump();
    EXPECT_EQ(FontOf(newest).lfHeight, -200);

    // A hit creates nothing: the cached font itself is selected again.
    SelectScoreFont(kTestTimes, dc, 12, 0);
    // Size 12 sits at index 12 - 10 = 2. It has to be a size that survived the eviction; size 10
    // would be created anew.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fonts[2]);
    SelectObject(dc, original);
    DeleteDC(dc);

    FreeFontCache();
    EXPECT_EQ(GetObjectType(newest), 0u) << "freeing the cache deletes every font";
    EXPECT_EQ(GetObjectType(fonts[2]), 0u);
}

// Each row is one request made in a fresh context, read back both as the font record and as the
// face in use. Size 0 follows the scale factor, 12 * 144 / 72 = 24, and the height is stored
// negative, which in GDI means character height without internal leading. Style 7 sets the three
// style bits at once, so that row doesn't tell which bit is which.
TEST_F(GdiUtilities, FontRequestsTakeTheirSizeStyleAndFace)
{
    struct Case {
        const char* name;
        int16_t font;
        int16_t size;
        uint16_t style;
        int factor;
        const wchar_t* face;
        LONG height;
        LONG weight;
        BYTE italic, underline;
    } cases[] = {
        {"size 0 is 12 points at the scale", kTestTimes, 0, 0, 144, L"Times New Roman", -24, FW_NORMAL, 0, 0},
        {"size 0 at 100 %", kTestTimes, 0, 0, 72, L"Times New Roman", -12, FW_NORMAL, 0, 0},
        {"bold, italic and underline bits", kTestTahoma, 20, 7, 72, L"Tahoma", -20, FW_BOLD, 1, 1},
        {"index -1 means the first font", -1, 30, 0, 72, L"Corvina", -30, FW_NORMAL, 0, 0},
        {"an index past the list means the first font", kTestFontCount, 30, 0, 72, L"Corvina", -30, FW_NORMAL, 0, 0},
    };
    for (const Case& c : cases) {
        // The scale is global state, so each row sets its own before asking for a font.
        SetScaleFactor(c.factor);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
        // Callers restore a context with the returned handle, so it must be the very font that was
        // selected before.
        EXPECT_EQ(SelectScoreFont(c.font, dc, c.size, c.style), original) << c.name << ": returns the previous font";
        const LOGFONTW record = FontOf(GetCurrentObject(dc, OBJ_FONT));
        EXPECT_EQ(FaceIn(dc), c.face) << c.name;
        EXPECT_EQ(record.lfHeight, c.height) << c.name;
        EXPECT_EQ(record.lfWeight, c.weight) << c.name;
        EXPECT_EQ(record.lfItalic, c.italic) << c.name;
        EXPECT_EQ(record.lfUnderline, c.underline) << c.name;
        SelectObject(dc, original);
        DeleteDC(dc);
    }
}

TEST_F(GdiUtilities, MusicGlyphsAreCharactersOfThePrivateRangeAtTheirPoint)
{
    // Recording shows the character code and the reference point handed to GDI, which pixels alone
    // can't tell.
    MetafileRecorder emf;
    SelectMusicFont(emf.dc(), 24);
    DrawMusicGlyph(emf.dc(), 30, 40, 0xCF);
    DrawMusicGlyph(emf.dc(), -5, 7, 0x26);
    emf.Finish();
    const auto glyphs = emf.Of(EMR_EXTTEXTOUTW);
    ASSERT_EQ(glyphs.size(), 2u) << emf.Dump();
    // The glyph code is added to 0xF000, so 0xCF is sent as the character 0xF0CF.
    EXPECT_EQ(glyphs[0]->text, std::wstring(1, wchar_t(0xF0CF)));
    EXPECT_EQ(glyphs[0]->points[0].x, 30);
    EXPECT_EQ(glyphs[0]->points[0].y, 40);
    EXPECT_EQ(glyphs[1]->text, std::wstring(1, wchar_t(0xF026)));
    EXPECT_EQ(glyphs[1]->points[0].x, -5);

    // The music font has the glyph: a head leaves ink around its baseline.
    DibCanvas canvas(60, 60);
    // With baseline alignment the y of 30 is the baseline itself, which is why the head is
    // expected to have ink both above and below row 30.
    SetTextAlign(canvas.dc(), TA_BASELINE);
    SetBkMode(canvas.dc(), TRANSPARENT);
    HFONT previous = SelectMusicFont(canvas.dc(), 24);
    const int width = GetGlyphWidth(canvas.dc(), 0xCF);
    DrawMusicGlyph(canvas.dc(), 20, 30, 0xCF);
    SelectObject(canvas.dc(), previous);
    const RECT ink = canvas.InkBounds();
    EXPECT_GE(ink.left, 20);
    EXPECT_LT(ink.top, 30);
    EXPECT_GT(ink.bottom, 30);
    EXPECT_GT(width, 4);
    // The glyph width is an advance width and may include side bearings that leave no ink, hence
    // the tolerance of 2 pixels.
    EXPECT_NEAR(ink.right - ink.left, width, 2) << "the head is as wide as its glyph width";

    // Widths are advance widths: A + B + C, or the plain width of a font
    // without ABC widths (the stock system font is a raster font).
    HDC dc = CreateCompatibleDC(nullptr);
    // The null entry stands for the outline font, selected through the cache at size 30; the other
    // entry is the raster system font. GetCharWidth32W gives the advance for both kinds, so one
    // expectation fits the two.
    for (HGDIOBJ font : {static_cast<HGDIOBJ>(nullptr), GetStockObject(SYSTEM_FONT)}) {
        HGDIOBJ previousFont = font ? SelectObject(dc, font) : SelectScoreFont(kTestTimes, dc, 30, 0);
        INT advance = 0;
        GetCharWidth32W(dc, L'W', L'W', &advance);
        EXPECT_GT(advance, 0);
        EXPECT_EQ(GetGlyphWidth(dc, L'W'), advance) << (font ? "system font" : "Times New Roman");
        SelectObject(dc, previousFont);
    }
    DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// Colour display

TEST_F(GdiUtilities, AColourClassGivesPenTextAndBackgroundAndRestoringPutsThemBack)
{
    // A class number indexes the choices, and the choice picks the colour: class 2 leads to 14,
    // and the text background class to 12.
    ColorSettings& colors = *CurrentColors;
    colors.choice[2] = 14;                    // red
    colors.choice[kColorTextBackground] = 12;  // blue
    DibCanvas canvas(40, 20);
    HDC dc = canvas.dc();
    // Text and background get colours that aren't the defaults, so a restore that merely reset the
    // context would fail the comparison.
    SetTextColor(dc, RGB(0, 0x7F, 0));
    SetBkColor(dc, RGB(0xFF, 0xFF, 0));
    const DcState before = DcState::Of(dc);

    SelectObjectColor(dc, 2, 1);
    const HGDIOBJ colorPen = GetCurrentObject(dc, OBJ_PEN);
    LOGPEN pen = {};
    GetObjectW(colorPen, sizeof pen, &pen);
    EXPECT_EQ(pen.lopnColor, RGB(0xFF, 0, 0));
    EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(pen.lopnWidth.x, 1);
    EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(0, 0, 0xFF));
    DrawLineSegment(dc, 0, 5, 40, 5);
    EXPECT_EQ(canvas.Pixel(10, 5), RGB(0xFF, 0, 0)) << "lines take the class colour";
    // Moves the current position back to the origin, so the line just drawn can't make the two
    // snapshots differ.
    MoveToEx(dc, 0, 0, nullptr);

    RestoreObjectColor(dc);
    EXPECT_TRUE(DcState::Of(dc) == before) << DcState::Of(dc).Describe() << "\n" << before.Describe();
    // The pen has to leave the context before it can be deleted, so this also shows that the
    // restore did the two steps in that order.
    EXPECT_EQ(GetObjectType(colorPen), 0u) << "no colour pen is left";
    DrawLineSegment(dc, 0, 10, 40, 10);
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(0, 0, 0)) << "the context draws as before";

    // A second class in a row drops the first pen; without apply the kept
    // colours come back.
    SelectObjectColor(dc, 2, 1);
    const HGDIOBJ first = GetCurrentObject(dc, OBJ_PEN);
    SelectObjectColor(dc, kColorTextBackground, 1);
    EXPECT_EQ(GetObjectType(first), 0u);
    SelectObjectColor(dc, 0, 0);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), before.pen);
    EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0, 0)) << "the text colour kept by the second selection";
    RestoreObjectColor(dc);
}

TEST_F(GdiUtilities, ClassesAndChoicesPastTheTablesTakeColourZero)
{
    // Entry 0 gets a colour found nowhere else in the table below, so a fall back to it can't be
    // confused with a proper lookup. Class 20 goes through choice 9 to custom colour 9, while
    // class 21 holds choice 16, one past the last colour, and ends at entry 0.
    ColorSettings& colors = *CurrentColors;
    colors.custom[0] = RGB(1, 2, 3);
    colors.custom[9] = RGB(0, 0x7F, 0);
    colors.choice[20] = 9;
    colors.choice[21] = 16;
    colors.choice[22] = 255;
    colors.choice[77] = 9;
    struct Case {
        int colorClass;
        COLORREF expected;
    } cases[] = {
        {20, RGB(0, 0x7F, 0)},  // a row class within the table
        {77, RGB(0, 0x7F, 0)},  // the last class byte
        {78, RGB(1, 2, 3)},     // one past the choices: the 65th row
        {kColorFirstStaffRow + 200, RGB(1, 2, 3)},
        {255, RGB(1, 2, 3)},    // an event's damaged colour byte
        {-1, RGB(1, 2, 3)},
        {21, RGB(1, 2, 3)},     // choice 16: past the 16 colours
        {22, RGB(1, 2, 3)},
    };
    DibCanvas canvas(10, 10);
    for (const Case& c : cases) {
        EXPECT_EQ(ScoreClassColor(c.colorClass), c.expected) << "class " << c.colorClass;
        // The lookup and the selection are checked against the same value, so that neither can
        // treat an out-of-range class differently. Restoring in each round keeps one row's colours
        // from becoming the next row's saved state.
        SelectObjectColor(canvas.dc(), c.colorClass, 1);
        EXPECT_EQ(GetTextColor(canvas.dc()), c.expected) << "class " << c.colorClass;
        RestoreObjectColor(canvas.dc());
    }
}

// ---------------------------------------------------------------------------
// Device context set-up

TEST_F(GdiUtilities, PrinterMappingScalesTheViewportByThePrintPercent)
{
    // A percent of 0 counts as 100. With a dpi of 96, 50 percent gives a window extent of 96 and a
    // viewport extent of 48, so everything is drawn at half size.
    struct Case {
        uint16_t percent;
        int keep;
        int mapMode;
        int viewportOfDpi;   // percent of the dpi
    } cases[] = {
        {50, 0, MM_ANISOTROPIC, 50},
        {0, 0, MM_ANISOTROPIC, 100},
        {100, 0, MM_ANISOTROPIC, 100},
        {150, 0, MM_ANISOTROPIC, 150},
        {50, 1, MM_TEXT, 100},   // the mapping is kept
    };
    for (const Case& c : cases) {
        CurrentDocument->header.printScale = c.percent;
        HDC dc = CreateCompatibleDC(nullptr);
        // The larger of the two resolutions is expected on both axes, which keeps the scale equal
        // across and down.
        const int dpi = std::max(GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
        SetPrinterMapping(dc, c.keep);
        SIZE window = {}, viewport = {};
        GetWindowExtEx(dc, &window);
        GetViewportExtEx(dc, &viewport);
        EXPECT_EQ(GetMapMode(dc), c.mapMode) << c.percent;
        // TA_BASELINE is made of two bits, one of which is TA_BOTTOM, so the masked value is
        // compared whole; a non-zero result alone would also accept bottom alignment.
        EXPECT_EQ(GetTextAlign(dc) & TA_BASELINE, static_cast<UINT>(TA_BASELINE)) << c.percent;
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << c.percent;
        // When the mapping is kept the context stays in MM_TEXT, whose extents don't follow the
        // dpi, so there is nothing to compare.
        if (!c.keep) {
            EXPECT_EQ(window.cx, dpi) << c.percent;
            EXPECT_EQ(window.cy, dpi) << c.percent;
            EXPECT_EQ(viewport.cx, dpi * c.viewportOfDpi / 100) << c.percent;
            EXPECT_EQ(viewport.cy, dpi * c.viewportOfDpi / 100) << c.percent;
        }
        DeleteDC(dc);
    }
    SetPrinterMapping(nullptr, 0);   // nothing for no context
}

TEST_F(GdiUtilities, StockObjectsClippingAndOrderedRectangles)
{
    DibCanvas canvas(60, 60);
    HDC dc = canvas.dc();
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    // Puts a foreign pen in place so the call below has something to replace. Once the stock pen
    // is in, the red one is free to be deleted.
    SelectObject(dc, pen);
    SelectStockObjects(dc);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
    DeleteObject(pen);

    // A rectangle in logical units, clipped where it lands on the device.
    SetViewportOrgEx(dc, 10, 5, nullptr);
    const RECT logical = {0, 0, 20, 30};
    ClipToScoreRect(dc, &logical);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const RECT all = {0, 0, 60, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT ink = canvas.InkBounds();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 30);
    EXPECT_EQ(ink.bottom, 35);

    struct Case {
        int x0, y0, x1, y1;
        RECT expected;
    } cases[] = {
        {1, 2, 3, 4, {1, 2, 3, 4}},
        {3, 4, 1, 2, {1, 2, 3, 4}},
        {-5, 9, 7, -2, {-5, -2, 7, 9}},
        {6, 6, 6, 6, {6, 6, 6, 6}},
    };
    // Opposite corners may come in any order: (-5, 9) and (7, -2) give left -5, top -2, right 7,
    // bottom 9. Two equal corners give a rectangle of no size.
    for (const Case& c : cases) {
        RECT r;
        SetOrderedRect(&r, c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.x0 << ' ' << c.y0 << ' ' << c.x1 << ' ' << c.y1;
    }
}

// ---------------------------------------------------------------------------
// Bitmaps and palettes

// The pixels of the web-link picture as the resource holds them.
std::vector<COLORREF> WebLinkPixels(int* width, int* height)
{
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kWebLinkBitmap));
    std::vector<COLORREF> pixels;
    if (!bitmap)
        return pixels;
    BITMAP info;
    GetObjectW(bitmap, sizeof info, &info);
    *width = info.bmWidth;
    *height = info.bmHeight;
    // Going through a 32-bit canvas gives plain colours whatever depth the bitmap is stored in.
    DibCanvas copy(info.bmWidth, info.bmHeight);
    BlitBitmap(copy.dc(), bitmap, 0, 0, SRCCOPY);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            pixels.push_back(copy.Pixel(x, y));
    DeleteObject(bitmap);
    return pixels;
}

TEST_F(GdiUtilities, BitmapsAreCopiedWholeAndTheMaskedPictureKeepsTheBackgroundInItsWhite)
{
    int w = 0, h = 0;
    const std::vector<COLORREF> picture = WebLinkPixels(&w, &h);
    ASSERT_FALSE(picture.empty()) << "bitmap 2581 is among the program's resources";
    int white = 0;
    for (COLORREF c : picture)
        white += c == RGB(255, 255, 255) ? 1 : 0;
    // The picture needs both white and other pixels; otherwise the masking check would pass
    // without having tested one of the two cases.
    ASSERT_GT(white, 0);
    ASSERT_LT(white, w * h);

    // A paper that isn't white lets a white pixel copied by mistake be told from the background
    // showing through.
    const COLORREF paper = RGB(0xF0, 0xE0, 0x80);
    DibCanvas canvas(w + 20, h + 20, paper);
    HDC dc = canvas.dc();
    // Blits between monochrome and colour bitmaps use the text and background colours, so unusual
    // values here reveal a masked draw that changes them and doesn't put them back.
    SetTextColor(dc, RGB(0, 0x7F, 0));
    SetBkColor(dc, RGB(0x7F, 0, 0));
    const DcState before = DcState::Of(dc);
    DrawMaskedBitmap(dc, 5, 7);
    EXPECT_TRUE(DcState::Of(dc) == before) << DcState::Of(dc).Describe();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF source = picture[size_t(y * w + x)];
            const COLORREF expected = source == RGB(255, 255, 255) ? paper : source;
            wrong += canvas.Pixel(5 + x, 7 + y) == expected ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0) << "white pixels show the background, the others the picture";
    // White pixels leave the paper showing and aren't ink, so the rest of the picture is all that
    // may count. The canvas is 20 larger each way, which leaves a margin where stray drawing would
    // raise the number.
    EXPECT_EQ(canvas.CountInk(), w * h - white) << "nothing outside the picture";

    // Copied as a resource: every pixel, white included, at its place.
    canvas.Clear();
    DrawBitmapResource(dc, kWebLinkBitmap, 3, 2, SRCCOPY);
    EXPECT_EQ(canvas.Pixel(3, 2), picture[0]);
    EXPECT_EQ(canvas.Pixel(3 + w - 1, 2 + h - 1), picture.back());
    // With tinted paper even white pixels are ink, so the right edge is 3 + w whatever the last
    // column holds.
    EXPECT_EQ(canvas.InkBounds().right, 3 + w);
    // Nothing for a null bitmap or a missing resource.
    canvas.Clear();
    BlitBitmap(dc, nullptr, 0, 0, SRCCOPY);
    DrawBitmapResource(dc, 1, 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.CountInk(), 0);
}

// A count of 0 stands for the full table of the bit depth, so 4 bits give 16 entries; a smaller
// count is taken as it is, and 100000 is cut to 256. Depths without a table get the stock palette.
TEST_F(GdiUtilities, PalettesComeFromTheColourTable)
{
    struct Case {
        const char* name;
        WORD bits;
        DWORD used;
        int expected;   // entries; 0: the stock default palette
    } cases[] = {
        {"1 bit, table of 2", 1, 0, 2},
        {"4 bits, table of 16", 4, 0, 16},
        {"8 bits, 3 colours used", 8, 3, 3},
        {"8 bits, a count past any table", 8, 100000, 256},
        {"24 bits", 24, 0, 0},
        {"32 bits without a table", 32, 0, 0},
    };
    for (const Case& c : cases) {
        // Room for 256 entries is made in every case, so the table lies inside the block even when
        // the header claims far more colours.
        std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
        info->biSize = sizeof(BITMAPINFOHEADER);
        info->biBitCount = c.bits;
        info->biClrUsed = c.used;
        auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
        // RGBQUAD lists blue, green, red. Entry 15 has blue 15, green 240 and red 7, so channels
        // swapped on the way to the palette would be noticed.
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        HPALETTE palette = CreateScorePalette(info);
        ASSERT_NE(palette, nullptr) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(palette, GetStockObject(DEFAULT_PALETTE)) << c.name;
            // A stock palette has no entries from the table to compare and isn't the test's to
            // delete.
            continue;
        }
        // Without a buffer GetPaletteEntries returns the number of entries.
        EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), static_cast<UINT>(c.expected)) << c.name;
        PALETTEENTRY last = {};
        GetPaletteEntries(palette, c.expected - 1, 1, &last);
        const RGBQUAD& source = table[c.expected - 1];
        EXPECT_EQ(last.peRed, source.rgbRed) << c.name;
        EXPECT_EQ(last.peGreen, source.rgbGreen) << c.name;
        EXPECT_EQ(last.peBlue, source.rgbBlue) << c.name;
        EXPECT_EQ(last.peFlags, 0) << c.name;
        DeleteObject(palette);
    }
}

// ---------------------------------------------------------------------------
// Header tag texts

TEST_F(GdiUtilities, DateAndTimeFollowTheInternationalSettings)
{
    // The settings are global and the rows overwrite them, so a copy is put back before the
    // current date and time are formatted.
    const IntlSettingsRecord saved = IntlSettings;
    struct Case {
        WORD year, month, day, hour, minute, second;
        uint8_t dateOrder, clock;
        const wchar_t *dateSeparator, *timeSeparator;
        const wchar_t *date, *time;
    } cases[] = {
        {2009, 3, 9, 13, 5, 7, 1, 0, L"/", L":", L"9/03/09", L"1:05:07 PM"},
        {2009, 3, 9, 13, 5, 7, 0, 1, L"/", L":", L"3/09/09", L"13:05:07"},
        {2011, 12, 5, 0, 30, 0, 2, 0, L"-", L".", L"11-12-05", L"12.30.00 AM"},
        {2000, 1, 31, 12, 0, 59, 0, 0, L".", L":", L"1.31.00", L"12:00:59 PM"},
        {2023, 10, 2, 9, 5, 7, 1, 1, L"/", L".", L"2/10/23", L"09.05.07"},
    };
    // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day. The leading field
    // has no zero in front while the other two take two digits, so 9 March 2009 in order 1 is
    // 9/03/09. Clock 0 counts twelve hours, turning 0:30 into 12.30.00 AM and 13:05:07 into
    // 1:05:07 PM; clock 1 counts 24 and pads the hour to 09.
    for (const Case& c : cases) {
        IntlSettings.dateOrder = c.dateOrder;
        IntlSettings.clock = c.clock;
        wcscpy(IntlSettings.dateSeparator, c.dateSeparator);
        wcscpy(IntlSettings.timeSeparator, c.timeSeparator);
        SYSTEMTIME when = {};
        when.wYear = c.year;
        when.wMonth = c.month;
        when.wDay = c.day;
        when.wHour = c.hour;
        when.wMinute = c.minute;
        when.wSecond = c.second;
        wchar_t text[32];
        FormatDateText(when, text, 32);
        EXPECT_STREQ(text, c.date);
        FormatTimeText(when, text, 32);
        EXPECT_STREQ(text, c.time);
    }
    IntlSettings = saved;
    // The current date and time in the same form.
    wchar_t date[32], time[32];
    FormatCurrentDate(date, 32);
    FormatCurrentTime(time, 32);
    // Relies on the restored settings having a slash as the date separator and the twelve-hour
    // clock.
    EXPECT_EQ(std::count(date, date + wcslen(date), L'/'), 2) << date;
    EXPECT_TRUE(wcsstr(time, L" AM") || wcsstr(time, L" PM")) << time;
}

// ---------------------------------------------------------------------------
// Antialiased shapes

TEST_F(GdiUtilities, SmoothShapesDrawOutlineAndTranslucentFill)
{
    // The ellipse: black outline only, through GDI+ or, while dragging, GDI.
    for (int drag = 0; drag < 2; ++drag) {
        DragFeedbackFlag = static_cast<uint8_t>(drag);
        DibCanvas canvas(60, 50);
        const DcState before = DcState::Of(canvas.dc());
        DrawSmoothEllipse(canvas.dc(), 10, 10, 50, 40);
        EXPECT_TRUE(DcState::Of(canvas.dc()) == before) << drag;
        // GDI and GDI+ may round the outline differently, so each side may be off by one pixel.
        const RECT ink = canvas.InkBounds();
        EXPECT_NEAR(ink.left, 10, 1) << drag;
        EXPECT_NEAR(ink.right, 50, 1) << drag;
        EXPECT_NEAR(ink.top, 10, 1) << drag;
        EXPECT_NEAR(ink.bottom, 40, 1) << drag;
        // (30, 25) is the centre of the box from (10, 10) to (50, 40), the point farthest from the
        // outline.
        EXPECT_FALSE(canvas.IsInk(30, 25)) << drag << ": the inside is left as it was";
        EXPECT_EQ(canvas.CountOtherColors(RECT{0, 0, 60, 50}, RGB(0, 0, 0)), 0) << drag << ": hard black edges";

        MetafileRecorder emf;
        DrawSmoothEllipse(emf.dc(), 10, 10, 50, 40);
        emf.Finish();
        // The pixels are meant to look alike both ways, so the record type is what shows which way
        // was taken: an ellipse record while dragging, a polydraw record otherwise.
        EXPECT_EQ(emf.Count(drag ? EMR_ELLIPSE : EMR_POLYDRAW16), 1) << emf.Dump();
        EXPECT_EQ(emf.CreatedNotDeleted(), 0) << emf.Dump();
    }
    DragFeedbackFlag = 0;

    // The edit-handle fill: red at alpha 100 over the paper, always GDI+.
    for (int drag = 0; drag < 2; ++drag) {
        DragFeedbackFlag = static_cast<uint8_t>(drag);
        DibCanvas canvas(20, 20);
        FillSmoothRect(canvas.dc(), 5, 5, 10, 10);
        const COLORREF blended = canvas.Pixel(7, 7);
        EXPECT_EQ(GetRValue(blended), 255) << drag;
        // Over white paper, green and blue fall to 255 * (255 - 100) / 255 = 155, while red stays
        // at 255 because both layers have it full.
        EXPECT_NEAR(GetGValue(blended), 255 - 100, 2) << drag;
        EXPECT_NEAR(GetBValue(blended), 255 - 100, 2) << drag;
        // The last two arguments are the right and bottom edges, not a size: 5 to 10 is 5 pixels
        // each way, 25 in all. The same count for the blended colour shows that the edges aren't
        // softened.
        EXPECT_EQ(canvas.CountInk(), 25) << drag;
        EXPECT_EQ(canvas.CountColor(blended), 25) << drag;
        MetafileRecorder emf;
        FillSmoothRect(emf.dc(), 5, 5, 10, 10);
        emf.Finish();
        EXPECT_EQ(emf.Count(EMR_ALPHABLEND), 1) << emf.Dump();
    }
}

// ---------------------------------------------------------------------------
// Shared pens and brushes

TEST_F(GdiUtilities, DrawingToolsArePensAndBrushesOfTheirWidthsAndColours)
{
    // Has to run before the table below is built, since the table copies the handles out of the
    // shared variables.
    CreateDrawingTools();
    struct Pen {
        HPEN pen;
        UINT style;
        LONG width;
        COLORREF color;
    } pens[] = {
        {DottedPen, PS_DOT, 1, RGB(0, 0, 0)},      {SolidPens[0], PS_SOLID, 1, RGB(0, 0, 0)},
        {SolidPens[1], PS_SOLID, 2, RGB(0, 0, 0)}, {SolidPens[2], PS_SOLID, 3, RGB(0, 0, 0)},
        {SolidPens[3], PS_SOLID, 4, RGB(0, 0, 0)}, {SolidPens[4], PS_SOLID, 5, RGB(0, 0, 0)},
        {GreyPen, PS_SOLID, 1, RGB(192, 192, 192)},
    };
    for (const Pen& p : pens) {
        LOGPEN record = {};
        ASSERT_EQ(GetObjectW(p.pen, sizeof record, &record), static_cast<int>(sizeof record));
        EXPECT_EQ(record.lopnStyle, p.style) << p.width;
        EXPECT_EQ(record.lopnWidth.x, p.width);
        EXPECT_EQ(record.lopnColor, p.color) << p.width;
    }
    // The position in this list must match the index in StockBrushes. Handles can be compared
    // directly, because GetStockObject returns the same one each time.
    const int stock[kStockBrushCount] = {NULL_BRUSH, BLACK_BRUSH, WHITE_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, LTGRAY_BRUSH};
    for (int i = 0; i < kStockBrushCount; ++i)
        EXPECT_EQ(StockBrushes[i], GetStockObject(stock[i])) << i;
    LOGBRUSH face = {};
    ASSERT_EQ(GetObjectW(FaceBrush, sizeof face, &face), static_cast<int>(sizeof face));
    EXPECT_EQ(face.lbStyle, static_cast<UINT>(BS_SOLID));
    // The expected colour is read from the system at run time, as it depends on the user's theme.
    EXPECT_EQ(face.lbColor, GetSysColor(COLOR_3DFACE));
}

} // namespace
