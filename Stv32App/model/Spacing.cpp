// Spacing of the notes and rests inside measures: exact spacing (positions
// proportional to time) and engraver spacing (each duration claims its room),
// measure by measure, with the measure's event area rebuilt afterwards.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "render/Render.h"

namespace {

constexpr size_t kSpacingListBytes = 32767;
constexpr size_t kRebuiltAreaBytes = 24576;
constexpr int kKeyCount = 2048;
constexpr int kVoiceSlots = 512;

// A collected note or rest is extended to this length; behind its copy it
// keeps the length (32), time (34) and play duration (36) it had.
constexpr uint8_t kExtendedLength = 38;
constexpr int kSavedLength = 32;
constexpr int kSavedTime = 34;
constexpr int kSavedPlay = 36;
constexpr int kPlayDuration = 16;

constexpr int kMaxAttachedObjects = 1024;

// A tie, beam group or line mark whose ends hang on spaced notes, with the
// keys of the notes at its start and end (-1 none). A line mark's entry holds
// one point and its distance from the note's offset before spacing.
struct AttachedObjectEntry {
    uint8_t* object;
    int16_t startKey;
    int16_t endKey;
    int8_t graceIndex;
    uint8_t displaced;
    int16_t distance;
};

constexpr int kMaxGraceNotes = 64;

// A grace note with the note it leads to (null: none follows) and its
// distance left of that note.
struct GraceEntry {
    uint8_t* grace;
    uint8_t* principal;
    int16_t offset;
};

constexpr int kMaxLyrics = 64;
constexpr int kMaxNotes = 512;

struct LyricEntry {
    uint8_t* lyric;
    int16_t offset;
};

// A spaced note with its position before spacing.
struct NoteEntry {
    uint8_t* note;
    int16_t oldX;
};

struct SpacingWork {
    int16_t keyTable[kKeyCount];
    int16_t highestKey;
    int32_t naturalWidth;
    int32_t endTime;
    int32_t oldContentWidth;
    int32_t attachedCount;
    AttachedObjectEntry attached[kMaxAttachedObjects];
    int32_t graceCount;
    GraceEntry graces[kMaxGraceNotes];
    int32_t lyricCount;
    LyricEntry lyrics[kMaxLyrics];
    int32_t noteCount;
    NoteEntry notes[kMaxNotes];
    // A line mark starts in the measure or ends there: only then are the
    // notes searched for line marks, with the lists walked once per measure.
    bool lineMarksReach;
    LineMarkSearch lineMarkSearch;
};

// The list of copied records of the measure being spaced, in time order.
struct SpacingList {
    uint8_t bytes[kSpacingListBytes];
    size_t used;   // without the end mark
};

// Records of the measure flagged deleted by collection, with the flag byte
// they had, so that a measure that cannot be rebuilt gets them back.
struct TakenRecord {
    uint32_t offset;
    uint8_t flags;
};

struct VoiceTables {
    int16_t lastX[kVoiceSlots];
    int32_t sequenceTime[kVoiceSlots];
    int32_t lastTicks[kVoiceSlots];
};

// Per staff-and-row byte: the position and right extent of the previous and
// of the current time.
struct CollisionTables {
    int16_t previousPosition[256];
    int16_t currentPosition[256];
    int16_t previousRight[256];
    int16_t currentRight[256];
};

// The memory device context extents are measured on while a spacing call
// runs; null outside one.
HDC SpacingDC = nullptr;

struct SpacingBuffers {
    SpacingList* list;
    SpacingWork* work;
    VoiceTables* voices;
    CollisionTables* collisions;
    TakenRecord* taken;
    int takenCount;
    uint8_t* lineMarkMeasures;   // per measure of the range
};

void SetModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// a × b / c rounded to the nearest integer, halves away from zero.
int32_t RoundedMulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -int64_t(c) : int64_t(c));
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool IsNoteOrRest(const uint8_t* ev)
{
    return EventKind(ev) == KindNote || EventKind(ev) == KindRest;
}

bool IsGrace(const uint8_t* ev)
{
    return EventKind(ev) == KindNote && (ev[7] & kEventGrace) != 0;
}

// Breve and whole rests stand for the whole measure and are centred.
bool IsWholeMeasureRest(const uint8_t* ev)
{
    return EventKind(ev) == KindRest && EventDurationCode(ev) <= 1;
}

// The proportional position of a time in the measure as it was before spacing.
int32_t SpacingKey(int32_t time, const MeasureNode* node)
{
    const int32_t width = node->attr.timeWidth;
    const int32_t length = node->attr.measureTicks;
    if (length == 0 || width < 8)
        return time;
    return 8 + RoundedMulDiv(time, width - 8, length);
}

// Places a record of `length` bytes after every record whose time is at or
// before its own. False when the list has no room for it.
bool InsertSpacingRecord(SpacingList* list, const uint8_t* record, uint8_t length)
{
    if (list->used + length + 2 > kSpacingListBytes)
        return false;
    const uint16_t time = EventTime(record);
    size_t at = 0;
    while (at < list->used && EventTime(list->bytes + at) <= time)
        at += list->bytes[at + 3];
    memmove(list->bytes + at + length, list->bytes + at, list->used - at);
    memcpy(list->bytes + at, record, length);
    list->used += length;
    SetEvU16(list->bytes + list->used, 0, kEventListEnd);
    return true;
}

