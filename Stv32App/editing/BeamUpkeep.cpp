// Beam upkeep: keeping beam groups true to their notes after notes were
// moved, changed, re-spaced or re-flowed: building a group again in place,
// taking it apart, placing its beam line again, following chord stems,
// repairing groups at barlines and system breaks, and re-beaming the caret
// measure during step entry.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kMarkedForLayout = kEventTransient;   // byte 7 bit 5 of a beam group
// Byte 6 bit 6: the group's level 2 segments stand for subgroups, which RelayoutGroup numbers
// again from their index spans.
constexpr uint8_t kGroupSubgroups = 0x40;
// Byte 6 bit 7: AddBeamedNotesOf then takes chord members as candidates too, not just the main
// notes.
constexpr uint8_t kGroupChordMembers = 0x80;
constexpr uint8_t kBeamBits = kNoteBeamed | kNoteFlagWithBeam;
// Room for the fixed part and kMaxBeamSegments segments, so a group can be rebuilt in a local copy
// before its live record is touched.
constexpr int kMaxGroupRecord = kBeamSegmentsAt + kBeamSegmentLength * kMaxBeamSegments;
constexpr int kMaxGroupsPerPass = 128;
// Segment 0's candidate span and a segment's level.
constexpr int kSegmentFirstIndex = 10;
constexpr int kSegmentLastIndex = 11;

// The length check guarantees that segment 0 is present. The start and end x live there, and the
// functions that copy a group's head copy exactly this many bytes.
bool IsBeamGroup(const uint8_t* r)
{
    return EventKind(r) == KindBeamGroup && EventLength(r) >= kBeamSegmentsAt + kBeamSegmentLength;
}

// Gives 0 when the measure does not exist.
int LayoutWidth(int16_t measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    return node ? node->attr.contentWidth : 0;
}

// Whether x in the group's own measure (step 0) or the next (step 1) lies
// within the group's span.
bool WithinGroup(const uint8_t* group, int step, int x)
{
    // The end x of a continuing group is a position in the next measure, so it is no limit here.
    // With start 300 and end 40, x 350 in the first measure and x 40 in the next are inside, while
    // x 41 in the next is not.
    if (step == 0)
        return x >= BeamStartX(group) && (BeamContinues(group) || x <= BeamEndX(group));
    return x <= BeamEndX(group);
}

// Adds the notes and rests of the group's staff and voice over its span to
// the candidates (those of the next measure with measure + 1).
template <typename Take>
void CollectGroupEvents(const uint8_t* group, int16_t measure, Take take)
{
    const uint8_t staff = EventStaff(group);
    const uint8_t voice = EventVoice(group);
    const int steps = BeamContinues(group) ? 2 : 1;
    // Read before the walk: the group's own bytes may change under `take`.
    uint8_t head[kBeamSegmentsAt + kBeamSegmentLength];
    std::memcpy(head, group, sizeof head);
    for (int step = 0; step < steps; ++step) {
        const int16_t m = static_cast<int16_t>(measure + step);
        // Looked up per step, because the next measure may belong to another system.
        SystemNode* system = SystemOfMeasure(m);
        ForEachLive(DocumentMeasure(m), [&](uint8_t* r) {
            const uint8_t kind = EventKind(r);
            if ((kind != KindNote && kind != KindRest) || EventStaff(r) != staff || EventVoice(r) != voice ||
                !WithinGroup(head, step, EventX(r)))
                return;
            take(r, m, system);
        });
    }
}

// Puts the shared candidate list in order before its first and last entries are read. Candidates
// that compare equal keep the order in which they were added.
void SortCandidates()
{
    std::stable_sort(BeamCandidates, BeamCandidates + BeamCandidateCount, CompareBeamCandidates);
}

