// The system's timer under the clock, on the real clock: its own thread at
// time-critical priority, called back when the callback asks (between the
// periods), stopped from outside or from its own callback.
#include "PulseState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

const uint32_t kPeriod = 200;        // milliseconds
const uint32_t kAskedEvery = 500;    // microseconds

std::atomic<int> calls{0};
std::atomic<int> priority{0};
std::atomic<int> stopAfter{0};
std::atomic<uint32_t> timerId{0};

uint32_t Callback() {
    uint32_t now = pulse::SystemPlatform().Microseconds();
    if (calls.fetch_add(1) == 0)
        priority = GetThreadPriority(GetCurrentThread());
    if (stopAfter && calls == stopAfter) {
        EXPECT_EQ(pulse::SystemPlatform().KillTimer(timerId), 0u);
    }
    return now + kAskedEvery;
}

void Reset(int stopAt) {
    calls = 0;
    priority = 0;
    stopAfter = stopAt;
}

TEST(PulseTimerThread, RunsAtTimeCriticalPriorityWhenTheCallbackAsks) {
    PulsePlatform& system = pulse::SystemPlatform();
    Reset(0);
    uint32_t id = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(system.StartTimer(kPeriod, Callback), 0u) << "one timer at a time";
    Sleep(400);
    EXPECT_EQ(system.KillTimer(id), 0u);
    int made = calls;
    Sleep(30);
    EXPECT_EQ(calls, made) << "a call after the timer was killed";
    EXPECT_NE(system.KillTimer(id), 0u) << "killed twice";

    EXPECT_EQ(priority, THREAD_PRIORITY_TIME_CRITICAL);
    // Every period alone would make 2 calls in 400 ms; asked every 500 us,
    // the calls come far more often even on a busy machine.
    EXPECT_GT(made, 10);
}

TEST(PulseTimerThread, StopsFromItsOwnCallbackAndStartsAgain) {
    PulsePlatform& system = pulse::SystemPlatform();
    Reset(3);
    timerId = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(timerId.load(), 0u);
    DWORD deadline = GetTickCount() + 2000;
    while (calls < 3 && static_cast<int32_t>(deadline - GetTickCount()) > 0)
        Sleep(5);
    Sleep(30);
    EXPECT_EQ(calls, 3);
    EXPECT_NE(system.KillTimer(timerId), 0u) << "already stopped";

    Reset(0);
    uint32_t again = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, timerId.load());
    deadline = GetTickCount() + 2000;
    while (calls == 0 && static_cast<int32_t>(deadline - GetTickCount()) > 0)
        Sleep(5);
    EXPECT_EQ(system.KillTimer(again), 0u);
    EXPECT_GT(calls, 0);
}

}  // namespace
