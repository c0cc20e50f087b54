// Memory for measure nodes: nodes made and given back by the thousand as
// measures come and go and records are added keep their contents, every node
// given back returns to its place, and the memory of closed scores serves
// the next ones.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "OpenScoreFixture.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NodePool.h"
#include "model/ScoreModel.h"

namespace {

class MeasureNodeMemory : public OpenScoreFixture {
protected:
    // The marks of each measure, as the test expects them: every record is
    // a text-free mark whose bytes 10 to 13 hold a number of the test's own.
    std::vector<std::vector<uint32_t>> m_expected;
    uint32_t m_serial = 0;
    uint32_t m_random = 12345;

    int Random(int below)
    {
        m_random = m_random * 1103515245u + 12345u;
        return static_cast<int>((m_random >> 8) % static_cast<uint32_t>(below));
    }

    void AddMark(int measure)
    {
        const uint16_t time = static_cast<uint16_t>(Random(900));
        uint8_t* r = OpenEventSpace(static_cast<int16_t>(measure), time, kMarkLength);
        ASSERT_NE(r, nullptr);
        SetEventTime(r, time);
        SetEventKindAndVoice(r, KindMark, 0);
        r[3] = kMarkLength;
        r[5] = 12;
        const uint32_t serial = ++m_serial;
        memcpy(r + 10, &serial, sizeof serial);
        m_expected[measure].push_back(serial);
    }

    void InsertMeasure(int index, uint16_t capacity)
    {
        ASSERT_NE(InsertMeasureNode(kDocumentList, static_cast<int16_t>(index), capacity), nullptr);
        ++CurrentDocument->header.measureCount;
        m_expected.insert(m_expected.begin() + index, std::vector<uint32_t>{});
    }

    void RemoveMeasure(int index)
    {
        RemoveMeasureNode(static_cast<int16_t>(index));
        --CurrentDocument->header.measureCount;
        m_expected.erase(m_expected.begin() + index);
    }

    // Deletes every other mark of a measure and compacts it: a smaller node.
    void Thin(int measure)
    {
        std::vector<uint32_t> kept;
        bool drop = false;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            uint32_t serial;
            memcpy(&serial, r + 10, sizeof serial);
            if (drop)
                MarkEventDeleted(r);
            else
                kept.push_back(serial);
            drop = !drop;
        });
        CompactMeasure(static_cast<int16_t>(measure));
        m_expected[measure] = kept;
    }

    // The marks of every measure in list order, each measure's sorted as
    // the expected ones are (by serial: the records are kept by time).
    void ExpectContents()
    {
        ASSERT_EQ(CurrentDocument->header.measureCount, static_cast<int>(m_expected.size()));
        int m = 0;
        for (MeasureNode* node = CurrentDocument->header.measureHead.node.next; node; node = node->next, ++m) {
            ASSERT_LT(m, static_cast<int>(m_expected.size()));
            std::vector<uint32_t> found;
            ForEachLive(node, [&](uint8_t* r) {
                uint32_t serial;
                memcpy(&serial, r + 10, sizeof serial);
                found.push_back(serial);
            });
            std::vector<uint32_t> expected = m_expected[m];
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << "measure " << m;
        }
        ASSERT_EQ(m, static_cast<int>(m_expected.size()));
    }

    // Measures come and go at random places, records are added (the node
    // grows into a new one) and taken away (it shrinks into a new one).
    void Churn(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            const int count = static_cast<int>(m_expected.size());
            const int what = Random(10);
            if (what < 3 && count < 300) {
                ASSERT_NO_FATAL_FAILURE(InsertMeasure(Random(count + 1), static_cast<uint16_t>(2 + 2 * Random(40))));
            } else if (what < 5 && count > 2) {
                ASSERT_NO_FATAL_FAILURE(RemoveMeasure(Random(count)));
            } else if (what < 9) {
                const int m = Random(count);
                for (int n = Random(6); n >= 0; --n)
                    ASSERT_NO_FATAL_FAILURE(AddMark(m));
            } else {
                ASSERT_NO_FATAL_FAILURE(Thin(Random(count)));
            }
        }
    }

    // Nodes of the pool held outside any document (a clipboard left by
    // another test) when no score is open.
    size_t m_held = 0;

    void SetUp() override
    {
        CloseAllDocuments();
        m_held = GetNodePoolFigures().liveNodes;
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        ASSERT_EQ(EnsureMeasure(0), 1);
        m_expected.assign(CurrentDocument->header.measureCount, {});
        // What the new score brought: measures without marks of the test's.
        for (MeasureNode* node = CurrentDocument->header.measureHead.node.next; node; node = node->next)
            ForEachLive(node, [](uint8_t* r) { MarkEventDeleted(r); });
    }
};

