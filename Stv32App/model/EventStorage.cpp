// Changes to the packed event area of a measure: opening room for a record,
// compacting, re-sorting, deleting with what refers to a record, tempo
// changes and merging two event lists.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/ListEdits.h"
#include "model/NodePool.h"

// Edits the packed event list of a measure mostly by building a replacement. Opening room,
// compacting and sorting copy the records into a fresh node, and ReplaceMeasureNode links it and
// frees the old one, so a record pointer held from before such a call is stale afterwards. If the
// fresh node can't be had, the old one stays linked. DeleteEvent works in place instead: it sets a
// flag, and the bytes go when the measure is next compacted or rebuilt by a sort. MergeEventLists
// stands apart and works on plain buffers.
IteratorParamsRecord IteratorParams;
// While nonzero, deleting a note or rest leaves a gap; at zero DeleteEvent shifts what follows
// back by the ticks of the deleted event.
uint8_t KeepEventTimes = 0;

namespace {

void SetModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// A fresh node with the attributes of `old` and an event area of `capacity`
// bytes; not linked.
MeasureNode* NewNodeLike(const MeasureNode* old, uint16_t capacity)
{
    auto* node = static_cast<MeasureNode*>(AllocMeasureNode(int32_t(sizeof(MeasureNode)) + capacity));
    if (!node)
        return nullptr;
    node->attr = old->attr;
    // Has to follow the copy of attr, which brings the old node's capacity with it.
    node->attr.capacity = capacity;
    return node;
}

// Puts `fresh` in the place of the document's measure `index` and frees the old node.
void ReplaceMeasureNode(int16_t index, MeasureNode* old, MeasureNode* fresh)
{
    // The chain is linked forward only, so the node before is looked up to be pointed at the new
    // one.
    MeasureNode* before = GetChainMeasureNode(kDocumentList, static_cast<int16_t>(index - 1));
    fresh->next = old->next;
    before->next = fresh;
    // The replacement is announced while both nodes still exist; the old one is freed only after
    // nothing in the chain leads to it.
    NoteMeasureReplaced(kDocumentList, index, fresh, before);
    FreeMeasureNode(old);
    SetModified();
}

// Compares times as signed 16-bit values, so a time slightly below zero sorts first: 0xFFF0 counts
// as -16 and comes before 0, though it is larger unsigned.
bool TimeBefore(uint16_t a, uint16_t b)
{
    return static_cast<int16_t>(a) < static_cast<int16_t>(b);
}

} // namespace

// Returns a zeroed gap of `length` bytes, or null for an odd or zero length, a negative or
// unavailable measure, a full measure or failed allocation. The caller must fill in the record,
// its length byte at 3 included, before the list is walked again.
uint8_t* OpenEventSpace(int16_t measure, uint16_t time, uint16_t length)
{
    if (length == 0 || (length & 1) || measure < 0 || !EnsureMeasure(static_cast<uint16_t>(measure)))
        return nullptr;
    MeasureNode* old = DocumentMeasure(measure);
    if (!old)
        return nullptr;
    const uint8_t* area = MeasureEvents(old);
    size_t capacity = old->attr.capacity;

    size_t offset = 0;
    size_t insertAt = SIZE_MAX;
    uint16_t lastLiveTime = 0;
    int live = 0;
    while (size_t recordLength = EventRecordAt(area, capacity, offset)) {
        const uint8_t* record = area + offset;
        if (!EventDeleted(record)) {
            // The gap goes before the first live record that is not earlier than `time`, so a new
            // record precedes those of equal time. With live records at 0, 240 and 480, a time of
            // 240 opens the gap before the second and 300 before the third. Deleted records never
            // decide the place.
            if (insertAt == SIZE_MAX) {
                lastLiveTime = EventTime(record);
                if (!TimeBefore(EventTime(record), time))
                    insertAt = offset;
            }
            ++live;
        }
        offset += recordLength;
    }
    // No live record is late enough, so the gap goes where the walk ended and whatever stood
    // there, such as the end marker, moves up behind it.
    if (insertAt == SIZE_MAX)
        insertAt = offset;
    if (live >= kMaxRecordsPerMeasure || capacity + length > kMaxEventAreaCapacity)
        return nullptr;

    MeasureNode* fresh = NewNodeLike(old, static_cast<uint16_t>(capacity + length));
    if (!fresh)
        return nullptr;
    uint8_t* to = MeasureEvents(fresh);
    memcpy(to, area, insertAt);
    memset(to + insertAt, 0, length);
    // The whole rest of the area moves, unused bytes included. With capacity 100, insertAt 28 and
    // length 14, bytes 28 to 99 land at 42 to 113.
    memcpy(to + insertAt + length, area + insertAt, capacity - insertAt);
    uint8_t* record = to + insertAt;
    // A provisional time taken from a live neighbour, not the requested one: in the example above,
    // 300 yields 480. Callers write the real time themselves.
    SetEvU16(record, 0, lastLiveTime);
    ReplaceMeasureNode(measure, old, fresh);
    return record;
}

