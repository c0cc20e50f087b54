// Natural positions in measure spacing: exact spacing puts each time of the
// measure at a position proportional to it, engraver spacing gives each
// duration the room it claims. Every time gets a key (its proportional
// position before spacing) and the key table the key's new position.

#include "model/SpacingPasses.h"

#include <algorithm>

namespace SpacingPasses {

namespace {

// The proportional position of a time in the measure as it was before spacing.
int32_t SpacingKey(int32_t time, const MeasureNode* node)
{
    const int32_t width = node->attr.timeWidth;
    const int32_t length = node->attr.measureTicks;
    if (length == 0 || width < 8)
        return time;
    // Width 108, length 960 and time 480 give 8 + 50 = 58.
    return 8 + RoundedMulDiv(time, width - 8, length);
}

} // namespace

void StoreKeyPosition(SpacingWork* work, int32_t key, int32_t position)
{
    if (key < 0 || key >= kKeyCount)
        return;
    work->keyTable[key] = static_cast<int16_t>(std::clamp<int32_t>(position, -32768, 32767));
    // MoveKeysFrom stops at the highest key, so a key stored without raising it could be left
    // behind.
    work->highestKey = static_cast<int16_t>(std::max<int32_t>(work->highestKey, key));
}

// Goes once through the list, stepping by each record's length byte, which must not be zero.
// Lyrics and grace notes are put aside as pointers into the list, which must therefore stay where
// it is; those past the limits are dropped.
void ComputeSpacingPositions(SpacingBuffers& buffers, int16_t measure, const MeasureNode* node, bool exact)
{
    SpacingWork* work = buffers.work;
    SpacingList* list = buffers.list;
    int32_t x0 = 8, t0 = 0, tEnd = 32767, rightEdge = 108;
    int32_t factor = exact ? 36 : 0;
    int32_t previousKey = -1, previousPosition = 0;

    for (size_t at = 0; at < list->used; at += list->bytes[at + 3]) {
        uint8_t* rec = list->bytes + at;
        if (EventKind(rec) == KindLyric) {
            if (work->lyricCount < kMaxLyrics)
                work->lyrics[work->lyricCount++] = LyricEntry{rec, 0};
            continue;
        }
        if (IsGrace(rec)) {
            if (work->graceCount < kMaxGraceNotes)
                work->graces[work->graceCount++] = GraceEntry{rec, nullptr, 0};
            continue;
        }
        if (IsWholeMeasureRest(rec) || EventX(rec) >= kKeyCount)
            continue;
        const int32_t t = EventTime(rec);
        const int32_t key = SpacingKey(t, node);
        if (key != previousKey) {
            // A key's position is stored when the next key begins, so the last record at a key
            // decides it.
            if (previousKey >= 0)
                StoreKeyPosition(work, previousKey, previousPosition);
            previousKey = key;
        }
        // This call and the note entry below need the position before spacing, which the key then
        // overwrites in the record.
        CollectAttachedObjects(work, measure, rec, key, -1);
        if (EventKind(rec) == KindNote && work->noteCount < kMaxNotes)
            work->notes[work->noteCount++] = NoteEntry{rec, EventX(rec)};
        SetEvI16(rec, 10, static_cast<int16_t>(std::min<int32_t>(key, 32767)));

        int32_t position;
        if (exact) {
            tEnd = t;
            // Time 480 gives a step of 72 and position 80.
            const int32_t step = RoundedMulDiv(36, t, 240);
            rightEdge = 8 + std::max<int32_t>(9, step);
            position = 8 + step;
        } else {
            const int32_t ticks = std::max<int32_t>(1, EvU16(rec, kPlayDuration));
            const int32_t own = RoundedMulDiv(240, DurationSpace(static_cast<uint16_t>(ticks)), ticks);
            // A record that claims more room per time than the current one, or starts at or after
            // its end, sets the scale from here on. If DurationSpace gave 40 for 480 ticks and 30
            // for 240, a first note at time 0 has factor 20; the second at 240 has 30, so x0 goes
            // from 8 to 28 and the right edge to 58.
            if (own > factor || t >= tEnd) {
                if (t > t0)
                    x0 += std::max<int32_t>(9, RoundedMulDiv(factor, t - t0, 240));
                t0 = t;
                factor = own;
                rightEdge = x0 + std::max<int32_t>(9, RoundedMulDiv(factor, ticks, 240));
                tEnd = t + ticks;
            }
            position = x0 + RoundedMulDiv(factor, t - t0, 240);
        }
        previousPosition = position;
    }
    // The last key has no following key to store it.
    if (previousKey >= 0)
        StoreKeyPosition(work, previousKey, previousPosition);
    if (exact)
        rightEdge += 8;
    // Without any keyed record the engraver width stays 108 and the end time 32767.
    work->naturalWidth = rightEdge;
    work->endTime = tEnd;
    PlaceGraceNotes(buffers, measure);
}

} // namespace SpacingPasses
