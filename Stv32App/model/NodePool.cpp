// Measure-node memory: 64 KB blocks of equal slots, one size class a block.

#include "model/NodePool.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "model/ScoreModel.h"

namespace {

constexpr size_t kBlockBytes = 65536;
constexpr size_t kSlotStep = 64;                 // size classes: multiples of 64 bytes
constexpr size_t kHeaderBytes = 64;              // the block's own record, before the slots
constexpr size_t kLargestPooled = 8192;          // larger nodes come from the heap
constexpr size_t kClasses = kLargestPooled / kSlotStep + 1;

struct Block;

// A free slot holds the link to the next free slot of its block.
struct FreeSlot {
    FreeSlot* next;
};

struct Block {
    Block* previous;        // in its class's list of blocks with room
    Block* next;
    FreeSlot* freeSlots;    // given back, to be handed out again
    size_t slotBytes;       // 0 while the block is kept empty
    size_t slots;           // slots in the block
    size_t carved;          // slots handed out at least once (from the front)
    size_t live;            // slots handed out now
    bool listed;            // in its class's list
};
static_assert(sizeof(Block) <= kHeaderBytes, "the block's record fits before its slots");

struct Pool {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<Block*> blocks;            // every block held, by address
    Block* withRoom[kClasses] = {};        // per class: blocks with a slot to hand out
    std::vector<Block*> empty;             // kept empty, for any class
    size_t liveNodes = 0;
};

// Never destroyed: a block may still be given back while the process ends.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

uint8_t* SlotsOf(Block* block)
{
    return reinterpret_cast<uint8_t*>(block) + kHeaderBytes;
}

// The block holding `p`, or null when the pool does not hold it.
Block* BlockHolding(const Pool& pool, const void* p)
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    auto at = std::upper_bound(pool.blocks.begin(), pool.blocks.end(), address,
                               [](uintptr_t a, const Block* b) { return a < reinterpret_cast<uintptr_t>(b); });
    if (at == pool.blocks.begin())
        return nullptr;
    Block* block = *(at - 1);
    const auto start = reinterpret_cast<uintptr_t>(block);
    return address >= start + kHeaderBytes && address < start + kBlockBytes ? block : nullptr;
}

void Link(Pool& pool, Block* block, size_t sizeClass)
{
    block->previous = nullptr;
    block->next = pool.withRoom[sizeClass];
    if (block->next)
        block->next->previous = block;
    pool.withRoom[sizeClass] = block;
    block->listed = true;
}

void Unlink(Pool& pool, Block* block, size_t sizeClass)
{
    if (block->previous)
        block->previous->next = block->next;
    else
        pool.withRoom[sizeClass] = block->next;
    if (block->next)
        block->next->previous = block->previous;
    block->previous = block->next = nullptr;
    block->listed = false;
}

// A block for the class: one kept empty, else a new one from the heap.
Block* TakeBlock(Pool& pool, size_t sizeClass)
{
    Block* block = nullptr;
    if (!pool.empty.empty()) {
        block = pool.empty.back();
        pool.empty.pop_back();
    } else {
        try {
            if (pool.blocks.size() == pool.blocks.capacity())
                pool.blocks.reserve(std::max<size_t>(16, 2 * pool.blocks.size()));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        block = static_cast<Block*>(HeapAlloc(GetProcessHeap(), 0, kBlockBytes));
        if (!block)
            return nullptr;
        const auto at = std::upper_bound(pool.blocks.begin(), pool.blocks.end(), block);
        pool.blocks.insert(at, block);   // room was reserved: does not throw
    }
    block->slotBytes = sizeClass * kSlotStep;
    block->slots = (kBlockBytes - kHeaderBytes) / block->slotBytes;
    block->carved = 0;
    block->live = 0;
    block->freeSlots = nullptr;
    Link(pool, block, sizeClass);
    return block;
}

// A block none of whose slots is handed out: kept for later, or given back.
void RetireBlock(Pool& pool, Block* block)
{
    if (block->listed)
        Unlink(pool, block, block->slotBytes / kSlotStep);
    block->slotBytes = 0;
    if (pool.empty.size() < kNodePoolKeptEmptyBlocks) {
        try {
            pool.empty.push_back(block);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    pool.blocks.erase(std::lower_bound(pool.blocks.begin(), pool.blocks.end(), block));
    HeapFree(GetProcessHeap(), 0, block);
}

void GiveBackSlot(Pool& pool, Block* block, void* slot)
{
    auto* free = static_cast<FreeSlot*>(slot);
    free->next = block->freeSlots;
    block->freeSlots = free;
    --block->live;
    --pool.liveNodes;
    const size_t sizeClass = block->slotBytes / kSlotStep;
    if (block->live == 0)
        RetireBlock(pool, block);
    else if (!block->listed)
        Link(pool, block, sizeClass);
}

class Locked {
public:
    explicit Locked(Pool& pool) : m_pool(pool) { AcquireSRWLockExclusive(&m_pool.lock); }
    ~Locked() { ReleaseSRWLockExclusive(&m_pool.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Pool& m_pool;
};

} // namespace

void* AllocMeasureNode(int32_t size)
{
    if (size < 1)
        return nullptr;
    if (HeapBlockProcsReplaced() || size_t(size) > kLargestPooled)
        return AllocHeapBlock(size);
    Pool& pool = ThePool();
    void* slot = nullptr;
    {
        Locked locked(pool);
        const size_t sizeClass = (size_t(size) + kSlotStep - 1) / kSlotStep;
        Block* block = pool.withRoom[sizeClass];
        if (!block)
            block = TakeBlock(pool, sizeClass);
        if (block) {
            if (block->freeSlots) {
                slot = block->freeSlots;
                block->freeSlots = block->freeSlots->next;
            } else {
                slot = SlotsOf(block) + block->carved * block->slotBytes;
                ++block->carved;
            }
            ++block->live;
            ++pool.liveNodes;
            if (!block->freeSlots && block->carved == block->slots)
                Unlink(pool, block, sizeClass);
        }
    }
    if (!slot)
        return AllocHeapBlock(size);
    memset(slot, 0, size_t(size));
    return slot;
}

void FreeMeasureNode(void* node)
{
    if (node && !GiveBackPooledNode(node))
        FreeHeapBlock(node);
}

bool GiveBackPooledNode(void* block)
{
    if (!block)
        return false;
    Pool& pool = ThePool();
    Locked locked(pool);
    Block* holder = BlockHolding(pool, block);
    if (!holder)
        return false;
    // Only the start of a slot handed out is a node; anything else in the
    // pool's memory (a node given back twice) is left alone rather than
    // given to the heap, which never handed it out.
    const size_t offset = size_t(static_cast<uint8_t*>(block) - SlotsOf(holder));
    if (holder->slotBytes != 0 && offset % holder->slotBytes == 0 && offset / holder->slotBytes < holder->carved &&
        holder->live > 0)
        GiveBackSlot(pool, holder, block);
    return true;
}

NodePoolFigures GetNodePoolFigures()
{
    Pool& pool = ThePool();
    Locked locked(pool);
    return {pool.liveNodes, pool.blocks.size(), pool.empty.size()};
}