// RelayoutBeamGroup; `placed` receives the group's record afterwards (null
// when it was dissolved).
int RelayoutGroup(uint8_t* group, int16_t measure, SystemNode* system, uint8_t** placed)
{
    *placed = nullptr;
    FillBeamRowTable(system, EventStaff(group));
    ClearBeamCandidates();
    CollectGroupEvents(group, measure, [&](uint8_t* r, int16_t m, SystemNode* s) {
        // A chord counts once, through its main note, so two candidates really are two places
        // under the beam.
        if (EventKind(r) == KindNote && NoteIsChordMember(r))
            return;
        // A note that is no longer beamed drops out of the group and must not keep a leftover flag
        // bit either.
        if (EventKind(r) == KindNote && !NoteBeamed(r)) {
            r[6] = static_cast<uint8_t>(r[6] & ~kBeamBits);
            return;
        }
        AddBeamCandidate(r, m, EventStaff(r), 0, s);
    });
    SortCandidates();
    // A beam needs two places. The list is emptied before the group is taken apart, so that no
    // candidates outlast this call.
    if (BeamCandidateCount < 2) {
        ClearBeamCandidates();
        DissolveBeamGroup(group, measure);
        return 0;
    }

    uint8_t copy[kMaxGroupRecord] = {};
    const uint8_t oldLength = std::min<uint8_t>(EventLength(group), kMaxGroupRecord);
    std::memcpy(copy, group, oldLength);
    const int count = BeamCandidateCount;
    if (copy[6] & kGroupSubgroups) {
        // Number the subgroups again when the group still holds exactly the
        // notes its main beam ran over.
        if (copy[kBeamSegmentsAt + kSegmentFirstIndex] == 0 && copy[kBeamSegmentsAt + kSegmentLastIndex] == count - 1) {
            uint8_t next = 1;
            for (int k = 1; k < copy[5] && k < kMaxBeamSegments; ++k) {
                const uint8_t* segment = copy + BeamSegmentAt(k);
                // Only level 2 segments separate subgroups. Two of them spanning 0 to 2 and 3 to 5
                // give candidates 0, 1, 2 the number 1 and candidates 3, 4, 5 the number 2.
                if ((segment[kBeamSegmentLevel] & 0x0F) != 2)
                    continue;
                for (int i = segment[kSegmentFirstIndex]; i <= segment[kSegmentLastIndex] && i < count; ++i)
                    BeamCandidates[i].subgroup = next;
                ++next;
            }
        } else {
            // The notes have changed, so the old indexes would number the wrong ones. The group
            // loses its subgroups instead.
            copy[6] = static_cast<uint8_t>(copy[6] & ~kGroupSubgroups);
        }
    }
    const BeamCandidate& first = BeamCandidates[0];
    const BeamCandidate& last = BeamCandidates[count - 1];
    // Time and both x values come from the sorted ends, so a group whose outer notes were moved
    // follows them.
    SetEventTime(copy, EventTime(first.event));
    SetEvI16(copy, kBeamSegmentsAt + kBeamSegmentStartX, EventX(first.event));
    SetEvI16(copy, kBeamSegmentsAt + kBeamSegmentEndX, EventX(last.event));
    SetBeamLastTime(copy, EventTime(last.event));
    // Only the continuing state is dropped when both ends share a measure. A half of a group split
    // at a system break also lies in one measure and has to keep its own span value.
    if (first.measure == last.measure) {
        if ((copy[6] & kBeamSpanMask) == kBeamContinues)
            copy[6] = static_cast<uint8_t>(copy[6] & ~kBeamSpanMask);
    } else {
        copy[6] |= kBeamContinues;
    }
    UpdateGroupCueFlag(copy);
    if (BuildBeamLevels(copy) == 0) {
        // Nothing but rests (or more beams than a record holds): no group.
        ClearBeamCandidates();
        DissolveBeamGroup(group, measure);
        return 0;
    }
    ClearBeamCandidates();
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    const uint8_t newLength = EventLength(copy);
    // In place works only if the start time is unchanged, as the record would otherwise stand at
    // the wrong time among the events, and if the new bytes fit into the old record.
    if (EventTime(copy) == EventTime(group) && newLength <= oldLength) {
        // The record keeps its old length even when fewer bytes are needed: a group shrinking from
        // 60 to 40 bytes still says 60, so the step to the following record stays right.
        copy[3] = oldLength;
        std::memcpy(group, copy, newLength);
        group[3] = oldLength;
        *placed = group;
        return 0;
    }
    MarkEventDeleted(group);
    copy[7] = static_cast<uint8_t>(copy[7] & ~kEventDeleted);
    // Opening space can shift the measure's records, so `group` is not used from here on; the data
    // comes from the copy.
    uint8_t* space = OpenEventSpace(measure, EventTime(copy), newLength);
    if (!space) {
        LowMemoryFlag = 1;
        return 1;
    }
    std::memcpy(space, copy, newLength);
    *placed = space;
    return 1;
}

