/*
 * Draws with GDI into a 32-bit memory bitmap and reads the same pixels straight from memory, so
 * tests can check what was painted. Drawing goes through the device context, while the probes read
 * the pixel array that the bitmap shares with it. GDI may still be holding batched calls, so each
 * public probe flushes first and then uses the unflushed helpers. A pixel counts as ink when it
 * differs from the current paper colour, so changing the paper changes what the counts mean.
 * Captured windows land in the same array, and it can be saved as a PNG.
 */
#include "DibCanvas.h"

#include "PngWriter.h"

#include "../common/MessagePump.h"

namespace {

// The DIB keeps red in the high byte and COLORREF keeps it in the low one: RGB(255, 0, 0) is
// 0x000000FF and is stored as 0x00FF0000.
uint32_t ToPixel(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }
COLORREF ToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

} // namespace

DibCanvas::DibCanvas(int width, int height, COLORREF paper) : width_(width), height_(height), paper_(paper)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // After a failure bits_ stays null, which ok() reports and the probes test; the destructor
    // still frees whichever handle was made.
    if (!dc_ || !bitmap_)
        return;
    bits_ = static_cast<uint32_t*>(bits);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    Clear();
}

DibCanvas::~DibCanvas()
{
    if (dc_) {
        // A bitmap can't be deleted while selected in a context, so the old one goes back first.
        if (oldBitmap_)
            SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
}

void DibCanvas::Clear()
{
    if (!bits_)
        return;
    GdiFlush();
    const uint32_t p = ToPixel(paper_);
    for (int i = 0; i < width_ * height_; ++i)
        bits_[i] = p;
}

void DibCanvas::Clear(COLORREF paper)
{
    paper_ = paper;
    Clear();
}

COLORREF DibCanvas::Pixel(int x, int y) const
{
    GdiFlush();
    return At(x, y);
}

COLORREF DibCanvas::At(int x, int y) const
{
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return CLR_INVALID;
    return ToColor(bits_[y * width_ + x]);
}

bool DibCanvas::IsInk(int x, int y) const
{
    GdiFlush();
    return Ink(x, y);
}

bool DibCanvas::Ink(int x, int y) const
{
    const COLORREF c = At(x, y);
    return c != CLR_INVALID && c != paper_;
}

int DibCanvas::CountInk(const RECT& area) const
{
    // One flush serves the whole scan; calling IsInk here would flush for every pixel.
    GdiFlush();
    int count = 0;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height_; ++y)
        for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width_; ++x)
            count += Ink(x, y) ? 1 : 0;
    return count;
}

int DibCanvas::CountInk() const { return CountInk(RECT{0, 0, width_, height_}); }

int DibCanvas::CountColor(COLORREF color) const
{
    GdiFlush();
    int count = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            count += At(x, y) == color ? 1 : 0;
    return count;
}

RECT DibCanvas::InkBounds() const
{
    GdiFlush();
    // Starts inside out so that the first ink pixel sets all four sides: ink only at (3, 4) gives
    // {3, 4, 4, 5}.
    RECT box = {width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Ink(x, y)) {
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
            }
    // Any ink makes right at least 1, so 0 means none was found.
    if (box.right == 0)
        return RECT{0, 0, 0, 0};
    return box;
}

int DibCanvas::CountOtherColors(const RECT& area, COLORREF ink) const
{
    GdiFlush();
    int count = 0;
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height_; ++y)
        for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width_; ++x) {
            const COLORREF c = At(x, y);
            count += c != paper_ && c != ink ? 1 : 0;
        }
    return count;
}

bool DibCanvas::CaptureWindow(HWND window)
{
    HDC source = GetDC(window);
    if (!source)
        return false;
    const bool ok = BitBlt(dc_, 0, 0, width_, height_, source, 0, 0, SRCCOPY) != 0;
    ReleaseDC(window, source);
    GdiFlush();
    return ok;
}

std::unique_ptr<DibCanvas> DibCanvas::CaptureRaised(HWND window, bool* captured)
{
    RECT client;
    GetClientRect(window, &client);
    auto canvas = std::make_unique<DibCanvas>(client.right, client.bottom);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // RDW_UPDATENOW has the window painted before the call returns, so the copy doesn't pick up
    // stale content.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpMessages(20);
    *captured = canvas->CaptureWindow(window);
    return canvas;
}

std::wstring DibCanvas::SavePng(const std::wstring& name) const
{
    if (!bits_)
        return L"";
    GdiFlush();
    const std::wstring path = TestOutputFolder() + L"\\" + name;
    return WritePng(path, width_, height_, bits_, width_) ? path : L"";
}

std::wstring TestOutputFolder()
{
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module, length);
    // bin\program.exe -> the build tree.
    for (int up = 0; up < 2; ++up) {
        // The first pass cuts the program's name and the second its folder: C:\b\bin\t.exe becomes
        // C:\b\bin, then C:\b.
        const size_t slash = folder.find_last_of(L"\\/");
        folder = slash == std::wstring::npos ? L"." : folder.substr(0, slash);
    }
    folder += L"\\test-output";
    // CreateDirectoryW makes one level at a time, so the parent comes first; its failure on an
    // existing folder is ignored.
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\render";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}
