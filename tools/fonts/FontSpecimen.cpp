// Draws a specimen sheet of the music faces into a bitmap file, for a person to look at:
//   font_specimen.exe <out.bmp>
// Every glyph of "Corvina" and "Stavio InkMusic" at staff size 24, each on a grey five-line staff
// whose bottom line is the glyph's baseline, labelled with its code; then the chord diagrams of
// "FretsA" and "FretsB" enlarged, with a two-staff sample of each music face. tools/fonts/specimen.sh
// runs it under Xvfb and makes a PNG.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 16;
constexpr int kCellW = 60, kCellH = 96;
constexpr int kMusicSize = 24;      // staff height in pixels
constexpr int kBaseline = 62;       // within a cell: the bottom staff line
constexpr int kGlyphX = 18;
constexpr int kTitleH = 34;
constexpr int kMargin = 10;

struct Sheet {
    int width = 0, height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
};

HFONT MakeFont(const wchar_t* face, int size, BYTE charset) {
    return CreateFontW(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

std::vector<unsigned> CodesOf(HDC dc, HFONT font) {
    std::vector<unsigned> codes;
    HGDIOBJ old = SelectObject(dc, font);
    for (unsigned c = 0x20; c <= 0xFF; ++c) {
        wchar_t ch = static_cast<wchar_t>(0xF000 + c);
        WORD index = 0xFFFF;
        if (GetGlyphIndicesW(dc, &ch, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF)
            codes.push_back(c);
    }
    SelectObject(dc, old);
    return codes;
}

void Text(HDC dc, HFONT font, int x, int y, const std::wstring& text, COLORREF color) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, color);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, old);
}

void Staff(HDC dc, int x0, int x1, int bottom, int space) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 5; ++i) {
        MoveToEx(dc, x0, bottom - i * space, nullptr);
        LineTo(dc, x1, bottom - i * space);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// One block: a title and a grid of cells, each with a staff, the glyph and its code.
int DrawBlock(HDC dc, int top, const wchar_t* title, const wchar_t* face, int size, HFONT label,
              HFONT heading, bool staff) {
    HFONT font = MakeFont(face, size, SYMBOL_CHARSET);
    const std::vector<unsigned> codes = CodesOf(dc, font);
    Text(dc, heading, kMargin, top + 24, title, RGB(0, 0, 0));
    int y = top + kTitleH;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int col = static_cast<int>(i % kColumns), row = static_cast<int>(i / kColumns);
        const int cx = kMargin + col * kCellW, cy = y + row * kCellH;
        if (staff) Staff(dc, cx + 4, cx + kCellW - 4, cy + kBaseline, size / 4);
        wchar_t code[8];
        std::swprintf(code, 8, L"%02X", codes[i]);
        Text(dc, label, cx + 4, cy + kCellH - 8, code, RGB(0, 0, 160));
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        const wchar_t ch = static_cast<wchar_t>(0xF000 + codes[i]);
        TextOutW(dc, cx + kGlyphX, cy + kBaseline, &ch, 1);
        SelectObject(dc, old);
    }
    DeleteObject(font);
    const int rows = static_cast<int>((codes.size() + kColumns - 1) / kColumns);
    return y + rows * kCellH;
}

// Width of a music glyph as the renderer measures it (A + B + C of the code itself).
int GlyphWidth(HDC dc, unsigned code) {
    ABC abc = {};
    if (!GetCharABCWidthsW(dc, code, code, &abc)) return 0;
    return abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
}

void Glyph(HDC dc, int x, int y, unsigned code) {
    const wchar_t ch = static_cast<wchar_t>(0xF000 + code);
    TextOutW(dc, x, y, &ch, 1);
}

// A two-staff system put together the way the drawing code places the glyphs: staff segments,
// clefs, key and time signatures, notes with a ledger line, accidentals, a dot, a rest, barlines,
// repeat dots and a brace. Staff position p lies at bottom line - (p - 2) * space / 2.
int DrawSampleSystem(HDC dc, int top, const wchar_t* title, const wchar_t* face, HFONT heading) {
    const int size = kMusicSize, space = size / 4;
    Text(dc, heading, kMargin, top + 24, title, RGB(0, 0, 0));
    HFONT music = MakeFont(face, size, SYMBOL_CHARSET);
    HGDIOBJ old = SelectObject(dc, music);
    SetTextColor(dc, RGB(0, 0, 0));
    const int x0 = kMargin + 40, x1 = kMargin + 560;
    const int bottoms[2] = {top + 90, top + 150};
    for (int staff = 0; staff < 2; ++staff) {
        const int b = bottoms[staff];
        auto y = [&](int p) { return b - (p - 2) * space / 2; };
        const int g = GlyphWidth(dc, 0x3D);
        for (int x = x0; x <= x1 - g; x += g) Glyph(dc, x, b, 0x3D);
        Glyph(dc, x1 - g, b, 0x3D);
        Glyph(dc, x0 + 6, y(staff == 0 ? 2 : 2), staff == 0 ? 0x26 : 0x3F);
        const int sharps[2][2] = {{10, 7}, {8, 5}};  // D major: F and C sharps
        int x = x0 + 36;
        for (int p : sharps[staff]) {
            Glyph(dc, x, y(p), 0x23);
            x += space;
        }
        x += space;
        Glyph(dc, x, y(8), 0x34);
        Glyph(dc, x, y(4), 0x34);
        x += 24;
        const int head = GlyphWidth(dc, 0xCF);
        if (staff == 0) {
            const int notes[] = {4, 6, 8, 12};
            for (int p : notes) {
                if (p > 11) Glyph(dc, x - (GlyphWidth(dc, 0x5F) - head) / 2, y(12), 0x5F);
                Glyph(dc, x, y(p), p >= 6 ? 0x51 : 0x71);
                x += 26;
            }
            Glyph(dc, x - GlyphWidth(dc, 0x62) - 2, y(5), 0x62);
            Glyph(dc, x, y(5), 0x68);
            Glyph(dc, x + head + space / 2, y(5), 0x2E);
            x += 40;
            Glyph(dc, x, y(6), 0xCE);
            Glyph(dc, x + 20, y(9), 0x65);
            Glyph(dc, x - 6, y(-2), 0x46);
        } else {
            Glyph(dc, x, y(6), 0x77);
            x += 44;
            Glyph(dc, x, y(8), 0xB7);
            Glyph(dc, x + 30, y(6), 0xEE);
        }
        Glyph(dc, x0 + 300, b, 0x6C);
        Glyph(dc, x0 + 320, b, 0x5D);
        const int end = x1 + 1 - GlyphWidth(dc, 0xD3);
        Glyph(dc, end, b, 0xD3);
        Glyph(dc, end, b, 0x7B);
    }
    // System start line and brace from the first staff's top line to the second's bottom line.
    const int y0 = bottoms[0] - size, y1 = bottoms[1];
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x0, y1);
    const int braceSize = (y1 - y0 + 2) / 4;
    HFONT brace = MakeFont(face, braceSize, SYMBOL_CHARSET);
    SelectObject(dc, brace);
    const int w = GlyphWidth(dc, 0xA7);
    Glyph(dc, x0 - 1 - w, y0 + braceSize, 0xA7);
    Glyph(dc, x0 - 1 - w, y1 - braceSize - 1, 0xEA);
    SelectObject(dc, old);
    DeleteObject(brace);
    DeleteObject(music);
    return top + 180;
}