// Gives the measure back every record collection took from it.
void RestoreTakenRecords(SpacingBuffers& buffers, MeasureNode* node)
{
    uint8_t* area = MeasureEvents(node);
    for (int i = 0; i < buffers.takenCount; ++i)
        area[buffers.taken[i].offset + 7] = buffers.taken[i].flags;
    buffers.takenCount = 0;
}

struct SpacingRange {
    int firstStaff, lastStaff, firstVoice, lastVoice;
    bool lyrics;
};

// Copies the measure's notes and rests of the range into the list, each at
// the time where its voice's previous chord ends. False (measure unchanged)
// when the list cannot hold them.
bool CollectSpacingEvents(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, const SpacingRange& range)
{
    VoiceTables* voices = buffers.voices;
    for (int i = 0; i < kVoiceSlots; ++i) {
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
            SetEvU16(copy, 0, static_cast<uint16_t>(XToMeasureTime(EventX(ev), measure, 1)));
            stored = InsertSpacingRecord(list, copy, static_cast<uint8_t>(length));
        } else if (IsGrace(ev)) {
            stored = InsertSpacingRecord(list, ev, static_cast<uint8_t>(length));
        } else {
            // Records longer than the copy leaves room for are not ours to move.
            if (length > kSavedLength)
                continue;
            const int slot = staff * 8 + voice;
            if (EventX(ev) != voices->lastX[slot]) {
                voices->lastX[slot] = EventX(ev);
                voices->sequenceTime[slot] += voices->lastTicks[slot];
            }
            const uint16_t ticks = GetEventTicks(ev);
            voices->lastTicks[slot] = ticks;

            uint8_t copy[kExtendedLength] = {};
            memcpy(copy, ev, length);
            copy[3] = kExtendedLength;
            SetEvU16(copy, 0, static_cast<uint16_t>(std::min<int32_t>(voices->sequenceTime[slot], 0xFFFE)));
            SetEvU16(copy, kPlayDuration, ticks);
            copy[kSavedLength] = static_cast<uint8_t>(length);
            SetEvU16(copy, kSavedTime, EventTime(ev));
            SetEvU16(copy, kSavedPlay, EvU16(ev, kPlayDuration));
            stored = InsertSpacingRecord(list, copy, kExtendedLength);
        }
        if (!stored || buffers.takenCount >= kMaxRecordsPerMeasure) {
            RestoreTakenRecords(buffers, node);
            return false;
        }
        buffers.taken[buffers.takenCount++] = TakenRecord{static_cast<uint32_t>(here), ev[7]};
        ev[7] = static_cast<uint8_t>((ev[7] | kEventDeleted) & ~(kEventTransient | kEventPicked));
    }
    return true;
}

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

