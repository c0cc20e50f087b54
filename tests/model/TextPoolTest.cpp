// The text pool: adding records, compaction in measure order with split
// shared indexes, the pool's limit and indexes from outside it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// A StyledText with one run and one style, exactly as long as it needs to be
// (no room behind the NUL).
std::vector<uint8_t> Styled(const std::u16string& text)
{
    // Four bytes of head, 4 and 6 for the run and the style, then the text with its NUL. Text thus
    // starts at byte 14, and "abc" takes 14 + 8 = 22 bytes.
    std::vector<uint8_t> r(4 + 4 + 6 + 2 * (text.size() + 1), 0);
    r[0] = 1;
    r[2] = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        r[14 + 2 * i] = uint8_t(text[i] & 0xFF);
        r[15 + 2 * i] = uint8_t(text[i] >> 8);
    }
    return r;
}

std::u16string TextOf(const uint8_t* record)
{
    std::u16string text;
    // Starts at byte 14, which is right only for records with one run and one style, as Styled
    // makes them. The NUL ends the loop, so the record must have one.
    for (size_t at = 14; EvU16(record, int(at)); at += 2)
        text += char16_t(EvU16(record, int(at)));
    return text;
}

// Text blocks in the measures refer to pool records by index. Tests fill the pool with
// TextPoolAdd, tie blocks to records with AddBlock, and after TextPoolCompact compare the indexes
// in the blocks with the texts they lead to.
class TextPoolTest : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(EnsureMeasure(2), 1);
    }

    static uint8_t* AddBlock(int16_t measure, uint16_t time, uint16_t poolIndex)
    {
        uint8_t* block = RecordBuilder(KindMark, kMarkTextBlock).Time(time).AddTo(measure);
        SetTextBlockPoolIndex(block, poolIndex);
        return block;
    }

    // Live blocks in measure order, the order in which compaction numbers the records. Every mark
    // is taken without a look at its type, so a test here must add no marks other than text
    // blocks.
    static std::vector<uint8_t*> Blocks()
    {
        std::vector<uint8_t*> found;
        for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
            uint8_t* area = MeasureEvents(m);
            for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length)
                if (!EventDeleted(area + at) && EventKind(area + at) == KindMark)
                    found.push_back(area + at);
        }
        return found;
    }
};

TEST_F(TextPoolTest, AddingRecords)
{
    std::vector<uint8_t> empty = Styled(u"");
    EXPECT_EQ(TextPoolAdd(empty.data(), empty.size()), 0);
    EXPECT_EQ(CurrentTextPool->total, 2 + 4 + 4 + 6 + 4) << "an empty text still takes head, NUL and a word";
    std::vector<uint8_t> cresc = Styled(u"cresc.");
    EXPECT_EQ(TextPoolAdd(cresc.data(), cresc.size()), 1);
    EXPECT_EQ(CurrentTextPool->changed, 1);
    EXPECT_EQ(TextOf(TextPoolRecord(1)), u"cresc.");
    EXPECT_EQ(TextPoolRecord(2), nullptr);

    std::vector<uint8_t> unterminated = Styled(u"abc");
    // Two bytes less cuts off just the NUL, so the text would run past the buffer.
    EXPECT_EQ(TextPoolAdd(unterminated.data(), unterminated.size() - 2), kNone16)
        << "a record without its NUL inside its buffer is refused";
    EXPECT_EQ(CurrentTextPool->count, 2);
}

TEST_F(TextPoolTest, CompactionKeepsLiveRecordsInMeasureOrder)
{
    for (const char16_t* text : {u"zero", u"one", u"two", u"three"}) {
        std::vector<uint8_t> r = Styled(text);
        TextPoolAdd(r.data(), r.size());
    }
    AddBlock(2, 0, 1);
    AddBlock(0, 0, 3);
    AddBlock(1, 0, 3);                       // shares record 3 with the block in measure 0
    // A deleted block must not keep its record alive: record 0 has no other user.
    AddBlock(1, 480, 0)[7] |= kEventDeleted;
    TextPoolCompact();
    std::vector<uint8_t*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    // "zero" has only a deleted block and "two" has none, so both go, while "three" is stored
    // twice: 4 - 2 + 1 = 3.
    EXPECT_EQ(CurrentTextPool->count, 3);
    EXPECT_EQ(CurrentTextPool->changed, 0);
    EXPECT_EQ(EvU16(blocks[0], 32), 0);
    EXPECT_EQ(EvU16(blocks[1], 32), 1) << "the shared index is split";
    EXPECT_EQ(EvU16(blocks[2], 32), 2);
    EXPECT_EQ(TextOf(TextPoolRecord(0)), u"three");
    EXPECT_EQ(TextOf(TextPoolRecord(1)), u"three");
    EXPECT_EQ(TextOf(TextPoolRecord(2)), u"one");

    blocks[0][7] |= kEventDeleted;
    blocks[1][7] |= kEventDeleted;
    blocks[2][7] |= kEventDeleted;
    // Setting the deleted bits by hand does not touch this mark, which the first compaction
    // cleared.
    CurrentTextPool->changed = 1;
    TextPoolCompact();
    EXPECT_EQ(CurrentTextPool->count, 0);
    // A pool without records keeps neither of its blocks.
    EXPECT_EQ(CurrentTextPool->items, nullptr);
    EXPECT_EQ(CurrentTextPool->index, nullptr);
}

