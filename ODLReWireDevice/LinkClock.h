// What the device needs of time: the millisecond tick count that the link's watchdog and the
// host requests' deadlines measure with, and the wait of the audio thread for the panel's
// answer. The device runs on the system's clock; tests put a clock of their own in its place.
#pragma once

#include <windows.h>

class LinkClock {
public:
    virtual ~LinkClock() {}

    // The tick count in milliseconds; differences are taken modulo 2^32.
    virtual DWORD Milliseconds() = 0;
    // Waits without a time limit until the semaphore of the device's turn (c3) is released;
    // false when the wait failed.
    virtual bool WaitForTurn(HANDLE deviceTurn) = 0;
};

// The clock in use.
LinkClock& CurrentLinkClock();

// Puts a clock in place (null: the system's). Not while a link is in use.
void LinkUseClock(LinkClock* clock);