// Marks each measure of the range in which a live line mark starts or ends
// (coming from at most 32 measures before): only the notes of such measures
// are searched for line marks. One walk serves the whole range.
void FindLineMarkMeasures(uint8_t* reach, int16_t firstMeasure, int16_t lastMeasure)
{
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

void AddAttachedObject(SpacingWork* work, uint8_t* object, int32_t startKey, int32_t endKey, int8_t graceIndex,
                       bool displaced, int32_t distance = 0)
{
    if (!object || work->attachedCount >= kMaxAttachedObjects)
        return;
    work->attached[work->attachedCount++] =
        AttachedObjectEntry{object, static_cast<int16_t>(startKey), static_cast<int16_t>(endKey), graceIndex,
                            static_cast<uint8_t>(displaced ? 1 : 0),
                            static_cast<int16_t>(std::clamp<int32_t>(distance, -32768, 32767))};
}

// Records the ties, beam groups and line marks that start or end at a note or
// rest; the record still holds its offset before spacing.
void CollectAttachedObjects(SpacingWork* work, int16_t measure, const uint8_t* rec, int32_t key, int8_t graceIndex)
{
    if (!IsNoteOrRest(rec))
        return;
    // A grace note's entries take its own new position; its key (its offset,
    // which may lie left of the measure) only tells which end hangs on it.
    if (graceIndex >= 0)
        key = std::max<int32_t>(key, 0);
    const int16_t x = EventX(rec);
    if (EventKind(rec) == KindNote) {
        const bool displaced = (rec[22] & 1) != 0;
        if (NoteStartsTie(rec))
            AddAttachedObject(work, FindTieRecord(rec, measure, 0, 0), key, -1, graceIndex, displaced);
        if (NoteEndsTie(rec)) {
            uint8_t* tie = FindTieRecord(rec, measure, 1, 0);
            if (!tie && measure > 0)
                tie = FindTieRecord(rec, static_cast<int16_t>(measure - 1), 1, 1);
            AddAttachedObject(work, tie, -1, key, graceIndex, displaced);
        }
        if (NoteBeamed(rec) && !NoteIsChordMember(rec)) {
            uint8_t* group = FindBeamGroupAtX(measure, EventStaff(rec), x, EventVoice(rec));
            if (group) {
                const int32_t startKey = EvI16(group, 14) == x ? key : -1;
                const int32_t endKey = EvI16(group, 16) == x ? key : -1;
                if (startKey >= 0 || endKey >= 0)
                    AddAttachedObject(work, group, startKey, endKey, graceIndex, displaced);
            }
        }
    }
    if (!work->lineMarksReach)
        return;
    // The start width of the mark's measure lies in both the point and its
    // new place, so the distance keeps it.
    LineMarkRef marks[kMaxLineMarksAtNote];
    const int markCount =
        std::min(CollectLineMarksAtNote(marks, rec, measure, &work->lineMarkSearch), kMaxLineMarksAtNote);
    for (int i = 0; i < markCount; ++i) {
        const bool start = marks[i].end == 0;
        const int32_t point = EvI16(marks[i].mark, start ? kLineMarkStartX : kLineMarkEndX);
        AddAttachedObject(work, marks[i].mark, start ? key : -1, start ? -1 : key, graceIndex, false, point - x);
    }
}

int16_t ClampPosition(int32_t position)
{
    return static_cast<int16_t>(std::clamp<int32_t>(position, -32768, 32767));
}

// The new position of the note behind one key of an entry: a grace note's own
// position, else the key's. False when the key is none or unmapped.
bool AttachedNotePosition(const SpacingWork* work, const AttachedObjectEntry& entry, int32_t key, int32_t* position)
{
    if (key < 0)
        return false;
    if (entry.graceIndex >= 0 && entry.graceIndex < work->graceCount) {
        *position = EventX(work->graces[entry.graceIndex].grace);
        return true;
    }
    if (key >= kKeyCount || work->keyTable[key] < 0)
        return false;
    *position = work->keyTable[key];
    return true;
}

// Sets a line mark's start or end point to its new place. A control point in
// the same measure goes along as the point's move asks and always stays on
// the far side of the moved point, towards the other end, within the measure
// (`rightEnd`: the right end of the mark's first measure).
void MoveLineMarkPoint(uint8_t* mark, bool start, int32_t position, int32_t rightEnd)
{
    const int field = start ? kLineMarkStartX : kLineMarkEndX;
    const int32_t old = EvI16(mark, field);
    const int16_t moved = ClampPosition(position);
    if (moved == old)
        return;
    SetEvI16(mark, field, moved);
    const uint16_t span = LineMarkEndMeasure(mark);
    if (LineMarkControlMeasure(mark) != (start ? 0 : span))
        return;

    const int32_t newStart = EvI16(mark, kLineMarkStartX), newEnd = EvI16(mark, kLineMarkEndX);
    const int32_t shift = moved - old;
    int32_t control = EvI16(mark, kLineMarkControlX);
    bool follows = span != 0;
    if (!follows) {
        const int32_t toStart = std::abs(control - newStart), toEnd = std::abs(control - newEnd);
        follows = (shift < 0 && toEnd < toStart) || (shift > 0 && toStart < toEnd);
    }
    if (follows)
        control += shift;
    // A mark of one measure may run right to left.
    const bool reversed = span == 0 && newEnd <= newStart;
    if (start) {
        if (reversed && control >= newStart)
            control = newStart - 1;
        else if (!reversed && control <= newStart)
            control = newStart + 1;
        control = std::min(control, rightEnd);
    } else {
        if (reversed && control <= newEnd)
            control = newEnd + 1;
        else if (!reversed && control >= newEnd)
            control = newEnd - 1;
        control = std::max<int32_t>(control, 0);
    }
    SetEvI16(mark, kLineMarkControlX, ClampPosition(control));
}

// Moves the ties, beam groups and line marks onto the new positions of their
// notes; `rightEnd` is the right end of the spaced measure.
void MoveAttachedObjects(const SpacingWork* work, int32_t rightEnd)
{
    for (int32_t i = 0; i < work->attachedCount; ++i) {
        const AttachedObjectEntry& entry = work->attached[i];
        uint8_t* object = entry.object;
        int32_t position = 0;
        if (EventKind(object) == KindMark) {
            const bool start = entry.startKey >= 0;
            if (AttachedNotePosition(work, entry, start ? entry.startKey : entry.endKey, &position))
                MoveLineMarkPoint(object, start, position + entry.distance, rightEnd);
            continue;
        }
        const bool beam = EventKind(object) == KindBeamGroup;
        const int startField = beam ? 14 : 10, endField = beam ? 16 : 12;
        int16_t fontSize = 0, space = 0;
        if (entry.displaced)
            GetStaffGlyphMetrics(object, &fontSize, &space);
        bool moved = false;
        for (const auto& [key, field] : {std::pair{entry.startKey, startField}, std::pair{entry.endKey, endField}}) {
            if (!AttachedNotePosition(work, entry, key, &position))
                continue;
            SetEvI16(object, field, static_cast<int16_t>(std::min(32767, position + space)));
            moved = true;
        }
        if (beam && moved)
            object[7] = static_cast<uint8_t>((object[7] | kEventTransient) & ~(kEventDeleted | kEventPicked));
    }
}

void StoreKeyPosition(SpacingWork* work, int32_t key, int32_t position)
{
    if (key < 0 || key >= kKeyCount)
        return;
    work->keyTable[key] = static_cast<int16_t>(std::clamp<int32_t>(position, -32768, 32767));
    work->highestKey = static_cast<int16_t>(std::max<int32_t>(work->highestKey, key));
}

// Gives every grace note its principal, the first following note of its staff
// row and voice, and its distance left of it: grace chords stack leftwards
// from their principal, the nearest first.
void PlaceGraceNotes(SpacingBuffers& buffers, int16_t measure)
{
    SpacingWork* work = buffers.work;
    SpacingList* list = buffers.list;
    for (int32_t i = 0; i < work->graceCount; ++i) {
        GraceEntry& entry = work->graces[i];
        for (size_t at = 0; at < list->used; at += list->bytes[at + 3]) {
            uint8_t* rec = list->bytes + at;
            if (EventKind(rec) == KindNote && !IsGrace(rec) && rec[4] == entry.grace[4] &&
                EventVoice(rec) == EventVoice(entry.grace) && EventTime(rec) >= EventTime(entry.grace)) {
                entry.principal = rec;
                break;
            }
        }
    }
    const uint8_t* listEnd = list->bytes + list->used;
    std::stable_sort(work->graces, work->graces + work->graceCount, [listEnd](const GraceEntry& a, const GraceEntry& b) {
        const uint8_t* pa = a.principal ? a.principal : listEnd;
        const uint8_t* pb = b.principal ? b.principal : listEnd;
        if (pa != pb)
            return pa < pb;
        if (EventX(a.grace) != EventX(b.grace))
            return EventX(a.grace) > EventX(b.grace);
        return (a.grace[6] & kNoteChordMember) < (b.grace[6] & kNoteChordMember);
    });
    for (int32_t i = 0; i < work->graceCount; ++i)
        CollectAttachedObjects(work, measure, work->graces[i].grace, EventX(work->graces[i].grace),
                               static_cast<int8_t>(i));

    int32_t offset = 0, widest = 0, leftmost = 0, groupStart = 0;
    for (int32_t i = 0; i < work->graceCount; ++i) {
        int16_t left = 0, right = 0;
        MeasureEventExtents(work->graces[i].grace, &left, &right);
        widest = std::max<int32_t>(widest, right + right / 2);
        leftmost = std::max<int32_t>(leftmost, left);
        const GraceEntry* next = i + 1 < work->graceCount ? &work->graces[i + 1] : nullptr;
        if (!next || !(next->grace[6] & kNoteChordMember)) {
            offset += widest;
            for (int32_t k = groupStart; k <= i; ++k)
                work->graces[k].offset = static_cast<int16_t>(std::min<int32_t>(offset, 32767));
            offset += leftmost;
            widest = leftmost = 0;
            groupStart = i + 1;
        }
        if (next && next->principal != work->graces[i].principal)
            offset = 0;
    }
}

// The largest distance of the grace notes leading to a principal (null: the
// grace notes without one), chord members left out when asked.
int32_t LargestGraceOffset(const SpacingWork* work, const uint8_t* principal, bool skipChordMembers)
{
    int32_t largest = 0;
    for (int32_t i = 0; i < work->graceCount; ++i) {
        const GraceEntry& entry = work->graces[i];
        if (entry.principal == principal && !(skipChordMembers && (entry.grace[6] & kNoteChordMember)))
            largest = std::max<int32_t>(largest, entry.offset);
    }
    return largest;
}

// Finds the natural position of every time of the list; the records' fields
// take their keys, the KeyTable the keys' positions.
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
            if (previousKey >= 0)
                StoreKeyPosition(work, previousKey, previousPosition);
            previousKey = key;
        }
        CollectAttachedObjects(work, measure, rec, key, -1);
        if (EventKind(rec) == KindNote && work->noteCount < kMaxNotes)
            work->notes[work->noteCount++] = NoteEntry{rec, EventX(rec)};
        SetEvI16(rec, 10, static_cast<int16_t>(std::min<int32_t>(key, 32767)));

        int32_t position;
        if (exact) {
            tEnd = t;
            const int32_t step = RoundedMulDiv(36, t, 240);
            rightEdge = 8 + std::max<int32_t>(9, step);
            position = 8 + step;
        } else {
            const int32_t ticks = std::max<int32_t>(1, EvU16(rec, kPlayDuration));
            const int32_t own = RoundedMulDiv(240, DurationSpace(static_cast<uint16_t>(ticks)), ticks);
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
    if (previousKey >= 0)
        StoreKeyPosition(work, previousKey, previousPosition);
    if (exact)
        rightEdge += 8;
    work->naturalWidth = rightEdge;
    work->endTime = tEnd;
    PlaceGraceNotes(buffers, measure);
}

