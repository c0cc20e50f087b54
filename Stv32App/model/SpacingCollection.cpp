// Collection, the first pass of measure spacing: the measure's notes, rests,
// grace notes and (on request) lyrics of the spaced staves and voices are
// copied into the spacing list in time order and flagged deleted in the
// measure until it is rebuilt.

#include "model/SpacingPasses.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"

namespace SpacingPasses {

namespace {

// Places a record of `length` bytes after every record whose time is at or
// before its own. False when the list has no room for it.
bool InsertSpacingRecord(SpacingList* list, const uint8_t* record, uint8_t length)
{
    // The two extra bytes keep room for the end mark, which is written just past the last record
    // without being counted in used.
    if (list->used + length + 2 > kSpacingListBytes)
        return false;
    const uint16_t time = EventTime(record);
    size_t at = 0;
    // Passing equal times as well keeps records of one time in the order they were collected. With
    // times 0, 240, 240 and 480 in the list, a new 240 goes in front of the 480.
    while (at < list->used && EventTime(list->bytes + at) <= time)
        at += list->bytes[at + 3];
    memmove(list->bytes + at + length, list->bytes + at, list->used - at);
    memcpy(list->bytes + at, record, length);
    list->used += length;
    SetEvU16(list->bytes + list->used, 0, kEventListEnd);
    return true;
}

} // namespace

// Writes the saved flag bytes back over those changed by CollectSpacingEvents. The offsets count
// from the start of the measure's event area, so its records must not have moved in between.
// Clearing the count makes a second call do nothing.
void RestoreTakenRecords(SpacingBuffers& buffers, MeasureNode* node)
{
    uint8_t* area = MeasureEvents(node);
    for (int i = 0; i < buffers.takenCount; ++i)
        area[buffers.taken[i].offset + 7] = buffers.taken[i].flags;
    buffers.takenCount = 0;
}

// Walks the measure once, copying each chosen record into the list before flagging the original,
// so the copies keep their original flags. On false the measure has its flags back, but the list
// still holds the copies made so far and should not be used.
bool CollectSpacingEvents(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, const SpacingRange& range)
{
    VoiceTables* voices = buffers.voices;
    for (int i = 0; i < kVoiceSlots; ++i) {
        // No position seen yet: the first record of a voice at 0 or further right counts as a new
        // position and adds lastTicks, still 0, so its time is 0.
        voices->lastX[i] = -1;
        voices->sequenceTime[i] = 0;
        voices->lastTicks[i] = 0;
    }
    SpacingList* list = buffers.list;
    list->used = 0;
    SetEvU16(list->bytes, 0, kEventListEnd);
    buffers.takenCount = 0;

    uint8_t* area = MeasureEvents(node);
    const size_t capacity = node->attr.capacity;
    size_t offset = 0;
    while (size_t length = EventRecordAt(area, capacity, offset)) {
        uint8_t* ev = area + offset;
        const size_t here = offset;
        offset += length;
        const bool lyric = EventKind(ev) == KindLyric && range.lyrics;
        if (EventDeleted(ev) || !(IsNoteOrRest(ev) || lyric))
            continue;
        const int staff = EventStaff(ev), voice = EventVoice(ev);
        if (staff < range.firstStaff || staff > range.lastStaff || voice < range.firstVoice ||
            voice > range.lastVoice)
            continue;
        bool stored;
        if (lyric) {
            uint8_t copy[256];
            memcpy(copy, ev, length);
            // A lyric is sorted by the time worked out from its x, since its own first field is
            // overwritten in the copy only.
            SetEvU16(copy, 0, static_cast<uint16_t>(XToMeasureTime(EventX(ev), measure, 1)));
            stored = InsertSpacingRecord(list, copy, static_cast<uint8_t>(length));
        } else if (IsGrace(ev)) {
            stored = InsertSpacingRecord(list, ev, static_cast<uint8_t>(length));
        } else {
            // Records longer than the copy leaves room for are not ours to move.
            if (length > kSavedLength)
                continue;
            const int slot = staff * 8 + voice;
            // A voice's time advances only when x changes, so chord notes share one time. Two
            // notes of 240 ticks at x 10 both get time 0, and the next note at x 30 gets 240. The
            // last record read at a position decides how far the time advances.
            if (EventX(ev) != voices->lastX[slot]) {
                voices->lastX[slot] = EventX(ev);
                voices->sequenceTime[slot] += voices->lastTicks[slot];
            }
            const uint16_t ticks = GetEventTicks(ev);
            voices->lastTicks[slot] = ticks;

            // Zero filling leaves no stray bytes between a short record's end and the saved
            // fields. The stored length becomes the extended one, because walks through the list
            // step by byte 3.
            uint8_t copy[kExtendedLength] = {};
            memcpy(copy, ev, length);
            copy[3] = kExtendedLength;
            // Long sums are held at 0xFFFE, as narrowing to 16 bits would wrap them to the start
            // of the measure.
            SetEvU16(copy, 0, static_cast<uint16_t>(std::min<int32_t>(voices->sequenceTime[slot], 0xFFFE)));
            SetEvU16(copy, kPlayDuration, ticks);
            // The original length, time and play duration are kept here because the copy's own
            // fields have just been replaced.
            copy[kSavedLength] = static_cast<uint8_t>(length);
            SetEvU16(copy, kSavedTime, EventTime(ev));
            SetEvU16(copy, kSavedPlay, EvU16(ev, kPlayDuration));
            stored = InsertSpacingRecord(list, copy, kExtendedLength);
        }
        // The current record is not flagged yet at this point, so restoring the taken ones undoes
        // everything done to the measure.
        if (!stored || buffers.takenCount >= kMaxRecordsPerMeasure) {
            RestoreTakenRecords(buffers, node);
            return false;
        }
        // The flags must be saved before the next line changes them, or the restore would bring
        // back a deleted record.
        buffers.taken[buffers.takenCount++] = TakenRecord{static_cast<uint32_t>(here), ev[7]};
        ev[7] = static_cast<uint8_t>((ev[7] | kEventDeleted) & ~(kEventTransient | kEventPicked));
    }
    return true;
}

// Marks all keys unmapped with -1, since 0 is a valid position. The arrays of graces and attached
// objects keep their old contents; only the zeroed counts put them out of use.
void ResetSpacingState(SpacingWork* work)
{
    for (int16_t& position : work->keyTable)
        position = -1;
    work->highestKey = -1;
    work->naturalWidth = 0;
    work->endTime = 0;
    work->oldContentWidth = 0;
    work->attachedCount = 0;
    work->graceCount = 0;
    work->lyricCount = 0;
    work->noteCount = 0;
    work->lineMarksReach = false;
}

// Sets an entry for the measures where a line mark starts or ends, not for those it merely
// crosses. Entries are set but not cleared, so the caller must pass a zeroed array with one byte
// per measure from first to last.
void FindLineMarkMeasures(uint8_t* reach, int16_t firstMeasure, int16_t lastMeasure)
{
    // Marks spanning up to 32 measures count, so the search begins that far back. With first
    // measure 40 it starts at 8, where a mark of span 32 still ends in 40 and sets entry 0.
    const int from = std::max(0, firstMeasure - 32);
    MeasureNode* node = DocumentMeasure(from);
    for (int m = from; node && m <= lastMeasure; ++m, node = node->next) {
        const uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            const uint8_t* r = area + at;
            if (EventDeleted(r) || !IsLineMark(r))
                continue;
            if (m >= firstMeasure)
                reach[m - firstMeasure] = 1;
            const int end = m + LineMarkEndMeasure(r);
            if (LineMarkEndMeasure(r) <= 32 && end >= firstMeasure && end <= lastMeasure)
                reach[end - firstMeasure] = 1;
        }
    }
}

} // namespace SpacingPasses