bool WriteBmp(const Sheet& sheet, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(sheet.width) * 4;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + rowBytes * static_cast<std::uint32_t>(sheet.height);
    ih.biSize = sizeof ih;
    ih.biWidth = sheet.width;
    ih.biHeight = sheet.height;  // rows bottom-up, as BMP readers expect
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    bool ok = std::fwrite(&fh, sizeof fh, 1, file) == 1 && std::fwrite(&ih, sizeof ih, 1, file) == 1;
    for (int row = sheet.height - 1; ok && row >= 0; --row)
        ok = std::fwrite(sheet.bits + static_cast<size_t>(row) * sheet.width, rowBytes, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_specimen <out.bmp>\n");
        return 2;
    }
    Sheet sheet;
    sheet.width = 2 * kMargin + kColumns * kCellW;
    sheet.height = 3200;
    sheet.dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = sheet.width;
    info.bmiHeader.biHeight = -sheet.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    sheet.bitmap = sheet.dc ? CreateDIBSection(sheet.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!sheet.bitmap) {
        std::fprintf(stderr, "font_specimen: no bitmap\n");
        return 1;
    }
    sheet.bits = static_cast<std::uint32_t*>(bits);
    HGDIOBJ oldBitmap = SelectObject(sheet.dc, sheet.bitmap);
    PatBlt(sheet.dc, 0, 0, sheet.width, sheet.height, WHITENESS);
    SetTextAlign(sheet.dc, TA_BASELINE | TA_LEFT);
    SetBkMode(sheet.dc, TRANSPARENT);

    HFONT label = MakeFont(L"Tahoma", 11, DEFAULT_CHARSET);
    HFONT heading = MakeFont(L"Tahoma", 18, DEFAULT_CHARSET);
    int y = DrawBlock(sheet.dc, 0, L"Corvina, staff size 24", L"Corvina", kMusicSize, label, heading, true);
    y = DrawBlock(sheet.dc, y, L"Stavio InkMusic, staff size 24", L"Stavio InkMusic", kMusicSize, label,
                  heading, true);
    y = DrawSampleSystem(sheet.dc, y, L"Corvina in use", L"Corvina", heading);
    y = DrawSampleSystem(sheet.dc, y, L"Stavio InkMusic in use", L"Stavio InkMusic", heading);
    y = DrawBlock(sheet.dc, y, L"FretsA and FretsB (drawn at 30 in scores), size 56", L"FretsA", 56, label, heading, false);
    y = DrawBlock(sheet.dc, y - kTitleH + 4, L"", L"FretsB", 56, label, heading, false);
    Text(sheet.dc, heading, kMargin, y + 30, L"Handwriting text faces", RGB(0, 0, 0));
    HFONT script = MakeFont(L"Stavio InkScript", 24, DEFAULT_CHARSET);
    HFONT cased = MakeFont(L"Stavio InkScript Cased", 24, DEFAULT_CHARSET);
    Text(sheet.dc, script, kMargin, y + 64, L"Stavio InkScript: Allegro con brio, Cmaj7 (b9)", RGB(0, 0, 0));
    Text(sheet.dc, cased, kMargin, y + 98, L"Stavio InkScript Cased: Allegro con brio, Cmaj7 (b9)",
         RGB(0, 0, 0));
    DeleteObject(script);
    DeleteObject(cased);
    DeleteObject(label);
    DeleteObject(heading);
    GdiFlush();
    sheet.height = y + 116 < sheet.height ? y + 116 : sheet.height;
    const bool ok = WriteBmp(sheet, argv[1]);
    SelectObject(sheet.dc, oldBitmap);
    DeleteObject(sheet.bitmap);
    DeleteDC(sheet.dc);
    if (!ok) {
        std::fprintf(stderr, "font_specimen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