constexpr int kMaxTimeGroup = 64;

bool IsDisplaced(const uint8_t* rec)
{
    return EventKind(rec) == KindNote && (rec[22] & 1) != 0;
}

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

bool IsHyphen(const uint8_t* lyric)
{
    return EventLength(lyric) >= 24 && EvU16(lyric, 20) == L'-' && EvU16(lyric, 22) == 0;
}

int LyricSlot(const uint8_t* lyric)
{
    return EventStaff(lyric) * 32 + EventRow(lyric) * 8 + EventVoice(lyric);
}

bool IsLastLyricOfVoice(const SpacingWork* work, int32_t index)
{
    const int slot = LyricSlot(work->lyrics[index].lyric);
    for (int32_t j = index + 1; j < work->lyricCount; ++j)
        if (LyricSlot(work->lyrics[j].lyric) == slot)
            return false;
    return true;
}

int32_t KeyPosition(const SpacingWork* work, int32_t key)
{
    return key >= 0 && key < kKeyCount ? work->keyTable[key] : -1;
}

// Moves the keys from `first` on below the content width right by d.
void MoveKeysFrom(SpacingWork* work, int32_t first, int32_t limit, int32_t d)
{
    for (int32_t k = std::max<int32_t>(first, 0); k <= work->highestKey && k < limit; ++k)
        if (work->keyTable[k] >= 0)
            work->keyTable[k] = static_cast<int16_t>(std::min<int32_t>(32767, work->keyTable[k] + d));
}

