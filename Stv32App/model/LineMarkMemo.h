// The live line marks of each measure, found once for a pass over the score
// that moves records but never adds, removes or deletes them (the horizontal
// layout): the line-mark search of every measure looks at the 32 measures
// before it, and would otherwise walk each of them again for every measure.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include <cstdint>
#include <vector>

#include "model/ScoreTypes.h"

// While one lives, PrepareLineMarkSearch takes the line marks of a measure
// from it; it remembers the last 64 measures asked about, each with its node.
// Whoever makes one promises that no record of the document is added,
// removed, flagged deleted or made another kind while it lives.
class LineMarkMemo {
public:
    LineMarkMemo();
    ~LineMarkMemo();
    LineMarkMemo(const LineMarkMemo&) = delete;
    LineMarkMemo& operator=(const LineMarkMemo&) = delete;

    // The memo of the pass now running, or null.
    static LineMarkMemo* Current();
    // The live line marks of the measure (its node given) in record order;
    // null when there is no memory to remember them.
    const std::vector<uint8_t*>* LineMarksOf(int16_t measure, MeasureNode* node);

private:
    struct Slot {
        int16_t measure = -1;
        MeasureNode* node = nullptr;
        std::vector<uint8_t*> marks;
    };
    static constexpr int kSlots = 64;
    Slot m_slots[kSlots];
    LineMarkMemo* m_previous;
};
