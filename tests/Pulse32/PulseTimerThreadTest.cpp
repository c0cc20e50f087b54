// The system's timer under the clock, on the real clock: its own thread at
// time-critical priority, called back when the callback asks (between the
// periods), stopped from outside or from its own callback.
#include "PulseState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

const uint32_t kPeriod = 1000;       // milliseconds
const uint32_t kAskedEvery = 500;    // microseconds
const int kTimed = 6;                // calls whose times are kept

std::atomic<int> calls{0};
std::atomic<int> priority{0};
std::atomic<int> stopAfter{0};
std::atomic<uint32_t> timerId{0};
uint32_t callTimes[kTimed];

uint32_t Callback() {
    uint32_t now = pulse::SystemPlatform().Microseconds();
    int call = calls.fetch_add(1);
    if (call == 0)
        priority = GetThreadPriority(GetCurrentThread());
    if (call < kTimed)
        callTimes[call] = now;
    if (stopAfter && call + 1 == stopAfter) {
        EXPECT_EQ(pulse::SystemPlatform().KillTimer(timerId), 0u);
    }
    return now + kAskedEvery;
}

void Reset(int stopAt) {
    calls = 0;
    priority = 0;
    stopAfter = stopAt;
}

// Waits (a few seconds at most, for a busy machine) until the callback has
// been called the given number of times.
bool WaitForCalls(int count) {
    DWORD deadline = GetTickCount() + 5000;
    while (calls < count && static_cast<int32_t>(deadline - GetTickCount()) > 0)
        Sleep(5);
    return calls >= count;
}

TEST(PulseTimerThread, RunsAtTimeCriticalPriorityWhenTheCallbackAsks) {
    PulsePlatform& system = pulse::SystemPlatform();
    Reset(0);
    uint32_t id = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(system.StartTimer(kPeriod, Callback), 0u) << "one timer at a time";
    bool called = WaitForCalls(kTimed);
    EXPECT_EQ(system.KillTimer(id), 0u);
    int made = calls;
    Sleep(30);
    EXPECT_EQ(calls, made) << "a call after the timer was killed";
    EXPECT_NE(system.KillTimer(id), 0u) << "killed twice";
    ASSERT_TRUE(called) << "only " << made << " calls";

    EXPECT_EQ(priority, THREAD_PRIORITY_TIME_CRITICAL);
    // By its period alone the timer would call once a second; asked every
    // 500 us it calls again and again within the period, however late a
    // busy machine wakes it.
    uint32_t spread = callTimes[kTimed - 1] - callTimes[0];
    EXPECT_LT(spread, kPeriod * 1000) << kTimed << " calls spread over " << spread << " us";
}

TEST(PulseTimerThread, StopsFromItsOwnCallbackAndStartsAgain) {
    PulsePlatform& system = pulse::SystemPlatform();
    Reset(3);
    timerId = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(timerId.load(), 0u);
    WaitForCalls(3);
    Sleep(30);
    EXPECT_EQ(calls, 3);
    EXPECT_NE(system.KillTimer(timerId), 0u) << "already stopped";

    Reset(0);
    uint32_t again = system.StartTimer(kPeriod, Callback);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, timerId.load());
    WaitForCalls(1);
    EXPECT_EQ(system.KillTimer(again), 0u);
    EXPECT_GT(calls, 0);
}

}  // namespace