// One verse of one staff row: syllables that would run into the previous one
// push their note (and what follows) right, hyphens are centred between
// their syllables, a final hyphen in the room left to the measure's end.
void SpaceLyricSequence(SpacingWork* work, int16_t measure, const MeasureNode* node, int slot, int32_t* extra,
                        uint8_t* flags)
{
    const int32_t width = node->attr.timeWidth, length = node->attr.measureTicks;
    const int32_t startWidth = static_cast<uint8_t>(node->attr.leftOffset);
    int32_t previous = -1, previousNote = -1, pending = -1, r0 = 0, slack = 0, wh = 0, ph = 0;
    for (int32_t j = 0; j < work->lyricCount; ++j) {
        LyricEntry& entry = work->lyrics[j];
        uint8_t* lyric = entry.lyric;
        if (LyricSlot(lyric) != slot) {
            flags[LyricSlot(lyric) & 2047] = 1;
            continue;
        }
        int16_t left = 0, right = 0;
        if (IsHyphen(lyric)) {
            MeasureLyricExtent(lyric, 0, &left, &right);
            wh = right - left;
            pending = j;
            int32_t key = 0;
            if (previous >= 0) {
                key = EventX(work->lyrics[previous].lyric);
                ph = std::max<int32_t>(0, KeyPosition(work, key));
            } else {
                ph = 0;
                if (KeyPosition(work, 0) < 0)
                    StoreKeyPosition(work, 0, 0);
            }
            SetEvI16(lyric, 10, static_cast<int16_t>(key));
            SetEvU16(lyric, 0, static_cast<uint16_t>(XToMeasureTime(key, measure, 1)));
            if (IsLastLyricOfVoice(work, j)) {
                int32_t start = r0 - 2;
                const int32_t end = start + wh, limit = work->naturalWidth + *extra;
                if (end < limit)
                    start += (limit - end) / 2;
                else
                    *extra += end - limit;
                entry.offset = static_cast<int16_t>(wh / 2 - ph + start - 3);
                pending = -1;
            }
            r0 = r0 - 2 + wh;
            continue;
        }
        MeasureLyricExtent(lyric, EventX(lyric), &left, &right);
        const int32_t low = std::max<int32_t>(left, 0), high = std::min<int32_t>(right, width - 1);
        int32_t k = work->noteCount;
        for (int32_t n = 0; n < work->noteCount; ++n) {
            const uint8_t* note = work->notes[n].note;
            if (EventStaff(note) != EventStaff(lyric))
                continue;
            int16_t fontSize = 0, space = 0;
            GetStaffGlyphMetrics(note, &fontSize, &space);
            const int32_t centre = work->notes[n].oldX + space / 2;
            if (centre >= low && centre <= high) {
                k = n;
                break;
            }
        }
        const int32_t key = k < work->noteCount ? EventX(work->notes[k].note) : EventX(lyric);
        if (key < 0 || key >= kKeyCount)
            continue;
        int32_t x = KeyPosition(work, key);
        if (x < 0) {
            x = (length ? RoundedMulDiv(EventTime(lyric), work->naturalWidth + *extra - 8, length) : 0) + 8;
            StoreKeyPosition(work, key, x);
        } else {
            SetEvI16(lyric, 10, static_cast<int16_t>(key));
            SetEvU16(lyric, 0, static_cast<uint16_t>(XToMeasureTime(key, measure, 1)));
        }
        MeasureLyricExtent(lyric, static_cast<int16_t>(x), &left, &right);
        int32_t l = left, r = right;
        if (l < r0) {
            int32_t d = r0 - l;
            if (r0 == 0 && startWidth > 8) {
                d -= startWidth - 8;
            } else if (slack > 0 && k == previousNote && previous >= 0) {
                const int32_t t = std::min(slack, d);
                work->lyrics[previous].offset = static_cast<int16_t>(work->lyrics[previous].offset - t);
                d -= t;
            }
            if (d > 0) {
                if (k == previousNote) {
                    entry.offset = static_cast<int16_t>(d);
                    MoveKeysFrom(work, key + 1, width, d);
                } else {
                    MoveKeysFrom(work, key, width, d);
                }
                *extra += d;
                l += d;
                r += d;
            }
            slack = 0;
        } else {
            slack = l - r0;
        }
        if (pending >= 0) {
            int32_t start = r0 - wh;
            if (l > r0)
                start += (l - r0) / 2;
            work->lyrics[pending].offset = static_cast<int16_t>(wh / 2 - ph + start - 2);
            pending = -1;
        }
        previous = j;
        r0 = r + 2;
        previousNote = k;
    }
}

void AdjustForLyrics(SpacingBuffers& buffers, int16_t measure, const MeasureNode* node)
{
    SpacingWork* work = buffers.work;
    if (work->lyricCount == 0 || !CurrentDocument || !CurrentStaves)
        return;
    uint8_t* flags = reinterpret_cast<uint8_t*>(buffers.collisions);
    memset(flags, 0, 2048);
    int32_t extra = 0;
    for (int s = 0; s < CurrentDocument->header.staffCount && s < 64; ++s) {
        const int rows = std::clamp<int>(CurrentStaves[s].rows, 1, 4);
        for (int r = 0; r < rows; ++r)
            for (int v = 0; v < 8; ++v) {
                const int slot = s * 32 + r * 8 + v;
                if (slot == 0 || flags[slot])
                    SpaceLyricSequence(work, measure, node, slot, &extra, flags);
            }
    }
    work->naturalWidth += extra;
}

