// A score of 1,500 text blocks, more than the text pool holds: every block is
// kept with its text, or refused where it is made with the low-memory flag
// raised; a file holding a block whose text did not fit is refused with a
// clear status. Nothing is dropped without a word.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderFixture.h"

namespace {

struct BlockCount {
    int live = 0;
    int withText = 0;
};

BlockCount CountTextBlocks()
{
    BlockCount count;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        const uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            const uint8_t* r = area + at;
            if (EventDeleted(r) || !IsTextBlock(r))
                continue;
            ++count.live;
            if (TextPoolRecord(TextBlockPoolIndex(r)))
                ++count.withText;
        }
    }
    return count;
}

uint8_t* LastTextBlock()
{
    uint8_t* found = nullptr;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length)
            if (!EventDeleted(area + at) && IsTextBlock(area + at))
                found = area + at;
    }
    return found;
}

TEST_F(ReaderFixture, FifteenHundredTextBlocksAreKeptOrRefusedNeverDroppedSilently)
{
    constexpr int kBlocks = 1500;
    GeneratedScoreShape shape;
    shape.staves = 1;
    shape.measures = kBlocks;   // one text block in every measure
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 5;
    shape.notesPerStaff = 1;
    LowMemoryFlag = 0;
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    const int refused = GenerateScore(shape);
    const uint8_t flagAfterMaking = LowMemoryFlag;
    const BlockCount made = CountTextBlocks();
    const int32_t poolBytes = CurrentTextPool->total;
    ComputePageMetrics();
    LayOutPageSystems(0);
    const std::wstring path = SaveCurrentAs(L"texts.stv");
    CloseAllDocuments();

    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    const BlockCount read = CountTextBlocks();
    CloseAllDocuments();

    // The same score with one block pointing at no record, as a full pool
    // answered before texts were refused where they are made.
    GeneratedScoreShape small = shape;
    small.measures = 40;
    const std::wstring broken = SaveGeneratedWith(small, L"broken.stv", [] {
        ASSERT_NE(LastTextBlock(), nullptr);
        SetTextBlockPoolIndex(LastTextBlock(), kNone16);
    });
    CloseAllDocuments();
    LastDiskError.clear();
    const int brokenRead = ReadPath(broken);
    const uint16_t brokenStatus = FileStatus;
    const int documentsLeft = OpenDocumentCount;

    const struct {
        const char* what;
        long long actual;
        long long expected;
    } rows[] = {
        {"every block made or refused", made.live + refused, kBlocks},
        {"some refused: the pool holds fewer", refused > 0, 1},
        {"every block made has its text", made.withText, made.live},
        {"refused only at the pool's limit", poolBytes + 64 > int32_t(kTextPoolLimit), 1},
        {"the refusal raised the low-memory flag", flagAfterMaking, 1},
        {"every block read back", read.live, made.live},
        {"every block read back with its text", read.withText, made.live},
        {"a block without its text: the file is refused", brokenRead, 0},
        {"... with the status for invalid data", brokenStatus, kFileInvalidData},
        {"... and nothing half-loaded", documentsLeft, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;
    EXPECT_NE(LastDiskError.find(L"the file data is invalid."), std::wstring::npos);
    LowMemoryFlag = 0;
}

} // namespace
