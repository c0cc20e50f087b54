// Draws with GDI and GDI+ into a real window and into a memory DIB and checks the pixels.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

namespace {

// Runs one painting routine over three routes: straight into a memory DIB, through WM_PRINTCLIENT
// into another, and through WM_PAINT to a window whose surface is then copied back. Each route
// ends in the same pixel check, so coordinates in the painter and the check must change together.
// The suite setup has to start GDI+ and register the window class before a test paints or creates
// a window.
const COLORREF kInk = RGB(0, 0, 0);
const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kBlue = RGB(0, 0, 255);
const int kWidth = 200;
const int kHeight = 120;

// Five staff lines 8 pixels apart from y = 20, a text line at y = 70, and one GDI+ line
// from (10,100) to (190,100) in blue, 3 pixels wide.
void PaintProof(HDC dc) {
    RECT all = {0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 5; ++i) {
        MoveToEx(dc, 10, 20 + 8 * i, nullptr);
        // LineTo leaves out its end point, so each line inks x = 10 to 189, the 180 pixels counted
        // later.
        LineTo(dc, 190, 20 + 8 * i);
    }
    // A pen still selected into a DC must not be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);

    // The negative height asks for 20-pixel characters rather than cells. Without antialiasing the
    // glyph pixels are pure ink, which the exact colour count needs.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             NONANTIALIASED_QUALITY, 0, L"Tahoma");
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kInk);
    TextOutW(dc, 10, 62, L"WWW", 3);
    SelectObject(dc, old);
    DeleteObject(font);

    using namespace Gdiplus::DllExports;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpPen* gpen = nullptr;
    // A GDI+ failure is not reported here; the line stays undrawn and the blue pixel check fails.
    if (GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
        GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
        // The colour is ARGB, opaque blue, unlike COLORREF, which keeps blue in its high byte.
        // Three pixels centred on y = 100 fill that row fully despite smoothing and leave row 96
        // paper.
        if (GdipCreatePen1(0xFF0000FF, 3.0f, Gdiplus::UnitPixel, &gpen) == Gdiplus::Ok) {
            GdipDrawLineI(graphics, gpen, 10, 100, 190, 100);
            GdipDeletePen(gpen);
        }
        GdipDeleteGraphics(graphics);
    }
}

LRESULT CALLBACK ProofWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        PaintProof(dc);
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        PaintProof(reinterpret_cast<HDC>(wp));
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since PaintProof fills the whole area itself.
        return 1;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}

// A 32-bit top-down DIB selected into a memory DC; pixels are read straight from its bits.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;

    Canvas() {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kWidth;
        // A negative height puts the top row first, so At can index y * kWidth + x; 32-bit rows
        // have no padding.
        bi.bmiHeader.biHeight = -kHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const {
        uint32_t v = bits[y * kWidth + x];
        // DIB pixels are 0x00RRGGBB and COLORREF is 0x00BBGGRR: 0x000000FF becomes RGB(0, 0, 255).
        // Coordinates are not range checked.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int CountInRow(int y, COLORREF colour) const {
        int n = 0;
        for (int x = 0; x < kWidth; ++x) n += At(x, y) == colour;
        return n;
    }
    // The right and bottom edges are exclusive: (10, 62)-(100, 86) covers 90 x 24 pixels.
    int CountInBox(int x0, int y0, int x1, int y1, COLORREF colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
        return n;
    }
};

void ExpectProofPixels(const Canvas& c) {
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "staff line " << i);
        EXPECT_EQ(c.At(100, 20 + 8 * i), kInk);
        // Paper directly below proves the line is one pixel thick.
        EXPECT_EQ(c.At(100, 21 + 8 * i), kPaper);
        EXPECT_EQ(c.CountInRow(20 + 8 * i, kInk), 180);
    }
    EXPECT_EQ(c.At(5, 20), kPaper);
    // A loose lower bound, because the exact ink depends on the font's glyph shapes.
    EXPECT_GT(c.CountInBox(10, 62, 100, 86, kInk), 40) << "text ink";
    EXPECT_EQ(c.At(100, 100), kBlue) << "GDI+ line";
    EXPECT_EQ(c.At(100, 96), kPaper);
    EXPECT_EQ(c.At(5, 100), kPaper);
}

class Win32Drawing : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ProofWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"StvProofWindow";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    static void TearDownTestSuite() {
        UnregisterClassW(L"StvProofWindow", GetModuleHandleW(nullptr));
        Gdiplus::GdiplusShutdown(token_);
    }
    static ULONG_PTR token_;
};
ULONG_PTR Win32Drawing::token_ = 0;

TEST_F(Win32Drawing, PaintsIntoAMemoryDib) {
    Canvas canvas;
    ASSERT_NE(canvas.bits, nullptr);
    PaintProof(canvas.dc);
    // GDI may batch calls, so they must be finished before the bits are read directly.
    GdiFlush();
    ExpectProofPixels(canvas);
}

TEST_F(Win32Drawing, PaintsIntoAWindowOnTheDisplay) {
    // A popup without a border has a client area equal to the window size, so client and canvas
    // coordinates agree.
    HWND wnd = CreateWindowExW(WS_EX_TOPMOST, L"StvProofWindow", L"proof", WS_POPUP | WS_VISIBLE, 0,
                               0, kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    ASSERT_NE(wnd, nullptr) << "no display? error " << GetLastError();
    UpdateWindow(wnd);
    MSG msg;
    // The limit of 50 keeps a steady stream of messages from holding the test here.
    for (int i = 0; i < 50 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&msg);

    // The window's own painting, as the window procedure does it for the printer path.
    Canvas printed;
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc), PRF_CLIENT);
    GdiFlush();
    ExpectProofPixels(printed);

    // And what reached the window's surface.
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Canvas screen;
    HDC wdc = GetDC(wnd);
    ASSERT_TRUE(BitBlt(screen.dc, 0, 0, kWidth, kHeight, wdc, 0, 0, SRCCOPY));
    ReleaseDC(wnd, wdc);
    GdiFlush();
    ExpectProofPixels(screen);
    DestroyWindow(wnd);
}

}  // namespace