// Scales the natural positions into the measure (or the measure to them) and
// gives every record its position.
void MapSpacedPositions(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool exact, bool adjustWidths)
{
    SpacingWork* work = buffers.work;
    const int32_t length = node->attr.measureTicks;
    if (work->endTime < length) {
        const int32_t rest = length - work->endTime;
        work->naturalWidth += exact ? std::max<int32_t>(9, RoundedMulDiv(36, rest, 240))
                                    : DurationSpace(static_cast<uint16_t>(std::min<int32_t>(rest, 0xFFFF)));
    }
    work->naturalWidth += LargestGraceOffset(work, nullptr, false);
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
                const int column = std::min(7, NoteAccidentalColumn(rec) + 2);
                rec[21] = static_cast<uint8_t>((rec[21] & ~0x38) | column << 3);
            }
            rec[22] &= static_cast<uint8_t>(~1);
        }
        SetEvI16(rec, 10, static_cast<int16_t>(std::min<int32_t>(position, 32767)));
    }
    for (int32_t i = 0; i < work->graceCount; ++i) {
        const GraceEntry& entry = work->graces[i];
        const int32_t anchor = entry.principal ? EventX(entry.principal) : width;
        SetEvI16(entry.grace, 10, static_cast<int16_t>(std::clamp<int32_t>(anchor - entry.offset, -32768, 32767)));
    }
}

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
    for (size_t at = 0; at < list->used; at += list->bytes[at + 3])
        size += RebuiltLength(list->bytes + at);
    return size + 2 > kRebuiltAreaBytes ? kNoRoom : size;
}

// Rebuilds the measure's event area from its untouched records and the
// spaced ones. False when the rebuilt area does not fit or its node cannot be
// had: the measure keeps its records and widths as they were and
// LowMemoryFlag is set.
bool ApplySpacedMeasure(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool adjustWidths)
{
    SpacingWork* work = buffers.work;
    const size_t size = RebuiltAreaSize(buffers, node);
    const bool fits = size != kNoRoom;
    if (adjustWidths && fits)
        StretchMeasureEvents(measure, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, work->oldContentWidth, work->naturalWidth);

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
            SetEvU16(out + used, 0, EvU16(rec, kSavedTime));
            SetEvU16(out + used, kPlayDuration, EvU16(rec, kSavedPlay));
        }
        used += length;
    }
    SetEvU16(out + used, 0, kEventListEnd);
    RemoveMeasureNode(static_cast<int16_t>(measure + 1));
    SetModified();
    SortMeasureEvents(measure);
    RelayoutMeasureBeams(measure, 1, 1);
    return true;
}

void FreeSpacingBuffers(SpacingBuffers& buffers)
{
    FreeHeapBlock(buffers.list);
    FreeHeapBlock(buffers.work);
    FreeHeapBlock(buffers.voices);
    FreeHeapBlock(buffers.collisions);
    FreeHeapBlock(buffers.taken);
    FreeHeapBlock(buffers.lineMarkMeasures);
    buffers = SpacingBuffers{};
}

// Music glyph codes.
constexpr uint8_t kHeadGlyphs[9] = {87, 119, 250, 246, 246, 246, 246, 246, 246};
constexpr uint8_t kShapeGlyphs[16] = {0, 226, 209, 208, 0, 235, 159, 243, 225, 32, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kRestGlyphs[9] = {208, 183, 238, 206, 228, 197, 168, 244, 229};
constexpr uint8_t kAccidentalGlyphs[8] = {0, 35, 98, 110, 220, 186, 1, 1};
constexpr uint8_t kLedgerGlyph = 0x5F;
constexpr uint8_t kFlagGlyph = 0x65;
constexpr uint8_t kParenthesisGlyph = 0x28;

int GlyphWidth(HDC dc, uint8_t code)
{
    return code ? GetGlyphWidth(dc, code) : 0;
}

}  // namespace

void GetStaffGlyphMetrics(const uint8_t* record, int16_t* fontSize, int16_t* lineSpace)
{
    int kind = 0, size = 2;
    if (CurrentStaves && CurrentDocument && EventStaff(record) < CurrentDocument->header.staffCount) {
        const StaffRecord& staff = CurrentStaves[EventStaff(record)];
        kind = staff.kind < 3 ? staff.kind : 0;
        size = staff.size[EventRow(record)] & 3;
    }
    int font = StaffSizeTable[kind][size].fontSize;
    int space = StaffSizeTable[kind][size].lineSpace;
    if (record[6] & 0x20) {
        font = font * 7 / 10;
        space = space * 7 / 10;
    }
    *fontSize = static_cast<int16_t>(font);
    *lineSpace = static_cast<int16_t>(space);
}

