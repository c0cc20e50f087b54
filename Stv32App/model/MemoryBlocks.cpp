// Process-heap blocks and the low-memory checks.

#include "model/ScoreModel.h"

#include "model/NodePool.h"

// Blocks come zeroed from the process heap through a replaceable pair of procedures, and freeing
// offers each block to the node pool first. A failed allocation or a failed threshold check raises
// the low-memory flag, which nothing here lowers again.
uint8_t LowMemoryFlag = 0;
uint32_t LowMemoryThreshold = 0;

namespace {

void* HeapTake(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void HeapGiveBack(void* block) { HeapFree(GetProcessHeap(), 0, block); }

HeapBlockProcs g_heap = {HeapTake, HeapGiveBack};

// Available virtual memory in bytes, never negative.
int64_t AvailableMemory()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    uint64_t available = status.ullAvailVirtual;
    if (available == ~uint64_t(0)) {
        GlobalCompact(0xFFFFFFFF);
        if (!GlobalMemoryStatusEx(&status))
            return 0;
        available = status.ullAvailVirtual;
    }
    // Clamped before the cast, since a larger value would turn negative and read as no memory.
    if (available > uint64_t(INT64_MAX))
        return INT64_MAX;
    return static_cast<int64_t>(available);
}

} // namespace

int CheckLowMemory()
{
    if (AvailableMemory() < static_cast<int64_t>(LowMemoryThreshold)) {
        LowMemoryFlag = 1;
        return 0;
    }
    return 1;
}

int HasFreeMemory(int32_t byteCount)
{
    // The sum is 64-bit, so a large request cannot overflow; asking for 1000 needs more than 2024
    // bytes available.
    return AvailableMemory() > static_cast<int64_t>(byteCount) + 1024 ? 1 : 0;
}

void* AllocHeapBlock(int32_t size)
{
    if (size < 1)
        return nullptr;
    void* block = g_heap.alloc(static_cast<size_t>(size));
    if (!block)
        LowMemoryFlag = 1;
    return block;
}

void FreeHeapBlock(void* block)
{
    // A block the pool takes back must not reach the heap as well.
    if (block && !GiveBackPooledNode(block))
        g_heap.free(block);
}

bool HeapBlockProcsReplaced()
{
    return g_heap.alloc != HeapTake || g_heap.free != HeapGiveBack;
}

// A null member selects the default; blocks already handed out are later freed by the new
// procedure.
HeapBlockProcs SetHeapBlockProcs(HeapBlockProcs procs)
{
    const HeapBlockProcs previous = g_heap;
    g_heap.alloc = procs.alloc ? procs.alloc : HeapTake;
    g_heap.free = procs.free ? procs.free : HeapGiveBack;
    return previous;
}
