// A 32-bpp top-down DIB section with a memory device context to draw into,
// pixel probes to check what was drawn, and a PNG copy for people.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF paper = RGB(255, 255, 255));
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    bool ok() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF paper() const { return paper_; }

    // Fills the whole canvas with the paper colour (or another one, which
    // becomes the paper).
    void Clear();
    void Clear(COLORREF paper);

    // The colour at a pixel; CLR_INVALID outside the canvas.
    COLORREF Pixel(int x, int y) const;
    // A pixel whose colour is not the paper's.
    bool IsInk(int x, int y) const;
    // Ink pixels in a rectangle (right and bottom excluded; clipped to the canvas).
    int CountInk(const RECT& area) const;
    int CountInk() const;
    // Pixels of exactly one colour in the whole canvas.
    int CountColor(COLORREF color) const;
    // The smallest rectangle holding every ink pixel (right and bottom
    // exclusive); empty when there is none.
    RECT InkBounds() const;
    // Colours other than the paper and `ink` in the area: antialiasing or
    // blending would show up here.
    int CountOtherColors(const RECT& area, COLORREF ink) const;

    // Copies a window's client area into the canvas (the canvas keeps its size).
    bool CaptureWindow(HWND window);
    // A canvas the size of a window's client area holding it, the window
    // raised above the others and painted again first; `captured` says
    // whether the copy succeeded.
    static std::unique_ptr<DibCanvas> CaptureRaised(HWND window, bool* captured);

    // Writes the canvas as a PNG into the test output folder; the full path,
    // empty when it could not be written.
    std::wstring SavePng(const std::wstring& name) const;

    const uint32_t* bits() const { return bits_; }

private:
    // Probes without flushing GDI's batch first.
    COLORREF At(int x, int y) const;
    bool Ink(int x, int y) const;

    int width_, height_;
    COLORREF paper_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// Folder of the pictures the tests write for people: test-output/render in
// the build tree (beside the folder of the test program); made when missing.
std::wstring TestOutputFolder();
