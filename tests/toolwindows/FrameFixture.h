// A frame window with an MDI client, made as start-up makes them and entered
// in the window table (entries 31 and 32), for tests of the windows that live
// in it. The classes of the table's windows are registered with small
// procedures that keep the window-table index in the first extra word, as
// the program's own procedures do, and write down what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "../model/OpenScoreFixture.h"

// What the registered procedures saw.
struct WindowLog {
    struct Created {
        HWND window;
        int index;          // the creation parameter
    };
    std::vector<Created> created;
    std::vector<int> destroyedSlotWords;   // first extra word at WM_DESTROY
    std::vector<UINT> commands;            // WM_COMMAND ids
    std::vector<UINT> probes;              // kProbeMessage arrivals
    void Clear() { *this = WindowLog(); }
};
extern WindowLog TestWindowLog;

// A private message the procedures answer with kProbeAnswer.
constexpr UINT kProbeMessage = WM_USER + 77;
constexpr LRESULT kProbeAnswer = 4242;

// Registers the classes, makes the frame and its MDI client and enters them
// in the window table; CloseTestFrame destroys every window of the table and
// puts the table back as start-up left it.
void OpenTestFrame(HWND* frame, HWND* client);
void CloseTestFrame(HWND frame);
// Pumps the thread's messages for a while.
void PumpMessages(DWORD milliseconds = 0);

class FrameFixture : public OpenScoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Pump(DWORD milliseconds = 0) { PumpMessages(milliseconds); }

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};