// The group's notes and rests (chord members too) over its span, sorted.
void CollectForBeamLine(uint8_t* group, int16_t measure)
{
    ClearBeamCandidates();
    CollectGroupEvents(group, measure, [&](uint8_t* r, int16_t m, SystemNode* s) {
        AddBeamCandidate(r, m, EventStaff(r), 0, s);
    });
    SortCandidates();
}

// The first live group with the mark, or null.
uint8_t* FirstMarkedGroup(int16_t measure, bool (*also)(const uint8_t*) = nullptr)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return IsBeamGroup(r) && (r[7] & kMarkedForLayout) && (!also || also(r));
    });
}

// Beam line, notes and chord stems of every marked group of the measure,
// each group's mark cleared first.
void LayOutMarkedGroups(int16_t measure, SystemNode* system)
{
    // The search starts afresh for each group because RelayoutGroup may move records. The guard
    // bounds the loop even if marks should keep turning up.
    for (int guard = 0; guard < kMaxRecordsPerMeasure; ++guard) {
        uint8_t* group = FirstMarkedGroup(measure);
        if (!group)
            break;
        // Must come before RelayoutGroup, which copies the group's bytes: a mark still set would
        // travel into the new record and the group would be found again.
        group[7] = static_cast<uint8_t>(group[7] & ~kMarkedForLayout);
        // Has to run while `group` is still valid. After RelayoutGroup only `placed` may be used,
        // and it is null for a dissolved group.
        RePlaceBeam(group, measure);
        uint8_t* placed = nullptr;
        RelayoutGroup(group, measure, system, &placed);
        if (placed)
            SyncGroupChordStems(placed, measure);
    }
}

// The beamed notes of the group's staff and voice (chord members only when
// the group takes them) in measure m from x `from` on and up to x `to`, as
// candidates with the sort key given.
void AddBeamedNotesOf(const uint8_t* group, int16_t m, int from, int to, uint8_t key = 0)
{
    const uint8_t staff = EventStaff(group);
    const uint8_t voice = EventVoice(group);
    // Read from the group's own flag, so a rebuilt group is gathered by the same rule as the one
    // it replaces.
    const bool members = (group[6] & kGroupChordMembers) != 0;
    SystemNode* system = SystemOfMeasure(m);
    ForEachLive(DocumentMeasure(m), [&](uint8_t* r) {
        if (EventKind(r) != KindNote || !NoteBeamed(r) || EventStaff(r) != staff || EventVoice(r) != voice)
            return;
        if (NoteIsChordMember(r) && !members)
            return;
        if (EventX(r) < from || EventX(r) > to)
            return;
        AddBeamCandidate(r, m, staff, key, system);
    });
}

} // namespace

// The entry for callers that hold just a group pointer. They learn from a result of 1 that the
// record was replaced, but not where the new one stands.
int RelayoutBeamGroup(uint8_t* group, int16_t measure, SystemNode* system)
{
    if (!group || !IsBeamGroup(group))
        return 0;
    uint8_t* placed = nullptr;
    return RelayoutGroup(group, measure, system, &placed);
}

