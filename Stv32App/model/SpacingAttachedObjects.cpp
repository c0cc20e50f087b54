// Attached objects of measure spacing: the ties, beam groups and line marks
// whose ends hang on spaced notes are noted while the notes are collected and
// moved onto their notes' new positions when the measure is rebuilt.

#include "model/SpacingPasses.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace SpacingPasses {

namespace {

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

} // namespace

int16_t ClampPosition(int32_t position)
{
    return static_cast<int16_t>(std::clamp<int32_t>(position, -32768, 32767));
}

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

} // namespace SpacingPasses