void MeasureEventExtents(const uint8_t* record, int16_t* left, int16_t* right)
{
    *left = 0;
    *right = 0;
    const bool note = EventKind(record) == KindNote;
    if (!note && EventKind(record) != KindRest)
        return;
    HDC dc = SpacingDC ? SpacingDC : CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    int16_t fontSize = 0, space = 0;
    GetStaffGlyphMetrics(record, &fontSize, &space);
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, fontSize, 0);

    const uint8_t code = EventDurationCode(record), variant = record[5] >> 4;
    int w;
    if (note)
        w = variant == 0 ? GlyphWidth(dc, code < 9 ? kHeadGlyphs[code] : kHeadGlyphs[8])
            : variant == 4 ? space : GlyphWidth(dc, kShapeGlyphs[variant]);
    else
        w = variant == 0 ? GlyphWidth(dc, code < 9 ? kRestGlyphs[code] : kRestGlyphs[8]) : variant == 1 ? 2 * space : 0;
    int l = 0, r = w;
    const int position = EventStaffPosition(record);
    const bool ledger = note ? (position >= 12 || position <= 0)
                             : ((code == 1 || code == 2) && (position > 9 || position < 2));
    if (ledger) {
        l = (GlyphWidth(dc, kLedgerGlyph) - w) / 2;
        r = l + w;
    }
    if (note) {
        if (record[21] & 0x80) {
            l += w;
            r = 0;
        } else if (record[21] & 0x40) {
            r += w;
            l = 0;
        }
        const uint8_t accidental = NoteAccidental(record);
        if (accidental) {
            int column = NoteAccidentalColumn(record), extra = 1;
            if (column == 0 && ledger) {
                column = 1;
                extra = 0;
            }
            int width = GlyphWidth(dc, kAccidentalGlyphs[accidental]) + extra + column * space / 2;
            if (record[7] & kEventCautionary)
                width += 2 * GlyphWidth(dc, kParenthesisGlyph);
            l = std::max(l, width);
        }
    }
    if (const int dots = EventDots(record))
        r = ((record[14] & 0x20) ? 2 * space : space) + ((space + 1) / 2 + 1) * dots;
    if (note) {
        if (!NoteStemDown(record) && code > 3 && (!NoteBeamed(record) || (record[6] & 0x08)))
            r = std::max(r, GlyphWidth(dc, kFlagGlyph));
        if (record[22] & 1)
            r += space;
    }
    if (previous)
        SelectObject(dc, previous);
    if (dc != SpacingDC)
        DeleteDC(dc);
    *left = static_cast<int16_t>(l);
    *right = static_cast<int16_t>(r);
}

int MeasureLyricSyllable(const uint8_t* lyric, TextLineMetrics* out)
{
    const size_t length = EventLength(lyric);
    if (length < 22 || !out)
        return 0;
    wchar_t text[128] = {};
    size_t count = 0;
    for (size_t at = 20; at + 1 < length && count + 1 < 128; at += 2) {
        const wchar_t c = static_cast<wchar_t>(EvU16(lyric, static_cast<int>(at)));
        if (!c)
            break;
        text[count++] = c;
    }
    const wchar_t* shown = (lyric[6] & 2) && count > 1 ? text + 1 : text;
    TextStyleRecord style{EvU16(lyric, 12), EvU16(lyric, 14), EvU16(lyric, 16), 0, 0};
    return MeasureTextLine(style, shown, out);
}

void MeasureLyricExtent(const uint8_t* lyric, int16_t x, int16_t* left, int16_t* right)
{
    *left = x;
    *right = x;
    TextLineMetrics metrics{};
    if (!MeasureLyricSyllable(lyric, &metrics))
        return;
    const int32_t w = metrics.width;
    if ((lyric[6] & 7) == 0) {
        *left = static_cast<int16_t>(x - w / 2 + 2);
        *right = static_cast<int16_t>(x + w / 2 + 2);
    } else {
        *right = static_cast<int16_t>(x + w);
    }
}

int16_t DurationSpace(uint16_t ticks)
{
    static const struct {
        uint16_t below;
        int16_t points;
    } kSpace[] = {{80, 9}, {120, 12}, {240, 15}, {360, 21}, {480, 27}, {720, 30}, {960, 36}};
    for (const auto& row : kSpace)
        if (ticks < row.below)
            return row.points;
    return 42;
}

void ComputeMeasureWeights(int16_t firstMeasure, int16_t lastMeasure)
{
    if (!CurrentDocument)
        return;
    const uint16_t firstSystem = MeasureToSystemIndex(firstMeasure);
    const uint16_t lastSystem = MeasureToSystemIndex(lastMeasure);
    for (uint16_t s = firstSystem; s <= lastSystem; ++s) {
        SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
        if (!system || system->measureCount <= 0)
            continue;
        const int32_t count = system->measureCount;
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i)
            if (MeasureNode* node = DocumentMeasure(system->firstMeasure + i))
                sum += node->attr.timeWidth;
        if (sum <= 0)
            continue;
        int64_t total = 0;
        MeasureNode* last = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            MeasureNode* node = DocumentMeasure(system->firstMeasure + i);
            if (!node)
                continue;
            const int64_t weight = (int64_t(node->attr.timeWidth) * count * 200 + sum / 2) / sum;
            node->attr.weight = static_cast<uint16_t>(std::min<int64_t>(weight, 0xFFFF));
            total += node->attr.weight;
            last = node;
        }
        if (last)
            last->attr.weight = static_cast<uint16_t>(
                std::clamp<int64_t>(last->attr.weight + int64_t(200) * count - total, 0, 0xFFFF));
        if (s == 0xFFFF)
            break;
    }
    AdvanceBusyCursor();
}

// Room of a system for measures: the printable width (or the linear view's)
// less the system's indents and 2 points on each side.
int32_t SystemAvailableWidth(const SystemNode* system)
{
    if (CurrentView && CurrentView->linearView)
        return CurrentView->secondOffset - system->rightIndent - 2 - (system->leftIndent + 6);
    const int32_t left = CurrentView ? CurrentView->pageFrame[0] : 0;
    const int32_t right = CurrentView ? CurrentView->pageFrame[2] : 0;
    return right - system->rightIndent - 2 - (system->leftIndent + left + 2);
}