// Clears the beam bits of the notes in the span, lets their chords find stems of their own, and
// marks the group deleted. The record stays in the measure until a later CompactMeasure, so
// pointers are not shifted by the removal itself.
void DissolveBeamGroup(uint8_t* group, int16_t measure)
{
    if (!group)
        return;
    // What is needed of the group is read up front, before the stem work below changes the
    // measure.
    const uint8_t staff = EventStaff(group);
    const uint8_t voice = EventVoice(group);
    const int16_t firstX = BeamStartX(group);
    const int16_t lastX = BeamEndX(group);
    const bool continues = BeamContinues(group);
    const int keepLengths = (group[6] & 0x04) ? 1 : 0;
    for (int step = 0; step < (continues ? 2 : 1); ++step) {
        const int16_t m = static_cast<int16_t>(measure + step);
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        // Stems are set after the walk, not during it, and once per position: three chord notes at
        // x 120 leave a single entry.
        std::vector<int16_t> released;
        ForEachLive(node, [&](uint8_t* r) {
            if (EventKind(r) != KindNote || !NoteBeamed(r) || EventStaff(r) != staff || EventVoice(r) != voice)
                return;
            const int16_t x = EventX(r);
            const bool inside = step == 0 ? x >= firstX && (continues || x <= lastX) : x <= lastX;
            if (!inside)
                return;
            r[6] = static_cast<uint8_t>(r[6] & ~kBeamBits);
            if (x >= 0 && x < 2048 && std::find(released.begin(), released.end(), x) == released.end())
                released.push_back(x);
        });
        for (int16_t x : released)
            if (x < node->attr.contentWidth)
                SetChordStemDirection(staff, m, x, voice, 1, 1, keepLengths, 0);
    }
    MarkEventDeleted(group);
}

// Passes straight on to DissolveBeamGroup with the parameters swapped. No candidates are gathered,
// and the group is gone afterwards.
void CollectBeamedNotes(int16_t measure, uint8_t* group)
{
    DissolveBeamGroup(group, measure);
}

// PlaceBeam works with the shared candidate list, so the list is filled just before and emptied
// right after. A group with nothing in its span is left as it is.
void RePlaceBeam(uint8_t* group, int16_t measure)
{
    if (!group || !IsBeamGroup(group))
        return;
    CollectForBeamLine(group, measure);
    if (BeamCandidateCount > 0)
        PlaceBeam(group, 0);
    ClearBeamCandidates();
}

// Gives the chord members at x the stem direction of the main note there, then has the chord laid
// out once. Only staff and voice are read from `group`, so a copy of a group's head serves as well
// as the live record.
void SyncChordMemberStems(uint8_t* group, int16_t measure, int16_t x)
{
    if (!group)
        return;
    const uint8_t staff = EventStaff(group);
    const uint8_t voice = EventVoice(group);
    MeasureNode* node = DocumentMeasure(measure);
    const uint8_t* main = FindLive(node, [&](const uint8_t* r) {
        return EventKind(r) == KindNote && !NoteIsChordMember(r) && EventStaff(r) == staff &&
               EventVoice(r) == voice && EventX(r) == x;
    });
    // Without a main note there is no direction to follow, so the members keep theirs.
    if (!main)
        return;
    const bool down = NoteStemDown(main);
    bool found = false;
    ForEachLive(node, [&](uint8_t* r) {
        if (EventKind(r) != KindNote || !NoteIsChordMember(r) || EventStaff(r) != staff || EventVoice(r) != voice ||
            EventX(r) != x)
            return;
        SetNoteStemDown(r, down);
        found = true;
    });
    // Done after the walk, and only if members were found; a single note needs no chord layout.
    if (found)
        SetChordStemDirection(staff, measure, x, voice, 0, 1, 0, 0);
}

