// The toolbar and the tempo window as a user meets them under Xvfb: the
// program's frame (its classes, menus and command dispatch) made as start-up
// makes it, one new score current, the windows opened through the window
// table, clicks and keys posted or real, and what they drew read back as
// pixels or as the records of a metafile.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../render/DibCanvas.h"
#include "../render/RenderFixture.h"

// What a drawing routine left in an enhanced metafile: its texts and the
// places and sizes of its bitmap copies.
struct DrawnRecords {
    struct Text {
        std::wstring text;
        POINT at;
    };
    struct Blit {
        RECT dest;
        DWORD rop;
    };
    std::vector<Text> texts;
    std::vector<Blit> blits;
    // The first text holding `part`; null when none.
    const Text* FindText(const std::wstring& part) const;
    // The copies of a size (width x height) at a place.
    int BlitsAt(int x, int y, int width, int height) const;
};
DrawnRecords RecordDrawing(const std::function<void(HDC)>& draw, int width, int height);

class ToolWindowFixture : public RenderFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a tool window as the Windows menu does.
    static HWND Open(int index);
    // Runs the message loop until nothing waits (and a little longer, so
    // that input sent with SendInput arrives).
    static void Pump(int milliseconds = 40);
    // A click posted as the system posts it: down and up at one point, or
    // down at one point, a move and up at another.
    static void PostClick(HWND window, int x, int y);
    static void PostDrag(HWND window, POINT from, POINT to);
    // A real click of the pointer at a client point; a real press and
    // release at another point.
    static void RealClick(HWND window, int x, int y);
    static void RealDrag(HWND window, POINT from, POINT to);
    // The client area as shown, painted now.
    static std::unique_ptr<DibCanvas> Capture(HWND window);
    // Saves a picture for people into the test output folder.
    static void Save(const DibCanvas& canvas, const std::wstring& name);

    HWND frame_ = nullptr;
};
