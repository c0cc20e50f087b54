// The benchmarks' generated score: 16 staves, a first page built by hand and
// the measures built through the model's insert calls.
#pragma once

#include <cstdint>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace bench {

constexpr int kStaves = 16;
constexpr int kMeasuresPerSystem = 4;
constexpr int kSystemsPerPage = 2;

inline uint8_t* AddEvent(int m, uint16_t time, uint8_t kind, uint8_t length, uint8_t staff)
{
    uint8_t* ev = OpenEventSpace(static_cast<int16_t>(m), time, length);
    if (ev) {
        SetEvU16(ev, 0, time);
        ev[2] = kind;
        ev[3] = length;
        ev[4] = staff;
    }
    return ev;
}

// The first page by hand: two systems of four measures, one row per staff;
// reflow makes the rest. A bracket spans the score, as one group of the first
// staff or with every staff's group marked; the systems start at the indent.
inline bool BuildFirstPage(bool groupEveryStaff, int16_t leftIndent)
{
    ScoreHeader& header = CurrentDocument->header;
    for (int s = 0; s < kStaves; ++s)
        CurrentStaves[s].rows = 1;
    if (groupEveryStaff) {
        CurrentStaves[0].grouping[0] = 0x09;                 // a bracket from the first staff
        CurrentStaves[kStaves - 1].grouping[0] = 0x05;       // to the last
        for (int s = 1; s < kStaves - 1; ++s)
            CurrentStaves[s].grouping[0] = 0x01;
    } else {
        CurrentStaves[0].grouping[0] = 0x01;                 // a bracket over the score
    }
    header.staffCount = kStaves;
    header.rowCount = kStaves;
    auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
    if (!page)
        return false;
    page->size = kPageNodeStoredSize;
    page->systemCount = kSystemsPerPage;
    header.pageHead.next = page;
    header.pageCount = 1;
    SystemNode** link = &header.systemHead.next;
    for (int k = 0; k < kSystemsPerPage; ++k) {
        auto* s = static_cast<SystemNode*>(
            AllocHeapBlock(int32_t(sizeof(SystemNode) + kStaves * sizeof(SystemStaffEntry))));
        if (!s)
            return false;
        s->size = uint16_t(kSystemNodeStoredSize + kStaves * sizeof(SystemStaffEntry));
        s->entries = reinterpret_cast<SystemStaffEntry*>(s + 1);
        s->measureCount = kMeasuresPerSystem;
        s->y = 40;
        s->leftIndent = leftIndent;
        for (int r = 0; r < kStaves; ++r) {
            SystemStaffEntry& e = s->entries[r];
            e.size = 2;
            e.flags = 1;
            e.staffRow = uint8_t(r);
            e.index = uint8_t(r);
            e.lineSpace = 6;
            e.rowDistance = 42;
            e.key = r % 3 == 0 ? 9 : 0;
        }
        *link = s;
        link = &s->next;
        ++header.systemCount;
    }
    RenumberSystemsAndPages();
    return true;
}

// Measures of chords on every beat, hairpins into the next measure, a 3/4
// measure every 40 and key changes every 50 measures.
inline bool BuildMeasures(int measures)
{
    if (!EnsureMeasure(static_cast<uint16_t>(measures - 1)))
        return false;
    for (int m = 0; m < measures; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        node->attr.measureTicks = 960;
        node->attr.timeWidth = 108;
        node->attr.contentWidth = 108;
        node->attr.weight = 200;
        if (m % 40 == 20) {
            node->attr.beats = 3;
            node->attr.beatValue = 4;
        }
        for (int s = 0; s < kStaves; ++s) {
            for (int beat = 0; beat < 4; ++beat) {
                const uint16_t time = static_cast<uint16_t>(beat * 240);
                const int chord = (m + s + beat) % 3 + 1;
                for (int n = 0; n < chord; ++n) {
                    uint8_t* ev = AddEvent(m, time, KindNote, kNoteLength, uint8_t(s));
                    if (!ev)
                        return false;
                    ev[5] = 3;
                    SetEvI16(ev, 10, static_cast<int16_t>(8 + beat * 25));
                    ev[12] = static_cast<uint8_t>(2 + 2 * n + beat);
                }
            }
            if ((m + s) % 10 == 3) {   // a hairpin into the next measure
                uint8_t* mark = AddEvent(m, 480, KindMark, 28, uint8_t(s));
                if (!mark)
                    return false;
                mark[5] = 35;
                SetEvI16(mark, 10, 58);
                SetEvI16(mark, 14, 80);
                SetEvU16(mark, 18, 1);
                SetEvI16(mark, 20, 30);
            }
        }
        if (m % 50 == 25) {
            for (int s = 0; s < kStaves; s += 2) {
                uint8_t* key = AddEvent(m, 0, KindKey, kKeyLength, uint8_t(s));
                if (!key)
                    return false;
                key[5] = static_cast<uint8_t>((m / 50) % 2 ? 10 : 2);
                key[11] = 10;
            }
        }
    }
    return true;
}

} // namespace bench