TEST_F(MeasureNodeMemory, NodesMadeAndGivenBackManyTimesKeepEveryMeasure)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Churn(1500));
        ASSERT_NO_FATAL_FAILURE(ExpectContents());
        EXPECT_EQ(GetNodePoolFigures().liveNodes, m_held + m_expected.size())
            << "one node of the pool for each measure: none lost, none given back twice";
    }
    CloseAllDocuments();
    EXPECT_EQ(GetNodePoolFigures().liveNodes, m_held);
}

TEST_F(MeasureNodeMemory, ClosingAScoreGivesEveryNodeBackAndTheNextScoreUsesTheSameMemory)
{
    CloseAllDocuments();
    const size_t liveAtStart = m_held;
    size_t blocksAfterFirst = 0;
    for (int score = 0; score < 3; ++score) {
        SCOPED_TRACE(score);
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        ASSERT_EQ(EnsureMeasure(799), 1);
        for (int m = 0; m < 800; ++m)
            ASSERT_NE(OpenEventSpace(static_cast<int16_t>(m), 0, 2000), nullptr);
        EXPECT_GE(GetNodePoolFigures().liveNodes, liveAtStart + 800);
        CloseAllDocuments();
        const NodePoolFigures closed = GetNodePoolFigures();
        EXPECT_EQ(closed.liveNodes, liveAtStart) << "every node of the closed score was given back";
        if (score == 0)
            blocksAfterFirst = closed.blocks;
        else
            EXPECT_EQ(closed.blocks, blocksAfterFirst) << "the next score took the blocks the first left";
        EXPECT_LE(closed.emptyBlocks, kNodePoolKeptEmptyBlocks);
    }
}

// Nodes reach the heap calls' seam at their own size while a test replaces
// them, and a node given back by either road returns where it came from.
TEST_F(MeasureNodeMemory, EveryNodeGoesBackWhereItCameFrom)
{
    static std::vector<size_t> asked;
    asked.clear();
    const HeapBlockProcs previous = SetHeapBlockProcs(
        {[](size_t size) -> void* {
             asked.push_back(size);
             return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
         },
         [](void* block) { HeapFree(GetProcessHeap(), 0, block); }});
    const size_t live = GetNodePoolFigures().liveNodes;
    MeasureNode* own = InsertMeasureNode(kDocumentList, 0, 30);
    SetHeapBlockProcs(previous);
    ASSERT_NE(own, nullptr);
    ++CurrentDocument->header.measureCount;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], sizeof(MeasureNode) + 30);
    EXPECT_EQ(GetNodePoolFigures().liveNodes, live) << "not a node of the pool";

    // A node of the pool given back as a plain block returns to the pool;
    // the node the seam made goes back to the heap.
    void* pooled = AllocMeasureNode(int32_t(sizeof(MeasureNode)) + 30);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(GetNodePoolFigures().liveNodes, live + 1);
    FreeHeapBlock(pooled);
    EXPECT_EQ(GetNodePoolFigures().liveNodes, live);
    RemoveMeasureNode(0);
    --CurrentDocument->header.measureCount;
    EXPECT_EQ(GetNodePoolFigures().liveNodes, live);

    // Zero-filled like a heap block, also when the memory served before.
    auto* again = static_cast<uint8_t*>(AllocMeasureNode(int32_t(sizeof(MeasureNode)) + 30));
    ASSERT_NE(again, nullptr);
    for (size_t i = 0; i < sizeof(MeasureNode) + 30; ++i)
        ASSERT_EQ(again[i], 0) << "byte " << i;
    memset(again, 0xA5, sizeof(MeasureNode) + 30);
    FreeMeasureNode(again);
    auto* reused = static_cast<uint8_t*>(AllocMeasureNode(int32_t(sizeof(MeasureNode)) + 30));
    ASSERT_NE(reused, nullptr);
    for (size_t i = 0; i < sizeof(MeasureNode) + 30; ++i)
        ASSERT_EQ(reused[i], 0) << "byte " << i;
    FreeMeasureNode(reused);

    // Sizes past the largest pooled node come from the heap.
    const size_t blocks = GetNodePoolFigures().blocks;
    void* large = AllocMeasureNode(20000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(GetNodePoolFigures().liveNodes, live);
    EXPECT_EQ(GetNodePoolFigures().blocks, blocks);
    FreeMeasureNode(large);
    EXPECT_EQ(AllocMeasureNode(0), nullptr);
}

} // namespace
