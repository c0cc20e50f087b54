// Score windows as the program shows them: a frame window with an MDI
// client (the window-table entries 31 and 32), the program's window classes
// registered with their real procedures, a laid-out score opened in its
// score window by OpenScoreView, and helpers that drive it as a user would
// (SendInput clicks, posted messages) and read the display pane back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "../render/DibCanvas.h"
#include "../render/RenderFixture.h"

// Rows of dark pixels in a column.
std::vector<int> DarkRows(const DibCanvas& canvas, int x);

class ScoreWindowFixture : public RenderFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the current (new) document with a laid-out score of `pages`
    // pages (two systems of four measures each) and opens its window.
    HWND OpenScore(int pages, bool piano = false);
    // Generates a laid-out score of the given shape and opens its window, as OpenScore does.
    HWND OpenLaidOutScore(const LaidOutScoreShape& shape);
    // A further new document with its own window; it becomes current.
    HWND OpenAnotherScore(int pages);

    // Gives the score window the size at which its pane is width x height.
    void SizePane(HWND window, int width, int height);
    HWND Pane(HWND window) const { return GetDlgItem(window, 47); }

    // Runs the message loop until nothing is waiting (and a little longer,
    // so that input sent with SendInput arrives).
    static void Pump(int milliseconds = 60);
    // A left click (or double click) at a client point of a window.
    static void Click(HWND window, POINT client, bool twice = false);
    // A click on one of the window's own scroll-bar parts.
    static void ClickScrollBar(HWND window, bool horizontal, bool lowEnd);

    // The pane as shown: painted now, read back from the screen.
    std::unique_ptr<DibCanvas> Capture(HWND window);
    // The score window's own client area (header bar, rulers and all), painted now.
    std::unique_ptr<DibCanvas> CaptureWindow(HWND window);
    // A part of a score window as shown once the window has painted everything now.
    std::unique_ptr<DibCanvas> CapturePainted(HWND window, HWND part, UINT erase);
    // What DrawPage puts into a canvas of the pane's size at the view's zoom
    // and window origin (white elsewhere).
    std::unique_ptr<DibCanvas> Reference(HWND window);

    // For tests beside the MIDI timing library: the transport stopped as the
    // user's Stop stops it (a recording is finished, so that the next test's
    // playback does not take up a recorder left prepared), the library's clock
    // and notifications off; after TearDown the library is let go.
    static void StopTransport();
    static void ReleaseMidiLibrary();

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};