void SyncGroupChordStems(uint8_t* group, int16_t measure)
{
    if (!group || !IsBeamGroup(group))
        return;
    // Only the places where chord members stand can change; the group's own
    // bytes are read first, since laying a chord out may move nothing but
    // the group's notes.
    uint8_t head[kBeamSegmentsAt + kBeamSegmentLength];
    std::memcpy(head, group, sizeof head);
    const int steps = BeamContinues(head) ? 2 : 1;
    for (int step = 0; step < steps; ++step) {
        const int16_t m = static_cast<int16_t>(measure + step);
        const int width = LayoutWidth(measure);
        // Positions are collected first and handled later, so the stem work does not run inside
        // the walk over the same records. A chord with several members is listed once.
        std::vector<int16_t> places;
        ForEachLive(DocumentMeasure(m), [&](const uint8_t* r) {
            if (EventKind(r) != KindNote || !NoteIsChordMember(r) || EventStaff(r) != EventStaff(head) ||
                EventVoice(r) != EventVoice(head))
                return;
            const int x = EventX(r);
            // For a continuing group the first measure is open up to its content width and the
            // next one starts at 0. With start 300, end 40 and width 500, that is 300 to 500, then
            // 0 to 40.
            const bool inside = step == 0 ? x >= BeamStartX(head) && x <= (steps == 2 ? width : BeamEndX(head))
                                          : x >= 0 && x <= BeamEndX(head);
            if (inside && std::find(places.begin(), places.end(), x) == places.end())
                places.push_back(static_cast<int16_t>(x));
        });
        std::sort(places.begin(), places.end());
        for (int16_t x : places)
            SyncChordMemberStems(head, m, x);
    }
}

// Relays the measure's groups, or just the marked ones, starting over whenever a record was
// replaced, since the collected pointers are stale by then.
void RelayoutMeasureBeams(int16_t measure, int16_t changed, int onlyMarked)
{
    if (changed && DocumentMeasure(measure)) {
        SystemNode* system = SystemOfMeasure(measure);
        bool again = true;
        for (int pass = 0; again && pass < kMaxRecordsPerMeasure; ++pass) {
            again = false;
            std::vector<uint8_t*> groups;
            ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
                if (IsBeamGroup(r) && (!onlyMarked || (r[7] & kMarkedForLayout)) &&
                    groups.size() < static_cast<size_t>(kMaxGroupsPerPass))
                    groups.push_back(r);
            });
            for (uint8_t* group : groups) {
                uint8_t* placed = nullptr;
                // A replaced group keeps its mark, because the copy carried it along. The next
                // pass therefore finds it even with `onlyMarked`, and can normally finish it in
                // place as time and length now agree.
                if (RelayoutGroup(group, measure, system, &placed)) {
                    again = true;
                    break;
                }
                if (placed && !EventDeleted(placed))
                    placed[7] &= 0x1F;
            }
        }
    }
    // Runs even when `changed` is 0. It comes last because the loop above works with pointers into
    // the measure.
    CompactMeasure(measure);
}

void RelayoutFlaggedBeams(int16_t measure, int changed)
{
    RelayoutMeasureBeams(measure, static_cast<int16_t>(changed), 1);
}

// Lays out the marked groups first and the articulations second, as the groups' chord work can
// still turn stems. The groups may be on any staff; only the articulations are limited to the
// iterator's staff.
void LayoutMeasureBeams(int16_t measure, int changed)
{
    if (!changed || !DocumentMeasure(measure))
        return;
    const uint8_t staff = static_cast<uint8_t>(IteratorParams.staff);
    SystemNode* system = IteratorParams.systemNode ? IteratorParams.systemNode : SystemOfMeasure(measure);
    FillBeamRowTable(system, staff);
    LayOutMarkedGroups(measure, system);
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        // The length check keeps records shorter than a full note away from the articulation code.
        if ((EventKind(r) == KindNote || EventKind(r) == KindRest) && EventStaff(r) == staff &&
            EventLength(r) >= kNoteLength)
            UpdateArticulationsForStem(r);
    });
}

