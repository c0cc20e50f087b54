// The per-document pool of styled texts that text blocks refer to by index.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/EventTypes.h"

namespace {

// Size of a StyledText as the pool stores it, read within `capacity` bytes:
// head, runs, styles, the text with its NUL and one more zero word. 0 when
// the record does not fit its buffer.
size_t StoredSize(const uint8_t* text, size_t capacity, size_t* copied)
{
    if (!text || capacity < 4)
        return 0;
    const size_t head = 4 + 4 * size_t(EvU16(text, 0)) + 6 * size_t(EvU16(text, 2));
    for (size_t at = head; at + 2 <= capacity; at += 2) {
        if (EvU16(text, static_cast<int>(at)) == 0) {
            *copied = at + 2;          // through the NUL
            return at + 4;             // and one zero word behind it
        }
    }
    return 0;
}

} // namespace

int TextPoolReindex()
{
    TextPool* pool = CurrentTextPool;
    if (!pool)
        return 0;
    size_t walked = 0;
    uint16_t valid = 0;
    for (; valid < pool->count; ++valid) {
        if (walked + 2 > size_t(pool->total))
            break;
        size_t length = EvU16(pool->items, static_cast<int>(walked));
        if (walked + 2 + length > size_t(pool->total))
            break;
        if (pool->index)
            pool->index[valid] = pool->items + walked + 2;
        walked += length + 2;
    }
    // Records that run past the item block (a damaged file) are dropped, so
    // no index points outside it.
    pool->count = valid;
    if (walked < size_t(pool->total))
        pool->total = static_cast<int32_t>(walked);
    return valid;
}

uint16_t TextPoolAdd(const uint8_t* styledText, size_t capacity)
{
    TextPool* pool = CurrentTextPool;
    if (!pool)
        return kNone16;
    size_t copied = 0;
    const size_t length = StoredSize(styledText, capacity, &copied);
    if (length == 0 || length > 0xFFFF || pool->count >= 0xFFFE)
        return kNone16;
    const size_t total = size_t(pool->total) + length + 2;
    // Compaction gathers a pool in 64000 bytes: a larger pool is refused here,
    // as a pool without memory is.
    if (total > kTextPoolLimit) {
        LowMemoryFlag = 1;
        return kNone16;
    }

    // The blocks grow by half again (the items never past the limit, with the
    // word the block keeps behind the records), so that adding n records
    // copies the pool a few times rather than n times.
    const bool itemsFit = pool->items && pool->roomItems == pool->items && size_t(pool->itemRoom) >= total + 2;
    const bool indexFits = pool->index && pool->roomIndex == pool->index && pool->indexRoom > pool->count;
    uint8_t* items = pool->items;
    uint8_t** index = pool->index;
    size_t itemRoom = itemsFit ? size_t(pool->itemRoom) : 0;
    size_t indexRoom = indexFits ? size_t(pool->indexRoom) : 0;
    if (!itemsFit) {
        itemRoom = std::min(std::max(total + 2, size_t(pool->total) * 3 / 2 + 256), kTextPoolLimit + 2);
        items = static_cast<uint8_t*>(AllocHeapBlock(static_cast<int32_t>(itemRoom)));
    }
    if (!indexFits) {
        indexRoom = std::max<size_t>(pool->count + 1, size_t(pool->count) * 3 / 2 + 16);
        index = static_cast<uint8_t**>(AllocHeapBlock(int32_t(indexRoom * sizeof(uint8_t*))));
    }
    if (!items || !index) {
        if (!itemsFit)
            FreeHeapBlock(items);
        if (!indexFits)
            FreeHeapBlock(index);
        return kNone16;
    }
    if (!itemsFit) {
        if (pool->count && pool->items)
            memcpy(items, pool->items, pool->total);
        FreeHeapBlock(pool->items);
        pool->items = items;
    }
    if (!indexFits) {
        FreeHeapBlock(pool->index);
        pool->index = index;
    }
    pool->roomItems = items;
    pool->roomIndex = index;
    pool->itemRoom = static_cast<int32_t>(itemRoom);
    pool->indexRoom = static_cast<int32_t>(indexRoom);

    uint8_t* at = items + pool->total;
    SetEvU16(at, 0, static_cast<uint16_t>(length));
    memcpy(at + 2, styledText, copied);
    memset(at + 2 + copied, 0, length - copied);
    pool->total = static_cast<int32_t>(total);
    ++pool->count;
    if (itemsFit && indexFits)
        index[pool->count - 1] = at + 2;   // the records before it stay where they were
    else
        TextPoolReindex();
    pool->changed = 1;
    return static_cast<uint16_t>(pool->count - 1);
}

const uint8_t* TextPoolRecord(uint16_t index)
{
    const TextPool* pool = CurrentTextPool;
    if (!pool || !pool->index || index >= pool->count)
        return nullptr;
    return pool->index[index];
}

void TextPoolCompact()
{
    TextPool* pool = CurrentTextPool;
    if (!pool || !pool->changed || !CurrentDocument)
        return;

    // First the live text blocks and the room their records need; nothing
    // changes unless all of them fit.
    std::vector<uint8_t*> blocks;
    size_t needed = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (EventDeleted(r) || EventKind(r) != KindMark || r[5] != kMarkTextBlock || length < 34)
                continue;
            const uint8_t* record = TextPoolRecord(EvU16(r, 32));
            if (!record) {
                // An index from outside the pool is never followed.
                SetEvU16(r, 32, kNone16);
                continue;
            }
            blocks.push_back(r);
            needed += EvU16(record, -2) + 2;
        }
    }
    if (needed > kTextPoolLimit) {
        LowMemoryFlag = 1;
        return;
    }
    auto* work = static_cast<uint8_t*>(AllocHeapBlock(kTextPoolLimit));
    if (!work) {
        return;   // AllocHeapBlock has set LowMemoryFlag; the pool stays as it is
    }
    size_t total = 0;
    for (uint8_t* block : blocks) {
        const uint8_t* record = TextPoolRecord(EvU16(block, 32));
        const size_t length = EvU16(record, -2);
        memcpy(work + total, record - 2, length + 2);
        total += length + 2;
    }
    const uint16_t count = static_cast<uint16_t>(blocks.size());
    if (count > 0) {
        uint8_t* items = static_cast<uint8_t*>(AllocHeapBlock(static_cast<int32_t>(total)));
        auto** index = static_cast<uint8_t**>(AllocHeapBlock(int32_t(count * sizeof(uint8_t*))));
        if ((!index && count > pool->count) || (!items && total > size_t(pool->total))) {
            // Split shared records need more room than the old blocks have.
            FreeHeapBlock(items);
            FreeHeapBlock(index);
            FreeHeapBlock(work);
            return;
        }
        if (items) {
            FreeHeapBlock(pool->items);
            pool->items = items;
        }
        if (index) {
            FreeHeapBlock(pool->index);
            pool->index = index;
        }
        memcpy(pool->items, work, total);
        for (uint16_t i = 0; i < count; ++i)
            SetEvU16(blocks[i], 32, i);
        pool->count = count;
        pool->total = static_cast<int32_t>(total);
        TextPoolReindex();
    } else {
        FreeHeapBlock(pool->items);
        FreeHeapBlock(pool->index);
        pool->items = nullptr;
        pool->index = nullptr;
        pool->count = 0;
        pool->total = 0;
    }
    pool->roomItems = nullptr;
    pool->roomIndex = nullptr;
    pool->itemRoom = 0;
    pool->indexRoom = 0;
    pool->changed = 0;
    FreeHeapBlock(work);
}
