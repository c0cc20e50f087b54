// The memory a document needs, as the score file's header states it.

#include "files/ScoreFiles.h"

#include "model/ScoreModel.h"

// Adds a fixed part, a share per staff, and the sizes of the measure, page, system and text pool
// records.
uint16_t EstimateDocumentSizeKB()
{
    const ScoreDocument* doc = CurrentDocument;
    if (!doc)
        return 0;
    const ScoreHeader& header = doc->header;
    uint64_t bytes = 416 + 2158ull * header.staffCount + 22265;
    for (const MeasureNode* m = header.measureHead.node.next; m; m = m->next)
        bytes += m->attr.capacity + 64ull;
    for (const PageNode* p = header.pageHead.next; p; p = p->next)
        bytes += p->size + 2ull;
    for (const SystemNode* s = header.systemHead.next; s; s = s->next)
        bytes += s->size + 2ull;
    const TextPool& pool = doc->textPool;
    if (pool.total > 0)
        bytes += uint64_t(pool.total);
    bytes += 4ull * pool.count;
    // The division rounds down: with no staves, nodes or text, 22681 / 1024 gives 22. Totals above
    // 0xFFFF stop there to fit the result.
    const uint64_t kb = bytes / 1024;
    return kb > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(kb);
}