// Marks the groups of one staff row, in one voice or with kNone16 in every voice, then lays them
// out. Groups of the measure that were already marked are laid out along with them.
void LayoutStaffBeams(uint8_t staff, uint8_t row, uint16_t voice, int16_t measure)
{
    SystemNode* system = SystemOfMeasure(measure);
    // Emptied first so that no row of an earlier system or staff remains. A `row` of 4 or more
    // leaves the table empty at this point.
    std::fill(std::begin(BeamRowTable), std::end(BeamRowTable), nullptr);
    if (row < 4)
        BeamRowTable[row] = FindRowEntry(system, staff, row);
    const uint8_t staffRow = StaffRowByte(staff, row);
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        if (IsBeamGroup(r) && r[4] == staffRow && (voice == kNone16 || EventVoice(r) == voice))
            r[7] |= kMarkedForLayout;
    });
    LayOutMarkedGroups(measure, system);
}

// Replaces a group that runs over the barline with whatever BuildBeamGroups makes of its beamed
// notes. Rests are not gathered here.
void RebuildCrossBarGroup(uint8_t* group, int16_t measure)
{
    if (!group)
        return;
    uint8_t head[kBeamSegmentsAt + kBeamSegmentLength];
    std::memcpy(head, group, sizeof head);
    MarkEventDeleted(group);
    ClearBeamCandidates();
    // Notes beyond a system break are grouped apart: the group becomes the
    // two halves of a split group.
    const int16_t next = static_cast<int16_t>(measure + 1);
    // The key keeps the two sides apart in the sort: it is 1 if the next measure lies in another
    // system, and 0 if both share one, so that the notes can form a single group.
    const uint8_t nextKey = MeasureToSystemIndex(next) != MeasureToSystemIndex(measure) ? 1 : 0;
    // The extreme values leave one side open: everything from the start x on in this measure,
    // everything up to the end x in the next.
    AddBeamedNotesOf(head, measure, BeamStartX(head), 32767);
    AddBeamedNotesOf(head, next, -32768, BeamEndX(head), nextKey);
    SortCandidates();
    BuildBeamGroups(0, 0);
    ClearBeamCandidates();
    // Compaction waits until the groups are built, because the candidates point at records in both
    // measures.
    CompactMeasure(measure);
    CompactMeasure(next);
}

// Joins the first half of a split group with its second half, the first live group of the same
// staff and voice in the next measure whose span value is 2. If none is found, the first half's
// notes are grouped by themselves.
void RejoinSplitGroup(uint8_t* group, int16_t measure)
{
    if (!group)
        return;
    uint8_t head[kBeamSegmentsAt + kBeamSegmentLength];
    std::memcpy(head, group, sizeof head);
    MarkEventDeleted(group);
    ClearBeamCandidates();
    AddBeamedNotesOf(head, measure, BeamStartX(head), BeamEndX(head));
    const int16_t next = static_cast<int16_t>(measure + 1);
    uint8_t* second = FindLive(DocumentMeasure(next), [&](const uint8_t* r) {
        return IsBeamGroup(r) && EventStaff(r) == EventStaff(head) && EventVoice(r) == EventVoice(head) &&
               (r[6] & kBeamSpanMask) == 2;
    });
    if (second) {
        MarkEventDeleted(second);
        // The second half is read after being marked deleted. Its bytes are still there, as
        // nothing is compacted before the groups are built. No key is given, so both halves sort
        // as one run.
        AddBeamedNotesOf(second, next, BeamStartX(second), BeamEndX(second));
    }
    SortCandidates();
    BuildBeamGroups(0, 0);
    ClearBeamCandidates();
    CompactMeasure(measure);
    CompactMeasure(next);
}

