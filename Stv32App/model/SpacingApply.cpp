// The last passes of measure spacing: the natural positions are mapped into
// the measure (or the measure's width set to them) and the measure's event
// area is rebuilt from its untouched and its spaced records.

#include "model/SpacingPasses.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"

namespace SpacingPasses {

namespace {

// Takes the positions found by the earlier passes, fits them to the measure's width and rebuilds
// the measure's event area from its live records and the spaced ones in the list.
// MapSpacedPositions must run first: it turns the key held in a record's x into a real position
// and stores the width that ApplySpacedMeasure may have to restore. The rebuild goes into a new
// node beside the old one, so if that node cannot be had, the old measure is still there to be put
// back in order.
void SetModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// The largest size_t cannot be mistaken for a real result, as sizes are capped by
// kRebuiltAreaBytes.
constexpr size_t kNoRoom = ~size_t(0);

// Length of a spaced record back in the measure: notes and rests lose their
// extension, grace notes kept their own length.
uint8_t RebuiltLength(const uint8_t* rec)
{
    return IsGrace(rec) || EventKind(rec) == KindLyric ? rec[3] : rec[kSavedLength];
}

// Bytes of the rebuilt event area without its end mark, or kNoRoom when a
// rebuilt measure would pass its limit.
size_t RebuiltAreaSize(const SpacingBuffers& buffers, MeasureNode* node)
{
    size_t size = 0;
    const uint8_t* area = MeasureEvents(node);
    const size_t capacity = node->attr.capacity;
    for (size_t offset = 0; size_t length = EventRecordAt(area, capacity, offset); offset += length)
        if (!EventDeleted(area + offset))
            size += length;
    const SpacingList* list = buffers.list;
    // The list is stepped by the length in byte 3, while the sum takes the length the record will
    // have after the rebuild.
    for (size_t at = 0; at < list->used; at += list->bytes[at + 3])
        size += RebuiltLength(list->bytes + at);
    // The two extra bytes are for the end mark.
    return size + 2 > kRebuiltAreaBytes ? kNoRoom : size;
}

} // namespace

void MapSpacedPositions(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool exact, bool adjustWidths)
{
    SpacingWork* work = buffers.work;
    const int32_t length = node->attr.measureTicks;
    if (work->endTime < length) {
        const int32_t rest = length - work->endTime;
        // The time from endTime to the measure's end gets its own room: in exact spacing 36 per
        // 240 ticks but at least 9, so 480 ticks give 72 and 30 ticks give 9.
        work->naturalWidth += exact ? std::max<int32_t>(9, RoundedMulDiv(36, rest, 240))
                                    : DurationSpace(static_cast<uint16_t>(std::min<int32_t>(rest, 0xFFFF)));
    }
    work->naturalWidth += LargestGraceOffset(work, nullptr, false);
    // At least 1, because natural is the divisor when positions are scaled.
    const int32_t natural = std::clamp<int32_t>(work->naturalWidth, 1, 32767);
    int32_t width;
    if (adjustWidths) {
        work->oldContentWidth = node->attr.timeWidth;
        node->attr.timeWidth = static_cast<uint16_t>(natural);
        node->attr.contentWidth = static_cast<int16_t>(
            std::min<int32_t>(32767, static_cast<uint8_t>(node->attr.leftOffset) + natural));
        width = natural;
    } else {
        width = node->attr.timeWidth;
        // The measure keeps its width and the positions are scaled: 60 of 200 becomes 90 in a
        // width of 300. Negative entries stand for keys without a position and stay.
        for (int key = 0; key <= work->highestKey; ++key)
            if (work->keyTable[key] >= 0)
                work->keyTable[key] = static_cast<int16_t>(RoundedMulDiv(work->keyTable[key], width, natural));
        for (int32_t j = 0; j < work->lyricCount; ++j)
            if (work->lyrics[j].offset != 0)
                work->lyrics[j].offset = static_cast<int16_t>(RoundedMulDiv(work->lyrics[j].offset, width, natural));
    }

    SpacingList* list = buffers.list;
    int32_t lyricIndex = 0;
    for (size_t at = 0; at < list->used; at += list->bytes[at + 3]) {
        uint8_t* rec = list->bytes + at;
        if (EventKind(rec) == KindLyric) {
            const int32_t offset = lyricIndex < work->lyricCount ? work->lyrics[lyricIndex].offset : 0;
            // Counted before the checks, so that a skipped lyric does not shift the offsets of
            // those after it.
            ++lyricIndex;
            const int32_t key = EventX(rec);
            if (key < 0 || key >= kKeyCount || work->keyTable[key] < 0)
                continue;
            const int32_t x = offset + work->keyTable[key];
            SetEvI16(rec, 10, static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767)));
            SetEvU16(rec, 0, static_cast<uint16_t>(XToMeasureTime(x, measure, 1)));
            continue;
        }
        if (!IsNoteOrRest(rec) || IsGrace(rec))
            continue;
        if (IsWholeMeasureRest(rec)) {
            // Centred without regard to time: width 200 gives 97.
            SetEvI16(rec, 10, static_cast<int16_t>(width / 2 - 3));
            continue;
        }
        const int16_t key = EventX(rec);
        if (key < 0 || key >= kKeyCount || work->keyTable[key] < 0)
            continue;
        int32_t position = work->keyTable[key];
        if (IsDisplaced(rec)) {
            int16_t fontSize = 0, space = 0;
            GetStaffGlyphMetrics(rec, &fontSize, &space);
            position += space;
            if (NoteAccidental(rec)) {
                // The accidental's column, bits 3 to 5, moves up by two and stops at 7, the most
                // the field holds: 1 becomes 3, 6 becomes 7.
                const int column = std::min(7, NoteAccidentalColumn(rec) + 2);
                rec[21] = static_cast<uint8_t>((rec[21] & ~0x38) | column << 3);
            }
            rec[22] &= static_cast<uint8_t>(~1);
        }
        SetEvI16(rec, 10, static_cast<int16_t>(std::min<int32_t>(position, 32767)));
    }
    // Grace notes come last because they are placed back from their principal's final x; without a
    // principal they count from the measure's end, so width 200 and offset 12 give 188.
    for (int32_t i = 0; i < work->graceCount; ++i) {
        const GraceEntry& entry = work->graces[i];
        const int32_t anchor = entry.principal ? EventX(entry.principal) : width;
        SetEvI16(entry.grace, 10, static_cast<int16_t>(std::clamp<int32_t>(anchor - entry.offset, -32768, 32767)));
    }
}

