// The frame's tool windows beside a score window and the real MIDI timing
// library on the virtual MIDI device: the on-screen keyboard and the Staff
// Sheet with their real window procedures, what the device was sent, and
// helpers that drive the windows as a user does.
#pragma once

#include "../window/ScoreWindowFixture.h"

#include <cstdint>
#include <vector>

#include "../midi/VirtualDevice.h"

class ToolWindowFixture : public ScoreWindowFixture {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens a tool window as the Windows menu does.
    HWND OpenTool(int index, unsigned titleId = 0);
    // The channel messages (status 0x80-0xEF) the device was sent since the last Forget.
    static std::vector<Sent> ChannelMessages();
    static void Forget();
    // A key pressed or released as the system posts it (scan code in bits 16-23).
    static void PostKey(HWND window, UINT message, WPARAM key, int scanCode = 0);
    // The client area of a window as shown, painted now.
    std::unique_ptr<DibCanvas> CaptureClient(HWND window);
    // The Staff Sheet as at first start, opening at (600, 20)-(1000, 260) with
    // its first columns; RestoreStaffSheet puts the saved record and the
    // columns back.
    void PlaceStaffSheet();
    void RestoreStaffSheet();

private:
    int32_t savedStaffSheetWhich_ = 0;
};