// Works in two passes: the first measures the live records, the second copies them into a node of
// exactly that size. If allocation fails, the deleted records simply stay.
void CompactMeasure(int16_t measure)
{
    MeasureNode* old = DocumentMeasure(measure);
    if (!old)
        return;
    uint8_t* area = MeasureEvents(old);
    size_t capacity = old->attr.capacity;

    size_t offset = 0;
    size_t used = 0;
    bool anyDeleted = false;
    while (size_t recordLength = EventRecordAt(area, capacity, offset)) {
        uint8_t* record = area + offset;
        if (EventDeleted(record))
            anyDeleted = true;
        else {
            // Done in the old area, so the flags are cleared even when nothing is deleted and no
            // copy is made. Bit 0x20 also means "recorded" on notes, raw notes, ties and MIDI
            // data, and is cleared there too.
            record[7] &= static_cast<uint8_t>(~(kEventTransient | kEventPicked));
            used += recordLength;
        }
        offset += recordLength;
    }
    if (!anyDeleted)
        return;

    // Two more bytes hold the end marker: live records of 28 and 18 bytes need 48. If every record
    // was deleted, the marker alone remains.
    MeasureNode* fresh = NewNodeLike(old, static_cast<uint16_t>(used + 2));
    if (!fresh)
        return;
    uint8_t* to = MeasureEvents(fresh);
    size_t written = 0;
    for (offset = 0; size_t recordLength = EventRecordAt(area, capacity, offset); offset += recordLength) {
        if (!EventDeleted(area + offset)) {
            memcpy(to + written, area + offset, recordLength);
            written += recordLength;
        }
    }
    SetEvU16(to, static_cast<int>(written), kEventListEnd);
    ReplaceMeasureNode(measure, old, fresh);
}

void CompactMeasureRange(int16_t first, int16_t last)
{
    // The counter is an int so that the loop also ends when `last` is 32767, where a 16-bit
    // counter would wrap.
    for (int measure = first; measure <= last; ++measure) {
        AdvanceBusyCursor();
        CompactMeasure(static_cast<int16_t>(measure));
    }
}

