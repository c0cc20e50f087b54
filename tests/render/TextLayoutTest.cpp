// Styled text layout: lines that fit the rectangle and break at word starts,
// words too wide for it, hard line ends, stored line ends kept, and the
// record written back with its line ends marked.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "frame/Frame.h"
#include "render/Render.h"

namespace {

// A StyledText of one run and one style (font 0, 12 points) holding the text,
// with a spare word after the NUL.
std::vector<uint8_t> Record(const std::u16string& text)
{
    std::vector<uint8_t> r = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0};
    for (char16_t c : text) {
        r.push_back(static_cast<uint8_t>(c));
        r.push_back(static_cast<uint8_t>(c >> 8));
    }
    r.insert(r.end(), {0, 0, 0, 0});
    return r;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { layout = new TextLayout(); }
    void TearDown() override { delete layout; }

    // Width of a text in the font the layout measures with.
    int Width(const std::u16string& text)
    {
        std::vector<uint8_t> r = Record(text);
        layout->rect[2] = 10000;
        EXPECT_EQ(MeasureStyledText(layout, r.data(), r.size(), 0), 1);
        return layout->lineWidths[0];
    }

    int Load(const std::u16string& text, int width, int keepBreaks = 0)
    {
        std::vector<uint8_t> r = Record(text);
        layout->rect[0] = 0;
        layout->rect[2] = width;
        return MeasureStyledText(layout, r.data(), r.size(), keepBreaks);
    }

    std::vector<int> Starts() const
    {
        return std::vector<int>(layout->lineStarts, layout->lineStarts + layout->lineCount);
    }

    TextLayout* layout = nullptr;
};

TEST_F(TextLayoutTest, LinesBreakAtWordStartsWithinTheWidth)
{
    const std::u16string text = u"one two three four five six";
    const int width = Width(u"one two ") + 1;
    ASSERT_GT(width, 1);
    ASSERT_EQ(Load(text, width), 1);
    ASSERT_GT(layout->lineCount, 2);
    for (int i = 0; i < layout->lineCount; ++i) {
        EXPECT_LE(layout->lineWidths[i], width) << "line " << i;
        EXPECT_GT(layout->lineHeights[i], 0) << "line " << i;
        if (i > 0) {
            EXPECT_EQ(text[layout->lineStarts[i] - 1], u' ') << "line " << i << " starts a word";
            EXPECT_NE(text[layout->lineStarts[i]], u' ') << "line " << i;
        }
    }
    EXPECT_EQ(layout->lineStarts[1], 8) << "\"one two \" fits the first line";
}

TEST_F(TextLayoutTest, AWordWiderThanTheRectangleIsBrokenInside)
{
    const int width = Width(u"abc") + 1;
    ASSERT_EQ(Load(u"abcdefghij", width), 1);
    ASSERT_GT(layout->lineCount, 2);
    int previous = -1;
    for (int i = 0; i < layout->lineCount; ++i) {
        EXPECT_GT(int(layout->lineStarts[i]), previous) << "at least one character per line";
        previous = layout->lineStarts[i];
        EXPECT_LE(layout->lineWidths[i], width) << "line " << i;
    }

    ASSERT_EQ(Load(u"abcdefghij", 1), 1);
    EXPECT_EQ(layout->lineCount, 10) << "one character a line when none fits";
}

TEST_F(TextLayoutTest, HardAndStoredLineEnds)
{
    ASSERT_EQ(Load(u"ab\r\ncd", 10000), 1);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 4}));

    ASSERT_EQ(Load(u"", 10000), 1);
    EXPECT_EQ(layout->lineCount, 0);

    // Stored line ends are kept, whatever the width; they are not text.
    ASSERT_EQ(Load(u"one\x04two three\x04", 1, 1), 1);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 3}));
    EXPECT_EQ(layout->length, 12);
    // Without keep-breaks they are dropped and the text is wrapped afresh.
    ASSERT_EQ(Load(u"one\x04two three\x04", 10000, 0), 1);
    EXPECT_EQ(Starts(), (std::vector<int>{0}));
}

TEST_F(TextLayoutTest, StoredTextKeepsItsLines)
{
    const int width = Width(u"one two ") + 1;
    ASSERT_EQ(Load(u"one two three\r\nfour five six", width), 1);
    const std::vector<int> wrapped = Starts();
    ASSERT_GT(wrapped.size(), 2u);

    std::vector<uint8_t> stored(4096);
    const size_t size = CopyStyledText(stored.data(), stored.size(), layout);
    ASSERT_GT(size, 0u);
    int marks = 0;
    for (size_t at = 14; at + 1 < size; at += 2)
        marks += stored[at] == 4 && stored[at + 1] == 0;
    EXPECT_EQ(marks, int(wrapped.size()) - 1) << "every line but the one ending in CR LF";

    layout->rect[2] = 1;
    ASSERT_EQ(MeasureStyledText(layout, stored.data(), size, 1), 1);
    EXPECT_EQ(Starts(), wrapped);

    EXPECT_EQ(CopyStyledText(stored.data(), 20, layout), 0u) << "too small a buffer takes nothing";
}

