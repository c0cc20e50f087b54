/*
 * Wraps a memory DC with a 32-bit DIB section so the pixels GDI draws can be read straight from
 * memory. The constructor sets bits_ last, so a non-null value means every earlier step succeeded.
 * A caller selects a face, then Draw whitens the bitmap, outputs one character and has Ink scan
 * the pixels.
 */
#include "GlyphCanvas.h"

#include <climits>

GlyphCanvas::GlyphCanvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return;
    oldBitmap_ = SelectObject(dc_, bitmap_);
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    bits_ = static_cast<std::uint32_t*>(bits);
}

// GDI objects must not be deleted while selected, so each original object goes back into the DC
// before its replacement is deleted, and the DC goes last.
GlyphCanvas::~GlyphCanvas() {
    if (font_) {
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
    }
    if (bitmap_) {
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
    }
    if (dc_) DeleteDC(dc_);
}

bool GlyphCanvas::SelectFace(const std::wstring& face, int size, BYTE charset) {
    HFONT font = CreateFontW(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
    if (!font) return false;
    HGDIOBJ previous = SelectObject(dc_, font);
    // Only the first call saves the DC's original font; later calls delete the font just replaced.
    if (font_) {
        DeleteObject(font_);
    } else {
        oldFont_ = previous;
    }
    font_ = font;
    return true;
}

std::wstring GlyphCanvas::SelectedFace() const {
    wchar_t name[LF_FACESIZE] = {};
    if (GetTextFaceW(dc_, LF_FACESIZE, name) == 0) return std::wstring();
    return name;
}

InkBox GlyphCanvas::Draw(wchar_t ch, int x, int y) {
    if (!bits_) return InkBox();
    // GDI may batch drawing calls, so the queue is flushed before pixels are touched directly, and
    // again before they are read.
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = 0x00FFFFFF;
    ExtTextOutW(dc_, x, y, 0, nullptr, &ch, 1, nullptr);
    GdiFlush();
    return Ink(x, y);
}

InkBox GlyphCanvas::Ink(int x, int y) const {
    InkBox box;
    box.left = box.top = INT_MAX;
    box.right = box.bottom = INT_MIN;
    for (int row = 0; row < height_; ++row) {
        for (int col = 0; col < width_; ++col) {
            if ((bits_[row * width_ + col] & 0x00FFFFFF) == 0x00FFFFFF) continue;
            ++box.count;
            // Offsets from the origin keep the hash independent of where the character was drawn;
            // negative rows wrap in unsigned arithmetic.
            const std::uint64_t position = static_cast<std::uint64_t>(row - y) * 4099u + (col - x);
            box.shape = (box.shape ^ position) * 1099511628211u;
            if (col < box.left) box.left = col;
            if (col > box.right) box.right = col;
            if (row < box.top) box.top = row;
            if (row > box.bottom) box.bottom = row;
        }
    }
    if (box.count == 0) return InkBox();
    box.left -= x;
    box.right -= x;
    box.top -= y;
    box.bottom -= y;
    return box;
}