void RefitMeasuresPerSystem(int16_t firstMeasure, int16_t lastMeasure)
{
    if (!CurrentDocument)
        return;
    const uint16_t oldCount = CurrentDocument->header.measureCount;
    int32_t room = -1;
    int32_t systemIndex = int32_t(MeasureToSystemIndex(firstMeasure)) - 1;
    SystemNode* system = nullptr;
    // The refill opens the system that holds the first measure, so it starts
    // at that system's first measure: the measures before it in the system
    // would otherwise be counted in the place of those after.
    int32_t start = firstMeasure;
    if (const SystemNode* holder = GetSystemNode(static_cast<int16_t>(systemIndex + 1)))
        if (holder->firstMeasure >= 0 && holder->firstMeasure < firstMeasure)
            start = holder->firstMeasure;
    for (int32_t m = start; m <= 32766; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        room -= node->attr.contentWidth;
        if (room >= 0 && system) {
            ++system->measureCount;
            continue;
        }
        if (m > lastMeasure)
            break;
        ++systemIndex;
        SystemNode* next = GetSystemNode(static_cast<int16_t>(systemIndex));
        if (!next) {
            if (!InsertPage(CurrentDocument->header.pageCount, 0))
                break;
            RenumberSystemsAndPages();
            next = GetSystemNode(static_cast<int16_t>(systemIndex));
            int32_t total = 0;
            for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
                total += s->measureCount;
            if (!next || total <= 0 || !EnsureMeasure(static_cast<uint16_t>(std::min<int32_t>(total, 32767) - 1)))
                break;
        }
        system = next;
        system->firstMeasure = static_cast<int16_t>(m);
        system->measureCount = 1;
        const int32_t available = SystemAvailableWidth(system);
        room = available + available / 25 - node->attr.contentWidth;
    }
    for (int32_t m = oldCount; m < CurrentDocument->header.measureCount; ++m)
        if (MeasureNode* node = DocumentMeasure(m))
            node->attr.timeWidth = 108;
    ComputeMeasureWeights(firstMeasure, lastMeasure);
    RenumberSystemsAndPages();
    ReflowSystems();
    LayOutPageSystems(0);
    AdvanceBusyCursor();
}

void SpaceMeasures(int16_t firstStaff, int16_t lastStaff, int16_t firstMeasure, int16_t lastMeasure,
                   int16_t firstVoice, int16_t lastVoice, int32_t exact, int32_t adjustWidths,
                   int32_t adjustMeasuresPerSystem, int32_t lyrics)
{
    if (!CurrentDocument || CurrentDocument->header.measureCount <= 0)
        return;
    const int16_t lastIndex = static_cast<int16_t>(CurrentDocument->header.measureCount - 1);
    if (lastMeasure > lastIndex)
        lastMeasure = lastIndex;
    if (firstMeasure < 0)
        firstMeasure = 0;
    if (firstMeasure > lastMeasure)
        return;

    SpacingBuffers buffers{};
    buffers.list = static_cast<SpacingList*>(AllocHeapBlock(sizeof(SpacingList)));
    buffers.work = static_cast<SpacingWork*>(AllocHeapBlock(sizeof(SpacingWork)));
    buffers.voices = static_cast<VoiceTables*>(AllocHeapBlock(sizeof(VoiceTables)));
    buffers.collisions = static_cast<CollisionTables*>(AllocHeapBlock(sizeof(CollisionTables)));
    buffers.taken = static_cast<TakenRecord*>(AllocHeapBlock(sizeof(TakenRecord) * kMaxRecordsPerMeasure));
    buffers.lineMarkMeasures = static_cast<uint8_t*>(AllocHeapBlock(lastMeasure - firstMeasure + 1));
    if (!buffers.list || !buffers.work || !buffers.voices || !buffers.collisions || !buffers.taken ||
        !buffers.lineMarkMeasures) {
        LowMemoryFlag = 1;
        FreeSpacingBuffers(buffers);
        return;
    }
    memset(buffers.lineMarkMeasures, 0, static_cast<size_t>(lastMeasure - firstMeasure + 1));
    FindLineMarkMeasures(buffers.lineMarkMeasures, firstMeasure, lastMeasure);
    SpacingDC = CreateCompatibleDC(nullptr);
    const SpacingRange range{firstStaff, lastStaff, firstVoice, lastVoice, lyrics != 0};
    for (int16_t m = firstMeasure; m <= lastMeasure; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        if (CollectSpacingEvents(buffers, m, node, range)) {
            ResetSpacingState(buffers.work);
            buffers.work->lineMarksReach = buffers.lineMarkMeasures[m - firstMeasure] != 0;
            if (buffers.work->lineMarksReach)
                PrepareLineMarkSearch(&buffers.work->lineMarkSearch, m);
            if (!exact)
                DisplaceVoiceSeconds(buffers);
            ComputeSpacingPositions(buffers, m, node, exact != 0);
            if (!exact)
                AvoidCollisions(buffers);
            if (lyrics)
                AdjustForLyrics(buffers, m, node);
            MapSpacedPositions(buffers, m, node, exact != 0, adjustWidths != 0);
            ApplySpacedMeasure(buffers, m, node, adjustWidths != 0);
        } else {
            LowMemoryFlag = 1;
        }
        if (m != lastMeasure)
            AdvanceBusyCursor();
        if (m == 32767)
            break;
    }
    FreeSpacingBuffers(buffers);
    if (SpacingDC)
        DeleteDC(SpacingDC);
    SpacingDC = nullptr;

    if (adjustMeasuresPerSystem) {
        RefitMeasuresPerSystem(firstMeasure, lastMeasure);
        InvalidateScore();
    } else if (adjustWidths) {
        ComputeMeasureWeights(firstMeasure, lastMeasure);
        LayOutPageSystems(0);
        InvalidateScore();
    }
}