TEST_F(TextLayoutTest, DamagedRecordsAreRefused)
{
    std::vector<uint8_t> r = Record(u"abc");
    r[0] = 0xFF;
    r[1] = 0x7F;   // runs far past the record
    EXPECT_EQ(MeasureStyledText(layout, r.data(), r.size(), 0), 0);
    std::vector<uint8_t> unterminated = Record(u"abcdef");
    unterminated.resize(unterminated.size() - 8);   // no NUL within the record
    layout->rect[2] = 10000;
    ASSERT_EQ(MeasureStyledText(layout, unterminated.data(), unterminated.size(), 0), 1);
    EXPECT_EQ(layout->length, 4);
}

// Measuring remembers the line heights, ascents and advance widths of the
// fonts it has seen; the lines it finds must be those GDI measures for the
// same texts in a context of its own.
TEST_F(TextLayoutTest, RememberedFontMetricsMeasureAsGdiDoes)
{
    const wchar_t* faces[] = {L"Arial", L"Times New Roman", L"Courier New", L"Tahoma"};
    // The program's font list for this test only, given back however it ends.
    struct ListBack {
        HGLOBAL list = FontList;
        int16_t count = FontListCount;
        ~ListBack()
        {
            FreeFontCache();
            GlobalFree(FontList);
            FontList = list;
            FontListCount = count;
        }
    } back;
    FontList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof faces / sizeof *faces * sizeof(LOGFONTW));
    auto* fonts = static_cast<LOGFONTW*>(GlobalLock(FontList));
    for (size_t i = 0; i < sizeof faces / sizeof *faces; ++i) {
        wcscpy(fonts[i].lfFaceName, faces[i]);
        fonts[i].lfCharSet = ANSI_CHARSET;
    }
    GlobalUnlock(FontList);
    FontListCount = 4;

    struct Style {
        uint16_t font, size, bits;
    };
    struct Case {
        const char* name;
        std::vector<Style> styles;   // run i uses style i and starts at i x the text length / runs
        std::u16string text;
        int width;
    } cases[] = {
        {"plain", {{0, 12, 0}}, u"Allegro con brio, ma non troppo e molto espressivo", 150},
        {"bold italic", {{1, 14, 3}}, u"Andante cantabile e sostenuto, sempre legato", 120},
        {"two faces", {{2, 10, 0}, {3, 18, 4}}, u"Tempo primo poco a poco accelerando", 100},
        {"beyond Latin-1", {{1, 12, 0}}, u"Caf\u00e9 cr\u00e8me \u2014 \u00abpi\u00f9 mosso\u00bb \u2026 \u0141\u00f3d\u017a", 90},
        {"size 0 and a font past the list", {{9, 0, 1}}, u"ritardando molto", 60},
        {"one word wider than the frame", {{0, 24, 0}}, u"Prestissimo", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t runs = c.styles.size();
        std::vector<uint8_t> r;
        auto put = [&](uint16_t v) {
            r.push_back(static_cast<uint8_t>(v));
            r.push_back(static_cast<uint8_t>(v >> 8));
        };
        put(static_cast<uint16_t>(runs));
        put(static_cast<uint16_t>(runs));
        for (size_t i = 0; i < runs; ++i) {
            put(static_cast<uint16_t>(i * c.text.size() / runs));
            put(static_cast<uint16_t>(i));
        }
        for (const Style& style : c.styles) {
            put(style.font);
            put(style.size);
            put(style.bits);
        }
        for (char16_t ch : c.text)
            put(static_cast<uint16_t>(ch));
        put(0);
        put(0);

        // Twice: the second time every width comes from what was remembered.
        for (int pass = 0; pass < 2; ++pass) {
            layout->rect[0] = 0;
            layout->rect[2] = c.width;
            ASSERT_EQ(MeasureStyledText(layout, r.data(), r.size(), 0), 1);
            ASSERT_GT(layout->lineCount, 0);
            auto* gdi = new TextLayout(*layout);
            HDC dc = CreateCompatibleDC(nullptr);
            LayoutStyledText(gdi, dc);
            DeleteDC(dc);
            ASSERT_EQ(gdi->lineCount, layout->lineCount);
            for (int line = 0; line < layout->lineCount; ++line) {
                EXPECT_EQ(gdi->lineStarts[line], layout->lineStarts[line]) << "line " << line;
                EXPECT_EQ(gdi->lineWidths[line], layout->lineWidths[line]) << "line " << line;
                EXPECT_EQ(gdi->lineHeights[line], layout->lineHeights[line]) << "line " << line;
                EXPECT_EQ(gdi->lineAscents[line], layout->lineAscents[line]) << "line " << line;
            }
            delete gdi;
        }
    }

}

} // namespace