TEST_F(TextPoolTest, AFullPoolRefusesAndIndexesFromOutsideAreNotFollowed)
{
    std::u16string longText(400, u'x');
    std::vector<uint8_t> r = Styled(longText);
    int added = 0;
    while (TextPoolAdd(r.data(), r.size()) != kNone16)
        ++added;
    // Each record has 14 + 2 * 401 = 816 bytes, and the pool adds 2 more, so 71 of them come to
    // 58078.
    EXPECT_GT(added, 70);
    EXPECT_LE(CurrentTextPool->total, int32_t(kTextPoolLimit));
    std::vector<uint8_t> small = Styled(u"p");
    // "p" makes a record of 14 + 4 = 18 bytes. It must be refused exactly when it and its 2 extra
    // bytes would pass the limit, whatever room the long records left.
    EXPECT_EQ(TextPoolAdd(small.data(), small.size()) == kNone16,
              size_t(CurrentTextPool->total) + 2 + 18 > kTextPoolLimit);

    AddBlock(0, 0, 5000);   // an index a damaged file brought
    CurrentTextPool->changed = 1;
    TextPoolCompact();
    EXPECT_EQ(EvU16(Blocks()[0], 32), kNone16) << "marked invalid, never followed";
    // No block refers to any of the long records, so they all go too.
    EXPECT_EQ(CurrentTextPool->count, 0);
}

// Heap blocks taken through the model's heap calls and not given back, with
// the n-th block asked for refused.
struct TrackedHeap {
    static inline std::set<void*> live;
    static inline int asked = 0;
    static inline int refuse = 0;
    static void* Take(size_t size)
    {
        // Counting starts at 1, so a refuse of 0 never matches and every request is served.
        if (++asked == refuse)
            return nullptr;
        void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
        live.insert(block);
        return block;
    }
    static void GiveBack(void* block)
    {
        // A block taken before the calls were swapped is not in the set, and erasing it does
        // nothing. HeapFree still needs it to come from the process heap.
        live.erase(block);
        HeapFree(GetProcessHeap(), 0, block);
    }
};

TEST_F(TextPoolTest, CompactionThatCannotHaveItsBlocksLeavesThePoolAndLeaksNothing)
{
    // One record shared by two blocks: compaction splits it and needs more
    // room than the pool has.
    const struct {
        const char* block;
        int refuse;   // 1 the work block, 2 the items, 3 the index
        bool compacted;
    } rows[] = {
        {"work block", 1, false},
        {"items", 2, false},
        {"index", 3, false},
        {"none", 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        // Each row starts with an empty pool, so the shared record gets index 0 again.
        FreeDocumentBuffers();
        ASSERT_EQ(EnsureMeasure(1), 1);
        std::vector<uint8_t> r = Styled(u"shared");
        ASSERT_EQ(TextPoolAdd(r.data(), r.size()), 0);
        AddBlock(0, 0, 0);
        AddBlock(1, 0, 0);
        const uint8_t* oldItems = CurrentTextPool->items;

        TrackedHeap::live.clear();
        TrackedHeap::asked = 0;
        TrackedHeap::refuse = row.refuse;
        // Swapped in for the compaction alone, so the numbers in refuse count its own requests and
        // live holds only its blocks.
        const HeapBlockProcs previous = SetHeapBlockProcs({TrackedHeap::Take, TrackedHeap::GiveBack});
        TextPoolCompact();
        SetHeapBlockProcs(previous);
        // Cleared so that a refused block in one row does not affect the next.
        LowMemoryFlag = 0;

        // What is still held may only be the pool's own items and index. After a refusal the pool
        // has its old blocks, which were never in the set, so anything left in it is a leak.
        std::set<void*> leaked = TrackedHeap::live;
        leaked.erase(CurrentTextPool->items);
        leaked.erase(CurrentTextPool->index);
        EXPECT_TRUE(leaked.empty()) << leaked.size() << " blocks leaked";
        EXPECT_EQ(CurrentTextPool->count, row.compacted ? 2 : 1);
        EXPECT_EQ(CurrentTextPool->items == oldItems, !row.compacted);
        const std::vector<uint8_t*> blocks = Blocks();
        ASSERT_EQ(blocks.size(), 2u);
        // The split gives the second block its own copy at index 1; after a refusal it must still
        // share index 0. The text is reachable either way.
        EXPECT_EQ(EvU16(blocks[1], 32), row.compacted ? 1 : 0);
        EXPECT_EQ(TextOf(TextPoolRecord(EvU16(blocks[1], 32))), u"shared");
    }
}

} // namespace
