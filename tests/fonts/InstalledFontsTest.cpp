// The faces the program looks up by name at start-up are installed in the Wine prefix as TrueType
// families, and the Windows text faces resolve to open fonts with the same metrics.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "GlyphCanvas.h"

namespace {

struct Family {
    DWORD type = 0;
    BYTE charset = 0;
};

// GDI calls this once per style and charset of a family, so the type bits of repeated calls are
// merged into one entry. Returning 1 keeps the enumeration going.
int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto& families = *reinterpret_cast<std::map<std::wstring, Family>*>(param);
    Family& family = families[font->lfFaceName];
    family.type |= type;
    // A symbol charset wins over whatever was seen before; otherwise the first non-zero charset
    // stays. Reports of 0, 204, SYMBOL_CHARSET, 204 leave 0, 204, SYMBOL_CHARSET, SYMBOL_CHARSET
    // in turn.
    if (family.charset == 0 || font->lfCharSet == SYMBOL_CHARSET) family.charset = font->lfCharSet;
    return 1;
}

std::map<std::wstring, Family> EnumerateFamilies() {
    std::map<std::wstring, Family> families;
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW query = {};
    // DEFAULT_CHARSET with an empty face name asks for every family in every charset.
    query.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &query, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    DeleteDC(dc);
    return families;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? static_cast<char>(ch) : '?';
    return out;
}

// Measuring needs a selected font but no drawing, so a tiny bitmap is enough. A canvas or font
// failure gives an extent of zero by zero.
SIZE TextExtent(const std::wstring& face, int size, const std::wstring& text) {
    GlyphCanvas canvas(8, 8);
    SIZE extent = {0, 0};
    if (canvas.ok() && canvas.SelectFace(face, size, DEFAULT_CHARSET)) {
        GetTextExtentPoint32W(canvas.dc(), text.c_str(), static_cast<int>(text.size()), &extent);
    }
    return extent;
}

}  // namespace

TEST(InstalledFonts, EveryFaceLookedUpAtStartUpIsATrueTypeFamily) {
    struct Row {
        const wchar_t* face;
        bool symbol;
    };
    const Row rows[] = {
        {L"Corvina", true},          {L"FretsA", true},           {L"FretsB", true},
        {L"FretsC", true},           {L"Times New Roman", false}, {L"Tahoma", false},
        {L"Stavio InkMusic", true},  {L"Stavio InkScript", false}, {L"Stavio InkScript Cased", false},
    };
    const auto families = EnumerateFamilies();
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.face));
        auto it = families.find(row.face);
        // Stops the test here, because the checks below dereference the iterator.
        ASSERT_NE(it, families.end()) << "not enumerated";
        EXPECT_TRUE(it->second.type & TRUETYPE_FONTTYPE) << "not a TrueType family";
        // Only the symbol rows pin the charset; for the text faces any reported charset passes.
        if (row.symbol) {
            EXPECT_EQ(it->second.charset, SYMBOL_CHARSET) << "not a symbol font";
        }
    }
}

TEST(InstalledFonts, EachFaceIsSelectedByItsOwnName) {
    const struct {
        const wchar_t* face;
        BYTE charset;
    } rows[] = {
        {L"Corvina", SYMBOL_CHARSET},         {L"Stavio InkMusic", SYMBOL_CHARSET},
        {L"FretsA", SYMBOL_CHARSET},          {L"FretsB", SYMBOL_CHARSET},
        {L"FretsC", SYMBOL_CHARSET},          {L"Stavio InkScript", DEFAULT_CHARSET},
        {L"Stavio InkScript Cased", DEFAULT_CHARSET}, {L"Times New Roman", DEFAULT_CHARSET},
        {L"Tahoma", DEFAULT_CHARSET},
    };
    GlyphCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.face));
        ASSERT_TRUE(canvas.SelectFace(row.face, 24, row.charset));
        // CreateFontW succeeds even for a missing face, since GDI substitutes another when the
        // font is selected. Comparing the selected name is what proves the face is installed.
        EXPECT_EQ(canvas.SelectedFace(), row.face);
        TEXTMETRICW metrics = {};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
        EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_TRUETYPE);
    }
}

TEST(InstalledFonts, TimesNewRomanHasTheMetricsOfLiberationSerif) {
    const std::wstring sample = L"The quick brown fox jumps over the lazy dog 0123456789";
    for (int size : {12, 24, 100}) {
        SCOPED_TRACE(size);
        const SIZE times = TextExtent(L"Times New Roman", size, sample);
        const SIZE liberation = TextExtent(L"Liberation Serif", size, sample);
        // Without this, two failed measurements would both be zero and the comparisons below would
        // pass.
        EXPECT_GT(times.cx, 0);
        EXPECT_EQ(times.cx, liberation.cx);
        EXPECT_EQ(times.cy, liberation.cy);
    }
}

TEST(InstalledFonts, HandwritingFacesDrawText) {
    GlyphCanvas canvas(200, 80);
    ASSERT_TRUE(canvas.ok());
    for (const wchar_t* face : {L"Stavio InkScript", L"Stavio InkScript Cased"}) {
        SCOPED_TRACE(Narrow(face));
        ASSERT_TRUE(canvas.SelectFace(face, 24, DEFAULT_CHARSET));
        for (wchar_t ch : std::wstring(L"AaGg7#")) {
            const InkBox ink = canvas.Draw(ch, 20, 50);
            EXPECT_GT(ink.count, 0) << "no ink for " << static_cast<char>(ch);
            // Ink bounds are relative to the baseline, so up to 8 pixels below it are allowed, a
            // third of the 24-pixel size. That leaves room for the descender of g.
            EXPECT_LE(ink.bottom, 8) << "stands on the baseline";
        }
    }
}