// Rebuilds the measure only if the scan finds a reason, and then drops deleted records as well.
// The resort request is cleared on every path, even after a failure.
void SortMeasureEvents(int16_t measure)
{
    MeasureNode* old = DocumentMeasure(measure);
    if (!old) {
        IteratorParams.resort = 0;
        return;
    }
    const uint8_t* area = MeasureEvents(old);
    size_t capacity = old->attr.capacity;

    // Every live record is collected, however many a measure read from a
    // file holds, so sorting never loses one.
    std::vector<const uint8_t*> live;
    bool needed = false;
    const uint8_t* previous = nullptr;
    for (size_t offset = 0; size_t recordLength = EventRecordAt(area, capacity, offset); offset += recordLength) {
        const uint8_t* record = area + offset;
        if (previous) {
            // Deleted records take part in this comparison, so a deleted one at 480 followed by a
            // live one at 240 also starts a rebuild.
            if (TimeBefore(EventTime(record), EventTime(previous)))
                needed = true;
            else if (!EventDeleted(record) && EventKind(record) == KindMark && record[5] >= 16 &&
                     record[5] <= 19 && EventTime(record) == EventTime(previous))
                needed = true;
        }
        if (!EventDeleted(record))
            live.push_back(record);
        previous = record;
    }

    if (needed) {
        // Equal times keep their order, so a re-sort is repeatable.
        std::stable_sort(live.begin(), live.end(), [](const uint8_t* a, const uint8_t* b) {
            return TimeBefore(EventTime(a), EventTime(b));
        });
        size_t used = 0;
        for (const uint8_t* record : live)
            used += EventLength(record);
        // The area never shrinks here, but grows if the live records and the end marker need more
        // than the old capacity.
        uint16_t newCapacity = static_cast<uint16_t>(std::max(capacity, used + 2));
        MeasureNode* fresh = used + 2 <= kMaxEventAreaCapacity ? NewNodeLike(old, newCapacity) : nullptr;
        // Reached when the records exceed the largest area or no memory is left. The old node
        // stays linked in its old order, and both iterator callbacks are dropped.
        if (!fresh) {
            LowMemoryFlag = 1;
            IteratorParams.eventCallback = nullptr;
            IteratorParams.measureCallback = nullptr;
        } else {
            uint8_t* to = MeasureEvents(fresh);
            size_t written = 0;
            for (const uint8_t* record : live) {
                memcpy(to + written, record, EventLength(record));
                written += EventLength(record);
            }
            SetEvU16(to, static_cast<int>(written), kEventListEnd);
            memset(to + written + 2, 0, newCapacity - written - 2);
            // Must come last, because the pointers in `live` lead into the old node, which is
            // freed here.
            ReplaceMeasureNode(measure, old, fresh);
        }
    }
    IteratorParams.resort = 0;
}

// Marks the event rather than removing its bytes, so the record can still be read after marking
// for its x, voice and ticks. What else happens depends on the kind.
void DeleteEvent(uint8_t* event, int16_t measure, uint8_t staff)
{
    if (!event || !CurrentDocument)
        return;
    if (CurrentUndo)
        CurrentUndo->savedSelection.clefChanged = 0;
    MeasureNode* node = DocumentMeasure(measure);

    switch (EventKind(event)) {
    case KindNote: {
        if (NoteBeamed(event)) {
            // The beam group loses a note, so it is flagged to be laid out again.
            if (uint8_t* group = FindBeamGroupAtX(measure, staff, EventX(event), EventVoice(event)))
                group[7] |= kEventTransient;
        }
        RemoveTieAt(measure, event, 0);
        RemoveTieAt(measure, event, 1);
        MarkEventDeleted(event);
        // A remaining chord partner still fills the time, so only the stem is set anew; without
        // one, later records may move back.
        if (HasChordPartner(measure, staff, event))
            SetChordStemDirection(staff, measure, EventX(event), EventVoice(event), 0, 1, 0, 0);
        else if (!KeepEventTimes)
            ShiftGroupRecordsAfter(-static_cast<int>(GetEventTicks(event)), event, measure);
        break;
    }
    case KindRawNote:
        RemoveTieAt(measure, event, 0);
        RemoveTieAt(measure, event, 1);
        MarkEventDeleted(event);
        break;
    case KindRest: {
        MarkEventDeleted(event);
        if (!KeepEventTimes)
            ShiftGroupRecordsAfter(-static_cast<int>(GetEventTicks(event)), event, measure);
        // A compressed rest (byte 5 of 0x24, say, has shape 2) stands for several measures.
        // Deleting one resets the measure's extra count and deletes the other live compressed
        // rests in it, whatever their staff.
        if ((event[5] >> 4) == 2 && node) {
            node->attr.extraMeasures = 0;
            uint8_t* area = MeasureEvents(node);
            for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset);
                 offset += length) {
                uint8_t* other = area + offset;
                if (other != event && !EventDeleted(other) && EventKind(other) == KindRest &&
                    (other[5] >> 4) == 2) {
                    MarkEventDeleted(other);
                    if (CurrentSelection)
                        CurrentSelection->changed = 1;
                }
            }
        }
        break;
    }
    case KindBeamGroup:
        CollectBeamedNotes(measure, event);
        // The deleted flag is not set here for beam groups or ties; the record is handed to the
        // helper instead.
        break;
    case KindTie:
        UnlinkTieRecord(measure, event);
        break;
    case KindClef: {
        MarkEventDeleted(event);
        TransposeRangeLastMeasure = 9999;
        TransposeRange(EventStaff(event), EventRow(event), measure, EventX(event), 0, 0, kNone16,
                       event[5], 0);
        if (CurrentUndo)
            CurrentUndo->savedSelection.clefChanged = 1;
        break;
    }
    case KindMark:
        MarkEventDeleted(event);
        // A text block also has text in the pool, so the pool is flagged as changed.
        if (event[5] == kMarkTextBlock && CurrentTextPool)
            CurrentTextPool->changed = 1;
        break;
    case KindKey:
    // Keys and tempo changes are not marked by this function.
    case KindTempo:
        break;
    default:
        MarkEventDeleted(event);
        break;
    }
    SetModified();
}

