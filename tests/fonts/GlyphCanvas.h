// A memory bitmap to draw single characters of an installed font into and measure their ink.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Ink of a drawing, relative to the point the character was drawn at (its baseline origin);
// negative y is above the baseline. Empty when count is 0.
struct InkBox {
    int count = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive pixel bounds
    std::uint64_t shape = 0;                        // hash of the inked pixels' positions
};

class GlyphCanvas {
public:
    GlyphCanvas(int width, int height);
    ~GlyphCanvas();
    GlyphCanvas(const GlyphCanvas&) = delete;
    GlyphCanvas& operator=(const GlyphCanvas&) = delete;

    bool ok() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }

    // Selects the face at a height of `size` pixels per em (the way the program asks for it).
    // Returns false when no font could be made; the face actually selected is in SelectedFace().
    bool SelectFace(const std::wstring& face, int size, BYTE charset);
    std::wstring SelectedFace() const;

    // Clears the bitmap, draws one character with its baseline origin at (x, y) and returns its ink.
    InkBox Draw(wchar_t ch, int x, int y);

private:
    InkBox Ink(int x, int y) const;

    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};