void RebuildScoreBeams()
{
    if (!CurrentDocument)
        return;
    // The groups to repair in a measure are noted first by what identifies
    // them: each repair compacts the measure, which moves the records and
    // clears the marks of the groups not yet repaired.
    struct Noted {
        uint16_t time;
        int16_t firstX;
        uint8_t head;   // kind and voice
        uint8_t staffRow;
        uint8_t span;
    };
    for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next) {
        const int first = system->firstMeasure;
        const int last = first + system->measureCount - 1;
        for (int m = first; m <= last; ++m) {
            const int16_t measure = static_cast<int16_t>(m);
            // The last measure of a system is searched for groups that run on over the break and
            // must be split, the others for first halves that no longer stand at a break. With
            // first measure 4 and count 3, that is measure 6 against 4 and 5.
            const uint8_t wanted = m == last ? kBeamContinues : 1;
            std::vector<Noted> noted;
            ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
                if (IsBeamGroup(r) && (r[6] & kBeamSpanMask) == wanted)
                    noted.push_back({EventTime(r), BeamStartX(r), r[2], r[4], wanted});
            });
            for (const Noted& n : noted) {
                uint8_t* group = FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
                    return IsBeamGroup(r) && EventTime(r) == n.time && BeamStartX(r) == n.firstX && r[2] == n.head &&
                           r[4] == n.staffRow && (r[6] & kBeamSpanMask) == n.span;
                });
                // An earlier repair in this measure may have used up a noted group, which is then
                // passed over.
                if (!group)
                    continue;
                group[7] = static_cast<uint8_t>(group[7] & ~kMarkedForLayout);
                if (n.span == kBeamContinues)
                    RebuildCrossBarGroup(group, measure);
                else
                    RejoinSplitGroup(group, measure);
            }
        }
    }
}

// Beams the caret measure anew from the beam unit containing `time` to its end, for the caret's
// staff and the current voice. What starts before that unit keeps its beams.
void AutoBeamCurrentMeasure(uint16_t time)
{
    if (!CurrentDocument || !CurrentView)
        return;
    const ViewState& view = *CurrentView;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(view.currentSystemIndex));
    // The list head is no real system; getting it means the view's index found none, so the
    // measure itself decides.
    if (system == &CurrentDocument->header.systemHead)
        system = SystemOfMeasure(measure);
    SetBeatGrouping(measure);
    // BeamUnitTicks is read after SetBeatGrouping has run for this measure. The fallback of 1
    // prevents a division by zero.
    const int unit = BeamUnitTicks > 0 ? BeamUnitTicks : 1;
    // Rounds down to the start of the unit: time 700 with unit 480 gives 480.
    const int from = time / unit * unit;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff & 0x3F);
    const uint8_t voice = static_cast<uint8_t>(view.currentVoice & 7);

    ClearBeamCandidates();
    int summed = 0;
    ForEachLive(node, [&](uint8_t* r) {
        if (EventStaff(r) != staff || EventVoice(r) != voice)
            return;
        const uint8_t kind = EventKind(r);
        // An event's start is the sum of the ticks before it in this voice. With `from` at 480,
        // three notes of 240 ticks start at 0, 240 and 480, and only the third is taken.
        const int before = summed;
        const bool counts = kind == KindRest || (kind == KindNote && !NoteIsChordMember(r));
        if (counts)
            summed += GetEventTicks(r);
        if (before < from)
            return;
        if (kind == KindBeamGroup) {
            // Old groups from here on go, and the notes below lose bits 3 and 4 of byte 6, so
            // BuildBeamGroups starts without traces of the former beaming.
            MarkEventDeleted(r);
        } else if (kind == KindNote || kind == KindRest) {
            r[6] &= 0xE7;
            r[7] &= 0x1F;
            AddBeamCandidate(r, measure, staff, 0, system);
        }
    });
    BuildBeamGroups(1, from);
    ClearBeamCandidates();
    CompactMeasure(measure);
}
