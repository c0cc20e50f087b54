// A clock for the device's link that moves only when the test moves it, and that shows the test
// when a thread waits for the panel's answer. A test can then let the watchdog's time pass at the
// moment it knows that the panel will not answer, instead of waiting for it on the wall clock.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "LinkClock.h"

class FakeLinkClock : public LinkClock {
public:
    DWORD Milliseconds() override { return now_.load(); }
    // Waits for the panel's answer as the system's clock does, but for at most a minute of real
    // time: a turn that nothing ever ends counts as a failed wait, so a fault fails the test
    // instead of hanging it.
    bool WaitForTurn(HANDLE deviceTurn) override;

    void Advance(DWORD milliseconds) { now_ += milliseconds; }

    // Returns once a thread waits for its turn and the condition (when given) holds, or false
    // after a minute of real time.
    bool AwaitWaiter(const std::function<bool()>& condition = nullptr) const;

    // Waits that ended without the turn being given.
    int FailedWaits() const { return failedWaits_.load(); }

private:
    std::atomic<DWORD> now_{100000};
    std::atomic<int> waiting_{0};
    std::atomic<int> failedWaits_{0};
};
