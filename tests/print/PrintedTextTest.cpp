// What printing changes in measuring and page setup's drawing: music glyphs
// measured at their nominal size on the screen and scaled as printed; the
// margin rectangle of the Page Setup preview.
#include "PrinterFixture.h"

#include <vector>

#include "../render/DibCanvas.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// A StyledText of one run in one font and size.
std::vector<uint8_t> OneRunRecord(uint16_t font, uint16_t size, const std::u16string& text)
{
    std::vector<uint8_t> r = {1, 0, 1, 0, 0, 0, 0, 0,
                              static_cast<uint8_t>(font), static_cast<uint8_t>(font >> 8),
                              static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0};
    for (char16_t c : text) {
        r.push_back(static_cast<uint8_t>(c));
        r.push_back(static_cast<uint8_t>(c >> 8));
    }
    r.insert(r.end(), {0, 0, 0, 0});
    return r;
}

using PrintedTextTest = PrinterFixture;

TEST_F(PrintedTextTest, MusicGlyphsPrintAtTheirNominalWidthScaled)
{
    const std::u16string glyphs = {0xF026, 0xF0CF, 0xF0CF};
    auto* layout = new TextLayout();
    layout->rect[2] = 100000;
    std::vector<uint8_t> record = OneRunRecord(static_cast<uint16_t>(MusicFontIndex), 24, glyphs);
    ASSERT_EQ(MeasureStyledText(layout, record.data(), record.size(), 0), 1);

    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectScoreFont(MusicFontIndex, screen, 24, 0);
    SIZE nominal{};
    ASSERT_TRUE(GetTextExtentPoint32W(screen, reinterpret_cast<const wchar_t*>(glyphs.data()), 3, &nominal));
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(nominal.cx, 0);

    // At 300 dpi 24 points are 100 dots.
    SetScaleFactor(300);
    PrintingFlag = 1;
    HDC printerLike = CreateCompatibleDC(nullptr);
    TextRangeMetrics printed{};
    MeasureTextRange(printerLike, 0, 3, layout, &printed);
    EXPECT_EQ(printed.width, MulDiv(nominal.cx, 100, 24));
    EXPECT_GT(printed.ascent, 0);
    DeleteDC(printerLike);
    PrintingFlag = 0;
    SetScaleFactor(72);
    delete layout;
}

TEST_F(PrintedTextTest, ThePreviewsMarginRectangleIsDashedInTheHighlightColour)
{
    DibCanvas canvas(200, 200);
    ASSERT_TRUE(canvas.ok());
    RECT margins = {20, 30, 180, 170};
    EXPECT_EQ(PageSetupPaintHook(nullptr, WM_PSD_MARGINRECT, reinterpret_cast<WPARAM>(canvas.dc()),
                                 reinterpret_cast<LPARAM>(&margins)),
              1u);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int onEdge = 0;
    for (int x = 20; x < 180; ++x)
        onEdge += canvas.Pixel(x, 30) == highlight;
    EXPECT_GT(onEdge, 40);            // dashes ...
    EXPECT_LT(onEdge, 160);           // ... with gaps
    EXPECT_EQ(canvas.CountInk(RECT{22, 32, 178, 168}), 0);   // not filled
    // The other preview pictures are the dialog's own.
    canvas.Clear();
    EXPECT_EQ(PageSetupPaintHook(nullptr, WM_PSD_FULLPAGERECT, reinterpret_cast<WPARAM>(canvas.dc()),
                                 reinterpret_cast<LPARAM>(&margins)),
              0u);
    EXPECT_EQ(canvas.CountInk(), 0);
}

} // namespace
