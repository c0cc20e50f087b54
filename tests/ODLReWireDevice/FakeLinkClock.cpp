/*
 * Counts the threads blocked in WaitForTurn in an atomic that AwaitWaiter polls, so a test can
 * move time once an exchange is waiting; both give up after a real minute.
 */
#include "FakeLinkClock.h"

namespace {

const DWORD kRealLimitMs = 60000;

}  // namespace

bool FakeLinkClock::WaitForTurn(HANDLE deviceTurn)
{
    ++waiting_;
    const bool given = WaitForSingleObject(deviceTurn, kRealLimitMs) == WAIT_OBJECT_0;
    --waiting_;
    if (!given)
        ++failedWaits_;
    return given;
}

bool FakeLinkClock::AwaitWaiter(const std::function<bool()>& condition) const
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kRealLimitMs) {
        if (waiting_.load() > 0 && (!condition || condition()))
            return true;
        Sleep(1);
    }
    return false;
}