void InsertTempoChange(int16_t measure, uint16_t time, int16_t tempo)
{
    if (measure < 0 || !EnsureMeasure(static_cast<uint16_t>(measure)))
        return;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    // The tempo at the start of a measure lives in the node's attributes, so no record is made.
    if (time == 0) {
        node->attr.tempo = tempo;
        SetModified();
        return;
    }
    // Computed before the gap is opened, since OpenEventSpace frees `node` when it succeeds.
    int position = TimeToMeasureX(time, node);
    uint8_t* record = OpenEventSpace(measure, time, kTempoLength);
    if (!record)
        return;
    // Replaces the provisional time. Bytes not set here stay zero, which leaves voice, staff and
    // flags at 0.
    SetEvU16(record, 0, time);
    record[2] = KindTempo;
    record[3] = kTempoLength;
    SetEvI16(record, 10, tempo);
    SetEvU16(record, 12, static_cast<uint16_t>(position));
}

// Merges two lists already in signed time order; deleted records are copied like others. Returns
// the bytes written, end marker included, or 0 if the output can't even hold the marker. When a
// record doesn't fit, merging stops there and the shortened list is still terminated.
size_t MergeEventLists(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize,
                       uint8_t* output, size_t outputSize)
{
    size_t ai = 0, bi = 0, written = 0;
    auto copy = [&](const uint8_t* record, size_t length) {
        // Keeps two bytes free for the end marker: a 28-byte record needs 30 bytes of room.
        if (written + length + 2 > outputSize)
            return false;
        memcpy(output + written, record, length);
        written += length;
        return true;
    };
    for (;;) {
        size_t aLength = EventRecordAt(a, aSize, ai);
        size_t bLength = EventRecordAt(b, bSize, bi);
        if (!aLength && !bLength)
            break;
        // An exhausted list counts as 32767, the largest signed time, so the test below picks `b`
        // whenever only `b` has records left.
        int aTime = aLength ? static_cast<int16_t>(EventTime(a + ai)) : 32767;
        int bTime = bLength ? static_cast<int16_t>(EventTime(b + bi)) : 32767;
        bool fits = true;
        // At equal times `b` goes first and one record of `a` follows at once. Times 0 and 480 in
        // `a` with 0 and 240 in `b` give b0, a0, b240, a480.
        if (bLength && aTime >= bTime) {
            fits = copy(b + bi, bLength);
            bi += bLength;
            if (fits && aLength && aTime == bTime) {
                fits = copy(a + ai, aLength);
                ai += aLength;
            }
        } else {
            fits = copy(a + ai, aLength);
            ai += aLength;
        }
        if (!fits)
            break;
    }
    if (written + 2 <= outputSize) {
        SetEvU16(output, static_cast<int>(written), kEventListEnd);
        written += 2;
    }
    return written;
}

void RespaceCurrentMeasure(int16_t measure, uint8_t staff)
{
    // A current voice of 8 or more is outside the voice range 0 to 7, so all voices are respaced
    // even in single-voice mode.
    const bool oneVoice = CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8;
    const int16_t firstVoice = oneVoice ? static_cast<int16_t>(CurrentView->currentVoice) : 0;
    const int16_t lastVoice = oneVoice ? firstVoice : 7;
    SpaceMeasures(staff, staff, measure, measure, firstVoice, lastVoice, 0, 0, 0, 1);
}