bool ApplySpacedMeasure(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool adjustWidths)
{
    SpacingWork* work = buffers.work;
    const size_t size = RebuiltAreaSize(buffers, node);
    const bool fits = size != kNoRoom;
    // Done ahead of the insertion and undone with the widths swapped if that fails.
    if (adjustWidths && fits)
        StretchMeasureEvents(measure, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, work->oldContentWidth, work->naturalWidth);

    // The new node takes the index measure and the old one moves to measure + 1; it is still read
    // from there until RemoveMeasureNode drops it.
    MeasureNode* rebuilt = fits ? InsertMeasureNode(kDocumentList, measure, static_cast<uint16_t>(size + 2)) : nullptr;
    if (!rebuilt) {
        if (adjustWidths) {
            if (fits)
                StretchMeasureEvents(measure, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, work->naturalWidth,
                                     work->oldContentWidth);
            node->attr.timeWidth = static_cast<uint16_t>(work->oldContentWidth);
            node->attr.contentWidth =
                static_cast<int16_t>(static_cast<uint8_t>(node->attr.leftOffset) + work->oldContentWidth);
        }
        RestoreTakenRecords(buffers, node);
        LowMemoryFlag = 1;
        return false;
    }
    MoveAttachedObjects(work, node->attr.contentWidth);
    const uint16_t newCapacity = rebuilt->attr.capacity;
    rebuilt->attr = node->attr;
    // Copying attr overwrote the new node's capacity with the old one's.
    rebuilt->attr.capacity = newCapacity;

    uint8_t* out = MeasureEvents(rebuilt);
    size_t used = 0;
    const uint8_t* area = MeasureEvents(node);
    const size_t capacity = node->attr.capacity;
    for (size_t offset = 0; size_t length = EventRecordAt(area, capacity, offset); offset += length) {
        if (EventDeleted(area + offset))
            continue;
        memcpy(out + used, area + offset, length);
        used += length;
    }
    const SpacingList* list = buffers.list;
    for (size_t at = 0; at < list->used; at += list->bytes[at + 3]) {
        const uint8_t* rec = list->bytes + at;
        const uint8_t length = RebuiltLength(rec);
        memcpy(out + used, rec, length);
        if (IsNoteOrRest(rec) && !IsGrace(rec)) {
            out[used + 3] = length;
            // The saved time and play duration are read from rec and written into the shortened
            // copy.
            SetEvU16(out + used, 0, EvU16(rec, kSavedTime));
            SetEvU16(out + used, kPlayDuration, EvU16(rec, kSavedPlay));
        }
        used += length;
    }
    SetEvU16(out + used, 0, kEventListEnd);
    RemoveMeasureNode(static_cast<int16_t>(measure + 1));
    SetModified();
    // Spaced records were appended after the untouched ones, so the area needs sorting before the
    // beams are laid out.
    SortMeasureEvents(measure);
    RelayoutMeasureBeams(measure, 1, 1);
    return true;
}

} // namespace SpacingPasses
