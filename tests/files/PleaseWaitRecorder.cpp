#include "PleaseWaitRecorder.h"

#include <cstdint>

namespace {

std::vector<RecordedPleaseWait> g_recorded;

// Stand-in handles: far above the handles the system gives its windows, one per recorded box.
constexpr uintptr_t kFirstHandle = 0x7FFF0000;

HWND RecordShow(UINT stringNumber)
{
    g_recorded.push_back({stringNumber, false});
    return reinterpret_cast<HWND>(kFirstHandle + g_recorded.size() - 1);
}

void RecordClose(HWND box)
{
    const uintptr_t index = reinterpret_cast<uintptr_t>(box) - kFirstHandle;
    if (index < g_recorded.size())
        g_recorded[index].closed = true;
}

} // namespace

const std::vector<RecordedPleaseWait>& RecordedPleaseWaits()
{
    return g_recorded;
}

PleaseWaitProcs RecordPleaseWaits()
{
    g_recorded.clear();
    return SetPleaseWaitProcs({RecordShow, RecordClose});
}
