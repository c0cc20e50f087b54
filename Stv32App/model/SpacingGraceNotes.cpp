// Grace notes in measure spacing: each grace note stands left of the note it
// leads to, grace chords stacked leftwards from it.

#include "model/SpacingPasses.h"

#include <algorithm>

namespace SpacingPasses {

// Needs the finished, time-ordered list. The principals are pointers into it, so inserting records
// afterwards would leave them pointing at the wrong place.
void PlaceGraceNotes(SpacingBuffers& buffers, int16_t measure)
{
    SpacingWork* work = buffers.work;
    SpacingList* list = buffers.list;
    for (int32_t i = 0; i < work->graceCount; ++i) {
        GraceEntry& entry = work->graces[i];
        // The first note of the same staff row and voice at or after the grace note's time becomes
        // its principal. If there is none, the pointer is not set here.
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
    // Grace notes without a principal sort last. Within one principal the rightmost come first, as
    // offsets grow leftwards, and a chord's members follow its first note so that the grouping
    // below sees them together.
    std::stable_sort(work->graces, work->graces + work->graceCount, [listEnd](const GraceEntry& a, const GraceEntry& b) {
        const uint8_t* pa = a.principal ? a.principal : listEnd;
        const uint8_t* pb = b.principal ? b.principal : listEnd;
        if (pa != pb)
            return pa < pb;
        if (EventX(a.grace) != EventX(b.grace))
            return EventX(a.grace) > EventX(b.grace);
        return (a.grace[6] & kNoteChordMember) < (b.grace[6] & kNoteChordMember);
    });
    // Has to follow the sort, because the attached entries store the index of the grace note.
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
        // A chord ends where the next note is not a chord member, and all its notes get one
        // offset. Two single grace notes with left 2 and right 8 get 12 and 12 + 2 + 12 = 26.
        if (!next || !(next->grace[6] & kNoteChordMember)) {
            offset += widest;
            for (int32_t k = groupStart; k <= i; ++k)
                work->graces[k].offset = static_cast<int16_t>(std::min<int32_t>(offset, 32767));
            offset += leftmost;
            widest = leftmost = 0;
            groupStart = i + 1;
        }
        // Each principal starts its own stack from zero.
        if (next && next->principal != work->graces[i].principal)
            offset = 0;
    }
}

// Compares principals by address, so the record must come from the same list, after
// PlaceGraceNotes has set the offsets. Without grace notes the result is 0.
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

} // namespace SpacingPasses
