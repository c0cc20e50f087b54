// Collisions in engraver spacing: seconds between voices of one staff row
// are displaced, and times move apart where the heads, accidentals, dots and
// flags of a staff row would run into those of its previous time.

#include "model/SpacingPasses.h"

#include <algorithm>

namespace SpacingPasses {

namespace {

constexpr int kMaxTimeGroup = 64;

// Heads a second apart in different voices of one staff row cannot share a
// position: the lower note's voice moves aside (flagged displaced here,
// moved by a line space when positions are mapped), and its accidentals move
// two columns nearer to the heads while they can.
void DisplaceTimeGroup(uint8_t** notes, int count)
{
    std::stable_sort(notes, notes + count, [](const uint8_t* a, const uint8_t* b) {
        if (a[4] != b[4])
            return a[4] < b[4];
        return EventStaffPosition(a) < EventStaffPosition(b);
    });
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && notes[end][4] == notes[start][4])
            ++end;
        for (int i = start; i + 1 < end; ++i) {
            const uint8_t* lower = notes[i];
            const uint8_t* upper = notes[i + 1];
            if (EventStaffPosition(upper) != EventStaffPosition(lower) + 1 || EventVoice(upper) == EventVoice(lower))
                continue;
            const uint8_t voice = EventVoice(lower);
            int smallest = 8;
            for (int k = start; k < end; ++k) {
                if (EventVoice(notes[k]) != voice)
                    continue;
                notes[k][22] |= 1;
                if (NoteAccidental(notes[k]))
                    smallest = std::min<int>(smallest, NoteAccidentalColumn(notes[k]));
            }
            if (smallest >= 2 && smallest < 8)
                for (int k = start; k < end; ++k)
                    if (EventVoice(notes[k]) == voice && NoteAccidental(notes[k]))
                        notes[k][21] = static_cast<uint8_t>(notes[k][21] - (2 << 3));
        }
        start = end;
    }
}

} // namespace

void DisplaceVoiceSeconds(SpacingBuffers& buffers)
{
    SpacingList* list = buffers.list;
    uint8_t* group[kMaxTimeGroup];
    int count = 0;
    uint16_t time = 0;
    for (size_t at = 0; at <= list->used; at += list->bytes[at + 3]) {
        uint8_t* rec = list->bytes + at;
        const bool end = at == list->used;
        if (count > 0 && (end || EventTime(rec) != time || count == kMaxTimeGroup)) {
            DisplaceTimeGroup(group, count);
            count = 0;
        }
        if (end)
            break;
        if (EventKind(rec) != KindNote)
            continue;
        time = EventTime(rec);
        group[count++] = rec;
    }
}

// Moves the times of the measure apart where the heads, accidentals, dots
// and flags of one staff row would run into those of its previous time.
void AvoidCollisions(SpacingBuffers& buffers)
{
    SpacingWork* work = buffers.work;
    CollisionTables* tables = buffers.collisions;
    for (int r = 0; r < 256; ++r) {
        tables->previousPosition[r] = -1;
        tables->currentPosition[r] = -1;
        tables->previousRight[r] = 0;
        tables->currentRight[r] = 0;
    }
    const SpacingList* list = buffers.list;
    for (size_t at = 0; at < list->used; at += list->bytes[at + 3]) {
        const uint8_t* rec = list->bytes + at;
        if (!IsNoteOrRest(rec) || IsGrace(rec) || IsWholeMeasureRest(rec))
            continue;
        const int16_t key = EventX(rec);
        if (key < 0 || key >= kKeyCount || work->keyTable[key] < 0)
            continue;
        const int r = rec[4];
        const int32_t x = work->keyTable[key];
        if (x != tables->currentPosition[r]) {
            tables->previousRight[r] = tables->currentRight[r];
            tables->currentRight[r] = 0;
            tables->previousPosition[r] = tables->currentPosition[r];
            tables->currentPosition[r] = static_cast<int16_t>(x);
        }
        int16_t left = 0, right = 0;
        MeasureEventExtents(rec, &left, &right);
        tables->currentRight[r] = std::max(tables->currentRight[r], right);
        left = static_cast<int16_t>(left + LargestGraceOffset(work, rec, true));
        const int32_t before =
            tables->previousPosition[r] >= 0 ? tables->previousPosition[r] + tables->previousRight[r] : 0;
        const int32_t overlap = before + left - x;
        if (overlap > 0) {
            for (int k = key; k <= work->highestKey; ++k)
                if (work->keyTable[k] >= 0)
                    work->keyTable[k] = static_cast<int16_t>(std::min<int32_t>(32767, work->keyTable[k] + overlap));
            tables->currentPosition[r] = static_cast<int16_t>(std::min<int32_t>(32767, x + overlap));
            work->naturalWidth += overlap;
        }
        work->naturalWidth =
            std::max<int32_t>(work->naturalWidth, tables->currentPosition[r] + tables->currentRight[r]);
    }
}

} // namespace SpacingPasses
