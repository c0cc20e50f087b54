// Text blocks flagged for measuring, noted while a layout pass walks the
// measures in order anyway, so that measuring them after the pass (what
// UpdateFlaggedTextMarks(-1) does) walks only the measures the pass did not.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include <cstdint>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreTypes.h"

class FlaggedTextBlocks {
public:
    // True when `m` is the next measure in list order not yet looked at
    // (`node` its node): the caller then passes each live record of it, in
    // order, to Note. Any other measure is left to MeasureAll.
    bool Takes(int m, MeasureNode* node)
    {
        if (m != m_next || !node)
            return false;
        ++m_next;
        m_last = node;
        return true;
    }
    void Note(int m, uint8_t* r)
    {
        if (EventKind(r) == KindMark && r[5] == kMarkTextBlock && (r[7] & kEventTransient))
            Keep(m, r);
    }
    // Walks the measures after the last one taken, then measures every
    // flagged block found, in order, as UpdateFlaggedTextMarks(-1) does.
    // The passes that take measures move records but add, remove, delete
    // and flag none.
    void MeasureAll();

private:
    void Keep(int m, uint8_t* r);

    struct Found {
        int measure;
        uint8_t* record;
    };
    int m_next = 0;
    MeasureNode* m_last = nullptr;
    bool m_failed = false;   // no memory to note one: MeasureAll walks everything
    std::vector<Found> m_found;
};
