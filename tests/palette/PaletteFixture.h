// Palette windows as the program shows them: a frame with an MDI client (the
// window-table entries 31 and 32), the palette class registered with its real
// procedure, a window standing in for the active score window that writes
// down the keys it is sent, and helpers that drive the palettes as a user
// does (posted and real clicks) and read them back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../render/DibCanvas.h"
#include "../render/RenderFixture.h"

// What the frame and the score window were sent.
struct PaletteLog {
    std::vector<WPARAM> frameMenuKeys;          // WM_SYSCHAR to the frame
    std::vector<std::pair<UINT, WPARAM>> scoreKeys;   // WM_KEYDOWN and WM_CHAR to the score window
    void Clear() { *this = PaletteLog(); }
};
extern PaletteLog TestPaletteLog;

class PaletteFixture : public RenderFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a panel in its own window as the Windows menu does.
    HWND Open(int index);
    // The window-table index a palette window shows.
    static int PanelShown(HWND window);
    // Runs the message loop until nothing waits (and a little longer, so
    // that input sent with SendInput arrives).
    static void Pump(int milliseconds = 40);
    // A click posted as the system posts it (down and up, or down, up,
    // double-click and up).
    static void PostClick(HWND window, int x, int y, bool twice = false);
    // A real click of the pointer at a client point.
    static void RealClick(HWND window, int x, int y);
    // The client area as shown, painted now.
    static std::unique_ptr<DibCanvas> Capture(HWND window);
    // Saves a picture for people into the test output folder.
    static void Save(const DibCanvas& canvas, const std::wstring& name);

    // The Notes panel back at its start: quarter note, no modifiers.
    static void ResetNotesPanel();

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
    HWND score_ = nullptr;
};

// The colours of a button face's upper band.
constexpr COLORREF kRaisedFace = RGB(245, 245, 255);
constexpr COLORREF kPressedFace = RGB(200, 220, 250);
