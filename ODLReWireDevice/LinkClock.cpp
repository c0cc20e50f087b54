// The system's clock of the link: GetTickCount and an unlimited wait.
#include "LinkClock.h"

namespace {

class SystemLinkClock : public LinkClock {
public:
    DWORD Milliseconds() override { return GetTickCount(); }
    bool WaitForTurn(HANDLE deviceTurn) override
    {
        return WaitForSingleObject(deviceTurn, INFINITE) == WAIT_OBJECT_0;
    }
};

SystemLinkClock g_systemClock;
LinkClock* g_clock = &g_systemClock;

}  // namespace

LinkClock& CurrentLinkClock()
{
    return *g_clock;
}

void LinkUseClock(LinkClock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}
